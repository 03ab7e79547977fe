/*
 * Tests CChannelBuffer and CBitChannelBuffer. The cases cover appending up to a fixed capacity,
 * and a reset that clears the samples but keeps a channel's name, colour, visibility and range.
 * They also cover whole-buffer and ranged maximum, minimum and RMS, and the optional results for
 * ranges past the sample count. The 1-2-5 automatic scale, the scale-text lists, the range moves,
 * and the bit buffer's selection and per-bit level series are tested too. Most tests build their
 * buffer with WithSamples, which appends a whole vector.
 */
#include "scope/ChannelBuffer.h"
#include "tests/support/TestSeed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Appends every sample of the vector, because n is the vector's own size.
CChannelBuffer WithSamples(const std::vector<double>& samples)
{
    CChannelBuffer buffer;
    buffer.AppendVector(samples, int(samples.size()));
    return buffer;
}

// --- appending -------------------------------------------------------------------

TEST(ChannelBufferTest, AppendsInOrderAndStopsAtTheCapacity)
{
    CChannelBuffer buffer;
    const double two[] = {1.5, -2.5};
    // Each append returns the new sample count.
    EXPECT_EQ(buffer.AppendSamples(two, 2), 2);
    // A null pointer appends nothing, so the count stays 2.
    EXPECT_EQ(buffer.AppendSamples(nullptr, 5), 2);
    EXPECT_EQ(buffer.AppendArray({3.0}), 3);
    // n = 2 takes 4.0 and 5.0, so the count goes from 3 to 5.
    EXPECT_EQ(buffer.AppendVector({4.0, 5.0, 6.0}, 2), 5);  // first n only
    // An n larger than the vector appends only its one element: 5 + 1 = 6.
    EXPECT_EQ(buffer.AppendVector({7.0}, 10), 6);           // all when fewer
    EXPECT_EQ(buffer[1], -2.5);
    EXPECT_EQ(buffer[5], 7.0);

    const std::vector<double> many(CChannelBuffer::kCapacity, 9.0);
    // Only kCapacity − 6 of these fit, and the count stops at kCapacity.
    EXPECT_EQ(buffer.AppendVector(many, int(many.size())), CChannelBuffer::kCapacity);
    EXPECT_EQ(buffer[CChannelBuffer::kCapacity - 1], 9.0);
    EXPECT_EQ(buffer[CChannelBuffer::kCapacity], 0.0);  // nothing beyond the last slot
    // A full buffer ignores further samples and reports the same count.
    EXPECT_EQ(buffer.AppendArray({1.0}), CChannelBuffer::kCapacity);
}

TEST(ChannelBufferTest, ResetEmptiesTheSamplesAndKeepsTheChannelsLook)
{
    CChannelBuffer buffer = WithSamples({1, 2, 3});
    buffer.SetName(QStringLiteral("Speed"));
    buffer.SetColour(0x00FF00);
    buffer.SetVisible(0);
    buffer.SetRange(-1, 1);
    buffer.Reset();
    EXPECT_EQ(buffer.GetCount(), 0);
    EXPECT_EQ(buffer[0], 0.0);
    EXPECT_EQ(buffer.m_strName, QStringLiteral("Speed"));
    EXPECT_EQ(buffer.GetColour(), 0x00FF00);
    EXPECT_EQ(buffer.m_bVisible, 0);
    EXPECT_EQ(buffer.GetRange(), std::make_pair(-1.0, 1.0));
    // The sample series behind the buffer is emptied as well.
    EXPECT_EQ(buffer.m_arrSamples.Count(), 0u);
}

// --- statistics ------------------------------------------------------------------

