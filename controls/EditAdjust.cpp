/*
 * Implements the register edit's read and write on top of the CRegisterBinding drive calls,
 * keeping the text in step with what the drive holds. Every value shown from the drive passes
 * through ShowDriveValue, which remembers it and, for the rigidity control, posts RigidityChanged.
 * A refused text is reported and corrected by ReportTextFault before any request is made.
 */
#include "controls/EditAdjust.h"


#include <QMouseEvent>

CEditAdjust::CEditAdjust(QWidget* parent)
    : QLineEdit(parent)
{
    // Together with the right-button handling in mousePressEvent, this keeps any context menu from
    // opening.
    setContextMenuPolicy(Qt::NoContextMenu);
}

bool CEditAdjust::ReadRegister()
{
    uint32_t value = 0;
    // On failure the text stays as it was.
    if (!ReadDriveValue(&value))
        return false;
    ShowDriveValue(static_cast<int>(value));
    return true;
}

bool CEditAdjust::WriteRegister()
{
    int value = 0;
    // The text is checked first, so a refused text never reaches the drive.
    const valuecheck::TextFault fault = CheckTypedText(&value);
    if (fault != valuecheck::TextFault::None) {
        ReportTextFault(fault);
        return false;
    }
    if (WriteDriveValue(static_cast<uint32_t>(value))) {
        ShowDriveValue(value);
        return true;
    }

    // The drive kept its value; show that one, not the typed text.
    uint32_t held = 0;
    // The drive is read back once; if that fails too, the field is emptied rather than left
    // showing the unwritten value.
    if (HeldDriveValue(&held))
        ShowDriveValue(static_cast<int>(held));
    else
        setText(QString());
    return false;
}

bool CEditAdjust::ValidateText(QString text)
{
    const valuecheck::TextFault fault = valuecheck::CheckRegisterText(text, m_nLower, m_nUpper);
    // The fault is passed on even when it is None; the text changes only for a decimal point or an
    // out-of-range value.
    ReportTextFault(fault);
    return fault == valuecheck::TextFault::None;
}

valuecheck::TextFault CEditAdjust::CheckTypedText(int* value) const
{
    const QString typed = text();
    const valuecheck::TextFault fault = valuecheck::CheckRegisterText(typed, m_nLower, m_nUpper);
    if (fault == valuecheck::TextFault::None)
        valuecheck::TextValue(typed, value);
    return fault;
}

void CEditAdjust::ReportTextFault(valuecheck::TextFault fault)
{
    using valuecheck::TextFault;
    const QString typed = text();
    valuecheck::ReportTextFault(fault, m_nLower, m_nUpper, {"IDS_EditAdjust_7", "IDS_EditAdjust_8"}, this);
    if (fault == TextFault::DecimalPoint) {
        int whole = 0;
        // A decimal entry such as "12.5" is replaced by "12".
        valuecheck::TextValue(typed, &whole);
        setText(QString::number(whole));
    } else if (fault == TextFault::OutOfRange) {
        // With limits 0 to 100, an entry of 250 is replaced by "0".
        setText(QString::number(m_nLower));
    }
}

void CEditAdjust::ShowHeldValue(std::optional<uint32_t> readBack)
{
    uint32_t held = 0;
    if (readBack)
        ShowDriveValue(static_cast<int>(*readBack));
    else if (KnownDriveValue(&held))
        ShowDriveValue(static_cast<int>(held));
    else
        setText(QString());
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
    // The value is remembered before it is shown, so a later failed write can fall back on it.
    RememberDriveValue(static_cast<uint32_t>(value));
    setText(QString::number(value));
    if (m_nControlId == kRigidityControlId)
        PostRigidityChanged();
}

void CEditAdjust::PostRigidityChanged()
{
    // Queued with this edit as context, so the signal is emitted after the current call returns
    // and is dropped if the edit is deleted first.
    QMetaObject::invokeMethod(this, [this] { emit RigidityChanged(); }, Qt::QueuedConnection);
}
