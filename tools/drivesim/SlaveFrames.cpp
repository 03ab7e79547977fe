/*
 * Handles the slave side of RTU frames. The length functions tell a receiver how many bytes a
 * request needs before it is complete. DescribeRequest turns a complete standard frame into a log
 * entry, and the reply helpers build PDUs that AppendCrc then closes. Register values travel high
 * byte first; the CRC travels low byte first.
 */
#include "tools/drivesim/SlaveFrames.h"

#include <algorithm>

#include "platform/drivelink/Crc16.h"

namespace drivesim {

namespace {
// Address, function, register address and count or value: the fixed part of 0x03 and 0x06.
constexpr size_t kFixedRequestBytes = 6;
// Address, function, register address, count, byte count: the 0x10 header before its data.
constexpr size_t kWriteMultipleHeader = 7;
}  // namespace

bool IsStandardFunction(uint8_t function)
{
    return function == kReadHoldingRegisters || function == kWriteSingleRegister ||
           function == kWriteMultipleRegisters;
}

// Requests 0x03 and 0x06 are always 8 bytes. A 0x10 request needs its byte count at frame[6]
// first, so this answers 0 until 7 bytes have arrived. Example: writing 2 registers gives a byte
// count of 4, so 7 + 4 + 2 = 13.
size_t StandardRequestLength(const uint8_t* frame, size_t received)
{
    if (received < 2)
        return 0;
    switch (frame[1]) {
    case kReadHoldingRegisters:
    case kWriteSingleRegister:
        return kFixedRequestBytes + kCrcBytes;
    case kWriteMultipleRegisters:
        if (received < kWriteMultipleHeader)
            return 0;
        return kWriteMultipleHeader + frame[6] + kCrcBytes;
    default:
        return 0;
    }
}

bool IsDiagnosticFunction(uint8_t function)
{
    return function == kReadExceptionStatus || function == kDiagnostics;
}

size_t DiagnosticRequestLength(const uint8_t* frame, size_t received)
{
    if (received < 2)
        return 0;
    switch (frame[1]) {
    case kReadExceptionStatus: return 2 + kCrcBytes;
    case kDiagnostics: return 6 + kCrcBytes;
    default: return 0;
    }
}

std::vector<uint8_t> DiagnosticReplyPdu(const std::vector<uint8_t>& frame)
{
    const uint8_t function = frame[1];
    if (function == kReadExceptionStatus)
        return {function, 0x00};
    // Only sub-function 0 in an 8-byte frame is echoed. The reply is the request without its
    // address and CRC, so the function, sub-function and data come back unchanged.
    if (frame.size() == 6 + kCrcBytes && frame[2] == 0 && frame[3] == 0)
        return std::vector<uint8_t>(frame.begin() + 1, frame.end() - kCrcBytes);
    return ExceptionPdu(function, kIllegalFunction);
}

bool HasValidCrc(const std::vector<uint8_t>& frame)
{
    if (frame.size() < 2 + kCrcBytes)
        return false;
    // The CRC covers the first n bytes, and the two bytes after them must match it, low byte
    // first.
    const size_t n = frame.size() - kCrcBytes;
    const uint16_t crc = drivelink::Crc16(frame.data(), n);
    return frame[n] == (crc & 0xFF) && frame[n + 1] == (crc >> 8);
}

void AppendCrc(std::vector<uint8_t>* frame)
{
    const uint16_t crc = drivelink::Crc16(frame->data(), frame->size());
    frame->push_back(static_cast<uint8_t>(crc & 0xFF));
    frame->push_back(static_cast<uint8_t>(crc >> 8));
}

std::vector<uint8_t> ExceptionPdu(uint8_t function, uint8_t code)
{
    return {static_cast<uint8_t>(function | kExceptionFlag), code};
}

// Example: 0x00012345 with word order 0 gives first 0x2345 and second 0x0001; any other order
// swaps them.
void SplitWords(uint32_t value, int wordOrder, uint16_t* first, uint16_t* second)
{
    const uint16_t low = static_cast<uint16_t>(value & 0xFFFF);
    const uint16_t high = static_cast<uint16_t>(value >> 16);
    *first = wordOrder == 0 ? low : high;
    *second = wordOrder == 0 ? high : low;
}

void DescribeRequest(const std::vector<uint8_t>& frame, LoggedRequest* out)
{
    if (frame.size() >= 1)
        out->slave = frame[0];
    if (frame.size() >= 2)
        out->function = frame[1];
    // A frame shorter than 8 bytes, or one with a non-standard function, fills only slave and
    // function.
    if (frame.size() < kFixedRequestBytes + kCrcBytes || !IsStandardFunction(frame[1]))
        return;
    out->address = WordAt(&frame[2]);
    switch (frame[1]) {
    case kReadHoldingRegisters:
        out->count = WordAt(&frame[4]);
        break;
    case kWriteSingleRegister:
        out->count = 1;
        out->values = {WordAt(&frame[4])};
        break;
    case kWriteMultipleRegisters: {
        out->count = WordAt(&frame[4]);
        // Words are read only up to the lesser of the declared byte count and the bytes before the
        // CRC. A short frame therefore yields fewer values than count, and an odd last byte is
        // dropped.
        const size_t dataEnd = std::min(kWriteMultipleHeader + frame[6], frame.size() - kCrcBytes);
        for (size_t i = kWriteMultipleHeader; i + 2 <= dataEnd; i += 2)
            out->values.push_back(WordAt(&frame[i]));
        break;
    }
    default:
        break;
    }
}

}  // namespace drivesim
