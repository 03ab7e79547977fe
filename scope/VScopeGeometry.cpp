/*
 * Turns the chart's layout, mapping, grid, window, cursor, read-out and zoom rules into arithmetic
 * on ints and doubles. Results go back as return values; only DragCursor changes the positions it
 * is handed. Pixel results pass through TruncToInt, so large or NaN intermediates saturate or
 * become zero instead of overflowing an int. The zoom functions go in order: ZoomAxisOf first,
 * then ZoomAlignShift or ZoomGridValues on its result.
 */
#include "scope/VScopeGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vscope {
namespace {

// std::clamp with lo > hi is undefined; here the lower bound wins.
int Bound(int value, int lo, int hi)
{
    return std::max(lo, std::min(value, hi));
}

// base + trunc(offset), saturated: the mapping rounds its offset first.
int AddTrunc(int base, double offset)
{
    return TruncToInt(double(base) + std::trunc(offset));
}

// Up to this much below a grid value still counts as the grid value.
constexpr double kGridTolerance = 0.000001;

}  // namespace

Layout ComputeLayout(int width, int height, int lanes)
{
    Layout layout;
    ChartRect& plot = layout.plot;
    plot.left = kSideMargin;
    plot.top = kTopMargin;
    plot.right = width - kSideMargin;
    // Without lanes 30 pixels stay free below the plot; with them each lane takes kLaneHeight plus
    // 50 pixels in all. Height 600 with 2 lanes gives a bottom of 510.
    plot.bottom = lanes == 0 ? height - 30 : height - kLaneHeight * lanes - 50;
    plot.bottom = std::max(plot.bottom, plot.top);
    // Trims the height to a multiple of 10 so the ten grid rows are whole pixels: top 30 and
    // bottom 515 give height 485, so bottom becomes 510.
    plot.bottom -= (plot.bottom - plot.top) % 10;
    if (lanes > 0)
        layout.bits = {kSideMargin, height - kLaneHeight * lanes - 15, width - kSideMargin, height - 10};
    return layout;
}

int LaneLowY(const ChartRect& bits, int lane)
{
    // Lane 0 sits at the bit area's bottom and each further lane is kLaneHeight higher; its low
    // level is 5 pixels above the lane's slot bottom.
    return bits.bottom - kLaneHeight * lane - 5;
}

int LaneHighY(const ChartRect& bits, int lane)
{
    // The high level lies 10 pixels above the low level of the same lane.
    return bits.bottom - kLaneHeight * lane - 15;
}

