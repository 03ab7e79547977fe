/*
 * Runs the DI/DO read or write as one job on a worker, one job at a time. Begin resets the result
 * fields, gives the job a CDriveIo that follows the worker's stop check, and turns a requested
 * stop into Stopped. The worker's Finished reaches OnJobEnded, which emits Ended with the stored
 * operation and result. Read and Write both go through the inputs, then the outputs, and stop at
 * the first failing pin after recording its kind and index. Read posts each pin's values through a
 * queued call, in pin order.
 */
#include "drive/PinAssignController.h"

#include "drive/DriveLog.h"
#include "shell/core/DriveIo.h"
#include "shell/core/SysParam.h"

CPinAssignController::CPinAssignController(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
{
    connect(&m_worker, &CDriveWorker::Finished, this, &CPinAssignController::OnJobEnded);
}

CPinAssignController::~CPinAssignController()
{
    // Stopped here, before the members go, because the running job uses this object.
    m_worker.Stop();
}

bool CPinAssignController::Begin(Operation operation, std::function<Result(CDriveIo&)> job)
{
    // Returning early leaves a running job's result, readiness and failed index untouched.
    if (m_worker.IsRunning())
        return false;
    m_operation = operation;
    m_result = Result::Stopped;
    m_nFailedIndex = -1;
    // Reset so that a read's Ended cannot report the run state of an earlier write.
    m_readiness = DriveReadiness();
    return m_worker.Start(
        [this, job = std::move(job)] {
            CDriveIo io(m_sys);
            io.SetStopCheck(m_worker.StopCheck());
            m_result = job(io);
            // A stop request overrides whatever the job returned, even Done on the last pin. Only
            // Stopped makes the worker's completion flag false.
            if (m_worker.StopRequested())
                m_result = Result::Stopped;
            return m_result != Result::Stopped;
        },
        QStringLiteral("PINASSIGN"));
}

bool CPinAssignController::StartRead(const QList<CPinAssignRow>& inputs, const QList<CPinAssignRow>& outputs)
{
    // The lists are captured by value, so the caller may change its rows while the job runs.
    return Begin(Operation::Read, [this, inputs, outputs](CDriveIo& io) { return Read(io, inputs, outputs); });
}

bool CPinAssignController::StartWrite(const QList<CPinAssignRow>& inputs, const QList<CPinAssignRow>& outputs)
{
    return Begin(Operation::Write, [this, inputs, outputs](CDriveIo& io) { return Write(io, inputs, outputs); });
}

bool CPinAssignController::ReadPin(CDriveIo& io, const CPinAssignRow& row, int* function, int* logic)
{
    // Each attempt makes one try per register, so a pin costs at most kUserTries.count attempts of
    // two requests each.
    for (int attempt = 0; attempt < kUserTries.count; ++attempt) {
        // Attempts after a lost answer are spread as any call's tries are,
        // so a drive busy for a moment is read on a later one.
        if (attempt > 0 && !io.PaceRetry())
            return false;
        const RegResult f = io.Read(static_cast<unsigned>(row.m_nFuncReg), kOneTry);
        // When the function read fails or stops, the logic register is not read, and l takes f's
        // result. This way the stop test and the success test below both see it.
        const RegResult l = f.stopped || !f ? f : io.Read(static_cast<unsigned>(row.m_nLogicReg), kOneTry);
        if (f.stopped || l.stopped)
            return false;
        // Both must succeed in the same attempt. A lost logic answer makes the next attempt read
        // the function again.
        if (f && l) {
            *function = static_cast<int>(f.value);
            *logic = static_cast<int>(l.value);
            return true;
        }
    }
    return false;
}

bool CPinAssignController::WritePin(CDriveIo& io, const CPinAssignRow& row)
{
    // The function once written is not written again: a write whose answer
    // was lost is repeated right after, where the link can tell that its
    // late echo showed it carried out.
    bool functionWritten = false;
    // The attempts are shared. For example, if the function write fails twice, the logic write
    // gets only the attempts that are left.
    for (int attempt = 0; attempt < kUserTries.count; ++attempt) {
        if (attempt > 0 && !io.PaceRetry())
            return false;
        if (!functionWritten) {
            const RegResult f = io.Write(static_cast<unsigned>(row.m_nFuncReg),
                                         static_cast<uint32_t>(row.m_nFuncValue), kOneTry);
            if (f.stopped)
                return false;
            // A failed function write skips the logic write and goes to the next paced attempt.
            if (!f)
                continue;
            functionWritten = true;
        }
        const RegResult l = io.Write(static_cast<unsigned>(row.m_nLogicReg), static_cast<uint32_t>(row.m_nLogicValue),
                                     kOneTry);
        if (l.stopped)
            return false;
        if (l)
            return true;
    }
    return false;
}

CPinAssignController::Result CPinAssignController::Read(CDriveIo& io, const QList<CPinAssignRow>& inputs,
                                                        const QList<CPinAssignRow>& outputs)
{
    for (PinKind kind : {PinKind::Input, PinKind::Output}) {
        const QList<CPinAssignRow>& rows = kind == PinKind::Input ? inputs : outputs;
        for (int index = 0; index < rows.size(); ++index) {
            int function = 0;
            int logic = 0;
            // The pins before this one have already been posted through PinRead.
            if (!ReadPin(io, rows.at(index), &function, &logic)) {
                m_failedKind = kind;
                m_nFailedIndex = index;
                qCWarning(lcDrive) << "pin" << rows.at(index).m_strName << "could not be read";
                return Result::PinFailed;
            }
            // A queued call carrying copies of the values, so PinRead is emitted on the
            // controller's thread and not on the worker's.
            QMetaObject::invokeMethod(
                this, [this, kind, index, function, logic] { emit PinRead(kind, index, function, logic); },
                Qt::QueuedConnection);
        }
    }
    return Result::Done;
}

CPinAssignController::Result CPinAssignController::Write(CDriveIo& io, const QList<CPinAssignRow>& inputs,
                                                         const QList<CPinAssignRow>& outputs)
{
    // The run state is read once, before any pin, and kept so that RunState() and Readiness() can
    // report it after Ended, whether or not writing went ahead.
    m_readiness = ReadDriveReadiness(io);
    if (m_readiness.state != DriveRunState::Ready)
        return Result::RunStateRefused;
    for (PinKind kind : {PinKind::Input, PinKind::Output}) {
        const QList<CPinAssignRow>& rows = kind == PinKind::Input ? inputs : outputs;
        for (int index = 0; index < rows.size(); ++index) {
            if (!WritePin(io, rows.at(index))) {
                m_failedKind = kind;
                m_nFailedIndex = index;
                qCWarning(lcDrive) << "pin" << rows.at(index).m_strName << "could not be written";
                return Result::PinFailed;
            }
        }
    }
    return Result::Done;
}

// The completion flag adds nothing, because m_result already holds Stopped when the job was
// stopped.
void CPinAssignController::OnJobEnded(bool)
{
    emit Ended(m_operation, m_result);
}
