/*
 * Tests CAxisMap, the map between values and pixels, and the chart helpers built on it: zoom, pan,
 * rubber-band ranges, range limiting and whole-pixel conversion. Tables of rows compare each map
 * against hand-worked pixels and back again. A seeded random loop checks round trips over many
 * magnitudes. Degenerate maps, with a zero value span, a zero pixel span or a log axis starting at
 * zero, must still give finite pixels.
 */
#include "controls/chart/AxisMap.h"
#include "tests/support/TestSeed.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <random>

using chart::Range;

namespace {

TEST(AxisMap, MapsValuesToPixelsOnLinearAndLogarithmicAxes)
{
    // time has 680 pixels over 100 units, 6.8 per unit, so -10 lands at 160 - 68 = 92. volts has
    // 340 pixels over 10 V, falling as voltage rises, so 10 V lands at 370 - 510 = -140. hertz
    // spreads four decades over 800 pixels, so 1 kHz is 30 + 3 * 200 = 630 and 0.1 Hz is 30 - 200
    // = -170.
    const CAxisMap time(0, 100, 160, 840);                              // sample index across a plot
    const CAxisMap volts(-5, 5, 370, 30);                               // value axis: low at the bottom
    const CAxisMap hertz(1, 1e4, 30, 830, AxisScale::Logarithmic);      // four decades, 200 pixels each
    const struct {
        const char* name;
        const CAxisMap& map;
        double value;
        double pixel;
    } rows[] = {
        {"time start", time, 0, 160},      {"time end", time, 100, 840},   {"time middle", time, 50, 500},
        {"time before", time, -10, 92},    {"volts low", volts, -5, 370},  {"volts zero", volts, 0, 200},
        {"volts high", volts, 5, 30},      {"volts above", volts, 10, -140}, {"1 Hz", hertz, 1, 30},
        {"10 Hz", hertz, 10, 230},         {"1 kHz", hertz, 1000, 630},    {"10 kHz", hertz, 1e4, 830},
        {"0.1 Hz", hertz, 0.1, -170},
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(row.map.ToPixel(row.value), row.pixel, 1e-9) << row.name;
        // The back-mapping tolerance grows with the value but never drops below 1e-9.
        EXPECT_NEAR(row.map.ToValue(row.pixel), row.value, 1e-9 * std::max(1.0, std::abs(row.value))) << row.name;
    }
    // A chart keeps its own whole-pixel rule: 2 Hz lies 0.30103 decades in.
    EXPECT_EQ(chart::PixelInt(hertz.ToPixel(2)), 90);
    // time.ToPixel(0.7) is 164.76; PixelInt truncates, so adding 0.5 first rounds it to 165.
    EXPECT_EQ(chart::PixelInt(time.ToPixel(0.7) + 0.5), 165);
    EXPECT_DOUBLE_EQ(time.PixelsPerUnit(), 6.8);
    // Negative because pixels fall as volts rise.
    EXPECT_DOUBLE_EQ(volts.PixelsPerUnit(), -34);
    EXPECT_DOUBLE_EQ(hertz.PixelsPerUnit(), 200) << "pixels per decade";
}

TEST(AxisMap, ValueToPixelAndBackRoundTrips)
{
    const std::uint32_t seed = TestSeed(1806);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (VELMORA_TEST_SEED replays it)");
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 2000; ++i) {
        const bool log = i % 2 == 1;
        // magnitude spans 1e-6 to 1e6. Odd rounds build log maps from a positive start up to
        // 10^0.5 to 10^8.5 times it. Even rounds build linear maps at least 1% of magnitude wide.
        // Pixel ends may run either way.
        const double magnitude = std::pow(10.0, unit(random) * 12 - 6);
        const double v0 = log ? magnitude : (unit(random) - 0.5) * magnitude;
        const double v1 = log ? v0 * std::pow(10.0, 0.5 + unit(random) * 8) : v0 + magnitude * (0.01 + unit(random));
        const double p0 = unit(random) * 2000 - 500, p1 = p0 + (unit(random) - 0.5) * 4000;
        const CAxisMap map(v0, v1, p0, p1, log ? AxisScale::Logarithmic : AxisScale::Linear);
        // Draws such as p1 equal to p0 give a map with no inverse; those rounds are skipped.
        if (map.IsDegenerate())
            continue;
        SCOPED_TRACE(testing::Message() << "map " << v0 << ".." << v1 << " -> " << p0 << ".." << p1
                                        << (log ? " log" : " linear"));
        // t runs from -0.2 to 1.2, so points up to 20% past either end are checked; log values
        // step geometrically between the ends.
        const double t = unit(random) * 1.4 - 0.2;  // also beyond the ends
        const double value = log ? v0 * std::pow(v1 / v0, t) : v0 + (v1 - v0) * t;
        // The absolute term scaled by the span lets linear values near zero pass, where a purely
        // relative tolerance would be too tight.
        EXPECT_NEAR(map.ToValue(map.ToPixel(value)), value, std::abs(value) * 1e-9 + std::abs(v1 - v0) * 1e-12);
        const double pixel = p0 + (p1 - p0) * t;
        EXPECT_NEAR(map.ToPixel(map.ToValue(pixel)), pixel, 1e-6);
    }
}

