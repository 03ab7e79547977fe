#pragma once
#include "shell/core/StopCheck.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <mutex>

class CDriveWorker;
class CSysParam;

// The travel limits a positioning run must not pass, as they stood when it
// started, and the run's direction (1 forward, 2 reverse).
struct RunLimits {
    bool active = false;  // the run is checked against the limits
    int forward = 0;
    int reverse = 0;
    uint32_t direction = 0;
    // Whether position stops the run: past the limit on the side it heads
    // for. A run that goes back inside from beyond a limit is let go on.
    bool Passed(int position) const
    {
        return active
               && ((position > forward && direction != 2) || (position < reverse && direction != 1));
    }
};

// The test run's position poll, run on a CDriveWorker: SENDJOGDATA while a
// JOG button is held, RECEIVEJOGDATA while a positioning run goes. Each round
// reads the position (0x2F12) with up to ten tries and reports it by value in
// ReceiveJogData (WM_RECEIVE_JOG_DATA); the job never touches the window.
//
// A try is skipped while a keep-alive write runs (m_bKeepAliveWriting). A
// round whose ten tries were all skipped repeats the outcome of the round
// before: the last position again after a read, a failure after a failure,
// and nothing (not counted) before the first round that asked.
class CJogDataJob : public QObject {
    Q_OBJECT
public:
    static constexpr int kTries = 10;
    static constexpr int kRoundPauseMs = 50;
    static constexpr int kTailReads = 5;   // after a JOG's release, for the position the motor stops at
    static constexpr int kTailPauseMs = 5;
    // The run poll gives up at a failed round when this many failed in a row before it (the twelfth).
    static constexpr int kMaxFailedRounds = 11;

    enum class Round { Read, Failed, Skipped, Stopped };

    explicit CJogDataJob(CSysParam& sys, QObject* parent = nullptr);

    // Forgets the rounds before (a new poll begins).
    void Reset();
    // One round; Read emits ReceiveJogData. Stopped: stop ended the tries.
    Round ReadRound(const CStopCheck& stop = CStopCheck());

    // SENDJOGDATA: rounds while jogActive is set and no stop was asked, then
    // five single reads for the position the motor comes to rest at. Returns
    // false when a round failed (the poll ends at once, no tail reads) or a
    // stop was asked.
    bool RunSendJogData(const std::atomic<int>& jogActive, const CDriveWorker& worker);
    // RECEIVEJOGDATA: rounds until a stop is asked. At the twelfth failed round
    // in a row it emits GaveUp and returns false; true when the stop ended it.
    // A position past the run's limits (SetRunLimits) is decided here, where
    // it is read: the run's stop (0x2F17 = 0) goes at once, whatever the
    // thread that shows the position is doing, and the poll ends once the
    // position is reported (the run's owner then tells it, and tries the stop
    // again when this one was not confirmed).
    bool RunReceiveJogData(const CDriveWorker& worker);
    // The limits the run poll guards; any thread.
    void SetRunLimits(const RunLimits& limits);

signals:
    void ReceiveJogData(int position);  // from the worker's thread: connect queued
    // The run poll gave up after twelve failed rounds; the run is still on in the drive.
    void GaveUp();

private:
    enum class Last { None, Read, Failed };

    RunLimits Limits();

    CSysParam& m_sys;
    std::mutex m_limitsMutex;
    RunLimits m_limits;  // guarded by m_limitsMutex
    Last m_last = Last::None;
    int m_nLastPosition = 0;
};
