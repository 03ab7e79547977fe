#pragma once
#include <QList>
#include <QString>

#include <optional>

// The geometry of the new oscilloscope's chart as plain functions: layout,
// data-to-pixel mapping, grid positions, window arithmetic, cursors, the
// coordinate read-out box and the zoom grid. The chart widget paints from
// them; tests check them without a display.
//
// Rectangles follow the chart's own convention: right and bottom are the
// far edges as drawn (a frame runs along them), width = right - left.
// Every function here is safe for degenerate input (an empty plot, a window
// of one sample, a range of zero span): it never divides by zero.
namespace vscope {

struct ChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const ChartRect&) const = default;
};

constexpr int kSideMargin = 160;  // value labels of two channels each side
constexpr int kTopMargin = 30;    // channel names and cursor labels above the plot
constexpr int kLaneHeight = 20;   // one bit trace
constexpr int kMaxTracePoints = 2000;  // outside zoom, a trace steps through at most about this many samples

struct Layout {
    ChartRect plot;
    ChartRect bits;  // empty without bit lanes
};

// The plot and bit areas of a client of width x height with lanes bit lanes;
// the plot's height is trimmed to a multiple of 10 pixels.
Layout ComputeLayout(int width, int height, int lanes);
// The y of lane i's low and high level (lane 0 is the lowest).
int LaneLowY(const ChartRect& bits, int lane);
int LaneHighY(const ChartRect& bits, int lane);

// Truncates toward zero into the int range.
int TruncToInt(double value);

// Data to pixel inside plot for the data span x0 .. x1 (or y0 .. y1); rounds
// to the nearest pixel. A span of zero maps everything to the left (bottom) edge.
int DataToPixelX(const ChartRect& plot, double x0, double x1, double x);
int DataToPixelY(const ChartRect& plot, double y0, double y1, double y);
// Pixel to data, rounded to whole data units, and the exact double form.
int PixelToDataXInt(const ChartRect& plot, int x0, int x1, int px);
double PixelToDataX(const ChartRect& plot, double x0, double x1, int px);
double PixelToDataY(const ChartRect& plot, double y0, double y1, int py);

// --- grid ---------------------------------------------------------------------------
struct GridLine {
    int index = 0;         // sample index
    bool labelled = false; // carries a time label
};
// The vertical lines of the time grid for the window first .. last: every
// tenth of the window from the first multiple of that step, at most 11, the
// even ones labelled. A window shorter than 10 samples steps by one sample.
QList<GridLine> TimeGridLines(int first, int last);
// The 11 x positions of the plain grid (no time labels) and the 11 y
// positions of the horizontal lines.
QList<int> PlainGridX(const ChartRect& plot);
QList<int> GridRowsY(const ChartRect& plot);
// A value label: "%.5e" from 10,000,000 up in magnitude, else "%.3f".
QString ValueLabel(double value);
// A time label: "%.1f".
QString TimeLabel(double milliseconds);
// The column of channel 0 .. 3's value labels and its alignment (true: right).
ChartRect ValueLabelColumn(const ChartRect& plot, int channel, int y, bool* alignRight);
// Outside zoom a trace steps through the window by this many samples.
int TraceStep(int first, int last);

// --- window ------------------------------------------------------------------------
struct Window {
    int first = 0;
    int last = 100;
    bool operator==(const Window&) const = default;
};
// A window that ends beyond maxCount ends at maxCount and keeps its length
// in whole tens.
Window SetWindow(int first, int last, int maxCount);
// Ten divisions of pointsPerDiv: anchored at the start (pulled back when it
// passes maxCount) or around the middle.
Window SetWindowLength(const Window& window, int pointsPerDiv, bool anchored, int maxCount);
Window SetWindowStart(const Window& window, int first);

// --- cursors -----------------------------------------------------------------------
enum CursorMode { kCursorNone = 0, kCursorVertical = 1, kCursorHorizontal = 2 };
enum Grab { kGrabNone = 0, kGrabA = 1, kGrabB = 2, kGrabHB = 3, kGrabHA = 4 };
constexpr int kGrabDistance = 10;  // a cursor is grabbed closer than this

struct CursorPositions {
    int a = 0;   // x of vertical cursor A
    int b = 0;   // x of vertical cursor B
    int hB = 0;  // y of horizontal cursor B (the upper one at start)
    int hA = 0;  // y of horizontal cursor A
    bool operator==(const CursorPositions&) const = default;
};
// A tenth of the plot in from each edge.
CursorPositions CursorStart(const ChartRect& plot);
// The cursor a button press at (x, y) grabs in the mode; A before B for
// vertical cursors, B before A for horizontal ones.
int GrabAt(int mode, const CursorPositions& cursors, int x, int y);
// The grabbed cursor follows the pointer inside the plot; locked, the pair
// keeps its distance and both stay inside.
void DragCursor(CursorPositions& cursors, int grabbed, bool locked, int x, int y, const ChartRect& plot);

// --- read-out box ------------------------------------------------------------------
// The box's height for a number of name lines.
int ReadoutBoxHeight(int entries);
// The box under the pointer at (x, y): w1 + w2 wide from x + 5, moved left
// to end at clientRight when it would pass it; from y + 20, height by entries.
ChartRect ReadoutBox(int x, int y, int w1, int w2, int clientRight, int entries);
// A channel's value in the read-outs of both charts: "%.3f", or "--" where the
// channel has no sample (it ends before the pointer).
QString ReadoutValue(const std::optional<double>& value);
// A compare channel's line: its value and " \u25B3=" its difference from the
// live channel's; without one of the two values there is no difference, and
// a value it lacks shows as "--".
QString CompareReadout(const std::optional<double>& compare, const std::optional<double>& live);

// --- zoom ----------------------------------------------------------------------------
// The horizontal zoom grid of a channel: q one division of its display
// range, g the first grid value inside its zoom range.
struct ZoomAxis {
    double q = 0.0;
    double g = 0.0;
    double span = 0.0;    // zoom high - zoom low
    double offset = 0.0;  // g - zoom low
    bool valid = false;   // false for a display range of no span
};
ZoomAxis ZoomAxisOf(double displayLow, double displayHigh, double zoomLow, double zoomHigh);
// The shift that puts a channel's grid values on the reference channel's lines.
double ZoomAlignShift(const ZoomAxis& own, const ZoomAxis& reference);
// The grid values g, g + q, ... not above floor(zoomHigh / q) x q (at most 100).
QList<double> ZoomGridValues(const ZoomAxis& axis, double zoomHigh);
// The vertical lines of the zoom grid: one division M of the window of entry
// (first .. last), from the first multiple of M inside the zoom window to the
// last; at most 1000. A window shorter than 10 samples steps by one sample.
QList<int> ZoomGridLines(int first, int last, double zoomFirst, double zoomLast);
// A rubber band narrower than this many samples is refused.
constexpr double kMinZoomSpan = 0.00002;

}  // namespace vscope
