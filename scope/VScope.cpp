// The chart of the new oscilloscope: data, window operations and painting.
#include "scope/VScope.h"

#include "controls/ColorRef.h"
#include "shell/core/LangText.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

using vscope::ChartRect;

namespace {

QRect ToQRect(const ChartRect& r)
{
    // ChartRect keeps right and bottom edges while QRect takes a size: left 10, right 110 becomes
    // width 100.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QColor Colour(int colorRef)
{
    return ColorRefToQColor(colorRef);
}

QPen Pen(int colorRef, int width = 1, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(Colour(colorRef), width, style);
    // Flat caps end a line at its end points instead of extending it by half the pen width.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The dots of a dotted 1-pixel line (every other pixel, as the grid has
// always been drawn) from (x0, y0) to (x1, y1), horizontal or vertical.
void AddDots(QPolygon& dots, int x0, int y0, int x1, int y1)
{
    // Equal y picks a horizontal run, and x1 then only bounds it; the end point is drawn only when
    // the distance is even: 0 to 5 gives 0, 2, 4.
    if (y0 == y1) {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); x += 2)
            dots.append(QPoint(x, y0));
    } else {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); y += 2)
            dots.append(QPoint(x0, y));
    }
}

}  // namespace

CVScope::CVScope(QWidget* parent)
    : CChartWidget(parent)
{
    // Pointer moves reach the widget without a pressed button, so the coordinate readout can
    // follow the mouse.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    QFont chartFont = font();
    chartFont.setFamily(QStringLiteral("Arial"));
    chartFont.setPointSize(9);
    setFont(chartFont);
}

CVScope::~CVScope() = default;

int CVScope::GetMaxPointCount() const
{
    int count = 0;
    for (const CChannelBuffer& channel : m_Channel)
        count = std::max(count, channel.GetCount());
    for (const CBitChannelBuffer& bits : m_BitChannel)
        count = std::max(count, bits.GetCount());
    return count;
}

void CVScope::Redraw()
{
    ScheduleRepaint();
}

// --- window and ranges ------------------------------------------------------------

void CVScope::SetWindow(int first, int last)
{
    // The bounds against the point count are decided in vscope::SetWindow; the widget only stores
    // the result.
    const vscope::Window window = vscope::SetWindow(first, last, GetMaxPointCount());
    m_nFirst = window.first;
    m_nLast = window.last;
    Redraw();
}

void CVScope::SetWindowLength(int pointsPerDiv, bool anchored)
{
    const vscope::Window window =
        vscope::SetWindowLength({m_nFirst, m_nLast}, pointsPerDiv, anchored, GetMaxPointCount());
    m_nFirst = window.first;
    m_nLast = window.last;
    Redraw();
}

void CVScope::SetWindowStart(int first)
{
    const vscope::Window window = vscope::SetWindowStart({m_nFirst, m_nLast}, first);
    m_nFirst = window.first;
    m_nLast = window.last;
    Redraw();
}

void CVScope::ShiftWindowLeft(int n)
{
    // Shifts move both ends by n with no limit against the point count here.
    m_nFirst -= n;
    m_nLast -= n;
    Redraw();
}

void CVScope::ShiftWindowRight(int n)
{
    m_nFirst += n;
    m_nLast += n;
    Redraw();
}

void CVScope::CenterChannel(CChannelBuffer& channel, double valuePerDivision)
{
    // Each range change is followed by Redraw so it shows at once.
    CenterRange(channel, valuePerDivision);
    Redraw();
}

void CVScope::MoveChannelUp(CChannelBuffer& channel)
{
    MoveRangeUp(channel);
    Redraw();
}

void CVScope::MoveChannelDown(CChannelBuffer& channel)
{
    MoveRangeDown(channel);
    Redraw();
}

// --- layout ---------------------------------------------------------------------------

QList<CVScope::Lane> CVScope::Lanes() const
{
    QList<Lane> lanes;
    // One lane per bit of each visible, non-empty bit buffer, A before B; a lane's place in this
    // list sets its row in the bit area.
    for (int channel = 0; channel < 2; ++channel) {
        const CBitChannelBuffer& bits = m_BitChannel[channel];
        if (bits.GetCount() <= 0 || !bits.m_bVisible)
            continue;
        for (int n = 0; n < bits.CountBits(); ++n)
            lanes.append({channel, n});
    }
    return lanes;
}

