/*
 * Builds Modbus RTU request frames, finds and measures the slave's reply frames in received bytes,
 * and checks a reply against the request it answers. Every frame is the slave address, the
 * function, big-endian fields, and a CRC with its low byte first. The builders return an empty
 * vector on bad input. ReplyLength works out a frame's length from its first bytes. FindFrame and
 * FrameRemainder rely on it, with CrcMatches, to locate frames in a buffer. MayBeginReply judges a
 * partial reply, and CheckReply turns a whole one into a LinkError, passing a slave's exception
 * code through as that error.
 */
#include "platform/drivelink/RtuFrame.h"

#include "platform/drivelink/Crc16.h"

#include <algorithm>

namespace drivelink::rtu {

namespace {

void PutWord(std::vector<uint8_t>& frame, uint16_t value)
{
    frame.push_back(static_cast<uint8_t>(value >> 8));
    frame.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Covers every byte pushed so far, so it must be the last step of a builder.
void AppendCrc(std::vector<uint8_t>& frame)
{
    const uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool RangeFits(uint16_t address, size_t count)
{
    // The sum is done in size_t, so it cannot wrap: address 0xFFFE fits count 2 (ends at 0xFFFF)
    // but not count 3 (0x10000). Count 0 is refused.
    return count >= 1 && address + count - 1 <= 0xFFFF;
}

}  // namespace

std::vector<uint8_t> BuildReadHoldingRegisters(uint8_t slave, uint16_t address, unsigned count)
{
    if (count > kMaxReadCount || !RangeFits(address, count))
        return {};
    std::vector<uint8_t> frame;
    frame.reserve(8);
    frame.push_back(slave);
    frame.push_back(kReadHoldingRegisters);
    PutWord(frame, address);
    PutWord(frame, static_cast<uint16_t>(count));
    AppendCrc(frame);
    return frame;
}

std::vector<uint8_t> BuildWriteSingleRegister(uint8_t slave, uint16_t address, uint16_t value)
{
    std::vector<uint8_t> frame;
    frame.reserve(8);
    frame.push_back(slave);
    frame.push_back(kWriteSingleRegister);
    PutWord(frame, address);
    PutWord(frame, value);
    AppendCrc(frame);
    return frame;
}

std::vector<uint8_t> BuildWriteMultipleRegisters(uint8_t slave, uint16_t address, const uint16_t* values,
                                                 size_t count)
{
    if (values == nullptr || count > kMaxWriteCount || !RangeFits(address, count))
        return {};
    std::vector<uint8_t> frame;
    frame.reserve(9 + 2 * count);
    frame.push_back(slave);
    frame.push_back(kWriteMultipleRegisters);
    PutWord(frame, address);
    PutWord(frame, static_cast<uint16_t>(count));
    // The byte count follows the register count, two bytes for each register.
    frame.push_back(static_cast<uint8_t>(2 * count));
    for (size_t i = 0; i < count; ++i)
        PutWord(frame, values[i]);
    AppendCrc(frame);
    return frame;
}

std::vector<uint8_t> BuildRequest(uint8_t slave, const uint8_t* pdu, size_t n)
{
    // pdu is the function and its fields, without the address or the CRC, which is why three bytes
    // more are reserved.
    if (pdu == nullptr || n == 0)
        return {};
    std::vector<uint8_t> frame;
    frame.reserve(n + 3);
    frame.push_back(slave);
    frame.insert(frame.end(), pdu, pdu + n);
    AppendCrc(frame);
    return frame;
}

std::vector<uint8_t> BuildResyncRequest(uint8_t slave, int kind)
{
    // Kind 0 takes the first resync count; any other kind takes the second.
    return BuildReadHoldingRegisters(slave, kResyncRegister, kResyncCounts[kind == 0 ? 0 : 1]);
}

int ResyncKindOfCount(unsigned count)
{
    // The reverse of BuildResyncRequest: -1 when the count is none of the resync counts.
    for (int kind = 0; kind < kResyncKinds; ++kind) {
        if (kResyncCounts[kind] == count)
            return kind;
    }
    return -1;
}

FoundFrame FindFrame(const uint8_t* data, size_t n, uint8_t slave)
{
    // Tries every offset, so a frame is found even behind noise or stream bytes. The first offset
    // wins where the slave byte, a known length that fits within n, and the CRC all agree.
    for (size_t i = 0; i + kMinReplyLength <= n; ++i) {
        if (data[i] != slave)
            continue;
        const size_t length = ReplyLength(data + i, n - i);
        if (length >= kMinReplyLength && i + length <= n && CrcMatches(data + i, length))
            return {i, length};
    }
    return {};
}

size_t FrameRemainder(const uint8_t* data, size_t n, uint8_t slave)
{
    // Behind the complete frames at the start; bytes of noise or of a stream
    // before it would let any byte look like the start of a frame.
    size_t i = 0;
    // Walks back-to-back frames from offset 0 and returns how many bytes the last frame still
    // lacks. For 5 bytes of a read reply whose byte count is 4, the length is 9 and the result is
    // 4. It returns 0 when the frames are complete or the bytes cannot be frames.
    for (;;) {
        if (i >= n || data[i] != slave)
            return 0;
        const size_t length = ReplyLength(data + i, n - i);
        if (length > n - i)
            return length - (n - i);
        if (length < kMinReplyLength || !CrcMatches(data + i, length))
            return 0;
        i += length;
    }
}

bool MayBeginReply(const uint8_t* request, size_t requestLength, const uint8_t* bytes, size_t n)
{
    if (n == 0 || requestLength < kFrameOverhead || bytes[0] != request[0])
        return false;
    if (n < 2)
        return true;
    const uint8_t function = request[1];
    // Exception code 0 is refused here, as it is in CheckReply.
    if (bytes[1] == (function | kExceptionBit))
        return n < 3 || bytes[2] != 0;
    if (bytes[1] != function)
        return false;
    switch (function) {
    case kReadHoldingRegisters:
        // For a read of 3 registers, the third byte must be 6.
        return requestLength != 8 || n < 3 || bytes[2] == 2 * Word(request + 4);
    case kWriteSingleRegister:
    case kWriteMultipleRegisters:
        // Compares only the echoed bytes 2 to 5 that have arrived so far.
        for (size_t i = 2; i < std::min<size_t>(n, 6); ++i) {
            if (requestLength < 6 || bytes[i] != request[i])
                return false;
        }
        return true;
    default:
        return true;
    }
}

size_t ReplyLength(const uint8_t* frame, size_t received)
{
    // A result of 0 means the length is not yet known, or the function is not one measured here.
    if (received < 2)
        return 0;
    const uint8_t function = frame[1];
    if (function & kExceptionBit)
        return kMinReplyLength;
    switch (function) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
        // Address, function, byte count, data, CRC.
        return received < 3 ? 0 : 5 + static_cast<size_t>(frame[2]);
    case 0x05:
    case 0x06:
    case 0x0F:
    case 0x10:
        // Address, function, two 16-bit fields, CRC.
        return 8;
    default:
        return 0;
    }
}

size_t ExpectedReplyLength(const uint8_t* request, size_t requestLength)
{
    if (requestLength < kFrameOverhead)
        return 0;
    switch (request[1]) {
    case kReadHoldingRegisters:
        return requestLength == 8 ? 5 + 2 * static_cast<size_t>(Word(request + 4)) : 0;
    case kWriteSingleRegister:
    case kWriteMultipleRegisters:
        return 8;
    default:
        return 0;
    }
}

bool CrcMatches(const uint8_t* frame, size_t n)
{
    if (n < 3)
        return false;
    const uint16_t crc = Crc16(frame, n - 2);
    // The low byte of the CRC comes first, then the high byte.
    return frame[n - 2] == (crc & 0xFF) && frame[n - 1] == (crc >> 8);
}

LinkError CheckReply(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t replyLength)
{
    if (replyLength < kMinReplyLength)
        return kShortFrame;
    if (!CrcMatches(reply, replyLength))
        return kCrcError;
    if (requestLength < kFrameOverhead)
        return kInvalidArgument;
    if (reply[0] != request[0])
        return kWrongSlave;
    const uint8_t function = request[1];
    if (reply[1] == (function | kExceptionBit)) {
        // The exception frame must have the fixed length and a nonzero code; the code then becomes
        // the error.
        if (replyLength != kMinReplyLength || reply[2] == 0)
            return kBadReply;
        return static_cast<LinkError>(reply[2]);
    }
    if (reply[1] != function)
        return kWrongFunction;

    switch (function) {
    case kReadHoldingRegisters: {
        // Without an 8-byte request there is no count to compare against.
        if (requestLength != 8)
            return kNoError;
        const size_t bytes = 2 * static_cast<size_t>(Word(request + 4));
        if (reply[2] != bytes || replyLength != 5 + bytes)
            return kBadReply;
        return kNoError;
    }
    case kWriteSingleRegister:
        // The slave echoes the whole request.
        if (replyLength != 8 || requestLength != 8)
            return kBadReply;
        for (size_t i = 2; i < 6; ++i)
            if (reply[i] != request[i])
                return kBadReply;
        return kNoError;
    case kWriteMultipleRegisters:
        // The slave echoes the start address and the register count.
        if (replyLength != 8 || requestLength < 9)
            return kBadReply;
        for (size_t i = 2; i < 6; ++i)
            if (reply[i] != request[i])
                return kBadReply;
        return kNoError;
    default:
        return kNoError;
    }
}

}  // namespace drivelink::rtu
