#pragma once
#include <atomic>
#include <functional>
#include <utility>

// What a sequence of drive requests asks between two requests (and during a
// wait): true once its owner wants it to end. A worker gives its own
// (CDriveWorker::StopCheck); a default check never stops.
class CStopCheck {
public:
    CStopCheck() = default;
    // A flag that is non-zero to stop, such as a dialog's stop flag; the flag
    // must outlive the check. Implicit, so a job can be handed the flag itself.
    CStopCheck(const std::atomic<int>& stopFlag)  // NOLINT(google-explicit-constructor)
        : m_fn([&stopFlag] { return stopFlag.load() != 0; })
    {
    }
    explicit CStopCheck(std::function<bool()> stopped)
        : m_fn(std::move(stopped))
    {
    }

    bool operator()() const { return m_fn && m_fn(); }

private:
    std::function<bool()> m_fn;
};
