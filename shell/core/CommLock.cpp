#include "shell/core/CommLock.h"

#include "shell/core/CommLockWatch.h"

#include <algorithm>
#include <mutex>

namespace {

// The one watch (CommLockWatch.h). Taken inside a lock's own m_mutex, never
// the other way round.
std::mutex g_watchMutex;
const CFairCommLock* g_watchedLock = nullptr;  // guarded by g_watchMutex
std::thread::id g_watchedThread;               // guarded by g_watchMutex
commlockwatch::Counts g_counts;                // guarded by g_watchMutex
bool g_watchedWaits = false;                   // guarded by g_watchMutex: the thread waits for the lock now

// The watched thread asks for the lock; busy: another thread holds it or is ahead in line.
void NoteAsk(const CFairCommLock* lock, std::thread::id self, bool busy)
{
    std::lock_guard<std::mutex> guard(g_watchMutex);
    if (lock != g_watchedLock || self != g_watchedThread || !busy)
        return;
    ++g_counts.waits;
    g_watchedWaits = true;
}

// A hold just taken (not a nested one).
void NoteTaken(const CFairCommLock* lock, std::thread::id self, bool request)
{
    std::lock_guard<std::mutex> guard(g_watchMutex);
    if (lock != g_watchedLock)
        return;
    if (self == g_watchedThread) {
        g_watchedWaits = false;
        if (request)
            ++g_counts.requests;
    } else if (request && g_watchedWaits) {
        ++g_counts.requestsWhileWaiting;
    }
}

}  // namespace

namespace commlockwatch {

void Watch(const CFairCommLock* lock, std::thread::id thread)
{
    std::lock_guard<std::mutex> guard(g_watchMutex);
    g_watchedLock = lock;
    g_watchedThread = lock ? thread : std::thread::id();
    g_counts = Counts();
    g_watchedWaits = false;
}

Counts Watched()
{
    std::lock_guard<std::mutex> guard(g_watchMutex);
    return g_counts;
}

}  // namespace commlockwatch

bool CFairCommLock::HasPrecedenceLocked(std::thread::id self) const
{
    return std::any_of(m_first.begin(), m_first.end(), [self](const auto& first) { return first.first == self; });
}

void CFairCommLock::TakeFirst(std::unique_lock<std::mutex>& guard, std::thread::id self)
{
    ++m_nFirstWaiting;
    m_turn.wait(guard, [&] { return m_nDepth == 0; });
    --m_nFirstWaiting;
    m_owner = self;
    m_nDepth = 1;
    m_bTicketHold = false;  // the ticket whose turn it is stays next
}

void CFairCommLock::lock()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (m_nDepth > 0 && m_owner == self) {
        ++m_nDepth;
        return;
    }
    NoteAsk(this, self, m_nDepth > 0 || m_nServing != m_nNextTicket || !m_first.empty());
    if (HasPrecedenceLocked(self)) {
        TakeFirst(guard, self);
        NoteTaken(this, self, false);
        return;
    }
    const uint64_t ticket = m_nNextTicket++;
    m_turn.wait(guard, [&] { return m_nServing == ticket && m_nDepth == 0 && m_nFirstWaiting == 0; });
    m_owner = self;
    m_nDepth = 1;
    m_bTicketHold = true;
    NoteTaken(this, self, false);
}

void CFairCommLock::LockForRequest()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (m_nDepth > 0 && m_owner == self) {
        ++m_nDepth;
        return;
    }
    NoteAsk(this, self, m_nDepth > 0 || m_nServing != m_nNextTicket || !m_first.empty());
    if (HasPrecedenceLocked(self)) {
        TakeFirst(guard, self);
        NoteTaken(this, self, true);
        return;
    }
    for (;;) {
        m_turn.wait(guard, [&] { return m_first.empty(); });
        const uint64_t ticket = m_nNextTicket++;
        m_turn.wait(guard, [&] { return m_nServing == ticket && m_nDepth == 0 && m_nFirstWaiting == 0; });
        if (m_first.empty()) {
            m_owner = self;
            m_nDepth = 1;
            m_bTicketHold = true;
            NoteTaken(this, self, true);
            return;
        }
        // A thread took precedence while this one waited: the turn passes to
        // the next in line, and this request waits until that thread is done.
        ++m_nServing;
        m_turn.notify_all();
    }
}

void CFairCommLock::unlock()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (--m_nDepth > 0)
            return;
        m_owner = std::thread::id();
        if (m_bTicketHold)
            ++m_nServing;
    }
    // Every waiter checks its ticket; only the next one goes on.
    m_turn.notify_all();
}

bool CFairCommLock::try_lock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (m_nDepth > 0 && m_owner == self) {
        ++m_nDepth;
        return true;
    }
    if (m_nDepth > 0)
        return false;
    if (HasPrecedenceLocked(self)) {
        m_owner = self;
        m_nDepth = 1;
        m_bTicketHold = false;
        return true;
    }
    if (m_nServing != m_nNextTicket || m_nFirstWaiting != 0)
        return false;
    ++m_nNextTicket;
    m_owner = self;
    m_nDepth = 1;
    m_bTicketHold = true;
    return true;
}

void CFairCommLock::BeginPrecedence()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    const auto it = std::find_if(m_first.begin(), m_first.end(), [self](const auto& first) { return first.first == self; });
    if (it != m_first.end())
        ++it->second;
    else
        m_first.emplace_back(self, 1);
}

void CFairCommLock::EndPrecedence()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const std::thread::id self = std::this_thread::get_id();
        const auto it =
            std::find_if(m_first.begin(), m_first.end(), [self](const auto& first) { return first.first == self; });
        if (it == m_first.end() || --it->second > 0)
            return;
        m_first.erase(it);
    }
    m_turn.notify_all();  // the requests held back go on
}

bool CFairCommLock::HasPrecedence()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return HasPrecedenceLocked(std::this_thread::get_id());
}
