#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/drivelink/LinkError.h"

// Modbus RTU framing without I/O: builds request frames, tells how long a reply
// will be from its first bytes, and checks a complete reply against its request.
// A frame is slave address, function code, data, CRC (low byte first).
namespace drivelink::rtu {

constexpr uint8_t kReadHoldingRegisters = 0x03;
constexpr uint8_t kWriteSingleRegister = 0x06;
constexpr uint8_t kWriteMultipleRegisters = 0x10;
// User-defined function codes of the drive's capture transfers (the Modbus
// range 65..72 is left to user functions).
constexpr uint8_t kSingleSampling128 = 0x41;
// Bytes of one capture block.
constexpr size_t kCaptureBlockBytes = 128;
// Reply of kSingleSampling128: address, function, block number (2), data, CRC.
constexpr size_t kSingleSampling128ReplyLength = 4 + kCaptureBlockBytes + 2;
// The old-generation capture interface: bytes written to a drive address, and
// numbered data blocks read from one.
constexpr uint8_t kDumpSpecialData = 0x42;
constexpr uint8_t kAggrSpecialData = 0x43;
// Reply of kDumpSpecialData: address, function, drive address (2), byte count, CRC.
constexpr size_t kDumpSpecialDataReplyLength = 7;
// Request of kDumpSpecialData: address, function, drive address (2), byte count, CRC.
constexpr size_t kDumpSpecialDataOverhead = 7;
// Reply of kAggrSpecialData: address, function, drive address (2), block index
// (2), byte count, data, CRC. The byte count is the seventh byte.
constexpr size_t kAggrSpecialDataOverhead = 9;

// The request that brings a slave back in step after a failed exchange
// (docs/drive-link.md, "A slave out of step"): a read of the function-code
// version register, which every drive answers (the port search finds drives
// by it), over kResyncCounts[kind] registers. The program reads one or two
// registers at a time, so the reply passes no real read's byte-count check;
// the kinds differ in the count, so a late reply to one kind is never taken
// for the reply to the other.
constexpr uint16_t kResyncRegister = 0x0100;
constexpr int kResyncKinds = 2;
constexpr unsigned kResyncCounts[kResyncKinds] = {3, 4};

// A slave sets this bit in the function code of an exception reply.
constexpr uint8_t kExceptionBit = 0x80;

// Address, function | 0x80, exception code, CRC: the shortest reply a slave can send.
constexpr size_t kMinReplyLength = 5;
// Address, function, CRC: what a frame carries besides its data.
constexpr size_t kFrameOverhead = 4;
// The RTU line rule caps a standard frame at 256 bytes.
constexpr size_t kMaxStandardFrame = 256;
// Data bytes of the old capture transfers that fit a 256-byte frame.
constexpr size_t kMaxDumpBytes = kMaxStandardFrame - kDumpSpecialDataOverhead;
constexpr size_t kMaxAggrBytes = kMaxStandardFrame - kAggrSpecialDataOverhead;
// 125 registers = 250 data bytes + 5 bytes of header and CRC fit the 256-byte frame.
constexpr unsigned kMaxReadCount = 125;
// 123 registers = 246 data bytes + 9 bytes of header and CRC fit the 256-byte frame.
constexpr unsigned kMaxWriteCount = 123;

// Full request frames (address .. CRC). Each returns an empty vector when the
// request cannot be framed: count 0 or above the limit, or a register range
// that runs past 0xFFFF.
std::vector<uint8_t> BuildReadHoldingRegisters(uint8_t slave, uint16_t address, unsigned count);
std::vector<uint8_t> BuildWriteSingleRegister(uint8_t slave, uint16_t address, uint16_t value);
std::vector<uint8_t> BuildWriteMultipleRegisters(uint8_t slave, uint16_t address, const uint16_t* values,
                                                 size_t count);
// Any function: pdu is function code + data. Empty when the PDU is empty.
std::vector<uint8_t> BuildRequest(uint8_t slave, const uint8_t* pdu, size_t n);

// The resync request of kind 0 or 1 to slave.
std::vector<uint8_t> BuildResyncRequest(uint8_t slave, int kind);
// The resync kind whose reply carries count registers, or -1.
int ResyncKindOfCount(unsigned count);

// The first complete frame from slave in data[0..n): a length its first bytes
// tell (ReplyLength) and a sound CRC, wherever it starts. offset and length
// of it; length 0 when there is none (yet).
struct FoundFrame {
    size_t offset = 0;
    size_t length = 0;
};
FoundFrame FindFrame(const uint8_t* data, size_t n, uint8_t slave);
// Bytes still to come of a frame from slave that began in data[0..n) and is
// not complete: a frame of slave whose length its first bytes tell, at the
// start of data or right behind the complete frames there, that runs past n.
// 0 when there is none or its length cannot be told yet.
size_t FrameRemainder(const uint8_t* data, size_t n, uint8_t slave);

// True when the n bytes (n >= 1) may be the beginning of the reply to this
// request: the slave's address, then the request's function (or its
// exception), and as far as they go the byte count of a 0x03 reply and the
// address and value (0x06) or address and count (0x10) a write's echo repeats.
bool MayBeginReply(const uint8_t* request, size_t requestLength, const uint8_t* bytes, size_t n);

// Total length of the reply frame whose first `received` bytes are given, from
// the function code the reply itself carries (an exception reply is 5 bytes;
// 0x01..0x04 carry a byte count; 0x05, 0x06, 0x0F, 0x10 are 8 bytes). Returns 0
// while it cannot tell yet, and for a function code it does not know.
size_t ReplyLength(const uint8_t* frame, size_t received);

// Length of the reply a sound slave sends to this request frame: 0x03
// 5 + 2 x count, 0x06 and 0x10 8 bytes. 0 for any other function, whose
// reply length only the caller's own rule knows.
size_t ExpectedReplyLength(const uint8_t* request, size_t requestLength);

// Checks a complete reply against its request, in this order: fewer than 5
// bytes -> kShortFrame; CRC -> kCrcError; slave address -> kWrongSlave;
// exception reply to our function -> the exception code (kBadReply when it is 0
// or the frame is not 5 bytes); other function -> kWrongFunction; then, for
// 0x03 the byte count (2 per register asked, frame length to match), for 0x06 the
// echo of address and value, for 0x10 the echo of address and count ->
// kBadReply. Other functions pass once address, function and CRC are right.
// Returns kNoError for a good reply.
LinkError CheckReply(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t replyLength);

// True when the last two bytes of the frame are the CRC of the bytes before them.
bool CrcMatches(const uint8_t* frame, size_t n);

// Big-endian 16-bit value at data[0..1], as registers travel on the wire.
inline uint16_t Word(const uint8_t* data) { return static_cast<uint16_t>((data[0] << 8) | data[1]); }

}  // namespace drivelink::rtu
