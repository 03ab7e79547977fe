/*
 * Draws a thin splitter bar in a parent window and drags it. A press starts a drag at the bar's
 * centre in screen coordinates. Each move erases the tracker, clamps the pointer to the SetRange
 * limits and draws the tracker again. The release erases it once more, moves the bar there and
 * emits the distance. DrawTracker toggles, so each draw is paired with an erase at the same
 * coordinates. The tracker is a transparent child of the parent, created on first use.
 */
#include "controls/SplitterBar.h"

#include "shell/core/ControlId.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kLineColour(0xC8, 0xC8, 0xC8);  // light grey: the bar's inner frame and the tracker
const QColor kFaceColour(0xC8, 0xDC, 0xDC);  // pale teal face that sets the bar off from the panes

// Two lines one pixel either side of the drag position, with the panes
// showing between them.
class TrackerLines : public QWidget {
public:
    TrackerLines(QWidget* parent, bool vertical)
        : QWidget(parent), m_vertical(vertical)
    {
        // The tracker lies over the bar and the panes, so it must not take presses or moves from
        // the widgets beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // No background is filled, so the panes show between the two lines.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(kLineColour, 1));
        if (m_vertical) {
            // The tracker is 3 pixels across, so lines at 0 and 2 sit one pixel either side of the
            // drag position at 1.
            painter.drawLine(0, 0, 0, height() - 1);
            painter.drawLine(2, 0, 2, height() - 1);
        } else {
            painter.drawLine(0, 0, width() - 1, 0);
            painter.drawLine(0, 2, width() - 1, 2);
        }
    }

private:
    bool m_vertical;
};

// Limits v to min..max the way the bar always has: the lower limit first,
// then the upper one, so a reversed range never asserts.
int Limit(int v, int min, int max)
{
    // With min 10 and max 5, v 7 is raised to 10 and then lowered to 5; a reversed range always
    // yields max.
    if (v < min)
        v = min;
    if (v > max)
        v = max;
    return v;
}

}  // namespace

CSplitterBar::CSplitterBar(QWidget* parent)
    : QFrame(parent)
{
}

CSplitterBar::~CSplitterBar()
{
    // The tracker is the parent's child, not the bar's, so the bar deletes it itself; the QPointer
    // is null once the parent has already deleted it.
    delete m_tracker;
}

bool CSplitterBar::Create(const QRect& rect, QWidget* parent, int id, bool visible)
{
    if (!parent)
        return false;
    QRect bar = rect;
    // A square rect counts as horizontal, because only a strictly narrower width makes the bar
    // vertical.
    if (rect.width() < rect.height()) {
        m_nType = kVertical;
        bar.setWidth(kThickness);
        setCursor(Qt::SizeHorCursor);
    } else {
        m_nType = kHorizontal;
        bar.setHeight(kThickness);
        setCursor(Qt::SizeVerCursor);
    }
    setParent(parent);
    setGeometry(bar);
    SetDlgCtrlID(this, id);
    if (visible)
        show();
    // With before and after both 0 and the bar's own centre, min and max both equal that centre,
    // so every drag ends where it began until the owner sets a range.
    SetRange(0, 0, -1);
    return true;
}

int CSplitterBar::Centre() const
{
    const QRect bar = geometry();
    // Equals left + width/2 rounded down: a bar at x 100, 3 pixels wide, has centre (100+100+3)/2
    // = 101.
    return m_nType == kVertical ? (bar.left() + bar.left() + bar.width()) / 2
                                : (bar.top() + bar.top() + bar.height()) / 2;
}

void CSplitterBar::SetRange(int before, int after, int centre)
{
    if (centre < 0)
        centre = Centre();
    m_nMinPos = centre - before;
    m_nMaxPos = centre + after;
}

