// The old oscilloscope's display arithmetic: common ranges of linked
// channels, zero alignment, the time list and the scroll bar.
#include "oldscope/WaveScaling.h"

#include <gtest/gtest.h>

namespace {

using wavescale::Range;
using wavescale::Scroll;

TEST(WaveScaling, CombineRangesKeepsAHoldingRangeElseTenStepsAroundTheMiddle)
{
    struct Case {
        Range a, b, expected;
    };
    const Case cases[] = {
        {{-1, 1}, {0, 5}, {-3, 7}},        // union [-1, 5], step 1, t = 2
        {{0, 10}, {2, 3}, {0, 10}},        // the first holds the second
        {{2, 3}, {0, 10}, {0, 10}},        // the second holds the first
        {{0, 60000}, {-1, 1}, {-30000, 70000}},  // m above 5000: step 10000, t = 2
    };
    for (const Case& c : cases) {
        const Range r = wavescale::CombineRanges(c.a, c.b);
        EXPECT_NEAR(r.low, c.expected.low, 1e-9) << c.a.low << ".." << c.a.high << " with " << c.b.low << ".." << c.b.high;
        EXPECT_NEAR(r.high, c.expected.high, 1e-9) << c.a.low << ".." << c.a.high << " with " << c.b.low << ".." << c.b.high;
    }
    EXPECT_EQ(wavescale::NiceStepAbove(10), 20);
    EXPECT_EQ(wavescale::NiceStepAbove(0.3), 1);
    EXPECT_EQ(wavescale::StepNotBelow(5001), 10000);
    EXPECT_EQ(wavescale::StepNotBelow(0.0001), 0.01);
}

wavescale::Channels Shown(const QString& n1, Range r1, const QString& n2, Range r2, const QString& n3, Range r3)
{
    return {wavescale::Channel{n1, r1}, wavescale::Channel{n2, r2}, wavescale::Channel{n3, r3}};
}

TEST(WaveScaling, APairSharesOneRangeAndAlignsTheOtherChannelsZero)
{
    // A pair of common range [-40, 60] (6 divisions above zero); the third
    // channel's division 10 becomes step 20 on the same zero line.
    auto channels = Shown("A", {-40, 60}, "B", {-40, 60}, "C", {0, 100});
    wavescale::LinkRangePair(channels, "A", "B");
    EXPECT_EQ(channels[0].range, (Range{-40, 60}));
    EXPECT_EQ(channels[1].range, (Range{-40, 60}));
    EXPECT_EQ(channels[2].range, (Range{-80, 120}));

    // A common range that does not span zero aligns nothing.
    channels = Shown("A", {0, 100}, "B", {0, 100}, "C", {-5, 5});
    wavescale::LinkRangePair(channels, "A", "B");
    EXPECT_EQ(channels[2].range, (Range{-5, 5}));

    // Only one of the pair shown: every range stays.
    channels = Shown("A", {-1, 1}, "", {0, 0}, "C", {0, 100});
    const auto before = channels;
    wavescale::LinkRangePair(channels, "A", "B");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(channels[size_t(i)].range, before[size_t(i)].range);
}

TEST(WaveScaling, ATripleShownWhollyGetsOneRangeAndNoAlignment)
{
    auto channels = Shown("S4", {-1, 1}, "S5", {0, 5}, "S6", {-100, 0});
    wavescale::LinkRangeGroup(channels, {"S4", "S5", "S6"});
    const Range common = wavescale::CombineRanges(wavescale::CombineRanges({-1, 1}, {0, 5}), {-100, 0});
    for (const auto& channel : channels)
        EXPECT_EQ(channel.range, common);

    // Two of three shown: the pairs link what is shown.
    channels = Shown("S4", {-1, 1}, "T7", {0, 100}, "S6", {0, 5});
    wavescale::LinkRangeGroup(channels, {"S4", "S5", "S6"});
    EXPECT_EQ(channels[0].range, (Range{-3, 7}));
    EXPECT_EQ(channels[2].range, (Range{-3, 7}));
    // 7 of 10 divisions of [-3, 7] lie above zero: T7's step 20 from -60 to 140.
    EXPECT_EQ(channels[1].range, (Range{-60, 140}));
}

TEST(WaveScaling, TimeListRunsFromHundredPointsADivisionDownToOne)
{
    const QStringList texts = wavescale::TimeListTexts(2, 0.125);
    ASSERT_EQ(texts.size(), 100);
    EXPECT_EQ(texts.first(), "25.0000");
    EXPECT_EQ(texts.last(), "0.2500");
    // A text stands for its whole points per division, even where four
    // decimals cut the time short (0.3 ms per point, 7 points: 2.1000).
    EXPECT_EQ(wavescale::PointsPerDivision(QStringLiteral("25.0000"), 0.25), 100);
    EXPECT_EQ(wavescale::PointsPerDivision(QStringLiteral("0.0333"), 1.0 / 30), 1);
    EXPECT_EQ(wavescale::PointsPerDivision(QStringLiteral("0.0000"), 0.125), 1);
}

TEST(WaveScaling, ScrollStepsFollowTheBarsLimits)
{
    // 1000 samples at 10 points a division: page 100, limit 900, step 10.
    struct Case {
        const char* name;
        Scroll request;
        int pos;
        bool moved;
        int position;
        int shift;
    };
    const Case cases[] = {
        {"line right near the end", Scroll::LineRight, 895, true, 900, 5},
        {"line right", Scroll::LineRight, 100, true, 110, 10},
        {"line left near the start", Scroll::LineLeft, 4, true, 0, -4},
        {"page right, exactly half a window left", Scroll::PageRight, 850, false, 850, 0},
        {"page right, less than half left", Scroll::PageRight, 870, true, 900, 30},
        {"page right at the end", Scroll::PageRight, 900, false, 900, 0},
        {"page left at the start", Scroll::PageLeft, 0, false, 0, 0},
        {"page left", Scroll::PageLeft, 30, true, 0, -30},
        {"other", Scroll::Other, 300, false, 300, 0},
    };
    for (const Case& c : cases) {
        const wavescale::ScrollMove move = wavescale::ScrollStep(c.request, c.pos, 900, 10);
        EXPECT_EQ(move.moved, c.moved) << c.name;
        if (move.moved) {
            EXPECT_EQ(move.position, c.position) << c.name;
            EXPECT_EQ(move.shift, c.shift) << c.name;
        }
    }
    const wavescale::ScrollMove thumb = wavescale::ScrollStep(Scroll::Thumb, 0, 900, 10, 321);
    EXPECT_TRUE(thumb.moved);
    EXPECT_EQ(thumb.position, 321);
}

}  // namespace