int CVScope::LaneCount() const
{
    return int(Lanes().size());
}

vscope::Layout CVScope::CurrentLayout() const
{
    // The layout depends on the lane count, so showing or hiding a bit buffer resizes the plot.
    return vscope::ComputeLayout(width(), height(), LaneCount());
}

bool CVScope::IsDrawn(int channel) const
{
    return m_Channel[channel].GetCount() > 0 && m_Channel[channel].m_bVisible;
}

std::pair<double, double> CVScope::DrawRange(int channel) const
{
    const CChannelBuffer& c = m_Channel[channel];
    // While zoomed, traces use the saved ranges; otherwise the current ones.
    return m_bZoom ? std::make_pair(c.m_dSavedLow, c.m_dSavedHigh) : std::make_pair(c.m_dRangeLow, c.m_dRangeHigh);
}

int CVScope::IndexToX(double index) const
{
    // Zoom maps fractional bounds; otherwise the integer window maps indices to pixels.
    return m_bZoom ? vscope::DataToPixelX(m_rcPlot, m_dZoomFirst, m_dZoomLast, index)
                   : vscope::DataToPixelX(m_rcPlot, m_nFirst, m_nLast, index);
}

CAxisMap CVScope::TimeMap() const
{
    return m_bZoom ? CAxisMap(m_dZoomFirst, m_dZoomLast, m_rcPlot.left, m_rcPlot.right)
                   : CAxisMap(m_nFirst, m_nLast, m_rcPlot.left, m_rcPlot.right);
}

// --- painting ---------------------------------------------------------------------------

void CVScope::DrawLabel(QPainter& painter, const ChartRect& rect, Qt::Alignment align, const QString& text)
{
    // Laid-out texts are kept: the same labels come back paint after paint.
    if (m_labelFont != painter.font() || m_labels.size() > 1024) {
        // Sizes depend on the font, so a new font empties the cache; the 1024 limit keeps its size
        // bounded.
        m_labels.clear();
        m_labelFont = painter.font();
    }
    auto it = m_labels.find(text);
    if (it == m_labels.end()) {
        QStaticText label(text);
        label.setTextFormat(Qt::PlainText);
        // The text is laid out once for this font, untransformed, and reused on later paints.
        label.prepare(QTransform(), painter.font());
        it = m_labels.insert(text, label);
    }
    const QSizeF size = it->size();
    double x = rect.left;
    // Right alignment wins over centring; text is placed at rect.top, and the rect's bottom is not
    // used.
    if (align & Qt::AlignRight)
        x = rect.right - size.width();
    else if (align & Qt::AlignHCenter)
        x = (rect.left + rect.right - size.width()) / 2;
    painter.drawStaticText(QPointF(x, rect.top), *it);
}

void CVScope::DrawChart(QPainter& painter, const QRect& client, Target target)
{
    // The layout follows the target's client rect, not the widget's size; m_rcPlot and m_rcBits
    // are stored for the other drawing and mapping methods.
    const vscope::Layout layout = vscope::ComputeLayout(client.width(), client.height(), LaneCount());
    m_rcPlot = layout.plot;
    m_rcBits = layout.bits;
    painter.setFont(font());
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.fillRect(client, Colour(m_crBack));

    // Traces end at the plot's edges, bit traces at the sides of their area.
    painter.save();
    painter.setClipRect(ToQRect(m_rcPlot));
    DrawAnalogTraces(painter);
    painter.restore();
    if (!m_rcBits.IsEmpty()) {
        painter.save();
        // One row taller than the area, so a trace lying on its bottom edge is not clipped away.
        painter.setClipRect(QRect(m_rcBits.left, m_rcBits.top, m_rcBits.Width(), m_rcBits.Height() + 1));
        DrawBitTraces(painter);
        painter.restore();
    }

    // Grids, names and cursors are drawn after the traces, on top of them.
    if (m_bZoom)
        DrawZoomGrid(painter);
    else
        DrawTimeGrid(painter, !m_bNoTimeLabels);
    DrawBitLanes(painter);
    DrawChannelNames(painter);
    DrawCursors(painter);
    // The readout and the rubber band appear only on screen, never on other targets.
    if (m_bShowCoordinates && target == Target::Screen)
        DrawReadout(painter, client);
    if (m_bBanding && target == Target::Screen)
        DrawRubberBand(painter);
}

