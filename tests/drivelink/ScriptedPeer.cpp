/*
 * Plays a scripted slave on a thread that owns the pty's master end. Run loops: read one request,
 * take a script from the responder or else the queue, and write its chunks with their delays.
 * Requests are cut by KnownLength, or by 5 ms of silence; bytes past a frame wait in m_unread.
 * Requests that come during a chunk's delay are recorded by Pause and queued in m_ahead, to be
 * answered in order. The test thread and the peer share the scripts, responder, request log and
 * m_playing under m_mutex, and m_changed is notified on each change that the Wait methods test.
 * Stop ends the thread through the wake pipe.
 */
#include "tests/drivelink/ScriptedPeer.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>


ScriptedPeer::~ScriptedPeer()
{
    Stop();
}

bool ScriptedPeer::Start()
{
    if (!m_pty.Open())
        return false;
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        return false;
    // The thread is started last, so Run always finds both the pty and the wake pipe open.
    m_thread = std::thread(&ScriptedPeer::Run, this);
    return true;
}

void ScriptedPeer::Stop()
{
    if (m_thread.joinable()) {
        // Any byte on the wake pipe ends the thread's polls. Because of the joinable check, a
        // second Stop (as from the destructor after HangUp) skips the join and finds the
        // descriptors already at -1.
        const char c = 'q';
        (void)!::write(m_wakePipe[1], &c, 1);
        m_thread.join();
    }
    for (int& fd : m_wakePipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    // The master is closed only after the join, so the thread never polls a closed descriptor.
    m_pty.CloseMaster();
}

void ScriptedPeer::Enqueue(Script script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts.push_back(std::move(script));
}

void ScriptedPeer::SetResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

// Written from the caller's thread, at once, interleaved with whatever the peer thread writes at
// that moment.
void ScriptedPeer::Inject(const Bytes& bytes)
{
    (void)!::write(m_pty.MasterFd(), bytes.data(), bytes.size());
}

// Closing the master end is what the holder of the slave path sees as a hang-up.
void ScriptedPeer::HangUp()
{
    Stop();
}

std::vector<ScriptedPeer::Bytes> ScriptedPeer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<int64_t> ScriptedPeer::HeardAtNs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heardNs;
}

bool ScriptedPeer::WaitUntilPlayed(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_playing stays 1 while chunks are held for a next request, so a held late reply keeps this
    // waiting until it has been written.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_scripts.empty() && m_playing == 0; });
}

bool ScriptedPeer::WaitForRequests(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= n; });
}

namespace {

// The length of a request whose function code tells it (the standard ones and
// the link's resync requests), or 0.
size_t KnownLength(const ScriptedPeer::Bytes& frame)
{
    // 0x03, 0x06 and 0x08 carry 4 bytes after the function (8 in all), and 0x07 carries none (4 in
    // all). 0x10's byte count sits at index 6, so it is 7 + count + 2: count 4 gives 13. It stays
    // 0 until index 6 has arrived.
    if (frame.size() < 2)
        return 0;
    switch (frame[1]) {
    case 0x03:
    case 0x06:
    case 0x08: return 8;
    case 0x07: return 4;
    case 0x10: return frame.size() >= 7 ? 9 + frame[6] : 0;
    default: return 0;
    }
}

}  // namespace

// Reads one request frame: the length follows from the function code for the
// standard and resync requests (bytes after it, when the peer was slow to
// read and the next request came meanwhile, wait for the next call); anything
// else ends at 5 ms of silence.
bool ScriptedPeer::ReadRequest(Bytes* frame)
{
    // Requests heard in Pause were recorded there already, so they are handed out without a second
    // Record.
    if (!m_ahead.empty()) {
        *frame = std::move(m_ahead.front());
        m_ahead.pop_front();
        return true;
    }
    const bool got = ReadFrame(frame);
    if (got)
        Record(*frame);
    return got;
}

