/*
 * Holds the display arithmetic of the old oscilloscope, with no widgets and no state beyond a
 * fixed step table. LinkRangeGroup sends a pair or the pairs of a triple to LinkRangePair, which
 * merges ranges through CombineRanges; CombineRanges rounds through StepNotBelow and the 1-2-5
 * table. The time-list texts and PointsPerDivision convert between a division's milliseconds and
 * its points. ScrollStep maps this module's scroll requests onto the shared scopedisplay logic and
 * returns its result unchanged.
 */
#include "oldscope/WaveScaling.h"

#include "scope/DisplayControls.h"
#include "shell/core/TextNumber.h"

#include <algorithm>
#include <cmath>

namespace wavescale {

namespace {

// A step is taken when the value exceeds it by no more than rounding.
constexpr double kStepTolerance = 1e-12;

bool Shows(const Channel& channel, const QString& name)
{
    // An empty name never matches, so unused channels (empty name) stay out of every pair, even
    // when an empty name is asked for.
    return !name.isEmpty() && channel.name == name;
}

bool AnyShows(const Channels& channels, const QString& name)
{
    return std::any_of(channels.begin(), channels.end(), [&](const Channel& c) { return Shows(c, name); });
}

}  // namespace

const std::vector<double>& Steps()
{
    static const std::vector<double> steps = {0.01, 0.02, 0.05, 0.1,  0.2,  0.5,  1,    2,    5,   10,
                                              20,   50,   100,  200,  500,  1000, 2000, 5000, 10000};
    return steps;
}

// Walks the table upward; the tolerance lets a value that overshoots a step only by rounding take
// that step. Example: 3 gives 5. Anything above 10000, or NaN, falls through to the last step,
// 10000.
double StepNotBelow(double m)
{
    for (double step : Steps())
        if (m <= step * (1.0 + kStepTolerance))
            return step;
    return Steps().back();
}

double NiceStepAbove(double x)
{
    // Example: x = 0.3 gives 2x = 0.6, which becomes step 1.
    return StepNotBelow(2 * x);
}

Range CombineRanges(const Range& r1, const Range& r2)
{
    // Either range holding the other wins unchanged; equal ranges return r1.
    if (r1.low <= r2.low && r1.high >= r2.high)
        return r1;
    if (r1.low >= r2.low && r1.high <= r2.high)
        return r2;
    const Range u{std::min(r1.low, r2.low), std::max(r1.high, r2.high)};
    // Example: r1 {0,10} and r2 {-5,5}. The union is {-5,10}, m = 1.5 and step 2. The midpoint 2.5
    // is 1.25 steps, so t = 1 and the result is {-8,12}.
    const double m = (u.high - u.low) * 0.1;
    const double step = m == 0.0 ? 1.0 : StepNotBelow(m);
    const double t = std::floor(((u.low + u.high) / 2) / step);
    // Ten steps wide, with both ends on multiples of the step.
    return {(t - 5) * step, (t + 5) * step};
}

void LinkRangePair(Channels& channels, const QString& a, const QString& b)
{
    if (!AnyShows(channels, a) || !AnyShows(channels, b))
        return;
    Range common;
    bool started = false;
    for (size_t i = 0; i < channels.size(); ++i) {
        if (!Shows(channels[i], a) && !Shows(channels[i], b))
            continue;
        // Each matching channel widens the running range, and every matching channel up to it
        // takes the result. After the loop all matching channels share the final range.
        common = started ? CombineRanges(common, channels[i].range) : channels[i].range;
        started = true;
        for (size_t j = 0; j <= i; ++j)
            if (Shows(channels[j], a) || Shows(channels[j], b))
                channels[j].range = common;
    }
    // The other channels' zero lines go onto the pair's zero line.
    if (!(common.low < 0 && common.high > 0))
        return;
    // Divisions (tenths of the span) above zero, rounded. Example: common {-8,12} gives 12/2 = 6.
    // A channel with {0,100} has step NiceStepAbove(10) = 20 and becomes {-80,120}: zero is 4
    // divisions up, as in the common range.
    const int above = int((common.high / ((common.high - common.low) * 0.1)) + 0.5);
    for (Channel& channel : channels) {
        if (Shows(channel, a) || Shows(channel, b) || channel.name.isEmpty())
            continue;
        const double d = NiceStepAbove((channel.range.high - channel.range.low) * 0.1);
        channel.range = {d * (above - 10), d * above};
    }
}

void LinkRangeGroup(Channels& channels, const QStringList& names)
{
    if (names.size() == 2) {
        LinkRangePair(channels, names[0], names[1]);
        return;
    }
    // Lists of any size other than 2 or 3 change nothing.
    if (names.size() != 3)
        return;
    const bool allShown = std::all_of(names.begin(), names.end(), [&](const QString& name) {
        return AnyShows(channels, name);
    });
    if (allShown) {
        // Combines channel slots 0, 1 and 2 by position, not by name.
        const Range common = CombineRanges(CombineRanges(channels[0].range, channels[1].range), channels[2].range);
        for (Channel& channel : channels)
            channel.range = common;
        return;
    }
    // A pair whose names are not both shown returns at once, so only the shown pairs link.
    LinkRangePair(channels, names[0], names[1]);
    LinkRangePair(channels, names[0], names[2]);
    LinkRangePair(channels, names[1], names[2]);
}

QStringList TimeListTexts(int interval, double basePeriodMs)
{
    QStringList texts;
    // Runs from n = 100 down, so the list goes from the longest time to the shortest. Example:
    // interval 2 and 0.125 ms give "25.0000" first and "0.2500" last.
    for (int n = 100; n >= 1; --n)
        texts.append(QString::asprintf("%.4f", interval * n * basePeriodMs));
    return texts;
}

QStringList TimeListTexts(double msPerPoint)
{
    QStringList texts;
    for (int n = 100; n >= 1; --n)
        texts.append(QString::asprintf("%.4f", n * msPerPoint));
    return texts;
}

int PointsPerDivision(const QString& text, double msPerPoint)
{
    // A zero, negative or NaN time per point, or unreadable text, gives 1. Example: "25.0000" at
    // 0.25 ms gives 100.
    if (!(msPerPoint > 0.0))
        return 1;
    double ms = 0.0;
    if (!textnum::ParseDouble(text, &ms))
        return 1;
    const double points = std::round(ms / msPerPoint);
    return int(std::clamp(points, 1.0, 1000000.0));
}

ScrollMove ScrollStep(Scroll request, int pos, int limit, int division, int thumb)
{
    // Returns the default ScrollMove, whose moved is false.
    if (request == Scroll::PageRight && limit - pos == 5 * division)
        return {};
    scopedisplay::Scroll shared = scopedisplay::Scroll::Other;
    switch (request) {
    case Scroll::LineLeft: shared = scopedisplay::Scroll::LineLeft; break;
    case Scroll::LineRight: shared = scopedisplay::Scroll::LineRight; break;
    case Scroll::PageLeft: shared = scopedisplay::Scroll::PageLeft; break;
    case Scroll::PageRight: shared = scopedisplay::Scroll::PageRight; break;
    case Scroll::Thumb: shared = scopedisplay::Scroll::Thumb; break;
    case Scroll::Other: break;
    }
    const scopedisplay::ScrollMove move = scopedisplay::ScrollStep(shared, pos, limit, division, thumb);
    return {move.moved, move.position, move.shift};
}

}  // namespace wavescale
