// The chart of the old oscilloscope: data, window operations and painting.
#include "oldscope/VirtualScope.h"

#include "controls/ColorRef.h"
#include "shell/core/LangText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

using vscope::ChartRect;

namespace {

QRect ToQRect(const ChartRect& r)
{
    // Converts edges to QRect's origin and size, e.g. {10, 20, 110, 70} becomes origin (10, 20)
    // with size 100x50.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QColor Colour(int colorRef)
{
    return ColorRefToQColor(colorRef);
}

QPen Pen(int colorRef, int width = 1)
{
    // With flat caps, a line is not extended past its end points.
    QPen pen(Colour(colorRef), width, Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The dots of a dotted 1-pixel line from (x0, y0) to (x1, y1), horizontal or vertical.
void AddDots(QPolygon& dots, int x0, int y0, int x1, int y1)
{
    // Puts a dot on every second pixel from the lower end upward, e.g. x from 0 to 4 gives 0, 2
    // and 4. Any line that is not horizontal is drawn as vertical at x0.
    if (y0 == y1) {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); x += 2)
            dots.append(QPoint(x, y0));
    } else {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); y += 2)
            dots.append(QPoint(x0, y));
    }
}

QString Value3(double value)
{
    // Three decimals, e.g. 0.5 shows as 0.500.
    return QString::asprintf("%.3f", value);
}

// Up to this much above a zoomed sample index still reads as that sample.
constexpr double kIndexTolerance = 0.000001;

}  // namespace

namespace oldchart {

ChartRect PlotArea(int width, int height, int left, int right, int top, int bottom)
{
    // A client smaller than its margins gives an empty rect rather than an inverted one, e.g.
    // width 50 with left 40 and right 30: right 20 is raised to 40.
    ChartRect plot{left, top, width - right, height - bottom};
    plot.right = std::max(plot.right, plot.left);
    plot.bottom = std::max(plot.bottom, plot.top);
    return plot;
}

int BalloonHeight(int lines)
{
    return vscope::ReadoutBoxHeight(lines);
}

ChartRect Balloon(int x, int y, int width, int clientRight, int lines)
{
    // The box starts 20 pixels below the point. If it would pass clientRight, it is moved left to
    // end there, e.g. x 500, width 200, clientRight 600 gives left 400.
    ChartRect box{x, y + 20, x + width, y + 20 + BalloonHeight(lines)};
    if (box.right > clientRight) {
        box.left = clientRight - width;
        box.right = clientRight;
    }
    return box;
}

vscope::Window WindowLength(const vscope::Window& window, int pointsPerDiv, int maxCount)
{
    // Ten divisions of pointsPerDiv samples each, and a value below 1 counts as 1, e.g. 50 gives
    // 500 samples.
    const int length = 10 * std::max(1, pointsPerDiv);
    vscope::Window result{window.first, window.first + length};
    // A window past the end moves back, but never before sample 0: a short
    // recording is drawn from time 0 with the rest of the window empty.
    if (result.last > maxCount) {
        // e.g. length 500 with 1200 samples moves to 700..1200, and with 300 samples to 0..500.
        const int first = std::max(0, maxCount - length);
        result = {first, first + length};
    }
    return result;
}

ChartRect ValueColumn(const ChartRect& plot, int clientWidth, int channel, int y, bool* alignRight)
{
    // Four label columns. Channel 0 sits in the inner half of the left margin and channel 2 in its
    // outer half; channels 1 and 3 take the inner and outer halves of the right margin. Each
    // column is 12 pixels tall around y. For example, with left 80, channel 0 spans 40..75 and
    // channel 2 spans 0..35.
    const int l = plot.left;
    const int r = plot.right;
    const int rightMargin = clientWidth - r;
    switch (channel) {
    case 0: *alignRight = true; return {l - l / 2, y - 6, l - 5, y + 6};
    case 1: *alignRight = false; return {r + 5, y - 6, r + rightMargin / 2, y + 6};
    case 2: *alignRight = true; return {0, y - 6, l - l / 2 - 5, y + 6};
    default: *alignRight = false; return {r + rightMargin / 2 + 5, y - 6, clientWidth, y + 6};
    }
}

}  // namespace oldchart