TEST(AxisMap, DegenerateMapsStayFinite)
{
    // With a zero value span, the test expects every value to land on the middle pixel, 200, and
    // every pixel to map back to 3.
    const CAxisMap flat(3, 3, 100, 300);  // a flat curve's value axis
    EXPECT_TRUE(flat.IsDegenerate());
    EXPECT_EQ(flat.ToPixel(3), 200);
    EXPECT_EQ(flat.ToPixel(1e9), 200);
    EXPECT_EQ(flat.ToValue(150), 3);

    // With a zero pixel span, every value lands on 50 and the pixel maps back to the low value 0.
    const CAxisMap narrow(0, 10, 50, 50);  // a window shrunk to nothing
    EXPECT_TRUE(narrow.IsDegenerate());
    EXPECT_EQ(narrow.ToPixel(7), 50);
    EXPECT_EQ(narrow.ToValue(50), 0);

    const CAxisMap logFromZero(0, 100, 0, 400, AxisScale::Logarithmic);
    EXPECT_TRUE(logFromZero.IsDegenerate());
    EXPECT_TRUE(std::isfinite(logFromZero.ToPixel(5)));

    const CAxisMap hertz(1, 1e4, 0, 800, AxisScale::Logarithmic);
    // At 200 pixels per decade, 1e-300 lies near pixel -60000. Zero and negatives must land finite
    // and further left still.
    for (double notPositive : {0.0, -5.0}) {
        const double pixel = hertz.ToPixel(notPositive);
        EXPECT_TRUE(std::isfinite(pixel)) << notPositive;
        EXPECT_LT(pixel, hertz.ToPixel(1e-300)) << "far below the low end";
    }
}

TEST(AxisMap, ZoomKeepsTheAnchorInPlace)
{
    // The span scales by the factor about the anchor. 0..100 halved at 50 gives 25..75, and
    // doubled at 100 gives -100..100. A factor of 0 or NaN leaves the range as it was.
    EXPECT_EQ(chart::ZoomRange({0, 100}, 0.5, 50), (Range{25, 75}));
    EXPECT_EQ(chart::ZoomRange({0, 100}, 0.5, 0), (Range{0, 50}));
    EXPECT_EQ(chart::ZoomRange({0, 100}, 2, 100), (Range{-100, 100}));
    EXPECT_EQ(chart::ZoomRange({0, 100}, 0, 50), (Range{0, 100})) << "no zoom by a factor of 0";
    EXPECT_EQ(chart::ZoomRange({0, 100}, NAN, 50), (Range{0, 100}));

    // Log zoom works in decades: 0..4 halved about decade 2 is 1..3, so 10..1000. A range with a
    // zero end is returned unchanged.
    const Range decades = chart::ZoomRange({1, 1e4}, 0.5, 100, AxisScale::Logarithmic);
    EXPECT_NEAR(decades.low, 10, 1e-9);
    EXPECT_NEAR(decades.high, 1000, 1e-9);
    EXPECT_EQ(chart::ZoomRange({0, 1e4}, 0.5, 100, AxisScale::Logarithmic), (Range{0, 1e4}));

    // The anchor's pixel is the same before and after, on either kind of axis.
    for (AxisScale scale : {AxisScale::Linear, AxisScale::Logarithmic}) {
        const Range before{2, 5000};
        const double anchor = 37;
        const Range after = chart::ZoomRange(before, 0.8, anchor, scale);
        const CAxisMap a(before.low, before.high, 100, 900, scale), b(after.low, after.high, 100, 900, scale);
        EXPECT_NEAR(a.ToPixel(anchor), b.ToPixel(anchor), 1e-9);
    }
}

