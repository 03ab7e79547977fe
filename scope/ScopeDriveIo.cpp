/*
 * Carries out register reads and writes to the drive over the shared Modbus link held in theApp's
 * system parameters. Each public function wraps one request in a lambda and hands it to Try, which
 * repeats it up to the given number of tries. Every result carries ok, the value read or written,
 * and the link's error code.
 */
#include "scope/ScopeDriveIo.h"

#include "shell/core/VelmoraApp.h"

#include <QMutexLocker>

namespace scopeio {
namespace {

// Runs one request per try, each under the comm lock, until one succeeds.
template <typename Request>
Result Try(int tries, Request request)
{
    CSysParam& sys = theApp.m_SysParam;
    Result result;
    // With tries of 0 or less the loop never runs, so the result stays failed with error 0.
    for (int attempt = 0; attempt < tries && !result.ok; ++attempt) {
        // The lock is released at the end of each pass, so other users of the link can get in
        // between tries.
        QMutexLocker lock(&sys.m_csComm);
        result.ok = request(sys, &result.value) != 0;
        if (!result.ok)
            result.error = sys.m_ModbusRTU.GetLastErrorCode();
    }
    // A success after failed tries clears the error those tries left.
    if (result.ok)
        result.error = 0;
    return result;
}

}  // namespace

Result ReadRegister(int address, int tries)
{
    return Try(tries, [address](CSysParam& sys, uint32_t* value) {
        return sys.m_ModbusRTU.ReadSingleRegister(sys.m_SeriesPort, sys.m_nModAddr, unsigned(address), value);
    });
}

Result WriteRegister(int address, uint16_t value, int tries)
{
    Result result = Try(tries, [address, value](CSysParam& sys, uint32_t*) {
        return sys.m_ModbusRTU.WriteSingleRegister(sys.m_SeriesPort, sys.m_nModAddr, unsigned(address), value);
    });
    // The value is set whether or not the write succeeded, echoing the value that was asked for.
    result.value = value;
    return result;
}

Result ReadParameter(const CParamRecord& record, int tries)
{
    const unsigned address = unsigned(record.m_nAddress);
    const int width = record.m_nWidth;
    return Try(tries, [address, width](CSysParam& sys, uint32_t* value) {
        if (width == 16)
            return sys.m_ModbusRTU.ReadSingleRegister(sys.m_SeriesPort, sys.m_nModAddr, address, value);
        if (width == 32)
            return sys.m_ModbusRTU.ReadDoubleRegister(sys.m_SeriesPort, sys.m_nModAddr, address, value,
                                                      sys.m_nWordOrder);
        // Any other width counts as a failed try, and error then holds whatever the link last
        // reported.
        return 0;
    });
}

Result WriteParameter(const CParamRecord& record, int value, int tries)
{
    const unsigned address = unsigned(record.m_nAddress);
    const int width = record.m_nWidth;
    Result result = Try(tries, [address, width, value](CSysParam& sys, uint32_t*) {
        if (width == 16)
            return sys.m_ModbusRTU.WriteSingleRegister(sys.m_SeriesPort, sys.m_nModAddr, address, uint32_t(value));
        if (width == 32)
            return sys.m_ModbusRTU.WriteDoubleRegister(sys.m_SeriesPort, sys.m_nModAddr, address, uint32_t(value),
                                                       sys.m_nWordOrder);
        return 0;
    });
    // A negative value wraps here, so -1 comes back as 0xFFFFFFFF.
    result.value = uint32_t(value);
    return result;
}

}  // namespace scopeio
