#include "params/ParamCompare.h"

#include "shell/core/DriveIo.h"
#include "shell/core/SysParam.h"

CParamCompare::CParamCompare(CSysParam& sys)
    : m_sys(sys)
{
}

int CParamCompare::ReadDriveValues()
{
    m_sys.m_arrReadResults.clear();
    // A copy: the table must not change under the loop, whoever holds it.
    const QList<CParamRecord> records = m_sys.m_arrSelParams;
    int failures = 0;
    for (const CParamRecord& record : records) {
        const CParamReadResult result = ReadOne(record);
        if (result.m_nErrorCode != 0)
            ++failures;
        m_sys.m_arrReadResults.append(result);
    }
    return failures;
}

CParamReadResult CParamCompare::ReadOne(const CParamRecord& record)
{
    CParamReadResult result;
    // A width the link cannot carry sends nothing and fails, so no value is shown as the drive's.
    const RegResult read = CDriveIo(m_sys).ReadParam(record);
    if (!read)
        result.m_nErrorCode = read.error;
    else
        result.m_nValue = CDriveIo::ParamValue(record, read.value);
    return result;
}

QStringList CParamCompare::RowTexts(const CParamRecord& record, const CParamReadResult* result,
                                    const QString& failedText)
{
    const bool read = result != nullptr && result->m_nErrorCode == 0;
    return {record.m_strNum, record.m_strName, QString::number(record.m_nDefaultValue),
            read ? QString::number(result->m_nValue) : failedText};
}
