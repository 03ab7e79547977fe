#include "shell/app/StatusPoll.h"

#include "shell/core/DriveWorker.h"

CStatusPollJob::CStatusPollJob(CSysParam& sys)
    : m_sys(sys)
    , m_nNonStdWidth(sys.NonStdNoWidth())
    , m_bConnectedBefore(sys.m_bConnected)
{
}

bool CStatusPollJob::Run(const CDriveWorker& worker)
{
    CStatusPollResult result;
    if (!m_sys.m_bBusy) {
        result.info = m_sys.ReadDriveInfo(m_nNonStdWidth, worker.StopCheck());
        result.refreshed = true;
    }
    if (worker.StopRequested())
        return false;
    const bool connected = result.refreshed ? result.info.connected != 0 : m_bConnectedBefore != 0;
    // The button shows only what the drive said: no answer (or no drive) is no state.
    if (!m_sys.m_bBusy)
        result.estop = connected ? ReadEmergencyStopState(m_sys) : EStopState::Unknown;
    if (worker.StopRequested())
        return false;
    emit Polled(result);
    return true;
}