void CSplitterBar::ResizeControl(QWidget* window, int amount, int mode)
{
    if (!window || !window->parentWidget())
        return;
    QRect area = window->geometry();
    if (mode == kMoveRightEdge)
        area.setRight(area.right() + amount);
    else if (mode == kMoveLeftEdge)
        area.setLeft(area.left() - amount);
    else
        return;
    window->setGeometry(area);
    window->update();
}

void CSplitterBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect client = rect();
    const QPalette& colours = palette();
    // A raised 3D frame: light top-left, shadow bottom-right.
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(client.topLeft(), client.topRight());
    painter.drawLine(client.topLeft(), client.bottomLeft());
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(client.bottomLeft(), client.bottomRight());
    painter.drawLine(client.topRight(), client.bottomRight());

    const QRect inner = client.adjusted(1, 1, -1, -1);
    if (inner.isEmpty())
        return;
    painter.setPen(QPen(kLineColour, 1));
    painter.setBrush(kFaceColour);
    painter.drawRect(inner.adjusted(0, 0, -1, -1));
}

void CSplitterBar::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_bDragging = true;
    // The drag starts from the bar's centre rather than the press point, so the tracker's first
    // place and the delta's origin match the bar.
    const QPoint centre = mapToGlobal(QPoint(width() / 2, height() / 2));
    m_nPosX = centre.x();
    m_nPosY = centre.y();
    m_nStartPos = m_nType == kVertical ? m_nPosX : m_nPosY;
    DrawTracker(m_nPosX, m_nPosY);
}

void CSplitterBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging && parentWidget()) {
        DrawTracker(m_nPosX, m_nPosY);  // erase at the old place
        QWidget* parent = parentWidget();
        // The limits are in parent coordinates, so the pointer is clamped there and then stored in
        // screen coordinates.
        QPoint pos = parent->mapFromGlobal(event->globalPosition().toPoint());
        pos.setX(Limit(pos.x(), m_nMinPos, m_nMaxPos));
        // Both axes are clamped to the same limits, but only the axis the bar moves along is used
        // later.
        pos.setY(Limit(pos.y(), m_nMinPos, m_nMaxPos));
        const QPoint screen = parent->mapToGlobal(pos);
        m_nPosX = screen.x();
        m_nPosY = screen.y();
        DrawTracker(m_nPosX, m_nPosY);
    }
    QFrame::mouseMoveEvent(event);
}

void CSplitterBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bDragging && event->button() == Qt::LeftButton) {
        DrawTracker(m_nPosX, m_nPosY);  // erase
        m_bDragging = false;
        if (parentWidget()) {
            MoveBar();
            const int final = m_nType == kVertical ? m_nPosX : m_nPosY;
            // For example, a vertical bar dragged from screen x 500 to 460 emits -40.
            emit SplitterMoved(final - m_nStartPos);
        }
    }
    QFrame::mouseReleaseEvent(event);
}

void CSplitterBar::MoveBar()
{
    const QPoint pos = parentWidget()->mapFromGlobal(QPoint(m_nPosX, m_nPosY));
    if (m_nType == kVertical)
        move(pos.x() - width() / 2, y());
    else
        move(x(), pos.y() - height() / 2);
    update();
}

void CSplitterBar::DrawTracker(int screenX, int screenY)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const bool vertical = m_nType == kVertical;
    const QPoint pos = parent->mapFromGlobal(QPoint(screenX, screenY));
    // The bar's own extent along its length, two lines either side of pos.
    const QRect place = vertical ? QRect(pos.x() - 1, y(), 3, height()) : QRect(x(), pos.y() - 1, width(), 3);
    // A tracker still shown at this same place means this call is the erase that pairs with the
    // last draw.
    if (m_tracker && !m_tracker->isHidden() && m_tracker->geometry() == place) {
        m_tracker->hide();
        return;
    }
    if (!m_tracker)
        m_tracker = new TrackerLines(parent, vertical);
    m_tracker->setGeometry(place);
    m_tracker->raise();
    m_tracker->show();
}
