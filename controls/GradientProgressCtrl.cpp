/*
 * Draws the progress bar as a row of outlined cells, one per value in the range. Each cell's
 * colour steps from m_crFrom towards m_crTo, and cells up to the current position are filled.
 * Cells computes the geometry and colours apart from any painter, and DrawSteps paints them
 * through a CMemoryDC.
 */
#include "controls/GradientProgressCtrl.h"

#include "controls/MemoryDC.h"

#include <QPaintEvent>
#include <QPainter>

CGradientProgressCtrl::CGradientProgressCtrl(QWidget* parent)
    : QProgressBar(parent)
{
    setTextVisible(false);
}

void CGradientProgressCtrl::SetRange(int lower, int upper)
{
    m_nRangeLower = lower;
    m_nRangeUpper = upper;
    // The position is reset to the start of the range, and no repaint is requested here.
    m_nCurPos = lower;
}

void CGradientProgressCtrl::SetPos(int pos)
{
    m_nCurPos = pos;
    update();
}

QRect CGradientProgressCtrl::BarRect(const QRect& client)
{
    return client.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
}

std::vector<GradientCell> CGradientProgressCtrl::Cells(const QRect& bar, int lower, int upper, int pos,
                                                        const QColor& from, const QColor& to)
{
    std::vector<GradientCell> cells;
    // Computed in 64 bits so that a wide int range cannot overflow. For example, lower 0 and upper
    // 9 give 10 cells.
    const qint64 count = qint64(upper) - lower + 1;
    if (count <= 0)
        return cells;
    // Continuing the example, a bar 200 pixels wide makes each cell 20 pixels wide. The colour
    // steps are a tenth of the difference, so the last cell reaches from + 9/10 of it and never
    // exactly to.
    const double width = double(bar.width()) / double(count);
    const double stepRed = double(to.red() - from.red()) / double(count);
    const double stepGreen = double(to.green() - from.green()) / double(count);
    const double stepBlue = double(to.blue() - from.blue()) / double(count);
    const int top = bar.top();
    const int bottom = bar.top() + bar.height();  // one past the last row

    cells.reserve(size_t(count));
    for (qint64 k = 0; k < count; ++k) {
        const int left = int(double(k) * width + bar.left());
        // For cell 1 with bar.left 0: left is 20 and right is 38. The outline is then 18 wide and
        // the fill 17 wide, which leaves a gap before the next cell.
        const int right = int(width + left - 2);  // one past the last column
        GradientCell cell;
        cell.outline = QRect(left, top, right - left, bottom - top);
        cell.fill = QRect(left, top, right - left - 1, bottom - top - 1);
        cell.colour = QColor(int(from.red() + double(k) * stepRed), int(from.green() + double(k) * stepGreen),
                             int(from.blue() + double(k) * stepBlue));
        // With lower 0 and pos 3, cells 0 to 3 are filled.
        cell.filled = pos >= lower + k;
        cells.push_back(cell);
    }
    return cells;
}

void CGradientProgressCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    CMemoryDC dc(&painter);
    DrawSteps(*dc, rect());
}

void CGradientProgressCtrl::DrawSteps(QPainter& painter, const QRect& client)
{
    // The bar rectangle is stored on every paint.
    m_rcBar = BarRect(client);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    for (const GradientCell& cell : Cells(m_rcBar, m_nRangeLower, m_nRangeUpper, m_nCurPos, m_crFrom, m_crTo)) {
        if (cell.outline.width() > 0 && cell.outline.height() > 0)
            painter.drawRect(cell.outline.adjusted(0, 0, -1, -1));  // a 1-pixel pen adds one pixel right and below
        if (cell.filled && !cell.fill.isEmpty())
            painter.fillRect(cell.fill, cell.colour);
    }
}
