#include "controls/EditAdjust.h"

#include "controls/ValueCheck.h"

#include <QMouseEvent>

CEditAdjust::CEditAdjust(QWidget* parent)
    : QLineEdit(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

bool CEditAdjust::ReadRegister()
{
    uint32_t value = 0;
    if (!ReadDriveValue(&value))
        return false;
    ShowDriveValue(static_cast<int>(value));
    return true;
}

bool CEditAdjust::WriteRegister()
{
    const QString typed = text();
    if (!ValidateText(typed))
        return false;
    int value = 0;
    valuecheck::TextValue(typed, &value);
    if (WriteDriveValue(static_cast<uint32_t>(value))) {
        ShowDriveValue(value);
        return true;
    }

    // The drive kept its value; show that one, not the typed text.
    uint32_t held = 0;
    if (HeldDriveValue(&held))
        ShowDriveValue(static_cast<int>(held));
    else
        setText(QString());
    return false;
}

bool CEditAdjust::ValidateText(QString text)
{
    using valuecheck::TextFault;
    const TextFault fault = valuecheck::CheckRegisterText(text, m_nLower, m_nUpper);
    valuecheck::ReportTextFault(fault, m_nLower, m_nUpper, {"IDS_EditAdjust_7", "IDS_EditAdjust_8"}, this);
    if (fault == TextFault::DecimalPoint) {
        int whole = 0;
        valuecheck::TextValue(text, &whole);
        setText(QString::number(whole));
    } else if (fault == TextFault::OutOfRange) {
        setText(QString::number(m_nLower));
    }
    return fault == TextFault::None;
}

void CEditAdjust::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();  // no context menu
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void CEditAdjust::ShowDriveValue(int value)
{
    RememberDriveValue(static_cast<uint32_t>(value));
    setText(QString::number(value));
    if (m_nControlId == kRigidityControlId)
        PostRigidityChanged();
}

void CEditAdjust::PostRigidityChanged()
{
    QMetaObject::invokeMethod(this, [this] { emit RigidityChanged(); }, Qt::QueuedConnection);
}
