/*
 * Runs motor-parameter jobs on one CDriveWorker thread. Each Start method hands a job to Begin,
 * which clears the per-run fields, runs the job with a stop-checked CDriveIo and stores its
 * Result; the worker's Finished signal then makes OnJobEnded emit Ended with the operation and
 * that result. Reads and writes go through an unlock on new drives, a load or store command whose
 * start WriteStart confirms, settle waits and, on new drives, a poll of the command register until
 * it reports done or failed. Each row read reaches the owner's thread as its own queued RowRead
 * signal.
 */
#include "drive/MotorParamController.h"

#include "drive/DriveLog.h"
#include "platform/clock/WaitClock.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/StartCommand.h"
#include "shell/core/SysParam.h"

CMotorParamController::CMotorParamController(CSysParam& sys, bool newDrive, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
    , m_bNewDrive(newDrive)
{
    connect(&m_worker, &CDriveWorker::Finished, this, &CMotorParamController::OnJobEnded);
}

CMotorParamController::~CMotorParamController()
{
    m_worker.Stop();
}

// One job at a time: while the worker runs, Begin refuses and leaves the previous run's fields
// untouched.
bool CMotorParamController::Begin(Operation operation, std::function<Result(CDriveIo&, const CStopCheck&)> job)
{
    if (m_worker.IsRunning())
        return false;
    m_operation = operation;
    // The job and OnJobEnded read these fields, so the last run's values are cleared before the
    // worker starts.
    m_result = Result::Stopped;
    m_nFailedRow = -1;
    m_nCount = 0;
    m_nFaultCode = 0;
    m_nCommandError = 0;
    return m_worker.Start(
        [this, job = std::move(job)] {
            CDriveIo io(m_sys);
            const CStopCheck stop = m_worker.StopCheck();
            io.SetStopCheck(stop);
            m_result = job(io, stop);
            // A stop seen after the job returned turns its result into Stopped, so a cancelled run
            // reports Stopped whatever the job met on its way out.
            if (m_result != Result::Stopped && stop())
                m_result = Result::Stopped;
            // The worker's flag is false only for a stopped run; OnJobEnded ignores it and reports
            // m_result.
            return m_result != Result::Stopped;
        },
        QStringLiteral("MOTORPARAM"));
}

bool CMotorParamController::StartUnlock()
{
    return Begin(Operation::Unlock, [](CDriveIo& io, const CStopCheck&) {
        return WriteParamUnlock(io) ? Result::Done : Result::UnlockFailed;
    });
}

bool CMotorParamController::StartRead(const QList<Item>& rows)
{
    return Begin(Operation::Read,
                 [this, rows](CDriveIo& io, const CStopCheck& stop) { return Read(io, stop, rows); });
}

bool CMotorParamController::StartWrite(const QList<Item>& rows, int motorModel)
{
    return Begin(Operation::Write, [this, rows, motorModel](CDriveIo& io, const CStopCheck& stop) {
        return Write(io, stop, rows, motorModel);
    });
}

bool CMotorParamController::StartFaultCheck()
{
    return Begin(Operation::FaultCheck, [this](CDriveIo& io, const CStopCheck&) {
        // The fault code is kept for the window whatever the result; Unreadable falls out of the
        // switch into FaultUnreadable.
        const PendingFaultCheck fault = CheckPendingFault(io);
        m_nFaultCode = fault.code;
        switch (fault.result) {
        case PendingFaultCheck::Clear: return Result::Done;
        case PendingFaultCheck::Pending: return Result::FaultPending;
        case PendingFaultCheck::Unreadable: break;
        }
        return Result::FaultUnreadable;
    });
}

CMotorParamController::Result CMotorParamController::Command(CDriveIo& io, uint32_t command)
{
    // The register reads the command while the drive carries it out. Any
    // other value cannot tell: a new drive reads 0 (done) or 3 (failed) when
    // it has none running, never begun or already over, however quick the
    // load or store; an old drive's register is not known to report an end.
    // (::StartWrite: the class has a StartWrite of its own.)
    const ::StartWrite start = WriteStart(io, kMotorCommand, command, kUserTries.count,
                                          RegisterShows(kMotorCommand, command, {kStatusDone, kStatusFailed}));
    // Confirmed and ReadBack both count as a started command; NotTaken and NotSent count as
    // refused.
    switch (start.outcome) {
    case ::StartWrite::Confirmed:
    case ::StartWrite::ReadBack: return Result::Done;
    case ::StartWrite::Unconfirmed:
        // Not sent again (it could run twice), and reported neither as done
        // nor as refused: the window says so, and the engineer checks the drive.
        qCWarning(lcDrive) << "motor-parameter command" << command << "not confirmed, link error" << start.error;
        m_nCommandError = start.error;
        return Result::Unconfirmed;
    case ::StartWrite::NotTaken:
    case ::StartWrite::NotSent: return Result::CommandFailed;
    // Stopped falls out of the switch into the Stopped return below.
    case ::StartWrite::Stopped: break;
    }
    return Result::Stopped;
}

bool CMotorParamController::WaitMotorParamDone(CDriveIo& io, const CStopCheck& stop, bool* stopped)
{
    // status keeps kStatusUnread after a failed read, so the status logged on a timeout shows
    // whether the register answered at all.
    uint32_t status = kStatusUnread;
    const waitclock::PollResult poll = waitclock::PollUntil(
        [&] {
            const RegResult read = io.Read(kMotorCommand, kOneTry);
            status = read ? read.value : kStatusUnread;
            return status == kStatusDone || status == kStatusFailed;
        },
        kPollMs, kDoneTimeoutMs, [&stop] { return stop(); });
    if (stopped)
        *stopped = poll == waitclock::PollResult::Stopped;
    if (poll != waitclock::PollResult::Ready)
        qCWarning(lcDrive) << "motor-parameter command not done in time, status" << status;
    // True only when polling ended in time with done. A failed status and a timeout both give
    // false, and the caller tells these apart from a stop through *stopped.
    return poll == waitclock::PollResult::Ready && status == kStatusDone;
}

CMotorParamController::Result CMotorParamController::Read(CDriveIo& io, const CStopCheck& stop,
                                                          const QList<Item>& rows)
{
    const auto stopped = [&stop] { return stop(); };
    // New drives are unlocked before every read; old drives go straight to the load command.
    if (m_bNewDrive && !WriteParamUnlock(io))
        return Result::UnlockFailed;
    const Result command = Command(io, kLoadCommand);
    if (command != Result::Done)
        return command;
    // A stop cuts the wait after the load short.
    if (!waitclock::Sleep(kReadSettleMs, stopped))
        return Result::Stopped;
    if (m_bNewDrive) {
        bool wasStopped = false;
        // On a new drive the command must report done before the values are read; a failed or
        // timed-out command gives NotDone.
        if (!WaitMotorParamDone(io, stop, &wasStopped))
            return wasStopped ? Result::Stopped : Result::NotDone;
    }
    for (const Item& item : rows) {
        // Rows are read in list order. The first row that fails ends the read with its row in
        // m_nFailedRow; the rows before it have already been sent.
        const RegResult value = io.ReadParam(item.record, kUserTries);
        if (value.stopped)
            return Result::Stopped;
        if (!value) {
            m_nFailedRow = item.row;
            return Result::RowFailed;
        }
        const int row = item.row;
        const int raw = static_cast<int>(value.value);
        // Queued to the controller's thread, so RowRead is emitted there in the order the rows
        // were read.
        QMetaObject::invokeMethod(this, [this, row, raw] { emit RowRead(row, raw); }, Qt::QueuedConnection);
        ++m_nCount;
    }
    // An empty row list reads nothing and gives NothingRead, not Done.
    return m_nCount > 0 ? Result::Done : Result::NothingRead;
}

CMotorParamController::Result CMotorParamController::Write(CDriveIo& io, const CStopCheck& stop,
                                                           const QList<Item>& rows, int motorModel)
{
    const auto stopped = [&stop] { return stop(); };
    if (m_bNewDrive && !WriteParamUnlock(io))
        return Result::UnlockFailed;
    // Values are written in list order. A failing row ends the write there, with the earlier rows
    // written and no store command sent.
    for (const Item& item : rows) {
        const RegResult written = io.WriteParam(item.record, static_cast<uint32_t>(item.value), kUserTries);
        if (written.stopped)
            return Result::Stopped;
        if (!written) {
            m_nFailedRow = item.row;
            return Result::RowFailed;
        }
        ++m_nCount;
    }
    // An empty row list sends no command at all.
    if (m_nCount == 0)
        return Result::NothingWritten;
    // Old drives take the motor model register and a settle wait before the store; new drives skip
    // both.
    if (!m_bNewDrive) {
        const RegResult model = io.Write(kMotorModel, static_cast<uint32_t>(motorModel), kUserTries);
        if (model.stopped)
            return Result::Stopped;
        if (!model)
            return Result::ModelFailed;
        if (!waitclock::Sleep(kOldWriteSettleMs, stopped))
            return Result::Stopped;
    }
    const Result command = Command(io, kStoreCommand);
    if (command != Result::Done)
        return command;
    // New drives settle first, then wait on the same poll as the read.
    if (m_bNewDrive) {
        if (!waitclock::Sleep(kNewWriteSettleMs, stopped))
            return Result::Stopped;
        bool wasStopped = false;
        if (!WaitMotorParamDone(io, stop, &wasStopped))
            return wasStopped ? Result::Stopped : Result::NotDone;
    }
    return Result::Done;
}

// The worker's flag is not used: the window gets m_result, which the job set on the worker thread.
void CMotorParamController::OnJobEnded(bool)
{
    emit Ended(m_operation, m_result);
}
