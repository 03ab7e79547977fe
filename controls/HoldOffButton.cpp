#include "controls/HoldOffButton.h"

#include <QTimerEvent>

CHoldOffButton::CHoldOffButton(QWidget* parent)
    : CHoldOffButton(QString(), parent)
{
}

CHoldOffButton::CHoldOffButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    connect(this, &QPushButton::clicked, this, &CHoldOffButton::OnClicked);
}

void CHoldOffButton::OnClicked()
{
    setEnabled(false);
    // Precise: the owner must never hear from the button before the hold-off is over.
    m_timer.start(kHoldOffMs, Qt::PreciseTimer, this);
}

void CHoldOffButton::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId()) {
        m_timer.stop();
        setEnabled(true);
        emit HoldOffDone();
    }
    QPushButton::timerEvent(event);
}
