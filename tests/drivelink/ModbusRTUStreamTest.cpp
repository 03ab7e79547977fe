// Streams on the drive link: the frames cut out of a byte stream (tables),
// and the master's stream state against a scripted peer on a pty: other
// requests refused, the stream's bytes collected, the start and stop writes
// found among stream bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/SerialPortList.h"
#include "platform/drivelink/Crc16.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/ModbusRTU.h"
#include "platform/drivelink/RtuFrame.h"
#include "platform/drivelink/SeriesPort.h"
#include "tests/support/ReplyTimeout.h"
#include "platform/drivelink/StreamFrames.h"
#include "tests/drivelink/ScriptedPeer.h"

using namespace drivelink;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint8_t kSlave = 1;

// A frame as a drive sends it: payload byte i is seed + i.
Bytes MakeFrame(uint8_t sequence, uint8_t seed = 0, uint8_t slave = kSlave)
{
    const stream::SyncPattern sync = stream::SyncFor(slave);
    Bytes frame(sync.begin(), sync.end());
    frame.push_back(sequence);
    for (size_t i = 0; i < stream::kPayloadBytes; ++i)
        frame.push_back(static_cast<uint8_t>(seed + i));
    const uint16_t sum = stream::FrameSum(frame.data());
    frame.push_back(static_cast<uint8_t>(sum & 0xFF));
    frame.push_back(static_cast<uint8_t>(sum >> 8));
    return frame;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What a reader makes of the bytes, pushed in pieces of `piece` bytes.
struct Found {
    std::vector<stream::Frame> frames;
    long bad = 0;
    long lost = 0;
    size_t held = 0;
};

Found Read(const Bytes& bytes, size_t piece)
{
    stream::CFrameReader reader(kSlave);
    Found found;
    for (size_t at = 0; at < bytes.size(); at += piece)
        reader.Push(bytes.data() + at, std::min(piece, bytes.size() - at), &found.frames);
    found.bad = reader.BadFrames();
    found.lost = reader.LostFrames();
    found.held = reader.Held();
    return found;
}

std::vector<int> GoodSequences(const Found& found)
{
    std::vector<int> out;
    for (const stream::Frame& frame : found.frames)
        if (frame.good)
            out.push_back(frame.sequence);
    return out;
}

TEST(StreamFrames, LayoutSumAndSync)
{
    const Bytes frame = MakeFrame(9, 0x40);
    ASSERT_EQ(frame.size(), 137u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 6), (Bytes{0x01, 0x7B, 0xAA, 0x0F, 0x55, 0xF0}));
    unsigned sum = 0;
    for (size_t i = 0; i < 135; ++i)
        sum += frame[i];
    EXPECT_EQ(frame[135] | (frame[136] << 8), static_cast<int>(sum & 0xFFFF));
    EXPECT_TRUE(stream::SumMatches(frame.data()));
    Bytes damaged = frame;
    damaged[70] ^= 0x01;
    EXPECT_FALSE(stream::SumMatches(damaged.data()));
    const Bytes two = Join({{0x00, 0x01}, frame});
    EXPECT_EQ(stream::FindSync(two.data(), two.size(), 0, stream::SyncFor(kSlave)), 2);
    EXPECT_EQ(stream::FindSync(two.data(), two.size(), 3, stream::SyncFor(kSlave)), -1);
    EXPECT_EQ(stream::FindSync(two.data(), two.size(), 0, stream::SyncFor(2)), -1);
}

struct ReaderRow {
    const char* name;
    Bytes bytes;
    size_t piece;
    std::vector<int> good;  // sequences of the good frames, in order
    std::vector<int> lost;  // their lost counts
    long bad;
};

class FrameReaderTable : public ::testing::TestWithParam<ReaderRow> {};

TEST_P(FrameReaderTable, FindsTheFramesAndCountsWhatIsMissing)
{
    const ReaderRow& row = GetParam();
    const Found found = Read(row.bytes, row.piece);
    EXPECT_EQ(GoodSequences(found), row.good);
    std::vector<int> lost;
    for (const stream::Frame& frame : found.frames)
        if (frame.good)
            lost.push_back(frame.lost);
    EXPECT_EQ(lost, row.lost);
    EXPECT_EQ(found.bad, row.bad);
    EXPECT_EQ(found.lost, std::accumulate(row.lost.begin(), row.lost.end(), 0L));
    EXPECT_LT(found.held, stream::kFrameBytes);
}

Bytes BadSum(Bytes frame)
{
    frame[100] ^= 0x10;
    return frame;
}

