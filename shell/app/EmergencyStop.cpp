#include "shell/app/EmergencyStop.h"

#include "shell/core/SysParam.h"

namespace {
constexpr unsigned kRegEmergencyStop = 0x0D05;  // H0D05
}  // namespace

EStopState ReadEmergencyStopState(CSysParam& sys)
{
    uint32_t value = 0;
    int ok;
    {
        QMutexLocker lock(&sys.m_csComm);
        ok = sys.m_ModbusRTU.ReadSingleRegister(sys.m_SeriesPort, sys.m_nModAddr, kRegEmergencyStop, &value);
    }
    if (!ok)
        return EStopState::Unknown;
    return value != 0 ? EStopState::Engaged : EStopState::Released;
}

uint16_t EmergencyStopCommandValue(EStopState before)
{
    return before == EStopState::Engaged ? 0 : 1;
}

bool WriteEmergencyStop(CSysParam& sys, uint16_t value)
{
    for (int attempt = 0; attempt < kEmergencyStopTries; ++attempt) {
        int ok;
        {
            QMutexLocker lock(&sys.m_csComm);
            ok = sys.m_ModbusRTU.WriteSingleRegister(sys.m_SeriesPort, sys.m_nModAddr, kRegEmergencyStop, value);
        }
        if (ok)
            return true;
    }
    return false;
}
