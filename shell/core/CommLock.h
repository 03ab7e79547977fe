#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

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
//
// One thread may go first (the emergency stop, CDriveIoFirst): while it has
// precedence, it gets the lock as soon as the hold in progress ends, before
// every thread that asked earlier, and LockForRequest makes every other
// thread wait until it is done, so that no other request starts meanwhile.
class CFairCommLock {
public:
    CFairCommLock() = default;
    CFairCommLock(const CFairCommLock&) = delete;
    CFairCommLock& operator=(const CFairCommLock&) = delete;

    // Waits for this thread's turn; at once when this thread holds it already.
    void lock();
    // Ends one hold; the last one hands the lock to the thread that goes
    // first, else to the thread that asked next.
    void unlock();
    // Takes the lock only when it is free and nobody waits for it, or when
    // this thread holds it already.
    bool try_lock();

    // As lock(), for one request to the drive: while another thread has
    // precedence it does not take the lock, and its turn passes on; it queues
    // again once that thread is done.
    void LockForRequest();

    // The calling thread goes first until as many EndPrecedence calls as
    // BeginPrecedence calls.
    void BeginPrecedence();
    void EndPrecedence();
    // Whether the calling thread has precedence.
    bool HasPrecedence();

private:
    // The lock for a thread with precedence: the next free moment. m_mutex is held.
    void TakeFirst(std::unique_lock<std::mutex>& guard, std::thread::id self);
    bool HasPrecedenceLocked(std::thread::id self) const;

    std::mutex m_mutex;  // guards every field below
    std::condition_variable m_turn;
    uint64_t m_nNextTicket = 0;  // the ticket the next thread to ask gets
    uint64_t m_nServing = 0;     // the ticket whose turn it is
    std::thread::id m_owner;     // the holder; empty while free
    int m_nDepth = 0;            // the holder's nested holds
    bool m_bTicketHold = false;  // the holder came by its ticket: its release serves the next
    // Threads with precedence, with their nested declarations, and how many
    // of them wait for the lock.
    std::vector<std::pair<std::thread::id, int>> m_first;
    int m_nFirstWaiting = 0;
};

using CCommLock = CFairCommLock;
using CCommHold = std::lock_guard<CCommLock>;

// One hold of the comm lock for a request to the drive (CFairCommLock::LockForRequest).
class CRequestHold {
public:
    explicit CRequestHold(CCommLock& lock)
        : m_lock(lock)
    {
        m_lock.LockForRequest();
    }
    ~CRequestHold() { m_lock.unlock(); }
    CRequestHold(const CRequestHold&) = delete;
    CRequestHold& operator=(const CRequestHold&) = delete;

private:
    CCommLock& m_lock;
};