void CVScope::DrawTrace(QPainter& painter, int key, const CSampleSeries& series, quint64 version,
                        const CAxisMap& x, const CAxisMap& y, int left, int right, chart::TraceShape shape)
{
    // Keys: 0 .. 3 live analog, 4 .. 7 compare analog, 8 + 64 × channel + bit for bits, plus 32
    // for compare bits.
    KeptSlice& kept = m_slices[key];
    // The column summary is rebuilt only when the series, its version, the x range or the pixel
    // span changes; a new y scale reuses it.
    if (kept.series != &series || kept.version != version || kept.x0 != x.Value0() || kept.x1 != x.Value1()
        || kept.left != left || kept.right != right) {
        kept.series = &series;
        kept.version = version;
        kept.x0 = x.Value0();
        kept.x1 = x.Value1();
        kept.left = left;
        kept.right = right;
        kept.drawable = chart::SummarizeColumns(series, x, left, right, &kept.slice);
    }
    // A slice that could not be summarized draws nothing.
    if (kept.drawable)
        chart::DrawSlice(painter, series, kept.slice, x, y, left, shape);
}

void CVScope::DrawAnalogTraces(QPainter& painter)
{
    const CAxisMap x = TimeMap();
    for (int channel = 0; channel < 4; ++channel) {
        if (!IsDrawn(channel))
            continue;
        const auto [low, high] = DrawRange(channel);
        // Low maps to the plot's bottom pixel and high to its top.
        const CAxisMap y(low, high, m_rcPlot.bottom, m_rcPlot.top);
        const CChannelBuffer& live = m_Channel[channel];
        painter.setPen(Pen(live.m_crColour, m_nLineWidth));
        DrawTrace(painter, channel, live.m_arrSamples, live.m_nVersion, x, y, m_rcPlot.left, m_rcPlot.right,
                  chart::TraceShape::Line);
        // The compare trace shares the live channel's scale.
        const CChannelBuffer& compare = m_CompareChannel[channel];
        // Compare traces appear only in compare mode and only for a compare buffer that holds
        // samples.
        if (m_bCompare && compare.GetCount() > 0) {
            painter.setPen(Pen(compare.m_crColour, m_nLineWidth));
            DrawTrace(painter, 4 + channel, compare.m_arrSamples, compare.m_nVersion, x, y, m_rcPlot.left,
                      m_rcPlot.right, chart::TraceShape::Line);
        }
    }
}

void CVScope::DrawBitTraces(QPainter& painter)
{
    const CAxisMap x = TimeMap();
    const QList<Lane> lanes = Lanes();
    for (qsizetype lane = 0; lane < lanes.size(); ++lane) {
        // Level 0 on the lane's low line, 1 ten pixels above it.
        const CAxisMap y(0, 1, vscope::LaneLowY(m_rcBits, int(lane)), vscope::LaneHighY(m_rcBits, int(lane)));
        const int n = lanes[lane].bit;
        const int channel = lanes[lane].channel;
        const CBitChannelBuffer& bits = m_BitChannel[channel];
        painter.setPen(Pen(bits.GetBitColour(n), m_nLineWidth));
        DrawTrace(painter, 8 + 64 * channel + n, bits.BitSeries(n), bits.m_nVersion, x, y, m_rcBits.left,
                  m_rcBits.right, chart::TraceShape::Steps);
        const CBitChannelBuffer& compare = m_CompareBitChannel[channel];
        // A compare buffer with fewer bits draws nothing on the lanes beyond its last bit.
        if (m_bCompare && compare.GetCount() > 0 && n < compare.CountBits()) {
            painter.setPen(Pen(compare.GetBitColour(n), m_nLineWidth));
            DrawTrace(painter, 8 + 64 * channel + 32 + n, compare.BitSeries(n), compare.m_nVersion, x, y,
                      m_rcBits.left, m_rcBits.right, chart::TraceShape::Steps);
        }
    }
}

void CVScope::DrawValueLabels(QPainter& painter, int channel, const QList<int>& ys, const QList<double>& values)
{
    painter.setPen(Colour(m_Channel[channel].m_crColour));
    for (qsizetype k = 0; k < ys.size() && k < values.size(); ++k) {
        bool right = false;
        // Each channel gets its own label column; right tells whether that column's text is
        // right-aligned.
        const ChartRect column = vscope::ValueLabelColumn(m_rcPlot, channel, ys[k], &right);
        DrawLabel(painter, column, right ? Qt::AlignRight : Qt::AlignLeft, vscope::ValueLabel(values[k]));
    }
}

