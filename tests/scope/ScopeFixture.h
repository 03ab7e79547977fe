#pragma once
// What the oscilloscope's tests share: a temporary program folder with the
// English texts, and a simulated drive that holds the shipped parameter table
// while the system object holds the same records.
#include "shell/core/ParamRecord.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"

#include <QList>
#include <QString>

// The shipped English parameter table, as the program loads it.
const QList<CParamRecord>& ShippedParameters();
// The shipped record with this code; a failure (and an empty record) when there is none.
CParamRecord ShippedRecord(const QString& code);

class ScopeDriveTest : public DriveFixture {
protected:
    // Starts the drive with the shipped parameter table and marks it
    // connected; the system object's parameter table is the shipped one.
    void SetUp() override;

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
};
