#include "params/ParamWriteJob.h"

#include "shell/core/LangText.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/SysParam.h"
#include "platform/UserPrompt.h"

#include <QMutexLocker>
#include <QThread>

namespace {

// Registers of the link itself.
constexpr int kRegSlaveAddress = 0x0C00;  // H0C00
constexpr int kRegBaudRate = 0x0C02;      // H0C02, option index
constexpr int kRegFrameFormat = 0x0C03;   // H0C03, option index
constexpr int kRegWordOrder = 0x0C1A;     // H0C26
constexpr int kMaxSlaveAddress = 247;     // the highest Modbus unicast address
// Link codes from 1 to this are the drive's exception replies: it heard the request and refused it.
constexpr unsigned long kLastExceptionCode = 255;

}  // namespace

int BaudIndexToRate(int index)
{
    switch (index) {
    case 0: return 2400;
    case 1: return 4800;
    case 2: return 9600;
    case 3: return 19200;
    case 4: return 38400;
    case 6: return 115200;
    default: return 57600;
    }
}

QString FormatIndexToText(int index)
{
    switch (index) {
    case 0: return QStringLiteral("8-N-2");
    case 1: return QStringLiteral("8-E-1");
    case 2: return QStringLiteral("8-O-1");
    default: return QStringLiteral("8-N-1");
    }
}

CParamWriteJob::CParamWriteJob(CSysParam& sys, const QList<CParamRecord>& records, const std::atomic<int>& stop,
                               QObject* parent)
    : QObject(parent)
    , m_sys(sys)
    , m_arrRecords(records)
    , m_stop(stop)
    , m_bLoggedIn(sys.m_bLoggedIn != 0)
{
}

bool CParamWriteJob::Run()
{
    emit MessagesCleared();
    const int count = static_cast<int>(m_arrRecords.size());
    if (count == 0)
        return true;

    QString status = LangFormat("IDS_DlgParamUpload_1", count);
    emit StatusChanged(status);
    int failures = 0;
    for (int j = 0; j < count; ++j) {
        if (m_stop.load())
            return false;
        const CParamRecord& record = m_arrRecords.at(j);
        if (record.m_nAddress == kRegWordOrder && record.m_nCurValue != m_sys.m_nWordOrder) {
            const bool write = m_fnAskWordOrder
                                   ? m_fnAskWordOrder()
                                   : prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgParamUpload_11")),
                                                        QString(), prompt::MB_YESNO | prompt::MB_ICONQUESTION) ==
                                         prompt::IDYES;
            if (!write)
                continue;  // skipped without a trace in list, counters or progress
        }

        const Outcome outcome = WriteRecord(record);
        if (outcome == Outcome::Stopped)
            return false;
        const QByteArray code = record.m_strNum.toUtf8();
        const QByteArray name = record.m_strName.toUtf8();
        if (outcome == Outcome::Written) {
            status = LangFormat("IDS_DlgParamUpload_2", code.constData(), name.constData());
        } else {
            const char* key = outcome == Outcome::NoAnswerAtNewSetting ? "IDS_DlgParamUpload_12"
                              : outcome == Outcome::NeedsLogin        ? "IDS_DlgParamUpload_13"
                                                                      : "IDS_DlgParamUpload_3";
            status = LangFormat(key, code.constData(), name.constData());
            ++failures;
            emit MessageAdded(status);
        }
        emit ProgressChanged(j + 1);
        if (failures > 0)
            status = LangFormat("IDS_DlgParamUpload_4", count, failures);
        emit StatusChanged(status);
    }
    emit StatusChanged(LangFormat("IDS_DlgParamUpload_5", count));
    return true;
}

CParamWriteJob::Outcome CParamWriteJob::WriteRecord(const CParamRecord& record)
{
    if (!m_bLoggedIn && m_sys.HasProtectedParams({record}))
        return Outcome::NeedsLogin;

    LinkState target;
    const bool linkChange = LinkTarget(record, &target);
    bool written = false;
    unsigned long error = 0;
    for (int attempt = 0; attempt < kTries && !written; ++attempt) {
        if (!linkChange && m_stop.load())
            return Outcome::Stopped;
        written = WriteOnce(record, &error);
    }
    if (linkChange)
        return FollowLink(record, target, written, error);
    if (!written)
        return Outcome::Failed;
    if (record.m_nAddress == kRegWordOrder) {
        // The drive now pairs the words of 32-bit values the new way; the
        // records after this one must travel that way too.
        m_sys.m_nWordOrder = record.m_nCurValue;
    }
    return Outcome::Written;
}

