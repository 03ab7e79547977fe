/*
 * Shows a tip in the combo's drop-down list with the whole text of the item under the pointer,
 * when that text is wider than the part of the item the list shows. Mouse moves show or hide the
 * tip and restart a polling timer. The timer hides the tip once the pointer leaves the viewport or
 * the list is hidden, and hideEvent hides it at once.
 */
#include "controls/TipListBox.h"

#include "controls/TrackingTip.h"

#include <QCursor>
#include <QMouseEvent>
#include <QTimerEvent>

CTipListBox::CTipListBox(QWidget* parent)
    : QListView(parent)
{
    m_hWndToolTip = new CTrackingTip(this, false);
    m_hWndToolTip->SetColours(palette().color(QPalette::Highlight), palette().color(QPalette::HighlightedText));
    setMouseTracking(true);
}

void CTipListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();  // viewport coordinates
    if (!viewport()->rect().contains(pos)) {
        // A move outside the viewport hides the tip. A move inside it over no item leaves the tip
        // as it is.
        m_hWndToolTip->Deactivate();
    } else if (const QModelIndex index = indexAt(pos); index.isValid()) {
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect item = visualRect(index);
        // The part of the item the list shows: a view lays its items out as
        // wide as the widest one, but the list clips them at its edge.
        const int shownWidth = item.intersected(viewport()->rect()).width();
        if (TextOverflows(shownWidth, fontMetrics().horizontalAdvance(text))) {
            m_hWndToolTip->setFont(font());
            m_hWndToolTip->Track(text, viewport()->mapToGlobal(item.topLeft()));
            m_timer.start(kTipPollMs, this);
        } else {
            m_hWndToolTip->Deactivate();
        }
    }
    QListView::mouseMoveEvent(event);
}

void CTipListBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QListView::timerEvent(event);
        return;
    }
    if (isVisible() && viewport()->rect().contains(viewport()->mapFromGlobal(QCursor::pos())))
        return;
    m_timer.stop();
    m_hWndToolTip->Deactivate();
}

void CTipListBox::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    m_hWndToolTip->Deactivate();
    QListView::hideEvent(event);
}
