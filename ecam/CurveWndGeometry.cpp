#include "ecam/CurveWndGeometry.h"

#include "controls/chart/AxisMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

namespace curvewnd {

namespace {

constexpr int kDivisions = 10;
constexpr double kFlatHalfRange = 50.0;
constexpr double kFlatStep = 10.0;
constexpr int kReadoutOffsetX = 5;
constexpr int kReadoutTop = 20;
constexpr int kReadoutBottom = 66;
constexpr int kReadoutCharWidth = 6;
constexpr int kReadoutFlip = 10;  // the box moves left by its width and this
constexpr int kLabelGap = 4;      // pixels kept free between two scale labels
// The widest span (in tenths) the rule is applied to: 1e300 leaves room for
// its ten steps and the labels' sums without overflowing to infinity.
constexpr double kWidestTenths = 1e300;

// The smallest and largest finite y of the points; (0, 0) when none is finite.
std::pair<double, double> YRange(const std::vector<PlotPoint>& points)
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const PlotPoint& p : points) {
        if (!std::isfinite(p.second))
            continue;
        lo = std::min(lo, p.second);
        hi = std::max(hi, p.second);
    }
    return lo <= hi ? std::make_pair(lo, hi) : std::make_pair(0.0, 0.0);
}

// The first and last finite master position; (0, 0) when none is finite.
std::pair<double, double> XRange(const std::vector<PlotPoint>& points)
{
    const auto finite = [](const PlotPoint& p) { return std::isfinite(p.first); };
    const auto first = std::find_if(points.begin(), points.end(), finite);
    const auto last = std::find_if(points.rbegin(), points.rend(), finite);
    if (first == points.end())
        return {0.0, 0.0};
    return {first->first, last->first};
}

}  // namespace

double NiceRange(double* min, double* max)
{
    const double lo = *min;
    const double hi = *max;
    // Tenths of the span as a whole number, written out in decimal as the
    // rule counts its digits. A range that is no finite number (or one so
    // wide that a step would not be) gets the flat range around 0.
    const double a = std::trunc((hi - lo) * 10.0);
    if (!std::isfinite(a) || std::fabs(a) > kWidestTenths) {
        *max = kFlatHalfRange;
        *min = -kFlatHalfRange;
        return kFlatStep;
    }
    if (a == 0.0) {
        *max = hi + kFlatHalfRange;
        *min = lo - kFlatHalfRange;
        return kFlatStep;
    }
    char digits[64];
    const int n = std::snprintf(digits, sizeof digits, "%.0f", a);
    const int first = digits[0] - '0';
    const double d = first < 2 ? 2.0 : first < 5 ? 5.0 : 10.0;
    const double step = std::pow(10.0, n - 2) * d * 0.1;
    const double k = std::trunc((lo + hi) * 0.5 / step + 0.5);
    double newMax = step * k + 5 * step;
    double newMin = step * k - 5 * step;
    if (newMax < hi) {
        newMax += step;
        newMin += step;
    }
    if (lo < newMin) {
        newMax -= step;
        newMin -= step;
    }
    // Ten steps always span more than the range: starting at its minimum holds it.
    if (newMax < hi || lo < newMin) {
        newMin = lo;
        newMax = lo + kDivisions * step;
    }
    *min = newMin;
    *max = newMax;
    return step;
}

Scales ComputeScales(const std::vector<PlotPoint>& position, const std::vector<PlotPoint>& velocity)
{
    Scales s;
    std::tie(s.xmin, s.xmax) = XRange(position);
    std::tie(s.pmin, s.pmax) = YRange(position);
    s.pstep = NiceRange(&s.pmin, &s.pmax);
    std::tie(s.vmin, s.vmax) = YRange(velocity);
    s.vstep = NiceRange(&s.vmin, &s.vmax);
    return s;
}

Geometry::Geometry(const QSize& client, const Margins& margins, const Scales& scales)
    : m_client(client), m_margins(margins), m_scales(scales)
{
}

bool Geometry::Contains(const QPoint& point) const
{
    return point.x() >= PlotLeft() && point.x() < PlotRight() && point.y() >= PlotTop() && point.y() < PlotBottom();
}

int Geometry::PixelX(double x) const
{
    const CAxisMap map(m_scales.xmin, m_scales.xmax, 0.0, PlotRight() - PlotLeft());
    return PlotLeft() + chart::PixelInt(map.ToPixel(x));
}

int Geometry::PixelY(double y, bool velocity) const
{
    const CAxisMap map(velocity ? m_scales.vmin : m_scales.pmin, velocity ? m_scales.vmax : m_scales.pmax, 0.0,
                       PlotBottom() - PlotTop());
    return PlotBottom() - chart::PixelInt(map.ToPixel(y));
}

double Geometry::MasterAt(int pixelX) const
{
    const CAxisMap map(m_scales.xmin, m_scales.xmax, 0.0, PlotRight() - PlotLeft());
    return map.ToValue(pixelX - PlotLeft());
}

int Geometry::GridY(int i) const
{
    return PlotBottom() - i * ((PlotBottom() - PlotTop()) / kDivisions);
}

int Geometry::GridX(int j) const
{
    return PlotLeft() + j * ((PlotRight() - PlotLeft()) / kDivisions);
}

std::vector<int> LabelledLines(int spacing, int extent)
{
    // A pixel between two labels, so that neighbours never touch.
    const int needed = extent + kLabelGap;
    for (int stride : {1, 2, 5, kDivisions}) {
        if (spacing * stride < needed)
            continue;
        std::vector<int> lines;
        for (int i = 0; i <= kDivisions; i += stride)
            lines.push_back(i);
        return lines;
    }
    return {0};
}

double ValueAt(const std::vector<PlotPoint>& points, double x)
{
    double value = 0.0;
    for (const PlotPoint& p : points) {
        if (p.first > x)
            break;
        value = p.second;
    }
    return value;
}

Readout CursorReadout(const QPoint& cursor, const Geometry& geometry, const std::vector<PlotPoint>& position,
                      const std::vector<PlotPoint>& velocity, double velocityScale, int minWidth)
{
    const double x = geometry.MasterAt(cursor.x());
    const double p = ValueAt(position, x);
    const double v = ValueAt(velocity, x);
    Readout r;
    r.lines << QString::asprintf("X: %.3f", x) << QString::asprintf("P: %.3f", p)
            << QString::asprintf("V: %.1f(%.0f)", v, v * velocityScale);
    qsizetype longest = 0;
    for (const QString& line : r.lines)
        longest = std::max(longest, line.size() + 2);  // with its CR LF
    const int width = std::max(kReadoutCharWidth * int(longest), minWidth);
    int left = cursor.x() + kReadoutOffsetX;
    if (left + width > geometry.PlotRight())
        left -= width + kReadoutFlip;
    r.box = QRect(QPoint(left, cursor.y() + kReadoutTop), QPoint(left + width - 1, cursor.y() + kReadoutBottom - 1));
    return r;
}

}  // namespace curvewnd
