/*
 * Draws a chart widget: curves over a decade frequency axis, each with its own linear value axis.
 * m_geometry maps values to pixels and holds the zoom. m_mutex guards the series list against
 * AddPoint, removal and the painting that walks the points. DrawChart paints the frame, grid, axes
 * and curves, then either the live cursor overlays or, for a picture, readouts fixed at the
 * points. The left drag zooms to a box, the right click resets the zoom, the wheel zooms, and
 * mouse moves drive the readout.
 */
#include "tuning/CurveChart.h"

#include "controls/BitmapWriter.h"
#include "controls/ColorRef.h"
#include "shell/core/ControlId.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAxisStroke = 4;        // the short strokes at an axis's ends and ticks
constexpr int kCrossSize = 5;         // the read-out's cross: +-5 pixels
constexpr int kMarkExtraRadius = 4;   // a marked point's disc: point size + 4
constexpr int kReadoutWidth = 100;
constexpr int kReadoutLineHeight = 15;
// Colour of the vertical cursor line, a colour reference like the series colours.
constexpr int kCursorLineColour = 0x00C800C8;

QColor Colour(int colorRef)
{
    return ColorRefToQColor(colorRef);
}

QColor Inverse(int colorRef)
{
    // The XOR flips the three low colour bytes, e.g. 0x00000000 becomes 0x00FFFFFF, so marks and
    // readout boxes stand out against the colour they are drawn on.
    return Colour(colorRef ^ 0x00FFFFFF);
}

QPoint Clamped(const ChartRect& r, int x, int y)
{
    // Right and bottom are exclusive: a point at x = right + 20 is drawn at right - 1.
    return QPoint(std::clamp(x, r.left, r.right - 1), std::clamp(y, r.top, r.bottom - 1));
}