void CVScope::DrawTimeGrid(QPainter& painter, bool labels)
{
    const ChartRect& plot = m_rcPlot;
    QPolygon dots;
    // Every vertical grid line also crosses the bit area when there is one.
    const auto vertical = [&](int x) {
        AddDots(dots, x, vscope::kTopMargin, x, plot.bottom);
        if (!m_rcBits.IsEmpty())
            AddDots(dots, x, m_rcBits.top, x, m_rcBits.bottom);
    };
    if (labels) {
        for (const vscope::GridLine& line : vscope::TimeGridLines(m_nFirst, m_nLast)) {
            // Labelled lines show index × ms per point: index 500 at 0.125 ms gives 62.5 ms.
            const int x = vscope::DataToPixelX(plot, m_nFirst, m_nLast, line.index);
            vertical(x);
            if (line.labelled) {
                // The label colour is the background inverted in its low 24 bits, so a black
                // background gets white labels.
                painter.setPen(Colour(~m_crBack & 0xFFFFFF));
                DrawLabel(painter, {x - 30, plot.bottom + 6, x + 30, plot.bottom + 20}, Qt::AlignHCenter,
                         vscope::TimeLabel(line.index * m_dMsPerPoint));
            }
        }
    } else {
        // Without labels, the vertical lines come from fixed plot positions instead of data
        // indices.
        for (int x : vscope::PlainGridX(plot))
            vertical(x);
    }
    const QList<int> rows = vscope::GridRowsY(plot);
    for (int y : rows)
        AddDots(dots, plot.left, y, plot.right, y);
    painter.setPen(Pen(kGridColour));
    painter.drawPoints(dots);
    for (int channel = 0; channel < 4; ++channel) {
        if (!IsDrawn(channel))
            continue;
        const CChannelBuffer& c = m_Channel[channel];
        QList<double> values;
        for (int k = 0; k < rows.size(); ++k)
            values.append(c.m_dRangeHigh - k * (c.m_dRangeHigh - c.m_dRangeLow) * 0.1);
        DrawValueLabels(painter, channel, rows, values);
    }
    painter.setPen(Pen(kGridColour));
    painter.drawRect(ToQRect(plot));
}

void CVScope::DrawZoomGrid(QPainter& painter)
{
    const ChartRect& plot = m_rcPlot;
    QPolygon dots;
    for (int index : vscope::ZoomGridLines(m_nFirst, m_nLast, m_dZoomFirst, m_dZoomLast)) {
        // Zoom grid lines sit at data indices mapped through the zoom bounds.
        const int x = IndexToX(index);
        AddDots(dots, x, vscope::kTopMargin, x, plot.bottom);
        if (!m_rcBits.IsEmpty())
            AddDots(dots, x, m_rcBits.top, x, m_rcBits.bottom);
        // Zoom time labels are always white, whatever the background.
        painter.setPen(Qt::white);
        DrawLabel(painter, {x - 30, plot.bottom + 6, x + 30, plot.bottom + 20}, Qt::AlignHCenter,
                 vscope::TimeLabel(index * m_dMsPerPoint));
    }
    // The first shown channel draws the lines; the others label the same lines
    // with their own values (their zoom ranges were aligned to it).
    QList<int> ys;
    for (int channel = 0; channel < 4; ++channel) {
        if (!IsDrawn(channel))
            continue;
        const CChannelBuffer& c = m_Channel[channel];
        const vscope::ZoomAxis axis = vscope::ZoomAxisOf(c.m_dRangeLow, c.m_dRangeHigh, c.m_dSavedLow, c.m_dSavedHigh);
        QList<double> values;
        // Only the first drawn channel decides the rows, and their pixel heights come from its
        // saved range.
        if (ys.isEmpty()) {
            values = vscope::ZoomGridValues(axis, c.m_dSavedHigh);
            for (double v : values) {
                const int y = vscope::DataToPixelY(plot, c.m_dSavedLow, c.m_dSavedHigh, v);
                AddDots(dots, vscope::kSideMargin, y, plot.right, y);
                ys.append(y);
            }
        } else {
            for (qsizetype i = 0; i < ys.size(); ++i)
                values.append(double(i) * axis.q + axis.g);
        }
        DrawValueLabels(painter, channel, ys, values);
    }
    painter.setPen(Pen(kGridColour));
    painter.drawPoints(dots);
    painter.drawRect(ToQRect(plot));
}

