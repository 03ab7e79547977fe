#include "shell/app/EmergencyStopJob.h"

bool CEmergencyStopJob::Run()
{
    // Decided from the drive, not from the button: an unreadable state engages
    // the stop, and only a stop known to be engaged is released.
    const EStopState before = ReadEmergencyStopState(m_sys);
    const uint16_t value = EmergencyStopCommandValue(before);
    const bool written = WriteEmergencyStop(m_sys, value);
    emit Done(before, value, written);
    return true;
}
