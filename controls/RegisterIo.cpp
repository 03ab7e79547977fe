/*
 * Reads and writes one drive register or a 32-bit register pair, retrying up to a caller-given
 * count. Read and Write both loop over TryOnce, which holds the shared CSysParam's comm lock for
 * exactly one request and releases it on return, so tries from different threads can interleave.
 * TryOnce picks the single or double register call from the flags. Read fills a local first, so
 * *value changes only on success.
 */
#include "controls/RegisterIo.h"

#include "shell/core/SysParam.h"

#include <QMutexLocker>

namespace regio {
namespace {

// One request under one hold of the lock. The error code is taken under the
// same hold, so another thread's request cannot replace it.
bool TryOnce(CSysParam& sys, unsigned address, bool twoRegisters, bool write, uint32_t* value,
             unsigned long* errorCode)
{
    QMutexLocker lock(&sys.m_csComm);
    int ok = 0;
    if (write)
        ok = twoRegisters
                 ? sys.m_ModbusRTU.WriteDoubleRegister(sys.m_SeriesPort, sys.m_nModAddr, address, *value,
                                                       sys.m_nWordOrder)
                 : sys.m_ModbusRTU.WriteSingleRegister(sys.m_SeriesPort, sys.m_nModAddr, address, *value);
    else
        ok = twoRegisters
                 ? sys.m_ModbusRTU.ReadDoubleRegister(sys.m_SeriesPort, sys.m_nModAddr, address, value,
                                                      sys.m_nWordOrder)
                 : sys.m_ModbusRTU.ReadSingleRegister(sys.m_SeriesPort, sys.m_nModAddr, address, value);
    // The code is stored only on a failed try; a later successful try leaves the earlier failure's
    // code in place.
    if (!ok && errorCode)
        *errorCode = sys.m_ModbusRTU.GetLastErrorCode();
    return ok != 0;
}

}  // namespace

bool Read(CSysParam& sys, unsigned address, bool twoRegisters, int tries, uint32_t* value, unsigned long* errorCode)
{
    uint32_t read = 0;
    // With tries 0 or negative the loop never runs, so the call returns false without a request
    // and *errorCode stays as it was.
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (TryOnce(sys, address, twoRegisters, false, &read, errorCode)) {
            *value = read;
            return true;
        }
    }
    return false;
}

bool Write(CSysParam& sys, unsigned address, bool twoRegisters, uint32_t value, int tries, unsigned long* errorCode)
{
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (TryOnce(sys, address, twoRegisters, true, &value, errorCode))
            return true;
    }
    return false;
}

}  // namespace regio
