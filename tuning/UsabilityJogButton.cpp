/*
 * Turns left-button presses into JogPressed with the register and flag stored by SetCommand, and
 * reports the release as JogReleased on mouse-up or focus loss, and on disabling or hiding only
 * while held. m_bHeld marks a press whose release is not yet reported.
 */
#include "tuning/UsabilityJogButton.h"

#include <QMouseEvent>

CUsabilityJogButton::CUsabilityJogButton(QWidget* parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
}

void CUsabilityJogButton::SetCommand(int nRegister, int flag)
{
    m_nRegister = nRegister;
    m_flag = flag;
}

void CUsabilityJogButton::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_bHeld = true;
    emit JogPressed(static_cast<unsigned>(m_nRegister), static_cast<unsigned>(m_flag));
}

void CUsabilityJogButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bHeld = false;
        emit JogReleased("OnLButtonUp");
    }
    // The release is reported before the base class handles it, so before any clicked signal.
    QPushButton::mouseReleaseEvent(event);
}

void CUsabilityJogButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    // Unlike the disable and hide cases, this reports a release even when no press is held.
    m_bHeld = false;
    emit JogReleased("OnKillFocus");
}

void CUsabilityJogButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_bHeld) {
        m_bHeld = false;
        emit JogReleased("OnKillFocus");
    }
}

void CUsabilityJogButton::hideEvent(QHideEvent* event)
{
    QPushButton::hideEvent(event);
    if (m_bHeld) {
        m_bHeld = false;
        emit JogReleased("OnKillFocus");
    }
}
