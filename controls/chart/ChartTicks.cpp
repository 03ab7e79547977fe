#include "controls/chart/ChartTicks.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace chart {

namespace {

constexpr double kRelativeSlack = 1e-9;  // floating-point noise that still counts as "on the tick"
constexpr int kMaxLinearIntervals = 10000;
constexpr int kMaxDecades = 1000;
constexpr double kMaxExactInteger = 9007199254740992.0;  // 2^53: k stays exact up to here

// k x 10^exponent. A negative exponent divides by the exact power of ten, so
// 3 x 10^-1 is the double nearest 0.3 rather than 3 x 0.1.
double Scaled(double k, int exponent)
{
    return exponent >= 0 ? k * std::pow(10.0, exponent) : k / std::pow(10.0, -exponent);
}

// The power of ten at or below a positive finite value, as an exponent; log10
// may round across a power, so the result is checked against the value. The
// callers pass positive finite values only (log10 of anything else has no
// int).
int DecadeOf(double value)
{
    int exponent = int(std::floor(std::log10(value)));
    if (Scaled(1, exponent) > value)
        --exponent;
    else if (Scaled(1, exponent + 1) <= value)
        ++exponent;
    return exponent;
}

struct Step125 {
    int mantissa = 0;  // 1, 2 or 5
    int exponent = 0;
    double Value() const { return Scaled(mantissa, exponent); }
};

Step125 NiceStepParts(double atLeast)
{
    const int exponent = DecadeOf(atLeast);
    for (int mantissa : {1, 2, 5}) {
        const Step125 step{mantissa, exponent};
        if (step.Value() >= atLeast * (1.0 - kRelativeSlack))
            return step;
    }
    return Step125{1, exponent + 1};
}

double NoNegativeZero(double value)
{
    return value == 0.0 ? 0.0 : value;
}

}  // namespace

double NiceStep(double atLeast)
{
    if (!(atLeast > 0.0) || !std::isfinite(atLeast))
        return 0.0;
    return NiceStepParts(atLeast).Value();
}

std::vector<double> LinearTicks(double low, double high, int maxIntervals, double* step)
{
    if (step)
        *step = 0.0;
    std::vector<double> ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(high - low))
        return ticks;
    if (low > high)
        std::swap(low, high);
    if (low == high) {
        ticks.push_back(NoNegativeZero(low));
        return ticks;
    }
    const int intervals = std::clamp(maxIntervals, 1, kMaxLinearIntervals);
    const double atLeast = (high - low) / intervals;
    if (!(atLeast > 0.0)) {
        // A span so small that its intervals round to 0: no step tells its
        // ends apart, so it counts as a zero span.
        ticks.push_back(NoNegativeZero(low));
        return ticks;
    }
    const Step125 parts = NiceStepParts(atLeast);
    const double size = parts.Value();
    const double slack = size * kRelativeSlack;
    const double first = std::ceil((low - slack) / size);
    const double last = std::floor((high + slack) / size);
    if (std::abs(first) * parts.mantissa > kMaxExactInteger || std::abs(last) * parts.mantissa > kMaxExactInteger)
        return ticks;  // the range sits so far from zero that its ticks cannot be told apart
    for (double k = first; k <= last; k += 1.0) {
        const double value = NoNegativeZero(Scaled(k * parts.mantissa, parts.exponent));
        if (ticks.empty() || value > ticks.back())
            ticks.push_back(value);
    }
    if (step)
        *step = size;
    return ticks;
}

std::vector<double> MultiplesInRange(double low, double high, double step, double tolerance, std::size_t maxCount)
{
    std::vector<double> values;
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(low) || !std::isfinite(high)
        || !std::isfinite(tolerance))
        return values;
    if (low > high)
        std::swap(low, high);
    tolerance = std::abs(tolerance);
    const double first = std::ceil((low - tolerance) / step);
    const double last = std::floor((high + tolerance) / step);
    if (!std::isfinite(first) || !std::isfinite(last) || std::abs(first) > kMaxExactInteger
        || std::abs(last) > kMaxExactInteger)
        return values;
    if (last < first)
        return values;
    if (last - first + 1.0 > double(maxCount))
        return values;
    values.reserve(std::size_t(last - first + 1.0));
    for (double k = first; k <= last; k += 1.0)
        values.push_back(NoNegativeZero(k * step));
    return values;
}

std::vector<Tick> LogTicks(double low, double high, bool minor)
{
    std::vector<Tick> ticks;
    if (!(low > 0.0) || !(high > 0.0) || !std::isfinite(low) || !std::isfinite(high))
        return ticks;
    if (low > high)
        std::swap(low, high);
    const double from = low * (1.0 - kRelativeSlack);
    const double to = high * (1.0 + kRelativeSlack);
    const int firstDecade = DecadeOf(from);
    const int lastDecade = DecadeOf(to);
    if (lastDecade - firstDecade > kMaxDecades)
        return ticks;
    for (int decade = firstDecade; decade <= lastDecade; ++decade) {
        for (int k = 1; k <= 9; ++k) {
            if (k > 1 && !minor)
                break;
            const double value = Scaled(k, decade);
            if (value >= from && value <= to)
                ticks.push_back(Tick{value, k == 1});
        }
    }
    return ticks;
}

int StepDecimals(double step)
{
    if (!(step > 0.0) || !std::isfinite(step))
        return 0;
    return std::max(0, -int(std::floor(std::log10(step) + kRelativeSlack)));
}

}  // namespace chart
