#include "controls/RegisterBinding.h"

#include "controls/RegisterIo.h"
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
    return regio::Read(theApp.m_SysParam, m_nRegister, false, regio::kUserTries, value, &m_nLastError);
}

bool CRegisterBinding::WriteDriveValue(uint32_t value)
{
    return regio::Write(theApp.m_SysParam, m_nRegister, false, value, regio::kUserTries, &m_nLastError);
}

bool CRegisterBinding::HeldDriveValue(uint32_t* value)
{
    unsigned long readError = 0;
    if (regio::Read(theApp.m_SysParam, m_nRegister, false, 1, value, &readError))
        return true;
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
