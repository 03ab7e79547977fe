// The comm lock: handed over in the order threads asked for it, taken again
// by the thread that holds it, and held for the thread that goes first.
#include "shell/core/CommLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>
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

// A thread that goes first (the emergency stop): a request of another thread
// that waits for the lock, or asks for it meanwhile, gets it only once that
// thread is done, however many holds it takes; the holder in progress is
// never cut short.
TEST(CommLock, ARequestWaitsWhileAnotherThreadGoesFirst)
{
    CCommLock lock;
    std::mutex orderMutex;
    std::vector<std::string> order;
    const auto note = [&](const char* what) {
        std::lock_guard<std::mutex> guard(orderMutex);
        order.emplace_back(what);
    };
    lock.lock();  // the request on the line
    std::atomic<bool> waiting{false};
    std::thread request([&] {
        waiting = true;
        CRequestHold hold(lock);
        note("request");
    });
    while (!waiting)
        std::this_thread::yield();
    std::atomic<bool> declared{false};
    std::thread first([&] {
        lock.BeginPrecedence();
        declared = true;
        for (const char* what : {"first 1", "first 2", "first 3"}) {
            {
                CRequestHold hold(lock);
                note(what);
            }
            // Between two of its requests (a read, then the write it decides)
            // the lock is free: the waiting request still does not take it.
            std::this_thread::sleep_for(10ms);
        }
        lock.EndPrecedence();
    });
    while (!declared)
        std::this_thread::yield();
    lock.unlock();
    first.join();
    request.join();
    EXPECT_EQ(order, (std::vector<std::string>{"first 1", "first 2", "first 3", "request"}));
}

}  // namespace
