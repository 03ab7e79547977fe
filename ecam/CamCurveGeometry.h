#pragma once
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <utility>
#include <vector>

class CAxisMap;

// The geometry of a cam curve editor, apart from the widget: the plot
// rectangle, value <-> pixel mapping, the automatic vertical range, the axis
// limit texts and the constraints of a dragged key point.
namespace camplot {

using PlotPoint = std::pair<double, double>;  // (master position, value)

constexpr int kLeft = 120;    // room for the title and the value labels
constexpr int kMargin = 20;   // top, right and bottom
constexpr int kHitRadius = 5; // a marker within 5 pixels is hit

// The kinds of curve a control shows.
enum Kind : int { kPosition = 0, kVelocity = 1, kAcceleration = 2 };

struct Geometry {
    int width = 0;       // client width
    int height = 0;      // client height
    double xmax = 0.0;   // master position at the plot's right edge (the left edge is 0)
    double ymin = -100.0;
    double ymax = 100.0;

    // (120, 20) to (width - 20, height - 20), both corners inside.
    QRect Plot() const;
    int PlotWidth() const { return width - kLeft - kMargin; }
    int PlotHeight() const { return height - 2 * kMargin; }

    // 120 + trunc(W / xmax * x) and (height - 20) - trunc(H / (ymax - ymin) * (y - ymin)).
    // A zero span (all points at x = 0, or equal limits) puts every value in
    // the middle of the plot, so nothing divides by zero.
    QPoint ToPixel(double x, double y) const;
    QPointF ToValue(const QPoint& pixel) const;

    // 0..xmax onto 0..W and ymin..ymax onto 0..H: offsets from the plot's left
    // and bottom edges.
    CAxisMap XMap() const;
    CAxisMap YMap() const;
};

// The automatic vertical range of a curve: its centre (0 for a curve nearly
// symmetric about zero, max / min between -1.2 and -0.8) plus and minus 0.6
// of its height. A flat curve keeps a range of 1 on either side of its value.
// An empty curve gives the limits back unchanged.
void AutoScale(const std::vector<PlotPoint>& curve, double* ymin, double* ymax);

// True when every finite value of the curve lies within [ymin, ymax].
bool HoldsCurve(const std::vector<PlotPoint>& curve, double ymin, double ymax);

// The value labels of the vertical axis: the multiples of a 1-2-5 step inside
// [ymin, ymax] (at most ten intervals), each with as many decimals as the step
// needs and never a minus sign before a zero.
struct AxisLabel {
    double value;
    QString text;
};
std::vector<AxisLabel> ValueLabels(double ymin, double ymax);

// Every how many of the master axis's ten grid lines a position label is
// written (1, 2, 5 or 10, so the last line always has one): the fewest that
// leave gap pixels between labels widest pixels wide at pitch pixels apart.
int MasterLabelStep(int pitch, int widest, int gap);

// A typed axis limit: only digits, '.' and '-' (an empty text passes).
bool IsAxisText(const QString& text);

// Where a dragged marker may go: the mouse point held in the plot, the first
// marker fixed on the position curve and at the left edge on the velocity
// curve, the last at the right edge, an inner one between its neighbours
// (position) or at its own x (velocity).
QPoint ConstrainDrag(const QPoint& mouse, const Geometry& geometry, int kind, int hitIndex,
                     const std::vector<QPoint>& markerPixels, const QPoint& dragStartPixel);

// The text a tip area shows for a curve point.
QString TipText(const PlotPoint& point);

}  // namespace camplot