CVirtualScope::CVirtualScope(QWidget* parent)
    : CChartWidget(parent)
{
    // Mouse tracking delivers pointer moves even when no button is held.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    QFont chartFont = font();
    chartFont.setFamily(QStringLiteral("Arial"));
    chartFont.setPointSize(9);
    setFont(chartFont);
    // PlaceCursors runs here, in SetClientRect and on every resize.
    PlaceCursors();
}

CVirtualScope::~CVirtualScope() = default;

ChartRect CVirtualScope::PlotRect() const
{
    return oldchart::PlotArea(width(), height(), m_nLeftMargin, m_nRightMargin, m_nTopMargin, m_nBottomMargin);
}

int CVirtualScope::GetMaxPointCount() const
{
    // The largest sample count of any buffer, or 0 when every buffer is empty.
    int count = 0;
    for (const CChannelBuffer& channel : m_chan)
        count = std::max(count, channel.GetCount());
    return count;
}

void CVirtualScope::Redraw()
{
    ScheduleRepaint();
}

void CVirtualScope::SetClientRect(int width, int height)
{
    resize(width, height);
    PlaceCursors();
    Redraw();
}

void CVirtualScope::resizeEvent(QResizeEvent* event)
{
    CChartWidget::resizeEvent(event);
    PlaceCursors();
}

// --- window and ranges ------------------------------------------------------------

void CVirtualScope::SetWindowLength(int pointsPerDiv)
{
    // The window keeps its first sample and is set to ten divisions; WindowLength moves it back
    // when it runs past the end.
    const vscope::Window window = oldchart::WindowLength({m_nFirst, m_nLast}, pointsPerDiv, GetMaxPointCount());
    m_nFirst = window.first;
    m_nLast = window.last;
    Redraw();
}

void CVirtualScope::ShiftLeft(int n)
{
    // No bounds are applied: the window may move before sample 0 or past the end, and only its
    // length stays the same.
    m_nFirst -= n;
    m_nLast -= n;
    Redraw();
}

void CVirtualScope::ShiftRight(int n)
{
    m_nFirst += n;
    m_nLast += n;
    Redraw();
}

void CVirtualScope::SetFirst(int n)
{
    // The length is taken from the old window before m_nFirst changes, e.g. window 100..600 with
    // SetFirst(300) becomes 300..800.
    m_nLast = n + (m_nLast - m_nFirst);
    m_nFirst = n;
    Redraw();
}

void CVirtualScope::CenterChannel(int channel, double division)
{
    // channel is used as an index without a check.
    CenterRange(m_chan[channel], division);
    Redraw();
}

void CVirtualScope::MoveChannelUp(int channel)
{
    MoveRangeUp(m_chan[channel]);
    Redraw();
}

void CVirtualScope::MoveChannelDown(int channel)
{
    MoveRangeDown(m_chan[channel]);
    Redraw();
}

// --- painting ---------------------------------------------------------------------------

bool CVirtualScope::IsDrawn(int channel) const
{
    // A channel is drawn only when its buffer has samples and is visible. Curves, names, zoom
    // labels and the balloon all use this test.
    return m_chan[channel].GetCount() > 0 && m_chan[channel].m_bVisible;
}

std::pair<double, double> CVirtualScope::DrawRange(int channel) const
{
    const CChannelBuffer& c = m_chan[channel];
    // In zoom mode the curve is drawn against the buffer's saved range instead of its current one.
    return m_bZoomMode ? c.GetSavedRange() : c.GetRange();
}

CAxisMap CVirtualScope::TimeMap() const
{
    // Maps the fractional zoom window in zoom mode, or else the integer sample window, onto the
    // plot's left to right pixels.
    return m_bZoomMode ? CAxisMap(m_dZoomFirst, m_dZoomLast, m_rcPlot.left, m_rcPlot.right)
                       : CAxisMap(m_nFirst, m_nLast, m_rcPlot.left, m_rcPlot.right);
}

void CVirtualScope::DrawLabel(QPainter& painter, const ChartRect& rect, Qt::Alignment align, const QString& text)
{
    // The text is centred vertically and not clipped, so a long value may run past its column.
    painter.drawText(QRect(rect.left, rect.top, rect.Width(), rect.Height()), int(align | Qt::AlignVCenter) | Qt::TextDontClip,
                     text);
}

