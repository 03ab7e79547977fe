#include "platform/clock/WaitClock.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace waitclock {

namespace {

std::atomic<Clock*> g_installed{nullptr};

// Held shared while the time is read through the installed clock, and whole
// while a clock is installed: the simulated drive reads the time on its own
// thread at any moment, and the clock put back may be gone right after.
std::shared_mutex g_reading;

bool Stopped(const StopFn& stop)
{
    return stop && stop();
}

}  // namespace

int64_t SystemClock::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool SystemClock::WaitUntil(int64_t deadlineMs, const StopFn& stop)
{
    for (;;) {
        if (Stopped(stop))
            return false;
        const int64_t left = deadlineMs - NowMs();
        if (left <= 0)
            return true;
        // A stop is noticed within one slice; a wait without one sleeps in one go.
        const int64_t slice = stop ? std::min(left, kStopPollMs) : left;
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
}

bool InstantClock::WaitUntil(int64_t deadlineMs, const StopFn& stop)
{
    if (Stopped(stop))
        return false;
    int64_t now = m_nNowMs.load();
    while (now < deadlineMs && !m_nNowMs.compare_exchange_weak(now, deadlineMs)) {
    }
    return true;
}

int64_t ManualClock::NowMs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nNowMs;
}

bool ManualClock::WaitUntil(int64_t deadlineMs, const StopFn& stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_nWaiters;
    m_changed.notify_all();
    bool reached = true;
    while (m_nNowMs < deadlineMs) {
        // The stop is asked without the lock: it may read anything.
        lock.unlock();
        const bool stopNow = Stopped(stop);
        lock.lock();
        if (stopNow) {
            reached = false;
            break;
        }
        if (m_nNowMs >= deadlineMs)
            break;
        m_changed.wait_for(lock, std::chrono::milliseconds(kStopPollMs));
    }
    --m_nWaiters;
    m_changed.notify_all();
    return reached;
}

void ManualClock::Advance(int64_t ms)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nNowMs += ms;
    }
    m_changed.notify_all();
}

int ManualClock::Waiters() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nWaiters;
}

bool ManualClock::WaitForWaiters(int n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_nWaiters >= n; });
}

Clock& Current()
{
    static SystemClock system;
    Clock* installed = g_installed.load();
    return installed ? *installed : system;
}

Clock* Install(Clock* clock)
{
    std::unique_lock lock(g_reading);
    return g_installed.exchange(clock);
}

int64_t NowMs()
{
    std::shared_lock lock(g_reading);
    return Current().NowMs();
}

bool Sleep(int64_t ms, const StopFn& stop)
{
    if (ms <= 0)
        return !Stopped(stop);
    Clock& clock = Current();
    return clock.WaitUntil(clock.NowMs() + ms, stop);
}

PollResult PollUntil(const std::function<bool()>& ready, int64_t periodMs, int64_t timeoutMs, const StopFn& stop)
{
    Clock& clock = Current();
    const int64_t end = clock.NowMs() + timeoutMs;
    for (;;) {
        if (Stopped(stop))
            return PollResult::Stopped;
        if (ready())
            return PollResult::Ready;
        const int64_t now = clock.NowMs();
        if (now >= end)
            return PollResult::TimedOut;
        if (!clock.WaitUntil(std::min(end, now + std::max<int64_t>(periodMs, 1)), stop))
            return PollResult::Stopped;
    }
}

}  // namespace waitclock
