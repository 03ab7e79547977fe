#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The arithmetic of the old oscilloscope's display: common ranges for linked
// channels (a command and its feedback on one scale, other channels' zero
// lines on theirs), the time list, the scroll bar's steps. The view shows and
// forwards; nothing here draws or touches a widget.
namespace wavescale {

struct Range {
    double low = 0.0;
    double high = 0.0;
    bool operator==(const Range&) const = default;
};

// The 1-2-5 steps 0.01 .. 10000.
const std::vector<double>& Steps();
// The smallest step not below m; 10000 for anything above 5000.
double StepNotBelow(double m);
// The smallest step not below 2x.
double NiceStepAbove(double x);

// One range for two: the one that holds the other, else ten steps around the
// middle of both (the step the smallest not below a tenth of their union, 1
// for a union of no span).
Range CombineRanges(const Range& r1, const Range& r2);

// What the linking sees of a chart channel: the name it shows (empty: unused)
// and its display range.
struct Channel {
    QString name;
    Range range;
};
using Channels = std::array<Channel, 3>;

// Gives the channels that show a or b one common range (in channel order,
// each taking in the next), then, when that range spans zero, gives every
// other named channel a range of steps (NiceStepAbove of its division) whose
// zero line lies on the common one. Nothing when either name is not shown
// (an empty name is never shown).
void LinkRangePair(Channels& channels, const QString& a, const QString& b);
// A pair as LinkRangePair; a triple: one range for all three when all three
// are shown, otherwise the pairs (a, b), (a, e), (b, e).
void LinkRangeGroup(Channels& channels, const QStringList& names);

// The time list: "%.4f" of interval x n x base period for n = 100 .. 1
// (milliseconds per division at n points per division).
QStringList TimeListTexts(int interval, double basePeriodMs);
// The same for a time per point of its own (a recording's): "%.4f" of n x msPerPoint.
QStringList TimeListTexts(double msPerPoint);
// The points per division a time-list text stands for: its milliseconds
// over the time per point, to the nearest whole number (the text was made
// from one and rounded to four places), at least 1.
int PointsPerDivision(const QString& text, double msPerPoint);

// The scroll bar's requests and what they do to its position and the window.
enum class Scroll { LineLeft, LineRight, PageLeft, PageRight, Thumb, Other };
struct ScrollMove {
    bool moved = false;  // false: nothing changes
    int position = 0;    // the bar's new position
    int shift = 0;       // the window moves by this (Thumb: it starts at position)
};
// pos: the bar's position; limit: its largest position; division: a tenth
// of the window; thumb: the position a thumb request passes. A page right
// with exactly half a window (five divisions) left does nothing.
ScrollMove ScrollStep(Scroll request, int pos, int limit, int division, int thumb = 0);

}  // namespace wavescale
