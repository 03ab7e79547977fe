#include "platform/drivelink/ModbusRTU.h"

#include "platform/drivelink/DriveLinkLog.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/RtuFrame.h"
#include "platform/drivelink/SeriesPort.h"
#include "platform/drivelink/StreamFrames.h"

#include <algorithm>

using namespace drivelink;

namespace {

// Silence between frames, in characters. The line rule fixes it at 1.75 ms
// above 19200 baud, but that figure is for a slave deciding where a frame it
// is hearing ends. The master knows the length of the reply it waits for and
// needs no silence detection; it only has to leave a gap that every slave
// accepts, and 3.5 characters of the actual rate is that gap at every rate.
constexpr int64_t kGapCharsTimes2 = 7;

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kUsbLatencySlackNs = CModbusRTU::kUsbLatencySlackMs * kNsPerMs;

// Upper bound for a user-defined reply frame; the standard ones stop at 256.
constexpr size_t kMaxCustomFrame = 65536;

// The longest reply the standard length rules can give (a byte count of 255),
// so a standard exchange never grows the buffer.
constexpr size_t kStandardReplyBuffer = 5 + 255;

// The master's own faults may leave a reply on its way; a well-formed
// exception reply (codes 1..255) is the slave's answer to this request.
bool LeavesLineDirty(uint32_t err)
{
    return err > 0xFF;
}

// What a drive that still streams may send before it answers a request: the
// frame it is sending and the one queued behind it.
constexpr size_t kStreamBacklogChars = 2 * stream::kFrameBytes;
// The longest reply to a resync request: the echo of 0x08.
constexpr size_t kResyncReplyChars = 8;

int64_t CharNs(int baud, int bitsPerChar)
{
    return static_cast<int64_t>(bitsPerChar) * 1'000'000'000 / (baud > 0 ? baud : 9600);
}

int64_t CharNs(const CSeriesPort& port)
{
    return CharNs(port.GetBaud(), port.BitsPerCharacter());
}

}  // namespace

