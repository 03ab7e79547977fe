// The comm lock: handed over in the order threads asked for it, and taken
// again by the thread that holds it.
#include "shell/core/CommLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(CommLock, AThreadThatAsksGetsTheNextTurn)
{
    CCommLock lock;
    std::atomic<bool> stop{false};
    std::atomic<int> holds{0};
    // One request after another with nothing in between, as a job's tries go.
    std::thread worker([&] {
        while (!stop) {
            CCommHold hold(lock);
            ++holds;
            std::this_thread::sleep_for(1ms);  // the request
        }
    });
    while (holds < 3)
        std::this_thread::yield();

    int mostAhead = 0;
    for (int i = 0; i < 20; ++i) {
        const int before = holds;
        CCommHold hold(lock);
        // The worker's hold in progress was counted before; at most its next
        // one, asked for in the instant between two holds, goes first.
        mostAhead = std::max(mostAhead, holds - before);
    }
    stop = true;
    worker.join();
    EXPECT_LE(mostAhead, 1);
}

TEST(CommLock, TheHolderTakesItAgainAndOthersWaitForTheLastRelease)
{
    CCommLock lock;
    lock.lock();
    lock.lock();
    EXPECT_TRUE(lock.try_lock());
    std::atomic<bool> otherGotIt{false};
    std::thread other([&] {
        CCommHold hold(lock);
        otherGotIt = true;
    });
    lock.unlock();
    lock.unlock();
    std::this_thread::sleep_for(20ms);  // room for a hand-over before the last release
    EXPECT_FALSE(otherGotIt);
    lock.unlock();
    other.join();
    EXPECT_TRUE(otherGotIt);
}

}  // namespace
