#pragma once
#include <cstdint>
#include <functional>
#include <vector>

class CSeriesPort;

// Modbus RTU master. Not bound to a port: each request takes the port and the
// slave address, frames the request, sends it after the inter-frame silence,
// waits for the reply within the response time-out and checks it. Every
// request returns non-zero on success; on failure it returns 0, leaves the
// caller's output untouched and GetLastErrorCode() gives a drivelink::LinkError.
//
// Not thread-safe: the callers serialise requests with the comm lock.
class CModbusRTU {
public:
    CModbusRTU();
    virtual ~CModbusRTU();

    // Function 0x03, one register. *value receives the 16-bit register in its
    // low half, upper half zero.
    int ReadSingleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t* value);
    // Function 0x06; the low 16 bits of value are sent.
    int WriteSingleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value);
    // Function 0x03 / 0x10 over registers address and address + 1.
    // wordOrder 0: the register at `address` holds the low word;
    // any other value: it holds the high word. (The drive reports this in 0x0C1A.)
    int ReadDoubleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t* value, int wordOrder);
    int WriteDoubleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value, int wordOrder);
    // Function 0x03 over `count` registers (1..125) into values.
    int ReadRegisters(CSeriesPort& port, uint8_t slave, unsigned int address, unsigned int count,
                      std::vector<uint16_t>* values);
    // Function 0x10 over values.size() registers (1..123).
    int WriteRegisters(CSeriesPort& port, uint8_t slave, unsigned int address, const std::vector<uint16_t>& values);

    // One exchange with any function code, for the user-defined transfers.
    // pdu = function code + data (no address, no CRC). replyLength is asked with
    // the reply bytes received so far (slave address first, CRC not stripped)
    // and returns the total frame length it expects, or 0 while it cannot tell
    // yet. On success *replyPdu holds the function code and data of the reply.
    using ReplyLengthFn = std::function<size_t(const uint8_t* frame, size_t received)>;
    int Transact(CSeriesPort& port, uint8_t slave, const std::vector<uint8_t>& pdu,
                 const ReplyLengthFn& replyLength, std::vector<uint8_t>* replyPdu);

    // User-defined function 0x41: block `block` (from 0) of the drive's capture
    // buffer, 128 bytes as the drive holds them, into buffer. Request and reply
    // layouts are in docs/drive-link.md. On failure buffer is untouched.
    int SingleSampling128(CSeriesPort& port, uint8_t slave, uint16_t block, uint8_t* buffer);

    // The result of the last request: 0 after a success, else a drivelink::LinkError.
    unsigned long GetLastErrorCode() const { return m_nLastError; }

    // Time to wait for the first reply byte after the request left the port.
    void SetResponseTimeoutMs(int ms) { m_nResponseTimeoutMs = ms; }
    int GetResponseTimeoutMs() const { return m_nResponseTimeoutMs; }

    // A drive answers within a few milliseconds; 100 ms leaves room for a slow
    // USB adapter and keeps a dead link cheap for the once-a-second status poll,
    // which pays two time-outs before it gives up.
    static constexpr int kDefaultResponseTimeoutMs = 100;

private:
    // One request/reply exchange: gap, flush, send, receive, check. customLength
    // is null for the standard functions. Returns a drivelink::LinkError; on
    // success m_reply holds the frame and replyLength its length.
    uint32_t Exchange(CSeriesPort& port, const std::vector<uint8_t>& request, const ReplyLengthFn* customLength,
                      size_t* replyLength);
    // Records the error and returns 0, the failure result of every request.
    int Fail(uint32_t code);
    int Succeed();

    std::vector<uint8_t> m_reply;  // receive buffer, kept to spare an allocation per request
    unsigned long m_nLastError = 0;
    int m_nResponseTimeoutMs = kDefaultResponseTimeoutMs;
    int64_t m_nLastFrameEndNs = 0;  // monotonic time the line last went quiet
};
