#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/drivelink/Crc16.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/ModbusRTU.h"
#include "platform/drivelink/RtuFrame.h"
#include "tests/drivelink/ScriptedPeer.h"
#include "platform/SerialPortList.h"
#include "platform/drivelink/SeriesPort.h"
#include "tests/support/ReplyTimeout.h"
#include "tests/support/TestSeed.h"

using namespace drivelink;
using Bytes = std::vector<uint8_t>;
using Script = ScriptedPeer::Script;

namespace {

constexpr int kPortNumber = 211;
constexpr uint8_t kSlave = 1;
constexpr uint32_t kUntouched = 0xCAFEF00D;
// The master's response time-out here: the peer's thread must get the
// processor to answer in time, which a busy machine delays.
constexpr int kTimeoutMs = kTestReplyTimeoutMs;
// Longest a scripted exchange may take: the response time-out, the inter-byte
// wait and the peer's own delays, with room for a loaded machine.
constexpr int kSettleMs = 10 * kTimeoutMs;

Bytes WithCrc(Bytes frame)
{
    const uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

Bytes Slice(const Bytes& b, size_t from, size_t to)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes FlipCrc(Bytes b)
{
    b.back() ^= 0xFF;
    return b;
}

// A reply to a one-register read carrying value.
Bytes ReadReply(uint16_t value, uint8_t slave = kSlave)
{
    return WithCrc({slave, 0x03, 0x02, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

// The resync requests of the wire contract, written out: a read of 3
// registers from 0x0100, and of 4 in the round after a failure that followed one.
const Bytes kResync3 = WithCrc({kSlave, 0x03, 0x01, 0x00, 0x00, 0x03});
const Bytes kResync4 = WithCrc({kSlave, 0x03, 0x01, 0x00, 0x00, 0x04});
// A drive's replies to them: version, FPGA version, drive model (and one more).
const Bytes kResync3Reply = WithCrc({kSlave, 0x03, 0x06, 0x17, 0x7F, 0x02, 0x15, 0x00, 0x05});
const Bytes kResync4Reply = WithCrc({kSlave, 0x03, 0x08, 0x17, 0x7F, 0x02, 0x15, 0x00, 0x05, 0x00, 0x00});
// A drive that lacks a register of the range refuses the read.
const Bytes kNoSuchRegister = WithCrc({kSlave, 0x83, 0x02});

class MasterOnPty : public ::testing::Test {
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

    // Blocks until the port has input waiting, at most kSettleMs.
    bool InputWaiting()
    {
        pollfd pfd{port.Handle(), POLLIN, 0};
        return ::poll(&pfd, 1, kSettleMs) == 1 && (pfd.revents & POLLIN);
    }

    // A slave out of step gets a resync request before the next request: the
    // peer answers those as a drive does, without taking a script.
    void AnswerResyncs();

    ScriptedPeer peer;
    CSeriesPort port;
    CModbusRTU master;
};

void MasterOnPty::AnswerResyncs()
{
    peer.SetResponder([](const Bytes& request) -> std::optional<Script> {
        if (request == kResync3)
            return Script{{0, kResync3Reply}};
        if (request == kResync4)
            return Script{{0, kResync4Reply}};
        return std::nullopt;
    });
}

// ---- one read against a scripted reply ---------------------------------------

struct ReplyRow {
    const char* name;
    Script script;
    uint32_t error;  // kNoError: the read must give 0x1234
};

class ScriptedReply : public MasterOnPty, public ::testing::WithParamInterface<ReplyRow> {};

TEST_P(ScriptedReply, GivesValueOrErrorAndLeavesOutputOnFailure)
{
    const ReplyRow& row = GetParam();
    peer.Enqueue(row.script);
    uint32_t value = kUntouched;
    const int ok = master.ReadSingleRegister(port, kSlave, 0x0100, &value);
    EXPECT_EQ(master.GetLastErrorCode(), row.error) << LinkErrorText(master.GetLastErrorCode());
    if (row.error == kNoError) {
        EXPECT_NE(ok, 0);
        EXPECT_EQ(value, 0x1234u);
    } else {
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(value, kUntouched);
    }
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_EQ(peer.Requests()[0], rtu::BuildReadHoldingRegisters(kSlave, 0x0100, 1));
}

const Bytes kGood = ReadReply(0x1234);
// Longer than the inter-byte wait (3.5 characters + 20 ms), shorter than the response time-out.
constexpr int kLongPauseMs = 60;

INSTANTIATE_TEST_SUITE_P(
    Pty, ScriptedReply,
    ::testing::Values(
        ReplyRow{"InOneWrite", {{0, kGood}}, kNoError},
        // In pieces written back to back: the master may read them one by one,
        // and no pause of the peer's thread lies between them to outlast its wait.
        ReplyRow{"SplitAcrossWrites",
                 {{0, Slice(kGood, 0, 1)}, {0, Slice(kGood, 1, 3)}, {0, Slice(kGood, 3, 6)}, {0, Slice(kGood, 6, 7)}},
                 kNoError},
        ReplyRow{"LateButWithinTimeout", {{kLongPauseMs, kGood}}, kNoError},
        ReplyRow{"NoReply", {}, kTimeout},
        ReplyRow{"StopsAfterThreeBytes", {{0, Slice(kGood, 0, 3)}}, kShortFrame},
        ReplyRow{"StopsAfterFiveBytes", {{0, Slice(kGood, 0, 5)}}, kTimeout},
        // A pause as long as the response time-out: the master gives up at the
        // wait between two bytes, long before the rest comes, however busy the machine.
        ReplyRow{"PausesTooLongMidFrame", {{0, Slice(kGood, 0, 5)}, {kTimeoutMs, Slice(kGood, 5, 7)}}, kTimeout},
        ReplyRow{"BadCrc", {{0, FlipCrc(ReadReply(0x1234))}}, kCrcError},
        ReplyRow{"WrongSlave", {{0, ReadReply(0x1234, 2)}}, kWrongSlave},
        ReplyRow{"Exception", {{0, WithCrc({kSlave, 0x83, 0x02})}}, kIllegalDataAddress},
        ReplyRow{"ExceptionSplit", {{0, Slice(WithCrc({kSlave, 0x83, 0x06}), 0, 2)},
                                    {0, Slice(WithCrc({kSlave, 0x83, 0x06}), 2, 5)}},
                 kSlaveDeviceBusy},
        ReplyRow{"KnownOtherFunction", {{0, WithCrc({kSlave, 0x04, 0x02, 0x12, 0x34})}}, kWrongFunction},
        ReplyRow{"UnknownFunctionEndsAtSilence", {{0, WithCrc({kSlave, 0x41, 0x00, 0x12, 0x34, 0x56})}},
                 kWrongFunction},
        ReplyRow{"TwoRegistersForOne", {{0, WithCrc({kSlave, 0x03, 0x04, 0x12, 0x34, 0, 0})}}, kBadReply},
        // A byte the line put on the bus as the slave's transmitter turned
        // on: skipped, the reply behind it taken whole, within the same deadline.
        ReplyRow{"NoiseByteAhead", {{0, Bytes{0xD6, kSlave, 0x03, 0x02, 0x12, 0x34, kGood[5], kGood[6]}}}, kNoError},
        ReplyRow{"NoiseByteEqualToTheAddressAhead",
                 {{0, Bytes{kSlave, kSlave, 0x03, 0x02, 0x12, 0x34, kGood[5], kGood[6]}}}, kNoError},
        // Noise that claims a long frame: the reply behind it is taken at the silence after it.
        ReplyRow{"NoiseClaimingALongFrameAhead", {{0, Bytes{0xD6, 0x03, 0xFA}}, {0, kGood}}, kNoError}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- stale and late bytes -----------------------------------------------------

TEST_F(MasterOnPty, StaleBytesBeforeTheRequestAreDropped)
{
    peer.Inject(ReadReply(0xDEAD));
    ASSERT_TRUE(InputWaiting());
    peer.Enqueue({{0, ReadReply(0x1234)}});
    uint32_t value = 0;
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0) << master.GetLastErrorCode();
    EXPECT_EQ(value, 0x1234u);
}

// A frame that began to arrive before the request went out (a copy of the
// last reply, a repeater's echo) is not its reply, however its bytes are
// spread: what is still to come of it is dropped ahead of the reply.
TEST_F(MasterOnPty, TheRestOfAFrameThatBeganBeforeTheRequestIsNotItsReply)
{
    const Bytes stray = ReadReply(0x9999);
    peer.Inject(Slice(stray, 0, 3));
    ASSERT_TRUE(InputWaiting());
    peer.Enqueue({{0, Slice(stray, 3, 7)}, {0, ReadReply(0x2222)}});
    uint32_t value = kUntouched;
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(value, 0x2222u);
    EXPECT_EQ(peer.Requests().size(), 1u);
}

// The reply the master gave up on comes after all, before the next request:
// it is dropped with everything else until the reply to a resync request
// (a copy of an earlier reply would look the same).
TEST_F(MasterOnPty, ReplyAfterTheTimeoutDoesNotPoisonTheNextRequest)
{
    peer.Enqueue({});
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kTimeout);
    EXPECT_EQ(value, kUntouched);
    EXPECT_TRUE(port.IsOutOfStep(kSlave));

    peer.Inject(ReadReply(0x1111));
    ASSERT_TRUE(InputWaiting());
    peer.Enqueue({{0, kResync3Reply}});
    peer.Enqueue({{0, ReadReply(0x2222)}});
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, 0x0101, &value), 0) << master.GetLastErrorCode();
    EXPECT_EQ(value, 0x2222u);
    EXPECT_EQ(peer.Requests(), (std::vector<Bytes>{rtu::BuildReadHoldingRegisters(kSlave, 0x0100, 1), kResync3,
                                                   rtu::BuildReadHoldingRegisters(kSlave, 0x0101, 1)}));
}

// ---- a frame before the request's line time -------------------------------------

// A slave begins its reply once it has heard the whole request. On a line
// with line time (a UART, a USB adapter) a frame that begins sooner is not
// the reply but, say, a copy of the last reply that the line repeated. The
// peer here keeps to the line time of 1200 baud 8N2, 11 bits a character: a
// read request of 8 bytes takes 8 x 11 / 1200 s = 73.3 ms, and the peer
// writes a reply no sooner than that after it heard the request. A copy it
// writes at once reaches the master inside that time, unless a thread is
// held up as long (the long line time makes that rare).
constexpr int kReadLineTimeMs = 74;

Bytes Joined(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct LineTimeRow {
    const char* name;
    bool timed;     // the port is told its line has line time
    Script second;  // the peer's answer to the second read, which gives 0x2222
};

class LineTime : public MasterOnPty, public ::testing::WithParamInterface<LineTimeRow> {};

TEST_P(LineTime, EachReadGetsItsOwnValue)
{
    ASSERT_NE(port.Open(kPortNumber, 1200, 8, 0, 2), 0) << port.GetLastErrorCode();
    EXPECT_FALSE(port.IsTimedLine()) << "a pseudo-terminal has no line time";
    port.SetTimedLine(GetParam().timed);
    peer.Enqueue({{kReadLineTimeMs, ReadReply(0x1111)}});
    peer.Enqueue(GetParam().second);
    uint32_t value = kUntouched;
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, 0x0300, &value), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(value, 0x1111u);
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, 0x0301, &value), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(value, 0x2222u);
    EXPECT_EQ(peer.Requests().size(), 2u);
    EXPECT_FALSE(port.IsLineDirty());
}

const Bytes kCopy = ReadReply(0x1111);

INSTANTIATE_TEST_SUITE_P(
    Pty, LineTime,
    ::testing::Values(
        LineTimeRow{"ACopyInsideTheLineTimeIsDropped", true,
                    {{0, kCopy}, {kReadLineTimeMs, ReadReply(0x2222)}}},
        // The copy began inside the line time: the rest of it is dropped too.
        LineTimeRow{"ACopyThatEndsAfterTheLineTimeIsDropped", true,
                    {{0, Slice(kCopy, 0, 3)}, {kReadLineTimeMs, Joined(Slice(kCopy, 3, 7), ReadReply(0x2222))}}},
        LineTimeRow{"AReplyRightAfterTheLineTimeIsTaken", true, {{kReadLineTimeMs, ReadReply(0x2222)}}},
        // The simulated drive and every other peer on a pseudo-terminal answer at once.
        LineTimeRow{"APseudoTerminalTakesAReplyAtOnce", false, {{0, ReadReply(0x2222)}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A port taken for one with line time whose peer answers at once (a virtual
// port that opening it did not recognise): the reply that came too soon is
// not taken, and the read fails; from then on the port counts as one without
// line time, and every read gets its value.
TEST_F(MasterOnPty, APortThatAnswersSoonerThanItsLineTimeCostsOneRead)
{
    ASSERT_NE(port.Open(kPortNumber, 1200, 8, 0, 2), 0) << port.GetLastErrorCode();
    port.SetTimedLine(true);
    AnswerResyncs();
    peer.Enqueue({{0, ReadReply(0x1111)}});
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0300, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kTimeout) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(value, kUntouched);
    EXPECT_FALSE(port.IsTimedLine());
    for (const uint16_t expected : {0x2222, 0x3333}) {
        peer.Enqueue({{0, ReadReply(expected)}});
        ASSERT_NE(master.ReadSingleRegister(port, kSlave, 0x0300, &value), 0)
            << LinkErrorText(master.GetLastErrorCode());
        EXPECT_EQ(value, expected);
    }
}

// Long writes give long line times, which no busy machine outlasts: 30
// registers are 69 bytes, 69 x 11 / 1200 s = 633 ms at 1200 baud 8N2.
constexpr int kLongWriteLineTimeMs = 633;
const std::vector<uint16_t> kThirtyRegisters(30, 0x5555);
const Bytes kLongWriteEcho = WithCrc({kSlave, 0x10, 0x04, 0x00, 0x00, 30});

// A copy of the last echo that the line repeats 40 % into the next write's
// line time repeats that write's address and count, and would pass its
// check: it does not confirm the write, which the drive left unanswered.
TEST_F(MasterOnPty, ACopyOfAnEchoInsideTheWritesLineTimeDoesNotConfirmIt)
{
    ASSERT_NE(port.Open(kPortNumber, 1200, 8, 0, 2), 0) << port.GetLastErrorCode();
    port.SetTimedLine(true);
    peer.Enqueue({{kLongWriteLineTimeMs, kLongWriteEcho}});
    ASSERT_NE(master.WriteRegisters(port, kSlave, 0x0400, kThirtyRegisters), 0)
        << LinkErrorText(master.GetLastErrorCode());
    peer.Enqueue({{kLongWriteLineTimeMs * 4 / 10, kLongWriteEcho}});
    EXPECT_EQ(master.WriteRegisters(port, kSlave, 0x0400, std::vector<uint16_t>(30, 0x2222)), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kTimeout) << LinkErrorText(master.GetLastErrorCode());
}

// A port taken for one with line time whose peer answers sooner, in two
// pieces: 3 bytes 50 ms after it heard a read (inside the request's line
// time of 73 ms at 1200 baud, and the guard's 90 % of it), the rest 30 ms
// later. The bytes that came too soon are judged with the rest: the frame
// they make checks as the reply, so the port has no line time after all.
// That exchange fails (its reply may as well be a copy); every later one
// gets its reply.
TEST_F(MasterOnPty, AReplyInTwoPiecesThatBeganTooSoonTellsAPortWithoutLineTime)
{
    ASSERT_NE(port.Open(kPortNumber, 1200, 8, 0, 2), 0) << port.GetLastErrorCode();
    port.SetTimedLine(true);
    peer.SetResponder([](const Bytes& request) -> std::optional<Script> {
        Bytes reply{kSlave, 0x03, uint8_t(2 * request[5])};
        for (unsigned i = 0; i < request[5]; ++i) {
            reply.push_back(0x11);
            reply.push_back(uint8_t(i));
        }
        reply = WithCrc(reply);
        return Script{{50, Slice(reply, 0, 3)}, {30, Slice(reply, 3, reply.size())}};
    });
    int good = 0;
    for (int i = 0; i < 5; ++i) {
        uint32_t value = kUntouched;
        if (master.ReadSingleRegister(port, kSlave, 0x0300, &value) != 0) {
            EXPECT_EQ(value, 0x1100u);
            ++good;
        }
    }
    // All five when the peer's thread was held past the guard the first time.
    EXPECT_GE(good, 4) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_TRUE(good == 5 || !port.IsTimedLine());
}

// ---- a slave out of step ---------------------------------------------------------

// After a failed exchange the slave is out of step: whatever it still sends
// for it (a late reply, the rest of a broken one, a second frame) comes
// before its reply to a resync request, and the master drops all of it
// before the next request goes out, never taking it for that request's reply.
// Late here means after the master gave up: the peer sends it once the
// master's next frame has arrived.
struct DirtyRow {
    const char* name;
    Script first;     // the reply to the first read; a stray frame follows it
};

class DirtyLine : public MasterOnPty, public ::testing::WithParamInterface<DirtyRow> {};

const Bytes kStray = ReadReply(0x9999);

TEST_P(DirtyLine, WhatFollowsAFailedExchangeNeverAnswersTheNextRequest)
{
    const DirtyRow& row = GetParam();
    Script first = row.first;
    const bool held = std::any_of(first.begin(), first.end(), [](const auto& c) { return c.untilNextRequest; });
    first.push_back(held ? ScriptedPeer::Chunk{0, kStray} : ScriptedPeer::AfterNextRequest(kStray));
    peer.Enqueue(first);
    peer.Enqueue({{0, kResync3Reply}});
    peer.Enqueue({{0, ReadReply(0x2222)}});

    // How it fails is ScriptedReply's matter; that it fails puts the slave out of step.
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    EXPECT_EQ(value, kUntouched);
    EXPECT_TRUE(port.IsOutOfStep(kSlave));

    // The stray frame comes once the resync went out; it is dropped.
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(value, 0x2222u);
    EXPECT_FALSE(port.IsLineDirty());
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1], kResync3);
    EXPECT_EQ(requests[2], rtu::BuildReadHoldingRegisters(kSlave, 0x0100, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Pty, DirtyLine,
    ::testing::Values(
        DirtyRow{"LateReply", {ScriptedPeer::AfterNextRequest(ReadReply(0x1111))}},
        DirtyRow{"BrokenOff", {{0, Slice(kGood, 0, 5)}}},
        DirtyRow{"ShortFrame", {{0, Slice(kGood, 0, 3)}}},
        DirtyRow{"BadCrc", {{0, FlipCrc(ReadReply(0x1234))}}},
        DirtyRow{"WrongSlave", {{0, ReadReply(0x1234, 2)}}},
        DirtyRow{"WrongFunction", {{0, WithCrc({kSlave, 0x04, 0x02, 0x12, 0x34})}}},
        DirtyRow{"WrongByteCount", {{0, WithCrc({kSlave, 0x03, 0x04, 0x12, 0x34, 0, 0})}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MasterOnPty, OnlyTheSlaveThatFailedIsResyncedAndAnExceptionNeedsNone)
{
    uint32_t value = 0;
    // An exception reply is the slave's answer: the next request goes out as it is.
    peer.Enqueue({{0, WithCrc({kSlave, 0x83, 0x02})}});
    peer.Enqueue({{0, ReadReply(0x2222)}});
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    EXPECT_FALSE(port.IsLineDirty());
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    EXPECT_EQ(peer.Requests().size(), 2u);

    // No reply in time from slave 1, whose late reply then meets a request to
    // slave 2: that one goes out at once, and the reply's address keeps it from passing.
    peer.Enqueue({ScriptedPeer::AfterNextRequest(ReadReply(0x1111))});
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kTimeout);
    value = kUntouched;
    peer.Enqueue({});
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave + 1, 0x0100, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kWrongSlave);
    EXPECT_EQ(value, kUntouched);
    EXPECT_EQ(peer.Requests().back(), rtu::BuildReadHoldingRegisters(kSlave + 1, 0x0100, 1)) << "no resync first";
    EXPECT_TRUE(port.IsOutOfStep(kSlave));
    EXPECT_TRUE(port.IsOutOfStep(kSlave + 1));
}

// Tries a read of 0x0100 until it gets through or the read has gone out (n
// requests heard), at most the tries a call makes; the last try's result.
int TryUntilSent(CModbusRTU& master, CSeriesPort& port, ScriptedPeer& peer, size_t n, uint32_t* value)
{
    int ok = 0;
    for (int tries = 0; tries < 10 && ok == 0 && peer.Requests().size() < n; ++tries)
        ok = master.ReadSingleRegister(port, kSlave, 0x0100, value);
    return ok;
}

// A slave that does not answer the resync by its deadline: the request is not
// sent, and the next try reads the other count. The first kind's late reply
// still counts (it answers a request sent after the failure) and shows how
// late the slave answers: the other kind's reply, owed, is awaited that long
// before the read goes out, and never passes for the read's reply.
TEST_F(MasterOnPty, AResyncUnansweredByItsDeadlineGivesWayToTheOtherKind)
{
    const Bytes read = rtu::BuildReadHoldingRegisters(kSlave, 0x0100, 1);
    uint32_t value = kUntouched;
    peer.Enqueue({});  // the read: no reply
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    peer.Enqueue({ScriptedPeer::AfterNextRequest(kResync3Reply)});  // answered once another request came
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kTimeout);
    ASSERT_TRUE(peer.WaitForRequests(2, kSettleMs));
    EXPECT_EQ(peer.Requests(), (std::vector<Bytes>{read, kResync3})) << "the read itself is not sent";

    peer.Enqueue({});  // the 4-register resync: its reply comes only ahead of the read's
    peer.Enqueue({{0, kResync4Reply}, {0, ReadReply(0x3333)}});
    ASSERT_NE(TryUntilSent(master, port, peer, 4, &value), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(value, 0x3333u);
    EXPECT_EQ(peer.Requests(), (std::vector<Bytes>{read, kResync3, kResync4, read}));
    EXPECT_FALSE(port.IsLineDirty());
}

// A slave that answers the resync late, past its deadline: the first time the
// tries send the other kind before its reply shows how late it answers; from
// then on the tries after the one that sent a resync request send no second
// one, which would queue behind the first at a slave busy with it, but await
// its reply that long, and the read goes out after it.
TEST_F(MasterOnPty, ASlaveThatAnswersTheResyncLateIsAwaitedThatLong)
{
    const int lateMs = 2 * kTimeoutMs;
    peer.SetResponder([lateMs](const Bytes& request) -> std::optional<Script> {
        if (request == kResync3)
            return Script{{lateMs, kResync3Reply}};
        if (request == kResync4)
            return Script{{lateMs, kResync4Reply}};
        return std::nullopt;
    });
    const Bytes read = rtu::BuildReadHoldingRegisters(kSlave, 0x0100, 1);
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time == 0 ? "the first time" : "the second time");
        uint32_t value = kUntouched;
        peer.Enqueue({});  // the read: no reply
        EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
        const size_t before = peer.Requests().size();
        peer.Enqueue({{0, ReadReply(0x3333)}});
        const int64_t start = CSeriesPort::NowNs();
        int ok = 0;
        for (int tries = 0; tries < 10 && ok == 0; ++tries)
            ok = master.ReadSingleRegister(port, kSlave, 0x0100, &value);
        const int64_t tookMs = (CSeriesPort::NowNs() - start) / 1000000;
        ASSERT_NE(ok, 0) << LinkErrorText(master.GetLastErrorCode());
        EXPECT_EQ(value, 0x3333u);
        const auto requests = peer.Requests();
        const std::vector<Bytes> since(requests.begin() + std::ptrdiff_t(before), requests.end());
        ASSERT_FALSE(since.empty());
        EXPECT_EQ(since.back(), read);
        EXPECT_LE(since.size(), 3u);
        // The second time the master knows how late the slave answers: a
        // second resync request goes only once the first may no longer be
        // answered, as the master's own clock counts (a loaded machine may
        // play the reply later than that).
        if (time == 1 && since.size() == 3) {
            const CSlaveStep& step = port.Step(kSlave);
            const int64_t learned = std::min<int64_t>(step.AnswerNs(), CModbusRTU::kResyncPatienceMs * 1'000'000LL);
            EXPECT_GE(std::llabs(step.KindSentNs(1) - step.KindSentNs(0)), learned + learned / 2)
                << "a second resync request while one was answered";
        }
        // The read went out only after the resync's late reply: the tries
        // awaited it that long rather than failing at their time-out (a
        // busy machine makes this longer, never shorter).
        if (since.size() > 1) {
            EXPECT_GE(tookMs, lateMs) << "the read did not wait for the late reply";
        }
    }
    EXPECT_FALSE(port.IsLineDirty());
}

// A reply still owed to a resync request may come after the request went out.
// An exception to a read may be such a reply as well as the read's own: the
// read's reply is awaited behind it, and without one the read fails with the
// exception and the slave stays out of step, for its reply may still come.
struct OwedRow {
    const char* name;
    Bytes resyncReply;  // the slave's answer to the resync requests
    Script read;        // what the read meets
    uint32_t error;     // kNoError: the read gives 0x3333
};

class OwedResyncReply : public MasterOnPty, public ::testing::WithParamInterface<OwedRow> {};

TEST_P(OwedResyncReply, NeverPassesForTheReply)
{
    const OwedRow& row = GetParam();
    uint32_t value = kUntouched;
    peer.Enqueue({});  // the read: no reply
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    peer.Enqueue({ScriptedPeer::AfterNextRequest(row.resyncReply)});  // the first resync: answered late
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    // The second resync, of the other kind, meets the first one's reply; its own is owed.
    peer.Enqueue({});
    peer.Enqueue(row.read);
    const int ok = TryUntilSent(master, port, peer, 4, &value);
    EXPECT_EQ(master.GetLastErrorCode(), row.error) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(ok != 0, row.error == kNoError);
    EXPECT_EQ(value, row.error == kNoError ? 0x3333u : kUntouched);
    EXPECT_EQ(port.IsOutOfStep(kSlave), row.error != kNoError);
    EXPECT_EQ(peer.Requests().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Pty, OwedResyncReply,
    ::testing::Values(OwedRow{"ReadReply", kResync3Reply, {{0, kResync4Reply}, {0, ReadReply(0x3333)}}, kNoError},
                      OwedRow{"Exception", kNoSuchRegister, {{0, kNoSuchRegister}, {0, ReadReply(0x3333)}}, kNoError},
                      OwedRow{"ExceptionAlone", kNoSuchRegister, {{0, kNoSuchRegister}}, kIllegalDataAddress}),
    [](const auto& info) { return std::string(info.param.name); });

// Closing and opening the same line again does not stop a slave that is late
// with a reply; at another rate its reply is only noise. Another port object
// that opens the line (the port search's) knows what this one knew.
TEST_F(MasterOnPty, TheStepsBelongToTheLine)
{
    peer.Enqueue({});
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 2), 0);
    EXPECT_TRUE(port.IsOutOfStep(kSlave));

    port.Close();
    CSeriesPort other;
    other.AssumeLine(port.KnownLine());
    ASSERT_NE(other.Open(kPortNumber, 57600, 8, 0, 2), 0);
    EXPECT_TRUE(other.IsOutOfStep(kSlave));
    other.Close();

    ASSERT_NE(port.Open(kPortNumber, 19200, 8, 0, 2), 0);
    EXPECT_FALSE(port.IsLineDirty());
}

// ---- a drive that answers reads, whatever it makes of other functions ---------

// A drive as one meets them in the field: it answers 0x03 and 0x06 on its
// registers, and 0x07 and 0x08 (which the link must not depend on) its own
// way. It drops the reply to the first request. After that, every request
// gets through on its first try, with its own value.
enum class Diagnostics { Silent, IllegalFunction, OnlyExceptionStatus, Conforming };

struct FieldDriveRow {
    const char* name;
    Diagnostics diagnostics;
    bool holds0102And0103;  // else a read covering them is refused with exception 2
};

class FieldDriveOnPty : public MasterOnPty {
protected:
    // Registers 0x0100 (version), 0x0101 (FPGA), 0x0102 (drive model) when
    // asked, 0x0103 when asked, and 0x0300.. 0x0309 holding 0x1000 + i; the
    // drive answers through the peer from then on. A reply is dropped when
    // the count of requests reaches dropAt; none while silent.
    void StartDrive(Diagnostics d, bool with0102, bool with0103)
    {
        diagnostics = d;
        registers = {{0x0100, 0x177F}, {0x0101, 0x0215}};
        if (with0102)
            registers[0x0102] = 0x0005;
        if (with0103)
            registers[0x0103] = 0x0000;
        for (unsigned i = 0; i < 10; ++i)
            registers[0x0300 + i] = uint16_t(0x1000 + i);
        peer.SetResponder([this](const Bytes& request) -> std::optional<Script> {
            const Script answer = Answer(request);
            return ++heard == dropAt || silent ? Script{} : answer;
        });
    }

    // The drive's answer to one request.
    Script Answer(const Bytes& request)
    {
        if (request.size() < 4 || request[0] != kSlave)
            return {};
        const uint8_t function = request[1];
        const auto exception = [&](uint8_t code) { return Script{{0, WithCrc({kSlave, uint8_t(function | 0x80), code})}}; };
        if (function == 0x03) {
            const unsigned first = rtu::Word(request.data() + 2);
            const unsigned count = rtu::Word(request.data() + 4);
            if (count > maxReadCount || (first == 0x0100 && silentAt0100))
                return {};
            if (first == 0x0100 && count >= 3 && versionRangeRefusal != 0)
                return exception(versionRangeRefusal);
            Bytes reply{kSlave, 0x03, uint8_t(2 * count)};
            for (unsigned r = first; r < first + count; ++r) {
                const auto it = registers.find(r);
                if (it == registers.end())
                    return exception(0x02);
                reply.push_back(uint8_t(it->second >> 8));
                reply.push_back(uint8_t(it->second));
            }
            return {{first == 0x0100 && count >= 3 ? versionRangeDelayMs : 0, WithCrc(reply)}};
        }
        if (function == 0x06) {
            const unsigned address = rtu::Word(request.data() + 2);
            if (!registers.count(address))
                return exception(0x02);
            registers[address] = rtu::Word(request.data() + 4);
            return {{0, request}};
        }
        if (function == 0x07 && diagnostics != Diagnostics::Silent)
            return diagnostics == Diagnostics::IllegalFunction ? exception(0x01)
                                                               : Script{{0, WithCrc({kSlave, 0x07, 0x00})}};
        if (function == 0x08 && diagnostics == Diagnostics::IllegalFunction)
            return exception(0x01);
        if (function == 0x08 && diagnostics == Diagnostics::Conforming)
            return {{0, request}};
        return {};  // a function it lacks: no answer at all
    }

    // Reads register 0x0300 + i once; true when it gave that register's value.
    bool ReadsItsOwn(unsigned i, uint16_t expected)
    {
        uint32_t value = kUntouched;
        if (master.ReadSingleRegister(port, kSlave, 0x0300 + i, &value) == 0)
            return false;
        EXPECT_EQ(value, expected) << "register 0x030" << i;
        return value == expected;
    }

    // Reads register 0x0300 + i until it gives its value, at most the ten
    // tries of a call. The requests sent to bring the drive back in step
    // (every one but the reads of 0x0300 + i), or -1 when it never was.
    int ReachAgain(unsigned i)
    {
        const size_t before = peer.Requests().size();
        bool reached = false;
        for (int tries = 0; tries < 10 && !reached; ++tries)
            reached = ReadsItsOwn(i, uint16_t(0x1000 + i));
        const auto requests = peer.Requests();
        const Bytes read = rtu::BuildReadHoldingRegisters(kSlave, 0x0300 + i, 1);
        return reached ? int(std::count_if(requests.begin() + std::ptrdiff_t(before), requests.end(),
                                           [&](const Bytes& r) { return r != read; }))
                       : -1;
    }

    Diagnostics diagnostics = Diagnostics::Silent;
    // How it answers reads of the version range (set before StartDrive): at
    // most maxReadCount registers a read, nothing at all at 0x0100, an
    // exception to reads of 3 registers or more there, or late by that much.
    unsigned maxReadCount = 125;
    bool silentAt0100 = false;
    uint8_t versionRangeRefusal = 0;
    int versionRangeDelayMs = 0;
    std::map<unsigned, uint16_t> registers;  // the peer's thread only, once it runs
    std::atomic<int> heard{0};
    std::atomic<int> dropAt{1};
    std::atomic<bool> silent{false};
};

// An RS-485 line often puts one byte on the bus as the drive's transmitter
// turns on. One random byte ahead of half the drive's replies costs no
// exchange: every one-try read gets its own value and every write is sent
// once, its echo taken behind the byte.
TEST_F(FieldDriveOnPty, ANoiseByteAheadOfHalfTheRepliesCostsNoExchangeAndNoWriteTwice)
{
    const std::uint32_t seed = TestSeed(63);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (VELMORA_TEST_SEED replays it)");
    std::mt19937 random(seed);
    std::mutex randomMutex;
    StartDrive(Diagnostics::Silent, true, true);
    peer.SetResponder([this, &random, &randomMutex](const Bytes& request) -> std::optional<Script> {
        Script answer = Answer(request);
        std::lock_guard lock(randomMutex);
        if (!answer.empty() && random() % 2 == 0)
            answer.front().bytes.insert(answer.front().bytes.begin(), uint8_t(random()));
        return answer;
    });
    std::map<unsigned, uint16_t> values;
    for (unsigned i = 0; i < 10; ++i)
        values[i] = uint16_t(0x1000 + i);
    constexpr int kOperations = 200;
    int good = 0;
    int writes = 0;
    for (int op = 0; op < kOperations; ++op) {
        const unsigned i = unsigned(op) % 10;
        if (op % 4 == 3) {
            values[i] = uint16_t(0x2000 + op);
            ++writes;
            good += master.WriteSingleRegister(port, kSlave, 0x0300 + i, values[i]) != 0;
        } else {
            good += ReadsItsOwn(i, values[i]);
        }
    }
    EXPECT_EQ(good, kOperations) << LinkErrorText(master.GetLastErrorCode());
    const auto requests = peer.Requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const Bytes& r) { return r[1] == 0x06; }), writes)
        << "a write sent twice";
}

class FieldDrive : public FieldDriveOnPty, public ::testing::WithParamInterface<FieldDriveRow> {};

TEST_P(FieldDrive, ReadsEveryTimeAgainAfterOneDroppedReply)
{
    StartDrive(GetParam().diagnostics, GetParam().holds0102And0103, GetParam().holds0102And0103);
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0300, &value), 0) << "its reply was dropped";
    ASSERT_NE(master.WriteSingleRegister(port, kSlave, 0x0309, 0x4242), 0) << LinkErrorText(master.GetLastErrorCode());
    int good = 0;
    for (unsigned i = 0; i < 100; ++i)
        good += ReadsItsOwn(i % 10, i % 10 == 9 ? 0x4242 : uint16_t(0x1000 + i % 10));
    EXPECT_EQ(good, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Pty, FieldDrive,
    ::testing::Values(FieldDriveRow{"SilentTo07And08", Diagnostics::Silent, true},
                      FieldDriveRow{"IllegalFunctionTo07And08", Diagnostics::IllegalFunction, true},
                      FieldDriveRow{"AnswersOnly07", Diagnostics::OnlyExceptionStatus, true},
                      FieldDriveRow{"Conforming", Diagnostics::Conforming, true},
                      FieldDriveRow{"RefusesTheResyncRange", Diagnostics::Silent, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Drives that answer the version range otherwise than a resync request
// expects: a stack that reads at most two registers, one without 0x0100 (both
// answer no resync request), ones that answer it late, past the request's
// deadline, and ones that refuse it. Each drops the reply to its first
// request and is reached again within a call's tries, with at most one
// request a try to bring it back in step (the resync kinds, then a probe);
// from then on every read gets its own value at the first try. After a
// second dropped reply the master knows what reaches it: one request, and
// the drive is back.
struct ResyncAnswerRow {
    const char* name;
    unsigned maxReadCount;
    bool silentAt0100;
    uint8_t refusal;
    int delayMs;
};

class DriveAnsweringTheResyncOtherwise : public FieldDriveOnPty,
                                         public ::testing::WithParamInterface<ResyncAnswerRow> {
protected:
};

TEST_P(DriveAnsweringTheResyncOtherwise, IsReachedAgainAfterADroppedReplyAndReadsEveryTime)
{
    const ResyncAnswerRow& row = GetParam();
    maxReadCount = row.maxReadCount;
    silentAt0100 = row.silentAt0100;
    versionRangeRefusal = row.refusal;
    versionRangeDelayMs = row.delayMs;
    StartDrive(Diagnostics::Silent, true, true);
    EXPECT_FALSE(ReadsItsOwn(0, 0x1000)) << "its reply was dropped";
    const int first = ReachAgain(1);
    ASSERT_GE(first, 1) << "not reached again: " << LinkErrorText(master.GetLastErrorCode());
    // Both resync kinds and a probe; without 0x0100 the probe where the
    // program reads follows the one of 0x0100 a patience later, the resync
    // kinds in turn meanwhile.
    if (!row.silentAt0100) {
        EXPECT_LE(first, 3);
    }
    int good = 0;
    for (unsigned i = 0; i < 100; ++i)
        good += ReadsItsOwn(i % 10, uint16_t(0x1000 + i % 10));
    EXPECT_EQ(good, 100);

    dropAt = heard + 1;
    EXPECT_FALSE(ReadsItsOwn(2, 0x1002));
    EXPECT_EQ(ReachAgain(3), 1) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_FALSE(port.IsLineDirty());
}

INSTANTIATE_TEST_SUITE_P(
    Pty, DriveAnsweringTheResyncOtherwise,
    ::testing::Values(ResyncAnswerRow{"ReadsAtMostTwoRegisters", 2, false, 0, 0},
                      ResyncAnswerRow{"HasNo0100", 125, true, 0, 0},
                      ResyncAnswerRow{"AnswersTwoTimeoutsLate", 125, false, 0, 2 * kTimeoutMs},
                      ResyncAnswerRow{"AnswersThreeTimeoutsLate", 125, false, 0, 3 * kTimeoutMs},
                      ResyncAnswerRow{"RefusesWithException2", 125, false, 0x02, 0},
                      ResyncAnswerRow{"RefusesWithException3", 125, false, 0x03, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Tries that may send nothing while a resync request is awaited for its
// reply (as late as the slave answers, the patience at most): each listens at
// least a response time-out.
int TriesAwaitingTheFirstResync(const CModbusRTU& master)
{
    return CModbusRTU::kResyncPatienceMs / master.GetResponseTimeoutMs() + 1;
}

// The requests the master sent the slave to bring it back in step since its
// request failed, as it counts them: what it scheduled, whenever the peer
// gets to read them.
uint32_t SentToResync(const CSeriesPort& port)
{
    return port.Step(kSlave).RoundSent();
}

// One-try reads after a dropped reply, from drives that answer the resync
// late, refuse it, or answer nothing but reads of one register: at least 95
// of 100 for a resync answered 200 or 300 ms late (at the program's own
// response time-out), an exception costs no try, and a drive that answers
// only one-register reads is reached again, after the patience. No read
// ever gives another register's value, and once the drive is reached every
// read gets through.
struct OneTryRow {
    const char* name;
    unsigned maxReadCount;
    uint8_t refusal;
    int delayMs;
    int minGood;  // of 100
};

class OneTryReadsAfterADroppedReply : public FieldDriveOnPty, public ::testing::WithParamInterface<OneTryRow> {};

TEST_P(OneTryReadsAfterADroppedReply, ReachTheDriveAgainSoon)
{
    const OneTryRow& row = GetParam();
    maxReadCount = row.maxReadCount;
    versionRangeRefusal = row.refusal;
    versionRangeDelayMs = row.delayMs;
    StartDrive(Diagnostics::Silent, true, true);
    master.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    // At the program's own 100 ms time-out a busy machine may hold the
    // peer's thread past it, and that read's loss costs the resync's
    // lateness again. Such a loss is the machine's, and random; what the
    // link does is not: up to three measurements, each with the link
    // knowing nothing of the drive, and the first that meets the bound counts.
    int good = 0;
    int firstGood = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        port.StartInStep();
        dropAt = heard + 1;
        good = 0;
        firstGood = -1;
        for (int i = 0; i < 100; ++i) {
            if (ReadsItsOwn(unsigned(i) % 10, uint16_t(0x1000 + i % 10))) {
                ++good;
                if (firstGood < 0)
                    firstGood = i;
            }
        }
        RecordProperty("attempt_" + std::to_string(attempt) + "_good", good);
        if (firstGood >= 1 && good == 100 - firstGood && good >= row.minGood)
            break;
    }
    ASSERT_GE(firstGood, 1) << "the first reply was dropped";
    EXPECT_EQ(good, 100 - firstGood) << "every read once the drive is reached";
    EXPECT_GE(good, row.minGood);
}

INSTANTIATE_TEST_SUITE_P(
    Pty, OneTryReadsAfterADroppedReply,
    ::testing::Values(OneTryRow{"ResyncAnswered200msLate", 125, 0, 200, 95},
                      OneTryRow{"ResyncAnswered300msLate", 125, 0, 300, 95},
                      OneTryRow{"RefusesTheResyncWithException2", 125, 0x02, 0, 99},
                      OneTryRow{"RefusesTheResyncWithException3", 125, 0x03, 0, 99},
                      // The dropped read, the resync kinds and the probes a
                      // try each for twice the patience (2 s), then the read itself.
                      OneTryRow{"AnswersOnlyOneRegisterReads", 1, 0, 0,
                                100 - (1 + 2000 / CModbusRTU::kDefaultResponseTimeoutMs + 1 + 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// A drive away for half a second leaves both resync kinds unanswered; once
// it answers again, the next dropped reply is met with a resync request
// again, not a probe (a probe cannot tell a repeated frame from its reply).
TEST_F(FieldDriveOnPty, AfterAShortOutageTheResyncRequestsComeFirstAgain)
{
    StartDrive(Diagnostics::Silent, true, true);
    EXPECT_FALSE(ReadsItsOwn(0, 0x1000)) << "its reply was dropped";
    ASSERT_GE(ReachAgain(1), 0);
    silent = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until)
        EXPECT_FALSE(ReadsItsOwn(2, 0x1002));
    silent = false;
    ASSERT_GE(ReachAgain(3), 0) << LinkErrorText(master.GetLastErrorCode());
    for (int time = 0; time < 3; ++time) {
        dropAt = heard + 1;
        EXPECT_FALSE(ReadsItsOwn(4, 0x1004));
        const size_t before = peer.Requests().size();
        ASSERT_GE(ReachAgain(5), 0) << LinkErrorText(master.GetLastErrorCode());
        const auto requests = peer.Requests();
        ASSERT_GT(requests.size(), before);
        const unsigned count = rtu::Word(requests[before].data() + 4);
        EXPECT_TRUE(count == 3 || count == 4) << "a resync request first, not a probe of " << count;
    }
}

// A probe answered in its round is paid: the read of its count goes right
// behind its reply, in the same try, not after another round.
TEST_F(FieldDriveOnPty, AReadOfTheProbesCountGoesRightAfterTheProbesReply)
{
    maxReadCount = 2;
    StartDrive(Diagnostics::Silent, true, true);
    EXPECT_FALSE(ReadsItsOwn(0, 0x1000)) << "its reply was dropped";
    const size_t before = peer.Requests().size();
    uint32_t value = kUntouched;
    int ok = 0;
    const int tries = 4 + TriesAwaitingTheFirstResync(master);
    for (int i = 0; i < tries && ok == 0; ++i)
        ok = master.ReadDoubleRegister(port, kSlave, 0x0302, &value, 0);
    ASSERT_NE(ok, 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(value, 0x10031002u);
    const auto requests = peer.Requests();
    ASSERT_GE(requests.size(), before + 2);
    const Bytes& probe = requests[requests.size() - 2];
    EXPECT_EQ(probe[1], 0x03);
    EXPECT_EQ(rtu::Word(probe.data() + 4), 2u) << "a probe of two registers, answered";
    EXPECT_EQ(requests.back(), rtu::BuildReadHoldingRegisters(kSlave, 0x0302, 2));
}

// A line that loses a third of the drive's replies at random (each seed
// another pattern): a call of ten tries fails about as often as ten
// independent tries would, since what a lost reply leaves owed is settled
// by the next answer. Reads of one and two registers, as the program makes
// them; none ever gives another register's value.
class LossyLine : public FieldDriveOnPty, public ::testing::WithParamInterface<unsigned> {};

TEST_P(LossyLine, TenTriesFailAboutAsOftenAsIndependentOnes)
{
    std::mt19937 random(GetParam());
    std::mutex randomMutex;
    StartDrive(Diagnostics::Silent, true, true);
    peer.SetResponder([this, &random, &randomMutex](const Bytes& request) -> std::optional<Script> {
        const Script answer = Answer(request);
        std::lock_guard lock(randomMutex);
        return random() % 3 == 0 ? Script{} : answer;
    });
    master.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    constexpr int kOperations = 200;
    int failed = 0;
    for (int op = 0; op < kOperations; ++op) {
        const unsigned i = unsigned(op) % 9;
        bool ok = false;
        for (int tries = 0; tries < 10 && !ok; ++tries) {
            uint32_t value = kUntouched;
            if (op % 2 == 0) {
                ok = master.ReadSingleRegister(port, kSlave, 0x0300 + i, &value) != 0;
                if (ok)
                    EXPECT_EQ(value, 0x1000 + i) << "operation " << op;
            } else {
                ok = master.ReadDoubleRegister(port, kSlave, 0x0300 + i, &value, 0) != 0;
                if (ok)
                    EXPECT_EQ(value, ((0x1001 + i) << 16) | (0x1000 + i)) << "operation " << op;
            }
        }
        failed += ok ? 0 : 1;
    }
    RecordProperty("failed_operations", failed);
    // Ten independent tries, each needing a request and a reply through
    // (after a loss, a resync request's too), fail about once in 600: 0.3
    // of 200 expected, 4 or more in one of about 1000 runs. Debts left
    // owed made it 4 to 8.
    EXPECT_LE(failed, 3) << "of " << kOperations;
}

INSTANTIATE_TEST_SUITE_P(Pty, LossyLine, ::testing::Values(1u, 2u, 3u));

// A drive that was unplugged for a while leaves the resync requests of both
// kinds unanswered (the first awaited up to the patience, since how late
// the drive may answer is not known); the master then probes it. It answers
// 3 registers from 0x0100 and refuses 4 (it has no 0x0103). Once it is back,
// the next try reaches it.
TEST_F(FieldDriveOnPty, ADriveBackFromAnOutageIsReachedAtTheNextTry)
{
    StartDrive(Diagnostics::Silent, true, false);
    dropAt = 0;
    silent = true;
    const int tries = 5 + TriesAwaitingTheFirstResync(master);
    for (int i = 0; i < tries && (i == 0 || SentToResync(port) < 4); ++i)
        EXPECT_FALSE(ReadsItsOwn(unsigned(i) % 10, uint16_t(0x1000 + unsigned(i) % 10)));
    ASSERT_TRUE(peer.WaitForRequests(5, kSettleMs));
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 5u) << "at most one request a try";
    EXPECT_EQ(requests[1], kResync3);
    EXPECT_EQ(requests[2], kResync4);
    EXPECT_EQ(rtu::Word(requests[3].data() + 4), 2u) << "a probe of two registers (the read that failed reads one)";
    silent = false;
    EXPECT_TRUE(ReadsItsOwn(6, 0x1006)) << LinkErrorText(master.GetLastErrorCode());
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_TRUE(ReadsItsOwn(i, uint16_t(0x1000 + i))) << LinkErrorText(master.GetLastErrorCode());
}

// A drive away for hundreds of tries: the master has sent it as many probes,
// counted without wrapping, when it is back; the next try reaches the drive.
// The tries meanwhile read two registers, the probes' count, so that the
// read itself does not go in their place (as it does for a read of the
// failed read's count once no reply of that count can still come).
TEST_F(FieldDriveOnPty, ADriveBackFromALongOutageIsReachedAtTheNextTry)
{
    StartDrive(Diagnostics::Silent, true, false);
    dropAt = 0;
    silent = true;
    // Nothing answers meanwhile: short tries keep the test short.
    master.SetResponseTimeoutMs(2);
    // The read that failed, both resync kinds, then 255 probes of two
    // registers: a request a try once the first resync is given up.
    EXPECT_FALSE(ReadsItsOwn(0, 0x1000));
    const int tries = 2 + 255 + TriesAwaitingTheFirstResync(master);
    for (int i = 0; i < tries && SentToResync(port) < 2 + 255; ++i) {
        const uint32_t before = SentToResync(port);
        uint32_t value = kUntouched;
        ASSERT_EQ(master.ReadDoubleRegister(port, kSlave, 0x0300, &value, 0), 0);
        EXPECT_EQ(value, kUntouched);
        EXPECT_LE(SentToResync(port), before + 1) << "at most one request a try";
    }
    ASSERT_EQ(SentToResync(port), 2u + 255u) << "counted without wrapping";
    ASSERT_TRUE(peer.WaitForRequests(3 + 255, kSettleMs));
    ASSERT_EQ(peer.Requests().size(), 3u + 255u);
    silent = false;
    master.SetResponseTimeoutMs(kTimeoutMs);
    // A read of one register: the failed read's count, asked for by nothing
    // since; long after it, the read itself goes in place of the 256th probe.
    EXPECT_TRUE(ReadsItsOwn(6, 0x1006)) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(peer.Requests().back(), rtu::BuildReadHoldingRegisters(kSlave, 0x0306, 1));
    EXPECT_FALSE(port.IsLineDirty());
}

// ---- a write amid a resync ------------------------------------------------------------

// A read's reply dropped, then the drive answers the resync L ms late, past
// its deadline. A write (the emergency stop, 0x0D05 = 1) must not queue a
// second resync behind the late one nor give up having sent nothing: it goes
// on the wire at once, its echo awaited behind the late reply. The first
// time the lateness is not known yet, so a try may end before the echo
// comes; its late echo then spares the caller's repeat. The second time the
// master knows how late the drive answers: one try.
struct WriteAmidResyncRow {
    const char* name;
    int lateMs;
    bool amidStream;  // the emergency stop's own way (WriteAmidStream), else WriteSingleRegister
    int times;        // 2: then the reads reach the drive again, and a second dropped reply
};

class WriteAmidResync : public FieldDriveOnPty, public ::testing::WithParamInterface<WriteAmidResyncRow> {
protected:
    int64_t SteadyNs() const
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    int Stop()
    {
        return GetParam().amidStream ? master.WriteAmidStream(port, kSlave, 0x0D05, 1)
                                     : master.WriteSingleRegister(port, kSlave, 0x0D05, 1);
    }
};

TEST_P(WriteAmidResync, GoesOnTheWireAtOnceAndItsEchoIsAwaitedBehindTheLateReply)
{
    const WriteAmidResyncRow& row = GetParam();
    versionRangeDelayMs = row.lateMs;
    StartDrive(Diagnostics::Silent, true, true);
    registers[0x0D05] = 0;  // before the first request: the peer's thread has not looked yet
    const Bytes stop = WithCrc({kSlave, 0x06, 0x0D, 0x05, 0x00, 0x01});
    for (int time = 0; time < row.times; ++time) {
        SCOPED_TRACE(time == 0 ? "the first time" : "the lateness known");
        dropAt = heard + 1;
        EXPECT_FALSE(ReadsItsOwn(0, 0x1000)) << "its reply was dropped";
        const size_t before = peer.Requests().size();
        // The status poll's try: a resync request, answered too late for it.
        EXPECT_FALSE(ReadsItsOwn(1, 0x1001));
        EXPECT_EQ(master.GetLastErrorCode(), kTimeout);
        ASSERT_TRUE(peer.WaitForRequests(before + 1, kSettleMs));
        EXPECT_EQ(rtu::Word(peer.Requests()[before].data() + 2), 0x0100u) << "a resync request, not the read";

        const int64_t calledNs = SteadyNs();
        const uint64_t sent = master.RequestsSent();
        int ok = Stop();
        EXPECT_EQ(master.RequestsSent(), sent + 1) << "the first try puts the write on the wire";
        // Then the caller's repeats, as CDriveIo marks them: the late echo of
        // the first try spares them.
        int tries = 1;
        for (; tries < 10 && ok == 0; ++tries) {
            master.SetNextIsRepeat(true);
            ok = Stop();
        }
        ASSERT_NE(ok, 0) << LinkErrorText(master.GetLastErrorCode());
        if (time == 1) {
            EXPECT_EQ(tries, 1) << "the echo is awaited as late as the drive answers";
        }
        ASSERT_TRUE(peer.WaitForRequests(before + 2, kSettleMs));
        const auto requests = peer.Requests();
        const auto heardNs = peer.HeardAtNs();
        EXPECT_EQ(requests[before + 1], stop) << "no second resync before the write";
        EXPECT_LE((heardNs[before + 1] - calledNs) / 1'000'000, master.GetResponseTimeoutMs())
            << "on the wire within a response time-out";
        // The stream's way has no late-echo spare: its repeat may go again.
        const auto stops = std::count(requests.begin() + std::ptrdiff_t(before), requests.end(), stop);
        if (row.amidStream)
            EXPECT_GE(stops, 1);
        else
            EXPECT_EQ(stops, 1) << "the drive carried the stop out once";

        if (row.times == 1)
            break;
        // The echoes of earlier tries still come; no read takes them for its value.
        // A drive this late may take a try a resync request for as long as
        // it is late and the patience, before the reads reach it.
        const int readTries = 10 + 2 * (row.lateMs + CModbusRTU::kResyncPatienceMs) / master.GetResponseTimeoutMs();
        for (unsigned i = 2; i < 12; ++i) {
            bool reached = false;
            for (int t = 0; t < readTries && !reached; ++t)
                reached = ReadsItsOwn(i % 10, uint16_t(0x1000 + i % 10));
            EXPECT_TRUE(reached) << LinkErrorText(master.GetLastErrorCode());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pty, WriteAmidResync,
                         ::testing::Values(WriteAmidResyncRow{"Late400", 400, false, 2},
                                           WriteAmidResyncRow{"Late800", 800, false, 2},
                                           // Reads are not reached again soon at this lateness.
                                           WriteAmidResyncRow{"Late1500", 1500, false, 1},
                                           WriteAmidResyncRow{"Late800AmidStreamWay", 800, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The emergency stop's first frame lost on the wire (the drive never hears
// it) while the drive answers reads of 0x0100, the link's resync requests,
// L ms late, one of them still owed to a read's try. Each try of the stop
// goes on the wire at once, as the tries of a write that must not wait are
// marked (CDriveIo marks the emergency stop's): the second is not held
// behind the late resync, nor behind a resync of its own, and the drive has
// it before it sends that resync's reply. Either try's echo confirms it.
class StopRepeatAmidResync : public FieldDriveOnPty, public ::testing::WithParamInterface<int> {};

TEST_P(StopRepeatAmidResync, TheSecondTryGoesOnTheWireAtOnce)
{
    versionRangeDelayMs = GetParam();
    StartDrive(Diagnostics::Silent, true, true);
    registers[0x0D05] = 0;  // before the first request: the peer's thread has not looked yet
    master.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    const Bytes stop = WithCrc({kSlave, 0x06, 0x0D, 0x05, 0x00, 0x01});
    // How many requests the drive had heard when it came to the lost stop,
    // right after it sent the late resync's reply.
    std::atomic<size_t> heardByTheLateReply{0};
    peer.SetResponder([&](const Bytes& request) -> std::optional<Script> {
        if (request == stop && heardByTheLateReply == 0) {
            heardByTheLateReply = peer.Requests().size();
            return Script{};
        }
        const Script answer = Answer(request);
        return ++heard == dropAt ? Script{} : answer;
    });
    EXPECT_FALSE(ReadsItsOwn(0, 0x1000)) << "its reply was dropped";
    const size_t before = peer.Requests().size();
    EXPECT_FALSE(ReadsItsOwn(1, 0x1001)) << "its resync request is answered too late for it";
    ASSERT_TRUE(peer.WaitForRequests(before + 1, kSettleMs));
    ASSERT_EQ(peer.Requests()[before], kResync3);

    int ok = 0;
    for (int tries = 0; tries < 10 && ok == 0; ++tries) {
        master.SetNextIsRepeat(tries > 0);
        master.SetNextGoesAtOnce(true);
        ok = master.WriteSingleRegister(port, kSlave, 0x0D05, 1);
    }
    ASSERT_NE(ok, 0) << LinkErrorText(master.GetLastErrorCode());
    const auto requests = peer.Requests();
    ASSERT_GE(requests.size(), before + 3);
    EXPECT_EQ(requests[before + 1], stop);
    EXPECT_EQ(requests[before + 2], stop) << "the second try right behind the first";
    EXPECT_GT(heardByTheLateReply.load(), before + 2) << "the second try waited for the late resync's reply";
    const auto heardNs = peer.HeardAtNs();
    RecordProperty("secondTryAfterMs", int((heardNs[before + 2] - heardNs[before + 1]) / 1'000'000));
}

INSTANTIATE_TEST_SUITE_P(Pty, StopRepeatAmidResync, ::testing::Values(400, 800),
                         [](const auto& info) { return "Late" + std::to_string(info.param); });

// ---- the late echo of a lost write ----------------------------------------------------

// A write whose echo came only after the master gave up was carried out: its
// repeat is not sent. Only its repeat: CRC-16 is linear, so neighbouring
// registers with small values give writes of the same length and CRC, and the
// run command must go out after another write's late echo.
struct LateEchoRow {
    const char* name;
    unsigned lostAddress;
    uint16_t lostValue;
    unsigned address;
    uint16_t value;
};

class LateEcho : public MasterOnPty, public ::testing::WithParamInterface<LateEchoRow> {};

TEST_P(LateEcho, SparesOnlyAByteIdenticalRepeat)
{
    const LateEchoRow& row = GetParam();
    const Bytes lost = rtu::BuildWriteSingleRegister(kSlave, uint16_t(row.lostAddress), row.lostValue);
    const Bytes next = rtu::BuildWriteSingleRegister(kSlave, uint16_t(row.address), row.value);
    const bool same = lost == next;
    if (!same) {
        ASSERT_EQ(Slice(lost, 6, 8), Slice(next, 6, 8)) << "the pair shares its CRC";
    }
    peer.Enqueue({});  // the write: its echo only after the master gave up
    EXPECT_EQ(master.WriteSingleRegister(port, kSlave, row.lostAddress, row.lostValue), 0);
    peer.Inject(lost);
    ASSERT_TRUE(InputWaiting());
    if (!same)
        peer.Enqueue({{0, next}});
    master.SetNextIsRepeat(true);
    const uint64_t sent = master.RequestsSent();
    ASSERT_NE(master.WriteSingleRegister(port, kSlave, row.address, row.value), 0)
        << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(master.CarriedOutBefore(), same);
    EXPECT_EQ(master.RequestsSent(), sent + (same ? 0 : 1));
    if (!same) {
        ASSERT_TRUE(peer.WaitForRequests(2, kSettleMs));
    }
    EXPECT_EQ(peer.Requests(), same ? std::vector<Bytes>{lost} : (std::vector<Bytes>{lost, next}));
    EXPECT_FALSE(port.IsLineDirty());
}

INSTANTIATE_TEST_SUITE_P(Pty, LateEcho,
                         ::testing::Values(LateEchoRow{"TheRepeatItself", 0x2F1B, 4, 0x2F1B, 4},
                                           LateEchoRow{"RunCommandAfter2F1B", 0x2F1B, 4, 0x2F17, 1},
                                           LateEchoRow{"JogStopAfter2F07", 0x2F07, 5, 0x2F0B, 0},
                                           LateEchoRow{"Write2F1CAfter2F08", 0x2F08, 1, 0x2F1C, 14}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed read of three registers may still be answered, and its reply
// would pass for a resync request of that count: the resync reads four.
TEST_F(MasterOnPty, AResyncNeverReadsAsManyRegistersAsTheReadThatFailed)
{
    AnswerResyncs();
    std::vector<uint16_t> values;
    // The read's own reply, late: three registers, as a resync reply of that count.
    peer.Enqueue({ScriptedPeer::AfterNextRequest(WithCrc({kSlave, 0x03, 0x06, 0x10, 0x00, 0x10, 0x01, 0x10, 0x02}))});
    EXPECT_EQ(master.ReadRegisters(port, kSlave, 0x0300, 3, &values), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kTimeout);

    peer.Enqueue({{0, ReadReply(0x2222)}});
    uint32_t value = kUntouched;
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, 0x0300, &value), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(value, 0x2222u);
    EXPECT_EQ(peer.Requests(), (std::vector<Bytes>{rtu::BuildReadHoldingRegisters(kSlave, 0x0300, 3), kResync4,
                                                   rtu::BuildReadHoldingRegisters(kSlave, 0x0300, 1)}));
    EXPECT_FALSE(port.IsLineDirty());
}

// Noise whose first byte is the slave address looks like the start of a long
// frame (01 03 FA: a read reply of 250 bytes). The reply that follows the
// request is not dropped as that frame's rest: it checks, and it is taken.
TEST_F(MasterOnPty, AStrayByteEqualToTheAddressDoesNotSwallowTheReply)
{
    peer.Inject({kSlave, 0x03, 0xFA});
    ASSERT_TRUE(InputWaiting());
    peer.Enqueue({{0, ReadReply(0x1234)}});
    uint32_t value = kUntouched;
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, 0x0300, &value), 0) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(value, 0x1234u);
}

// ---- broadcast --------------------------------------------------------------------

// Address 0: every drive carries the write out and none answers. It goes out
// once, waits no reply and leaves nothing out of step; a read there has
// nothing to come back from and is not sent.
TEST_F(MasterOnPty, ABroadcastWriteGoesOutOnceAndAwaitsNoReply)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(master.WriteSingleRegister(port, 0, 0x3214, 2), 0) << LinkErrorText(master.GetLastErrorCode());
    ASSERT_NE(master.WriteRegisters(port, 0, 0x0200, {1, 2}), 0) << LinkErrorText(master.GetLastErrorCode());
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadSingleRegister(port, 0, 0x0100, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kInvalidArgument);
    EXPECT_EQ(value, kUntouched);

    ASSERT_TRUE(peer.WaitForRequests(6, kSettleMs));
    const Bytes write = WithCrc({0x00, 0x06, 0x32, 0x14, 0x00, 0x02});
    EXPECT_EQ(peer.Requests(), (std::vector<Bytes>{write, write, write, write, write,
                                                   WithCrc({0x00, 0x10, 0x02, 0x00, 0x00, 0x02, 0x04, 0, 1, 0, 2})}));
    EXPECT_FALSE(port.IsLineDirty());
}

// ---- one deadline per exchange ------------------------------------------------------

TEST_F(MasterOnPty, TricklingLineEndsTheExchangeAtItsDeadline)
{
    // A reply header that announces 250 data bytes, then one byte every few
    // milliseconds: each byte comes well within the wait between two bytes.
    constexpr int kByteEveryMs = 4;
    Script trickle{{0, {kSlave, 0x03, 250}}};
    for (int i = 0; i < 252; ++i)
        trickle.push_back({kByteEveryMs, {0x55}});
    peer.Enqueue(trickle);

    uint32_t value = kUntouched;
    const int64_t start = CSeriesPort::NowNs();
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    const int64_t tookMs = (CSeriesPort::NowNs() - start) / 1000000;
    EXPECT_EQ(master.GetLastErrorCode(), kTimeout);
    EXPECT_EQ(value, kUntouched);
    // The request and its 7-byte reply on the line, the time-out and the
    // adapter's slack, not the second that the trickle goes on for. No lower
    // bound: a busy machine may hold the peer's thread past the wait between
    // two bytes, which ends the exchange earlier, as it should.
    const int deadlineMs = kTimeoutMs + CModbusRTU::kUsbLatencySlackMs + 3;
    EXPECT_LT(tookMs, deadlineMs + kSettleMs / 4);
}

TEST_F(MasterOnPty, ReplyBufferGivesBackALongTransfer)
{
    constexpr size_t kData = 4000;
    auto lengthRule = [](const uint8_t* frame, size_t received) -> size_t {
        return received < 4 ? 0 : 6 + ((size_t(frame[2]) << 8) | frame[3]);
    };
    Bytes reply{kSlave, 0x42, uint8_t(kData >> 8), uint8_t(kData & 0xFF)};
    reply.resize(4 + kData, 0xA5);
    peer.Enqueue({{0, WithCrc(reply)}});

    std::vector<uint8_t> pdu;
    ASSERT_NE(master.Transact(port, kSlave, {0x42, 0x00}, lengthRule, &pdu), 0) << master.GetLastErrorCode();
    EXPECT_EQ(pdu.size(), 3 + kData);
    EXPECT_LE(master.ReplyBufferCapacity(), rtu::kMaxStandardFrame + 4);
}

// ---- 32-bit values --------------------------------------------------------------

struct WordOrderRow {
    const char* name;
    int wordOrder;
    uint16_t atAddress;  // register `address`
    uint16_t atNext;     // register `address` + 1
};

class WordOrder : public MasterOnPty, public ::testing::WithParamInterface<WordOrderRow> {};

TEST_P(WordOrder, ReadJoinsAndWriteSplitsTheSameWay)
{
    const WordOrderRow& row = GetParam();
    auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
    auto lo = [](uint16_t v) { return static_cast<uint8_t>(v & 0xFF); };

    peer.Enqueue({{0, WithCrc({kSlave, 0x03, 0x04, hi(row.atAddress), lo(row.atAddress), hi(row.atNext),
                               lo(row.atNext)})}});
    uint32_t value = 0;
    ASSERT_NE(master.ReadDoubleRegister(port, kSlave, 0x0002, &value, row.wordOrder), 0)
        << master.GetLastErrorCode();
    EXPECT_EQ(value, 0x12345678u);

    peer.Enqueue({{0, WithCrc({kSlave, 0x10, 0x00, 0x02, 0x00, 0x02})}});
    ASSERT_NE(master.WriteDoubleRegister(port, kSlave, 0x0002, 0x12345678u, row.wordOrder), 0)
        << master.GetLastErrorCode();
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], rtu::BuildReadHoldingRegisters(kSlave, 0x0002, 2));
    const uint16_t written[] = {row.atAddress, row.atNext};
    EXPECT_EQ(requests[1], rtu::BuildWriteMultipleRegisters(kSlave, 0x0002, written, 2));
}

INSTANTIATE_TEST_SUITE_P(Pty, WordOrder,
                         ::testing::Values(WordOrderRow{"LowWordFirst", 0, 0x5678, 0x1234},
                                           WordOrderRow{"HighWordFirst", 1, 0x1234, 0x5678},
                                           WordOrderRow{"AnyOtherValueIsHighFirst", 7, 0x1234, 0x5678}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MasterOnPty, DoubleReadFailureLeavesValue)
{
    peer.Enqueue({{0, WithCrc({kSlave, 0x83, 0x02})}});
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadDoubleRegister(port, kSlave, 0x0002, &value, 0), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kIllegalDataAddress);
    EXPECT_EQ(value, kUntouched);
}

// ---- writes, block reads and the user-defined hook -------------------------------

TEST_F(MasterOnPty, WriteSingleSendsLowHalfAndChecksTheEcho)
{
    const Bytes request = rtu::BuildWriteSingleRegister(kSlave, 0x3214, 0x0002);
    peer.Enqueue({{0, request}});
    ASSERT_NE(master.WriteSingleRegister(port, kSlave, 0x3214, 0xABCD0002u), 0) << master.GetLastErrorCode();
    EXPECT_EQ(peer.Requests().back(), request);

    // An echo of another value is not an acknowledgement of ours.
    peer.Enqueue({{0, rtu::BuildWriteSingleRegister(kSlave, 0x3214, 0x0001)}});
    EXPECT_EQ(master.WriteSingleRegister(port, kSlave, 0x3214, 2), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kBadReply);
}

TEST_F(MasterOnPty, ReadRegistersFillsTheVectorOnlyOnSuccess)
{
    std::vector<uint16_t> values{9, 9};
    peer.Enqueue({{0, WithCrc({kSlave, 0x03, 0x06, 0, 1, 0, 2, 0xFF, 0xFF})}});
    ASSERT_NE(master.ReadRegisters(port, kSlave, 0x0C00, 3, &values), 0) << master.GetLastErrorCode();
    EXPECT_EQ(values, (std::vector<uint16_t>{1, 2, 0xFFFF}));

    peer.Enqueue({});
    values = {9, 9};
    EXPECT_EQ(master.ReadRegisters(port, kSlave, 0x0C00, 3, &values), 0);
    EXPECT_EQ(values, (std::vector<uint16_t>{9, 9}));
}

TEST_F(MasterOnPty, RequestsThatCannotBeFramedSendNothing)
{
    std::vector<uint16_t> values;
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadRegisters(port, kSlave, 0, 126, &values), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kInvalidArgument);
    EXPECT_EQ(master.WriteRegisters(port, kSlave, 0, std::vector<uint16_t>(124, 0)), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kInvalidArgument);
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x10000, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kInvalidArgument);
    EXPECT_EQ(master.ReadDoubleRegister(port, kSlave, 0xFFFF, &value, 0), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kInvalidArgument);
    EXPECT_EQ(value, kUntouched);
    EXPECT_TRUE(peer.Requests().empty());
}

TEST_F(MasterOnPty, TransactAssemblesAUserDefinedReplyByItsLengthRule)
{
    // A block read of our own: 0x41, block number; the reply carries a length byte.
    auto lengthRule = [](const uint8_t* frame, size_t received) -> size_t {
        return received < 3 ? 0 : 5 + frame[2];
    };
    Bytes reply{kSlave, 0x41, 0x06};
    for (uint8_t i = 0; i < 6; ++i)
        reply.push_back(static_cast<uint8_t>(0xA0 + i));
    reply = WithCrc(reply);
    peer.Enqueue({{0, Slice(reply, 0, 2)}, {0, Slice(reply, 2, 6)}, {0, Slice(reply, 6, reply.size())}});

    std::vector<uint8_t> pdu;
    ASSERT_NE(master.Transact(port, kSlave, {0x41, 0x00, 0x07}, lengthRule, &pdu), 0) << master.GetLastErrorCode();
    EXPECT_EQ(pdu, Slice(reply, 1, reply.size() - 2));
    EXPECT_EQ(peer.Requests().back(), WithCrc({kSlave, 0x41, 0x00, 0x07}));

    // The drive refuses: the exception is recognised without asking the rule.
    peer.Enqueue({{0, WithCrc({kSlave, 0xC1, 0x04})}});
    pdu = {1, 2};
    EXPECT_EQ(master.Transact(port, kSlave, {0x41, 0x00, 0x08}, lengthRule, &pdu), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kSlaveDeviceFailure);
    EXPECT_EQ(pdu, (std::vector<uint8_t>{1, 2}));
}

// A capture block reply: address, 0x41, block number, 128 bytes, CRC.
Bytes BlockReply(uint16_t block, uint8_t seed, uint8_t slave = kSlave)
{
    Bytes reply{slave, 0x41, static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)};
    for (int i = 0; i < 128; ++i)
        reply.push_back(static_cast<uint8_t>(seed + i));
    return WithCrc(reply);
}

TEST_F(MasterOnPty, SingleSampling128ReadsOneBlockAndChecksItsNumber)
{
    const Bytes reply = BlockReply(0x0102, 7);
    ASSERT_EQ(reply.size(), 134u);
    // Split mid-data, as a USB adapter hands it over.
    peer.Enqueue({{0, Slice(reply, 0, 40)}, {0, Slice(reply, 40, reply.size())}});
    uint8_t buffer[128] = {};
    ASSERT_NE(master.SingleSampling128(port, kSlave, 0x0102, buffer), 0) << master.GetLastErrorCode();
    EXPECT_EQ(peer.Requests().back(), WithCrc({kSlave, 0x41, 0x01, 0x02}));
    EXPECT_EQ(Bytes(buffer, buffer + 128), Slice(reply, 4, 132));

    struct Row {
        const char* name;
        Bytes reply;
        uint32_t error;
    };
    Bytes badCrc = BlockReply(5, 1);
    badCrc.back() ^= 0x01;
    Bytes cutShort = BlockReply(5, 1);
    cutShort.resize(100);
    const Row rows[] = {
        {"another block's reply", BlockReply(4, 1), kBadReply},
        {"corrupt", badCrc, kCrcError},
        {"broken off", cutShort, kTimeout},
        {"block beyond the buffer", WithCrc({kSlave, 0xC1, 0x02}), kIllegalDataAddress},
        {"another slave", BlockReply(5, 1, 2), kWrongSlave},
    };
    AnswerResyncs();
    for (const Row& row : rows) {
        peer.Enqueue({{0, row.reply}});
        uint8_t untouched[128];
        std::memset(untouched, 0xEE, sizeof untouched);
        EXPECT_EQ(master.SingleSampling128(port, kSlave, 5, untouched), 0) << row.name;
        EXPECT_EQ(master.GetLastErrorCode(), row.error) << row.name;
        EXPECT_EQ(port.IsOutOfStep(kSlave), row.error != kIllegalDataAddress) << row.name;
        EXPECT_EQ(untouched[0], 0xEE) << row.name;
        EXPECT_EQ(untouched[127], 0xEE) << row.name;
    }
}

// A data block reply of the old capture interface: address, 0x43, drive
// address, index, count, data, CRC.
Bytes SpecialBlockReply(uint16_t address, uint16_t index, const Bytes& data, uint8_t slave = kSlave)
{
    Bytes reply{slave, 0x43, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index), static_cast<uint8_t>(data.size())};
    reply.insert(reply.end(), data.begin(), data.end());
    return WithCrc(reply);
}

TEST_F(MasterOnPty, DumpSpecialDataSendsTheBytesAndChecksTheEcho)
{
    const uint8_t setup[] = {1, 20, 4, 5, 6};
    peer.Enqueue({{0, WithCrc({kSlave, 0x42, 0x60, 0x00, 5})}});
    ASSERT_NE(master.DumpSpecialData(port, kSlave, 0x6000, setup, 5), 0) << master.GetLastErrorCode();
    EXPECT_EQ(peer.Requests().back(), WithCrc({kSlave, 0x42, 0x60, 0x00, 5, 1, 20, 4, 5, 6}));

    struct Row {
        const char* name;
        Bytes reply;
        uint32_t error;
    };
    const Row rows[] = {
        {"count not echoed", WithCrc({kSlave, 0x42, 0x60, 0x00, 4}), kBadReply},
        {"address not echoed", WithCrc({kSlave, 0x42, 0x60, 0x01, 5}), kBadReply},
        {"refused", WithCrc({kSlave, 0xC2, 0x03}), kIllegalDataValue},
        {"corrupt", FlipCrc(WithCrc({kSlave, 0x42, 0x60, 0x00, 5})), kCrcError},
    };
    AnswerResyncs();
    for (const Row& row : rows) {
        peer.Enqueue({{0, row.reply}});
        EXPECT_EQ(master.DumpSpecialData(port, kSlave, 0x6000, setup, 5), 0) << row.name;
        EXPECT_EQ(master.GetLastErrorCode(), row.error) << row.name;
        // A reply that does not echo the request leaves the slave's own reply to come.
        EXPECT_EQ(port.IsOutOfStep(kSlave), row.error != kIllegalDataValue) << row.name;
    }
    // Nothing that cannot be framed goes out.
    const size_t sent = peer.Requests().size();
    const std::vector<uint8_t> tooMany(250, 0);
    EXPECT_EQ(master.DumpSpecialData(port, kSlave, 0x6000, tooMany.data(), 250), 0);
    EXPECT_EQ(master.DumpSpecialData(port, kSlave, 0x10000, setup, 5), 0);
    EXPECT_EQ(master.DumpSpecialData(port, kSlave, 0x6000, setup, 0), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kInvalidArgument);
    EXPECT_EQ(peer.Requests().size(), sent);
}

TEST_F(MasterOnPty, AggrSpecialDataTakesTheBlockTheDriveSentAndNoDataMeansNotReady)
{
    Bytes data;
    for (int i = 0; i < 120; ++i)
        data.push_back(static_cast<uint8_t>(0xA0 + i));
    const Bytes reply = SpecialBlockReply(0x6001, 49, data);
    ASSERT_EQ(reply.size(), 129u);
    // Split before the byte count, as a USB adapter may hand it over.
    peer.Enqueue({{0, Slice(reply, 0, 5)}, {0, Slice(reply, 5, reply.size())}});
    std::vector<uint8_t> block;
    ASSERT_NE(master.AggrSpecialData(port, kSlave, 0x6001, 49, &block), 0) << master.GetLastErrorCode();
    EXPECT_EQ(peer.Requests().back(), WithCrc({kSlave, 0x43, 0x60, 0x01, 0x00, 49}));
    EXPECT_EQ(block, data);

    // A short block is taken as it is: the caller judges its length.
    peer.Enqueue({{0, SpecialBlockReply(0x6001, 3, {1, 2, 3})}});
    ASSERT_NE(master.AggrSpecialData(port, kSlave, 0x6001, 3, &block), 0);
    EXPECT_EQ(block, (Bytes{1, 2, 3}));

    struct Row {
        const char* name;
        Bytes reply;
        uint32_t error;
    };
    Bytes cutShort = SpecialBlockReply(0x6001, 7, data);
    cutShort.resize(60);
    const Row rows[] = {
        {"not recorded yet", SpecialBlockReply(0x6001, 7, {}), kCaptureNotReady},
        {"another block's reply", SpecialBlockReply(0x6001, 6, data), kBadReply},
        {"another address", SpecialBlockReply(0x6002, 7, data), kBadReply},
        {"index beyond the recording", WithCrc({kSlave, 0xC3, 0x02}), kIllegalDataAddress},
        {"broken off", cutShort, kTimeout},
        {"another slave", SpecialBlockReply(0x6001, 7, data, 2), kWrongSlave},
    };
    AnswerResyncs();
    for (const Row& row : rows) {
        peer.Enqueue({{0, row.reply}});
        std::vector<uint8_t> untouched{0xEE};
        EXPECT_EQ(master.AggrSpecialData(port, kSlave, 0x6001, 7, &untouched), 0) << row.name;
        EXPECT_EQ(master.GetLastErrorCode(), row.error) << row.name;
        EXPECT_EQ(port.IsOutOfStep(kSlave), row.error != kIllegalDataAddress && row.error != kCaptureNotReady)
            << row.name;
        EXPECT_EQ(untouched, Bytes{0xEE}) << row.name;
    }
}

TEST(CaptureErrorCode, NumbersLinkErrorsAsTheOldCaptureMessagesDo)
{
    EXPECT_EQ(CaptureErrorCode(kNoError), 0u);
    EXPECT_EQ(CaptureErrorCode(kIllegalDataAddress), 2u);
    EXPECT_EQ(CaptureErrorCode(96), 96u);
    EXPECT_EQ(CaptureErrorCode(kCaptureNotReady), 0x100u);
    EXPECT_EQ(CaptureErrorCode(kTimeout), 0x1000u);
    for (uint32_t code : {kCrcError, kShortFrame, kWrongSlave, kWrongFunction, kBadReply})
        EXPECT_EQ(CaptureErrorCode(code), 0x1001u) << code;
    EXPECT_EQ(CaptureErrorCode(kPortNotOpen), 0x1002u);
    EXPECT_EQ(CaptureErrorCode(kNoPermission), 0x1002u);
    EXPECT_EQ(CaptureErrorCode(kInvalidArgument), uint32_t(kInvalidArgument));
}

// ---- the port itself ---------------------------------------------------------------

TEST_F(MasterOnPty, ClosedPortFailsAtOnce)
{
    port.Close();
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kPortNotOpen);
    EXPECT_EQ(master.WriteSingleRegister(port, kSlave, 0x3214, 2), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kPortNotOpen);
    EXPECT_EQ(value, kUntouched);
}

TEST_F(MasterOnPty, HungUpLineIsAPortLostNotATimeout)
{
    peer.HangUp();
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kPortNotOpen);
    EXPECT_EQ(value, kUntouched);
}

TEST_F(MasterOnPty, SecondOpenOfAHeldPortIsRefusedAndReopenAfterCloseWorks)
{
    CSeriesPort other;
    EXPECT_EQ(other.Open(kPortNumber, 57600, 8, 0, 2), 0);
    EXPECT_EQ(other.GetLastErrorCode(), CSeriesPort::kErrAccessDenied);

    port.Close();
    ASSERT_NE(other.Open(kPortNumber, 19200, 8, 2, 0), 0) << other.GetLastErrorCode();
    EXPECT_EQ(other.GetBaud(), 19200);
    EXPECT_EQ(other.BitsPerCharacter(), 11);  // start, 8 data, even parity, 1 stop
    other.Close();
    ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 2), 0) << port.GetLastErrorCode();

    // The reopened port still carries requests.
    peer.Enqueue({{0, ReadReply(0x1234)}});
    uint32_t value = 0;
    EXPECT_NE(master.ReadSingleRegister(port, kSlave, 0x0100, &value), 0) << master.GetLastErrorCode();
}

}  // namespace
