/*
 * Converts between values and pixels along one axis and derives the visible ranges for zoom, pan,
 * rubber band and limits. The constructor precomputes the transformed first value and the signed
 * pixels per transformed unit. ToPixel and ToValue interpolate from those two numbers, and a rate
 * of 0 marks a degenerate map that both handle separately. The chart helpers build their Ranges
 * through a map or directly, and those that order their result return low <= high.
 */
#include "controls/chart/AxisMap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

CAxisMap::CAxisMap(double value0, double value1, double pixel0, double pixel1, AxisScale scale)
    : m_dValue0(value0)
    , m_dValue1(value1)
    , m_dPixel0(pixel0)
    , m_dPixel1(pixel1)
    , m_scale(scale)
{
    // The negated comparisons also catch NaN, so a logarithmic end at or below 0, or NaN, gets
    // span 0 and the map becomes degenerate instead of taking log10 of it.
    const bool usable = !(scale == AxisScale::Logarithmic && (!(value0 > 0.0) || !(value1 > 0.0)));
    m_dT0 = usable ? Transform(value0) : 0.0;
    const double span = usable ? Transform(value1) - m_dT0 : 0.0;
    const double ratio = (pixel1 - pixel0) / span;
    // Equal values give a division by zero, caught by the span test, and any non-finite ratio also
    // falls to 0. Example: values 0..10 over pixels 100..300 give 20 pixels per unit.
    m_dPixelsPerUnit = span != 0.0 && std::isfinite(ratio) ? ratio : 0.0;
}

double CAxisMap::Transform(double value) const
{
    if (m_scale == AxisScale::Linear)
        return value;
    // Raising the value to DBL_MIN keeps log10 finite for 0 and negative values.
    return std::log10(value > DBL_MIN ? value : DBL_MIN);
}

double CAxisMap::Untransform(double t) const
{
    return m_scale == AxisScale::Linear ? t : std::pow(10.0, t);
}

double CAxisMap::ToPixel(double value) const
{
    if (IsDegenerate())
        return m_dPixel0 + (m_dPixel1 - m_dPixel0) * 0.5;
    return m_dPixel0 + (Transform(value) - m_dT0) * m_dPixelsPerUnit;
}

double CAxisMap::ToValue(double pixel) const
{
    if (IsDegenerate())
        return m_dValue0;
    // The degenerate check above guarantees a non-zero divisor here.
    return Untransform(m_dT0 + (pixel - m_dPixel0) / m_dPixelsPerUnit);
}

namespace chart {

namespace {

Range Ordered(double a, double b)
{
    return a <= b ? Range{a, b} : Range{b, a};
}

}  // namespace

Range ZoomRange(Range range, double factor, double anchor, AxisScale scale)
{
    if (!(factor > 0.0) || !std::isfinite(factor))
        return range;
    // Example: range 0..10, factor 0.5 and anchor 4 give 2..7.
    if (scale == AxisScale::Linear)
        return Range{anchor + (range.low - anchor) * factor, anchor + (range.high - anchor) * factor};
    if (!(range.low > 0.0) || !(range.high > 0.0) || !(anchor > 0.0))
        return range;
    const double a = std::log10(anchor);
    return Range{std::pow(10.0, a + (std::log10(range.low) - a) * factor),
                 std::pow(10.0, a + (std::log10(range.high) - a) * factor)};
}

Range PanByPixels(const CAxisMap& map, double pixels)
{
    // Both ends move by minus pixels, so the visible window shifts opposite to the mouse and the
    // content follows it.
    return Ordered(map.ToValue(map.Pixel0() - pixels), map.ToValue(map.Pixel1() - pixels));
}

Range RangeOfPixels(const CAxisMap& map, double pixelA, double pixelB)
{
    return Ordered(map.ToValue(pixelA), map.ToValue(pixelB));
}

Range LimitRange(Range range, Range limits)
{
    range = Ordered(range.low, range.high);
    limits = Ordered(limits.low, limits.high);
    if (range.Span() >= limits.Span())
        return limits;
    if (range.low < limits.low)
        return Range{limits.low, limits.low + range.Span()};
    // Example: range 8..12 in limits 0..10 has span 4 and becomes 6..10.
    if (range.high > limits.high)
        return Range{limits.high - range.Span(), limits.high};
    return range;
}

double ClampPixel(double value)
{
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, double(-kPixelLimit), double(kPixelLimit));
}

int PixelInt(double value)
{
    // Clamping first keeps the truncated double inside int, so the cast is defined.
    return int(std::trunc(ClampPixel(value)));
}

}  // namespace chart
