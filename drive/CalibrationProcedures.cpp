#include "drive/CalibrationProcedures.h"

#include "drive/DriveLog.h"
#include "drive/FaultHistory.h"
#include "drive/ServiceRegisters.h"
#include "platform/clock/WaitClock.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/StartCommand.h"
#include "shell/core/SysParam.h"

using namespace servicereg;

namespace {

// After a start whose reply was lost: the drive reports a running procedure
// in its run state (2) until it ends. Ready (1) tells nothing: the drive
// shows it when it did not take the start and again once the procedure is
// over, however soon that is. A start sent again would begin the procedure afresh.
StartReadBack ProcedureRuns()
{
    return RunStateShows(DriveRunState::State2, {DriveRunState::Ready});
}

}  // namespace

PendingFaultCheck CheckPendingFault(CDriveIo& io)
{
    PendingFaultCheck check;
    const RegResult code = io.Read(kFaultCode, kUserTries);
    if (!code) {
        check.error = code.error;
        return check;
    }
    // Any value but 0 is a fault, in the class bits above the code too. The
    // messages name a fault by its low 12 bits, as the fault history does,
    // unless only the bits above them are set.
    check.result = code.value == 0 ? PendingFaultCheck::Clear : PendingFaultCheck::Pending;
    check.code = (code.value & kFaultCodeMask) != 0 ? code.value & kFaultCodeMask : code.value;
    return check;
}

