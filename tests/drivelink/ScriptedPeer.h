#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/drivelink/PtyPair.h"

// A slave that answers each request with scripted bytes, on the master end of
// a pty. It reads one request frame, then plays the next script: each chunk is
// written after its delay, which models a slave that pauses mid-reply or
// answers late. A request with no script left gets no answer.
class ScriptedPeer {
public:
    using Bytes = std::vector<uint8_t>;
    struct Chunk {
        int delayMs = 0;  // before this chunk is written
        Bytes bytes;
    };
    using Script = std::vector<Chunk>;

    ScriptedPeer() = default;
    ~ScriptedPeer();

    // Opens the pty and starts answering. False when no pty could be had.
    bool Start();
    void Stop();
    const std::string& SlavePath() const { return m_pty.SlavePath(); }

    void Enqueue(Script script);
    // Writes bytes to the line at once, outside any exchange.
    void Inject(const Bytes& bytes);
    // Hangs up the pty; the thread ends.
    void HangUp();

    // Requests received so far, whole frames.
    std::vector<Bytes> Requests() const;
    // Blocks until every script has been played in full or timeoutMs passed;
    // true when they have.
    bool WaitUntilPlayed(int timeoutMs) const;

private:
    void Run();
    bool ReadRequest(Bytes* frame);

    PtyPair m_pty;
    std::thread m_thread;
    int m_wakePipe[2] = {-1, -1};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Script> m_scripts;  // guarded by m_mutex
    std::vector<Bytes> m_requests;  // guarded by m_mutex
    Bytes m_unread;                 // the peer's thread only: bytes after the last request read
    int m_playing = 0;              // guarded by m_mutex: a script is being written
};
