#pragma once
#include <thread>

class CFairCommLock;

// What one thread does with one comm lock while it is watched: a test of the
// GUI thread, which never waits for the drive, counts here rather than
// timing the thread on a machine that may be busy. One watch at a time.
namespace commlockwatch {

struct Counts {
    int requests = 0;              // holds the thread took for a request of its own
    int waits = 0;                 // times it waited for the lock while another thread held or queued for it
    int requestsWhileWaiting = 0;  // requests other threads began while it waited
};

// Starts a new count of thread at lock; a null lock ends the watch.
void Watch(const CFairCommLock* lock, std::thread::id thread);
Counts Watched();

}  // namespace commlockwatch
