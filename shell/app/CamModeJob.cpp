/*
 * Reads the drive's readiness on the worker thread, writes the requested cam mode only when the
 * drive is ready and a mode was given, and reports the state through Checked unless a stop was
 * requested.
 */
#include "shell/app/CamModeJob.h"

#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/DriveWorker.h"

bool CCamModeJob::Run(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());
    const DriveReadiness readiness = ReadDriveReadiness(io);
    if (worker.StopRequested())
        return false;
    if (readiness.state == DriveRunState::Ready && m_nCamMode != 0)
        io.Write(reg::kCamMode, m_nCamMode);  // one try, result not judged
    emit Checked(readiness.state, readiness.stopReleaseWay);
    return true;
}
