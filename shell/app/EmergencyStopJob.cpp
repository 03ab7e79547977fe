#include "shell/app/EmergencyStopJob.h"

#include "shell/core/SysParam.h"

bool CEmergencyStopJob::Run()
{
    // A stream would refuse the stop: it ends first. Unconfirmed, the stop is
    // still tried; the link sends the stream's stop again before each try.
    m_sys.StopRunningStream();
    // Decided from the drive, not from the button: an unreadable state engages
    // the stop, and only a stop known to be engaged is released.
    const EStopState before = ReadEmergencyStopState(m_sys);
    const uint16_t value = EmergencyStopCommandValue(before);
    const bool written = WriteEmergencyStop(m_sys, value);
    emit Done(before, value, written);
    return true;
}
