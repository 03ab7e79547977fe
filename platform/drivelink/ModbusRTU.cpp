#include "platform/drivelink/ModbusRTU.h"

#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/RtuFrame.h"
#include "platform/drivelink/SeriesPort.h"

using namespace drivelink;

namespace {

// Silence between frames, in characters. The line rule fixes it at 1.75 ms
// above 19200 baud, but that figure is for a slave deciding where a frame it
// is hearing ends. The master knows the length of the reply it waits for and
// needs no silence detection; it only has to leave a gap that every slave
// accepts, and 3.5 characters of the actual rate is that gap at every rate.
constexpr int64_t kGapCharsTimes2 = 7;

// USB serial adapters hand received bytes to the host in batches, up to 16 ms
// apart with the common latency timer; a gap between two bytes of one reply
// may look that long to us although the slave sent them back to back.
constexpr int64_t kUsbLatencySlackNs = 20'000'000;

// Upper bound for a user-defined reply frame; the standard ones stop at 256.
constexpr size_t kMaxCustomFrame = 65536;

constexpr int64_t kNsPerMs = 1'000'000;

}  // namespace

CModbusRTU::CModbusRTU()
{
    m_reply.resize(rtu::kMaxStandardFrame);
}

CModbusRTU::~CModbusRTU() = default;

int CModbusRTU::Fail(uint32_t code)
{
    m_nLastError = code;
    return 0;
}

int CModbusRTU::Succeed()
{
    m_nLastError = kNoError;
    return 1;
}

uint32_t CModbusRTU::Exchange(CSeriesPort& port, const std::vector<uint8_t>& request,
                              const ReplyLengthFn* customLength, size_t* replyLength)
{
    // A streaming drive fills the line unasked: the reply would be lost among its bytes.
    if (m_bStreaming)
        return kStreamRunning;
    if (!port.IsOpen())
        return kPortNotOpen;
    const int baud = port.GetBaud() > 0 ? port.GetBaud() : 9600;
    const int64_t charNs = static_cast<int64_t>(port.BitsPerCharacter()) * 1'000'000'000 / baud;
    const int64_t gapNs = charNs * kGapCharsTimes2 / 2;

    // The gap counts from the moment the line last went quiet, which for the
    // usual back-to-back requests has mostly passed while the caller worked.
    if (m_nLastFrameEndNs != 0) {
        const int64_t sendAt = m_nLastFrameEndNs + gapNs;
        if (CSeriesPort::NowNs() < sendAt)
            CSeriesPort::SleepUntilNs(sendAt);
    }
    // Whatever sits in the input now is a late reply to an earlier request or
    // line noise; taken for this request's reply it would pass every check of
    // a read of the same register.
    port.FlushInput();

    const int64_t requestLineNs = static_cast<int64_t>(request.size()) * charNs;
    const int64_t timeoutNs = static_cast<int64_t>(m_nResponseTimeoutMs) * kNsPerMs;
    uint32_t err = port.WriteAll(request.data(), request.size(),
                                 CSeriesPort::NowNs() + requestLineNs + timeoutNs);
    if (err != kNoError) {
        m_nLastFrameEndNs = CSeriesPort::NowNs();
        return err;
    }

    // write() returns once the bytes are queued; the request still takes its
    // line time before the slave can start to answer.
    int64_t deadline = CSeriesPort::NowNs() + requestLineNs + timeoutNs;
    const int64_t interByteNs = gapNs + kUsbLatencySlackNs;
    const uint8_t function = request[1];

    size_t received = 0;
    size_t expected = 0;  // 0 while the reply's length is not known yet
    int64_t lastByteNs = 0;
    uint8_t* buf = m_reply.data();
    for (;;) {
        const size_t room = (expected != 0 ? expected : m_reply.size()) - received;
        size_t got = 0;
        err = port.ReadSome(buf + received, room, deadline, &got);
        if (err != kNoError) {
            m_nLastFrameEndNs = CSeriesPort::NowNs();
            return err;
        }
        if (got == 0)
            break;  // silence past the deadline
        received += got;
        lastByteNs = CSeriesPort::NowNs();

        if (expected == 0) {
            if (customLength != nullptr && received >= 2 && buf[1] == function)
                expected = (*customLength)(buf, received);
            else
                expected = rtu::ReplyLength(buf, received);
            if (expected > m_reply.size()) {
                if (expected > kMaxCustomFrame) {
                    m_nLastFrameEndNs = lastByteNs;
                    return kBadReply;
                }
                m_reply.resize(expected);
                buf = m_reply.data();
            }
        }
        if (expected != 0 && received >= expected)
            break;
        if (expected == 0 && received == m_reply.size())
            break;  // a foreign frame that fills the buffer: judge what we have
        deadline = lastByteNs + interByteNs;
    }
    m_nLastFrameEndNs = received != 0 ? lastByteNs : CSeriesPort::NowNs();

    if (received == 0)
        return kTimeout;
    if (received < rtu::kMinReplyLength)
        return kShortFrame;
    // A frame that broke off after its first bytes is an answer that did not
    // arrive, not a damaged one: the slave (or the line) stopped talking.
    if (expected != 0 && received < expected)
        return kTimeout;
    // A frame whose length we could not tell (an unknown function code) is
    // taken as whatever came before the silence.
    const size_t length = expected != 0 ? expected : received;
    err = rtu::CheckReply(request.data(), request.size(), buf, length);
    if (err != kNoError)
        return err;
    *replyLength = length;
    return kNoError;
}

