/*
 * Turns the drive's DI and DO function registers into function names. The iofunc helpers read
 * every second register through a reader the caller passes in and map each value to its option's
 * name. CIoNamesJob copies the option lists when it is built. On a worker it reads the inputs,
 * then the outputs, through CDriveIo and reports each register asked. Values and then names are
 * emitted only if no stop was requested.
 */
#include "scope/IoFunctionNames.h"

#include "scope/TriggerWords.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/VelmoraApp.h"

namespace iofunc {

QString OptionFunctionName(const QString& optionText)
{
    const qsizetype hyphen = optionText.indexOf(QLatin1Char('-'));
    // For example, "12-Alarm-reset" gives "Alarm-reset"; only the first hyphen splits.
    return hyphen < 0 ? optionText : optionText.mid(hyphen + 1);
}

QString FunctionName(const QList<CParamOption>& options, int value)
{
    for (const CParamOption& option : options)
        if (option.m_nValue == value)
            return OptionFunctionName(option.m_strText);
    return QString();
}

QList<int> ReadFunctionValues(int firstRegister, int count, const RegisterReader& read)
{
    QList<int> values;
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t readValue = 0;
        if (read && read(firstRegister + 2 * i, &readValue))
            value = readValue;
        values.append(int(value));
    }
    return values;
}

QStringList FunctionNames(const QList<CParamOption>& options, const QList<int>& values)
{
    QStringList names;
    for (int value : values)
        names.append(FunctionName(options, value));
    return names;
}

QStringList ReadFunctionNames(int firstRegister, int count, const QList<CParamOption>& options,
                              const RegisterReader& read)
{
    return FunctionNames(options, ReadFunctionValues(firstRegister, count, read));
}

}  // namespace iofunc

namespace {

QList<CParamOption> OptionsOf(const CSysParam& sys, const QString& code)
{
    CParamRecord record;
    // Without the parameter's record the option list is empty, so every name comes out empty.
    return sys.FindParameterByCode(code, record) ? record.m_arrOptions : QList<CParamOption>();
}

}  // namespace

CIoNamesJob::CIoNamesJob(CSysParam& sys, bool inputs, bool outputs)
    : m_sys(sys)
    , m_bInputs(inputs)
    , m_bOutputs(outputs)
    , m_inputOptions(inputs ? OptionsOf(sys, iofunc::kDiParameter) : QList<CParamOption>())
    , m_outputOptions(outputs ? OptionsOf(sys, iofunc::kDoParameter) : QList<CParamOption>())
{
}

int CIoNamesJob::Registers() const
{
    return (m_bInputs ? trigger::kDiCount : 0) + (m_bOutputs ? trigger::kDoCount : 0);
}

bool CIoNamesJob::Run(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());
    int done = 0;
    const auto read = [&](int address, uint32_t* value) {
        // After a stop, each remaining read fails at once, without touching the drive or counting
        // as asked.
        if (worker.StopRequested())
            return false;
        const RegResult result = io.Read(unsigned(address), kUserTries);
        *value = result.value;
        // Progress counts every register asked, read or not, against the total for the lists
        // requested.
        emit RegisterAsked(++done, Registers());
        return result.ok;
    };
    QList<int> inputs;
    QList<int> outputs;
    if (m_bInputs)
        inputs = iofunc::ReadFunctionValues(iofunc::kDiFunctionRegister, trigger::kDiCount, read);
    // The outputs are skipped when a stop came during the inputs.
    if (m_bOutputs && !worker.StopRequested())
        outputs = iofunc::ReadFunctionValues(iofunc::kDoFunctionRegister, trigger::kDoCount, read);
    // A stop at any point discards the partial lists, and no result signal goes out.
    if (worker.StopRequested())
        return false;
    emit FunctionsRead(inputs, outputs);
    emit NamesRead(iofunc::FunctionNames(m_inputOptions, inputs), iofunc::FunctionNames(m_outputOptions, outputs));
    return true;
}
