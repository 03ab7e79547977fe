// The chart's side of a stream: frames appended with one frame of padding per
// lost one, the bit channels of slots 3 and 4, and a chart that fills up.
#include "scope/ChannelBuffer.h"
#include "scope/StreamAppend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

constexpr int kPoints = 4;  // a short frame keeps the tables readable

ScopeSamples Frame(double first, int32_t word = 0)
{
    ScopeSamples frame;
    for (int k = 0; k < kPoints; ++k) {
        frame.analog[0].push_back(first + k);
        frame.bits[1].push_back(word + k);
    }
    return frame;
}

class StreamAppendTest : public ::testing::Test {
protected:
    std::vector<double> Analog(int channel) const
    {
        const CChannelBuffer& buffer = m_analog[channel];
        return std::vector<double>(buffer.Data(), buffer.Data() + buffer.GetCount());
    }

    CChannelBuffer m_analog[4];
    CBitChannelBuffer m_bits[2];
    // Channel 1 analog, channel 4 the status word.
    const std::array<int, 4> m_codes = {131, 0, 0, 3};
};

TEST_F(StreamAppendTest, LostFramesArePaddedWithEachChannelsLastValue)
{
    EXPECT_FALSE(scopestream::AppendFrame(m_analog, m_bits, m_codes, kPoints, 0, Frame(10, 100)).full);
    EXPECT_FALSE(scopestream::AppendFrame(m_analog, m_bits, m_codes, kPoints, 2, Frame(30, 300)).full);
    EXPECT_THAT(Analog(0), ElementsAre(10, 11, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 30, 31, 32, 33));
    EXPECT_EQ(m_bits[1].GetCount(), 16);
    EXPECT_EQ(m_bits[1][4], 103);
    EXPECT_EQ(m_bits[1][12], 300);
    EXPECT_EQ(m_analog[1].GetCount(), 0);  // code 0: nothing
    EXPECT_EQ(m_bits[0].GetCount(), 0);
}

TEST_F(StreamAppendTest, PaddingBeforeTheFirstFrameIsZero)
{
    scopestream::AppendFrame(m_analog, m_bits, m_codes, kPoints, 1, Frame(5));
    EXPECT_THAT(Analog(0), ElementsAre(0, 0, 0, 0, 5, 6, 7, 8));
}

TEST_F(StreamAppendTest, AFullChartTakesWhatFitsAndHandsBackTheRest)
{
    // 59990 held: 10 of 16 points fit, 6 come back.
    m_analog[0].AppendVector(std::vector<double>(59990, 1.0), 59990);
    ScopeSamples frame;
    for (int k = 0; k < 16; ++k)
        frame.analog[0].push_back(100 + k);
    const std::array<int, 4> codes = {131, 0, 0, 0};
    const scopestream::AppendResult result = scopestream::AppendFrame(m_analog, m_bits, codes, 16, 0, frame);
    EXPECT_TRUE(result.full);
    EXPECT_EQ(m_analog[0].GetCount(), CChannelBuffer::kCapacity);
    EXPECT_EQ(m_analog[0][59999], 109.0);
    EXPECT_THAT(result.rest.analog[0], ElementsAre(110, 111, 112, 113, 114, 115));
    m_analog[0].Reset();
    scopestream::AppendRest(m_analog, m_bits, codes, result.rest);
    EXPECT_EQ(m_analog[0].GetCount(), 6);
    EXPECT_EQ(m_analog[0][0], 110.0);
}

TEST_F(StreamAppendTest, AFrameThatFitsExactlyDoesNotFillTheChart)
{
    m_analog[0].AppendVector(std::vector<double>(59996, 1.0), 59996);
    EXPECT_FALSE(scopestream::AppendFrame(m_analog, m_bits, m_codes, kPoints, 0, Frame(0)).full);
    EXPECT_TRUE(scopestream::AppendFrame(m_analog, m_bits, m_codes, kPoints, 0, Frame(0)).full);
}

}  // namespace
