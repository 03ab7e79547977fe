/*
 * Implements the cam editor's geometry without any widget. Geometry maps master positions and
 * values to pixels through two CAxisMap objects that measure from the plot's left and bottom
 * edges, so pixel y grows downward while values grow upward. AutoScale and HoldsCurve choose and
 * check the vertical limits, and ValueLabels turns those limits into tick texts. ConstrainDrag
 * limits a dragged marker using the pixel positions of all markers, which the caller passes in.
 */
#include "ecam/CamCurveGeometry.h"

#include "controls/chart/AxisMap.h"
#include "controls/chart/ChartTicks.h"

#include <algorithm>
#include <cmath>

namespace camplot {

namespace {

// This is 0.6 of the curve's height on each side of the centre. For a curve from 0 to 10, lo is 0,
// so the centre stays 5 and the limits become 5 ± 6, that is -1 and 11.
constexpr double kHalfRangeFactor = 0.12 * 5;       // the range spans 1.2 times the curve's height
// For example, hi 90 and lo -100 give a ratio of -0.9, inside the interval, so the centre is 0 and
// the limits are ±114 (190 × 0.6).
constexpr double kSymmetricLow = -1.2;              // max / min in this open interval: centre on 0
constexpr double kSymmetricHigh = -0.8;
constexpr double kFlatHalfRange = 1.0;
constexpr int kValueIntervals = 10;                 // as many as the grid's ten divisions

}  // namespace

QRect Geometry::Plot() const
{
    return QRect(QPoint(kLeft, kMargin), QPoint(width - kMargin, height - kMargin));
}

CAxisMap Geometry::XMap() const
{
    return CAxisMap(0.0, xmax, 0.0, PlotWidth());
}

CAxisMap Geometry::YMap() const
{
    return CAxisMap(ymin, ymax, 0.0, PlotHeight());
}

QPoint Geometry::ToPixel(double x, double y) const
{
    // Offsets from the plot's left and bottom edges, truncated toward zero.
    return {kLeft + chart::PixelInt(XMap().ToPixel(x)), (height - kMargin) - chart::PixelInt(YMap().ToPixel(y))};
}

// This inverts ToPixel up to its truncation: a pixel on the plot's bottom row has offset 0 and
// maps back to ymin.
QPointF Geometry::ToValue(const QPoint& pixel) const
{
    return {XMap().ToValue(pixel.x() - kLeft), YMap().ToValue((height - kMargin) - pixel.y())};
}

void AutoScale(const std::vector<PlotPoint>& curve, double* ymin, double* ymax)
{
    // The outputs are left untouched here, so the caller must have set them beforehand.
    if (curve.empty())
        return;
    double hi = curve.front().second;
    double lo = hi;
    for (const PlotPoint& p : curve) {
        hi = std::max(hi, p.second);
        lo = std::min(lo, p.second);
    }
    double centre = (hi + lo) / 2.0;
    // When lo is zero the ratio is skipped so nothing divides by zero, and the curve is centred on
    // its midpoint.
    if (lo != 0.0) {
        const double ratio = hi / lo;
        if (kSymmetricLow < ratio && ratio < kSymmetricHigh)
            centre = 0.0;
    }
    double half = (hi - lo) * kHalfRangeFactor;
    // A flat curve at 3 gets the limits 2 and 4.
    if (half == 0.0)
        half = kFlatHalfRange;
    *ymax = centre + half;
    *ymin = centre - half;
}

bool HoldsCurve(const std::vector<PlotPoint>& curve, double ymin, double ymax)
{
    return std::all_of(curve.begin(), curve.end(), [ymin, ymax](const PlotPoint& p) {
        // NaN and infinite values are ignored, so they never force a rescale.
        return !std::isfinite(p.second) || (p.second >= ymin && p.second <= ymax);
    });
}

std::vector<AxisLabel> ValueLabels(double ymin, double ymax)
{
    double step = 0.0;
    const std::vector<double> ticks = chart::LinearTicks(ymin, ymax, kValueIntervals, &step);
    const int decimals = chart::StepDecimals(step);
    std::vector<AxisLabel> labels;
    labels.reserve(ticks.size());
    for (double tick : ticks) {
        const double value = tick == 0.0 ? 0.0 : tick;  // -0 prints as 0
        labels.push_back({value, QString::number(value, 'f', decimals)});
    }
    return labels;
}

bool IsAxisText(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-'; });
}

QPoint ConstrainDrag(const QPoint& mouse, const Geometry& geometry, int kind, int hitIndex,
                     const std::vector<QPoint>& markerPixels, const QPoint& dragStartPixel)
{
    const QRect plot = geometry.Plot();
    // The max() guards a client smaller than its margins: there right < left, and std::clamp needs
    // its low bound not above its high bound.
    QPoint p(std::clamp(mouse.x(), plot.left(), std::max(plot.left(), plot.right())),
             std::clamp(mouse.y(), plot.top(), std::max(plot.top(), plot.bottom())));
    const int last = int(markerPixels.size()) - 1;
    if (hitIndex == 0) {
        if (kind == kPosition)
            p = markerPixels.front();
        else
            p.setX(kLeft);
    } else if (hitIndex == last) {
        p.setX(geometry.width - kMargin);
    } else if (hitIndex > 0 && hitIndex < last) {
        if (kind == kPosition) {
            const int left = markerPixels[size_t(hitIndex - 1)].x();
            const int right = markerPixels[size_t(hitIndex + 1)].x();
            // This keeps the marker one pixel inside its neighbours: with neighbours at 200 and
            // 300, a mouse at 350 gives 299.
            if (p.x() <= left)
                p.setX(left + 1);
            if (p.x() >= right)
                p.setX(right - 1);
        } else {
            // An inner velocity marker keeps its x, so only its value, the slope, changes.
            p.setX(dragStartPixel.x());
        }
    }
    return p;
}

QString TipText(const PlotPoint& point)
{
    return QString::asprintf("x:%f\r\ny:%f", point.first, point.second);
}

int MasterLabelStep(int pitch, int widest, int gap)
{
    // For example, pitch 30, widest 40 and gap 10 need 50 pixels: step 1 gives 30 and step 2 gives
    // 60, so the result is 2.
    for (const int step : {1, 2, 5})
        if (step * pitch >= widest + gap)
            return step;
    return 10;
}

}  // namespace camplot
