#include "shell/core/CommLock.h"

void CFairCommLock::lock()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (m_nDepth > 0 && m_owner == self) {
        ++m_nDepth;
        return;
    }
    const uint64_t ticket = m_nNextTicket++;
    m_turn.wait(guard, [&] { return m_nServing == ticket; });
    m_owner = self;
    m_nDepth = 1;
}

void CFairCommLock::unlock()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (--m_nDepth > 0)
            return;
        m_owner = std::thread::id();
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
    if (m_nDepth > 0 || m_nServing != m_nNextTicket)
        return false;
    ++m_nNextTicket;
    m_owner = self;
    m_nDepth = 1;
    return true;
}
