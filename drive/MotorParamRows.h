#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>

// The rows of the bus-type motor parameter dialogs and the value rules they
// share with their text files. A row is a copy of its parameter's record from
// the parameter table whose m_strNum is the row's tag ("Mt_07": the list and
// the files find rows by it) and whose m_strName is the row's label; it
// keeps the function code it was built from.

// One entry of a dialog's fixed row table.
struct MotorParamRowDef {
    const char* code;  // "H0009"
    const char* tag;   // "Mt_07"
    int labelKey;      // n of the dialog's IDS_<dialog>_n
};

struct MotorParamRow {
    CParamRecord record;  // m_strNum: the tag; m_strName: the label
    QString code;         // the function code the row was built from
};

// The rows of the old-generation dialog (25) and of the new-generation one
// (31): the same tags for group H00; group H01 is tagged differently.
std::span<const MotorParamRowDef> OldDriveMotorRows();
std::span<const MotorParamRowDef> NewDriveMotorRows();

// Builds the rows of a table from the first record of each code in params.
// A code the table lacks gets no row and is added to *missing; labels are the
// texts of "IDS_<labelPrefix>_<labelKey>".
QList<MotorParamRow> BuildMotorRows(std::span<const MotorParamRowDef> defs, const char* labelPrefix,
                                    const QList<CParamRecord>& params, QStringList* missing);

namespace motorparam {

// The one row whose value the files carry in hexadecimal (H0030, the encoder type).
inline const QString kHexTag = QStringLiteral("Mt_28");

// Hexadecimal digits of a text, trimmed and case-blind: each character at
// position i of n adds its digit value times 16^(n-1-i); any other character
// adds nothing but keeps its place ("0x1f" is 31, "12" is 18, "" is 0). Beyond
// the int range the value saturates at INT_MAX.
int ParseHex(const QString& text);
// "0x%03x".
QString FormatHex(int value);

// The leading signed decimal number of a text (blanks, an optional sign, the
// digits up to the first other character; saturating). Empty when the text
// has no digit there: such a text carries no value.
std::optional<int> LeadingNumber(const QString& text);

// What a value cell shows: for a row chosen from options, the first option
// text with the value; otherwise, and when no option has it, the number.
QString CellText(const CParamRecord& record, int value);

// The value a cell stands for. A row chosen from options takes the value of
// the option whose text the cell shows, and nothing when it shows none (the
// cell is never written or saved as a guess); another row takes the cell's
// leading decimal number, nothing when it has none.
std::optional<int> CellValue(const CParamRecord& record, const QString& text);

// Whether a value of a row may stand in its register: within the record's
// limits as the register holds it. A 16-bit value must fit 16 bits (as
// -32768..65535) and is judged as the drive reads it back (sign-extended for
// a signed parameter), so a value read raw (65531) and the same value typed
// (-5) are judged alike; other widths take the value as it is.
bool FitsRecord(const CParamRecord& record, int64_t value);

}  // namespace motorparam
