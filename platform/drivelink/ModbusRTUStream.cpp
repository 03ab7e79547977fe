// The streams of CModbusRTU: the write that starts or stops a stream, found
// among the stream's bytes, and the collection of those bytes.
#include "platform/drivelink/ModbusRTU.h"

#include "platform/drivelink/DriveLinkLog.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/RtuFrame.h"
#include "platform/drivelink/SeriesPort.h"
#include "platform/drivelink/StreamFrames.h"

#include <algorithm>

using namespace drivelink;

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
// A streaming drive finishes the frame it is sending, and may have the next
// one queued, before its echo: the echo may come that much later than a reply.
constexpr size_t kBacklogChars = 2 * stream::kFrameBytes;
// USB serial adapters hand received bytes over in batches up to 16 ms apart.
constexpr int64_t kUsbLatencySlackNs = 20 * kNsPerMs;
// Echo of 0x06: address, function, register, value, CRC.
constexpr size_t kEchoBytes = 8;
// Exception reply: address, function | 0x80, code, CRC.
constexpr size_t kExceptionBytes = 5;

constexpr size_t kNotFound = static_cast<size_t>(-1);

// The start of the first exception reply to function in data, or kNotFound.
size_t FindException(const std::vector<uint8_t>& data, uint8_t slave, uint8_t function)
{
    for (size_t i = 0; i + kExceptionBytes <= data.size(); ++i) {
        if (data[i] == slave && data[i + 1] == (function | rtu::kExceptionBit) && rtu::CrcMatches(&data[i], kExceptionBytes))
            return i;
    }
    return kNotFound;
}

}  // namespace

uint32_t CModbusRTU::WriteAmongStream(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value,
                                      bool amongStream, std::vector<uint8_t>* behind)
{
    if (behind != nullptr)
        behind->clear();
    const bool atOnce = TakeAtOnce();
    if (!port.IsOpen())
        return kPortNotOpen;
    if (address > 0xFFFF)
        return kInvalidArgument;
    const std::vector<uint8_t> request =
        rtu::BuildWriteSingleRegister(slave, static_cast<uint16_t>(address), static_cast<uint16_t>(value & 0xFFFF));
    const int baud = port.GetBaud() > 0 ? port.GetBaud() : 9600;
    const int64_t charNs = static_cast<int64_t>(port.BitsPerCharacter()) * 1'000'000'000 / baud;
    // Before a stream the line is as before any request (a slave out of step
    // is brought back first, then the gap); a streaming drive hears us while
    // it sends.
    if (!amongStream) {
        const uint32_t err = AwaitTurn(port, slave, charNs, request, atOnce);
        if (err != kNoError)
            return err;
    }
    // Stream bytes waiting now are the ones the caller gave up reading.
    port.FlushInput();
    m_scan.clear();
    // A write that went at once to a slave that may still answer earlier
    // requests: the echo comes behind those replies.
    const int64_t dueNs = amongStream || atOnce ? 0 : EchoDueNs(port, slave);

    const int64_t requestLineNs = static_cast<int64_t>(request.size()) * charNs;
    const int64_t timeoutNs = static_cast<int64_t>(m_nResponseTimeoutMs) * kNsPerMs;
    ++m_nRequestsSent;
    uint32_t err = port.WriteAll(request.data(), request.size(), CSeriesPort::NowNs() + requestLineNs + timeoutNs);
    // A failure leaves the slave out of step (an echo, or the stream, may
    // still come), so the next request to it first brings it back in step,
    // allowing for stream frames before its reply.
    if (err != kNoError) {
        port.SetQuietSinceNs(CSeriesPort::NowNs());
        NoteFailed(port, slave);
        port.Step(slave).SetMayStream(true);
        return err;
    }
    // One deadline: the echo behind the stream bytes the drive may still send first.
    const int64_t deadline = std::max(dueNs, CSeriesPort::NowNs() + requestLineNs + timeoutNs)
                             + static_cast<int64_t>(kEchoBytes + kBacklogChars) * charNs + kUsbLatencySlackNs;
    // What arrived, less what can no longer start an echo.
    std::vector<uint8_t> seen;
    uint8_t chunk[512];
    size_t dropped = 0;
    for (;;) {
        size_t got = 0;
        err = port.ReadSome(chunk, sizeof chunk, deadline, &got);
        if (err != kNoError) {
            port.SetQuietSinceNs(CSeriesPort::NowNs());
            NoteFailed(port, slave);
            port.Step(slave).SetMayStream(true);
            return err;
        }
        if (got == 0) {
            port.SetQuietSinceNs(CSeriesPort::NowNs());
            NoteFailed(port, slave);
            port.Step(slave).SetMayStream(true);
            qCDebug(lcDriveLink) << "no echo of the write to" << Qt::hex << address << Qt::dec << "among" << dropped
                                 << "stream bytes";
            return kTimeout;
        }
        // Out of step, the replies the drive still owed come first: matched as
        // anywhere, they show how late it answers.
        if (!amongStream) {
            size_t scanned = 0;
            ScanReplies(port, slave, chunk, got, &scanned);
        }
        seen.insert(seen.end(), chunk, chunk + got);
        const auto echo = std::search(seen.begin(), seen.end(), request.begin(), request.end());
        if (echo != seen.end()) {
            port.SetQuietSinceNs(CSeriesPort::NowNs());
            NoteAnswered(port, slave);
            port.Step(slave).ForgetCarriedOut();  // answered now: no repeat to spare
            dropped += static_cast<size_t>(echo - seen.begin());
            if (behind != nullptr)
                behind->assign(echo + static_cast<std::ptrdiff_t>(request.size()), seen.end());
            if (dropped != 0)
                qCDebug(lcDriveLink) << "echo found behind" << dropped << "stream bytes";
            return kNoError;
        }
        const size_t exception = FindException(seen, slave, rtu::kWriteSingleRegister);
        if (exception != kNotFound) {
            port.SetQuietSinceNs(CSeriesPort::NowNs());
            NoteAnswered(port, slave);
            const uint8_t code = seen[exception + 2];
            return code != 0 ? uint32_t(code) : uint32_t(kBadReply);
        }
        // Keep the bytes that may still begin the echo.
        const size_t keep = std::min(seen.size(), kEchoBytes - 1);
        dropped += seen.size() - keep;
        seen.erase(seen.begin(), seen.end() - static_cast<std::ptrdiff_t>(keep));
    }
}

