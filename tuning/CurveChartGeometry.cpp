/*
 * Keeps the chart's pixel rectangles in step and maps points through them. Resize sets the base
 * from the client size. RecalcLayout takes axis space off the base for the plot and rebuilds the
 * range from the saved zoom. ZoomToRect, Wheel and ResetZoom move the range, then save it back
 * through StoreZoom. MapX and MapY always map through the current range, so every zoom moves the
 * points, and the free functions work on the pixel positions that drawing stores in the points.
 */
#include "tuning/CurveChartGeometry.h"

#include "controls/chart/AxisMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void CCurveChartGeometry::Resize(int width, int height)
{
    m_rcBase = {m_rcMargin.left, m_rcMargin.top, width - m_rcMargin.right, height - m_rcMargin.bottom};
    m_rcPlot = m_rcRange = m_rcSavedRange = m_rcBase;
    m_nAxisLeft = m_nAxisBottom = 0;
}

void CCurveChartGeometry::RecalcLayout(const std::vector<const CCurveSeries*>& series)
{
    m_rcPlot = m_rcBase;
    // The saved range reaches at least the base's bottom and left edges, so once the axis space is
    // taken off, the range never ends inside the plot on those sides.
    m_rcSavedRange.bottom = std::max(m_rcSavedRange.bottom, m_rcBase.bottom);
    m_rcSavedRange.left = std::min(m_rcSavedRange.left, m_rcBase.left);
    m_rcRange = m_rcSavedRange;
    m_nAxisLeft = m_nAxisBottom = 0;
    for (const CCurveSeries* s : series) {
        if (!s->m_bVisible)
            continue;
        if (s->m_bDrawXAxis)
            m_nAxisBottom += kAxisSpace;
        if (s->m_bDrawYAxis)
            m_nAxisLeft += kAxisSpace;
    }
    // For example, two visible series that each draw both axes take 60 pixels off the bottom and
    // 60 off the left, from the plot and the range alike.
    m_rcPlot.bottom -= m_nAxisBottom;
    m_rcRange.bottom -= m_nAxisBottom;
    m_rcPlot.left += m_nAxisLeft;
    m_rcRange.left += m_nAxisLeft;
}

void CCurveChartGeometry::StoreZoom()
{
    // Kept without the axis space, which the next layout takes off again; so
    // a zoom looks the same after a layout whatever the axes were.
    m_rcSavedRange = m_rcRange;
    m_rcSavedRange.left -= m_nAxisLeft;
    m_rcSavedRange.bottom += m_nAxisBottom;
}

void CCurveChartGeometry::ResetZoom()
{
    m_rcRange = m_rcPlot;
    StoreZoom();
}

void CCurveChartGeometry::ZoomToRect(ChartPoint first, ChartPoint second)
{
    // The corners of the dragged box, whichever way it was dragged.
    const ChartPoint topLeft{std::min(first.x, second.x), std::min(first.y, second.y)};
    const int dx = std::abs(second.x - first.x);
    const int dy = std::abs(second.y - first.y);
    // A box of zero width or height would divide by zero in the factors below.
    if (dx == 0 || dy == 0)
        return;
    // Magnification per axis. For a plot 400 pixels wide and a box 100 wide, gx = 4. A box larger
    // than the plot gives less than 1, which is raised to 1, so a drag never zooms out.
    const double gy = std::max(1.0, static_cast<double>(m_rcPlot.Height()) / dy);
    const double gx = std::max(1.0, static_cast<double>(m_rcPlot.Width()) / dx);

    ChartRect& r = m_rcRange;
    const int oldTop = r.top;
    const int oldLeft = r.left;
    // The range grows by the factor from its top-left corner: a range 400 wide becomes 1600 wide.
    r.bottom += static_cast<int>(r.Height() * (gy - 1));
    r.right += static_cast<int>(r.Width() * (gx - 1));
    // The box's corner moves onto the plot's corner: what lay at its pixel in
    // the old range lies at gy (gx) times the distance from the range's edge.
    const int oy = static_cast<int>(gy * (topLeft.y - oldTop)) - (m_rcPlot.top - oldTop);
    // With range left = plot left = 60, box left 160 and gx 4: ox = 400, so the range left becomes
    // -340. Old pixel 160 now lies at -340 + 100 × 4 = 60, the plot's edge.
    const int ox = static_cast<int>(gx * (topLeft.x - oldLeft)) - (m_rcPlot.left - oldLeft);
    r.top -= oy;
    r.bottom -= oy;
    r.left -= ox;
    r.right -= ox;
    StoreZoom();
}