int TruncToInt(double value)
{
    // NaN is the only value unequal to itself and gives 0; infinities clamp to INT_MIN or INT_MAX.
    if (!(value == value))
        return 0;
    return int(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

int DataToPixelX(const ChartRect& plot, double x0, double x1, double x)
{
    if (x1 == x0)
        return plot.left;
    // Adding 0.5 before AddTrunc's truncation rounds non-negative offsets to the nearest pixel.
    // Width 800, span 0 to 100 and x 37.3 give 298.4 + 0.5, so left + 298.
    return AddTrunc(plot.left, plot.Width() / (x1 - x0) * (x - x0) + 0.5);
}

int DataToPixelY(const ChartRect& plot, double y0, double y1, double y)
{
    if (y1 == y0)
        return plot.bottom;
    // The offset is truncated and then negated, so higher values go up. Height 500, span -5 to 5
    // and y 0 give bottom - 250.
    return AddTrunc(plot.bottom, -std::trunc(plot.Height() / (y1 - y0) * (y - y0) + 0.5));
}

int PixelToDataXInt(const ChartRect& plot, int x0, int x1, int px)
{
    if (plot.Width() == 0)
        return x0;
    // Width 800, span 0 to 100 and px at left + 300 give 37.5 + 0.5, so index 38.
    return AddTrunc(x0, (double(x1) - x0) / plot.Width() * (px - plot.left) + 0.5);
}

double PixelToDataX(const ChartRect& plot, double x0, double x1, int px)
{
    if (plot.Width() == 0)
        return x0;
    return x0 + (x1 - x0) / plot.Width() * (px - plot.left);
}

double PixelToDataY(const ChartRect& plot, double y0, double y1, int py)
{
    if (plot.Height() == 0)
        return y0;
    // Measured up from the bottom: py at bottom gives y0 and py at top gives y1.
    return y0 + (y1 - y0) / plot.Height() * (plot.bottom - py);
}

QList<GridLine> TimeGridLines(int first, int last)
{
    QList<GridLine> lines;
    if (last < first)
        return lines;
    // Computed in long long so that last - first cannot overflow. A window shorter than 10 samples
    // divides to 0, which becomes a step of 1.
    const long long step = std::max<long long>(1, (static_cast<long long>(last) - first) / 10);
    long long index = first;
    if (index % step != 0)
        index = static_cast<long long>(std::ceil(double(first) / double(step))) * step;
    for (int n = 0; n < 11 && index <= last; ++n, index += step)
        lines.append({int(index), index % (2 * step) == 0});
    return lines;
}

QList<int> PlainGridX(const ChartRect& plot)
{
    QList<int> xs;
    // The step is a tenth of the width, rounded to the nearest pixel.
    const int step = TruncToInt(plot.Width() * 0.1 + 0.5);
    for (int k = 0; k <= 10; ++k)
        xs.append(plot.left + k * step);
    return xs;
}

QList<int> GridRowsY(const ChartRect& plot)
{
    QList<int> ys;
    // With a height that is a multiple of 10, as ComputeLayout leaves it, the step is exact and
    // the eleventh row lies on the bottom.
    const int step = TruncToInt(plot.Height() * 0.1 + 0.5);
    for (int k = 0; k <= 10; ++k)
        ys.append(plot.top + k * step);
    return ys;
}

QString ValueLabel(double value)
{
    return std::fabs(value) >= 10000000.0 ? QString::asprintf("%.5e", value) : QString::asprintf("%.3f", value);
}

QString TimeLabel(double milliseconds)
{
    return QString::asprintf("%.1f", milliseconds);
}

ChartRect ValueLabelColumn(const ChartRect& plot, int channel, int y, bool* alignRight)
{
    const int l = plot.left;
    const int r = plot.right;
    switch (channel) {
    // Channels 0 and 2 label to the left of the plot, 1 and 3 to the right. The inner column is 5
    // to 80 pixels out and the outer one 85 to 160, which is the side margin. Each column is 12
    // pixels tall around y.
    case 0: *alignRight = true; return {l - 80, y - 6, l - 5, y + 6};
    case 1: *alignRight = false; return {r + 5, y - 6, r + 80, y + 6};
    case 2: *alignRight = true; return {l - 160, y - 6, l - 85, y + 6};
    default: *alignRight = false; return {r + 85, y - 6, r + 160, y + 6};
    }
}

int TraceStep(int first, int last)
{
    // Integer division: a window of 10000 samples steps by 5, and one under 4000 steps by 1.
    return std::max(1, (last - first) / kMaxTracePoints);
}

Window SetWindow(int first, int last, int maxCount)
{
    if (last > maxCount)
        return {maxCount - ((last - first) / 10) * 10, maxCount};
    return {first, last};
}

Window SetWindowLength(const Window& window, int pointsPerDiv, bool anchored, int maxCount)
{
    const int length = 10 * pointsPerDiv;
    if (anchored) {
        Window result{window.first, window.first + length};
        if (result.last > maxCount)
            result = {maxCount - length, maxCount};
        return result;
    }
    const int middle = (window.first + window.last) / 2;
    // Window 0..100 with 20 per division keeps middle 50 and becomes -50..150.
    return {middle - 5 * pointsPerDiv, middle + 5 * pointsPerDiv};
}

Window SetWindowStart(const Window& window, int first)
{
    // Keeps the window's length at the new start.
    return {first, first + (window.last - window.first)};
}

CursorPositions CursorStart(const ChartRect& plot)
{
    const int dx = TruncToInt(plot.Width() * 0.1 + 0.5);
    const int dy = TruncToInt(plot.Height() * 0.1 + 0.5);
    return {plot.left + dx, plot.right - dx, plot.top + dy, plot.bottom - dy};
}

int GrabAt(int mode, const CursorPositions& cursors, int x, int y)
{
    if (mode == kCursorVertical) {
        // A press near both vertical cursors grabs A, because it is tested first.
        if (std::abs(x - cursors.a) < kGrabDistance)
            return kGrabA;
        if (std::abs(x - cursors.b) < kGrabDistance)
            return kGrabB;
    } else if (mode == kCursorHorizontal) {
        if (std::abs(y - cursors.hB) < kGrabDistance)
            return kGrabHB;
        if (std::abs(y - cursors.hA) < kGrabDistance)
            return kGrabHA;
    }
    return kGrabNone;
}

void DragCursor(CursorPositions& cursors, int grabbed, bool locked, int x, int y, const ChartRect& plot)
{
    const bool vertical = grabbed == kGrabA || grabbed == kGrabB;
    if (!vertical && grabbed != kGrabHB && grabbed != kGrabHA)
        return;
    // The pair's first cursor: A of the vertical pair, B of the horizontal one.
    int& first = vertical ? cursors.a : cursors.hB;
    int& second = vertical ? cursors.b : cursors.hA;
    const bool grabbedFirst = grabbed == kGrabA || grabbed == kGrabHB;
    const int pos = vertical ? x : y;
    const int lo = vertical ? plot.left : plot.top;
    const int hi = vertical ? plot.right : plot.bottom;
    if (!locked) {
        (grabbedFirst ? first : second) = Bound(pos, lo, hi);
        return;
    }
    // d keeps the pair's distance; it is negative or zero when the second cursor lies before the
    // first.
    const int d = second - first;
    if (grabbedFirst) {
        // Plot 160..960 with d 100: A dragged to 900 stops at 860, so B ends at 960.
        first = d >= 1 ? Bound(pos, lo, hi - d) : Bound(pos, lo - d, hi);
        second = first + d;
    } else {
        // Mirrors the first cursor's case: the bound is on the second cursor and the first follows
        // at second - d.
        second = d >= 1 ? Bound(pos, lo + d, hi) : Bound(pos, lo, hi + d);
        first = second - d;
    }
}

int ReadoutBoxHeight(int entries)
{
    switch (entries) {
    case 1: return 20;
    case 2: return 33;
    case 3: return 45;
    case 4: return 57;
    case 5: return 69;
    case 7: return 93;
    case 9: return 117;
    default: return 14 * entries;
    }
}

QString ReadoutValue(const std::optional<double>& value)
{
    return value ? QString::asprintf("%.3f", *value) : QStringLiteral("--");
}

QString CompareReadout(const std::optional<double>& compare, const std::optional<double>& live)
{
    QString text = ReadoutValue(compare);
    // The difference is compare minus live.
    if (compare && live)
        text += QString::asprintf(" \u25B3=%.3f", *compare - *live);
    return text;
}

ChartRect ReadoutBox(int x, int y, int w1, int w2, int clientRight, int entries)
{
    ChartRect box;
    box.left = x + 5;
    box.right = box.left + w1 + w2;
    if (box.right > clientRight) {
        box.right = clientRight;
        // Shifted left so it ends at clientRight; a box wider than the client then starts left of
        // it.
        box.left = box.right - (w1 + w2);
    }
    box.top = y + 20;
    box.bottom = box.top + ReadoutBoxHeight(entries);
    return box;
}

ZoomAxis ZoomAxisOf(double displayLow, double displayHigh, double zoomLow, double zoomHigh)
{
    ZoomAxis axis;
    axis.q = (displayHigh - displayLow) * 0.1;
    axis.span = zoomHigh - zoomLow;
    // !(q > 0) also catches NaN; such an axis stays invalid with offset 0.
    if (!(axis.q > 0.0) || !std::isfinite(axis.q))
        return axis;
    axis.g = std::ceil(zoomLow / axis.q) * axis.q;
    // When float rounding lets ceil land a full step past a zoomLow already on a grid multiple, g
    // goes back one step.
    if (axis.q + zoomLow - axis.g < kGridTolerance)
        axis.g -= axis.q;
    axis.offset = axis.g - zoomLow;
    axis.valid = true;
    return axis;
}

double ZoomAlignShift(const ZoomAxis& own, const ZoomAxis& reference)
{
    if (!own.valid || !reference.valid || reference.span == 0.0)
        return 0.0;
    // Places this channel's first line at the reference's fraction of its span. With own span 10
    // and offset 3, and reference span 4 and offset 1, the shift is 3 - 2.5 = 0.5.
    return own.offset - own.span * reference.offset / reference.span;
}

QList<double> ZoomGridValues(const ZoomAxis& axis, double zoomHigh)
{
    QList<double> values;
    if (!axis.valid)
        return values;
    // The tolerance is scaled by q, so a last value a rounding error above end is kept.
    const double end = std::floor(zoomHigh / axis.q) * axis.q;
    for (int i = 0; i < 100; ++i) {
        const double v = axis.g + i * axis.q;
        if (v > end + kGridTolerance * axis.q)
            break;
        values.append(v);
    }
    return values;
}

QList<int> ZoomGridLines(int first, int last, double zoomFirst, double zoomLast)
{
    QList<int> lines;
    // M is a tenth of the window of entry, in long long; zoom lines fall on multiples of M between
    // zoomFirst and zoomLast truncated to a multiple.
    const long long m = std::max<long long>(1, (static_cast<long long>(last) - first) / 10);
    long long index = static_cast<long long>(std::ceil(zoomFirst / double(m)) * double(m));
    if (double(m) + zoomFirst - double(index) < kGridTolerance)
        index -= m;
    const long long end = static_cast<long long>(std::trunc(zoomLast / double(m))) * m;
    for (int n = 0; n < 1000 && index <= end; ++n, index += m)
        lines.append(int(index));
    return lines;
}

}  // namespace vscope
