#pragma once
#include <cstddef>
#include <vector>

// Tick and grid positions of chart axes, in value units. Pure functions
// without Qt, so a chart's grid can be checked without a display.
//
// Ticks are computed as k x step (never by adding steps up), so a long axis
// does not drift, and a tick that should be zero is exactly zero.
namespace chart {

// One tick of a logarithmic axis: major ticks stand at the powers of ten.
struct Tick {
    double value = 0.0;
    bool major = false;

    bool operator==(const Tick&) const = default;
};

// The smallest value of the 1-2-5 sequence (..., 0.1, 0.2, 0.5, 1, 2, 5, 10,
// 20, ...) that is not below atLeast. 0 for atLeast <= 0 or not finite.
double NiceStep(double atLeast);

// Ticks at the multiples of a 1-2-5 step inside [low, high] (either order),
// the step chosen as the smallest that gives at most maxIntervals intervals
// over the span. The step goes to *step when given. A zero span, or one so
// small that a step over it rounds to 0, gives the one tick low with step 0; maxIntervals below 1 counts as 1; a range that is not
// finite gives no ticks and step 0.
std::vector<double> LinearTicks(double low, double high, int maxIntervals, double* step = nullptr);

// The multiples k x step that lie inside [low - tolerance, high + tolerance]
// (either order of low and high), ascending. Nothing when step <= 0, when the
// inputs are not finite, or when there would be more than maxCount of them:
// a grid never divides by zero and never loops.
std::vector<double> MultiplesInRange(double low, double high, double step, double tolerance = 0.0,
                                     std::size_t maxCount = 10000);

// Ticks of a logarithmic axis over [low, high] (either order), ascending: the
// powers of ten (major) and, with minor, 2..9 times each power (minor), as far
// as they lie inside the range (a relative 1e-9 counts as inside). Nothing
// when an end is not positive or not finite, or for more than 1000 decades.
std::vector<Tick> LogTicks(double low, double high, bool minor = true);

// Digits after the decimal point that tell ticks of a 1-2-5 step apart: 0 for
// steps of 1 and more, 1 for 0.5 to 0.1, 2 for 0.05 to 0.01, and so on. 0 for
// a step that is not positive.
int StepDecimals(double step);

}  // namespace chart
