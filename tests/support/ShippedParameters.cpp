/*
 * Loads the parameter table once, from the shipped database in a copied program folder with US
 * English selected, and keeps it in a function-local static. ShippedRecord searches that table by
 * code.
 */
#include "tests/support/ShippedParameters.h"

#include "shell/core/SysParam.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"

#include <gtest/gtest.h>

const QList<CParamRecord>& ShippedParameters()
{
    // Runs on the first call only; the folder and language scope end with it, and only the copied
    // list survives.
    static const QList<CParamRecord> params = [] {
        ProgramFolder folder;
        LanguageScope language(folder, QStringLiteral("EnglishUS"));
        CSysParam sys;
        sys.m_strDataDir = folder.File(QStringLiteral("data/"));
        sys.m_strDSN = QStringLiteral("Servo_E.mdb");
        QList<CParamRecord> out;
        // If opening or loading fails, the list stays empty for the whole run, and every
        // ShippedRecord lookup then fails.
        if (sys.OpenDatabase() && sys.LoadParameters())
            out = sys.m_arrParams;
        sys.m_Database.Close();
        return out;
    }();
    return params;
}

CParamRecord ShippedRecord(const QString& code)
{
    for (const CParamRecord& r : ShippedParameters())
        if (r.m_strNum == code)
            return r;
    ADD_FAILURE() << "no parameter " << qPrintable(code);
    return CParamRecord();
}
