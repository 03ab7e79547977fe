#include "drive/FaultHistoryController.h"

#include "drive/DriveLog.h"
#include "drive/ServiceRegisters.h"
#include "platform/clock/WaitClock.h"
#include "shell/core/DriveIo.h"
#include "shell/core/StartCommand.h"
#include "shell/core/SysParam.h"

#include <QWidget>

using namespace servicereg;

CFaultHistoryController::CFaultHistoryController(CSysParam& sys, QWidget* owner)
    : QObject(owner)
    , m_sys(sys)
    , m_jobs(QStringLiteral("FAULTHISTORY"), owner)
{
    m_jobs.SetClosing([this](const CDriveWorker&) {
        // One try, its result not examined: the index only selects the record the drive shows.
        if (m_readIndex)
            CDriveIo(m_sys).Write(kFaultIndex, *m_readIndex);
    });
    connect(&m_jobs, &CDriveJobQueue::Closed, this, &CFaultHistoryController::Closed);
}

CFaultHistoryController::~CFaultHistoryController()
{
    m_jobs.Finish();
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
    if (m_jobs.IsBusy() || m_jobs.IsClosing())
        return false;
    m_jobs.Post([this](const CDriveWorker& worker) {
        CDriveIo io(m_sys);
        io.SetStopCheck(worker.StopCheck());
        if (const RegResult index = io.Read(kFaultIndex, kUserTries))
            m_readIndex = static_cast<uint16_t>(index.value);
        FaultHistory history{};
        const bool complete = ReadFaultHistory(io, history, worker.StopCheck());
        m_jobs.OnGui([this, index = m_readIndex, history, complete] {
            m_savedIndex = index;
            m_history = history;
            if (complete)
                emit HistoryRead();
        });
    });
    return true;
}

bool CFaultHistoryController::FaultReset()
{
    // Behind a read still ending, the pulse waits its turn on the queue.
    if (m_bResetting || m_jobs.IsClosing())
        return false;
    m_bResetting = true;
    m_jobs.Post([this](const CDriveWorker&) {
        // No stop check: once the 1 is out, the 0 that ends the pulse must follow.
        CDriveIo io(m_sys);
        // A reply lost to the 1 is read back: the register holds it while the
        // pulse lasts. A 0 cannot tell: a drive may clear the command once it
        // has reset the fault.
        const StartWrite pulse = WriteStart(io, kFaultReset, kCommandStart, kOneTry.count,
                                            RegisterShows(kFaultReset, kCommandStart, {kCommandRelease}));
        waitclock::Sleep(kResetPulseMs);
        io.Write(kFaultReset, kCommandRelease);
        m_jobs.OnGui([this, ok = pulse.Started(), unconfirmed = pulse.MayRun() && !pulse.Started(),
                      error = pulse.error] {
            m_bResetting = false;
            if (!ok)
                qCWarning(lcDrive) << "fault reset not confirmed, link error" << error << "may have run:" << unconfirmed;
            emit ResetDone(ok, error, unconfirmed);
        });
    });
    return true;
}

void CFaultHistoryController::Close()
{
    m_jobs.Close();
}
