/*
 * Runs a list of register reads and writes through one CDriveIo and records one result per step
 * sent. SetSteps replaces the list and clears the old results; Run walks the list on the worker
 * and stops early on a stop request, or on a failure when m_bStopAtFailure is set.
 */
#include "tuning/RegisterStepsJob.h"

#include "shell/core/DriveWorker.h"

CRegisterStepsJob::CRegisterStepsJob(CSysParam& sys, Tries tries, bool stopAtFailure, std::optional<Tries> readTries)
    : m_sys(sys)
    , m_tries(tries)
    , m_readTries(readTries.value_or(tries))
    , m_bStopAtFailure(stopAtFailure)
{
}

void CRegisterStepsJob::SetSteps(std::vector<Step> steps)
{
    m_steps = std::move(steps);
    m_results.clear();
}

bool CRegisterStepsJob::Run(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());
    m_results.clear();
    bool all = true;
    for (const Step& step : m_steps) {
        // A stop request, before a step or during one, ends the job with no result for that step.
        if (worker.StopRequested())
            return false;
        Result result;
        RegResult r;
        if (step.write)
            r = step.pair ? io.Write32(step.address, step.value, m_tries) : io.Write(step.address, step.value, m_tries);
        else
            r = step.pair ? io.Read32(step.address, m_readTries) : io.Read(step.address, m_readTries);
        if (r.stopped)
            return false;
        result.ok = r.ok;
        // A written step reports the value sent, and a read reports the value received.
        result.value = step.write ? step.value : r.value;
        if (!r.ok && step.write) {
            // The drive kept its value: the control shows that one, not the unwritten one.
            const RegResult held = step.pair ? io.Read32(step.address) : io.Read(step.address);
            if (held)
                result.readBack = held.value;
        }
        m_results.push_back(result);
        if (!r.ok) {
            all = false;
            if (m_bStopAtFailure)
                return false;
        }
    }
    return all;
}