TEST(ChannelBufferTest, MaximumMinimumAndRmsOverRanges)
{
    const CChannelBuffer buffer = WithSamples({3, 4, 0, 0, -7, 2});
    EXPECT_EQ(buffer.GetMax(), 4);
    EXPECT_EQ(buffer.GetMin(), -7);
    // 2..5 covers 0, 0, −7 and 2, so the maximum is 2. Both ends are inclusive for the maximum and
    // minimum.
    EXPECT_EQ(buffer.GetMaxInRange(2, 5), 2);
    // 0..3 covers 3, 4, 0 and 0, so the minimum is 0.
    EXPECT_EQ(buffer.GetMinInRange(0, 3), 0);
    EXPECT_EQ(buffer.GetMaxInRange(5, 5), 2);    // one sample
    EXPECT_EQ(buffer.GetMinInRange(4, 1), -7);   // last before first: the sample at first
    EXPECT_DOUBLE_EQ(*buffer.GetRmsInRange(0, 4), 2.5);  // sqrt(25 / 4), last excluded
    // With first equal to last, the exclusive end leaves no sample to square, and RMS is 0 rather
    // than empty.
    EXPECT_EQ(buffer.GetRmsInRange(5, 5), 0.0);
    EXPECT_EQ(buffer.GetRmsInRange(4, 2), 0.0);
    // 4..5 squares only sample 4 (−7): sqrt(49 / 1) = 7.
    EXPECT_DOUBLE_EQ(*buffer.GetRmsInRange(4, 5), 7.0);
}

// Past its count a channel has no value: the figures of a range are those of
// the samples in it that exist, and a range past the end has none.
TEST(ChannelBufferTest, PastTheCountThereIsNoValueAndTheFiguresAreTheSamplesThatExist)
{
    // Ten samples, all below zero: a zero after them would be the maximum.
    const CChannelBuffer buffer = WithSamples({-3, -4, -1, -2, -5, -6, -2, -8, -1, -9});
    // Sample returns an optional, empty outside 0..count−1.
    EXPECT_EQ(buffer.Sample(9), -9.0);
    EXPECT_EQ(buffer.Sample(10), std::nullopt);
    EXPECT_EQ(buffer.Sample(-1), std::nullopt);
    // Worked case 0..999: the squares 9+16+1+4+25+36+4+64+1+81 = 241 over ten samples. Last lies
    // past the count, so sample 9 is not cut off. Case −10..1 clamps first to 0: the max and min
    // come from samples 0 and 1 (−3 and −4), and the RMS from sample 0 alone (3).
    struct Case {
        int first, last;
        std::optional<double> max, min, rms;
    } const cases[] = {
        {0, 999, -1.0, -9.0, std::sqrt(241.0 / 10)},  // over the ten samples, not 1000 slots
        {8, 500, -1.0, -9.0, std::sqrt(82.0 / 2)},     // samples 8 and 9
        {9, 9, -9.0, -9.0, 0.0},                       // cursors on the last sample
        {10, 20, std::nullopt, std::nullopt, std::nullopt},
        {500, 500, std::nullopt, std::nullopt, std::nullopt},
        {-10, 1, -3.0, -4.0, 3.0},                     // first kept from going below 0: sample 0 alone
        {0, 1000000, -1.0, -9.0, std::sqrt(241.0 / 10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buffer.GetMaxInRange(c.first, c.last), c.max) << c.first << ".." << c.last;
        EXPECT_EQ(buffer.GetMinInRange(c.first, c.last), c.min) << c.first << ".." << c.last;
        const std::optional<double> rms = buffer.GetRmsInRange(c.first, c.last);
        // Presence is asserted first, so *rms is dereferenced only when a value exists.
        ASSERT_EQ(rms.has_value(), c.rms.has_value()) << c.first << ".." << c.last;
        if (rms)
            EXPECT_NEAR(*rms, *c.rms, 1e-12) << c.first << ".." << c.last;
    }
    // An empty buffer gives no value for a range, while GetMax on an empty buffer gives 0 (below).
    EXPECT_EQ(CChannelBuffer().GetMaxInRange(0, 10), std::nullopt);
}

TEST(ChannelBufferTest, RangeStatisticsAgreeWithAScanOfTheSlots)
{
    const std::uint32_t seed = TestSeed(60000);
    // The seed is attached to every failure message, so a failing draw can be replayed.
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (VELMORA_TEST_SEED replays it)");
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-50, 10);  // mostly negative: a zero past the count would show
    // Between 1 and 5000 samples, so first = 0 always has a sample.
    std::vector<double> samples(static_cast<size_t>(std::uniform_int_distribution<int>(1, 5000)(random)));
    for (double& x : samples)
        x = value(random);
    const CChannelBuffer buffer = WithSamples(samples);
    const int count = int(samples.size());
    // Indices reach 200 past the count, so ranges can start or end beyond the last sample.
    std::uniform_int_distribution<int> index(0, count + 200);
    for (int round = 0; round < 200; ++round) {
        const int first = index(random);
        const int last = std::max(first, index(random));
        // A range starting at or past the count must give no minimum and no RMS.
        if (first >= count) {
            ASSERT_EQ(buffer.GetMinInRange(first, last), std::nullopt) << first << ".." << last;
            ASSERT_EQ(buffer.GetRmsInRange(first, last), std::nullopt) << first << ".." << last;
            continue;
        }
        // The reference scan takes min and max over first..last inclusive, stopping at the count.
        // It squares only indices below last, matching the exclusive end of the RMS.
        double min = samples[size_t(first)], max = min, squares = 0;
        int n = 0;
        for (int i = first; i <= last && i < count; ++i) {
            min = std::min(min, samples[size_t(i)]);
            max = std::max(max, samples[size_t(i)]);
            if (i < last) {
                squares += samples[size_t(i)] * samples[size_t(i)];
                ++n;
            }
        }
        ASSERT_EQ(buffer.GetMinInRange(first, last), min) << first << ".." << last;
        ASSERT_EQ(buffer.GetMaxInRange(first, last), max) << first << ".." << last;
        // n is 0 when first equals last, which gives the RMS of 0 seen above.
        const double rms = n > 0 ? std::sqrt(squares / n) : 0.0;
        // The tolerance grows with the RMS, since rounding error scales with the summed squares.
        ASSERT_NEAR(*buffer.GetRmsInRange(first, last), rms, 1e-9 * (1 + rms)) << first << ".." << last;
    }
}

