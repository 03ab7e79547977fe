#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The comm lock of the drive link and one hold of it. Only the drive-access
// layer (DriveIo) and the system object's own link code (opening, closing and
// moving the port) take it; everything else asks them.
//
// It is handed over fairly: threads get it in the order they asked (a ticket
// lock), so a thread that asks while another holds it gets the next turn, and
// a worker that makes one request after another cannot keep the GUI thread
// waiting for more than the request in progress. The thread that holds it may
// take it again (the link code reopens the port under its own hold). Built on
// a standard mutex and condition variable, so thread checkers see the order
// it gives.
class CFairCommLock {
public:
    CFairCommLock() = default;
    CFairCommLock(const CFairCommLock&) = delete;
    CFairCommLock& operator=(const CFairCommLock&) = delete;

    // Waits for this thread's turn; at once when this thread holds it already.
    void lock();
    // Ends one hold; the last one hands the lock to the thread that asked next.
    void unlock();
    // Takes the lock only when it is free and nobody waits for it, or when
    // this thread holds it already.
    bool try_lock();

private:
    std::mutex m_mutex;  // guards every field below
    std::condition_variable m_turn;
    uint64_t m_nNextTicket = 0;  // the ticket the next thread to ask gets
    uint64_t m_nServing = 0;     // the ticket whose turn it is
    std::thread::id m_owner;     // the holder; empty while free
    int m_nDepth = 0;            // the holder's nested holds
};

using CCommLock = CFairCommLock;
using CCommHold = std::lock_guard<CCommLock>;
