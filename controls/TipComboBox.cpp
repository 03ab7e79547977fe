/*
 * Gives a combo box a tip with the whole current text when that text is too wide for the text area
 * under the pointer. Each mouse move runs UpdateTip, which shows or hides the tip and, while it
 * shows, restarts a polling timer. A timer tick stops the timer and hides the tip once the pointer
 * leaves the text area or the box is hidden; hideEvent does this at once.
 */
#include "controls/TipComboBox.h"

#include "controls/TipListBox.h"
#include "controls/TrackingTip.h"

#include <QCursor>
#include <QMouseEvent>
#include <QStyle>
#include <QTimerEvent>

CTipComboBox::CTipComboBox(QWidget* parent)
    : QComboBox(parent)
{
    m_listBox = new CTipListBox;
    setView(m_listBox);
    m_hWndToolTip = new CTrackingTip(this, true);
    m_hWndToolTip->SetColours(palette().color(QPalette::Highlight), palette().color(QPalette::HighlightedText));
    setMouseTracking(true);
}

QRect CTipComboBox::TextArea(const QRect& client, int scrollBarWidth)
{
    // With a scroll bar 16 pixels wide, a 200-pixel client leaves a text area 182 pixels wide.
    return client.adjusted(0, 0, -(scrollBarWidth + 2), 0);
}

QRect CTipComboBox::TextArea() const
{
    return TextArea(rect(), style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

void CTipComboBox::mouseMoveEvent(QMouseEvent* event)
{
    UpdateTip(event->position().toPoint());
    QComboBox::mouseMoveEvent(event);
}

void CTipComboBox::UpdateTip(const QPoint& pos)
{
    const QRect area = TextArea();
    const QString text = currentText();
    if (!area.contains(pos) || !TextOverflows(area.width(), fontMetrics().horizontalAdvance(text))) {
        m_hWndToolTip->Deactivate();
        return;
    }
    const QPalette& colours = palette();
    // The tip follows the focus: highlight colours while the box has it, base and text colours
    // otherwise.
    if (hasFocus())
        m_hWndToolTip->SetColours(colours.color(QPalette::Highlight), colours.color(QPalette::HighlightedText));
    else
        m_hWndToolTip->SetColours(colours.color(QPalette::Base), colours.color(QPalette::Text));
    m_hWndToolTip->setFont(font());
    // Over the text as the box draws it: one pixel right of and three below the area's corner.
    m_hWndToolTip->Track(text, mapToGlobal(area.topLeft() + QPoint(1, 3)));
    m_timer.start(kTipPollMs, this);
}

void CTipComboBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QComboBox::timerEvent(event);
        return;
    }
    if (isVisible() && TextArea().contains(mapFromGlobal(QCursor::pos())))
        return;
    m_timer.stop();
    m_hWndToolTip->Deactivate();
}

void CTipComboBox::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    m_hWndToolTip->Deactivate();
    QComboBox::hideEvent(event);
}