void ScriptedPeer::Record(const Bytes& frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(frame);
        m_heardNs.push_back(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
    m_changed.notify_all();
}

bool ScriptedPeer::Pause(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    uint8_t buf[512];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return true;
        pollfd fds[2] = {{m_wakePipe[0], POLLIN, 0}, {m_pty.MasterFd(), POLLIN, 0}};
        const int r = ::poll(fds, 2, static_cast<int>(left));
        // Returns false on a stop request or a poll error, which makes Run end the thread.
        if (r < 0 || (fds[0].revents & POLLIN))
            return false;
        if (!(fds[1].revents & POLLIN)) {
            if (fds[1].revents & (POLLHUP | POLLERR))
                ::poll(fds, 1, static_cast<int>(left));  // no one holds the slave end: just wait
            continue;
        }
        const ssize_t n = ::read(m_pty.MasterFd(), buf, sizeof buf);
        if (n > 0)
            m_unread.insert(m_unread.end(), buf, buf + n);
        // The requests that came whole meanwhile, heard now, answered in their turn.
        for (size_t known = KnownLength(m_unread); known != 0 && m_unread.size() >= known;
             known = KnownLength(m_unread)) {
            Bytes frame(m_unread.begin(), m_unread.begin() + static_cast<std::ptrdiff_t>(known));
            m_unread.erase(m_unread.begin(), m_unread.begin() + static_cast<std::ptrdiff_t>(known));
            Record(frame);
            m_ahead.push_back(std::move(frame));
        }
    }
}

bool ScriptedPeer::ReadFrame(Bytes* frame)
{
    *frame = std::move(m_unread);
    m_unread.clear();
    uint8_t buf[512];
    for (;;) {
        const size_t known = KnownLength(*frame);
        // Bytes past the frame wait for the next call. Of 12 bytes starting with an 8-byte read, 4
        // stay in m_unread.
        if (known != 0 && frame->size() >= known) {
            m_unread.assign(frame->begin() + static_cast<std::ptrdiff_t>(known), frame->end());
            frame->resize(known);
            return true;
        }
        pollfd fds[2] = {{m_pty.MasterFd(), POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        // The first byte is waited for without limit; after that, 5 ms of silence ends a frame
        // whose length is unknown.
        const int timeout = frame->empty() ? -1 : 5;
        const int r = ::poll(fds, 2, timeout);
        if (r < 0 || (fds[1].revents & POLLIN))
            return false;
        // Silence after some bytes ends the frame as read, with its length unchecked.
        if (r == 0)
            return true;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(m_pty.MasterFd(), buf, sizeof buf);
            if (n > 0)
                frame->insert(frame->end(), buf, buf + n);
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // No one holds the slave end yet (or any more): wait for the next open.
            pollfd wake{m_wakePipe[0], POLLIN, 0};
            // HUP makes poll return at once, so only the wake pipe is watched here, for 2 ms, to
            // keep the loop from spinning.
            if (::poll(&wake, 1, 2) > 0)
                return false;
            continue;
        }
    }
}

void ScriptedPeer::Run()
{
    Bytes request;
    Script held;  // chunks waiting for the next request
    while (ReadRequest(&request)) {
        // Chunks held from the last round come first, then this request's own answer.
        Script script = std::move(held);
        held.clear();
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const Responder responder = m_responder;
            std::optional<Script> answer;
            if (responder) {
                // The responder runs unlocked, on a copy taken under the lock, so it may call
                // Enqueue or the accessors without a deadlock.
                lock.unlock();
                answer = responder(request);
                lock.lock();
            }
            if (!answer && !m_scripts.empty()) {
                answer = std::move(m_scripts.front());
                m_scripts.pop_front();
            }
            if (answer)
                script.insert(script.end(), answer->begin(), answer->end());
            // Set even when there is nothing to play, so WaitUntilPlayed cannot see this round as
            // done before it has run.
            m_playing = 1;
        }
        m_changed.notify_all();
        for (size_t i = 0; i < script.size(); ++i) {
            const Chunk& chunk = script[i];
            if (chunk.untilNextRequest) {
                // The flag is cleared on the first held chunk, so the next round writes it instead
                // of holding it again.
                held.assign(script.begin() + static_cast<std::ptrdiff_t>(i), script.end());
                held.front().untilNextRequest = false;
                break;
            }
            // The delay is the slave's own behaviour; the wake pipe ends it early
            // on Stop. What the master sends meanwhile is heard, and answered after.
            if (chunk.delayMs > 0 && !Pause(chunk.delayMs))
                return;
            (void)!::write(m_pty.MasterFd(), chunk.bytes.data(), chunk.bytes.size());
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Held chunks keep m_playing at 1. A stop during a delay returns earlier, with
            // m_playing left at 1.
            m_playing = held.empty() ? 0 : 1;
        }
        m_changed.notify_all();
    }
}