QRect ToQRect(const ChartRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

CCurveChart::CCurveChart(QWidget* parent) : CChartWidget(parent)
{
    SetDlgCtrlID(this, kControlId);
    // Tracking delivers moves with no button pressed, which the cursor readout and line need.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::ArrowCursor);
    // DrawChart fills the whole client area first, so Qt need not erase it before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The geometry is sized at construction so it holds a size before the first resize event.
    m_geometry.Resize(width(), height());
}

CCurveChart::~CCurveChart() = default;

std::vector<const CCurveSeries*> CCurveChart::SeriesList() const
{
    // Raw pointers into m_arrSeries; they stay valid only until that series is removed.
    std::vector<const CCurveSeries*> list;
    for (const auto& s : m_arrSeries)
        list.push_back(s.get());
    return list;
}

int CCurveChart::AddSeries(const QString& name, const QString& xLabel, const QString& yLabel, int crColour,
                           int pointSize, float yMin, float yStep)
{
    // An empty or duplicate name gives -1; otherwise the result is the new count, e.g. 2 after the
    // second series.
    if (name.isEmpty() || FindSeries(name))
        return -1;
    auto series = std::make_unique<CCurveSeries>();
    series->m_strName = name;
    series->m_strXLabel = xLabel;
    series->m_strYLabel = yLabel;
    series->m_crColour = crColour;
    series->m_nPointSize = pointSize;
    series->m_fYMin = yMin;
    series->m_fYStep = yStep;
    // Each new series takes the chart's current setting, so a SetShowCoordinates call also holds
    // for series added later.
    series->m_bShowCoordinates = m_bShowCoordinates;
    {
        QMutexLocker lock(&m_mutex);
        m_arrSeries.push_back(std::move(series));
    }
    RecalcLayout();
    return GetSeriesCount();
}

int CCurveChart::AddPoint(const QString& name, float x, float y, int marked)
{
    // Returns 1 when the named series took the point and 0 for an empty or unknown name. Nothing
    // repaints here, so the point shows at the next paint, in the order added.
    if (name.isEmpty())
        return 0;
    QMutexLocker lock(&m_mutex);
    for (const auto& s : m_arrSeries) {
        if (s->m_strName == name) {
            CurvePoint p;
            p.x = x;
            p.y = y;
            p.bMarked = marked;
            s->m_points.push_back(p);
            return 1;
        }
    }
    return 0;
}

CCurveSeries* CCurveChart::FindSeries(const QString& name) const
{
    for (const auto& s : m_arrSeries) {
        if (s->m_strName == name)
            return s.get();
    }
    return nullptr;
}

int CCurveChart::RemoveSeries(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    const auto it = std::find_if(m_arrSeries.begin(), m_arrSeries.end(),
                                 [&](const auto& s) { return s->m_strName == name; });
    if (it == m_arrSeries.end())
        return 0;
    // Only the first series with the name goes; unlike AddSeries, no layout or repaint follows.
    m_arrSeries.erase(it);
    return 1;
}

void CCurveChart::RemoveAllSeries()
{
    QMutexLocker lock(&m_mutex);
    m_arrSeries.clear();
}

void CCurveChart::RecalcLayout()
{
    m_geometry.RecalcLayout(SeriesList());
    // With no series there is nothing beyond the frame to show, so no repaint is scheduled.
    if (!m_arrSeries.empty())
        ScheduleRepaint();
}

void CCurveChart::ResetZoom()
{
    m_geometry.ResetZoom();
    ScheduleRepaint();
}

void CCurveChart::SetShowCoordinates(bool show)
{
    // Holds for existing and later series alike; no repaint follows, so the change shows at the
    // next paint.
    m_bShowCoordinates = show;
    for (const auto& s : m_arrSeries)
        s->m_bShowCoordinates = show;
}

// --- painting ---------------------------------------------------------------------------

void CCurveChart::DrawChart(QPainter& painter, const QRect& client, Target target)
{
    // The picture target gets readouts fixed at each answered point instead of the cursor box,
    // cursor line and zoom box.
    const bool picture = target == Target::Picture;
    painter.fillRect(client, palette().window());
    DrawBackground(painter);
    // With no series only the frame and the empty plot are painted.
    if (m_arrSeries.empty())
        return;
    DrawAxes(painter);
    DrawCurves(painter);
    if (picture) {
        DrawFixedReadouts(painter);
        return;
    }
    DrawCursorReadout(painter);
    DrawCursorLine(painter);
    DrawZoomBox(painter);
}

void CCurveChart::DrawBackground(QPainter& painter)
{
    const CCurveChartGeometry& g = m_geometry;
    // The etched frame of the client area, 5 pixels in.
    const QRect frame = rect().adjusted(5, 5, -5, -5);
    painter.setPen(QPen(palette().dark().color(), 1));
    // A stroked QRect covers one pixel more than its size, hence the -1 adjustments; the dark and
    // the light rectangle, one pixel apart, give the etched frame.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(palette().light().color(), 1));
    painter.drawRect(frame.adjusted(1, 1, -1, -1).adjusted(0, 0, -1, -1));
    painter.fillRect(frame.adjusted(2, 2, -2, -2), Colour(m_crBackground));

    const QRect plot = ToQRect(g.m_rcPlot);
    // The plot border is 3 pixels wide in the grid colour, filled with the background.
    painter.setPen(QPen(Colour(m_crGrid), 3));
    painter.setBrush(Colour(m_crBackground));
    painter.drawRect(plot);
    painter.setBrush(Qt::NoBrush);

    painter.setPen(QPen(Colour(m_crGrid), 1, Qt::DotLine));
    const ChartRect& p = g.m_rcPlot;
    // Decade lines, their x held inside the plot.
    for (int i = 1; i < g.m_nXDivisions; ++i) {
        const int x = std::clamp(static_cast<int>(g.DecadeX(i)), p.left, p.right - 1);
        painter.drawLine(x, p.top, x, p.bottom - 1);
    }
    // Minor lines at 2..9 times each decade, only where strictly inside the plot.
    for (int d = 0; d < g.m_nXDivisions; ++d) {
        for (int k = 1; k <= 10; ++k) {
            // k = 1..10 spans log10 0..1 within decade d, e.g. k = 2 lies 0.301 of a decade in.
            // Lines on or past the plot's edges are skipped rather than clamped, so zoomed-out
            // lines do not pile up on the border.
            const int x = static_cast<int>(g.DecadeX(d + std::log10(static_cast<double>(k))));
            if (x > p.left && x < p.right - 1)
                painter.drawLine(x, p.top, x, p.bottom - 1);
        }
    }
    // Horizontal lines, y held inside the plot.
    for (int j = 1; j < g.m_nYDivisions; ++j) {
        const int y = std::clamp(static_cast<int>(g.GridY(j)), p.top, p.bottom - 1);
        painter.drawLine(p.left, y, p.right - 1, y);
    }
}

namespace {

QFont AxisFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    return font;
}

// The box of text drawn from (x, baseline).
QRect TextBox(const QFontMetrics& metrics, int x, int baseline, const QString& text)
{
    // The top is baseline minus ascent; the height is ascent plus descent, without leading.
    return QRect(x, baseline - metrics.ascent(), metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
}

constexpr int kFrameInset = 7;   // the etched frame, 5 pixels in and 2 wide
constexpr int kTitleGap = 12;    // between two titles of one row

}  // namespace

QRect CCurveChart::FrameInside() const
{
    return rect().adjusted(kFrameInset, kFrameInset, -kFrameInset, -kFrameInset);
}

std::vector<CCurveChart::AxisText> CCurveChart::AxisTexts() const
{
    const CCurveChartGeometry& g = m_geometry;
    const ChartRect& p = g.m_rcPlot;
    const ChartRect& r = g.m_rcRange;
    const QFontMetrics metrics(AxisFont());
    const int textHeight = metrics.height();
    const QRect inside = FrameInside();
    std::vector<AxisText> texts;
    std::vector<AxisText> titles;  // the value axes' titles, outermost axis first
    int valueAxisX = p.left;
    int frequencyAxisY = p.bottom;
    for (const auto& s : m_arrSeries) {
        if (!s->m_bVisible)
            continue;
        if (s->m_bDrawYAxis) {
            // Each further value axis stands kAxisSpace further left, the first one kAxisSpace
            // left of the plot.
            valueAxisX -= CCurveChartGeometry::kAxisSpace;
            const int x = valueAxisX;
            // The axes stand closer together than their titles with units are
            // wide: the titles share one row above the plot, each as near its
            // axis as the row allows.
            const int width = metrics.horizontalAdvance(s->m_strYLabel);
            // Inserting at the front orders the titles outermost axis first, which the row layout
            // below needs.
            titles.insert(titles.begin(), {TextBox(metrics, x - width / 2, 0, s->m_strYLabel), s->m_strYLabel,
                                           s->m_crColour, true});
            for (int j = 0; j <= g.m_nYDivisions; ++j) {
                // j = 0 is the range's bottom and j = m_nYDivisions its top: bottom 400, height
                // 300 and 6 divisions give y 300 at j = 2. The range can be larger than the plot
                // when zoomed.
                const int y = static_cast<int>(r.bottom - static_cast<double>(r.Height()) * j / g.m_nYDivisions);
                if (y < p.top || y > p.bottom)
                    continue;  // the range's edges and lines zoomed out of the plot
                // The label is m_fYMin + j * m_fYStep, e.g. -40 + 2 * 20 = "0"; fractional values
                // are rounded.
                const QString text = QString::asprintf("%0.0f", s->m_fYMin + j * s->m_fYStep);
                // The label ends one pixel left of the tick stroke; a baseline a third of a line
                // below the tick roughly centres it.
                texts.push_back({TextBox(metrics, x - kAxisStroke - 1 - metrics.horizontalAdvance(text),
                                         y + textHeight / 3, text),
                                 text, s->m_crColour, false});
            }
        }
        if (s->m_bDrawXAxis) {
            frequencyAxisY += CCurveChartGeometry::kAxisSpace;
            // Each frequency axis stands kAxisSpace lower, the first 2 pixels below the plot.
            const int y = frequencyAxisY - CCurveChartGeometry::kAxisSpace + 2;
            for (int d = 0; d <= g.m_nXDivisions; ++d) {
                const int x = static_cast<int>(g.DecadeX(d));
                if (x < p.left || x > p.right)
                    continue;  // the range's edges zoomed out of the plot
                // Decade d is labelled 10^d, e.g. d = 3 gives FormatFrequencyLabel(1000).
                const QString text = FormatFrequencyLabel(std::pow(10.0, d));
                texts.push_back({TextBox(metrics, x - metrics.horizontalAdvance(text) / 2,
                                         y + kAxisStroke + textHeight, text),
                                 text, s->m_crColour, false});
            }
            // Below the tick labels, in the middle of the axis: never on the
            // value axes' lowest labels at its left end.
            const int width = metrics.horizontalAdvance(s->m_strXLabel);
            // Centred under the plot, but its left edge stays at least 2 pixels inside the frame.
            const int x = std::max(inside.left() + 2, (p.left + p.right) / 2 - width / 2);
            texts.push_back({TextBox(metrics, x, y + kAxisStroke + 2 * textHeight, s->m_strXLabel), s->m_strXLabel,
                             s->m_crColour, true});
        }
    }
    // The row of value-axis titles: above the highest tick labels (which
    // stand half a line above the plot's top), its top inside the frame; each
    // title right of the one before.
    const int highestLabelTop = p.top + textHeight / 3 - metrics.ascent();
    // When the space above the plot is too small, the frame's top wins and the titles may overlap
    // the highest labels.
    const int baseline =
        std::max(highestLabelTop - 2 - metrics.descent(), inside.top() + 2 + metrics.ascent());
    int next = inside.left() + 2;
    for (AxisText& t : titles) {
        // A title is centred on its axis unless that would overlap the title before it plus
        // kTitleGap; then it moves right.
        const int x = std::max(next, t.box.left());
        t.box.moveTo(x, baseline - metrics.ascent());
        next = t.box.right() + 1 + kTitleGap;
        texts.push_back(t);
    }
    return texts;
}

void CCurveChart::DrawAxes(QPainter& painter)
{
    const CCurveChartGeometry& g = m_geometry;
    const ChartRect& p = g.m_rcPlot;
    const ChartRect& r = g.m_rcRange;
    painter.setFont(AxisFont());
    int valueAxisX = p.left;
    int frequencyAxisY = p.bottom;
    // The same walk as AxisTexts, which places the labels for these lines.
    for (const auto& s : m_arrSeries) {
        if (!s->m_bVisible)
            continue;
        painter.setPen(QPen(Colour(s->m_crColour), 1));
        if (s->m_bDrawYAxis) {
            valueAxisX -= CCurveChartGeometry::kAxisSpace;
            const int x = valueAxisX;
            painter.drawLine(x, p.top, x, p.bottom - 1);
            painter.drawLine(x - kAxisStroke, p.top, x + kAxisStroke, p.top);
            painter.drawLine(x - kAxisStroke, p.bottom - 1, x + kAxisStroke, p.bottom - 1);
            for (int j = 0; j <= g.m_nYDivisions; ++j) {
                const int y = static_cast<int>(r.bottom - static_cast<double>(r.Height()) * j / g.m_nYDivisions);
                // Ticks zoomed out of the plot are not drawn.
                if (y >= p.top && y <= p.bottom)
                    painter.drawLine(x - kAxisStroke, y, x, y);
            }
        }
        if (s->m_bDrawXAxis) {
            frequencyAxisY += CCurveChartGeometry::kAxisSpace;
            const int y = frequencyAxisY - CCurveChartGeometry::kAxisSpace + 2;
            painter.drawLine(p.left, y, p.right - 1, y);
            painter.drawLine(p.left, y - kAxisStroke, p.left, y + kAxisStroke);
            painter.drawLine(p.right - 1, y - kAxisStroke, p.right - 1, y + kAxisStroke);
            for (int d = 0; d <= g.m_nXDivisions; ++d) {
                const int x = static_cast<int>(g.DecadeX(d));
                if (x >= p.left && x <= p.right)
                    painter.drawLine(x, y, x, y + kAxisStroke);
            }
        }
    }
    const QFontMetrics metrics(AxisFont());
    for (const AxisText& t : AxisTexts()) {
        painter.setPen(QPen(Colour(t.crColour), 1));
        // The baseline is the box's top plus ascent, undoing TextBox.
        painter.drawText(t.box.left(), t.box.top() + metrics.ascent(), t.text);
    }
}

void CCurveChart::DrawCurves(QPainter& painter)
{
    const CCurveChartGeometry& g = m_geometry;
    const ChartRect& plot = g.m_rcPlot;
    painter.save();
    // Lines and marks are clipped to the plot.
    painter.setClipRect(ToQRect(plot));
    // Held through the mapping, which writes px and py into the points for the readouts; it keeps
    // AddPoint from reallocating the vector meanwhile.
    QMutexLocker lock(&m_mutex);
    for (const auto& s : m_arrSeries) {
        if (!s->m_bVisible || s->m_points.empty())
            continue;
        const QColor colour = Colour(s->m_crColour);
        painter.setPen(QPen(colour, 1));
        QPainterPath path;
        std::vector<QPoint> marks;
        for (size_t i = 0; i < s->m_points.size(); ++i) {
            CurvePoint& point = s->m_points[i];
            point.px = g.MapX(point.x);
            point.py = g.MapY(point.y, s->m_fYMin, s->m_fYStep);
            const bool inside = plot.ContainsStrictly(point.px, point.py);
            // A jump of more than half the wrap span counts as a wrap: from 179 to -179 with span
            // 360, 358 > 180, so the line breaks rather than crossing the plot.
            const bool wrapped = i > 0 && s->m_fWrapSpan > 0 &&
                                 std::fabs(point.y - s->m_points[i - 1].y) > s->m_fWrapSpan / 2;
            if (i == 0 || !inside || wrapped) {
                // The first point, every point outside the plot and a point
                // past a wrap of the value only move the pen.
                path.moveTo(Clamped(plot, point.px, point.py));
            } else {
                // Only inside points draw; a point after an outside one draws from the clamped
                // edge position.
                path.lineTo(point.px, point.py);
            }
            // The first point is marked even outside the plot, at its clamped position; other
            // outside points are not.
            if (point.bMarked && (i == 0 || inside))
                marks.push_back(Clamped(plot, point.px, point.py));
        }
        painter.drawPath(path);
        if (m_bShowMarks) {
            // A point size of 2 gives a disc of radius 6.
            const int radius = s->m_nPointSize + kMarkExtraRadius;
            painter.setPen(QPen(Inverse(s->m_crColour), 1));
            painter.setBrush(Inverse(s->m_crColour));
            for (const QPoint& m : marks)
                painter.drawEllipse(m, radius, radius);
            painter.setBrush(Qt::NoBrush);
        }
    }
    painter.restore();
}

void CCurveChart::DrawCursorReadout(QPainter& painter)
{
    // Nothing shows until the mouse has moved over a chart with series.
    if (!m_bMouseMoved)
        return;
    struct Answer {
        const CCurveSeries* series;
        const CurvePoint* point;
    };
    std::vector<Answer> answers;
    QMutexLocker lock(&m_mutex);
    for (const auto& s : m_arrSeries) {
        if (!s->m_bVisible || !s->m_bShowCoordinates)
            continue;
        // The index FindPointUnderMouse gives for the mouse's x; negative means this series has no
        // answer.
        const int i = FindPointUnderMouse(s->m_points, m_ptMouse.x());
        if (i >= 0)
            answers.push_back({s.get(), &s->m_points[static_cast<size_t>(i)]});
    }
    if (answers.empty())
        return;
    const int n = static_cast<int>(answers.size());
    // The cross marks only the last answering series's point.
    const CurvePoint* last = answers.back().point;
    painter.setPen(QPen(Colour(m_crBackground), 1));
    painter.drawLine(last->px - kCrossSize, last->py, last->px + kCrossSize, last->py);
    painter.drawLine(last->px, last->py - kCrossSize, last->px, last->py + kCrossSize);

    // One line per answer plus the frequency line: two answers give 3 * 15 + 3 = 48 pixels, the
    // box standing above and right of the mouse.
    const int height = (n + 1) * kReadoutLineHeight + 3;
    const QRect box(m_ptMouse.x(), m_ptMouse.y() - height, kReadoutWidth, height);
    painter.setPen(QPen(Inverse(m_crBackground), 1));
    painter.setBrush(Inverse(m_crBackground));
    painter.drawRoundedRect(box, 4, 4);
    painter.setBrush(Qt::NoBrush);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    painter.setFont(font);
    // Bottom line: the frequency of the first answer; above it one line per series.
    const int labelWidth = kReadoutWidth / 2;
    auto line = [&](int row, const QString& label, const QString& value, const QColor& colour) {
        // Rows count up from the box's bottom, row 0 being the lowest.
        const QRect labelRect(box.left() + 2, box.bottom() - (row + 1) * kReadoutLineHeight, labelWidth - 2,
                              kReadoutLineHeight);
        const QRect valueRect(box.left() + labelWidth, labelRect.top(), labelWidth - 2, kReadoutLineHeight);
        painter.setPen(colour);
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.drawText(valueRect, Qt::AlignRight | Qt::AlignVCenter, value);
    };
    // The frequency comes from the first answer only; other series may answer with another point.
    line(0, answers.front().series->m_strXLabel + QLatin1Char(':'), QString::asprintf("%0.1f", answers.front().point->x),
         Colour(m_crBackground));
    // Answer i goes to row n - i, so with n = 2 the first answer is the top line.
    for (int i = 0; i < n; ++i)
        line(n - i, answers[static_cast<size_t>(i)].series->m_strYLabel + QLatin1Char(':'),
             QString::asprintf("%0.1f", answers[static_cast<size_t>(i)].point->y),
             Colour(answers[static_cast<size_t>(i)].series->m_crColour));
}

void CCurveChart::DrawCursorLine(QPainter& painter)
{
    if (!m_bMouseMoved)
        return;
    bool any = false;
    {
        QMutexLocker lock(&m_mutex);
        for (const auto& s : m_arrSeries)
            any = any || (s->m_bVisible && s->m_bShowCoordinates && FindPointUnderMouse(s->m_points, m_ptMouse.x()) >= 0);
    }
    if (!any)
        return;
    painter.setPen(QPen(Colour(kCursorLineColour), 1));
    // The line runs between fixed offsets from the widget's top and bottom, not the plot's edges.
    painter.drawLine(m_ptMouse.x(), 32, m_ptMouse.x(), height() - 20);
}

void CCurveChart::DrawZoomBox(QPainter& painter)
{
    if (!m_bDragging)
        return;
    painter.setPen(QPen(Inverse(m_crBackground), 1));
    painter.setBrush(Qt::NoBrush);
    // Normalized so a drag up or to the left still gives a valid rectangle.
    painter.drawRect(QRect(m_ptDragStart, m_ptMouse).normalized());
}

void CCurveChart::DrawFixedReadouts(QPainter& painter)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    painter.setFont(font);
    QMutexLocker lock(&m_mutex);
    for (const auto& s : m_arrSeries) {
        // Every answering series gets its own cross and box in its colour, rather than the shared
        // box.
        if (!s->m_bVisible || !s->m_bShowCoordinates || !m_bMouseMoved)
            continue;
        const int i = FindPointUnderMouse(s->m_points, m_ptMouse.x());
        if (i < 0)
            continue;
        const CurvePoint& p = s->m_points[static_cast<size_t>(i)];
        const QColor colour = Colour(s->m_crColour);
        painter.setPen(QPen(colour, 1));
        painter.drawLine(p.px - kCrossSize, p.py, p.px + kCrossSize, p.py);
        painter.drawLine(p.px, p.py - kCrossSize, p.px, p.py + kCrossSize);
        const QRect box(p.px, p.py - 30, kReadoutWidth, 30);
        painter.setBrush(Inverse(m_crBackground));
        painter.drawRoundedRect(box, 4, 4);
        painter.setBrush(Qt::NoBrush);
        // Two 15-pixel rows of the 30-pixel box: the value above, the frequency below.
        painter.drawText(box.adjusted(3, 0, -3, -15), Qt::AlignLeft | Qt::AlignVCenter,
                         s->m_strYLabel + QLatin1Char(':') + QString::asprintf("%0.1f", p.y));
        painter.drawText(box.adjusted(3, 15, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         s->m_strXLabel + QLatin1Char(':') + QString::asprintf("%0.1f", p.x));
    }
}

// --- input ------------------------------------------------------------------------------

void CCurveChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The geometry takes the new size before the layout is recomputed.
    m_geometry.Resize(width(), height());
    RecalcLayout();
}

void CCurveChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_ptDragStart = event->position().toPoint();
        // The drag box starts with no size.
        m_ptMouse = m_ptDragStart;
        m_bDragging = true;
    } else if (event->button() == Qt::RightButton) {
        ResetZoom();
    }
}

void CCurveChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_bDragging)
        return;
    m_bDragging = false;
    const QPoint release = event->position().toPoint();
    // The zoom takes the press and release points as given, in either order.
    m_geometry.ZoomToRect({m_ptDragStart.x(), m_ptDragStart.y()}, {release.x(), release.y()});
    update();
}

void CCurveChart::mouseMoveEvent(QMouseEvent* event)
{
    setFocus();  // so that the wheel reaches the chart
    // With no series the position is not kept, so no readout appears.
    if (m_arrSeries.empty())
        return;
    m_ptMouse = event->position().toPoint();
    m_bMouseMoved = true;
    update();
}

void CCurveChart::wheelEvent(QWheelEvent* event)
{
    if (m_arrSeries.empty())
        return;
    // The zoom centres on the last moved position, or the wheel event's own before any move.
    const QPoint at = m_bMouseMoved ? m_ptMouse : event->position().toPoint();
    // A repaint follows only when the geometry reports a change.
    if (m_geometry.Wheel(event->angleDelta().y(), {at.x(), at.y()}))
        update();
}
