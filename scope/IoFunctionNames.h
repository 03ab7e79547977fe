#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The functions assigned to the drive's digital inputs and outputs, as the
// trigger dialog and the bit pickers name them: DI n's function register is
// 0x0302 + 2 (n - 1), DO n's 0x0400 + 2 (n - 1); the register holds the value
// of one option of parameter H0302 (inputs) or H0400 (outputs).
namespace iofunc {

constexpr int kDiFunctionRegister = 0x0302;
constexpr int kDoFunctionRegister = 0x0400;
inline const QString kDiParameter = QStringLiteral("H0302");
inline const QString kDoParameter = QStringLiteral("H0400");

// The function name of an option text "value-name": the part behind its
// first hyphen (a name that holds a hyphen keeps it), or the whole text when
// it has none.
QString OptionFunctionName(const QString& optionText);
// The function name of the option whose value is value; empty when none is.
QString FunctionName(const QList<CParamOption>& options, int value);

// Reads a register; true with *value set on success (tries included).
using RegisterReader = std::function<bool(int address, uint32_t* value)>;

// The function names of count inputs or outputs starting at firstRegister
// (every second register). A register that cannot be read gives the name of
// the value read last in this run, 0 before the first.
QStringList ReadFunctionNames(int firstRegister, int count, const QList<CParamOption>& options,
                              const RegisterReader& read);

// The function names of the connected drive's DI1 to DI10 (outputs false)
// or DO1 to DO8 (outputs true), each register read with the user's tries;
// without a record of H0302 (H0400) every name is empty.
QStringList ReadDriveFunctionNames(bool outputs);

}  // namespace iofunc
