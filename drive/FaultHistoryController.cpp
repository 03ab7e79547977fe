#include "drive/FaultHistoryController.h"

#include "drive/DriveLog.h"
#include "drive/ServiceRegisters.h"
#include "platform/clock/WaitClock.h"
#include "shell/core/DriveIo.h"
#include "shell/core/SysParam.h"

using namespace servicereg;

CFaultHistoryController::CFaultHistoryController(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
{
    connect(&m_worker, &CDriveWorker::Finished, this, &CFaultHistoryController::OnJobEnded);
}

CFaultHistoryController::~CFaultHistoryController()
{
    m_worker.Stop();
}

bool CFaultHistoryController::ReadFaultHistory(CDriveIo& io, FaultHistory& history, const CStopCheck& stop)
{
    const Tries tries{kIndexTries, 0};
    history = FaultHistory{};
    for (int i = 0; i < kFaultRecords; ++i) {
        if (stop())
            return false;
        io.Write(kFaultIndex, static_cast<uint32_t>(i), tries);  // a failure does not stop the loop
        if (!waitclock::Sleep(kSelectWaitMs, [&stop] { return stop(); }))
            return false;
        FaultRecord& record = history[static_cast<size_t>(i)];
        if (const RegResult code = io.Read(kFaultCode, tries))
            record.m_nCode = code.value & kFaultCodeMask;
        if (const RegResult time = io.Read32(kFaultTime, tries))
            record.m_nTime = static_cast<int32_t>(time.value);
    }
    return true;
}

bool CFaultHistoryController::ReadAtOpening()
{
    if (m_worker.IsRunning() || m_bClosing)
        return false;
    m_job = Job::Read;
    m_readIndex.reset();
    m_worker.Start(
        [this] {
            CDriveIo io(m_sys);
            io.SetStopCheck(m_worker.StopCheck());
            if (const RegResult index = io.Read(kFaultIndex))
                m_readIndex = static_cast<uint16_t>(index.value);
            return ReadFaultHistory(io, m_readHistory, m_worker.StopCheck());
        },
        QStringLiteral("FAULTHISTORY"));
    return true;
}

bool CFaultHistoryController::FaultReset()
{
    if (m_worker.IsRunning() || m_bClosing)
        return false;
    m_job = Job::Reset;
    m_worker.Start(
        [this] {
            // No stop check: once the 1 is out, the 0 that ends the pulse must follow.
            CDriveIo io(m_sys);
            const RegResult pulse = io.Write(kFaultReset, kCommandStart);
            m_bResetOk = pulse.ok;
            m_nResetError = pulse.error;
            waitclock::Sleep(kResetPulseMs);
            io.Write(kFaultReset, kCommandRelease);
            return true;
        },
        QStringLiteral("FAULTRESET"));
    return true;
}

void CFaultHistoryController::OnJobEnded(bool complete)
{
    const Job job = m_job;
    m_job = Job::None;
    if (job == Job::Read) {
        m_savedIndex = m_readIndex;
        m_history = m_readHistory;
        if (complete)
            emit HistoryRead();
    } else if (job == Job::Reset) {
        if (!m_bResetOk)
            qCWarning(lcDrive) << "fault reset not written, link error" << m_nResetError;
        emit ResetDone(m_bResetOk, m_nResetError);
    }
    if (!m_bClosing)
        return;
    if (job == Job::Restore)
        emit Closed();
    else
        RestoreIndex();
}

void CFaultHistoryController::Close()
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    if (m_worker.IsRunning()) {
        // A read stops after its request in progress; the pulse ends with its 0 first.
        if (m_job == Job::Read)
            m_worker.RequestStop();
        return;  // OnJobEnded goes on
    }
    RestoreIndex();
}

void CFaultHistoryController::RestoreIndex()
{
    if (!m_savedIndex) {
        emit Closed();
        return;
    }
    const uint16_t index = *m_savedIndex;
    m_savedIndex.reset();
    m_job = Job::Restore;
    m_worker.Start(
        [this, index] {
            CDriveIo(m_sys).Write(kFaultIndex, index);  // one try, result not examined
            return true;
        },
        QStringLiteral("FAULTINDEX"));
}
