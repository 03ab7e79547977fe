#pragma once
#include "controls/chart/AxisMap.h"
#include "controls/chart/SampleSeries.h"

#include <QMargins>
#include <QRect>

class QPainter;

// Drawing helpers that every chart shares. They draw with the painter's pen
// and set nothing else on it, so a chart keeps its own colours, pen widths and
// clipping.
namespace chart {

enum class TraceShape {
    Line,   // straight lines from sample to sample (analog traces, curves)
    Steps,  // a square wave: across at the old level, then up or down (bit lanes);
            // zoomed out both shapes give the same strokes
};

// Draws series over the pixel columns left .. right (both included) through
// its summary. Zoomed in (few samples per column) it is one polyline through
// the samples themselves, as lines or steps. Zoomed out it is one vertical
// stroke per column from the minimum to the maximum of the column's samples,
// stretched to the previous column's last sample so the trace stays joined:
// every spike shows, unlike drawing one sample in every n, and the strokes
// cover the rows that a polyline through every sample would (give or take a
// pixel where a joining line crosses a column border). Column px takes the
// samples whose pixel x lies in px .. px + 1 (the pixel that the painter
// lights for them with a one-pixel pen and no antialiasing).
//
// x maps sample indexes to pixels and must be linear and rising (indexes grow
// to the right); any other map draws nothing. y maps values to pixels.
// Samples outside the window are not drawn (except the one neighbour on each
// side that carries a line to the edge); values far outside the plot are held
// to +-kPixelLimit, so the caller clips vertically (or paints its margins over
// the trace, as a chart may do). Pass the same scratch slice on every paint to
// reuse its memory.
void DrawSeries(QPainter& painter, const CSampleSeries& series, const CAxisMap& x, const CAxisMap& y, int left,
                int right, TraceShape shape = TraceShape::Line, CSampleSeries::Slice* scratch = nullptr);

// DrawSeries in two steps, for a chart that keeps a trace's slice between
// paints while its samples and its x map stay (a cursor drag or a read-out
// repaints without asking the summary again; a new y map is fine).
// SummarizeColumns puts into *out the slice that DrawSeries draws and returns
// false when it would draw nothing; DrawSlice draws such a slice.
bool SummarizeColumns(const CSampleSeries& series, const CAxisMap& x, int left, int right, CSampleSeries::Slice* out);
void DrawSlice(QPainter& painter, const CSampleSeries& series, const CSampleSeries::Slice& slice, const CAxisMap& x,
               const CAxisMap& y, int left, TraceShape shape = TraceShape::Line);

// The client rectangle less the margins; never of negative size (a window
// smaller than its margins gives an empty plot at the margins' corner).
QRect PlotRect(const QRect& client, const QMargins& margins);

// box moved (not resized) to lie inside bounds, as a read-out box near an edge
// is: past the right or bottom edge it moves back; where it is wider or taller
// than bounds its left or top edge meets the bounds'.
QRect ShiftInside(const QRect& box, const QRect& bounds);

}  // namespace chart
