/*
 * Treats the combo box's index as the register value. ReadRegister and WriteRegister run the
 * transfers through CRegisterBinding, and ShowDriveValue turns each value from the drive into a
 * selection, or into a placeholder when no entry stands for it. m_unknownValue holds such a value
 * so that ValueToWrite can send it back unchanged when nothing is selected. After a failed write
 * the box shows the value read back, else the last known one, else no selection.
 */
#include "controls/RegisterComboBox.h"

#include "platform/drivelink/LinkError.h"
#include "shell/core/LangText.h"

#include <QMouseEvent>

CRegisterComboBox::CRegisterComboBox(QWidget* parent)
    : CTipComboBox(parent)
{
    // The right button does nothing here; mousePressEvent also swallows its presses.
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

std::optional<uint32_t> CRegisterComboBox::ValueToWrite() const
{
    const int index = currentIndex();
    if (index >= 0)
        return static_cast<uint32_t>(index);
    return m_unknownValue;  // none: it would write -1 (0xFFFF); owners read the register before they write
}

void CRegisterComboBox::ShowHeldValue(std::optional<uint32_t> readBack)
{
    uint32_t held = 0;
    if (readBack)
        ShowDriveValue(*readBack);
    else if (KnownDriveValue(&held))
        ShowDriveValue(held);
    else
        setCurrentIndex(-1);
}

bool CRegisterComboBox::WriteRegister()
{
    const std::optional<uint32_t> toWrite = ValueToWrite();
    if (!toWrite) {
        // No request is sent.
        m_nLastError = drivelink::kInvalidArgument;
        return false;
    }
    const uint32_t value = *toWrite;
    if (WriteDriveValue(value)) {
        RememberDriveValue(value);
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
    // Remembered even when no entry stands for it.
    RememberDriveValue(value);
    // With 5 entries, values 0 to 4 select an entry; 7 becomes the placeholder from
    // IDS_RegisterComboBox_1 with 7 in it.
    if (value < static_cast<uint32_t>(count())) {
        m_unknownValue.reset();
        setPlaceholderText(QString());
        setCurrentIndex(static_cast<int>(value));
        return;
    }
    // No entry stands for it: shown as unknown, and written back as it was.
    m_unknownValue = value;
    setPlaceholderText(LangFormat("IDS_RegisterComboBox_1", static_cast<int>(value)));
    setCurrentIndex(-1);
}
