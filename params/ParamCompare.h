#pragma once
#include "shell/core/ParamRecord.h"

#include <QStringList>

class CSysParam;

// The drive side of the compare dialog, without a window: reads the drive's
// value of every selected parameter once and gives the texts of the compare
// list's rows.
//
// Values are in the units of the records' defaults (CDriveIo::ParamValue): a
// signed 16-bit parameter is sign-extended, so 0xFFFF stands as -1 beside a
// default of -1; a 32-bit value is taken in the drive's word order. The reads
// go through CDriveIo, one try each, on the thread that owns the tables.
class CParamCompare {
public:
    explicit CParamCompare(CSysParam& sys);

    // Empties m_arrReadResults and appends one result per record of
    // m_arrSelParams, in that order. The results carry no code: a row and its
    // result match by position, and no lookup by code finds them later.
    // Returns the number of records whose read failed.
    int ReadDriveValues();

    // One try at the record's value. On failure m_nErrorCode holds the link's
    // error code, and a width the link cannot carry (neither 16 nor 32) sends
    // nothing and fails with drivelink::kInvalidArgument.
    CParamReadResult ReadOne(const CParamRecord& record);

    // The four texts of a list row: code, name, default, and the drive value,
    // or failedText when the read failed or there is no result (nullptr).
    static QStringList RowTexts(const CParamRecord& record, const CParamReadResult* result,
                                const QString& failedText);

private:
    CSysParam& m_sys;
};
