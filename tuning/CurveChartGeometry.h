#pragma once
#include <QString>

#include "controls/chart/AxisMap.h"

#include <vector>

// The Bode chart's data and geometry without a display: points and series,
// the plot and range rectangles, the mapping of a (frequency, value) point to
// pixels over a logarithmic frequency axis, layout, zoom and the search for
// the point under the mouse. CCurveChart paints from these.
//
// Rectangles keep the drawing system's convention: right and bottom lie one
// past the last pixel, so width = right - left.

struct ChartRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Strictly inside: not on any edge.
    bool ContainsStrictly(int x, int y) const { return x > left && x < right && y > top && y < bottom; }
    bool operator==(const ChartRect&) const = default;
};

struct ChartPoint {
    int x = 0, y = 0;
    bool operator==(const ChartPoint&) const = default;
};

// One point of a series, kept by value.
struct CurvePoint {
    float x = 0;       // frequency, Hz
    float y = 0;       // value in the series' unit
    int bMarked = 0;   // drawn as a disc while the chart shows marks
    int px = -1;       // pixel position at the last drawing; -1 until drawn
    int py = -1;
};

// One named curve; owned by the chart.
class CCurveSeries {
public:
    int m_bShowCoordinates = 0;  // the read-out includes this series (the chart's flag, copied)
    int m_bVisible = 1;          // drawn, in the read-out, and given its axis space
    int m_bDrawXAxis = 1;        // draws a frequency axis below the plot
    int m_bDrawYAxis = 1;        // draws a value axis left of the plot
    QString m_strName;           // unique within the chart
    QString m_strXLabel;
    QString m_strYLabel;
    int m_crColour = 0;          // 0x00BBGGRR: curve, axis and texts
    int m_nPointSize = 0;        // a marked point is a disc of radius m_nPointSize + 4
    float m_fYMin = 0;           // value at the bottom of the value axis
    float m_fYStep = 1;          // value per horizontal grid division
    // A value that wraps (a phase in degrees: 360): two neighbours further
    // apart than half of it lie either side of a wrap and are not joined.
    // 0: every neighbour inside the plot is joined.
    float m_fWrapSpan = 0;
    std::vector<CurvePoint> m_points;
};

// The rectangles, zoom state and mapping of the chart.
class CCurveChartGeometry {
public:
    static constexpr int kAxisSpace = 30;  // pixels each axis takes off the plot

    ChartRect m_rcPlot;        // base less axis space; drawing is clipped to it
    ChartRect m_rcRange;       // where the whole frequency and value extent maps; = plot when not zoomed
    ChartRect m_rcSavedRange;  // the zoom kept across a layout, axis space not taken off
    ChartRect m_rcBase;        // client area less the margins
    ChartRect m_rcMargin{30, 35, 30, 30};
    int m_nXDivisions = 4;     // decades of the frequency axis: 1 Hz to 10^4 Hz
    int m_nYDivisions = 10;    // horizontal grid divisions of every value axis
    float m_fWheelStep = 0.02f;
    int m_nZoomMode = 2;       // 0 frequency axis only, 1 value axes only, 2 both

    // New client size: the base, plot, range and saved range all become the
    // client area less the margins (the zoom is reset).
    void Resize(int width, int height);
    // Plot and range from the axes the visible series draw: each frequency
    // axis takes 30 pixels off the bottom, each value axis 30 off the left. A
    // zoom survives: the range comes from the saved range with the same axis
    // space taken off.
    void RecalcLayout(const std::vector<const CCurveSeries*>& series);
    // Range and saved range back to the plot.
    void ResetZoom();
    // Drag zoom onto the rectangle from first to second (pixels): the part of
    // the range under it fills the plot. Nothing for a drag of zero width or
    // height. Both axes, whatever the zoom mode.
    void ZoomToRect(ChartPoint first, ChartPoint second);
    // One wheel notch at the mouse: forward (delta > 0) zooms in by the wheel
    // step of the plot size around the mouse, backward zooms out no further
    // than the plot. Only while the mouse lies strictly inside the plot; the
    // zoom mode picks the axes. Returns true when it applied.
    bool Wheel(int delta, ChartPoint mouse);

    // Pixel column of frequency x (Hz). A frequency of 0 or below has no place
    // on the logarithmic axis and maps to the range's left edge (1 Hz).
    int MapX(double x) const;
    // Pixel row of value y on an axis from yMin at the range's bottom to
    // yMin + divisions x yStep at its top. A step of 0 is taken as 1.
    int MapY(double y, double yMin, double yStep) const;
    // The maps behind MapX and MapY: 1 Hz .. 10^divisions Hz across the
    // range's width, and a value axis across its height.
    CAxisMap FrequencyMap() const;
    CAxisMap ValueMap(double yMin, double yStep) const;
    // Pixel column of decade position d (log10 of the frequency), unrounded.
    double DecadeX(double d) const;
    // Pixel row of horizontal grid line j (0 at the range's top), unrounded.
    double GridY(int j) const;

private:
    void StoreZoom();

    int m_nAxisLeft = 0;    // value-axis space taken off at the last layout
    int m_nAxisBottom = 0;  // frequency-axis space taken off at the last layout
};

// The point of a series nearest the mouse column, from the pixel positions
// stored at the last drawing: the index, or -1. The tolerance is 5 pixels, or
// half the distance of two neighbours that lie closer than that (at least 1).
int FindPointUnderMouse(const std::vector<CurvePoint>& points, int mouseX);

// "1", "10", "100", "1k", "10k": "%0.0fk" of v / 1000 from 1000 Hz on, else "%0.0f".
QString FormatFrequencyLabel(double v);
