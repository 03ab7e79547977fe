#include "drive/UVBalanceProcedure.h"

#include "drive/DriveLog.h"
#include "drive/ServiceRegisters.h"
#include "platform/clock/WaitClock.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/StartCommand.h"
#include "shell/core/SysParam.h"

using namespace servicereg;

bool CUVBalanceProcedure::InBand(uint32_t value)
{
    const double ratio = Ratio(value);
    return ratio >= kBandLow && ratio <= kBandHigh;
}

CUVBalanceProcedure::CUVBalanceProcedure(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
{
    connect(&m_worker, &CDriveWorker::Finished, this, &CUVBalanceProcedure::OnJobEnded);
}

CUVBalanceProcedure::~CUVBalanceProcedure()
{
    m_worker.Stop();
}

bool CUVBalanceProcedure::Start()
{
    if (m_worker.IsRunning())
        return false;
    m_result = Result::Stopped;
    m_bUnconfirmed = false;
    m_bSecondUnconfirmed = false;
    m_nCommandError = 0;
    return m_worker.Start(
        [this] {
            m_result = Run();
            return m_result != Result::Stopped;
        },
        QStringLiteral("UVBALANCE"));
}

CUVBalanceProcedure::Result CUVBalanceProcedure::Run()
{
    CDriveIo io(m_sys);
    const CStopCheck stop = m_worker.StopCheck();
    io.SetStopCheck(stop);
    const auto stopped = [&stop] { return stop(); };

    m_readiness = ReadDriveReadiness(io);
    if (stop())
        return Result::Stopped;
    if (m_readiness.state != DriveRunState::Ready)
        return Result::RunStateRefused;

    const RegResult ready = io.Read(kUVBalanceReady, kUserTries);
    if (ready.stopped)
        return Result::Stopped;
    if (!ready || ready.value != kUVBalanceIsReady)
        return Result::NotReady;

    if (!WriteParamUnlock(io))
        return stop() ? Result::Stopped : Result::UnlockFailed;

    // Each command: after a reply lost to it, its late echo or the run
    // state (2 while the drive measures) shows that it took; ready tells
    // nothing, as the drive is ready again once a measurement is over. The
    // drive was ready before each command (the second goes only once the
    // drive shows ready again), so a 2 read back is this command's. A
    // command is never sent again: one sent twice measures twice. Refused at
    // every try, it does not run; when nothing confirms it the drive may be
    // balancing, so it is waited for all the same, and the result is not judged.
    const StartReadBack readBack = RunStateShows(DriveRunState::State2, {DriveRunState::Ready});
    const auto command = [&](int which) {
        const StartWrite w = WriteStart(io, kUVBalanceCommand, kCommandStart, kUserTries.count, readBack);
        if (!w.Started())
            m_nCommandError = w.error;  // what the box names; a confirmed second keeps the first's
        if (w.outcome == StartWrite::Unconfirmed) {
            m_bUnconfirmed = true;
            if (which == 2)
                m_bSecondUnconfirmed = true;
            qCWarning(lcDrive) << "UV balance command" << which << "not confirmed, link error" << w.error
                               << "- waiting for the drive";
        }
        return w.outcome;
    };
    // After each command its 2 s, then until the drive shows ready again: a
    // slower drive measures longer, and refuses a command meanwhile.
    const auto awaitReady = [&] {
        if (!waitclock::Sleep(kCommandWaitMs, stopped))
            return waitclock::PollResult::Stopped;
        return waitclock::PollUntil(
            [&] {
                const RegResult state = io.Read(reg::kDriveStatus, kOneTry);
                return state && RunStateOf(state.value) == DriveRunState::Ready;
            },
            kReadyPollMs, kReadyTimeoutMs - kCommandWaitMs, stopped);
    };
    const StartWrite::Outcome first = command(1);
    if (first == StartWrite::Stopped)
        return Result::Stopped;
    if (first == StartWrite::NotSent)
        return Result::NotSent;
    if (first == StartWrite::NotTaken)
        return Result::FirstCommandFailed;
    switch (awaitReady()) {
    case waitclock::PollResult::Ready: break;
    case waitclock::PollResult::TimedOut: return Result::NotReadyAgain;
    case waitclock::PollResult::Stopped: return Result::Stopped;
    }

    const StartWrite::Outcome second = command(2);
    if (second == StartWrite::Stopped)
        return Result::Stopped;
    if (second == StartWrite::NotSent)
        return Result::NotSent;
    if (second == StartWrite::NotTaken)
        return Result::SecondCommandFailed;
    switch (awaitReady()) {
    case waitclock::PollResult::Ready: break;
    case waitclock::PollResult::TimedOut: return Result::NotReadyAgain;
    case waitclock::PollResult::Stopped: return Result::Stopped;
    }

    const RegResult ratio = io.Read(kUVBalanceRatio, kUserTries);
    if (ratio.stopped)
        return Result::Stopped;
    if (!ratio)
        return m_bUnconfirmed ? Result::UnconfirmedUnread : Result::ResultReadFailed;
    m_nValue = ratio.value;
    qCDebug(lcDrive) << "UV balance ratio" << Ratio(m_nValue);
    return InBand(m_nValue) ? Result::InBand : Result::OutOfBand;
}

void CUVBalanceProcedure::OnJobEnded(bool)
{
    emit Ended(m_result);
}
