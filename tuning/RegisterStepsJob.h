#pragma once
#include "shell/core/DriveIo.h"

#include <cstdint>
#include <optional>
#include <vector>

class CDriveWorker;
class CSysParam;

// A window's reads and writes of single registers (or 32-bit pairs), run on
// its CDriveWorker in the order given: the gain adjustment's read and write
// buttons and its two-second refresh, the notch filters' read and write. The
// window builds the steps from its controls, starts the job, and once the
// worker has finished shows the results (Results) on its controls.
class CRegisterStepsJob {
public:
    struct Step {
        unsigned address = 0;
        bool write = false;
        uint32_t value = 0;  // to write
        bool pair = false;   // a 32-bit pair in the drive's word order
    };
    struct Result {
        bool ok = false;
        uint32_t value = 0;  // read, or written
        // A failed write: the value the drive still holds, read back once
        // (nothing when that read failed too).
        std::optional<uint32_t> readBack;
    };

    // tries: of each step; readTries, when given, of each read instead.
    // stopAtFailure: a failed step ends the job (the steps after it are not
    // sent); otherwise every step is tried.
    CRegisterStepsJob(CSysParam& sys, Tries tries, bool stopAtFailure, std::optional<Tries> readTries = std::nullopt);

    // Set on the owner's thread while the worker is idle.
    void SetSteps(std::vector<Step> steps);
    const std::vector<Step>& Steps() const { return m_steps; }
    // On the worker. True when every step succeeded; false at a failure or a stop.
    bool Run(const CDriveWorker& worker);
    // One per step sent, in order; read once the worker has finished.
    const std::vector<Result>& Results() const { return m_results; }

private:
    CSysParam& m_sys;
    const Tries m_tries;
    const Tries m_readTries;
    const bool m_bStopAtFailure;
    std::vector<Step> m_steps;
    std::vector<Result> m_results;
};
