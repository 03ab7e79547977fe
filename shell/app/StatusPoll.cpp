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
    // The button shows only what the drive said. A poll the drive left
    // unanswered reads nothing more: the button keeps its look until the
    // link counts as not connected (CSysParam::ApplyDriveInfo).
    const bool answering = result.refreshed ? result.info.connected != 0 : m_bConnectedBefore != 0;
    if (!m_sys.m_bBusy && answering)
        result.estop = ReadEmergencyStopState(m_sys);
    if (worker.StopRequested())
        return false;
    emit Polled(result);
    return true;
}
