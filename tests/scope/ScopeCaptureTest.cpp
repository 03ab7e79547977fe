// What a capture sends and how its bytes become samples: configuration
// words, the rotation around the trigger point, raw values by width, sign and
// scale, the modes' sections, stream frames and the shortest stream interval.
#include "scope/ScopeCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// Checks the capture functions of scopecapture without a drive. It covers how each mode lays its
// channels out in the byte buffer, and how the configuration words are built. It checks how a ring
// buffer is rotated so the trigger sample falls after the pre-trigger points. It also checks how
// raw 16- and 32-bit values become samples by sign and scale, how stream frames decode, and the
// shortest stream interval a line allows. The helpers build channel definitions and a thread
// context, and write little-endian words into byte buffers the way the decoders read them.
ScopeChannelDef Def(int code, int isSigned = 1, float scale = 1.0f)
{
    ScopeChannelDef def;
    def.code = code;
    def.isSigned = isSigned;
    def.scale = scale;
    return def;
}

// A context holding only a mode and four channel definitions; its other fields keep their
// defaults.
ScopeThreadContext Context(int mode, std::array<ScopeChannelDef, 4> channels)
{
    ScopeThreadContext context;
    context.mode = mode;
    context.channels = channels;
    return context;
}

// Little-endian: the low byte comes first.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

// Little-endian 32-bit: byte b holds bits 8b .. 8b + 7.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        bytes[at + size_t(b)] = uint8_t(value >> (8 * b));
}

TEST(ScopeCapture, ModeLayoutsBlocksAndShownPoints)
{
    // Mode 1 records channel 1 at 32 bits and channels 3 and 4 at 16, and leaves channel 2 off.
    EXPECT_THAT(scopecapture::ChannelWidths(1), ElementsAre(32, 0, 16, 16));
    // Bytes per point are the widths of the recorded channels summed; for mode 1 that is 4 + 2 + 2
    // = 8.
    const int perPoint[] = {8, 8, 8, 2, 4};
    for (int mode = 0; mode < 5; ++mode)
        EXPECT_EQ(scopecapture::BytesPerPoint(mode), perPoint[mode]) << mode;
    // 4096 words: 64 blocks, 1024 points per channel in mode 0, 1000 shown.
    EXPECT_EQ(scopecapture::BlockCount(4096), 64);
    // 8192 bytes at 8 bytes a point give 1024 points per channel in mode 0; at 2 bytes a point
    // they give 4096 in mode 3.
    EXPECT_EQ(scopecapture::PointsPerChannel(0, 64 * 128), 1024);
    EXPECT_EQ(scopecapture::PointsPerChannel(3, 64 * 128), 4096);
    // Shown points are the points per channel cut to whole thousands: 1024 gives 1000 and 4096
    // gives 4000, while 2048 words in mode 1 are 512 points and give 0.
    EXPECT_EQ(scopecapture::ShownPoints(0, 4096), 1000);
    EXPECT_EQ(scopecapture::ShownPoints(3, 4096), 4000);
    EXPECT_EQ(scopecapture::ShownPoints(4, 4096), 2000);
    EXPECT_EQ(scopecapture::ShownPoints(1, 2048), 0);  // the capture runs, nothing is shown
    EXPECT_EQ(scopecapture::ShownPoints(2, 8192), 2000);
}

TEST(ScopeCapture, ConfigurationBlockInRegisterOrder)
{
    const ScopeConfigBlock block =
        scopecapture::BuildConfigBlock(1, 0x12345, {0x182, 0, 5, 0x1FF}, {0x0103, 0xFF9C, 0, 0, 2, 100});
    // Word 2 keeps the low 16 bits of 0x12345. The channel codes are packed a byte each into words
    // 3 and 4: 0x82 and 0x00 make 0x8200, and 0x05 and 0xFF make 0x05FF. The trigger words follow,
    // and the block ends in 1.
    EXPECT_THAT(block, ElementsAre(1, 0x2345, 0x8200, 0x05FF, 0x0103, 0xFF9C, 0, 0, 2, 100, 1));
}

struct RotationRow {
    // points is the buffer size, t the trigger index, v the pre-trigger count and r the expected
    // rotation.
    int points, t, v, r;
};