void CVirtualScope::DrawChart(QPainter& painter, const QRect& client, Target target)
{
    // The plot rect is recomputed on every draw and kept in m_rcPlot for the helpers below and for
    // the balloon.
    m_rcPlot = PlotRect();
    painter.setFont(font());
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.fillRect(client, Colour(m_crBack));

    // The curves end at the plot's edges: the margins are painted over them.
    painter.save();
    // The clip grows by one pixel to the right and down, so the plot's last column and row still
    // show the curve.
    painter.setClipRect(ToQRect(m_rcPlot).adjusted(0, 0, 1, 1));
    DrawCurves(painter);
    painter.restore();

    // The grid and labels are painted after the curves so they lie on top, and the cursors are
    // left out in zoom mode.
    if (m_bZoomMode)
        DrawZoomGrid(painter);
    else
        DrawGrid(painter);
    DrawChannelNames(painter, client);
    if (!m_bZoomMode)
        DrawCursors(painter);
    // The balloon and the rubber band are painted only for the screen target.
    if (m_bShowCoords && target == Target::Screen)
        DrawBalloon(painter, client);
    if (m_bBanding && target == Target::Screen)
        DrawRubberBand(painter);
}

void CVirtualScope::DrawTrace(QPainter& painter, int key, const CChannelBuffer& buffer, const CAxisMap& x,
                              const CAxisMap& y)
{
    // The slice entry is keyed by channel for a live curve and by 4 + channel for its compare
    // curve.
    chart::DrawSeries(painter, buffer.m_arrSamples, x, y, m_rcPlot.left, m_rcPlot.right, chart::TraceShape::Line,
                      &m_slices[key]);
}

void CVirtualScope::DrawCurves(QPainter& painter)
{
    const CAxisMap x = TimeMap();
    for (int channel = 0; channel < 4; ++channel) {
        if (!IsDrawn(channel))
            continue;
        const auto [low, high] = DrawRange(channel);
        // The low value maps to the bottom pixel and the high value to the top, so larger values
        // are drawn higher.
        const CAxisMap y(low, high, m_rcPlot.bottom, m_rcPlot.top);
        painter.setPen(Pen(m_chan[channel].m_crColour, m_nPenWidth));
        DrawTrace(painter, channel, m_chan[channel], x, y);
        // A compare curve shares its live channel's range, and shows only with it.
        const CChannelBuffer& compare = m_cmp[channel];
        if (m_bCompare && compare.GetCount() > 0) {
            painter.setPen(Pen(compare.m_crColour, m_nPenWidth));
            DrawTrace(painter, 4 + channel, compare, x, y);
        }
    }
}

void CVirtualScope::DrawGrid(QPainter& painter)
{
    const ChartRect& plot = m_rcPlot;
    QPolygon dots;
    for (const vscope::GridLine& line : vscope::TimeGridLines(m_nFirst, m_nLast)) {
        const int x = vscope::DataToPixelX(plot, m_nFirst, m_nLast, line.index);
        AddDots(dots, x, plot.top, x, plot.bottom);
        if (line.labelled) {
            // The inverse of the background: every colour bit is flipped, e.g. black 0x000000
            // gives white 0xFFFFFF.
            painter.setPen(Colour(~m_crBack & 0xFFFFFF));
            // The label is the time at this sample, e.g. index 500 with m_dTimePerPoint 0.02 shows
            // 10.000.
            DrawLabel(painter, {x - 30, plot.bottom + 6, x + 30, plot.bottom + 20}, Qt::AlignHCenter,
                      Value3(line.index * m_dTimePerPoint));
        }
    }
    const QList<int> rows = vscope::GridRowsY(plot);
    for (int y : rows)
        AddDots(dots, plot.left, y, plot.right, y);
    painter.setPen(Pen(kGridColour));
    painter.drawPoints(dots);
    // Every channel the old oscilloscope fills labels its scale, with samples
    // or without; one never scaled (an empty chart) has none to label.
    for (int channel = 0; channel < 3; ++channel) {
        const CChannelBuffer& c = m_chan[channel];
        // Skips a channel whose high is not above its low, which also holds when either value is
        // NaN.
        if (!(c.m_dRangeHigh > c.m_dRangeLow))
            continue;
        painter.setPen(Colour(c.m_crColour));
        for (int k = 0; k < rows.size(); ++k) {
            bool right = false;
            const ChartRect column = oldchart::ValueColumn(plot, width(), channel, rows[k], &right);
            // Row k is labelled high - k*(high - low)/10, e.g. range 0..5 gives 5.000 at row 0 and
            // 4.500 at row 1.
            DrawLabel(painter, column, right ? Qt::AlignRight : Qt::AlignLeft,
                      Value3(c.m_dRangeHigh - k * (c.m_dRangeHigh - c.m_dRangeLow) * 0.1));
        }
    }
    painter.setPen(Pen(kGridColour));
    // The frame is drawn last, over the dots.
    painter.drawRect(ToQRect(plot));
}

