#pragma once
#include "shell/core/DriveRunState.h"
#include "shell/core/DriveWorker.h"

#include <QObject>

class CSysParam;

// The drive side of the software reset: the run-state check (refused while
// the drive runs, state 2, or when its state cannot be read), then 1 into
// 0x0D00 (one try; a reply lost to it is read back in the run state). The
// drive then restarts and answers nothing for a few seconds; the dialog
// counts them, also after a command that may have reached the drive without
// its answer when the read-back could not tell (Unconfirmed). Runs on a
// worker; the end reaches the owner's thread.
class CSoftResetController : public QObject {
    Q_OBJECT
public:
    enum class Result {
        RunStateRefused,
        WriteFailed,  // refused by the drive, not sent, or read back as not taken: no restart
        Unconfirmed,  // its reply lost and the state not readable: the drive may have heard it and restart
        Written,
        Stopped,
    };

    explicit CSoftResetController(CSysParam& sys, QObject* parent = nullptr);
    ~CSoftResetController() override;

    bool Start();
    bool IsRunning() const { return m_worker.IsRunning(); }
    void Stop() { m_worker.Stop(); }

    DriveRunState RunState() const { return m_runState; }
    // WriteFailed and Unconfirmed: the link's code.
    unsigned long Error() const { return m_nError; }

signals:
    void Ended(CSoftResetController::Result result);

private:
    Result Run();
    void OnJobEnded(bool complete);

    CSysParam& m_sys;
    // Written by the job, read once it has ended.
    Result m_result = Result::Stopped;
    DriveRunState m_runState = DriveRunState::Unreadable;
    unsigned long m_nError = 0;
    CDriveWorker m_worker;  // last: stops before the fields its job writes go
};