TEST(AxisMap, PanAndRubberBandWorkInPixels)
{
    const CAxisMap time(0, 100, 0, 1000);
    // At 10 pixels per unit, a 100-pixel drag moves the range by 10 units.
    EXPECT_EQ(chart::PanByPixels(time, 100), (Range{-10, 90})) << "content moves right: earlier samples show";
    EXPECT_EQ(chart::PanByPixels(time, -250), (Range{25, 125}));

    const CAxisMap volts(-5, 5, 400, 0);  // 40 pixels per volt, upwards
    // At 40 pixels per volt, dragging 40 pixels down raises the range by one volt.
    const Range panned = chart::PanByPixels(volts, 40);
    EXPECT_NEAR(panned.low, -4, 1e-12) << "content moves down: higher values show";
    EXPECT_NEAR(panned.high, 6, 1e-12);

    // Pixels 100 and 300 map to 2.5 V and -2.5 V; the result comes back low end first.
    EXPECT_EQ(chart::RangeOfPixels(volts, 100, 300), (Range{-2.5, 2.5}));
    EXPECT_EQ(chart::RangeOfPixels(volts, 300, 100), (Range{-2.5, 2.5})) << "either drag direction";

    const CAxisMap hertz(1, 1e4, 0, 800, AxisScale::Logarithmic);
    // At 200 pixels per decade, pixel 200 is 10 Hz and pixel 400 is 100 Hz.
    const Range band = chart::RangeOfPixels(hertz, 200, 400);
    EXPECT_NEAR(band.low, 10, 1e-9);
    EXPECT_NEAR(band.high, 100, 1e-9);
}

TEST(AxisMap, LimitRangeMovesBeforeItShrinks)
{
    // A range that fits keeps its width and slides inside the limits: -5..5 becomes 0..10. Only a
    // range wider than the limits is cut to them. Reversed ends in either argument come back in
    // rising order.
    const struct {
        const char* name;
        Range range, limits, expected;
    } rows[] = {
        {"inside", {10, 20}, {0, 100}, {10, 20}},
        {"below", {-5, 5}, {0, 100}, {0, 10}},
        {"above", {95, 115}, {0, 100}, {80, 100}},
        {"wider", {-50, 150}, {0, 100}, {0, 100}},
        {"reversed", {20, 10}, {100, 0}, {10, 20}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(chart::LimitRange(row.range, row.limits), row.expected) << row.name;
}

TEST(AxisMap, PixelIntTruncatesAndSaturates)
{
    // Truncation is toward zero, so -2.7 gives -2. Huge and infinite values stop at plus or minus
    // kPixelLimit, and NaN gives 0.
    const struct {
        double value;
        int pixel;
    } rows[] = {
        {2.7, 2},
        {-2.7, -2},
        {2.2 + 0.5, 2},
        {1e300, chart::kPixelLimit},
        {-std::numeric_limits<double>::infinity(), -chart::kPixelLimit},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(chart::PixelInt(row.value), row.pixel) << row.value;
    // ClampPixel caps the same way but keeps fractions inside the limit.
    EXPECT_EQ(chart::ClampPixel(1e9), double(chart::kPixelLimit));
    EXPECT_EQ(chart::ClampPixel(-12.25), -12.25);
}

}  // namespace
