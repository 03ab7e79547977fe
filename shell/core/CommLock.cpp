#include "shell/core/CommLock.h"

#include <algorithm>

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
    if (HasPrecedenceLocked(self)) {
        TakeFirst(guard, self);
        return;
    }
    const uint64_t ticket = m_nNextTicket++;
    m_turn.wait(guard, [&] { return m_nServing == ticket && m_nDepth == 0 && m_nFirstWaiting == 0; });
    m_owner = self;
    m_nDepth = 1;
    m_bTicketHold = true;
}

void CFairCommLock::LockForRequest()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (m_nDepth > 0 && m_owner == self) {
        ++m_nDepth;
        return;
    }
    if (HasPrecedenceLocked(self)) {
        TakeFirst(guard, self);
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