TEST(ChannelBufferTest, EmptyBufferGivesSampleZero)
{
    CChannelBuffer buffer;
    // With no samples, GetMax and GetMin give 0.
    EXPECT_EQ(buffer.GetMax(), 0.0);
    EXPECT_EQ(buffer.GetMin(), 0.0);
}

// --- automatic 1-2-5 scale --------------------------------------------------------

struct AutoScaleCase {
    const char* name;
    std::vector<double> samples;
    double low, high;
};

class AutoScaleTest : public ::testing::TestWithParam<AutoScaleCase> {};

TEST_P(AutoScaleTest, TenStepsAroundTheMiddle)
{
    // AutoScale writes the result to m_dRangeLow and m_dRangeHigh.
    CChannelBuffer buffer = WithSamples(GetParam().samples);
    buffer.AutoScale();
    EXPECT_DOUBLE_EQ(buffer.m_dRangeLow, GetParam().low);
    EXPECT_DOUBLE_EQ(buffer.m_dRangeHigh, GetParam().high);
}

// Each range is m × step ∓ 5 × step. For example, ZeroToHundred has step 20 and m 2, so 40 ∓ 100
// gives −60..140. Negative has step 50 and m −4, so −200 ∓ 250 gives −450..50. The comments give s
// as a fifth of the span, e.g. 100 / 5 = 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoScaleTest,
    ::testing::Values(AutoScaleCase{"Empty", {}, -5, 5},                       // step 1, m 0
                      AutoScaleCase{"Flat", {3.7, 3.7, 3.7}, -2, 8},           // s 0: step 1, m 3
                      AutoScaleCase{"ZeroToHundred", {0, 50, 100}, -60, 140},  // s 20: step 20, m 2
                      AutoScaleCase{"SmallSpan", {0.011, 0.033}, -0.03, 0.07},  // s 0.0044: step 0.01, m 2
                      AutoScaleCase{"Negative", {-300, -100}, -450, 50},       // s 40: step 50, m -4
                      AutoScaleCase{"LargestStep", {0, 1e9}, -600000000, 1400000000},  // s 2e8, m 2
                      AutoScaleCase{"BeyondLargestStep", {0, 2e9}, 999999995, 1000000005}),
    [](const auto& info) { return std::string(info.param.name); });

