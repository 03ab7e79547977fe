#include "params/ParamReadJob.h"

#include "shell/core/LangText.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/SysParam.h"

#include <QMutexLocker>

CParamReadJob::CParamReadJob(CSysParam& sys, const QList<CParamRecord>& records, const std::atomic<int>& stop,
                             QObject* parent)
    : QObject(parent)
    , m_sys(sys)
    , m_arrRecords(records)
    , m_stop(stop)
{
}

int CParamReadJob::ValueFromRegister(const CParamRecord& record, uint32_t raw)
{
    if (record.m_nWidth == 16)
        return record.m_nSign ? static_cast<int>(static_cast<int16_t>(raw & 0xFFFF)) : static_cast<int>(raw);
    if (record.m_nWidth == 32)
        return static_cast<int>(static_cast<int32_t>(raw));
    return 0;
}

bool CParamReadJob::ReadOnce(const CParamRecord& record, uint32_t* raw, unsigned long* error)
{
    if (record.m_nWidth != 16 && record.m_nWidth != 32) {
        // Nothing is sent. The code is our own: the library's last code could be
        // 0 from an earlier success, and a result with 0 counts as read.
        *error = drivelink::kInvalidArgument;
        return false;
    }
    QMutexLocker lock(&m_sys.m_csComm);
    const unsigned address = static_cast<unsigned>(record.m_nAddress);
    const int ok = record.m_nWidth == 16
                       ? m_sys.m_ModbusRTU.ReadSingleRegister(m_sys.m_SeriesPort, m_sys.m_nModAddr, address, raw)
                       : m_sys.m_ModbusRTU.ReadDoubleRegister(m_sys.m_SeriesPort, m_sys.m_nModAddr, address, raw,
                                                              m_sys.m_nWordOrder);
    // Taken under the same hold, so another thread's request cannot replace it.
    if (!ok)
        *error = m_sys.m_ModbusRTU.GetLastErrorCode();
    return ok != 0;
}

bool CParamReadJob::Run()
{
    emit MessagesCleared();
    m_sys.m_arrReadResults.clear();
    const int count = static_cast<int>(m_arrRecords.size());
    if (count == 0)
        return true;

    QString status = LangFormat("IDS_DlgParamDownload_1", count);
    emit StatusChanged(status);
    int failures = 0;
    int outOfRange = 0;
    for (int j = 0; j < count; ++j) {
        if (m_stop.load())
            return false;
        const CParamRecord& record = m_arrRecords.at(j);
        CParamReadResult result;
        result.m_strNum = record.m_strNum;

        uint32_t raw = 0;
        unsigned long error = 0;
        bool read = false;
        for (int attempt = 0; attempt < kTries && !read; ++attempt) {
            if (m_stop.load())
                return false;
            read = ReadOnce(record, &raw, &error);
        }

        const QByteArray code = record.m_strNum.toUtf8();
        const QByteArray name = record.m_strName.toUtf8();
        if (read) {
            result.m_nValue = ValueFromRegister(record, raw);
            status = LangFormat("IDS_DlgParamDownload_2", code.constData(), name.constData());
            if (result.m_nValue < record.m_nMin || result.m_nValue > record.m_nMax) {
                ++outOfRange;
                status = LangFormat("IDS_DlgParamDownload_4", code.constData(), record.m_nMin, record.m_nMax,
                                    result.m_nValue);
                emit MessageAdded(status);
            }
        } else {
            result.m_nErrorCode = error;
            ++failures;
            status = LangFormat("IDS_DlgParamDownload_3", code.constData(), name.constData(), error);
            emit MessageAdded(status);
        }
        m_sys.m_arrReadResults.append(result);
        emit ProgressChanged(j + 1);

        if (outOfRange > 0 && failures > 0)
            status = LangFormat("IDS_DlgParamDownload_5", count, failures, outOfRange);
        else if (outOfRange > 0)
            status = LangFormat("IDS_DlgParamDownload_6", count, outOfRange);
        else if (failures > 0)
            status = LangFormat("IDS_DlgParamDownload_7", count, failures, 0);
        emit StatusChanged(status);
    }
    emit StatusChanged(LangFormat("IDS_DlgParamDownload_8", count));
    return true;
}
