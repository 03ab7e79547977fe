/*
 * Tests the tick helpers for chart axes. NiceStep picks a 1-2-5 step, and LinearTicks lays ticks
 * on multiples of it between the ends. MultiplesInRange lists multiples with an edge tolerance and
 * a count cap. LogTicks marks each decade, with major ticks at powers of ten. StepDecimals gives
 * the decimals needed to print a step. Hand-built tables cover the edge cases, and a sweep over 25
 * decades checks that the chosen step is the finest that fits.
 */
#include "controls/chart/ChartTicks.h"

#include <gmock/gmock.h>

#include <cmath>
#include <vector>

using chart::Tick;

namespace {

// The rows show 1.0000001 going up to 2 and 1234 going up to 2000. Zero, negative, infinite and
// NaN arguments give 0.
TEST(ChartTicks, NiceStepIsTheSmallestOneTwoFiveValueNotBelowItsArgument)
{
    const struct {
        double atLeast;
        double step;
    } rows[] = {
        {1.0, 1.0},      {1.0000001, 2.0}, {2.0, 2.0},   {2.1, 5.0},   {5.0, 5.0},     {7.0, 10.0},
        {0.3, 0.5},      {0.07, 0.1},      {0.2, 0.2},   {1234, 2000}, {1e-12, 1e-12}, {3e9, 5e9},
        {0.6 / 3, 0.2},  // 0.19999999999999998: noise below a step still takes it
        {0.0, 0.0},      {-1.0, 0.0},      {INFINITY, 0.0}, {NAN, 0.0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(chart::NiceStep(row.atLeast), row.step) << "at least " << row.atLeast;
}

TEST(ChartTicks, LinearTicksSitOnMultiplesOfAOneTwoFiveStep)
{
    const struct {
        const char* name;
        double low, high;
        int intervals;
        double step;
        std::vector<double> ticks;
    } rows[] = {
        {"ten in five", 0, 10, 5, 2, {0, 2, 4, 6, 8, 10}},
        {"reversed ends", 10, 0, 5, 2, {0, 2, 4, 6, 8, 10}},
        {"tenths print exactly", 0, 1, 10, 0.1, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}},
        {"negative range", -7.3, -2.1, 5, 2, {-6, -4}},
        {"across zero", -1, 1, 4, 0.5, {-1, -0.5, 0, 0.5, 1}},
        {"thousandths", 0.001, 0.0042, 4, 0.001, {0.001, 0.002, 0.003, 0.004}},
        {"millions", 1e6, 9e6, 8, 1e6, {1e6, 2e6, 3e6, 4e6, 5e6, 6e6, 7e6, 8e6, 9e6}},
        {"small span far from zero", 123456, 123457, 5, 0.2, {123456, 123456.2, 123456.4, 123456.6, 123456.8, 123457}},
        {"ends between ticks", 0.13, 0.61, 5, 0.1, {0.2, 0.3, 0.4, 0.5, 0.6}},
        {"one interval", 3, 7, 1, 5, {5}},
        {"zero span", 3, 3, 5, 0, {3}},
        {"span whose intervals round to 0", 0, 5e-324, 10, 0, {0}},  // the smallest double over ten
        {"no room asked", 0, 10, 0, 10, {0, 10}},
        {"not finite", 0, INFINITY, 5, 0, {}},
    };
    for (const auto& row : rows) {
        // Starting at -1 shows that LinearTicks writes the step on every row, including the rows
        // where it is 0.
        double step = -1;
        EXPECT_EQ(chart::LinearTicks(row.low, row.high, row.intervals, &step), row.ticks) << row.name;
        EXPECT_EQ(step, row.step) << row.name;
    }
    // The step output may be left out.
    const std::vector<double> acrossZero = chart::LinearTicks(-1, 1, 4);
    EXPECT_FALSE(std::signbit(acrossZero[2])) << "zero is +0, so it never prints as -0";
}

// Over twenty-four decades of spans and every interval count a grid uses:
// never more intervals than asked, and the next finer 1-2-5 step would give
// more (the step is the finest that fits).
TEST(ChartTicks, LinearTicksTakeTheFinestStepThatFitsAcrossMagnitudes)
{
    // The sweep covers 25 exponents, 7 mantissas, 4 starting points and 7 interval counts.
    for (int exponent = -12; exponent <= 12; ++exponent) {
        for (double mantissa : {1.0, 1.7, 2.5, 3.3, 4.9, 7.1, 9.99}) {
            const double span = mantissa * std::pow(10.0, exponent);
            for (double low : {0.0, -span / 3, span * 7.5, -span * 12.25}) {
                for (int intervals : {1, 2, 4, 5, 8, 10, 16}) {
                    double step = 0;
                    const std::vector<double> ticks = chart::LinearTicks(low, low + span, intervals, &step);
                    SCOPED_TRACE(testing::Message() << "low " << low << " span " << span << " intervals " << intervals);
                    ASSERT_FALSE(ticks.empty());
                    EXPECT_LE(int(ticks.size()) - 1, intervals);
                    // The 1e-9 keeps an exact power of ten, whose log10 may come out a hair low,
                    // in its own decade.
                    const double mant = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
                    EXPECT_TRUE(std::abs(mant - 1) < 1e-9 || std::abs(mant - 2) < 1e-9 || std::abs(mant - 5) < 1e-9)
                        << "step " << step;
                    const double finer = std::abs(mant - 5) < 1e-9 ? step / 2.5 : step / 2;  // 5 -> 2, 2 -> 1, 1 -> 0.5
                    // Span 10 over 5 intervals takes step 2. The finer step 1 would need 10
                    // intervals, more than 5, so 2 is the finest that fits.
                    EXPECT_GT(span / finer, intervals * (1 - 1e-9)) << "step " << step << " is not the finest";
                    for (double tick : ticks) {
                        EXPECT_GE(tick, low - step * 1e-9);
                        EXPECT_LE(tick, low + span + step * 1e-9);
                        // std::remainder is near zero only when the tick is a whole multiple of
                        // the step.
                        EXPECT_NEAR(std::remainder(tick, step), 0.0, step * 1e-6) << tick;
                    }
                }
            }
        }
    }
}

TEST(ChartTicks, MultiplesInRangeNeverDivideByZeroNorRunAway)
{
    // The tolerance admits a multiple just outside an end. 0 lies 5e-7 below a low end of 5e-7,
    // within 1e-6, so it is kept. At 1e-5 away it is not. A zero, negative or NaN step yields
    // nothing.
    const struct {
        const char* name;
        double low, high, step, tolerance;
        std::vector<double> values;
    } rows[] = {
        {"window 0..100", 0, 100, 10, 0, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"window 5..105", 5, 105, 10, 0, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"reversed", 30, 0, 10, 0, {0, 10, 20, 30}},
        {"within tolerance below", 0.0000005, 25, 10, 1e-6, {0, 10, 20}},
        {"beyond tolerance", 0.00001, 25, 10, 1e-6, {10, 20}},
        {"negative", -25, -5, 10, 0, {-20, -10}},
        {"none inside", 1, 9, 10, 0, {}},
        {"zero step", 0, 100, 0, 0, {}},
        {"negative step", 0, 100, -10, 0, {}},
        {"step not finite", 0, 100, NAN, 0, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(chart::MultiplesInRange(row.low, row.high, row.step, row.tolerance), row.values) << row.name;
    // By default a billion multiples are refused. The fifth argument sets the cap: 0, 0.25, 0.5,
    // 0.75 and 1 are five values, allowed at a cap of 5 and refused at 4.
    EXPECT_TRUE(chart::MultiplesInRange(0, 1, 1e-9).empty()) << "a billion lines are refused, not drawn";
    EXPECT_EQ(chart::MultiplesInRange(0, 1, 0.25, 0, 5).size(), 5u);
    EXPECT_TRUE(chart::MultiplesInRange(0, 1, 0.25, 0, 4).empty());
}

// Builds the expected ticks for one decade: 1 to 9 times power, with only the first marked major.
// Below 1 it divides by the rounded reciprocal, so 6 at 0.1 is exactly 6 / 10. Values outside
// low..high are dropped.
std::vector<Tick> Decade(double power, double low = 0, double high = INFINITY)
{
    std::vector<Tick> ticks;
    for (int k = 1; k <= 9; ++k) {
        const double value = power >= 1 ? k * power : k / std::round(1 / power);
        if (value >= low && value <= high)
            ticks.push_back(Tick{value, k == 1});
    }
    return ticks;
}

TEST(ChartTicks, LogTicksGiveDecadesWithTwoToNineBetween)
{
    std::vector<Tick> bode;  // 1 Hz to 10 kHz: four decades and the closing 10^4
    for (double power : {1.0, 10.0, 100.0, 1000.0})
        for (const Tick& tick : Decade(power))
            bode.push_back(tick);
    bode.push_back(Tick{1e4, true});
    EXPECT_EQ(chart::LogTicks(1, 1e4), bode);
    EXPECT_EQ(chart::LogTicks(1e4, 1), bode) << "either order";

    // From 0.5 to 20, the ticks run 0.5 to 0.9, then 1 to 9, then major 10 and minor 20.
    std::vector<Tick> partial = Decade(0.1, 0.5);
    for (const Tick& tick : Decade(1))
        partial.push_back(tick);
    partial.push_back(Tick{10, true});
    partial.push_back(Tick{20, false});
    EXPECT_EQ(chart::LogTicks(0.5, 20), partial) << "0.5 .. 20: minor ticks at both ends";
    EXPECT_EQ(partial.front().value, 0.5);
    EXPECT_EQ(partial[1].value, 0.6) << "6 / 10, not 6 x 0.1";

    // With false, minor ticks are dropped and only powers of ten remain.
    EXPECT_EQ(chart::LogTicks(1, 1e4, false),
              (std::vector<Tick>{{1, true}, {10, true}, {100, true}, {1000, true}, {1e4, true}}));
    EXPECT_EQ(chart::LogTicks(2.5, 2.9), std::vector<Tick>{}) << "no tick inside";
    EXPECT_EQ(chart::LogTicks(0.001 * (1 + 1e-12), 0.002).front(), (Tick{0.001, true}))
        << "an end a hair above a power still shows it";
    // A zero, negative or infinite end gives no ticks at all.
    EXPECT_TRUE(chart::LogTicks(0, 10).empty());
    EXPECT_TRUE(chart::LogTicks(-1, 10).empty());
    EXPECT_TRUE(chart::LogTicks(1, INFINITY).empty());
}

TEST(ChartTicks, StepDecimalsTellTicksApart)
{
    // Each step gets the fewest decimals that keep adjacent ticks apart: 0.05 needs 2. A zero or
    // negative step gives 0.
    const struct {
        double step;
        int decimals;
    } rows[] = {{1000, 0}, {1, 0}, {0.5, 1}, {0.2, 1}, {0.1, 1}, {0.05, 2}, {0.01, 2}, {1e-6, 6}, {0, 0}, {-1, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(chart::StepDecimals(row.step), row.decimals) << row.step;
}

}  // namespace