bool CParamWriteJob::WriteOnce(const CParamRecord& record, unsigned long* error)
{
    if (record.m_nWidth != 16 && record.m_nWidth != 32) {
        *error = drivelink::kInvalidArgument;
        return false;
    }
    QMutexLocker lock(&m_sys.m_csComm);
    const unsigned address = static_cast<unsigned>(record.m_nAddress);
    const uint32_t value = static_cast<uint32_t>(record.m_nCurValue);
    const int ok = record.m_nWidth == 16
                       ? m_sys.m_ModbusRTU.WriteSingleRegister(m_sys.m_SeriesPort, m_sys.m_nModAddr, address, value)
                       : m_sys.m_ModbusRTU.WriteDoubleRegister(m_sys.m_SeriesPort, m_sys.m_nModAddr, address, value,
                                                               m_sys.m_nWordOrder);
    if (!ok)
        *error = m_sys.m_ModbusRTU.GetLastErrorCode();
    return ok != 0;
}

CParamWriteJob::LinkState CParamWriteJob::CurrentLink() const
{
    QMutexLocker lock(&m_sys.m_csComm);
    LinkState link;
    link.slave = m_sys.m_nModAddr;
    link.baud = m_sys.m_nComBaud;
    link.protocol = m_sys.m_strProtocol;
    return link;
}

bool CParamWriteJob::LinkTarget(const CParamRecord& record, LinkState* target) const
{
    const int v = record.m_nCurValue;
    const LinkState current = CurrentLink();
    *target = current;
    switch (record.m_nAddress) {
    case kRegSlaveAddress:
        // Address 0 is the broadcast, which no drive answers: the drive refuses it.
        if ((v & 0xFF) < 1 || (v & 0xFF) > kMaxSlaveAddress)
            return false;
        target->slave = static_cast<uint8_t>(v & 0xFF);
        return target->slave != current.slave;
    case kRegBaudRate:
        target->baud = BaudIndexToRate(v);
        return target->baud != current.baud;
    case kRegFrameFormat:
        target->protocol = FormatIndexToText(v);
        return target->protocol != current.protocol;
    default:
        return false;
    }
}

CParamWriteJob::Outcome CParamWriteJob::FollowLink(const CParamRecord& record, const LinkState& target,
                                                   bool acknowledged, unsigned long error)
{
    if (acknowledged) {
        SwitchLink(target);
        Settle();
        return Outcome::Written;
    }
    if (error >= 1 && error <= kLastExceptionCode)
        return Outcome::Failed;  // the drive answered at the old setting and refused: it stays there

    // No readable answer: the drive may have switched before it answered.
    // Look for it once at the new setting, and go back when it is not there.
    const LinkState old = CurrentLink();
    if (SwitchLink(target)) {
        Settle();
        if (ProbeOnce(record))
            return Outcome::Written;
    }
    SwitchLink(old);
    return Outcome::NoAnswerAtNewSetting;
}

bool CParamWriteJob::SwitchLink(const LinkState& link)
{
    QMutexLocker lock(&m_sys.m_csComm);
    m_sys.m_nModAddr = link.slave;
    if (link.baud == m_sys.m_nComBaud && link.protocol == m_sys.m_strProtocol && m_sys.m_SeriesPort.IsOpen())
        return true;
    m_sys.m_nComBaud = link.baud;
    m_sys.m_strProtocol = link.protocol;
    // Under the lock, so no request of another thread meets the port half reopened.
    m_sys.m_SeriesPort.Close();
    return m_sys.OpenSerialPort() != 0;
}

bool CParamWriteJob::ProbeOnce(const CParamRecord& record)
{
    QMutexLocker lock(&m_sys.m_csComm);
    uint32_t value = 0;
    return m_sys.m_ModbusRTU.ReadSingleRegister(m_sys.m_SeriesPort, m_sys.m_nModAddr,
                                                static_cast<unsigned>(record.m_nAddress), &value) != 0;
}

void CParamWriteJob::Settle() const
{
    if (m_nSettleMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_nSettleMs));
}