bool CCurveChartGeometry::Wheel(int delta, ChartPoint mouse)
{
    // A notch outside the plot changes nothing and returns false, so the caller need not repaint.
    if (!m_rcPlot.ContainsStrictly(mouse.x, mouse.y))
        return false;
    const float f = delta > 0 ? m_fWheelStep : -m_fWheelStep;  // float, as the step is kept
    ChartRect& r = m_rcRange;
    if (m_nZoomMode == 0 || m_nZoomMode == 2) {
        // Each side moves in proportion to the mouse's distance from that plot edge, so the pixel
        // under the mouse keeps its value. With a plot from 60 to 460, the mouse at 160 and a step
        // of 0.02, a forward notch moves right out by 6 and left out by 2.
        r.right += static_cast<int>(f * (m_rcPlot.right - mouse.x));
        r.left -= static_cast<int>(f * (mouse.x - m_rcPlot.left));
    }
    if (m_nZoomMode == 1 || m_nZoomMode == 2) {
        r.top -= static_cast<int>(f * (mouse.y - m_rcPlot.top));
        r.bottom += static_cast<int>(f * (m_rcPlot.bottom - mouse.y));
    }
    // Zooming out stops at the plot: no side of the range ever lies inside the plot's edges.
    r.right = std::max(r.right, m_rcPlot.right);
    r.left = std::min(r.left, m_rcPlot.left);
    r.top = std::min(r.top, m_rcPlot.top);
    r.bottom = std::max(r.bottom, m_rcPlot.bottom);
    StoreZoom();
    return true;
}

double CCurveChartGeometry::DecadeX(double d) const
{
    // With a range from 0 to 400 and 4 divisions, decade 2 (100 Hz) lies at 200.
    return m_rcRange.left + static_cast<double>(m_rcRange.Width()) / m_nXDivisions * d;
}

double CCurveChartGeometry::GridY(int j) const
{
    return m_rcRange.top + static_cast<double>(m_rcRange.Height()) * j / m_nYDivisions;
}

CAxisMap CCurveChartGeometry::FrequencyMap() const
{
    // Decade d (10^d Hz) at range.left + d x range width / divisions.
    return CAxisMap(1.0, std::pow(10.0, m_nXDivisions), m_rcRange.left, m_rcRange.right, AxisScale::Logarithmic);
}

CAxisMap CCurveChartGeometry::ValueMap(double yMin, double yStep) const
{
    // A step of 0 would give an axis of no height.
    const double step = yStep != 0 ? yStep : 1.0;
    // The bottom pixel carries yMin, so values grow upwards on screen.
    return CAxisMap(yMin, yMin + step * m_nYDivisions, m_rcRange.bottom, m_rcRange.top);
}

int CCurveChartGeometry::MapX(double x) const
{
    // A frequency of 0 or below has no place on the axis: the range's left edge.
    if (!(x > 0))
        return m_rcRange.left;
    return chart::PixelInt(FrequencyMap().ToPixel(x) - m_rcRange.left) + m_rcRange.left;
}

int CCurveChartGeometry::MapY(double y, double yMin, double yStep) const
{
    return chart::PixelInt(ValueMap(yMin, yStep).ToPixel(y));
}

int FindPointUnderMouse(const std::vector<CurvePoint>& points, int mouseX)
{
    constexpr int kTolerance = 5;
    if (points.empty())
        return -1;
    // Relies on px rising along the vector: the first point right of the mouse and the one before
    // it bracket the mouse column.
    const auto after = std::find_if(points.begin(), points.end(), [&](const CurvePoint& p) { return p.px > mouseX; });
    if (after == points.end() || after == points.begin()) {
        // If the mouse lies before the first point or at or past the last, only that end point is
        // tried, within 5 pixels.
        const int i = after == points.end() ? static_cast<int>(points.size()) - 1 : 0;
        return std::abs(points[i].px - mouseX) < kTolerance ? i : -1;
    }
    const int found = static_cast<int>(after - points.begin());
    const int gap = points[found].px - points[found - 1].px;
    // Neighbours 3 pixels apart give a tolerance of 1, and so do neighbours 1 pixel apart.
    // Neighbours 8 apart keep the tolerance of 5.
    const int tolerance = gap < kTolerance ? std::max(1, gap / 2) : kTolerance;
    if (std::abs(points[found].px - mouseX) <= tolerance)
        return found;
    if (std::abs(points[found - 1].px - mouseX) <= tolerance)
        return found - 1;
    // If neither neighbour is within tolerance, the point right of the mouse is still returned, so
    // a column between two points never gives -1.
    return found;
}

QString FormatFrequencyLabel(double v)
{
    // The small addend lets a value just under 1000 still read "1k". 1000 gives "1k", 10000 gives
    // "10k", and 100 gives "100".
    if ((v + 0.00001) * 0.001 >= 1)
        return QString::asprintf("%0.0fk", v * 0.001);
    return QString::asprintf("%0.0f", v);
}
