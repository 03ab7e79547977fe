#include "params/ParamWriteJob.h"

#include "params/LinkLossWatch.h"
#include "params/ParamsLog.h"
#include "params/ParaViewTransfer.h"
#include "platform/clock/WaitClock.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/LangText.h"
#include "shell/core/LinkErrorWords.h"
#include "shell/core/SysParam.h"
#include "platform/UserPrompt.h"

namespace {

constexpr int kMaxSlaveAddress = 247;  // the highest Modbus unicast address
// Link codes from 1 to this are the drive's exception replies: it heard the request and refused it.
constexpr unsigned long kLastExceptionCode = 255;

// 0x0D05 = 0 releases the emergency stop.
bool IsStopRelease(const CParamRecord& record)
{
    return record.m_nAddress == int(reg::kEmergencyStop) && record.m_nCurValue == 0;
}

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
    case 1: return QStringLiteral("8-E-2");
    case 2: return QStringLiteral("8-O-2");
    default: return QStringLiteral("8-N-1");
    }
}

CParamWriteJob::CParamWriteJob(CSysParam& sys, const QList<CParamRecord>& records, CStopCheck stop, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
    , m_arrRecords(records)
    , m_stop(std::move(stop))
    , m_bLoggedIn(sys.m_bLoggedIn != 0)
    , m_nComNum(sys.m_nComNum)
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
    CLinkLossWatch link(m_nComNum);
    int failures = 0;
    for (int j = 0; j < count; ++j) {
        if (m_stop())
            return false;
        const CParamRecord& record = m_arrRecords.at(j);
        unsigned long error = 0;
        Outcome outcome = Outcome::OutOfRange;
        // Refused before anything is sent or asked: a value outside the range,
        // or one the register cannot hold, would reach the drive cut.
        if (paraview::IsCommand(record) && (count > 1 || IsStopRelease(record))) {
            // A command goes alone, asked by the editor; the stop's release is the stop's own.
            outcome = count > 1 ? Outcome::CommandAmongOthers : Outcome::StopRelease;
        } else if (CDriveIo::ParamValueFits(record, record.m_nCurValue)) {
            if (record.m_nAddress == int(reg::kWordOrder) && record.m_nCurValue != m_sys.m_nWordOrder) {
                const bool write = m_fnAskWordOrder
                                       ? m_fnAskWordOrder()
                                       : prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgParamUpload_11")),
                                                            QString(), prompt::MB_YESNO | prompt::MB_ICONQUESTION) ==
                                             prompt::IDYES;
                if (!write)
                    continue;  // skipped without a trace in list, counters or progress
            }
            outcome = WriteRecord(record, &error);
            if (outcome == Outcome::Stopped)
                return false;
            // Only a write that went out tells whether the link still carries.
            // What was written stays written; the rest would only fail the same way.
            if ((outcome == Outcome::Written || outcome == Outcome::Failed)
                && link.Report(this, j, outcome == Outcome::Written, error, "IDS_ParamLinkLoss_5", count))
                return false;
        }
        const QByteArray code = record.m_strNum.toUtf8();
        const QByteArray name = record.m_strName.toUtf8();
        if (outcome == Outcome::Written) {
            status = LangFormat("IDS_DlgParamUpload_2", code.constData(), name.constData());
        } else {
            if (outcome == Outcome::OutOfRange)
                status = LangFormat("IDS_DlgParamUpload_15", code.constData(), name.constData(), record.m_nCurValue,
                                    record.m_nMin, record.m_nMax, record.m_nWidth);
            else if (outcome == Outcome::NoAnswerAtNewSetting)
                status = LangFormat("IDS_DlgParamUpload_12", code.constData(), name.constData());
            else if (outcome == Outcome::NeedsLogin)
                status = LangFormat("IDS_DlgParamUpload_13", code.constData(), name.constData());
            else if (outcome == Outcome::CommandAmongOthers)
                status = LangFormat("IDS_DlgParamUpload_16", code.constData(), name.constData());
            else if (outcome == Outcome::StopRelease)
                status = LangFormat("IDS_DlgParamUpload_17", code.constData(), name.constData());
            else
                status = LangFormat("IDS_DlgParamUpload_3", code.constData(), name.constData(), error,
                                    qUtf8Printable(LinkErrorWords(error)));
            ++failures;
            if (outcome == Outcome::Failed && link.Holding())
                link.Hold(status);
            else
                emit MessageAdded(status);
        }
        emit ProgressChanged(j + 1);
        if (failures > 0)
            status = LangFormat("IDS_DlgParamUpload_4", count, failures);
        emit StatusChanged(status);
    }
    for (const QString& line : link.TakeHeld())
        emit MessageAdded(line);
    // The finished text only when every record was written: after failures
    // the count of them stays as the last word.
    if (failures == 0)
        emit StatusChanged(LangFormat("IDS_DlgParamUpload_5", count));
    return true;
}