int CModbusRTU::StartStream(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value)
{
    const uint32_t err = WriteAmongStream(port, slave, address, value, m_bStreaming, &m_streamHead);
    if (err != kNoError) {
        m_streamHead.clear();
        return Fail(err);
    }
    m_bStreaming = true;
    // The new stream's own stop ends an earlier one too.
    m_bStopPending = false;
    return Succeed();
}

int CModbusRTU::StopStream(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value)
{
    const uint32_t err = WriteAmongStream(port, slave, address, value, m_bStreaming || m_bStopPending);
    if (err != kNoError)
        return Fail(err);
    m_bStreaming = false;
    m_bStopPending = false;
    m_streamHead.clear();
    return Succeed();
}

void CModbusRTU::EndStreamUnheard(unsigned int address, uint32_t value)
{
    m_bStreaming = false;
    m_streamHead.clear();
    m_nStopAddress = address;
    m_nStopValue = value;
    m_bStopPending = true;
}

int CModbusRTU::SendPendingStop(CSeriesPort& port, uint8_t slave)
{
    if (!m_bStopPending || m_bStreaming)
        return Succeed();
    const uint32_t err = WriteAmongStream(port, slave, m_nStopAddress, m_nStopValue, true);
    if (err != kNoError) {
        qCDebug(lcDriveLink) << "the drive still did not take the stream's stop";
        return Fail(err);
    }
    m_bStopPending = false;
    return Succeed();
}

int CModbusRTU::WriteAmidStream(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value)
{
    // A drive that streams hears us while it sends: nothing waits for the stream to end.
    const uint32_t err = WriteAmongStream(port, slave, address, value, m_bStreaming || m_bStopPending);
    return err != kNoError ? Fail(err) : Succeed();
}

uint32_t CModbusRTU::ContinuousSampling(CSeriesPort& port, uint8_t /*slave*/, uint8_t* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return static_cast<uint32_t>(Fail(kInvalidArgument));
    if (!port.IsOpen())
        return static_cast<uint32_t>(Fail(kPortNotOpen));
    if (!m_streamHead.empty()) {
        const size_t n = std::min(m_streamHead.size(), static_cast<size_t>(size));
        std::copy_n(m_streamHead.begin(), n, buffer);
        m_streamHead.erase(m_streamHead.begin(), m_streamHead.begin() + static_cast<std::ptrdiff_t>(n));
        Succeed();
        return static_cast<uint32_t>(n);
    }
    const int baud = port.GetBaud() > 0 ? port.GetBaud() : 9600;
    const int64_t charNs = static_cast<int64_t>(port.BitsPerCharacter()) * 1'000'000'000 / baud;
    // Waiting here (in the poll, not in a loop) keeps an idle stream off the processor.
    const int64_t deadline = CSeriesPort::NowNs() + static_cast<int64_t>(m_nResponseTimeoutMs) * kNsPerMs;
    size_t total = 0;
    uint32_t err = port.ReadSome(buffer, static_cast<size_t>(size), deadline, &total);
    // Then what followed the first bytes, without waiting for more than a character.
    while (err == kNoError && total != 0 && total < static_cast<size_t>(size)) {
        size_t more = 0;
        err = port.ReadSome(buffer + total, static_cast<size_t>(size) - total, CSeriesPort::NowNs() + charNs, &more);
        if (more == 0)
            break;
        total += more;
    }
    if (err != kNoError)
        return static_cast<uint32_t>(Fail(err));
    if (total != 0)
        port.SetQuietSinceNs(CSeriesPort::NowNs());
    Succeed();
    return static_cast<uint32_t>(total);
}
