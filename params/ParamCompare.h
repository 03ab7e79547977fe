#pragma once
#include "shell/core/ParamRecord.h"

#include <QStringList>
#include <cstdint>

class CSysParam;

// The drive side of the compare dialog, without a window: reads the drive's
// value of every selected parameter once and gives the texts of the compare
// list's rows.
//
// Values are in the units of the records' defaults: a signed 16-bit parameter
// is sign-extended as the read dialog does, so 0xFFFF stands as -1 beside a
// default of -1; a 32-bit value is taken in the drive's word order.
// GUI thread or any one thread at a time; each request holds the comm lock
// for that request only.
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

    // The record's value from the bits its read delivered: width 16 signed
    // sign-extends the low 16 bits; other widths take the bits as they are.
    static int ValueFromRegister(const CParamRecord& record, uint32_t raw);

    // The four texts of a list row: code, name, default, and the drive value,
    // or failedText when the read failed or there is no result (nullptr).
    static QStringList RowTexts(const CParamRecord& record, const CParamReadResult* result,
                                const QString& failedText);

private:
    CSysParam& m_sys;
};
