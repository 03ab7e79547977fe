#include "shell/app/EmergencyStop.h"

#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/SysParam.h"

EStopState ReadEmergencyStopState(CSysParam& sys)
{
    const RegResult state = CDriveIo(sys).Read(reg::kEmergencyStop);
    if (!state)
        return EStopState::Unknown;
    return state.value != 0 ? EStopState::Engaged : EStopState::Released;
}

uint16_t EmergencyStopCommandValue(EStopState before)
{
    return before == EStopState::Engaged ? 0 : 1;
}

RegResult WriteEmergencyStop(CSysParam& sys, uint16_t value)
{
    return CDriveIo(sys).Write(reg::kEmergencyStop, value, {kEmergencyStopTries});
}

bool EmergencyStopMeetsStream(CSysParam& sys)
{
    return sys.IsStreaming() || sys.m_ModbusRTU.HasPendingStop();
}

RegResult WriteEmergencyStopAmidStream(CSysParam& sys, uint16_t value)
{
    return CDriveIo(sys).WriteAmidStream(reg::kEmergencyStop, value, {kEmergencyStopTries});
}

EStopWrite EmergencyStopWriteOutcome(const RegResult& written)
{
    if (written.ok)
        return EStopWrite::Written;
    if (written.answerLost)
        return EStopWrite::Unconfirmed;
    return written.sent ? EStopWrite::Refused : EStopWrite::NotSent;
}
