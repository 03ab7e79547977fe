/*
 * Builds the DI/DO assignment rows from two fixed pin tables and turns the parameter table's
 * option lists into the texts and values the assignment dialogs use. Each call builds its rows
 * fresh, with values 0. Option lookups scan a list in order and take the first match. Nothing here
 * keeps state between calls.
 */
#include "drive/PinAssign.h"

namespace {

struct PinDef {
    const char* name;
    int pin;
    const char* code;
    int funcReg;
};

// The code's last two digits are decimal while the register is hex: "H0310" is register 0x030A and
// "H0320" is 0x0314.
constexpr PinDef kInputs[] = {
    {"DI1", 46, "H0302", 0x0302}, {"DI2", 45, "H0304", 0x0304}, {"DI3", 4, "H0306", 0x0306},
    {"DI4", 44, "H0308", 0x0308}, {"DI5", 40, "H0310", 0x030A}, {"DI6", 41, "H0312", 0x030C},
    {"DI7", 42, "H0314", 0x030E}, {"DI8", 43, "H0316", 0x0310}, {"DI9", 23, "H0318", 0x0312},
    {"DI10", 24, "H0320", 0x0314},
};

// DO5 (H0408) is left to the drive's own configuration.
constexpr PinDef kOutputs[] = {
    {"DO1", 29, "H0400", 0x0400}, {"DO2", 30, "H0402", 0x0402}, {"DO3", 27, "H0404", 0x0404},
    {"DO4", 28, "H0406", 0x0406}, {"DO6", 26, "H0410", 0x040A}, {"DO7", 31, "H0412", 0x040C},
    {"DO8", 32, "H0414", 0x040E},
};

// Characters of the logic texts' prefix after the "-" ("DI: ", "DO: ").
constexpr int kLogicPrefix = 4;

// The logic register is always the one after the function register, e.g. DI5 has function 0x030A
// and logic 0x030B.
template <size_t N>
QList<CPinAssignRow> Rows(const PinDef (&defs)[N])
{
    QList<CPinAssignRow> rows;
    for (const PinDef& def : defs) {
        CPinAssignRow row;
        row.m_nPin = def.pin;
        row.m_strCode = QString::fromLatin1(def.code);
        row.m_strName = QString::fromLatin1(def.name);
        row.m_nFuncReg = def.funcReg;
        row.m_nLogicReg = def.funcReg + 1;
        rows.append(row);
    }
    return rows;
}

// Only the first record with the code counts; a later duplicate is ignored.
QList<CParamOption> OptionsOf(const QList<CParamRecord>& params, const char* code)
{
    const QString wanted = QString::fromLatin1(code);
    for (const CParamRecord& record : params) {
        if (record.m_strNum == wanted)
            return record.m_arrOptions;
    }
    return {};
}

// The pointer points into the given list, so it is valid only while that list lives unchanged.
const QString* OptionText(const QList<CParamOption>& options, int value)
{
    for (const CParamOption& option : options) {
        if (option.m_nValue == value)
            return &option.m_strText;
    }
    return nullptr;
}

}  // namespace

QList<CPinAssignRow> InputPinRows()
{
    return Rows(kInputs);
}

QList<CPinAssignRow> OutputPinRows()
{
    return Rows(kOutputs);
}

PinOptions CopyPinOptions(const QList<CParamRecord>& params)
{
    return {OptionsOf(params, "H0302"), OptionsOf(params, "H0303"), OptionsOf(params, "H0400"),
            OptionsOf(params, "H0401")};
}

QString GetFunctionText(const QList<CParamOption>& options, int value)
{
    const QString* text = OptionText(options, value);
    if (!text)
        return QString();
    // With no "-", the whole text is the function name.
    const qsizetype dash = text->indexOf(QLatin1Char('-'));
    return dash < 0 ? *text : text->mid(dash + 1);
}

QString GetLogicText(const QList<CParamOption>& options, int value)
{
    const QString* text = OptionText(options, value);
    if (!text)
        return QString();
    const qsizetype dash = text->indexOf(QLatin1Char('-'));
    // "0-DI: active at low level" has its dash at 1, so the text starts at 1 + 1 + 4 = 6, giving
    // "active at low level". A text shorter than the start gives an empty string.
    return text->mid(dash < 0 ? kLogicPrefix : dash + 1 + kLogicPrefix);
}

PinSelection CheckPinSelection(const QString* selectedText, const QList<CParamOption>& options,
                               const QList<int>& otherValues)
{
    PinSelection selection;
    if (!selectedText) {
        selection.fault = PinSelection::NothingSelected;
        return selection;
    }
    // When no option has exactly the selected text, the value stays 0, so it is never checked
    // against the other pins and the selection passes.
    for (const CParamOption& option : options) {
        if (option.m_strText == *selectedText) {
            selection.value = option.m_nValue;
            break;
        }
    }
    // Any number of pins may be left without a function.
    if (selection.value != 0 && otherValues.contains(selection.value))
        selection.fault = PinSelection::AlreadyUsed;
    return selection;
}
