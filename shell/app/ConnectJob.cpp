#include "shell/app/ConnectJob.h"

#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"

bool CConnectJob::Run(const CDriveWorker& worker)
{
    CConnectOutcome outcome;
    // A stream the drive may still send ends before the port is reopened.
    m_sys.StopRunningStream();
    if (m_link)
        m_sys.SetLinkSettings(*m_link);
    outcome.opened = m_sys.ReopenSerialPort(&outcome.portError) != 0;
    if (!outcome.opened && m_bEndWhenPortFails) {
        emit Checked(outcome);
        return true;
    }
    if (worker.StopRequested())
        return false;
    outcome.check = m_sys.ReadConnectCheck(worker.StopCheck());
    if (worker.StopRequested())
        return false;
    if (outcome.check.connected) {
        // The report names the word order, so it must be read from this drive.
        CDriveIo io(m_sys);
        io.SetStopCheck(worker.StopCheck());
        outcome.orderRead = io.RefreshWordOrder().ok;
        if (worker.StopRequested())
            return false;
    }
    emit Checked(outcome);
    return true;
}