void CVScope::DrawBitLanes(QPainter& painter)
{
    // With no bit lanes the area is empty, and neither lanes nor a frame are drawn.
    if (m_rcBits.IsEmpty())
        return;
    const QList<Lane> lanes = Lanes();
    for (qsizetype lane = 0; lane < lanes.size(); ++lane) {
        const CBitChannelBuffer& bits = m_BitChannel[lanes[lane].channel];
        const int y = vscope::LaneLowY(m_rcBits, int(lane));
        const int left = m_rcBits.left;
        QPolygon dots;
        AddDots(dots, left, y, m_rcBits.right, y);
        painter.setPen(Pen(kGridColour));
        painter.drawPoints(dots);
        const int colour = bits.GetBitColour(lanes[lane].bit);
        painter.setPen(Pen(colour));
        // A small arrow left of the area points at the lane's low line: two slanted strokes and a
        // 10-pixel stem.
        painter.drawLine(left, y, left - 5, y - 2);
        painter.drawLine(left, y, left - 5, y + 2);
        painter.drawLine(left, y, left - 10, y);
        // A long function name loses its end rather than its bit number.
        const QString name =
            painter.fontMetrics().elidedText(bits.GetBitName(lanes[lane].bit), Qt::ElideRight, left - 14);
        DrawLabel(painter, {0, y - 12, left - 10, y}, Qt::AlignRight, name);
    }
    painter.setPen(Pen(kGridColour));
    painter.drawRect(ToQRect(m_rcBits));
}

void CVScope::DrawChannelNames(QPainter& painter)
{
    const int l = m_rcPlot.left;
    const int r = m_rcPlot.right;
    const int b = m_rcPlot.bottom;
    const struct {
        ChartRect rect;
        Qt::Alignment align;
    } places[4] = {
        {{l - 160, 10, l + 160, 25}, Qt::AlignHCenter},
        {{r - 160, 10, r + 160, 25}, Qt::AlignHCenter},
        {{5, b + 12, l + 165, b + 24}, Qt::AlignLeft},
        {{r - 165, b + 12, r + 155, b + 24}, Qt::AlignRight},
    };
    for (int channel = 0; channel < 4; ++channel) {
        if (!IsDrawn(channel))
            continue;
        painter.setPen(Colour(m_Channel[channel].m_crColour));
        DrawLabel(painter, places[channel].rect, places[channel].align, m_Channel[channel].m_strName);
    }
}

