#pragma once
#include "shell/core/DriveWorker.h"

#include <QObject>

#include <cstdint>

class CDriveIo;
class CSysParam;

// The fault code a new drive presents in 0x0B22 before an electrical-angle
// initialisation: the initialisation may start only on Clear, a value of 0.
// A code that cannot be read stops it like a pending fault does.
struct PendingFaultCheck {
    enum Result { Clear, Pending, Unreadable };
    Result result = Unreadable;
    unsigned code = 0;        // Pending: the code as the messages show it (the low 12 bits, or the whole value when those are 0)
    unsigned long error = 0;  // Unreadable: the link's code
    bool MayStart() const { return result == Clear; }
};
// Reads 0x0B22 with the user's tries.
PendingFaultCheck CheckPendingFault(CDriveIo& io);

// The electrical-angle initialisation: unlock, 1 into 0x0D03, a fixed wait
// of 100 steps of 150 ms while the drive turns the field, then 0x0D03 read
// back: 0 is done. Runs on a worker; every report reaches the owner's thread.
// The program does not cancel the drive's run: Stop only ends the wait.
// A start whose reply was lost is never sent again: its late echo or the
// drive's run state shows whether it took (WriteStart); one that nothing
// confirms (StartWrite::Unconfirmed: the state unreadable, or ready, which
// a drive also shows once it is done) is waited for like a confirmed one,
// as the drive may be running it, and its read-back at the end then tells
// what it can.
class CAngleInitProcedure : public QObject {
    Q_OBJECT
public:
    static constexpr int kSteps = 100;
    static constexpr int kStepMs = 150;
    static constexpr int kDoneSettleMs = 100;  // the full bar shows this long before the hint

    enum class Result {
        FaultPending,     // the fault check found a code (see Code())
        FaultUnreadable,  // the fault check could not read one
        UnlockFailed,     // nothing written, nothing to show
        StartFailed,      // the drive refused 0x0D03 := 1 at every try (or it never reached the line); the bar stays at 0
        NotSent,          // the port was closed or lost before the start left it (StartError()): nothing runs
        ReadFailed,       // 0x0D03 could not be read back; the bar stays
        Done,             // read 0
        NotDone,          // read something else: not finished, or failed (after any start)
        UnconfirmedUnread,  // the start's reply was lost, its state unreadable, and 0x0D03 could not be read: it may still run
        UnconfirmedIdle,    // the start's reply was lost, its state unreadable, and 0x0D03 reads 0: finished, or never started
        Stopped,          // the owner went before the end
    };

    explicit CAngleInitProcedure(CSysParam& sys, QObject* parent = nullptr);
    ~CAngleInitProcedure() override;

    // Reads the pending fault code before the unlock (new drives).
    void SetFaultCheck(bool check) { m_bFaultCheck = check; }
    // Starts a run; false while one runs.
    bool Start();
    bool IsRunning() const { return m_worker.IsRunning(); }
    void Stop() { m_worker.Stop(); }
    unsigned Code() const { return m_nCode; }
    // The link's error of the start's last try (StartFailed and the Unconfirmed results).
    unsigned long StartError() const { return m_nStartError; }
    // After Ended: nothing confirmed the start (StartWrite::Unconfirmed), so
    // what the drive reports at the end may come from an earlier run.
    bool StartUnconfirmed() const { return m_bStartUnconfirmed; }

signals:
    void BarShown();          // the unlock succeeded: the bar replaces the hint, at 0
    void Progress(int pos);   // 1..100
    void Ended(CAngleInitProcedure::Result result);

private:
    Result Run();
    void Report(int pos);
    void OnJobEnded(bool complete);

    CSysParam& m_sys;
    bool m_bFaultCheck = false;
    Result m_result = Result::Stopped;  // written by the job, read once it has ended
    unsigned m_nCode = 0;
    unsigned long m_nStartError = 0;
    bool m_bStartUnconfirmed = false;
    CDriveWorker m_worker;              // last: stops before the fields its job writes go
};

// The encoder sampling calibration: 1 into 0x0D08 (no unlock), a fixed wait
// of 99 steps of 70 ms, then 0x0D08 read back: 0 succeeded, 2 failed (the
// drive wants the shaft turned), anything else has not ended. A start that
// may have reached the drive unconfirmed is waited for as the initialisation's is.
class CEncoderCalibrationProcedure : public QObject {
    Q_OBJECT
public:
    static constexpr int kSteps = 99;
    static constexpr int kStepMs = 70;
    static constexpr int kDoneSettleMs = 100;

    enum class Result {
        StartFailed,  // the drive refused 0x0D08 := 1 at every try (or it never reached the line)
        NotSent,      // the port was closed or lost before the start left it (StartError()): nothing runs
        ReadFailed,   // 0x0D08 could not be read back; the bar stays
        Succeeded,    // read 0
        Failed,       // read 2 (after any start)
        Unfinished,   // read another value: no message, Start stays disabled
        UnconfirmedUnread,  // the start's reply was lost, its state unreadable, and 0x0D08 could not be read: it may still run
        UnconfirmedIdle,    // the start's reply was lost, its state unreadable, and 0x0D08 reads 0: succeeded, or never started
        Stopped,
    };

    explicit CEncoderCalibrationProcedure(CSysParam& sys, QObject* parent = nullptr);
    ~CEncoderCalibrationProcedure() override;

    bool Start();
    bool IsRunning() const { return m_worker.IsRunning(); }
    void Stop() { m_worker.Stop(); }
    // The link's error of the start's last try (StartFailed and the Unconfirmed results).
    unsigned long StartError() const { return m_nStartError; }
    // After Ended: nothing confirmed the start (StartWrite::Unconfirmed), so
    // what the drive reports at the end may come from an earlier run.
    bool StartUnconfirmed() const { return m_bStartUnconfirmed; }

signals:
    void BarShown();         // the command was written (or may have been): the bar replaces the hint, at 0
    void Progress(int pos);  // 1..99, then 100 once the register was read
    void Ended(CEncoderCalibrationProcedure::Result result);

private:
    Result Run();
    void Report(int pos);
    void OnJobEnded(bool complete);

    CSysParam& m_sys;
    Result m_result = Result::Stopped;
    unsigned long m_nStartError = 0;
    bool m_bStartUnconfirmed = false;
    CDriveWorker m_worker;
};