// --- scale texts --------------------------------------------------------------------

TEST(ChannelBufferTest, ScaleTextsRunUpToTheDisplaySpan)
{
    CChannelBuffer buffer;
    QStringList texts;
    buffer.SetRange(-0.05, 0.05);
    // The list runs through the 1-2-5 values with three decimals up to the span, here 0.1.
    buffer.GetScaleTexts(texts);
    EXPECT_THAT(texts, ElementsAre("0.010", "0.020", "0.050", "0.100"));

    buffer.SetRange(-1000, 1000);  // 2000: the texts up to "2000.000"
    // 0.01 to 2000 in 1-2-5 steps is 17 values. Each call replaces the list, so the counts do not
    // add up across calls.
    buffer.GetScaleTexts(texts);
    EXPECT_EQ(texts.size(), 17);
    EXPECT_EQ(texts.last(), QStringLiteral("2000.000"));

    buffer.SetRange(0, 1e12);
    buffer.GetScaleTexts(texts);
    // Past 1e9 the list stops: 1, 2 and 5 × 10^k for k = −2..8 gives 33 values, plus 1e9 itself,
    // for 34.
    EXPECT_EQ(texts.size(), 34);
    EXPECT_EQ(texts.last(), QStringLiteral("1000000000"));

    buffer.SetRange(0, 3);  // leading digit 3
    buffer.GetScaleTexts(texts);
    EXPECT_TRUE(texts.isEmpty());
}

TEST(ChannelBufferTest, AutoScaledSpansEndTheirScaleTextsWithTheirOwnSpan)
{
    // Ten automatic steps of every size: the last text equals the span.
    for (double step : CChannelBuffer::AutoScaleSteps()) {
        // The span is 4.6 steps, and a fifth of it, 0.92 steps, rounds up to this step. So
        // AutoScale should give ten of these steps, and the last text should equal that span.
        CChannelBuffer buffer = WithSamples({step * 2.3, step * 6.9});
        buffer.AutoScale();
        QStringList texts;
        buffer.GetScaleTexts(texts);
        ASSERT_FALSE(texts.isEmpty()) << step;
        const double span = std::min(buffer.m_dRangeHigh - buffer.m_dRangeLow, 1e9);  // the texts end at 1e9
        EXPECT_NEAR(texts.last().toDouble(), span, 1e-9 * span) << step;
    }
}

// --- range operations -----------------------------------------------------------------

TEST(ChannelBufferTest, RangeOperationsKeepTheSpan)
{
    CChannelBuffer buffer;
    buffer.SetRange(-60, 140);
    // The centre of −60..140, which is 40, is kept while the span becomes 50.
    CenterRange(buffer, 5);
    EXPECT_EQ(buffer.GetRange(), std::make_pair(15.0, 65.0));
    MoveRangeUp(buffer);
    // One move shifts the range by 5, a tenth of the span of 50, without changing its width.
    EXPECT_EQ(buffer.GetRange(), std::make_pair(10.0, 60.0));
    MoveRangeDown(buffer);
    MoveRangeDown(buffer);
    EXPECT_EQ(buffer.GetRange(), std::make_pair(20.0, 70.0));
    CenterRange(buffer, 0);  // never a span of zero
    EXPECT_EQ(buffer.GetRange(), std::make_pair(20.0, 70.0));
}

// --- bit channels ---------------------------------------------------------------------