void CVirtualScope::DrawZoomGrid(QPainter& painter)
{
    const ChartRect& plot = m_rcPlot;
    QPolygon dots;
    for (int index : vscope::ZoomGridLines(m_nFirst, m_nLast, m_dZoomFirst, m_dZoomLast)) {
        // Every zoom grid line gets a white time label.
        const int x = vscope::DataToPixelX(plot, m_dZoomFirst, m_dZoomLast, index);
        AddDots(dots, x, plot.top, x, plot.bottom);
        painter.setPen(Qt::white);
        DrawLabel(painter, {x - 30, plot.bottom + 6, x + 30, plot.bottom + 20}, Qt::AlignHCenter,
                  Value3(index * m_dTimePerPoint));
    }
    // The first shown channel draws the lines at its divisions; the others
    // label the same heights with their own values there.
    QList<int> ys;
    for (int channel = 0; channel < 4; ++channel) {
        if (!IsDrawn(channel))
            continue;
        const CChannelBuffer& c = m_chan[channel];
        QList<double> values;
        if (ys.isEmpty()) {
            const vscope::ZoomAxis axis =
                vscope::ZoomAxisOf(c.m_dRangeLow, c.m_dRangeHigh, c.m_dSavedLow, c.m_dSavedHigh);
            values = vscope::ZoomGridValues(axis, c.m_dSavedHigh);
            for (double v : values) {
                const int y = vscope::DataToPixelY(plot, c.m_dSavedLow, c.m_dSavedHigh, v);
                AddDots(dots, plot.left, y, plot.right, y);
                ys.append(y);
            }
            // When the first drawn channel gives no grid values, no channel gets labels.
            if (ys.isEmpty())
                break;
        } else {
            // Each further channel reads its own value at the shared pixel heights, using its own
            // saved range.
            for (int y : ys)
                values.append(vscope::PixelToDataY(plot, c.m_dSavedLow, c.m_dSavedHigh, y));
        }
        painter.setPen(Colour(c.m_crColour));
        for (qsizetype k = 0; k < ys.size(); ++k) {
            bool right = false;
            const ChartRect column = oldchart::ValueColumn(plot, width(), channel, ys[k], &right);
            DrawLabel(painter, column, right ? Qt::AlignRight : Qt::AlignLeft, Value3(values[k]));
        }
    }
    painter.setPen(Pen(kGridColour));
    painter.drawPoints(dots);
    painter.drawRect(ToQRect(plot));
}

void CVirtualScope::DrawChannelNames(QPainter& painter, const QRect& client)
{
    const int l = 0;
    const int t = 0;
    const int r = client.width();
    const int b = client.height();
    const int lm = m_nLeftMargin;
    const int rm = m_nRightMargin;
    // Names sit at the four corners: channel 0 top-left, 1 top-right, 2 bottom-left, 3
    // bottom-right, each spanning twice its side margin.
    const struct {
        ChartRect rect;
        Qt::Alignment align;
    } places[4] = {
        {{l, t + 10, l + 2 * lm, t + 25}, Qt::AlignHCenter},
        {{r - 2 * rm, t + 10, r, t + 25}, Qt::AlignHCenter},
        {{l + 5, b - 17, l + 2 * lm + 5, b - 5}, Qt::AlignLeft},
        {{r - 2 * rm - 5, b - 17, r - 5, b - 5}, Qt::AlignRight},
    };
    for (int channel = 0; channel < 4; ++channel) {
        if (!IsDrawn(channel))
            continue;
        painter.setPen(Colour(m_chan[channel].m_crColour));
        DrawLabel(painter, places[channel].rect, places[channel].align, m_chan[channel].m_strName);
    }
}

