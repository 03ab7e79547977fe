#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/drivesim/DriveSimulator.h"

// The slave's side of RTU framing: how long a request is, what it asks for,
// and the bytes around a reply. Written apart from the master's framing on
// purpose, so that a fault in one is not mirrored in the other.
namespace drivesim {

constexpr uint8_t kReadHoldingRegisters = 0x03;
constexpr uint8_t kWriteSingleRegister = 0x06;
constexpr uint8_t kWriteMultipleRegisters = 0x10;
// Serial-line diagnostics, which a drive may answer.
constexpr uint8_t kReadExceptionStatus = 0x07;
constexpr uint8_t kDiagnostics = 0x08;
constexpr uint8_t kBroadcastAddress = 0;           // every slave executes, none answers
constexpr uint8_t kExceptionFlag = 0x80;           // set in the function code of an exception reply
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalDataAddress = 2;
constexpr uint8_t kIllegalDataValue = 3;
constexpr unsigned kMaxReadCount = 125;            // 250 data bytes fill the 256-byte RTU frame
constexpr unsigned kMaxWriteCount = 123;           // 246 data bytes plus the 0x10 header fill it
constexpr size_t kCrcBytes = 2;

// A register value as the frame carries it: high byte first.
inline uint16_t WordAt(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline void AppendWord(std::vector<uint8_t>* out, uint16_t value)
{
    out->push_back(static_cast<uint8_t>(value >> 8));
    out->push_back(static_cast<uint8_t>(value & 0xFF));
}

// True for the functions whose request length the framer knows (0x03, 0x06, 0x10).
bool IsStandardFunction(uint8_t function);

// Total length of a standard request from the bytes received so far (slave
// address first); 0 while it cannot tell yet or when the function is not standard.
size_t StandardRequestLength(const uint8_t* frame, size_t received);

// True for the serial-line diagnostic functions the drive answers (0x07, 0x08).
bool IsDiagnosticFunction(uint8_t function);

// Total length of a diagnostic request: 0x07 is address, function and CRC;
// 0x08 carries a sub-function and two data bytes. 0 for any other function.
size_t DiagnosticRequestLength(const uint8_t* frame, size_t received);

// The reply PDU to a diagnostic request frame: 0x07 one status byte (0, no
// exception condition); 0x08 sub-function 0 (return query data) the request
// echoed; any other sub-function exception 1.
std::vector<uint8_t> DiagnosticReplyPdu(const std::vector<uint8_t>& frame);

// True when the last two bytes are the CRC of the others; false for frames
// shorter than 4 bytes.
bool HasValidCrc(const std::vector<uint8_t>& frame);

// Appends the CRC, low byte first.
void AppendCrc(std::vector<uint8_t>* frame);

// The PDU of an exception reply to `function`.
std::vector<uint8_t> ExceptionPdu(uint8_t function, uint8_t code);

// The two registers of a 32-bit value, the one at the lower address first.
// wordOrder 0: the lower address holds the low word; any other value: the high
// word (the rule the master follows and the drive reports in 0x0C1A).
void SplitWords(uint32_t value, int wordOrder, uint16_t* first, uint16_t* second);

// Fills slave, function, address, count and values of a log entry from a
// request frame; fields a short or non-standard frame lacks stay as they are.
void DescribeRequest(const std::vector<uint8_t>& frame, LoggedRequest* out);

}  // namespace drivesim
