#include "params/ParamCompare.h"

#include "platform/drivelink/LinkError.h"
#include "shell/core/SysParam.h"

#include <QMutexLocker>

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
    if (record.m_nWidth != 16 && record.m_nWidth != 32) {
        // Nothing is asked, so no value may be shown as the drive's.
        result.m_nErrorCode = drivelink::kInvalidArgument;
        return result;
    }

    uint32_t raw = 0;
    int ok;
    unsigned long error;
    {
        // The error code belongs to this request only while the lock is held.
        QMutexLocker lock(&m_sys.m_csComm);
        const unsigned address = static_cast<unsigned>(record.m_nAddress);
        ok = record.m_nWidth == 16
                 ? m_sys.m_ModbusRTU.ReadSingleRegister(m_sys.m_SeriesPort, m_sys.m_nModAddr, address, &raw)
                 : m_sys.m_ModbusRTU.ReadDoubleRegister(m_sys.m_SeriesPort, m_sys.m_nModAddr, address, &raw,
                                                        m_sys.m_nWordOrder);
        error = m_sys.m_ModbusRTU.GetLastErrorCode();
    }
    if (!ok) {
        // A link that failed without a code still failed.
        result.m_nErrorCode = error != 0 ? error : static_cast<unsigned long>(drivelink::kTimeout);
        return result;
    }
    result.m_nValue = ValueFromRegister(record, raw);
    return result;
}

int CParamCompare::ValueFromRegister(const CParamRecord& record, uint32_t raw)
{
    if (record.m_nWidth == 16 && record.m_nSign != 0)
        return static_cast<int16_t>(static_cast<uint16_t>(raw & 0xFFFFu));
    return static_cast<int>(raw);
}

QStringList CParamCompare::RowTexts(const CParamRecord& record, const CParamReadResult* result,
                                    const QString& failedText)
{
    const bool read = result != nullptr && result->m_nErrorCode == 0;
    return {record.m_strNum, record.m_strName, QString::number(record.m_nDefaultValue),
            read ? QString::number(result->m_nValue) : failedText};
}
