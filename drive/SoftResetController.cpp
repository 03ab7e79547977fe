#include "drive/SoftResetController.h"

#include "drive/ServiceRegisters.h"
#include "shell/core/DriveIo.h"
#include "shell/core/StartCommand.h"
#include "shell/core/SysParam.h"

using namespace servicereg;

CSoftResetController::CSoftResetController(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
{
    connect(&m_worker, &CDriveWorker::Finished, this, &CSoftResetController::OnJobEnded);
}

CSoftResetController::~CSoftResetController()
{
    m_worker.Stop();
}

bool CSoftResetController::Start()
{
    if (m_worker.IsRunning())
        return false;
    m_result = Result::Stopped;
    m_nError = 0;
    return m_worker.Start(
        [this] {
            m_result = Run();
            return m_result != Result::Stopped;
        },
        QStringLiteral("SOFTRESET"));
}

CSoftResetController::Result CSoftResetController::Run()
{
    CDriveIo io(m_sys);
    io.SetStopCheck(m_worker.StopCheck());
    m_runState = ReadDriveRunState(io);
    if (m_worker.StopRequested())
        return Result::Stopped;
    // A reset is refused only while the drive runs (or when that cannot be
    // told): a faulted drive is what a reset is for.
    if (m_runState == DriveRunState::State2 || m_runState == DriveRunState::Unreadable)
        return Result::RunStateRefused;
    // A reply lost to the reset is read back in the run state: a drive that
    // restarts answers nothing for a while and then starts up (state 0). One
    // that reads ready or faulted cannot tell: it may never have heard the
    // reset, or have restarted already, however quickly.
    const StartWrite reset =
        WriteStart(io, kSoftwareReset, kCommandStart, kOneTry.count,
                   RunStateShows(DriveRunState::State0, {DriveRunState::Ready, DriveRunState::State3}));
    m_nError = reset.error;
    switch (reset.outcome) {
    case StartWrite::Confirmed:
    case StartWrite::ReadBack: return Result::Written;
    case StartWrite::NotTaken:
    case StartWrite::NotSent: return Result::WriteFailed;
    case StartWrite::Unconfirmed: return Result::Unconfirmed;
    case StartWrite::Stopped: break;
    }
    return Result::Stopped;
}

void CSoftResetController::OnJobEnded(bool)
{
    emit Ended(m_result);
}
