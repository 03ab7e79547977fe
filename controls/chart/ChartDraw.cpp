#include "controls/chart/ChartDraw.h"

#include <QPainter>
#include <QLineF>
#include <QPen>
#include <QPolygonF>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart {

namespace {

// Adds a point unless it repeats the last one (a step's corner on a flat
// stretch).
void Add(QPolygonF& line, double x, double y)
{
    const QPointF point(x, ClampPixel(y));
    if (line.isEmpty() || line.constLast() != point)
        line.append(point);
}

void AddRaw(QPolygonF& line, const CSampleSeries& series, const CAxisMap& x, const CAxisMap& y,
            const CSampleSeries::Slice& slice, TraceShape shape)
{
    line.reserve(qsizetype(slice.rawEnd - slice.rawBegin) * (shape == TraceShape::Steps ? 2 : 1));
    double previousY = 0.0;
    for (std::size_t i = slice.rawBegin; i < slice.rawEnd; ++i) {
        const double px = ClampPixel(x.ToPixel(double(i)));
        const double py = y.ToPixel(series.At(i));
        if (shape == TraceShape::Steps && i > slice.rawBegin)
            Add(line, px, previousY);
        Add(line, px, py);
        previousY = py;
    }
}

// One vertical stroke per column from its minimum to its maximum, stretched to
// the previous column's last sample so that the trace stays joined. Strokes
// stand on the columns' centre lines: a point on a column border may light
// either column (the painter works in 1/64 pixel). Separate vertical lines
// are the painter's fastest one-pixel path, several times faster than a
// polyline with the joining lines between columns.
void AddColumns(QVector<QLineF>& strokes, const CAxisMap& y, const CSampleSeries::Slice& slice, int left)
{
    strokes.reserve(qsizetype(slice.columns.size()));
    bool joined = false;
    double previousLast = 0.0;
    for (const CSampleSeries::Column& column : slice.columns) {
        double low = column.min, high = column.max;
        if (joined) {
            low = std::min(low, previousLast);
            high = std::max(high, previousLast);
        }
        const double px = double(left) + column.column + 0.5;
        strokes.append(QLineF(px, ClampPixel(y.ToPixel(low)), px, ClampPixel(y.ToPixel(high))));
        previousLast = column.last;
        joined = true;
    }
}

// Draws vertical strokes with the painter's pen.
void DrawStrokes(QPainter& painter, const QVector<QLineF>& strokes)
{
    const QPen pen = painter.pen();
    const bool onePixel = pen.style() == Qt::SolidLine && pen.widthF() <= 1.0
        && !painter.testRenderHint(QPainter::Antialiasing) && painter.transform().type() <= QTransform::TxTranslate;
    if (!onePixel) {
        painter.drawLines(strokes);
        return;
    }
    // A one-pixel stroke is a one-pixel-wide rectangle of the rows the line
    // would light; the painter fills those about twice as fast as it strokes.
    // Neighbouring columns that light the same rows (a flat stretch, a bit
    // lane between its edges) become one wider rectangle.
    QVector<QRect> rects;
    rects.reserve(strokes.size());
    for (const QLineF& stroke : strokes) {
        const int top = int(std::floor(std::min(stroke.y1(), stroke.y2())));
        const int bottom = int(std::floor(std::max(stroke.y1(), stroke.y2())));
        const int x = int(std::floor(stroke.x1()));
        if (!rects.isEmpty()) {
            QRect& last = rects.last();
            if (last.top() == top && last.bottom() == bottom && last.right() + 1 == x) {
                last.setRight(x);
                continue;
            }
        }
        rects.append(QRect(x, top, 1, bottom - top + 1));
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.brush());
    painter.drawRects(rects);
    painter.restore();
}

}  // namespace

bool SummarizeColumns(const CSampleSeries& series, const CAxisMap& x, int left, int right, CSampleSeries::Slice* out)
{
    const qint64 columns = qint64(right) - left + 1;
    if (series.IsEmpty() || columns < 1 || columns > std::numeric_limits<int>::max()
        || x.Scale() != AxisScale::Linear || !(x.PixelsPerUnit() > 0.0)) {
        *out = CSampleSeries::Slice();
        return false;
    }
    const double perColumn = 1.0 / x.PixelsPerUnit();
    // Column px takes the samples whose x lies in px .. px + 1: the pixel the
    // painter lights for them when it draws a one-pixel line without
    // antialiasing.
    series.Summarize(x.ToValue(left), perColumn, int(columns), out);
    return !out->IsEmpty();
}

void DrawSlice(QPainter& painter, const CSampleSeries& series, const CSampleSeries::Slice& slice, const CAxisMap& x,
               const CAxisMap& y, int left, TraceShape shape)
{
    if (slice.IsEmpty())
        return;
    if (!slice.raw) {
        QVector<QLineF> strokes;
        AddColumns(strokes, y, slice, left);
        DrawStrokes(painter, strokes);
        return;
    }
    QPolygonF line;
    AddRaw(line, series, x, y, slice, shape);
    if (line.size() == 1)
        painter.drawPoint(line.constFirst());
    else
        painter.drawPolyline(line);
}

void DrawSeries(QPainter& painter, const CSampleSeries& series, const CAxisMap& x, const CAxisMap& y, int left,
                int right, TraceShape shape, CSampleSeries::Slice* scratch)
{
    CSampleSeries::Slice local;
    CSampleSeries::Slice& slice = scratch ? *scratch : local;
    if (SummarizeColumns(series, x, left, right, &slice))
        DrawSlice(painter, series, slice, x, y, left, shape);
}

QRect PlotRect(const QRect& client, const QMargins& margins)
{
    const int left = client.left() + margins.left();
    const int top = client.top() + margins.top();
    const int width = std::max(0, client.width() - margins.left() - margins.right());
    const int height = std::max(0, client.height() - margins.top() - margins.bottom());
    return QRect(left, top, width, height);
}

QRect ShiftInside(const QRect& box, const QRect& bounds)
{
    QRect moved = box;
    if (moved.right() > bounds.right())
        moved.moveRight(bounds.right());
    if (moved.bottom() > bounds.bottom())
        moved.moveBottom(bounds.bottom());
    if (moved.left() < bounds.left())
        moved.moveLeft(bounds.left());
    if (moved.top() < bounds.top())
        moved.moveTop(bounds.top());
    return moved;
}

}  // namespace chart
