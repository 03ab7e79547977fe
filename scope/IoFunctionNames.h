#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class CDriveWorker;
class CSysParam;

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

// The function values of count inputs or outputs starting at firstRegister
// (every second register). A register that cannot be read gives the value
// read last in this run, 0 before the first.
QList<int> ReadFunctionValues(int firstRegister, int count, const RegisterReader& read);
// The function names of such values.
QStringList FunctionNames(const QList<CParamOption>& options, const QList<int>& values);
// Both: the names of the values ReadFunctionValues reads.
QStringList ReadFunctionNames(int firstRegister, int count, const QList<CParamOption>& options,
                              const RegisterReader& read);

// The names of a connected drive's inputs DI1 to DI10 and outputs DO1 to
// DO8, as far as a dialog asked for them (an empty list: not asked).
struct IoNames {
    QStringList inputs;
    QStringList outputs;
};

// The function values behind such names (an empty list: not known).
struct IoFunctions {
    QList<int> inputs;
    QList<int> outputs;
};

}  // namespace iofunc

// The function names of the connected drive's inputs (DI1 to DI10) and/or
// outputs (DO1 to DO8) on a worker, before the trigger dialog or a bit picker
// opens: inputs first, each register with the user's tries, as
// ReadFunctionNames reads them. Without a record of H0302 (H0400) every name
// is empty.
class CIoNamesJob : public QObject {
    Q_OBJECT
public:
    // Copies the option lists of H0302 and H0400 (GUI thread).
    CIoNamesJob(CSysParam& sys, bool inputs, bool outputs);
    // True when every register was asked; false after a stop.
    bool Run(const CDriveWorker& worker);
    int Registers() const;

signals:
    // A register asked (done of Registers()), read or not.
    void RegisterAsked(int done, int total);
    // The names, when every register was asked (a list not asked for is empty).
    void NamesRead(const QStringList& inputs, const QStringList& outputs);
    // The function values the names stand for, emitted before them (a window
    // names them again in another language).
    void FunctionsRead(const QList<int>& inputs, const QList<int>& outputs);

private:
    CSysParam& m_sys;
    bool m_bInputs;
    bool m_bOutputs;
    QList<CParamOption> m_inputOptions;
    QList<CParamOption> m_outputOptions;
};
