#pragma once
#include "tools/drivesim/DriveSimulator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The wait-clock time (platform/clock/WaitClock.h) at which the simulated
// drive received each request, for the tests of a sequence's fixed waits:
// the interval between two requests is the wait the program made between
// them, whatever clock the test runs. Requests are named as
// DriveFixture::TakeRequests names them ("W0D03=1", "R0D03").
class RequestTimes {
public:
    struct Entry {
        std::string request;
        int64_t atMs = 0;
    };

    // Notes every request sim receives from now on.
    explicit RequestTimes(drivesim::DriveSimulator& sim);
    // The simulator's hook stays, but notes nothing more.
    ~RequestTimes();
    RequestTimes(const RequestTimes&) = delete;
    RequestTimes& operator=(const RequestTimes&) = delete;

    // The requests noted since the last call, in order.
    std::vector<Entry> Take();
    // The time of the first request named request at or after index from of
    // entries; -1 when there is none. *index (optional) gets its index.
    static int64_t TimeOf(const std::vector<Entry>& entries, const std::string& request, size_t from = 0,
                          size_t* index = nullptr);

private:
    struct State;
    std::shared_ptr<State> m_state;  // shared with the simulator's hook, which may outlive this
};
