// The clock seam: the system clock waits for real, the test clocks run the
// waits at once or when the test moves the time, and a stop ends any wait.
#include "platform/clock/WaitClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

int64_t RealMsSince(Steady::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
}

// Bound of anything that should take no real time at all, on a loaded machine.
constexpr int64_t kPromptMs = 1000;

TEST(WaitClock, SystemClockWaitsForRealAndAStopEndsALongWait)
{
    ASSERT_EQ(&waitclock::Current(), &waitclock::Current()) << "one system clock";
    auto start = Steady::now();
    EXPECT_TRUE(waitclock::Sleep(30));
    EXPECT_GE(RealMsSince(start), 30);

    std::atomic<bool> stop{false};
    start = Steady::now();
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
    EXPECT_EQ(waitclock::NowMs(), 7500);
    EXPECT_FALSE(waitclock::Sleep(1000, [] { return true; }));
    EXPECT_EQ(clock.NowMs(), 7500) << "a stopped wait lets no time pass";
}

TEST(WaitClock, ScopedClockPutsThePreviousOneBack)
{
    waitclock::Clock& system = waitclock::Current();
    waitclock::InstantClock outer, inner;
    {
        waitclock::ScopedClock useOuter(outer);
        {
            waitclock::ScopedClock useInner(inner);
            EXPECT_EQ(&waitclock::Current(), &inner);
        }
        EXPECT_EQ(&waitclock::Current(), &outer);
    }
    EXPECT_EQ(&waitclock::Current(), &system);
}

TEST(WaitClock, ManualClockWaitsUntilTheTestMovesTheTime)
{
    waitclock::ManualClock clock;
    waitclock::ScopedClock use(clock);
    auto wait = std::async(std::launch::async, [] { return waitclock::Sleep(1000); });
    ASSERT_TRUE(clock.WaitForWaiters(1, kPromptMs));
    clock.Advance(999);
    EXPECT_EQ(wait.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    clock.Advance(1);
    ASSERT_EQ(wait.wait_for(std::chrono::milliseconds(kPromptMs)), std::future_status::ready);
    EXPECT_TRUE(wait.get());
    EXPECT_EQ(clock.Waiters(), 0);

    std::atomic<bool> stop{false};
    auto stopped = std::async(std::launch::async, [&] { return waitclock::Sleep(1000, [&] { return stop.load(); }); });
    ASSERT_TRUE(clock.WaitForWaiters(1, kPromptMs));
    stop = true;
    ASSERT_EQ(stopped.wait_for(std::chrono::milliseconds(kPromptMs)), std::future_status::ready);
    EXPECT_FALSE(stopped.get()) << "a stop ends a wait whose time never comes";
}

TEST(WaitClock, PollAsksAtOnceThenEveryPeriodUntilReadyTimeOutOrStop)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);

    int asked = 0;
    EXPECT_EQ(waitclock::PollUntil([&] { return ++asked == 3; }, 100, 5000), waitclock::PollResult::Ready);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(clock.NowMs(), 200);

    asked = 0;
    EXPECT_EQ(waitclock::PollUntil([&] { return ++asked > 100; }, 400, 1000), waitclock::PollResult::TimedOut);
    EXPECT_EQ(asked, 4) << "at 0, 400, 800 and once more at the time-out";
    EXPECT_EQ(clock.NowMs(), 1200);

    asked = 0;
    EXPECT_EQ(waitclock::PollUntil([&] { return ++asked > 100; }, 100, 5000, [&] { return asked >= 2; }),
              waitclock::PollResult::Stopped);
    EXPECT_EQ(asked, 2);
}

}  // namespace
