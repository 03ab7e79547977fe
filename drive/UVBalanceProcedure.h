#pragma once
#include "shell/core/DriveRunState.h"
#include "shell/core/DriveWorker.h"

#include <QObject>

#include <cstdint>

class CSysParam;

// The UV phase-current balance: the run-state check, the ready state 0x0D06,
// the unlock, the balance command 0x0D0C given twice, each followed by 2 s
// and then by the run state polled until the drive is ready again (a slower
// drive measures longer, and refuses a command while it measures), then the
// U/V ratio of 0x0120 judged against 0.9..1.1. Every request with the user's
// tries, the polls with one. Runs on a worker; the end reaches the owner's
// thread. A command whose reply was lost is never sent again: its late echo
// or the run state shows whether it took (WriteStart); one that nothing
// confirms (StartWrite::Unconfirmed) is waited for like a confirmed one, as
// the drive may be balancing, and the ratio is then read but not judged
// (Unconfirmed()): it may come from one measurement, not the pair.
class CUVBalanceProcedure : public QObject {
    Q_OBJECT
public:
    static constexpr int kCommandWaitMs = 2000;  // after each balance command, before the drive is asked
    static constexpr int kReadyPollMs = 500;     // the run state asked this often until ready again
    // From a command until the drive shows ready again at the latest: the
    // balance's own time-out. A drive ten times slower than one that
    // measures in 1.5 s is ready within it.
    static constexpr int kReadyTimeoutMs = 20000;
    static constexpr uint32_t kUnity = 32768;    // 0x0120: 1.0
    static constexpr double kBandLow = 0.9;
    static constexpr double kBandHigh = 1.1;

    enum class Result {
        RunStateRefused,   // see RunState()
        NotReady,          // 0x0D06 unreadable or not 1
        UnlockFailed,
        FirstCommandFailed,
        SecondCommandFailed,  // refused: CommandError() 4 says the drive still measures
        NotSent,              // a command did not leave: the port is closed or lost (CommandError())
        NotReadyAgain,        // the drive did not show ready within kReadyTimeoutMs of a command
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
    // tell, so it may have reached the drive or not: InBand and OutOfBand
    // are then not a verdict (the ratio may be one measurement's). The
    // link's error of the last command's last try.
    bool Unconfirmed() const { return m_bUnconfirmed; }
    bool SecondUnconfirmed() const { return m_bSecondUnconfirmed; }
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
    bool m_bSecondUnconfirmed = false;
    unsigned long m_nCommandError = 0;
    CDriveWorker m_worker;  // last: stops before the fields its job writes go
};
