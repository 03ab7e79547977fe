#include "RegisterComboBox.h"

#include "LinkError.h"
#include "RegisterIo.h"
#include "VelmoraApp.h"

#include <QMouseEvent>

CRegisterComboBox::CRegisterComboBox(QWidget* parent)
    : CTipComboBox(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

void CRegisterComboBox::Configure(int nRegister, int nControlId, int nLower, int nUpper, int nDefault)
{
    m_nRegister = nRegister;
    m_nControlId = nControlId;
    m_nLower = nLower;
    m_nUpper = nUpper;
    m_nDefault = nDefault;
}

bool CRegisterComboBox::ReadRegister()
{
    uint32_t value = 0;
    if (!regio::Read(theApp.m_SysParam, m_nRegister, false, regio::kUserTries, &value, &m_nLastError))
        return false;
    ShowDriveValue(value);
    return true;
}

bool CRegisterComboBox::WriteRegister()
{
    const int index = currentIndex();
    if (index < 0) {
        // Would write -1 (0xFFFF); owners read the register before they write.
        m_nLastError = drivelink::kInvalidArgument;
        return false;
    }
    if (regio::Write(theApp.m_SysParam, m_nRegister, false, static_cast<uint32_t>(index), regio::kUserTries,
                     &m_nLastError)) {
        m_bDriveValueKnown = true;
        m_nDriveValue = static_cast<uint32_t>(index);
        return true;
    }

    uint32_t held = 0;
    unsigned long readError = 0;
    if (regio::Read(theApp.m_SysParam, m_nRegister, false, 1, &held, &readError))
        ShowDriveValue(held);
    else if (m_bDriveValueKnown)
        ShowDriveValue(m_nDriveValue);
    else
        setCurrentIndex(-1);
    return false;
}

void CRegisterComboBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    CTipComboBox::mousePressEvent(event);
}

void CRegisterComboBox::ShowDriveValue(uint32_t value)
{
    m_bDriveValueKnown = true;
    m_nDriveValue = value;
    setCurrentIndex(value < static_cast<uint32_t>(count()) ? static_cast<int>(value) : -1);
}
