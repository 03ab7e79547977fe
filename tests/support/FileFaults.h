#pragma once
#include "platform/SafeSave.h"

#include <QString>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

// While it lives, every save fails at one step with errno, as a full disk
// (ENOSPC at Write or Sync), a read-only folder (EACCES at Create) or a
// failing disk (EIO at Rename) would: the first `passing` calls of that
// step go through, the next fail. Hits() counts the failures it gave.
class ScopedSaveFault {
public:
    ScopedSaveFault(safesave::Step step, int error, int passing = 0);
    ~ScopedSaveFault();
    ScopedSaveFault(const ScopedSaveFault&) = delete;
    ScopedSaveFault& operator=(const ScopedSaveFault&) = delete;

    int Hits() const { return m_state->hits.load(); }

private:
    struct State {
        std::atomic<int> calls{0};
        std::atomic<int> hits{0};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// While it lives, the file at path is swapped for a named pipe right after
// the program's last look at the name and before it opens it (the seam of
// regularfile::Open): what was checked was a file, what is opened is a pipe.
// A reader that would wait for the pipe's writer is let go with an empty
// pipe, so a command that reads it fails its test instead of hanging it.
class ScopedFifoSwap {
public:
    explicit ScopedFifoSwap(const QString& path);
    ~ScopedFifoSwap();
    ScopedFifoSwap(const ScopedFifoSwap&) = delete;
    ScopedFifoSwap& operator=(const ScopedFifoSwap&) = delete;

    // The name was swapped (an open came).
    bool Swapped() const { return m_swapped.load(); }

private:
    void Release();

    QString m_path;
    std::atomic<bool> m_swapped{false};
    std::atomic<bool> m_stop{false};
    std::thread m_releaser;
};
