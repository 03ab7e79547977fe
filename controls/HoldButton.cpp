#include "controls/HoldButton.h"

#include "shell/core/ControlId.h"

#include <QMouseEvent>

CHoldButton::CHoldButton(QWidget* parent, unsigned templateStyle)
    : CImageButton(parent, templateStyle)
{
    setCheckable(false);
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(false);
}

CHoldButton::~CHoldButton() = default;

void CHoldButton::mousePressEvent(QMouseEvent* event)
{
    const int id = GetDlgCtrlID(this);
    QPushButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit HoldCommand(id, HBN_PRESSED);
}

void CHoldButton::mouseReleaseEvent(QMouseEvent* event)
{
    const int id = GetDlgCtrlID(this);
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit HoldCommand(id, HBN_RELEASED);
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
}

void CHoldButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
}
