/*
 * Records the wait-clock time of each request the simulator hook sees, under a mutex shared with
 * that hook. Take hands over the collected list and empties it, and TimeOf searches a list already
 * taken. The destructor only switches noting off, because the hook holds its own reference to the
 * state.
 */
#include "tests/support/RequestTimes.h"

#include "platform/clock/WaitClock.h"
#include "tests/support/DriveFixture.h"

#include <mutex>

struct RequestTimes::State {
    std::mutex mutex;
    std::vector<Entry> entries;  // guarded by mutex
    bool noting = true;          // guarded by mutex: false once the owner went
};

RequestTimes::RequestTimes(drivesim::DriveSimulator& sim)
    : m_state(std::make_shared<State>())
{
    // Runs on the simulator's thread before each request is answered.
    sim.AddRequestHook([state = m_state](drivesim::DriveSimulator&, const drivesim::LoggedRequest& request) {
        // The time is read before the lock is taken, so a Take running on the test's thread cannot
        // delay the stamp.
        const int64_t now = waitclock::NowMs();
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->noting)
            state->entries.push_back({RequestText(request), now});
        return true;
    });
}

RequestTimes::~RequestTimes()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->noting = false;
    m_state->entries.clear();
}

std::vector<RequestTimes::Entry> RequestTimes::Take()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<Entry> out;
    // Swapping leaves the shared list empty, so each request is handed out by one Take only.
    out.swap(m_state->entries);
    return out;
}

// A linear scan from from; pass the previous match's index plus one to find the next occurrence of
// the same request.
int64_t RequestTimes::TimeOf(const std::vector<Entry>& entries, const std::string& request, size_t from, size_t* index)
{
    for (size_t i = from; i < entries.size(); ++i) {
        if (entries[i].request == request) {
            if (index)
                *index = i;
            return entries[i].atMs;
        }
    }
    return -1;
}
