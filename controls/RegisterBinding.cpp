/*
 * Stores the register binding and makes each transfer through a new CDriveIo on theApp.m_SysParam.
 * A failed transfer keeps its error in m_nLastError. A read hands back its value without
 * remembering it; remembering is left to the caller through RememberDriveValue.
 */
#include "controls/RegisterBinding.h"

#include "shell/core/DriveIo.h"
#include "shell/core/VelmoraApp.h"

void CRegisterBinding::Configure(int nRegister, int nControlId, int nLower, int nUpper, int nDefault)
{
    m_nRegister = nRegister;
    m_nControlId = nControlId;
    m_nLower = nLower;
    m_nUpper = nUpper;
    m_nDefault = nDefault;
}

bool CRegisterBinding::ReadDriveValue(uint32_t* value)
{
    const RegResult read = CDriveIo(theApp.m_SysParam).Read(static_cast<unsigned>(m_nRegister), kUserTries);
    if (!read) {
        // *value is left untouched on failure.
        m_nLastError = read.error;
        return false;
    }
    *value = read.value;
    return true;
}

bool CRegisterBinding::WriteDriveValue(uint32_t value)
{
    const RegResult written = CDriveIo(theApp.m_SysParam).Write(static_cast<unsigned>(m_nRegister), value, kUserTries);
    if (!written)
        m_nLastError = written.error;
    return written.ok;
}

bool CRegisterBinding::HeldDriveValue(uint32_t* value)
{
    // This read-back uses CDriveIo's own default tries, and its failure sets no error, so
    // m_nLastError still holds the write's.
    if (const RegResult held = CDriveIo(theApp.m_SysParam).Read(static_cast<unsigned>(m_nRegister))) {
        *value = held.value;
        return true;
    }
    return KnownDriveValue(value);
}

bool CRegisterBinding::KnownDriveValue(uint32_t* value) const
{
    if (!m_bDriveValueKnown)
        return false;
    *value = m_nDriveValue;
    return true;
}

void CRegisterBinding::RememberDriveValue(uint32_t value)
{
    m_bDriveValueKnown = true;
    m_nDriveValue = value;
}
