/*
 * Carries out the mechanical analysis's drive requests on the system object's Modbus RTU master.
 * Each of the three requests loops up to `tries` times. The comm lock is held only around one
 * request and the reading of its error code, so other users of the link can get in between two
 * tries.
 */
#include "tuning/AnalysisDriveLink.h"

#include "shell/core/SysParam.h"

#include "shell/core/CommLock.h"

bool CSysParamAnalysisLink::Connected() const
{
    return m_sys.m_bConnected != 0;
}

bool CSysParamAnalysisLink::ReadRegister(uint16_t address, int tries, uint16_t* value, unsigned long* error)
{
    unsigned long last = 0;
    for (int i = 0; i < tries; ++i) {
        uint32_t v = 0;
        int ok = 0;
        {
            CCommHold hold(m_sys.m_csComm);
            ok = m_sys.m_ModbusRTU.ReadSingleRegister(m_sys.m_SeriesPort, m_sys.m_nModAddr, address, &v);
            // The error code is read inside the same hold, so a request from another holder of the
            // lock cannot replace it before it is kept.
            last = m_sys.m_ModbusRTU.GetLastErrorCode();
        }
        if (ok) {
            *value = static_cast<uint16_t>(v);
            return true;
        }
    }
    // With tries of zero or less no request is made: the call returns false, *error becomes 0 and
    // the output stays untouched.
    if (error)
        *error = last;
    return false;
}

bool CSysParamAnalysisLink::WriteRegister(uint16_t address, uint16_t value, int tries, unsigned long* error)
{
    unsigned long last = 0;
    for (int i = 0; i < tries; ++i) {
        int ok = 0;
        {
            CCommHold hold(m_sys.m_csComm);
            ok = m_sys.m_ModbusRTU.WriteSingleRegister(m_sys.m_SeriesPort, m_sys.m_nModAddr, address, value);
            last = m_sys.m_ModbusRTU.GetLastErrorCode();
        }
        if (ok)
            return true;
    }
    if (error)
        *error = last;
    return false;
}

bool CSysParamAnalysisLink::ReadCaptureBlock(uint16_t block, int tries, uint8_t* bytes, unsigned long* error)
{
    unsigned long last = 0;
    for (int i = 0; i < tries; ++i) {
        int ok = 0;
        {
            CCommHold hold(m_sys.m_csComm);
            ok = m_sys.m_ModbusRTU.SingleSampling128(m_sys.m_SeriesPort, m_sys.m_nModAddr, block, bytes);
            last = m_sys.m_ModbusRTU.GetLastErrorCode();
        }
        if (ok)
            return true;
    }
    if (error)
        *error = last;
    return false;
}