TEST(ScopeCapture, RotationPutsTheTriggerPointAfterThePreTrigger)
{
    // The rotation is t - v taken modulo points into 0 .. points - 1. For example, 100 - 900 =
    // -800, plus 1024, gives 224; zero points give 0.
    const RotationRow rows[] = {
        {1024, 600, 100, 500}, {1024, 100, 900, 224}, {1024, 300, 300, 0}, {1024, 0, 1, 1023},
        // Indexes a drive should not report stay inside the buffer.
        {1024, 5000, 100, 4900 % 1024}, {1024, 100, 2000, (1024 + 100 - 2000 + 2048) % 1024}, {0, 5, 1, 0},
    };
    for (const RotationRow& row : rows) {
        const int r = scopecapture::Rotation(row.points, row.t, row.v);
        EXPECT_EQ(r, row.r) << row.points << " " << row.t << " " << row.v;
        EXPECT_GE(r, 0);
        EXPECT_LT(r, std::max(row.points, 1));
    }
    std::vector<uint16_t> words(1024);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint16_t(i);
    // After a rotation of 500, output i holds buffer index (i + 500) mod 1024, so output 1023
    // wraps to 499.
    scopecapture::RotateRingBuffer(words, 1024, 600, 100);
    EXPECT_EQ(words[0], 500);
    EXPECT_EQ(words[100], 600);  // the trigger sample after 100 pre-trigger points
    EXPECT_EQ(words[1023], 499);
}

TEST(ScopeCapture, RawValuesBySignScaleAndWidth)
{
    // Mode 1: channel 1 32-bit [0, 4P), channel 3 [4P, 6P), channel 4 [6P, 8P); P = 16 in 128 bytes.
    std::vector<uint8_t> bytes(128, 0);
    const size_t points = 16;
    bytes[0] = 0x01, bytes[1] = 0x00, bytes[2] = 0x01, bytes[3] = 0x00;  // 0x00010001 = 65537
    Put32(bytes, 4, 0xFFFFFFFE);
    Put16(bytes, 4 * points, 0xFFFF);
    Put16(bytes, 6 * points, 0xFFFF);
    // Channel 3 is signed, so 0xFFFF is -1, and times 0.1 that is -0.1; channel 4 is unsigned, so
    // 65535 times 0.1 is 6553.5.
    const ScopeThreadContext signedScaled =
        Context(1, {Def(128), Def(0), Def(134, 1, 0.1f), Def(138, 0, 0.1f)});
    const ScopeSamples samples = scopecapture::DecodeSingle(signedScaled, bytes, 0, 0);
    ASSERT_EQ(samples.analog[0].size(), points);
    EXPECT_EQ(samples.analog[0][0], 65537.0);
    EXPECT_EQ(samples.analog[0][1], -2.0);
    EXPECT_TRUE(samples.analog[1].empty());  // not recorded in mode 1
    EXPECT_NEAR(samples.analog[2][0], -0.1, 1e-6);
    EXPECT_NEAR(samples.analog[3][0], 6553.5, 1e-3);
    // The same 32 bits of an unsigned channel.
    const ScopeSamples unsignedWide =
        scopecapture::DecodeSingle(Context(1, {Def(143, 0), Def(0), Def(0), Def(0)}), bytes, 0, 0);
    EXPECT_EQ(unsignedWide.analog[0][1], 4294967294.0);
    EXPECT_TRUE(unsignedWide.analog[2].empty());  // code 0: not decoded
}

TEST(ScopeCapture, BitChannelsOfSlotsThreeAndFourKeepTheirRawWords)
{
    std::vector<uint8_t> bytes(128, 0);
    Put16(bytes, 4 * 16, 0x8005);  // channel 3, point 0
    Put16(bytes, 6 * 16, 0x00FF);  // channel 4, point 0
    const ScopeSamples samples =
        scopecapture::DecodeSingle(Context(1, {Def(131), Def(0), Def(1, 0), Def(3, 0)}), bytes, 0, 0);
    EXPECT_TRUE(samples.analog[2].empty());
    ASSERT_EQ(samples.bits[0].size(), 16u);
    EXPECT_EQ(samples.bits[0][0], 0x8005);
    EXPECT_EQ(samples.bits[1][0], 0x00FF);
}

