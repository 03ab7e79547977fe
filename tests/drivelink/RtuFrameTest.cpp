/*
 * Checks the RTU framing functions against fixed byte tables. It covers CRC known answers, the
 * exact bytes of built requests (or an empty result when one is refused), reply length from the
 * first bytes, the error code from checking a reply against its request, finding a frame of slave
 * 1 among other bytes, whether the bytes so far can begin a reply, and the link error texts. Each
 * group is a value-parameterized suite whose rows are named by their name field, which becomes the
 * test name. WithCrc and Hex let rows be written and compared as readable bytes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/drivelink/Crc16.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/RtuFrame.h"

using namespace drivelink;
using Bytes = std::vector<uint8_t>;

namespace {

// Appends the CRC, so the tables below can be written without hand-computed checksums
// where the CRC itself is not what the row is about.
Bytes WithCrc(Bytes frame)
{
    // The CRC goes on low byte first: for ReadOne the value 0x0A84 becomes 84 then 0A, which is
    // exactly the tail the ReadOne request row spells out by hand.
    const uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// Each byte becomes two uppercase hex digits and a space, so {0x01, 0xAB} gives "01 AB ".
// Comparing these strings makes a failing row print both frames readably.
std::string Hex(const Bytes& b)
{
    std::string s;
    // Room for two digits, the space and snprintf's terminating zero.
    char buf[4];
    for (uint8_t c : b) {
        snprintf(buf, sizeof buf, "%02X ", c);
        s += buf;
    }
    return s;
}

// ---- CRC known answers -------------------------------------------------------

struct CrcRow {
    const char* name;
    Bytes data;
    uint16_t crc;
};

class CrcKnownAnswer : public ::testing::TestWithParam<CrcRow> {};

// The rows pin the CRC to values written out by hand, so a change in polynomial, initial value or
// byte order shows here first.
TEST_P(CrcKnownAnswer, MatchesPublishedValue)
{
    const CrcRow& row = GetParam();
    EXPECT_EQ(Crc16(row.data.data(), row.data.size()), row.crc);
}

// The last argument names each instance after its row; names must be unique within the suite and
// valid as test names.
INSTANTIATE_TEST_SUITE_P(
    Frames, CrcKnownAnswer,
    ::testing::Values(
        // Read one register at 0 from slave 1: the frame ends 84 0A.
        CrcRow{"ReadOne", {0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 0x0A84},
        // The standard check value of CRC-16/MODBUS.
        CrcRow{"CheckString", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x4B37},
        // Write 0x0003 to register 1 of slave 0x11: the frame ends 9A 9B.
        CrcRow{"WriteSingle", {0x11, 0x06, 0x00, 0x01, 0x00, 0x03}, 0x9B9A},
        CrcRow{"Empty", {}, 0xFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- request frames ----------------------------------------------------------

struct RequestRow {
    const char* name;
    Bytes built;
    Bytes expected;  // empty: the request must be refused
};

class RequestBytes : public ::testing::TestWithParam<RequestRow> {};

TEST_P(RequestBytes, AreExact)
{
    // Hex of an empty vector is an empty string, so a refused row passes only when the builder
    // returns no bytes at all.
    EXPECT_EQ(Hex(GetParam().built), Hex(GetParam().expected));
}

// Values are sent high byte first: 0x000A becomes 00 0A and 0x0102 becomes 01 02 in the
// WriteMultiple row, behind the byte count 04 (2 registers × 2 bytes).
const uint16_t kTwoValues[] = {0x000A, 0x0102};
// 124 zeros: the WriteMultipleTooMany row expects this count to be refused. Zero is the value that
// makes the count, not the content, the point of the row.
const uint16_t kManyValues[124] = {};
// A function code outside the standard set with two data bytes. BuildRequest is expected to prefix
// the slave address and append the CRC, and to refuse the empty PDU.
const uint8_t kCustomPdu[] = {0x41, 0x00, 0x05};

// The read rows bound the count: 125 (0x7D) is built and 126 or 0 is refused. A start of 0xFFFF is
// built for one register, but refused for two, because the second would lie past the top address.
INSTANTIATE_TEST_SUITE_P(
    Frames, RequestBytes,
    ::testing::Values(
        RequestRow{"ReadOne", rtu::BuildReadHoldingRegisters(1, 0x0000, 1),
                   {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}},
        RequestRow{"ReadTwoHighAddress", rtu::BuildReadHoldingRegisters(0x11, 0x0C1A, 2),
                   WithCrc({0x11, 0x03, 0x0C, 0x1A, 0x00, 0x02})},
        RequestRow{"ReadMax", rtu::BuildReadHoldingRegisters(1, 0, 125), WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x7D})},
        RequestRow{"ReadTooMany", rtu::BuildReadHoldingRegisters(1, 0, 126), {}},
        RequestRow{"ReadNone", rtu::BuildReadHoldingRegisters(1, 0, 0), {}},
        RequestRow{"ReadPastTop", rtu::BuildReadHoldingRegisters(1, 0xFFFF, 2), {}},
        RequestRow{"ReadTopRegister", rtu::BuildReadHoldingRegisters(1, 0xFFFF, 1),
                   WithCrc({0x01, 0x03, 0xFF, 0xFF, 0x00, 0x01})},
        RequestRow{"WriteSingle", rtu::BuildWriteSingleRegister(0x11, 0x0001, 0x0003),
                   {0x11, 0x06, 0x00, 0x01, 0x00, 0x03, 0x9A, 0x9B}},
        RequestRow{"WriteMultiple", rtu::BuildWriteMultipleRegisters(0x11, 0x0001, kTwoValues, 2),
                   WithCrc({0x11, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02})},
        RequestRow{"WriteMultipleTooMany", rtu::BuildWriteMultipleRegisters(1, 0, kManyValues, 124), {}},
        RequestRow{"WriteMultipleNone", rtu::BuildWriteMultipleRegisters(1, 0, kTwoValues, 0), {}},
        RequestRow{"Custom", rtu::BuildRequest(7, kCustomPdu, 3), WithCrc({0x07, 0x41, 0x00, 0x05})},
        RequestRow{"CustomEmpty", rtu::BuildRequest(7, kCustomPdu, 0), {}},
        // The resync requests: 3 registers from 0x0100, then 4 in the next round.
        RequestRow{"ResyncFirstKind", rtu::BuildResyncRequest(1, 0), WithCrc({0x01, 0x03, 0x01, 0x00, 0x00, 0x03})},
        RequestRow{"ResyncSecondKind", rtu::BuildResyncRequest(0x11, 1), WithCrc({0x11, 0x03, 0x01, 0x00, 0x00, 0x04})}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- reply length from the first bytes ---------------------------------------

struct LengthRow {
    const char* name;
    Bytes received;
    size_t expected;  // 0: cannot tell yet
};

class ReplyLength : public ::testing::TestWithParam<LengthRow> {};

// Returned lengths count the whole frame: address, function, payload and CRC. A read reply is 3 +
// byte count + 2, so 0x02 gives 7 and 0xFA (250) gives 255. Write echoes are 8, and exceptions
// (function with the high bit set) are 5.
TEST_P(ReplyLength, FollowsTheFunctionCode)
{
    const LengthRow& row = GetParam();
    EXPECT_EQ(rtu::ReplyLength(row.received.data(), row.received.size()), row.expected);
}

// 0 means more bytes are needed or the function gives no length. Two bytes of a read lack the byte
// count, and 0x41 stays unknown however many bytes follow.
INSTANTIATE_TEST_SUITE_P(
    Frames, ReplyLength,
    ::testing::Values(LengthRow{"Nothing", {}, 0},
                      LengthRow{"AddressOnly", {0x01}, 0},
                      LengthRow{"ReadBeforeByteCount", {0x01, 0x03}, 0},
                      LengthRow{"ReadOneRegister", {0x01, 0x03, 0x02}, 7},
                      LengthRow{"ReadMaxRegisters", {0x01, 0x03, 0xFA}, 255},
                      LengthRow{"ReadInputRegisters", {0x01, 0x04, 0x04, 0x00}, 9},
                      LengthRow{"WriteSingle", {0x01, 0x06}, 8},
                      LengthRow{"WriteMultiple", {0x01, 0x10}, 8},
                      LengthRow{"ExceptionToRead", {0x01, 0x83}, 5},
                      LengthRow{"ExceptionToCustom", {0x01, 0xC1}, 5},
                      LengthRow{"UnknownFunction", {0x01, 0x41, 0x00, 0x00, 0x00, 0x00}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- checking a complete reply -----------------------------------------------

struct CheckRow {
    const char* name;
    Bytes request;
    Bytes reply;
    uint32_t expected;
};

class CheckReply : public ::testing::TestWithParam<CheckRow> {};

TEST_P(CheckReply, GivesTheLinkError)
{
    // The result is cast so it compares with the row's uint32_t code, and the streamed reply is
    // shown in hex on failure.
    const CheckRow& row = GetParam();
    EXPECT_EQ(static_cast<uint32_t>(rtu::CheckReply(row.request.data(), row.request.size(), row.reply.data(),
                                                    row.reply.size())),
              row.expected)
        << "reply " << Hex(row.reply);
}

// Built once, at static initialisation, as the request side of the check rows. kWrite sets
// register 0x3214 to 2, so each "other" echo row changes exactly one field.
const Bytes kReadTwo = rtu::BuildReadHoldingRegisters(1, 0x0100, 2);
const Bytes kWrite = rtu::BuildWriteSingleRegister(1, 0x3214, 2);
const Bytes kWriteTwo = rtu::BuildWriteMultipleRegisters(1, 0x0200, kTwoValues, 2);
const Bytes kCustom = rtu::BuildRequest(1, kCustomPdu, 3);

// Toggles the lowest bit of the last byte, the CRC's high byte, so the CRC no longer matches. The
// input must not be empty, because back() is undefined on an empty vector.
Bytes FlipLastByte(Bytes b)
{
    b.back() ^= 0x01;
    return b;
}

// Exception replies carry the function with bit 0x80 set: 0x83 answers 0x03 and 0x86 answers 0x06.
// Code 02 maps to kIllegalDataAddress, code 0 is no exception and counts as a bad reply, and 0x86
// sent against a read request is a wrong function. Too few bytes give kShortFrame even without a
// CRC. A read of 2 registers needs byte count 4, so a count of 2, or a count of 4 with only 3 data
// bytes, is a bad reply.
INSTANTIATE_TEST_SUITE_P(
    Frames, CheckReply,
    ::testing::Values(
        CheckRow{"ReadGood", kReadTwo, WithCrc({0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78}), kNoError},
        CheckRow{"ReadBadCrc", kReadTwo, FlipLastByte(WithCrc({0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78})),
                 kCrcError},
        CheckRow{"ReadWrongSlave", kReadTwo, WithCrc({0x02, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78}), kWrongSlave},
        CheckRow{"ReadWrongFunction", kReadTwo, WithCrc({0x01, 0x04, 0x04, 0x12, 0x34, 0x56, 0x78}),
                 kWrongFunction},
        CheckRow{"ReadFewerRegisters", kReadTwo, WithCrc({0x01, 0x03, 0x02, 0x12, 0x34}), kBadReply},
        CheckRow{"ReadCountDisagreesWithLength", kReadTwo, WithCrc({0x01, 0x03, 0x04, 0x12, 0x34, 0x56}),
                 kBadReply},
        CheckRow{"Exception2", kReadTwo, WithCrc({0x01, 0x83, 0x02}), kIllegalDataAddress},
        CheckRow{"Exception6", kWrite, WithCrc({0x01, 0x86, 0x06}), kSlaveDeviceBusy},
        CheckRow{"ExceptionCodeZero", kReadTwo, WithCrc({0x01, 0x83, 0x00}), kBadReply},
        CheckRow{"ExceptionToOtherFunction", kReadTwo, WithCrc({0x01, 0x86, 0x02}), kWrongFunction},
        CheckRow{"ExceptionBadCrc", kReadTwo, FlipLastByte(WithCrc({0x01, 0x83, 0x02})), kCrcError},
        CheckRow{"ExceptionFromOtherSlave", kReadTwo, WithCrc({0x09, 0x83, 0x02}), kWrongSlave},
        CheckRow{"Short", kReadTwo, {0x01, 0x03, 0x04}, kShortFrame},
        CheckRow{"Empty", kReadTwo, {}, kShortFrame},
        CheckRow{"WriteEcho", kWrite, kWrite, kNoError},
        CheckRow{"WriteEchoOtherValue", kWrite, WithCrc({0x01, 0x06, 0x32, 0x14, 0x00, 0x03}), kBadReply},
        CheckRow{"WriteEchoOtherAddress", kWrite, WithCrc({0x01, 0x06, 0x32, 0x15, 0x00, 0x02}), kBadReply},
        CheckRow{"WriteMultipleGood", kWriteTwo, WithCrc({0x01, 0x10, 0x02, 0x00, 0x00, 0x02}), kNoError},
        CheckRow{"WriteMultipleOtherCount", kWriteTwo, WithCrc({0x01, 0x10, 0x02, 0x00, 0x00, 0x01}), kBadReply},
        CheckRow{"WriteMultipleOtherAddress", kWriteTwo, WithCrc({0x01, 0x10, 0x02, 0x01, 0x00, 0x02}),
                 kBadReply},
        CheckRow{"CustomGood", kCustom, WithCrc({0x01, 0x41, 0xAA, 0xBB, 0xCC}), kNoError},
        CheckRow{"CustomException", kCustom, WithCrc({0x01, 0xC1, 0x04}), kSlaveDeviceFailure},
        // Line noise that happens to be long enough: its CRC fails before anything else is read from it.
        CheckRow{"Noise", kReadTwo, {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, kCrcError}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- frames among other bytes -------------------------------------------------------

// What the master makes of bytes that came while no reply of a request was
// awaited (late replies, noise, stream bytes, the start of a frame): the
// first complete frame of the slave, and how much of a frame that began is
// still to come.
struct FoundRow {
    const char* name;
    Bytes seen;
    size_t offset;     // of the first complete frame of slave 1
    size_t length;     // 0: none
    size_t remainder;  // bytes still due of a frame of slave 1 that began
};

class FramesAmongBytes : public ::testing::TestWithParam<FoundRow> {};

TEST_P(FramesAmongBytes, AreFoundWhereverTheyStart)
{
    const FoundRow& row = GetParam();
    const rtu::FoundFrame found = rtu::FindFrame(row.seen.data(), row.seen.size(), 0x01);
    EXPECT_EQ(found.length, row.length);
    // An offset means something only when a frame was found, so it is not checked on rows with
    // length 0.
    if (row.length != 0)
        EXPECT_EQ(found.offset, row.offset);
    // The same bytes also answer how many bytes are still due of a slave-1 frame that has begun
    // but not ended.
    EXPECT_EQ(rtu::FrameRemainder(row.seen.data(), row.seen.size(), 0x01), row.remainder);
}

// Concatenates the parts in order, to place noise or other frames ahead of a frame.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// 3 header bytes, 6 data bytes (3 registers) and 2 CRC bytes make the 11 bytes that the Alone row
// expects. kLateRead holds one register and is 7 bytes long.
const Bytes kThreeRegisters = WithCrc({0x01, 0x03, 0x06, 0x17, 0x7F, 0x02, 0x15, 0x00, 0x05});
const Bytes kLateRead = WithCrc({0x01, 0x03, 0x02, 0x17, 0xEB});

// In AFrameThenTheStartOfOne and CutShort, 4 bytes of an 11-byte frame have arrived, so 7 are due.
// HeaderOnly's byte count 2 means a 7-byte frame, with 3 bytes seen, so 4 are due. In BehindNoise,
// the 0x01 at offset 1 starts no valid frame, so the frame at offset 3 is the one found.
INSTANTIATE_TEST_SUITE_P(
    Frames, FramesAmongBytes,
    ::testing::Values(
        FoundRow{"Alone", kThreeRegisters, 0, 11, 0},
        FoundRow{"BehindNoise", Join({Bytes{0x55, 0x01, 0xAA}, kThreeRegisters}), 3, 11, 0},
        FoundRow{"FirstOfTwo", Join({kLateRead, kThreeRegisters}), 0, 7, 0},
        FoundRow{"Exception", Join({Bytes{0x55}, WithCrc({0x01, 0x83, 0x02})}), 1, 5, 0},
        FoundRow{"AFrameThenTheStartOfOne", Join({kLateRead, Bytes{0x01, 0x03, 0x06, 0x17}}), 0, 7, 7},
        FoundRow{"CutShort", Bytes(kThreeRegisters.begin(), kThreeRegisters.begin() + 4), 0, 0, 7},
        FoundRow{"HeaderOnly", Bytes{0x01, 0x03, 0x02}, 0, 0, 4},
        FoundRow{"TooShortToTell", Bytes{0x01, 0x03}, 0, 0, 0},
        // Behind noise (a stream's bytes, say) any byte could pass for the start of a frame.
        FoundRow{"StartBehindNoise", Bytes{0x55, 0x01, 0x03, 0x02}, 0, 0, 0},
        FoundRow{"BadCrc", FlipLastByte(kThreeRegisters), 0, 0, 0},
        FoundRow{"AnotherSlave", WithCrc({0x02, 0x03, 0x02, 0x17, 0xEB}), 0, 0, 0},
        // A user-defined function tells no length: only its exception is a frame here.
        FoundRow{"UnknownFunction", WithCrc({0x01, 0x41, 0x00, 0x05, 0xAA}), 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- where a reply may begin --------------------------------------------------------

// Bytes ahead of a reply that fail its CRC are noise when a later byte may
// begin the reply: the slave's address, the request's function or its
// exception, and as far as they go the byte count or the echo.
struct BeginRow {
    const char* name;
    Bytes request;
    Bytes bytes;
    bool may;
};

class BeginningOfAReply : public ::testing::TestWithParam<BeginRow> {};

TEST_P(BeginningOfAReply, IsToldByTheBytesSoFar)
{
    const BeginRow& row = GetParam();
    EXPECT_EQ(rtu::MayBeginReply(row.request.data(), row.request.size(), row.bytes.data(), row.bytes.size()), row.may);
}

// kReadOne reads one register, so its reply must carry byte count 2. kStop writes 0x0001 to
// 0x0D05, so its echo must repeat those six bytes.
const Bytes kReadOne = WithCrc({0x01, 0x03, 0x03, 0x00, 0x00, 0x01});
const Bytes kStop = WithCrc({0x01, 0x06, 0x0D, 0x05, 0x00, 0x01});

// The byte sequence 00 00 fails as an echo at its last byte, because kStop's value ends in 01. The
// sequence ending at 00 passes, because as far as it goes it matches.
INSTANTIATE_TEST_SUITE_P(
    Replies, BeginningOfAReply,
    ::testing::Values(BeginRow{"TheAddressAlone", kReadOne, {0x01}, true},
                      BeginRow{"AnotherAddress", kReadOne, {0x02, 0x03, 0x02}, false},
                      BeginRow{"ItsByteCount", kReadOne, {0x01, 0x03, 0x02, 0x12}, true},
                      BeginRow{"AnotherByteCount", kReadOne, {0x01, 0x03, 0xFA}, false},
                      BeginRow{"AnotherFunction", kReadOne, {0x01, 0x01, 0x03}, false},
                      BeginRow{"ItsException", kReadOne, {0x01, 0x83, 0x02}, true},
                      BeginRow{"TheEchoSoFar", kStop, {0x01, 0x06, 0x0D, 0x05, 0x00}, true},
                      BeginRow{"AnotherValuesEcho", kStop, {0x01, 0x06, 0x0D, 0x05, 0x00, 0x00}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The 20 listed codes must each give a non-empty single-line text, and no two may share one; the
// set's size shows duplicates.
TEST(LinkErrorText, EveryCodeHasItsOwnLine)
{
    const uint32_t codes[] = {kNoError,        kIllegalFunction,     kIllegalDataAddress, kIllegalDataValue,
                              kSlaveDeviceFailure, kAcknowledge,     kSlaveDeviceBusy,    kMemoryParityError,
                              kGatewayPathUnavailable, kGatewayTargetFailed, kCrcError,   kTimeout,
                              kWrongSlave,     kWrongFunction,       kShortFrame,         kPortNotOpen,
                              kNoPermission,   kBadReply,            kInvalidArgument,    kStreamRunning};
    std::set<std::string> texts;
    for (uint32_t code : codes) {
        const std::string text = LinkErrorText(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find('\n'), std::string::npos) << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(codes));
    // Two codes outside the list must still give different strings.
    EXPECT_STRNE(LinkErrorText(77), LinkErrorText(5000));
}

}  // namespace
