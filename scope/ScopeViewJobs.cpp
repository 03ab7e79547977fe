/*
 * Runs two short exchanges with the drive on the worker thread: a rate read reported through
 * RateRead, and a capture stop. The stop job's outcome is kept in atomics so it can be read after
 * the thread ends.
 */
#include "scope/ScopeViewJobs.h"

#include "scope/ScopeCapture.h"
#include "shell/core/DriveWorker.h"

CSampleRateJob::CSampleRateJob(CSysParam& sys, unsigned address, Tries tries)
    : m_sys(sys)
    , m_nAddress(address)
    , m_tries(tries)
{
}

bool CSampleRateJob::Run(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    // The worker's stop check is handed to the reads, so a stop can end the tries early.
    io.SetStopCheck(worker.StopCheck());
    const RegResult rate = io.Read(m_nAddress, m_tries);
    if (rate)
        emit RateRead(int(rate.value));
    return rate.ok;
}

CCaptureStopJob::CCaptureStopJob(CSysParam& sys)
    : m_sys(sys)
{
}

bool CCaptureStopJob::Run(const CDriveWorker&)
{
    const RegResult stop = CDriveIo(m_sys).Write(scopecapture::kControl, scopecapture::kStop, kUserTries);
    m_nError = int(stop.error);
    m_bWritten = stop.ok;
    return stop.ok;
}
