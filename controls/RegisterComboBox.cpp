#include "controls/RegisterComboBox.h"

#include "platform/drivelink/LinkError.h"

#include <QMouseEvent>

CRegisterComboBox::CRegisterComboBox(QWidget* parent)
    : CTipComboBox(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

bool CRegisterComboBox::ReadRegister()
{
    uint32_t value = 0;
    if (!ReadDriveValue(&value))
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
    if (WriteDriveValue(static_cast<uint32_t>(index))) {
        RememberDriveValue(static_cast<uint32_t>(index));
        return true;
    }

    uint32_t held = 0;
    if (HeldDriveValue(&held))
        ShowDriveValue(held);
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
    RememberDriveValue(value);
    setCurrentIndex(value < static_cast<uint32_t>(count()) ? static_cast<int>(value) : -1);
}
