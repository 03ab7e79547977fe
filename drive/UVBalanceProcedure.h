#pragma once
#include "shell/core/DriveRunState.h"
#include "shell/core/DriveWorker.h"

#include <QObject>

#include <cstdint>

class CSysParam;

// The UV phase-current balance: the run-state check, the ready state 0x0D06,
// the unlock, the balance command 0x0D0C given twice with 2 s after each,
// then the U/V ratio of 0x0120 judged against 0.9..1.1. Every request with
// the user's tries. Runs on a worker; the end reaches the owner's thread.
// A command whose reply was lost is never sent again: its late echo or the
// run state shows whether it took (WriteStart); one that nothing confirms
// (StartWrite::Unconfirmed) is waited for like a confirmed one, as the drive
// may be balancing; Unconfirmed() then says so beside the result, or beside
// a second command the drive refused while it still measured the first.
class CUVBalanceProcedure : public QObject {
    Q_OBJECT
public:
    static constexpr int kCommandWaitMs = 2000;  // after each balance command
    static constexpr uint32_t kUnity = 32768;    // 0x0120: 1.0
    static constexpr double kBandLow = 0.9;
    static constexpr double kBandHigh = 1.1;

    enum class Result {
        RunStateRefused,   // see RunState()
        NotReady,          // 0x0D06 unreadable or not 1
        UnlockFailed,
        FirstCommandFailed,
        SecondCommandFailed,
        ResultReadFailed,
        InBand,            // Ratio() within the band
        OutOfBand,
        UnconfirmedUnread,  // a command was not confirmed and 0x0120 could not be read: it may still balance
        Stopped,
    };

    // The ratio of a 0x0120 value, and whether it is within the band (both ends included).
    static double Ratio(uint32_t value) { return static_cast<double>(value) / kUnity; }
    static bool InBand(uint32_t value);

    explicit CUVBalanceProcedure(CSysParam& sys, QObject* parent = nullptr);
    ~CUVBalanceProcedure() override;

    bool Start();
    bool IsRunning() const { return m_worker.IsRunning(); }
    void Stop() { m_worker.Stop(); }

    DriveRunState RunState() const { return m_readiness.state; }
    const DriveReadiness& Readiness() const { return m_readiness; }
    uint32_t Value() const { return m_nValue; }
    // After Ended: a balance command got no confirmation, nor could its state
    // be read, so it may have reached the drive or not (InBand and OutOfBand
    // may then judge an earlier balance), and
    // the link's error of its last try.
    bool Unconfirmed() const { return m_bUnconfirmed; }
    unsigned long CommandError() const { return m_nCommandError; }

signals:
    void Ended(CUVBalanceProcedure::Result result);

private:
    Result Run();
    void OnJobEnded(bool complete);

    CSysParam& m_sys;
    // Written by the job, read once it has ended.
    Result m_result = Result::Stopped;
    DriveReadiness m_readiness;
    uint32_t m_nValue = 0;
    bool m_bUnconfirmed = false;
    unsigned long m_nCommandError = 0;
    CDriveWorker m_worker;  // last: stops before the fields its job writes go
};
