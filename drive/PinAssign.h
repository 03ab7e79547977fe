#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QString>

// The terminals of the drive's 50-pin connector as the DI/DO assignment shows
// them: each pin has a function parameter and, in the register after it, a
// logic parameter. The texts of their values come from the option lists of
// the first pin of each kind in the parameter table.

enum class PinKind { Input, Output };

struct CPinAssignRow {
    int m_nPin = 0;        // connector pin
    QString m_strCode;     // function code of the function parameter, "H0302"
    QString m_strName;     // "DI1".."DI10", "DO1".."DO8" without DO5
    int m_nFuncReg = 0;
    int m_nLogicReg = 0;   // always m_nFuncReg + 1
    int m_nFuncValue = 0;  // 0 until read
    int m_nLogicValue = 0;
};

// The ten inputs and the seven outputs (DO5 is not assigned here), values 0.
QList<CPinAssignRow> InputPinRows();
QList<CPinAssignRow> OutputPinRows();

// The four option lists: functions and logic of inputs ("H0302", "H0303")
// and outputs ("H0400", "H0401"), each from the first record with the code;
// a code the table lacks leaves its list empty.
struct PinOptions {
    QList<CParamOption> inputFunctions, inputLogic, outputFunctions, outputLogic;
    const QList<CParamOption>& Functions(PinKind kind) const
    {
        return kind == PinKind::Input ? inputFunctions : outputFunctions;
    }
    const QList<CParamOption>& Logic(PinKind kind) const { return kind == PinKind::Input ? inputLogic : outputLogic; }
};
PinOptions CopyPinOptions(const QList<CParamRecord>& params);

// The function column: the text of the first option with the value, from
// after its first "-" (whole when it has none); empty when no option has it.
QString GetFunctionText(const QList<CParamOption>& options, int value);
// The logic column: the same option text without the "-" and the four
// characters after it ("0-DI: active at low level" shows "active at low
// level"); a text without "-" loses its first four characters.
QString GetLogicText(const QList<CParamOption>& options, int value);

// The check of a selection dialog's OK: the function value of the selected
// option text (the first option with exactly that text; 0 when none has it),
// refused when nothing is selected or when the value is not 0 and another pin
// of the same kind has it already.
struct PinSelection {
    enum Fault { None, NothingSelected, AlreadyUsed };
    Fault fault = None;
    int value = 0;
};
PinSelection CheckPinSelection(const QString* selectedText, const QList<CParamOption>& options,
                               const QList<int>& otherValues);
