// The clock seam: the system clock waits for real, the test clocks run the
// waits at once or when the test moves the time, and a stop ends any wait.
#include "platform/clock/WaitClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

// Measures real elapsed time on the steady clock, to tell real waiting from simulated time.
int64_t RealMsSince(Steady::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
}

// Bound of anything that should take no real time at all, on a loaded machine.
constexpr int64_t kPromptMs = 1000;

TEST(WaitClock, SystemClockWaitsForRealAndAStopEndsALongWait)
{
    // With no test clock installed, Current gives the same system clock object on each call.
    ASSERT_EQ(&waitclock::Current(), &waitclock::Current()) << "one system clock";
    auto start = Steady::now();
    EXPECT_TRUE(waitclock::Sleep(30));
    EXPECT_GE(RealMsSince(start), 30);

    std::atomic<bool> stop{false};
    start = Steady::now();
    // A one-minute sleep that the stop must end within kPromptMs. It returns false because it was
    // stopped, not run out.
    auto wait = std::async(std::launch::async, [&] { return waitclock::Sleep(60 * 1000, [&] { return stop.load(); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    ASSERT_EQ(wait.wait_for(std::chrono::milliseconds(kPromptMs)), std::future_status::ready);
    EXPECT_FALSE(wait.get());
}

TEST(WaitClock, InstantClockRunsSecondsOfWaitingAtOnce)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    EXPECT_EQ(&waitclock::Current(), &clock);
    const auto start = Steady::now();
    EXPECT_TRUE(waitclock::Sleep(5000));
    EXPECT_TRUE(waitclock::Sleep(2500));
    EXPECT_LT(RealMsSince(start), kPromptMs);
    // The instant clock adds each wait to its time, 5000 + 2500 = 7500 ms, with no real time
    // spent.
    EXPECT_EQ(waitclock::NowMs(), 7500);
    EXPECT_FALSE(waitclock::Sleep(1000, [] { return true; }));
    EXPECT_EQ(clock.NowMs(), 7500) << "a stopped wait lets no time pass";
}

TEST(WaitClock, ScopedClockPutsThePreviousOneBack)
{
    waitclock::Clock& system = waitclock::Current();
    waitclock::InstantClock outer, inner;
    {
        // ScopedClocks nest: each destructor puts back the clock that was current when it was
        // made.
        waitclock::ScopedClock useOuter(outer);
        {
            waitclock::ScopedClock useInner(inner);
            EXPECT_EQ(&waitclock::Current(), &inner);
        }
        EXPECT_EQ(&waitclock::Current(), &outer);
    }
    EXPECT_EQ(&waitclock::Current(), &system);
}

// A clock whose reading lasts until the clock it was installed over is back,
// or until kHeldMs of real time have passed.
class SlowReadClock final : public waitclock::Clock {
public:
    // A reading is held at most this long, so the test still ends if the clock is never put away.
    static constexpr int64_t kHeldMs = 300;

    // Announces the reading, then holds it until PutAway or kHeldMs. Recording whether PutAway had
    // come shows if the clock was put back while this reading was under way.
    int64_t NowMs() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_bReading = true;
        m_changed.notify_all();
        // The predicate covers spurious wakeups and a PutAway that came before the wait.
        m_changed.wait_for(lock, std::chrono::milliseconds(kHeldMs), [&] { return m_bPutAway; });
        m_bSawItPutAway = m_bPutAway;
        return 42;
    }
    bool WaitUntil(int64_t, const waitclock::StopFn&) override { return true; }

    // Lets the test block until another thread is inside NowMs; returns false after kPromptMs.
    bool WaitForReading()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kPromptMs), [&] { return m_bReading; });
    }
    void PutAway()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bPutAway = true;
        m_changed.notify_all();
    }
    bool SawItPutAway()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bSawItPutAway;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bReading = false;
    bool m_bPutAway = false;
    bool m_bSawItPutAway = false;
};

// The simulated drive reads the time on its own thread whenever a request
// comes, also while a test's clock goes out of scope: the clock's object must
// outlive every reading that began while it was installed.
TEST(WaitClock, AClockIsPutAwayOnlyAfterTheReadingsUnderWayOnOtherThreads)
{
    auto clock = std::make_unique<SlowReadClock>();
    auto use = std::make_unique<waitclock::ScopedClock>(*clock);
    auto reading = std::async(std::launch::async, [] { return waitclock::NowMs(); });
    ASSERT_TRUE(clock->WaitForReading());

    // If reset waits for the reading, it returns only after kHeldMs has expired it, and PutAway
    // comes too late to be seen. If reset did not wait, the held reading would see PutAway and
    // fail the check below.
    use.reset();
    clock->PutAway();
    ASSERT_EQ(reading.wait_for(std::chrono::milliseconds(kPromptMs)), std::future_status::ready);
    EXPECT_EQ(reading.get(), 42);
    EXPECT_FALSE(clock->SawItPutAway()) << "the clock was put back while another thread still read it";
}

TEST(WaitClock, ManualClockWaitsUntilTheTestMovesTheTime)
{
    waitclock::ManualClock clock;
    waitclock::ScopedClock use(clock);
    auto wait = std::async(std::launch::async, [] { return waitclock::Sleep(1000); });
    // Waiting until the sleep has registered keeps Advance from coming first and being missed.
    ASSERT_TRUE(clock.WaitForWaiters(1, kPromptMs));
    // 999 of the 1000 ms leaves the sleep pending; the last 1 ms releases it.
    clock.Advance(999);
    EXPECT_EQ(wait.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    clock.Advance(1);
    ASSERT_EQ(wait.wait_for(std::chrono::milliseconds(kPromptMs)), std::future_status::ready);
    EXPECT_TRUE(wait.get());
    // A finished sleep no longer counts as a waiter.
    EXPECT_EQ(clock.Waiters(), 0);

    std::atomic<bool> stop{false};
    auto stopped = std::async(std::launch::async, [&] { return waitclock::Sleep(1000, [&] { return stop.load(); }); });
    ASSERT_TRUE(clock.WaitForWaiters(1, kPromptMs));
    // The stop is set without moving the time.
    stop = true;
    ASSERT_EQ(stopped.wait_for(std::chrono::milliseconds(kPromptMs)), std::future_status::ready);
    EXPECT_FALSE(stopped.get()) << "a stop ends a wait whose time never comes";
}

TEST(WaitClock, PollAsksAtOnceThenEveryPeriodUntilReadyTimeOutOrStop)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);

    int asked = 0;
    // Ready on the third ask, with asks at 0, 100 and 200 ms, so the clock stands at 200.
    EXPECT_EQ(waitclock::PollUntil([&] { return ++asked == 3; }, 100, 5000), waitclock::PollResult::Ready);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(clock.NowMs(), 200);

    asked = 0;
    EXPECT_EQ(waitclock::PollUntil([&] { return ++asked > 100; }, 400, 1000), waitclock::PollResult::TimedOut);
    EXPECT_EQ(asked, 4) << "at 0, 400, 800 and once more at the time-out";
    // Three periods of 400 ms pass, leaving the clock at 1200, past the 1000 ms limit.
    EXPECT_EQ(clock.NowMs(), 1200);

    asked = 0;
    // The stop holds once two asks have been made, and no third ask follows it.
    EXPECT_EQ(waitclock::PollUntil([&] { return ++asked > 100; }, 100, 5000, [&] { return asked >= 2; }),
              waitclock::PollResult::Stopped);
    EXPECT_EQ(asked, 2);
}

}  // namespace
