#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// The one clock that every wait of a drive sequence goes through: the pause
// between two tries, the polls for "ready", keep-alive periods, the time a
// drive gets to take up a new link setting, and the waits of the simulated
// drive's models. The program waits on the system's monotonic clock; a test
// installs a clock that runs the waits at once (InstantClock) or one whose
// time moves only when the test advances it (ManualClock), and the simulated
// drive's models, which read the same clock, see the same time.
//
// No Qt: the simulated drive links this library too. The drive link's own
// line timing (frame gaps, response time-outs) is not a wait of a sequence and
// stays on the real clock.
namespace waitclock {

// Asked while a wait runs: true ends it early (the owner wants the sequence to stop).
using StopFn = std::function<bool()>;

// Real time between two looks at a StopFn during a wait.
constexpr int64_t kStopPollMs = 10;

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale; only differences mean anything.
    virtual int64_t NowMs() = 0;
    // Waits until NowMs() reaches deadlineMs. stop (may be empty) is asked
    // first and then at least every kStopPollMs of real time. Returns true when
    // the deadline came, false when stop ended the wait.
    virtual bool WaitUntil(int64_t deadlineMs, const StopFn& stop) = 0;
};

// The steady clock of the system; what the program runs on.
class SystemClock final : public Clock {
public:
    int64_t NowMs() override;
    bool WaitUntil(int64_t deadlineMs, const StopFn& stop) override;
};

// For tests: every wait returns at once and moves the time to its deadline, so
// seconds of waiting cost nothing and everyone who reads the clock (the
// simulated drive too) sees them pass. Starts at 0.
class InstantClock final : public Clock {
public:
    int64_t NowMs() override { return m_nNowMs.load(); }
    bool WaitUntil(int64_t deadlineMs, const StopFn& stop) override;
    void Advance(int64_t ms) { m_nNowMs += ms; }

private:
    std::atomic<int64_t> m_nNowMs{0};
};

// For tests that look at what happens during a wait: the time moves only by
// Advance, and a wait blocks until it has moved far enough (or its stop says
// so). Starts at 0.
class ManualClock final : public Clock {
public:
    int64_t NowMs() override;
    bool WaitUntil(int64_t deadlineMs, const StopFn& stop) override;

    // Moves the time on and wakes the waits whose deadline came.
    void Advance(int64_t ms);
    // Waits now blocked on this clock.
    int Waiters() const;
    // Blocks (in real time, at most timeoutMs) until at least n waits are
    // blocked on this clock. True when they are.
    bool WaitForWaiters(int n, int timeoutMs) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int64_t m_nNowMs = 0;  // guarded by m_mutex
    int m_nWaiters = 0;    // guarded by m_mutex
};

// The clock in use: the one installed, else the system clock.
Clock& Current();
// Installs clock for the whole process (nullptr: the system clock again) and
// returns the one it replaces, once no NowMs() on another thread reads that
// one any more. For tests, while no wait runs.
Clock* Install(Clock* clock);

// Installs a clock for the life of the object, then puts the previous one back.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : m_pPrevious(Install(&clock)) {}
    ~ScopedClock() { Install(m_pPrevious); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_pPrevious;
};

// Through the current clock.
int64_t NowMs();
// Waits ms (nothing for ms <= 0). False when stop ended the wait early.
bool Sleep(int64_t ms, const StopFn& stop = {});

enum class PollResult { Ready, TimedOut, Stopped };
// Asks ready() at once and then every periodMs until it says true, timeoutMs
// have passed (it is asked one last time then) or stop ends the wait.
PollResult PollUntil(const std::function<bool()>& ready, int64_t periodMs, int64_t timeoutMs,
                     const StopFn& stop = {});

}  // namespace waitclock