TEST(BitChannelBufferTest, SelectedBitsCountFromBitZeroUpwards)
{
    CBitChannelBuffer bits;
    // Bits 2 and 9 are selected. Names and colours follow the selected bits in order from bit 0
    // upwards, so index 0 is bit 2 and index 1 is bit 9.
    bits.SetBits(uint16_t((1u << 2) | (1u << 9)), {QStringLiteral("Ready"), QStringLiteral("Fault")}, {0xFF, 0xFF00});
    // 0x0200 has bit 9, 0x0004 has bit 2, 0x0204 has both, and 0xFFFF0000 has neither in its low
    // 16 bits.
    bits.AppendArray({0x0200, 0x0004, 0x0204, int32_t(0xFFFF0000)});
    EXPECT_EQ(bits.CountBits(), 2);
    EXPECT_EQ(bits.SelectedBitNumber(1), 9);
    // The arguments are the index among the selected bits, then the sample index.
    EXPECT_EQ(bits.TestSelectedBit(1, 0), 1);  // bit 9
    EXPECT_EQ(bits.TestSelectedBit(0, 0), 0);  // bit 2
    EXPECT_EQ(bits.TestSelectedBit(0, 1), 1);
    EXPECT_EQ(bits.TestSelectedBit(2, 2), 0);  // only two selected
    EXPECT_EQ(bits.TestSelectedBit(1, 3), 0);  // bits above 15 are never tested
    EXPECT_EQ(bits.GetBitName(1), QStringLiteral("Fault"));
    EXPECT_EQ(bits.GetBitColour(0), 0xFF);
    // An index outside the selection gives an empty name and a colour of 0.
    EXPECT_EQ(bits.GetBitName(5), QString());
    EXPECT_EQ(bits.GetBitColour(-1), 0);
}

TEST(BitChannelBufferTest, EachSelectedBitHasASeriesOfItsLevels)
{
    CBitChannelBuffer bits;
    bits.AppendArray({0x1, 0x4, 0x5});
    // Bits 0 and 2 are selected after three samples exist.
    bits.SetBits(0x0005, {QStringLiteral("a"), QStringLiteral("c")}, {1, 2});  // built from the samples so far
    bits.AppendArray({0x4});                                                    // and appended with new ones
    const CSampleSeries& bit2 = bits.BitSeries(1);
    ASSERT_EQ(bit2.Count(), 4u);
    // Bit 2 over 0x1, 0x4, 0x5 and 0x4 reads 0, 1, 1, 1.
    EXPECT_EQ(bit2.Samples(), (std::vector<double>{0, 1, 1, 1}));
    EXPECT_EQ(bits.BitSeries(0).Samples(), (std::vector<double>{1, 0, 1, 0}));
    EXPECT_TRUE(bits.BitSeries(2).IsEmpty());
    // Selecting bit 2 alone rebuilds series 0 from all four stored samples.
    bits.SetBits(0x0004, {QStringLiteral("c")}, {2});
    EXPECT_EQ(bits.BitSeries(0).Samples(), (std::vector<double>{0, 1, 1, 1}));
}

TEST(BitChannelBufferTest, ResetDropsTheSelectionAndKeepsVisibility)
{
    CBitChannelBuffer bits;
    bits.SetBits(0x0003, {QStringLiteral("a"), QStringLiteral("b")}, {1, 2});
    // n = 2 appends only 1 and 2.
    bits.AppendVector({1, 2, 3}, 2);
    bits.SetVisible(0);
    // Unlike CChannelBuffer's Reset, this one also drops the selected mask, names and colours.
    // Visibility survives.
    bits.Reset();
    EXPECT_EQ(bits.GetCount(), 0);
    EXPECT_EQ(bits.m_wMask, 0);
    EXPECT_TRUE(bits.m_arrBitNames.isEmpty());
    EXPECT_TRUE(bits.m_arrBitColours.isEmpty());
    EXPECT_EQ(bits.m_bVisible, 0);
    EXPECT_EQ(bits[0], 0);
}

}  // namespace