// A sync pattern inside data, followed by fewer bytes than a frame before the real one.
Bytes FalseSync()
{
    const stream::SyncPattern sync = stream::SyncFor(kSlave);
    return Bytes{sync[0], sync[1], sync[2], sync[3], sync[4], sync[5], 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
}

INSTANTIATE_TEST_SUITE_P(
    Stream, FrameReaderTable,
    ::testing::Values(
        ReaderRow{"TwoFramesInOneRead", Join({MakeFrame(3), MakeFrame(4)}), 1000, {3, 4}, {0, 0}, 0},
        ReaderRow{"FrameCutAcrossReads", Join({MakeFrame(3), MakeFrame(4), MakeFrame(5)}), 100, {3, 4, 5}, {0, 0, 0},
                  0},
        ReaderRow{"OneByteAtATime", Join({MakeFrame(0), MakeFrame(1)}), 1, {0, 1}, {0, 0}, 0},
        ReaderRow{"NoiseBeforeTheFirstFrame", Join({{0x7B, 0xAA, 0x01, 0x7B}, MakeFrame(200)}), 1000, {200}, {0}, 0},
        ReaderRow{"SequenceGap", Join({MakeFrame(7), MakeFrame(10)}), 1000, {7, 10}, {0, 2}, 0},
        ReaderRow{"GapAcrossTheWrap", Join({MakeFrame(254), MakeFrame(1)}), 1000, {254, 1}, {0, 2}, 0},
        ReaderRow{"WrapWithoutLoss", Join({MakeFrame(255), MakeFrame(0)}), 1000, {255, 0}, {0, 0}, 0},
        // The damaged frame is counted once: by the gap before the next good one.
        ReaderRow{"BadSumThenGoodFrame", Join({MakeFrame(1), BadSum(MakeFrame(2)), MakeFrame(3)}), 1000, {1, 3},
                  {0, 1}, 1},
        ReaderRow{"FalseSyncDoesNotHideTheNextFrame", Join({MakeFrame(1), FalseSync(), MakeFrame(2)}), 1000, {1, 2},
                  {0, 0}, 1},
        ReaderRow{"FalseSyncCutAcrossReads", Join({FalseSync(), MakeFrame(8), MakeFrame(9)}), 50, {8, 9}, {0, 0},
                  1},
        ReaderRow{"OtherSlavesFramesAreNoise", Join({MakeFrame(1, 0, 2), MakeFrame(5)}), 1000, {5}, {0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamFrames, NoiseWithoutASyncIsDroppedAsItComes)
{
    std::mt19937 random(7);
    Bytes noise(20000);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random() % 0x7B);  // never the pattern's second byte
    stream::CFrameReader reader(kSlave);
    std::vector<stream::Frame> frames;
    for (size_t at = 0; at < noise.size(); at += 4110) {
        reader.Push(noise.data() + at, std::min<size_t>(4110, noise.size() - at), &frames);
        EXPECT_LT(reader.Held(), stream::kSyncBytes);
    }
    const Bytes frame = MakeFrame(42);
    reader.Push(frame.data(), frame.size(), &frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].good);
    EXPECT_EQ(frames[0].payload[5], 5);
    EXPECT_EQ(reader.SkippedBytes(), 20000);
}

// ---- the master's stream state on a pty ----------------------------------------------------

constexpr int kPortNumber = 212;
constexpr unsigned kControl = 0x3214;
// The master's response time-out here: the peer's thread must get the
// processor to answer in time, which a busy machine delays.
constexpr int kTimeoutMs = kTestReplyTimeoutMs;
// Longest a scripted exchange may take, with room for a loaded machine.
constexpr int kSettleMs = 10 * kTimeoutMs;

Bytes WithCrc(Bytes frame)
{
    const uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

Bytes Echo(uint16_t value)
{
    return rtu::BuildWriteSingleRegister(kSlave, kControl, value);
}

// Stream bytes as a drive sends them: whole frames, the first one cut.
Bytes StreamBytes(int frames, uint8_t firstSequence)
{
    Bytes bytes;
    for (int i = 0; i < frames; ++i) {
        const Bytes frame = MakeFrame(static_cast<uint8_t>(firstSequence + i), static_cast<uint8_t>(i));
        bytes.insert(bytes.end(), frame.begin() + (i == 0 ? 60 : 0), frame.end());
    }
    return bytes;
}

class StreamOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!peer.Start())
            GTEST_SKIP() << "no pseudo-terminal available";
        serialports::RegisterPort(kPortNumber, QString::fromStdString(peer.SlavePath()));
        ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 2), 0) << port.GetLastErrorCode();
        master.SetResponseTimeoutMs(kTimeoutMs);
    }
    void TearDown() override
    {
        port.Close();
        peer.Stop();
        serialports::UnregisterPort(kPortNumber);
    }

    void StartStreaming()
    {
        peer.Enqueue({{0, Echo(1)}});
        ASSERT_NE(master.StartStream(port, kSlave, kControl, 1), 0) << LinkErrorText(master.GetLastErrorCode());
        ASSERT_TRUE(master.IsStreaming());
    }

    // Collects at least n stream bytes, in reads of at most size.
    Bytes Collect(size_t n, int size)
    {
        Bytes all;
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        const int64_t giveUp = CSeriesPort::NowNs() + int64_t(kSettleMs) * 1'000'000;
        while (all.size() < n && CSeriesPort::NowNs() < giveUp) {
            const uint32_t got = master.ContinuousSampling(port, kSlave, buffer.data(), size);
            EXPECT_LE(got, static_cast<uint32_t>(size));
            EXPECT_EQ(master.GetLastErrorCode(), kNoError);
            all.insert(all.end(), buffer.begin(), buffer.begin() + got);
        }
        return all;
    }

    ScriptedPeer peer;
    CSeriesPort port;
    CModbusRTU master;
};

