#include "ecam/CurveWndGeometry.h"

#include "controls/chart/AxisMap.h"

#include <algorithm>
#include <cmath>
#include <string>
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

// The smallest and largest y of the points.
std::pair<double, double> YRange(const std::vector<PlotPoint>& points)
{
    double lo = points.front().second;
    double hi = lo;
    for (const PlotPoint& p : points) {
        lo = std::min(lo, p.second);
        hi = std::max(hi, p.second);
    }
    return {lo, hi};
}

}  // namespace

double NiceRange(double* min, double* max)
{
    const double lo = *min;
    const double hi = *max;
    // Tenths of the span as a whole number; a span beyond what an int holds
    // keeps its digits in a 64-bit one.
    const long long a = static_cast<long long>(std::trunc((hi - lo) * 10.0));
    if (a == 0) {
        *max = hi + kFlatHalfRange;
        *min = lo - kFlatHalfRange;
        return kFlatStep;
    }
    const std::string digits = std::to_string(a);
    const int n = int(digits.size());
    const int first = digits.front() - '0';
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
    s.xmin = position.front().first;
    s.xmax = position.back().first;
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
