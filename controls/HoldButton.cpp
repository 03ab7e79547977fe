/*
 * Turns presses and releases of the left mouse button into HoldCommand notifications, with m_bHeld
 * set between them. The handlers call QPushButton directly and skip the image button's hover and
 * focus handling. Focus loss, hiding, disabling and deactivation all lead to ReleaseLostMouse, so
 * each reported press gets one release.
 */
#include "controls/HoldButton.h"

#include "shell/core/ControlId.h"

#include <QMouseEvent>

CHoldButton::CHoldButton(QWidget* parent, unsigned templateStyle)
    : CImageButton(parent, templateStyle)
{
    // Undoes any check-box mode the template style gave the image button, so a press never toggles
    // a checked state.
    setCheckable(false);
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(false);
}

CHoldButton::~CHoldButton() = default;

void CHoldButton::mousePressEvent(QMouseEvent* event)
{
    const int id = GetDlgCtrlID(this);
    // The plain button's handling puts the button down first, so the owner hears HBN_PRESSED while
    // the button already draws as pressed.
    QPushButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_bHeld = true;
        emit HoldCommand(id, HBN_PRESSED);
    }
}

void CHoldButton::mouseReleaseEvent(QMouseEvent* event)
{
    const int id = GetDlgCtrlID(this);
    // The plain button emits clicked() here when the release lands over the button, so the owner
    // hears it before HBN_RELEASED.
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_bHeld = false;
        emit HoldCommand(id, HBN_RELEASED);
    }
}

void CHoldButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
}

void CHoldButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
}

void CHoldButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    ReleaseLostMouse();
}

void CHoldButton::changeEvent(QEvent* event)
{
    // Going straight to the plain button's handler means that disabling this button does not pass
    // the focus on, as an image button's handler would.
    QPushButton::changeEvent(event);
    if ((event->type() == QEvent::EnabledChange && !isEnabled()) ||
        (event->type() == QEvent::ActivationChange && !isActiveWindow()))
        ReleaseLostMouse();
}

void CHoldButton::hideEvent(QHideEvent* event)
{
    QPushButton::hideEvent(event);
    ReleaseLostMouse();
}

void CHoldButton::ReleaseLostMouse()
{
    // The guard keeps to one HBN_RELEASED per press when several of these events follow each
    // other, such as a hide followed by a focus-out.
    if (!m_bHeld)
        return;
    m_bHeld = false;
    setDown(false);
    emit HoldCommand(GetDlgCtrlID(this), HBN_RELEASED);
}