TEST_F(StreamOnPty, OtherRequestsFailAtOnceAndSendNothingWhileAStreamRuns)
{
    StartStreaming();
    uint32_t value = 77;
    const int64_t before = CSeriesPort::NowNs();
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kStreamRunning);
    EXPECT_EQ(master.WriteSingleRegister(port, kSlave, kControl, 2), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kStreamRunning);
    std::vector<uint8_t> reply;
    EXPECT_EQ(master.Transact(port, kSlave, {0x41, 0, 0}, [](const uint8_t*, size_t) { return size_t(134); }, &reply),
              0);
    EXPECT_EQ(master.GetLastErrorCode(), kStreamRunning);
    EXPECT_LT(CSeriesPort::NowNs() - before, int64_t(kTimeoutMs) * 1'000'000);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(peer.Requests().size(), 1u);  // the start only
}

TEST_F(StreamOnPty, ContinuousSamplingHandsOverTheStreamInPiecesNoLargerThanAsked)
{
    StartStreaming();
    const Bytes sent = StreamBytes(8, 1);
    peer.Inject(sent);
    EXPECT_EQ(Collect(sent.size(), 100), sent);
    peer.Inject(sent);
    EXPECT_EQ(Collect(sent.size(), 4110), sent);
}

TEST_F(StreamOnPty, AnIdleStreamWaitsInsteadOfSpinning)
{
    StartStreaming();
    uint8_t buffer[64];
    const int64_t before = CSeriesPort::NowNs();
    EXPECT_EQ(master.ContinuousSampling(port, kSlave, buffer, sizeof buffer), 0u);
    EXPECT_EQ(master.GetLastErrorCode(), kNoError);
    // One call waits about the response time-out for the first byte.
    EXPECT_GE(CSeriesPort::NowNs() - before, int64_t(kTimeoutMs) * 900'000);
}

TEST_F(StreamOnPty, TheStopFindsItsEchoAmongStreamBytesAndEndsTheStream)
{
    StartStreaming();
    peer.Inject(StreamBytes(3, 10));  // unread when the stop goes out
    // The drive finishes a frame and sends one more before it answers.
    peer.Enqueue({{0, StreamBytes(2, 13)}, {5, Echo(2)}});
    EXPECT_NE(master.StopStream(port, kSlave, kControl, 2), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_FALSE(master.IsStreaming());
    ASSERT_EQ(peer.Requests().size(), 2u);
    EXPECT_EQ(peer.Requests()[1], Echo(2));
    // The link takes requests again.
    peer.Enqueue({{0, WithCrc({kSlave, 0x03, 0x02, 0x12, 0x34})}});
    uint32_t value = 0;
    EXPECT_NE(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(value, 0x1234u);
}

TEST_F(StreamOnPty, AStopTheDriveDoesNotAnswerKeepsTheStreamUntilItIsEnded)
{
    StartStreaming();
    peer.Enqueue({{0, StreamBytes(3, 20)}});
    EXPECT_EQ(master.StopStream(port, kSlave, kControl, 2), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kTimeout);
    EXPECT_TRUE(master.IsStreaming());
    // The drive may still stream: the next request to it first brings it back
    // in step, and the reply to that is found behind the stream bytes.
    EXPECT_TRUE(port.IsOutOfStep(kSlave));
    master.EndStream();
    const Bytes resync = WithCrc({kSlave, 0x03, 0x01, 0x00, 0x00, 0x03});
    peer.Enqueue({{0, StreamBytes(2, 40)}, {0, WithCrc({kSlave, 0x03, 0x06, 0x17, 0x7F, 0x02, 0x15, 0x00, 0x05})}});
    peer.Enqueue({{0, WithCrc({kSlave, 0x03, 0x02, 0x00, 0x07})}});
    uint32_t value = 0;
    EXPECT_NE(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(value, 7u);
    ASSERT_EQ(peer.Requests().size(), 4u);
    EXPECT_EQ(peer.Requests()[2], resync);
}

// A write that must not wait for the stream (the emergency stop) goes out at
// once among the stream's bytes and finds its echo behind the frames the
// drive finishes first; the stream goes on. After a stop that went unheard
// it goes alone, ahead of the pending stop, which stays pending.
TEST_F(StreamOnPty, AWriteAmidTheStreamGoesAtOnceAndLeavesTheStreamAndAPendingStop)
{
    StartStreaming();
    const Bytes stop = rtu::BuildWriteSingleRegister(kSlave, 0x0D05, 1);
    peer.Inject(StreamBytes(2, 50));  // unread when the write goes out
    peer.Enqueue({{0, StreamBytes(2, 52)}, {5, stop}});
    EXPECT_NE(master.WriteAmidStream(port, kSlave, 0x0D05, 1), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_TRUE(master.IsStreaming());
    ASSERT_EQ(peer.Requests().size(), 2u);
    EXPECT_EQ(peer.Requests()[1], stop);

    EXPECT_EQ(master.StopStream(port, kSlave, kControl, 2), 0);
    master.EndStreamUnheard(kControl, 2);
    peer.Enqueue({{0, StreamBytes(1, 60)}, {0, stop}});
    EXPECT_NE(master.WriteAmidStream(port, kSlave, 0x0D05, 1), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_TRUE(master.HasPendingStop());
    EXPECT_FALSE(master.IsStreaming());
    ASSERT_EQ(peer.Requests().size(), 4u);
    EXPECT_EQ(peer.Requests()[2], Echo(2));
    EXPECT_EQ(peer.Requests()[3], stop);
}

TEST_F(StreamOnPty, AnExceptionToTheStopAmongStreamBytesIsItsResult)
{
    StartStreaming();
    peer.Enqueue({{0, StreamBytes(1, 30)}, {0, WithCrc({kSlave, 0x86, 0x04})}});
    EXPECT_EQ(master.StopStream(port, kSlave, kControl, 2), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kSlaveDeviceFailure);
    EXPECT_TRUE(master.IsStreaming());
}

TEST_F(StreamOnPty, AStartRetriedWhileTheDriveAlreadyStreamsFindsItsEcho)
{
    // The first echo was lost; the drive streams while the retry goes out.
    peer.Enqueue({{0, StreamBytes(2, 0)}, {0, Echo(1)}, {0, StreamBytes(2, 2)}});
    EXPECT_NE(master.StartStream(port, kSlave, kControl, 1), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_TRUE(master.IsStreaming());
}

TEST_F(StreamOnPty, StreamBytesThatCameWithTheStartsEchoAreTheStreamsFirstBytes)
{
    // A master slow to read finds the drive's first frames behind the echo,
    // in the same read: they belong to the stream, not to the start.
    Bytes echoAndFrames = Echo(1);
    const Bytes first = StreamBytes(3, 0);
    echoAndFrames.insert(echoAndFrames.end(), first.begin(), first.end());
    peer.Enqueue({{0, echoAndFrames}});
    ASSERT_NE(master.StartStream(port, kSlave, kControl, 1), 0) << LinkErrorText(master.GetLastErrorCode());
    const Bytes later = StreamBytes(2, 3);
    peer.Inject(later);
    Bytes expected = first;
    expected.insert(expected.end(), later.begin(), later.end());
    EXPECT_EQ(Collect(expected.size(), 100), expected);
}

TEST_F(StreamOnPty, ALostPortEndsTheCollectionWithItsError)
{
    StartStreaming();
    peer.HangUp();
    uint8_t buffer[64];
    EXPECT_EQ(master.ContinuousSampling(port, kSlave, buffer, sizeof buffer), 0u);
    EXPECT_EQ(master.GetLastErrorCode(), kPortNotOpen);
}

}  // namespace
