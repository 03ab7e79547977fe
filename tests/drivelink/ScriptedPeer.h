#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tests/drivelink/PtyPair.h"

// A slave that answers each request with scripted bytes, on the master end of
// a pty. It reads one request frame, then plays the next script: each chunk is
// written after its delay, which models a slave that pauses mid-reply. A
// chunk marked untilNextRequest is held, with the rest of its script, until
// the master's next request has arrived: a reply late because the master had
// given up on it, whatever the machine's load. A request with no script left
// gets no answer, unless a responder answers it.
class ScriptedPeer {
public:
    using Bytes = std::vector<uint8_t>;
    struct Chunk {
        int delayMs = 0;  // before this chunk is written
        Bytes bytes;
        bool untilNextRequest = false;  // held until the next request arrived (then played before its script)
    };
    using Script = std::vector<Chunk>;
    // Asked first for every request: a script to play for it, or nothing to
    // take the next queued script.
    using Responder = std::function<std::optional<Script>(const Bytes& request)>;

    // A chunk written once the master's next request has arrived.
    static Chunk AfterNextRequest(Bytes bytes) { return {0, std::move(bytes), true}; }

    ScriptedPeer() = default;
    ~ScriptedPeer();

    // Opens the pty and starts answering. False when no pty could be had.
    bool Start();
    void Stop();
    const std::string& SlavePath() const { return m_pty.SlavePath(); }

    void Enqueue(Script script);
    // Set before Start (or while no request can arrive).
    void SetResponder(Responder responder);
    // Writes bytes to the line at once, outside any exchange.
    void Inject(const Bytes& bytes);
    // Hangs up the pty; the thread ends.
    void HangUp();

    // Requests received so far, whole frames.
    std::vector<Bytes> Requests() const;
    // When each of them was read whole, on the steady clock (the master's
    // monotonic clock), in nanoseconds.
    std::vector<int64_t> HeardAtNs() const;
    // Blocks until every script has been played in full or timeoutMs passed;
    // true when they have.
    bool WaitUntilPlayed(int timeoutMs) const;
    // Blocks until n requests have arrived or timeoutMs passed; true when they have.
    bool WaitForRequests(size_t n, int timeoutMs) const;

private:
    void Run();
    // The next request: one heard during a pause, else the next from the line (heard now).
    bool ReadRequest(Bytes* frame);
    bool ReadFrame(Bytes* frame);
    // Notes a request as heard, with the time.
    void Record(const Bytes& frame);
    // Waits ms (false when stopped meanwhile), hearing the requests that come.
    bool Pause(int ms);

    PtyPair m_pty;
    std::thread m_thread;
    int m_wakePipe[2] = {-1, -1};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Script> m_scripts;  // guarded by m_mutex
    Responder m_responder;          // guarded by m_mutex
    std::vector<Bytes> m_requests;  // guarded by m_mutex
    std::vector<int64_t> m_heardNs;  // guarded by m_mutex
    Bytes m_unread;                 // the peer's thread only: bytes after the last request read
    std::deque<Bytes> m_ahead;      // the peer's thread only: requests heard during a pause, not yet answered
    int m_playing = 0;              // guarded by m_mutex: a script is being written
};
