#include "scope/IoFunctionNames.h"

#include "scope/TriggerWords.h"
#include "shell/core/DriveIo.h"
#include "shell/core/VelmoraApp.h"

namespace iofunc {

QString OptionFunctionName(const QString& optionText)
{
    const qsizetype hyphen = optionText.indexOf(QLatin1Char('-'));
    return hyphen < 0 ? optionText : optionText.mid(hyphen + 1);
}

QString FunctionName(const QList<CParamOption>& options, int value)
{
    for (const CParamOption& option : options)
        if (option.m_nValue == value)
            return OptionFunctionName(option.m_strText);
    return QString();
}

QStringList ReadFunctionNames(int firstRegister, int count, const QList<CParamOption>& options,
                              const RegisterReader& read)
{
    QStringList names;
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t readValue = 0;
        if (read && read(firstRegister + 2 * i, &readValue))
            value = readValue;
        names.append(FunctionName(options, int(value)));
    }
    return names;
}

QStringList ReadDriveFunctionNames(bool outputs)
{
    CParamRecord record;
    const QString code = outputs ? kDoParameter : kDiParameter;
    const QList<CParamOption> options =
        theApp.m_SysParam.FindParameterByCode(code, record) ? record.m_arrOptions : QList<CParamOption>();
    CDriveIo io(theApp.m_SysParam);
    const auto read = [&io](int address, uint32_t* value) {
        const RegResult result = io.Read(unsigned(address), kUserTries);
        *value = result.value;
        return result.ok;
    };
    return ReadFunctionNames(outputs ? kDoFunctionRegister : kDiFunctionRegister,
                             outputs ? trigger::kDoCount : trigger::kDiCount, options, read);
}

}  // namespace iofunc
