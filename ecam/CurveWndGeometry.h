#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The geometry of the shear designers' curve window, apart from the widget:
// the nice ranges of the two vertical scales, value <-> pixel mapping over a
// shared master axis, the grid, and the cursor's read-out.
namespace curvewnd {

using PlotPoint = std::pair<double, double>;  // (master position, value)

struct Margins {
    int left = 50;
    int right = 50;
    int top = 30;
    int bottom = 30;
};

// Replaces [*min, *max] by ten steps of a 1-2-5 step that hold it and
// returns the step: a = trunc((max - min) * 10); a flat range (a = 0) becomes
// max + 50 and min - 50 with step 10. Otherwise the step is 10^(n - 2) * d * 0.1
// with n the digits of a and d 2, 5 or 10 after its first digit (below 2,
// 2 to 4, 5 and more); the range is centred on the step multiple nearest the
// middle (rounded half up, toward zero for a negative middle), then moved by
// a step up or down where an end sticks out, and when one still does it
// starts at min. 0..7.3 gives -1..9 with step 1; 0..123 gives -40..160 with 20.
// The result always holds the whole of the old range.
double NiceRange(double* min, double* max);

// The ranges of both curves: the master axis from the first to the last
// position point, and the nice vertical ranges of position and velocity.
struct Scales {
    double xmin = 0.0, xmax = 0.0;
    double pmin = 0.0, pmax = 0.0, pstep = 0.0;
    double vmin = 0.0, vmax = 0.0, vstep = 0.0;
};
// Both lists must hold points.
Scales ComputeScales(const std::vector<PlotPoint>& position, const std::vector<PlotPoint>& velocity);

class Geometry {
public:
    Geometry(const QSize& client, const Margins& margins, const Scales& scales);

    // The client reduced by the margins; right and bottom edges outside, as
    // the window's rectangles are (use Contains, not QRect::contains).
    int PlotLeft() const { return m_margins.left; }
    int PlotTop() const { return m_margins.top; }
    int PlotRight() const { return m_client.width() - m_margins.right; }
    int PlotBottom() const { return m_client.height() - m_margins.bottom; }
    bool Contains(const QPoint& point) const;

    // left + trunc(W / (xmax - xmin) * (x - xmin)); a zero master span puts every x in the middle.
    int PixelX(double x) const;
    // bottom - trunc(H / (max - min) * (y - min)) on the position or the velocity range.
    int PixelY(double y, bool velocity) const;
    // The master position at a pixel column: xmin + (xmax - xmin) / W * (pixel - left).
    double MasterAt(int pixelX) const;

    // The eleven horizontal grid lines from the bottom (i = 0..10) and the
    // eleven vertical ones from the left (j = 0..10), spaced by trunc(span / 10).
    int GridY(int i) const;
    int GridX(int j) const;

    const Scales& scales() const { return m_scales; }
    const Margins& margins() const { return m_margins; }
    QSize client() const { return m_client; }

private:
    QSize m_client;
    Margins m_margins;
    Scales m_scales;
};

// The grid lines, of the eleven from 0 to 10, that carry a scale label when
// the lines stand `spacing` pixels apart and a label takes `extent` pixels
// along the axis: every line where the labels fit, else every second, every
// fifth or the two ends, else only the first; so labels never run into each
// other however small a window is tiled, and the ends keep theirs.
std::vector<int> LabelledLines(int spacing, int extent);

// The y of the last point whose x does not exceed x, walking from the first;
// 0 when the first point already lies beyond x (no interpolation).
double ValueAt(const std::vector<PlotPoint>& points, double x);

// The cursor's read-out: its three lines and the box they go in.
struct Readout {
    QStringList lines;  // "X: %.3f", "P: %.3f", "V: %.1f(%.0f)"
    QRect box;          // inclusive corners, as QRect holds them
};
// The box runs from (cursor + (5, 20)) to (cursor + (5 + 6 L, 66)), L the
// length of the longest line with its line end; it opens to the left of the
// cursor line when it would pass the plot's right edge. minWidth widens it
// for a font whose characters are wider than six pixels.
Readout CursorReadout(const QPoint& cursor, const Geometry& geometry, const std::vector<PlotPoint>& position,
                      const std::vector<PlotPoint>& velocity, double velocityScale, int minWidth = 0);

}  // namespace curvewnd