void CVirtualScope::DrawCursors(QPainter& painter)
{
    const ChartRect& plot = m_rcPlot;
    const auto box = [&](const ChartRect& rect, int colour, const char* letter) {
        painter.setPen(Pen(colour));
        painter.drawRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
        DrawLabel(painter, rect, Qt::AlignHCenter, QString::fromLatin1(letter));
    };
    // Vertical mode draws columns at m_nCursorX1 (A) and m_nCursorX2 (B), each with a lettered box
    // above the plot. Any mode other than vertical or horizontal draws no cursors.
    if (m_nCursorMode == vscope::kCursorVertical) {
        for (const auto& [x, colour, letter] : {std::tuple{m_nCursorX1, kCursorAColour, "A"},
                                                std::tuple{m_nCursorX2, kCursorBColour, "B"}}) {
            box({x - 5, plot.top - 18, x + 5, plot.top - 1}, colour, letter);
            painter.setPen(Pen(colour, 2));
            painter.drawLine(x, plot.top, x, plot.bottom);
        }
    } else if (m_nCursorMode == vscope::kCursorHorizontal) {
        // Horizontal mode draws A at m_nCursorY2 and B at m_nCursorY1, with the boxes just right
        // of the plot.
        for (const auto& [y, colour, letter] : {std::tuple{m_nCursorY2, kCursorAColour, "A"},
                                                std::tuple{m_nCursorY1, kCursorBColour, "B"}}) {
            box({plot.right + 1, y - 8, plot.right + 11, y + 9}, colour, letter);
            painter.setPen(Pen(colour, 2));
            painter.drawLine(plot.left, y, plot.right, y);
        }
    }
}

void CVirtualScope::DrawMarker(QPainter& painter, int x, int y)
{
    painter.setPen(Pen(kMarkerColour));
    // The marker is an X of two diagonals reaching 5 pixels each way from the centre.
    painter.drawLine(x, y, x - 5, y - 5);
    painter.drawLine(x, y, x + 5, y - 5);
    painter.drawLine(x, y, x - 5, y + 5);
    painter.drawLine(x, y, x + 5, y + 5);
}

