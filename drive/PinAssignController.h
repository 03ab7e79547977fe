#pragma once
#include "drive/PinAssign.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/DriveWorker.h"

#include <QList>
#include <QObject>

class CDriveIo;
class CSysParam;

// The drive side of the DI/DO assignment: reading every pin's function and
// logic, and writing them all back after the run-state check. A pin gets up
// to kUserTries attempts without pause; an attempt is two single-register
// requests (function, then logic), each one try, and succeeds only when both
// do. The first pin that fails ends the job. Runs on a worker; each pin read
// and the end reach the owner on its thread.
class CPinAssignController : public QObject {
    Q_OBJECT
public:
    enum class Operation { Read, Write };
    enum class Result {
        Done,             // every pin
        PinFailed,        // FailedKind() / FailedIndex(); the pins before it were transferred
        RunStateRefused,  // write: RunState() is not Ready; nothing was written
        Stopped,
    };

    explicit CPinAssignController(CSysParam& sys, QObject* parent = nullptr);
    ~CPinAssignController() override;

    bool IsBusy() const { return m_worker.IsRunning(); }
    void Stop() { m_worker.Stop(); }
    // Asks the job to end after its request in progress; Ended follows.
    void RequestStop() { m_worker.RequestStop(); }

    // Inputs first, then outputs, in table order. False while a job runs.
    bool StartRead(const QList<CPinAssignRow>& inputs, const QList<CPinAssignRow>& outputs);
    // The run state first; then every pin, changed or not.
    bool StartWrite(const QList<CPinAssignRow>& inputs, const QList<CPinAssignRow>& outputs);

    // After Ended.
    PinKind FailedKind() const { return m_failedKind; }
    int FailedIndex() const { return m_nFailedIndex; }
    DriveRunState RunState() const { return m_readiness.state; }
    const DriveReadiness& Readiness() const { return m_readiness; }

signals:
    void PinRead(PinKind kind, int index, int function, int logic);
    void Ended(CPinAssignController::Operation operation, CPinAssignController::Result result);

private:
    // One pin with its tries; false when every attempt failed (or a stop came).
    static bool ReadPin(CDriveIo& io, const CPinAssignRow& row, int* function, int* logic);
    static bool WritePin(CDriveIo& io, const CPinAssignRow& row);
    Result Read(CDriveIo& io, const QList<CPinAssignRow>& inputs, const QList<CPinAssignRow>& outputs);
    Result Write(CDriveIo& io, const QList<CPinAssignRow>& inputs, const QList<CPinAssignRow>& outputs);
    bool Begin(Operation operation, std::function<Result(CDriveIo&)> job);
    void OnJobEnded(bool complete);

    CSysParam& m_sys;
    Operation m_operation = Operation::Read;
    // Written by the job, read on the owner's thread once it has ended.
    Result m_result = Result::Stopped;
    PinKind m_failedKind = PinKind::Input;
    int m_nFailedIndex = -1;
    DriveReadiness m_readiness;
    CDriveWorker m_worker;  // last: stops before the fields its job writes go
};