TEST(ScopeCapture, EveryModeDecodesItsSectionsAroundTheTrigger)
{
    // Each section holds its channel number times 1000 plus the buffer index.
    for (int mode = 0; mode < 5; ++mode) {
        const int bytesTotal = 64 * 128;
        const int points = scopecapture::PointsPerChannel(mode, bytesTotal);
        std::vector<uint8_t> bytes(size_t(bytesTotal), 0);
        size_t offset = 0;
        for (int channel = 0; channel < 4; ++channel) {
            const int width = scopecapture::ChannelWidths(mode)[size_t(channel)];
            for (int i = 0; i < points && width != 0; ++i) {
                // Entry i of channel c reads (c + 1) * 1000 + i for i under 1000, so every value
                // says which channel and index it came from.
                const uint32_t value = uint32_t((channel + 1) * 1000 + i % 1000);
                if (width == 16)
                    Put16(bytes, offset + size_t(i) * 2, uint16_t(value));
                else
                    Put32(bytes, offset + size_t(i) * 4, value);
            }
            // Sections lie back to back, each the points times the width in bytes, and a channel
            // of width 0 adds nothing.
            offset += size_t(points) * size_t(width / 8);
        }
        // Modes 3 and 4 decode channel 1 even without a code.
        const ScopeThreadContext context =
            Context(mode, {Def(mode >= 3 ? 0 : 131, 1, 1.0f), Def(132), Def(134), Def(135)});
        // The trigger is at buffer index 300 with 100 pre-trigger points, so output 0 is buffer
        // index 200.
        const int t = 300, v = 100;
        const ScopeSamples samples = scopecapture::DecodeSingle(context, bytes, t, v);
        for (int channel = 0; channel < 4; ++channel) {
            if (!scopecapture::Records(mode, channel)) {
                EXPECT_TRUE(samples.analog[size_t(channel)].empty()) << mode << " " << channel;
                continue;
            }
            ASSERT_EQ(int(samples.analog[size_t(channel)].size()), points) << mode << " " << channel;
            // Output v is the trigger sample, output 0 the buffer index t - v.
            EXPECT_EQ(samples.analog[size_t(channel)][size_t(v)], (channel + 1) * 1000 + t) << mode;
            EXPECT_EQ(samples.analog[size_t(channel)][0], (channel + 1) * 1000 + t - v) << mode;
        }
    }
}

TEST(ScopeCapture, StreamFramesAndTheirPoints)
{
    // A stream frame is 128 bytes: 16 points at 8 bytes, 64 at 2 and 32 at 4.
    EXPECT_EQ(scopecapture::PointsPerFrame(0), 16);
    EXPECT_EQ(scopecapture::PointsPerFrame(2), 16);
    EXPECT_EQ(scopecapture::PointsPerFrame(3), 64);
    EXPECT_EQ(scopecapture::PointsPerFrame(4), 32);
    // Mode 7 (list mode 2): channel 1 32-bit [0, 64), channel 3 32-bit [64, 128).
    std::vector<uint8_t> payload(128, 0);
    // 0x80000000 on a signed channel is the most negative 32-bit value.
    Put32(payload, 0, 0x80000000u);
    // Point 15 of channel 3's section sits at 64 + 15 * 4.
    Put32(payload, 64 + 15 * 4, 123456);
    const ScopeSamples samples =
        scopecapture::DecodeContinuousFrame(Context(7, {Def(128), Def(0), Def(129), Def(0)}), payload.data());
    ASSERT_EQ(samples.analog[0].size(), 16u);
    EXPECT_EQ(samples.analog[0][0], -2147483648.0);
    EXPECT_EQ(samples.analog[2][15], 123456.0);
    EXPECT_TRUE(samples.analog[1].empty());
}

struct IntervalRow {
    // listMode is the mode, rate the samples a second, baudIndex picks the line's baud rate, and
    // minimum is the expected interval.
    int listMode, rate, baudIndex, minimum;
};

TEST(ScopeCapture, ShortestStreamIntervalForTheLine)
{
    const IntervalRow rows[] = {
        {0, 8000, 6, 10},   // trunc(8000 x 1551 / 16 / 115200 + 4)
        {3, 8000, 6, 5},    // g = 64
        {0, 16000, 5, 30},  // 57600
        {4, 16000, 0, 327},  // 2400 baud, g = 32
        {0, 8000, 7, 0},    // an index without a rate: no minimum
        {0, 8000, -1, 0},
    };
    // The minimum is trunc(rate x 1551 / g / baud + 4), with g the points per frame of the mode;
    // for example, 16000 x 1551 / 16 / 57600 = 26.9, and adding 4 gives 30.
    for (const IntervalRow& row : rows)
        EXPECT_EQ(scopecapture::MinContinuousInterval(row.listMode, row.rate, row.baudIndex), row.minimum)
            << row.listMode << " " << row.rate << " " << row.baudIndex;
}

}  // namespace
