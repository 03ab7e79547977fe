/*
 * Tests tessal::smooth, a centred moving average applied to gain and to phase, with inputs whose
 * averages are known: straight lines stay straight, a spike spreads evenly, and phases near plus
 * or minus 180 average as directions. Smooth wraps the call with outputs prefilled with -1, so an
 * output the call left alone shows. Other tests call smooth directly, to run it in place over its
 * own inputs or to check which arguments it refuses.
 */
#include "platform/tessal/Tessal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Curves {
    std::vector<double> frequency, gain, phase;
    explicit Curves(int n) : frequency(n), gain(n), phase(n)
    {
        // Frequencies 4, 8, 12, ... Hz; the tests here check only gain and phase.
        for (int i = 0; i < n; ++i)
            frequency[i] = 4.0 * (i + 1);
    }
};

struct Smoothed {
    int result;
    std::vector<double> gain, phase;
};

Smoothed Smooth(const Curves& c, double window)
{
    const int n = static_cast<int>(c.gain.size());
    // Result 0 is a placeholder until smooth returns.
    Smoothed s{0, std::vector<double>(n, -1.0), std::vector<double>(n, -1.0)};
    s.result = tessal::smooth(c.frequency.data(), c.gain.data(), c.phase.data(), n, window, s.gain.data(),
                              s.phase.data());
    return s;
}

TEST(TessalSmooth, WindowOneGivesTheCurvesBack)
{
    Curves c(50);
    for (int i = 0; i < 50; ++i) {
        c.gain[i] = std::sin(i * 0.7) * 10;
        c.phase[i] = -3.0 * i;
    }
    // Gain is compared exactly, phase within 1e-9, since phase passes through the direction
    // averaging.
    const Smoothed s = Smooth(c, 1);
    ASSERT_EQ(s.result, tessal::kOk);
    for (int i = 0; i < 50; ++i) {
        EXPECT_DOUBLE_EQ(s.gain[i], c.gain[i]);
        EXPECT_NEAR(s.phase[i], c.phase[i], 1e-9);
    }
}

TEST(TessalSmooth, AveragesCentredAndNarrowsAtTheEnds)
{
    // A straight line stays straight under a centred average, ends included.
    Curves c(40);
    for (int i = 0; i < 40; ++i) {
        c.gain[i] = 2.0 * i - 30;
        c.phase[i] = -0.5 * i;
    }
    // Windows 2, 12, the non-integer 12.9 and 25; the line surviving at the ends shows the average
    // stays centred as it narrows there.
    for (double w : {2.0, 12.0, 12.9, 25.0}) {
        const Smoothed s = Smooth(c, w);
        ASSERT_EQ(s.result, tessal::kOk) << w;
        for (int i = 0; i < 40; ++i) {
            EXPECT_NEAR(s.gain[i], c.gain[i], 1e-9) << w << " at " << i;
            EXPECT_NEAR(s.phase[i], c.phase[i], 1e-9) << w << " at " << i;
        }
    }
    // A lone spike spreads over w / 2 points either side, its sum kept.
    Curves spike(41);
    spike.gain[20] = 13.0;
    // Window 12 reaches 6 points either side, 13 in all, so each gets 13 / 13 = 1; points 13 and
    // 27, 7 away, get nothing.
    const Smoothed s = Smooth(spike, 12);
    EXPECT_NEAR(s.gain[20], 1.0, 1e-12);
    EXPECT_NEAR(s.gain[14], 1.0, 1e-12);
    EXPECT_NEAR(s.gain[26], 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(s.gain[13], 0.0);
    EXPECT_DOUBLE_EQ(s.gain[27], 0.0);
}

TEST(TessalSmooth, PhaseAveragesAsDirectionsAcrossTheWrap)
{
    Curves c(5);
    // A plain mean of these would be (3 x 179 - 2 x 179) / 5 = 35.8 degrees; as directions they
    // average to about 180.
    const double phases[] = {179.0, -179.0, 179.0, -179.0, 179.0};
    for (int i = 0; i < 5; ++i)
        c.phase[i] = phases[i];
    const Smoothed s = Smooth(c, 4);
    ASSERT_EQ(s.result, tessal::kOk);
    // Centre: five points around 180 average near 180, never near 0.
    EXPECT_GT(std::fabs(s.phase[2]), 179.0);
    EXPECT_LE(s.phase[2], 180.0);
}

TEST(TessalSmooth, MayWriteOverItsInputs)
{
    Curves c(9);
    c.gain[4] = 9.0;
    const int n = 9;
    // Outputs are the inputs: window 3 puts 9 / 3 = 3 on points 3 to 5, while a pass reading
    // values it had already overwritten would give 4 at point 4.
    ASSERT_EQ(tessal::smooth(c.frequency.data(), c.gain.data(), c.phase.data(), n, 3, c.gain.data(),
                             c.phase.data()),
              tessal::kOk);
    EXPECT_NEAR(c.gain[3], 3.0, 1e-12);
    EXPECT_NEAR(c.gain[4], 3.0, 1e-12);
    EXPECT_NEAR(c.gain[5], 3.0, 1e-12);
}

TEST(TessalSmooth, RefusesBadArgumentsAndLeavesTheOutputsAlone)
{
    Curves c(10);
    struct Row {
        const char* name;
        double window;
        int count;
        int expected;
    };
    // Windows below 1, above 25 or NaN are refused, 1 and 25 being accepted above, and so is a
    // count of 0.
    const Row rows[] = {
        {"window 0", 0.0, 10, tessal::kBadArgument},   {"window 0.5", 0.5, 10, tessal::kBadArgument},
        {"window 26", 26.0, 10, tessal::kBadArgument}, {"window NaN", std::nan(""), 10, tessal::kBadArgument},
        {"no points", 5.0, 0, tessal::kBadArgument},
    };
    for (const Row& row : rows) {
        std::vector<double> g(10, -1.0), p(10, -1.0);
        EXPECT_EQ(tessal::smooth(c.frequency.data(), c.gain.data(), c.phase.data(), row.count, row.window, g.data(),
                                 p.data()),
                  row.expected)
            << row.name;
        // Only the first output entry is checked for being left alone.
        EXPECT_EQ(g[0], -1.0) << row.name;
    }
    // A NaN in the input gain gives kNotFinite rather than kBadArgument.
    c.gain[3] = std::nan("");
    std::vector<double> g(10, -1.0), p(10, -1.0);
    EXPECT_EQ(tessal::smooth(c.frequency.data(), c.gain.data(), c.phase.data(), 10, 3, g.data(), p.data()),
              tessal::kNotFinite);
    EXPECT_EQ(tessal::smooth(nullptr, c.gain.data(), c.phase.data(), 10, 3, g.data(), p.data()),
              tessal::kBadArgument);
}

}  // namespace
