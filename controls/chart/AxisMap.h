#pragma once

// Value <-> pixel mapping of one chart axis, and the zoom and pan of a
// visible range. Pure code without Qt.
//
// A map ties two values to two pixel positions and interpolates between them
// (and beyond them) on a linear or a logarithmic scale. Pixels are doubles: a
// chart keeps its own rule for whole pixels (truncate, or add 0.5 and
// truncate) through PixelInt, so each chart keeps its own exact geometry.
//
//     // a time axis: sample index first..last across the plot's left..right
//     const CAxisMap time(first, last, plot.left, plot.right);
//     // a value axis: low at the plot's bottom, high at its top
//     const CAxisMap volts(low, high, plot.bottom, plot.top);
//     // a frequency axis: 1 Hz .. 10 kHz across a (zoomed) range rectangle
//     const CAxisMap hertz(1, 1e4, range.left, range.right, AxisScale::Logarithmic);
//     int px = chart::PixelInt(hertz.ToPixel(f));

enum class AxisScale {
    Linear,
    Logarithmic,  // equal distances for equal ratios; values must be above 0
};

class CAxisMap {
public:
    // Maps 0..1 onto 0..1.
    CAxisMap() = default;
    // value0 lands on pixel0 and value1 on pixel1; either pair may run either
    // way (a value axis usually has pixel0 at the bottom). A degenerate map
    // (equal values, equal pixels, or a logarithmic end that is not positive)
    // is still safe to use: see ToPixel and ToValue.
    CAxisMap(double value0, double value1, double pixel0, double pixel1, AxisScale scale = AxisScale::Linear);

    // The pixel of value, beyond pixel0..pixel1 for values outside the range.
    // On a logarithmic axis a value of 0 or below lies where the smallest
    // positive double would: far beyond the low end, but finite. A map with
    // equal values puts every value in the middle of its pixels.
    double ToPixel(double value) const;
    // The value at pixel: the inverse of ToPixel. A map with equal pixels or
    // equal values gives value0 for every pixel.
    double ToValue(double pixel) const;

    // Pixels per value unit (per decade on a logarithmic axis), signed: negative
    // when values grow towards smaller pixels. 0 for a degenerate map.
    double PixelsPerUnit() const { return m_dPixelsPerUnit; }
    bool IsDegenerate() const { return m_dPixelsPerUnit == 0.0; }

    double Value0() const { return m_dValue0; }
    double Value1() const { return m_dValue1; }
    double Pixel0() const { return m_dPixel0; }
    double Pixel1() const { return m_dPixel1; }
    AxisScale Scale() const { return m_scale; }

private:
    double Transform(double value) const;  // value, or its log10 on a logarithmic axis
    double Untransform(double t) const;

    double m_dValue0 = 0.0;
    double m_dValue1 = 1.0;
    double m_dPixel0 = 0.0;
    double m_dPixel1 = 1.0;
    AxisScale m_scale = AxisScale::Linear;
    double m_dT0 = 0.0;              // Transform(m_dValue0)
    double m_dPixelsPerUnit = 1.0;   // (pixel1 - pixel0) / (T(value1) - T(value0)); 0 when degenerate
};

namespace chart {

// A visible span of an axis, in value units; low may exceed high only where a
// caller builds it so (the helpers below return low <= high).
struct Range {
    double low = 0.0;
    double high = 0.0;

    double Span() const { return high - low; }
    bool operator==(const Range&) const = default;
};

// The range scaled by factor about anchor: anchor keeps its place on the
// screen, factor < 1 zooms in, > 1 out. On a logarithmic axis the scaling is
// by ratios (anchor and the ends must be above 0; otherwise the range comes
// back unchanged). A factor that is not positive or not finite changes nothing.
Range ZoomRange(Range range, double factor, double anchor, AxisScale scale = AxisScale::Linear);

// The range that shows what map shows, moved so that the picture follows the
// mouse by pixels (positive: the content moves towards larger pixels).
Range PanByPixels(const CAxisMap& map, double pixels);

// The values under two pixel positions of map (a rubber band's edges), low <= high.
Range RangeOfPixels(const CAxisMap& map, double pixelA, double pixelB);

// The range moved, not resized, to lie inside limits; a range wider than
// limits becomes limits. Both are taken low <= high.
Range LimitRange(Range range, Range limits);

// The largest distance from 0 that PixelInt returns: far outside any screen,
// well inside what a painter rasterises without overflow.
constexpr int kPixelLimit = 1 << 22;

// value truncated toward zero to an int, held to +-kPixelLimit; NaN gives 0.
// A chart that rounds writes PixelInt(x + 0.5). Casting an unbounded double
// to int is undefined behaviour, so every pixel from a map goes through here
// or ClampPixel before it reaches an int or a painter.
int PixelInt(double value);
// value held to +-kPixelLimit without rounding; NaN gives 0.
double ClampPixel(double value);

}  // namespace chart