void CVirtualScope::DrawBalloon(QPainter& painter, const QRect& client)
{
    const ChartRect& plot = m_rcPlot;
    const QPoint mouse = m_ptMouse;
    // A pointer on the plot's edge counts as inside.
    if (!(plot.left <= mouse.x() && mouse.x() <= plot.right && plot.top <= mouse.y() && mouse.y() <= plot.bottom))
        return;
    const int count = GetMaxPointCount();
    int t = 0;
    // The pointer maps to a fractional index, rounded to the nearest sample. The balloon shows
    // only from that sample up to half a step past it, e.g. 3.3 gives t 3, while 3.7 rounds to 4,
    // which lies 0.3 above it, so no balloon.
    if (m_bZoomMode) {
        const double x = vscope::PixelToDataX(plot, m_dZoomFirst, m_dZoomLast, mouse.x());
        t = vscope::TruncToInt(x + 0.5);
        if (t < 0 || t >= count || t - x > kIndexTolerance)
            return;
    } else {
        // Unzoomed, the index must be a recorded sample that lies before m_nLast.
        t = vscope::PixelToDataXInt(plot, m_nFirst, m_nLast, mouse.x());
        if (t < 0 || t >= std::min(m_nLast, count))
            return;
    }
    const double x0 = m_bZoomMode ? m_dZoomFirst : m_nFirst;
    const double x1 = m_bZoomMode ? m_dZoomLast : m_nLast;
    QStringList labels;
    QStringList values;
    BalloonLines(t, &labels, &values);
    // A marker on each curve that has a sample there.
    for (int channel = 0; channel < 4; ++channel) {
        if (!IsDrawn(channel))
            continue;
        const auto [low, high] = DrawRange(channel);
        // Markers go on the live curve and, in compare mode, on its compare curve, both placed
        // with the live channel's range. A curve with no sample at t gets no marker.
        for (const CChannelBuffer* curve : {&m_chan[channel], m_bCompare ? &m_cmp[channel] : nullptr})
            if (const std::optional<double> value = curve ? curve->Sample(t) : std::nullopt)
                DrawMarker(painter, vscope::DataToPixelX(plot, x0, x1, t),
                           vscope::DataToPixelY(plot, low, high, *value));
    }

    // Six pixels a character, as the balloon is laid out, or the text's own
    // width where that is wider (Chinese names).
    const QFontMetrics metrics(painter.font());
    int labelWidth = 0;
    int valueWidth = 0;
    for (QString& text : labels) {
        text = text.trimmed();
        // e.g. a 5-character label needs max(6*(5+3) = 48, its advance + 4) pixels.
        labelWidth = std::max({labelWidth, 6 * int(text.size() + 3), metrics.horizontalAdvance(text) + 4});
    }
    for (QString& text : values) {
        text = text.trimmed();
        valueWidth = std::max({valueWidth, 6 * int(text.size() + 2), metrics.horizontalAdvance(text) + 6});
    }
    const int lines = int(labels.size());
    ChartRect box = oldchart::Balloon(mouse.x(), mouse.y(), labelWidth + valueWidth, client.width(), lines);
    // Lines as tall as the font needs (Chinese names come from a taller font).
    const int lineHeight = std::max(12, metrics.height());
    // The box grows to hold 5 pixels of top padding, the lines and 3 pixels below, e.g. 3 lines of
    // 14 pixels need top + 50.
    box.bottom = std::max(box.bottom, box.top + 5 + lines * lineHeight + 3);
    painter.setPen(Pen(0x000000));
    painter.setBrush(Colour(kBalloonColour));
    painter.drawRoundedRect(QRect(box.left, box.top, box.Width(), box.Height()), 4, 4);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < lines; ++i) {
        const int top = box.top + 5 + i * lineHeight;
        // Labels are right-aligned in their column, and values are left-aligned 2 pixels past it.
        DrawLabel(painter, {box.left, top, box.left + labelWidth, top + lineHeight}, Qt::AlignRight, labels[i]);
        DrawLabel(painter, {box.left + labelWidth + 2, top, box.right, top + lineHeight}, Qt::AlignLeft, values[i]);
    }
}

// The first line holds the time, read from a different key in zoom mode. Every text ends in \r\n,
// which DrawBalloon trims before measuring.
void CVirtualScope::BalloonLines(int t, QStringList* labels, QStringList* values) const
{
    *labels = {GetLangString(m_bZoomMode ? QStringLiteral("IDS_VirtualScope_2")
                                         : QStringLiteral("IDS_VirtualScope_1"))};
    *values = {QString::asprintf("%.3f\r\n", t * m_dTimePerPoint)};
    for (int channel = 0; channel < 4; ++channel) {
        if (!IsDrawn(channel))
            continue;
        // Past a channel's end (a shorter channel, a shorter compare
        // recording) there is no value: "--", and no difference.
        const std::optional<double> live = m_chan[channel].Sample(t);
        // Each drawn channel adds one line, plus one for its compare curve in compare mode, so
        // labels and values always have the same count.
        labels->append(m_chan[channel].m_strName + QStringLiteral(":\r\n"));
        values->append(vscope::ReadoutValue(live) + QStringLiteral("\r\n"));
        if (m_bCompare) {
            const std::optional<double> compare = m_cmp[channel].Sample(t);
            labels->append(m_cmp[channel].m_strName + QStringLiteral(":\r\n"));
            values->append(vscope::CompareReadout(compare, live) + QStringLiteral("\r\n"));
        }
    }
}

void CVirtualScope::DrawRubberBand(QPainter& painter)
{
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    // normalized keeps the size positive for a band dragged up or to the left.
    painter.drawRect(m_rcBand.normalized());
}