CModbusRTU::CModbusRTU()
{
    m_reply.resize(kStandardReplyBuffer);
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

int CModbusRTU::LongestExchangeMs(int baud, int bitsPerChar, size_t requestBytes, size_t replyBytes) const
{
    const int64_t charNs = CharNs(baud, bitsPerChar);
    const int64_t timeoutNs = static_cast<int64_t>(m_nResponseTimeoutMs.load()) * kNsPerMs;
    const int64_t gapNs = charNs * kGapCharsTimes2 / 2;
    // A slave out of step is first sent a resync request, whose reply may
    // come behind the frames of a stream it did not stop (Resync)...
    const std::vector<uint8_t> resync = rtu::BuildResyncRequest(0, 0);
    const int64_t resyncNs = gapNs
                             + static_cast<int64_t>(resync.size() + kStreamBacklogChars + kResyncReplyChars) * charNs
                             + timeoutNs + kUsbLatencySlackNs;
    // ...then the gap and the exchange's own deadline.
    const int64_t exchangeNs =
        static_cast<int64_t>(requestBytes + replyBytes) * charNs + timeoutNs + kUsbLatencySlackNs;
    return static_cast<int>((resyncNs + gapNs + exchangeNs + kNsPerMs - 1) / kNsPerMs);
}

void CModbusRTU::TrimReplyBuffer()
{
    if (m_reply.capacity() > kStandardReplyBuffer) {
        m_reply.resize(kStandardReplyBuffer);
        m_reply.shrink_to_fit();
    }
}

void CModbusRTU::NoteFailed(CSeriesPort& port, uint8_t slave)
{
    CSeriesPort::SlaveStep& step = port.Step(slave);
    // Replies to the resync requests of the round before may still come: the
    // next round uses the other kind, so they cannot pass for its reply.
    if (step.resyncSent) {
        step.resyncKind ^= 1;
        step.resyncSent = false;
    }
    step.outOfStep = true;
}

void CModbusRTU::NoteAnswered(CSeriesPort& port, uint8_t slave)
{
    // A slave answers in the order it was asked: whatever was sent to it
    // before this request is answered or dropped by now.
    CSeriesPort::SlaveStep& step = port.Step(slave);
    step.outOfStep = false;
    step.resyncSent = false;
}

void CModbusRTU::AwaitGap(CSeriesPort& port, int64_t charNs)
{
    // The gap counts from the moment the line last went quiet, which for the
    // usual back-to-back requests has mostly passed while the caller worked.
    if (port.QuietSinceNs() != 0) {
        const int64_t sendAt = port.QuietSinceNs() + charNs * kGapCharsTimes2 / 2;
        if (CSeriesPort::NowNs() < sendAt)
            CSeriesPort::SleepUntilNs(sendAt);
    }
}

uint32_t CModbusRTU::Resync(CSeriesPort& port, uint8_t slave, int64_t charNs)
{
    CSeriesPort::SlaveStep& step = port.Step(slave);
    const std::vector<uint8_t> request = rtu::BuildResyncRequest(slave, step.resyncKind);
    std::vector<uint8_t>& seen = m_resyncScan;
    seen.clear();
    uint8_t chunk[rtu::kMaxStandardFrame];
    size_t dropped = 0;
    // Looks for the reply among what came so far; keeps only the bytes that may still begin it.
    const auto replyFound = [&](int64_t now) {
        if (rtu::FindResyncReply(seen.data(), seen.size(), request) != 0) {
            port.SetQuietSinceNs(now);
            step.outOfStep = false;
            step.mayStream = false;  // a drive that still streams makes the request itself fail
            qCDebug(lcDriveLink) << "slave" << slave << "back in step after" << dropped + seen.size()
                                 << "bytes, its reply included";
            return true;
        }
        const size_t keep = std::min(seen.size(), kResyncReplyChars - 1);
        dropped += seen.size() - keep;
        seen.erase(seen.begin(), seen.end() - static_cast<std::ptrdiff_t>(keep));
        return false;
    };

    if (step.resyncSent) {
        // A resync request of this round went unanswered in time: its reply
        // may be waiting now, and serves as well as a new one's.
        size_t got = 0;
        const uint32_t err = port.ReadSome(chunk, sizeof chunk, 0, &got);
        if (err != kNoError)
            return err;
        while (got != 0) {
            seen.insert(seen.end(), chunk, chunk + got);
            if (replyFound(CSeriesPort::NowNs()))
                return kNoError;
            if (port.ReadSome(chunk, sizeof chunk, 0, &got) != kNoError)
                break;
        }
    } else {
        // What waits now answers requests sent before this round began.
        dropped += port.FlushInput();
    }
    AwaitGap(port, charNs);

    const int64_t timeoutNs = static_cast<int64_t>(m_nResponseTimeoutMs.load()) * kNsPerMs;
    const int64_t requestLineNs = static_cast<int64_t>(request.size()) * charNs;
    uint32_t err = port.WriteAll(request.data(), request.size(), CSeriesPort::NowNs() + requestLineNs + timeoutNs);
    if (err != kNoError) {
        port.SetQuietSinceNs(CSeriesPort::NowNs());
        return err;
    }
    step.resyncSent = true;
    // One deadline, as for any request; a drive that may still stream
    // answers behind the frames it is sending.
    const size_t backlog = step.mayStream ? kStreamBacklogChars : 0;
    const int64_t deadline = CSeriesPort::NowNs() + requestLineNs + timeoutNs
                             + static_cast<int64_t>(backlog + kResyncReplyChars) * charNs + kUsbLatencySlackNs;
    for (;;) {
        size_t got = 0;
        err = port.ReadSome(chunk, sizeof chunk, deadline, &got);
        const int64_t now = CSeriesPort::NowNs();
        if (err != kNoError || got == 0) {
            port.SetQuietSinceNs(now);
            qCDebug(lcDriveLink) << "slave" << slave << "did not answer the resync request;" << dropped + seen.size()
                                 << "bytes dropped";
            return err != kNoError ? err : uint32_t(kTimeout);
        }
        seen.insert(seen.end(), chunk, chunk + got);
        if (replyFound(now))
            return kNoError;
    }
}

uint32_t CModbusRTU::AwaitTurn(CSeriesPort& port, uint8_t slave, int64_t charNs)
{
    // After a failure the slave's reply may still be on its way, however
    // late: it must never meet this request. A resync request whose reply
    // nothing else can give shows when the slave has caught up. A late reply
    // from another slave carries its own address, which this request's check
    // refuses, so a request elsewhere (the port search's next address) goes
    // out at once.
    if (port.IsOutOfStep(slave)) {
        const uint32_t err = Resync(port, slave, charNs);
        if (err != kNoError)
            return err;
    }
    AwaitGap(port, charNs);
    return kNoError;
}

uint32_t CModbusRTU::Exchange(CSeriesPort& port, const std::vector<uint8_t>& request,
                              const ReplyLengthFn* customLength, size_t* replyLength)
{
    // A streaming drive fills the line unasked: the reply would be lost among its bytes.
    if (m_bStreaming)
        return kStreamRunning;
    if (!port.IsOpen())
        return kPortNotOpen;
    const int64_t charNs = CharNs(port);
    const int64_t timeoutNs = static_cast<int64_t>(m_nResponseTimeoutMs.load()) * kNsPerMs;

    const uint8_t slave = request[0];
    // A failure here sent nothing of this request; the slave stays out of step.
    uint32_t err = AwaitTurn(port, slave, charNs);
    if (err != kNoError)
        return err;
    // Whatever sits in the input now arrived on a line that was counted quiet:
    // noise, or the tail of a reply that overran its frame. Taken for this
    // request's reply it could pass every check.
    if (const size_t stale = port.FlushInput())
        qCDebug(lcDriveLink) << "dropped" << stale << "stray bytes before the request";

    const int64_t requestLineNs = static_cast<int64_t>(request.size()) * charNs;
    err = port.WriteAll(request.data(), request.size(),
                                 CSeriesPort::NowNs() + requestLineNs + timeoutNs);
    if (err != kNoError) {
        port.SetQuietSinceNs(CSeriesPort::NowNs());
        NoteFailed(port, slave);
        return err;
    }

    size_t received = 0;
    size_t expected = 0;
    int64_t lastByteNs = 0;
    // write() returns once the bytes are queued; the request still takes its
    // line time before the slave can start to answer.
    const int64_t firstByteNs = CSeriesPort::NowNs() + requestLineNs + timeoutNs;
    err = Receive(port, request, customLength, charNs, firstByteNs, &received, &expected, &lastByteNs);
    if (err == kNoError) {
        if (received == 0)
            err = kTimeout;
        else if (received < rtu::kMinReplyLength)
            err = kShortFrame;
        // A frame that broke off after its first bytes is an answer that did
        // not arrive, not a damaged one: the slave (or the line) stopped talking.
        else if (expected != 0 && received < expected)
            err = kTimeout;
        else
            // A frame whose length we could not tell (an unknown function code)
            // is taken as whatever came before the silence.
            err = rtu::CheckReply(request.data(), request.size(), m_reply.data(), expected != 0 ? expected : received);
    }
    port.SetQuietSinceNs(received != 0 ? lastByteNs : CSeriesPort::NowNs());
    if (LeavesLineDirty(err))
        NoteFailed(port, slave);
    else
        NoteAnswered(port, slave);
    if (err == kNoError)
        *replyLength = expected != 0 ? expected : received;
    return err;
}

uint32_t CModbusRTU::Receive(CSeriesPort& port, const std::vector<uint8_t>& request,
                             const ReplyLengthFn* customLength, int64_t charNs, int64_t firstByteNs, size_t* received,
                             size_t* expected, int64_t* lastByteNs)
{
    const int64_t gapNs = charNs * kGapCharsTimes2 / 2;
    // The one deadline of the exchange: the reply's line time after the
    // latest first byte, plus the adapter's batching once. No byte moves it;
    // a user-defined reply sets it once its length is known.
    const auto frameDeadline = [&](size_t replyChars) {
        return firstByteNs + static_cast<int64_t>(replyChars) * charNs + kUsbLatencySlackNs;
    };
    const size_t known = customLength ? 0 : rtu::ExpectedReplyLength(request.data(), request.size());
    int64_t endNs = frameDeadline(known != 0 ? known : rtu::kMaxStandardFrame);
    const int64_t interByteNs = gapNs + kUsbLatencySlackNs;
    const uint8_t function = request[1];

    int64_t deadline = firstByteNs;
    uint8_t* buf = m_reply.data();
    for (;;) {
        const size_t room = (*expected != 0 ? *expected : m_reply.size()) - *received;
        size_t got = 0;
        const uint32_t err = port.ReadSome(buf + *received, room, deadline, &got);
        if (err != kNoError)
            return err;
        if (got == 0)
            return kNoError;  // silence past the deadline
        *received += got;
        *lastByteNs = CSeriesPort::NowNs();

        if (*expected == 0) {
            if (customLength != nullptr && *received >= 2 && buf[1] == function) {
                *expected = (*customLength)(buf, *received);
                if (*expected != 0)
                    endNs = frameDeadline(*expected);
            } else {
                *expected = rtu::ReplyLength(buf, *received);
            }
            if (*expected > m_reply.size()) {
                if (*expected > kMaxCustomFrame)
                    return kBadReply;
                m_reply.resize(*expected);
                buf = m_reply.data();
            }
        }
        if (*expected != 0 && *received >= *expected)
            return kNoError;
        if (*expected == 0 && *received == m_reply.size())
            return kNoError;  // a foreign frame that fills the buffer: judge what we have
        deadline = std::min(*lastByteNs + interByteNs, endNs);
    }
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
    // The resync requests' function codes are the link's own: a reply to
    // one must never pass another request's check.
    if (replyPdu == nullptr || !replyLength || pdu.empty() || rtu::IsResyncFunction(pdu[0]))
        return Fail(kInvalidArgument);
    const std::vector<uint8_t> request = rtu::BuildRequest(slave, pdu.data(), pdu.size());
    if (request.empty())
        return Fail(kInvalidArgument);
    size_t length = 0;
    const uint32_t err = Exchange(port, request, &replyLength, &length);
    if (err != kNoError) {
        TrimReplyBuffer();
        return Fail(err);
    }
    // Function code and data: the frame without its address and CRC.
    replyPdu->assign(m_reply.begin() + 1, m_reply.begin() + static_cast<std::ptrdiff_t>(length) - 2);
    TrimReplyBuffer();
    return Succeed();
}