CAngleInitProcedure::CAngleInitProcedure(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
{
    connect(&m_worker, &CDriveWorker::Finished, this, &CAngleInitProcedure::OnJobEnded);
}

CAngleInitProcedure::~CAngleInitProcedure()
{
    m_worker.Stop();
}

bool CAngleInitProcedure::Start()
{
    if (m_worker.IsRunning())
        return false;
    m_result = Result::Stopped;
    m_nStartError = 0;
    m_bStartUnconfirmed = false;
    return m_worker.Start(
        [this] {
            m_result = Run();
            return m_result != Result::Stopped;
        },
        QStringLiteral("ANGLEINIT"));
}

void CAngleInitProcedure::Report(int pos)
{
    QMetaObject::invokeMethod(this, [this, pos] { emit Progress(pos); }, Qt::QueuedConnection);
}

CAngleInitProcedure::Result CAngleInitProcedure::Run()
{
    CDriveIo io(m_sys);
    const CStopCheck stop = m_worker.StopCheck();
    io.SetStopCheck(stop);
    const auto stopped = [&stop] { return stop(); };

    if (m_bFaultCheck) {
        const PendingFaultCheck fault = CheckPendingFault(io);
        if (stop())
            return Result::Stopped;
        if (!fault.MayStart()) {
            m_nCode = fault.code;
            return fault.result == PendingFaultCheck::Pending ? Result::FaultPending : Result::FaultUnreadable;
        }
    }
    if (!WriteParamUnlock(io))
        return stop() ? Result::Stopped : Result::UnlockFailed;
    QMetaObject::invokeMethod(this, [this] { emit BarShown(); }, Qt::QueuedConnection);

    const StartWrite start = WriteStart(io, kAngleInit, kCommandStart, kUserTries.count, ProcedureRuns());
    m_nStartError = start.error;
    if (start.outcome == StartWrite::Stopped)
        return Result::Stopped;
    if (start.outcome == StartWrite::NotSent) {
        qCWarning(lcDrive) << "electrical-angle initialisation not sent, link error" << start.error;
        return Result::NotSent;  // said at once: nothing reached the drive
    }
    if (start.outcome == StartWrite::NotTaken) {
        qCWarning(lcDrive) << "electrical-angle initialisation not started, link error" << start.error;
        return Result::StartFailed;
    }
    // An unconfirmed start may run in the drive: its time is waited all the same.
    const bool unconfirmed = start.outcome == StartWrite::Unconfirmed;
    m_bStartUnconfirmed = unconfirmed;
    if (unconfirmed)
        qCWarning(lcDrive) << "electrical-angle initialisation start not confirmed, link error" << start.error
                           << "- waiting for its time";
    for (int pos = 1; pos <= kSteps; ++pos) {
        Report(pos);
        if (!waitclock::Sleep(kStepMs, stopped))
            return Result::Stopped;
    }
    const RegResult state = io.Read(kAngleInit, kUserTries);
    if (state.stopped)
        return Result::Stopped;
    if (!state)
        return unconfirmed ? Result::UnconfirmedUnread : Result::ReadFailed;
    if (state.value != kCalibrationDone)
        return Result::NotDone;
    Report(kSteps);
    waitclock::Sleep(kDoneSettleMs, stopped);
    return unconfirmed ? Result::UnconfirmedIdle : Result::Done;
}

void CAngleInitProcedure::OnJobEnded(bool)
{
    emit Ended(m_result);
}

CEncoderCalibrationProcedure::CEncoderCalibrationProcedure(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
{
    connect(&m_worker, &CDriveWorker::Finished, this, &CEncoderCalibrationProcedure::OnJobEnded);
}

CEncoderCalibrationProcedure::~CEncoderCalibrationProcedure()
{
    m_worker.Stop();
}

bool CEncoderCalibrationProcedure::Start()
{
    if (m_worker.IsRunning())
        return false;
    m_result = Result::Stopped;
    m_nStartError = 0;
    m_bStartUnconfirmed = false;
    return m_worker.Start(
        [this] {
            m_result = Run();
            return m_result != Result::Stopped;
        },
        QStringLiteral("ENCODERCAL"));
}

void CEncoderCalibrationProcedure::Report(int pos)
{
    QMetaObject::invokeMethod(this, [this, pos] { emit Progress(pos); }, Qt::QueuedConnection);
}

CEncoderCalibrationProcedure::Result CEncoderCalibrationProcedure::Run()
{
    CDriveIo io(m_sys);
    const CStopCheck stop = m_worker.StopCheck();
    io.SetStopCheck(stop);
    const auto stopped = [&stop] { return stop(); };

    const StartWrite start = WriteStart(io, kEncoderCalibration, kCommandStart, kUserTries.count, ProcedureRuns());
    m_nStartError = start.error;
    if (start.outcome == StartWrite::Stopped)
        return Result::Stopped;
    if (start.outcome == StartWrite::NotSent) {
        qCWarning(lcDrive) << "encoder calibration not sent, link error" << start.error;
        return Result::NotSent;  // said at once: nothing reached the drive
    }
    if (start.outcome == StartWrite::NotTaken) {
        qCWarning(lcDrive) << "encoder calibration not started, link error" << start.error;
        return Result::StartFailed;
    }
    // An unconfirmed start may run in the drive: its time is waited all the same.
    const bool unconfirmed = start.outcome == StartWrite::Unconfirmed;
    m_bStartUnconfirmed = unconfirmed;
    if (unconfirmed)
        qCWarning(lcDrive) << "encoder calibration start not confirmed, link error" << start.error
                           << "- waiting for its time";
    QMetaObject::invokeMethod(this, [this] { emit BarShown(); }, Qt::QueuedConnection);
    for (int pos = 1; pos <= kSteps; ++pos) {
        Report(pos);
        if (!waitclock::Sleep(kStepMs, stopped))
            return Result::Stopped;
    }
    const RegResult state = io.Read(kEncoderCalibration, kUserTries);
    if (state.stopped)
        return Result::Stopped;
    if (!state)
        return unconfirmed ? Result::UnconfirmedUnread : Result::ReadFailed;
    Report(kSteps + 1);
    waitclock::Sleep(kDoneSettleMs, stopped);
    if (state.value == kCalibrationDone)
        return unconfirmed ? Result::UnconfirmedIdle : Result::Succeeded;
    if (state.value == kCalibrationFailed)
        return Result::Failed;
    return Result::Unfinished;
}

void CEncoderCalibrationProcedure::OnJobEnded(bool)
{
    emit Ended(m_result);
}