void CVScope::DrawCursors(QPainter& painter)
{
    const auto label = [&](const ChartRect& box, int colour, const QString& letter) {
        painter.setPen(Pen(colour));
        painter.drawRect(ToQRect(box));
        DrawLabel(painter, {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, Qt::AlignHCenter, letter);
    };
    if (m_nCursorMode == vscope::kCursorVertical) {
        for (const auto& [x, colour, letter] : {std::tuple{m_nCursorA, kCursorAColour, "A"},
                                                std::tuple{m_nCursorB, kCursorBColour, "B"}}) {
            label({x - 5, 12, x + 5, 29}, colour, QString::fromLatin1(letter));
            painter.setPen(Pen(colour, 2));
            painter.drawLine(x, vscope::kTopMargin, x, m_rcPlot.bottom);
        }
    } else if (m_nCursorMode == vscope::kCursorHorizontal) {
        for (const auto& [y, colour, letter] : {std::tuple{m_nHCursorA, kCursorAColour, "A"},
                                                std::tuple{m_nHCursorB, kCursorBColour, "B"}}) {
            label({m_rcPlot.right + 1, y - 8, m_rcPlot.right + 11, y + 9}, colour, QString::fromLatin1(letter));
            painter.setPen(Pen(colour, 2));
            painter.drawLine(vscope::kSideMargin, y, m_rcPlot.right, y);
        }
    }
}

void CVScope::DrawReadout(QPainter& painter, const QRect& client)
{
    const ChartRect& plot = m_rcPlot;
    // The readout appears only while the pointer is strictly inside the plot's left and right
    // edges.
    if (!(plot.left < m_ptMouse.x() && m_ptMouse.x() < plot.right))
        return;
    const int count = GetMaxPointCount();
    int idx = 0;
    if (m_bZoom) {
        const double x = vscope::PixelToDataX(plot, m_dZoomFirst, m_dZoomLast, m_ptMouse.x());
        // Adding 0.5 before truncation picks the nearest index: 12.6 gives 13; indices past the
        // data or past the zoom end are not read out.
        idx = vscope::TruncToInt(x + 0.5);
        if (idx < 0 || idx >= count || idx - m_dZoomLast > 0.000001)
            return;
    } else {
        idx = vscope::PixelToDataXInt(plot, m_nFirst, m_nLast, m_ptMouse.x());
        // Outside zoom, the index must lie below both the window's end and the point count.
        if (idx < 0 || idx >= std::min(m_nLast, count))
            return;
    }
    QStringList names;
    QStringList values;
    ReadoutLines(idx, &names, &values);
    // Six pixels a character as the box was laid out, or the text's own width
    // where it is wider (Chinese names).
    const QFontMetrics metrics(painter.font());
    int w1 = 0;
    int w2 = 0;
    for (QString& text : names) {
        // Entries end in "\r\n", which counts toward the six pixels a character but is trimmed
        // before measuring and drawing: "Speed:\r\n" gives at least 48 pixels.
        w1 = std::max({w1, 6 * int(text.size()), metrics.horizontalAdvance(text.trimmed()) + 8});
        text = text.trimmed();
    }
    for (QString& text : values) {
        w2 = std::max({w2, 6 * int(text.size()), metrics.horizontalAdvance(text.trimmed()) + 8});
        text = text.trimmed();
    }
    const int x = IndexToX(idx);
    painter.setPen(Pen(kReadoutLineColour));
    painter.drawLine(x, plot.top, x, plot.bottom);
    if (!m_rcBits.IsEmpty())
        painter.drawLine(x, m_rcBits.top, x, m_rcBits.bottom);

    const int entries = int(names.size());
    // Lines as tall as the tallest text needs (Chinese names come from a taller font).
    int lineHeight = std::max(12, metrics.lineSpacing() - 2);
    for (const QStringList* column : {&names, &values})
        for (const QString& text : *column)
            lineHeight = std::max(lineHeight, metrics.boundingRect(text).height());
    ChartRect box = vscope::ReadoutBox(m_ptMouse.x(), m_ptMouse.y(), w1, w2, client.right() + 1, entries);
    // The box grows to fit every line with 5 pixels above and 4 below: 3 entries at 14 pixels need
    // top + 51.
    box.bottom = std::max(box.bottom, box.top + 5 + entries * lineHeight + 4);
    painter.setPen(Pen(0x000000));
    painter.setBrush(Colour(kReadoutBoxColour));
    painter.drawRoundedRect(ToQRect(box), 4, 4);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < entries; ++i) {
        const int top = box.top + 5 + i * lineHeight;
        DrawLabel(painter, {box.left, top, box.left + w1, top + lineHeight}, Qt::AlignRight, names[i]);
        // A missing value is drawn as an empty string.
        DrawLabel(painter, {box.left + w1 + 2, top, box.left + w1 + 2 + w2, top + lineHeight}, Qt::AlignLeft,
                 values.value(i));
    }
}

void CVScope::ReadoutLines(int idx, QStringList* names, QStringList* values) const
{
    // Two columns: names and values, one line per entry.
    *names = {GetLangString(m_bZoom ? QStringLiteral("IDS_VScope_2") : QStringLiteral("IDS_VScope_1"))};
    *values = {QString::asprintf("%.3f\r\n", idx * m_dMsPerPoint)};
    for (int channel = 0; channel < 4; ++channel) {
        if (!IsDrawn(channel))
            continue;
        // Past a channel's end (a shorter channel, a shorter compare
        // recording) there is no value: "--", and no difference.
        const std::optional<double> live = m_Channel[channel].Sample(idx);
        names->append(m_Channel[channel].m_strName + QStringLiteral(":\r\n"));
        values->append(vscope::ReadoutValue(live) + QStringLiteral("\r\n"));
        if (m_bCompare) {
            const std::optional<double> compare = m_CompareChannel[channel].Sample(idx);
            names->append(m_CompareChannel[channel].m_strName + QStringLiteral(":\r\n"));
            // In compare mode, each channel gets a second line pairing the compare value with the
            // live one.
            values->append(vscope::CompareReadout(compare, live) + QStringLiteral("\r\n"));
        }
    }
}

void CVScope::DrawRubberBand(QPainter& painter)
{
    // A normalized rect draws correctly even when the band was dragged up or to the left.
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_rcBand.normalized());
}