int CModbusRTU::ReadSingleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t* value)
{
    std::vector<uint16_t> regs;
    if (value == nullptr)
        return Fail(kInvalidArgument);
    if (!ReadRegisters(port, slave, address, 1, &regs))
        return 0;
    *value = regs[0];
    return 1;
}

int CModbusRTU::WriteSingleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value)
{
    if (address > 0xFFFF)
        return Fail(kInvalidArgument);
    const std::vector<uint8_t> request = rtu::BuildWriteSingleRegister(
        slave, static_cast<uint16_t>(address), static_cast<uint16_t>(value & 0xFFFF));
    size_t length = 0;
    const uint32_t err = Exchange(port, request, nullptr, &length);
    return err == kNoError ? Succeed() : Fail(err);
}

int CModbusRTU::ReadDoubleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t* value,
                                   int wordOrder)
{
    std::vector<uint16_t> regs;
    if (value == nullptr)
        return Fail(kInvalidArgument);
    if (!ReadRegisters(port, slave, address, 2, &regs))
        return 0;
    // Word order 0: the lower address holds the low word.
    const uint32_t first = regs[0];
    const uint32_t second = regs[1];
    *value = wordOrder == 0 ? (second << 16) | first : (first << 16) | second;
    return 1;
}

int CModbusRTU::WriteDoubleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value,
                                    int wordOrder)
{
    const uint16_t low = static_cast<uint16_t>(value & 0xFFFF);
    const uint16_t high = static_cast<uint16_t>(value >> 16);
    const std::vector<uint16_t> regs = wordOrder == 0 ? std::vector<uint16_t>{low, high}
                                                      : std::vector<uint16_t>{high, low};
    return WriteRegisters(port, slave, address, regs);
}

int CModbusRTU::ReadRegisters(CSeriesPort& port, uint8_t slave, unsigned int address, unsigned int count,
                              std::vector<uint16_t>* values)
{
    if (values == nullptr || address > 0xFFFF)
        return Fail(kInvalidArgument);
    const std::vector<uint8_t> request =
        rtu::BuildReadHoldingRegisters(slave, static_cast<uint16_t>(address), count);
    if (request.empty())
        return Fail(kInvalidArgument);
    size_t length = 0;
    const uint32_t err = Exchange(port, request, nullptr, &length);
    if (err != kNoError)
        return Fail(err);
    values->resize(count);
    for (unsigned int i = 0; i < count; ++i)
        (*values)[i] = rtu::Word(m_reply.data() + 3 + 2 * i);
    return Succeed();
}

int CModbusRTU::WriteRegisters(CSeriesPort& port, uint8_t slave, unsigned int address,
                               const std::vector<uint16_t>& values)
{
    if (address > 0xFFFF)
        return Fail(kInvalidArgument);
    const std::vector<uint8_t> request = rtu::BuildWriteMultipleRegisters(
        slave, static_cast<uint16_t>(address), values.data(), values.size());
    if (request.empty())
        return Fail(kInvalidArgument);
    size_t length = 0;
    const uint32_t err = Exchange(port, request, nullptr, &length);
    return err == kNoError ? Succeed() : Fail(err);
}

int CModbusRTU::Transact(CSeriesPort& port, uint8_t slave, const std::vector<uint8_t>& pdu,
                         const ReplyLengthFn& replyLength, std::vector<uint8_t>* replyPdu)
{
    if (replyPdu == nullptr || !replyLength)
        return Fail(kInvalidArgument);
    const std::vector<uint8_t> request = rtu::BuildRequest(slave, pdu.data(), pdu.size());
    if (request.empty())
        return Fail(kInvalidArgument);
    size_t length = 0;
    const uint32_t err = Exchange(port, request, &replyLength, &length);
    if (err != kNoError)
        return Fail(err);
    // Function code and data: the frame without its address and CRC.
    replyPdu->assign(m_reply.begin() + 1, m_reply.begin() + static_cast<std::ptrdiff_t>(length) - 2);
    return Succeed();
}