CParamWriteJob::Outcome CParamWriteJob::WriteRecord(const CParamRecord& record, unsigned long* error)
{
    if (!m_bLoggedIn && m_sys.HasProtectedParams({record}))
        return Outcome::NeedsLogin;

    CLinkSettings target;
    const bool linkChange = LinkTarget(record, &target);
    CDriveIo io(m_sys);
    if (!linkChange)
        io.SetStopCheck(m_stop);  // a link record always ends where the drive is
    const RegResult written = io.WriteParam(record, static_cast<uint32_t>(record.m_nCurValue), {kTries});
    if (written.stopped)
        return Outcome::Stopped;
    *error = written.error;
    if (linkChange)
        return FollowLink(record, target, written.ok, written.error);
    return written ? Outcome::Written : Outcome::Failed;
}

bool CParamWriteJob::LinkTarget(const CParamRecord& record, CLinkSettings* target) const
{
    const int v = record.m_nCurValue;
    const CLinkSettings current = m_sys.CurrentLink();
    *target = current;
    switch (record.m_nAddress) {
    case reg::kSlaveAddress:
        // Address 0 is the broadcast, which no drive answers: the drive refuses it.
        if ((v & 0xFF) < 1 || (v & 0xFF) > kMaxSlaveAddress)
            return false;
        target->slave = static_cast<uint8_t>(v & 0xFF);
        return target->slave != current.slave;
    case reg::kBaudRate:
        target->baud = BaudIndexToRate(v);
        return target->baud != current.baud;
    case reg::kFrameFormat:
        target->protocol = FormatIndexToText(v);
        return target->protocol != current.protocol;
    default:
        return false;
    }
}

CParamWriteJob::Outcome CParamWriteJob::FollowLink(const CParamRecord& record, const CLinkSettings& target,
                                                   bool acknowledged, unsigned long error)
{
    if (acknowledged) {
        qCDebug(lcParams) << record.m_strNum << "moved the link to slave" << int(target.slave) << "at" << target.baud
                          << target.protocol;
        m_sys.MoveLink(target);
        Settle();
        return Outcome::Written;
    }
    if (error >= 1 && error <= kLastExceptionCode)
        return Outcome::Failed;  // the drive answered at the old setting and refused: it stays there

    // No readable answer: the drive may have switched before it answered.
    // Look for it once at the new setting, and go back when it is not there.
    const CLinkSettings old = m_sys.CurrentLink();
    if (m_sys.MoveLink(target)) {
        Settle();
        if (ProbeOnce(record)) {
            qCDebug(lcParams) << record.m_strNum << "the drive answered at slave" << int(target.slave) << "at"
                              << target.baud << target.protocol;
            return Outcome::Written;
        }
    }
    qCDebug(lcParams) << record.m_strNum << "no answer at the new setting; back to slave" << int(old.slave) << "at"
                      << old.baud << old.protocol;
    m_sys.MoveLink(old);
    return Outcome::NoAnswerAtNewSetting;
}

bool CParamWriteJob::ProbeOnce(const CParamRecord& record)
{
    return CDriveIo(m_sys).Read(static_cast<unsigned>(record.m_nAddress)).ok;
}

void CParamWriteJob::Settle() const
{
    // Not cut short by a stop: the program must end up where the drive is.
    waitclock::Sleep(m_nSettleMs);
}
