#include "platform/drivelink/ModbusRTU.h"

#include "platform/drivelink/DriveLinkLog.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/RtuFrame.h"
#include "platform/drivelink/SeriesPort.h"
#include "platform/drivelink/StreamFrames.h"

#include <algorithm>
#include <cstring>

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

// The address every slave hears and none answers.
constexpr uint8_t kBroadcast = 0;

// What a drive that still streams may send before it answers a request: the
// frame it is sending and the one queued behind it.
constexpr size_t kStreamBacklogChars = 2 * stream::kFrameBytes;
// The longest reply to a resync request: 4 registers.
constexpr size_t kResyncReplyChars = 5 + 2 * 4;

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
    const int64_t interByteNs = gapNs + kUsbLatencySlackNs;
    // A slave out of step is first sent a resync request, whose reply may
    // come behind the frames of a stream it did not stop (Resync)...
    const std::vector<uint8_t> resync = rtu::BuildResyncRequest(0, 0);
    const int64_t resyncNs = gapNs
                             + static_cast<int64_t>(resync.size() + kStreamBacklogChars + kResyncReplyChars) * charNs
                             + timeoutNs + kUsbLatencySlackNs;
    // ...then the gap, stray bytes that make the request wait for a quiet
    // line (DropStrayInput), and the exchange's own deadline.
    const int64_t strayNs = static_cast<int64_t>(rtu::kMaxStandardFrame) * charNs + interByteNs + gapNs;
    const int64_t exchangeNs =
        static_cast<int64_t>(requestBytes + replyBytes) * charNs + timeoutNs + kUsbLatencySlackNs;
    return static_cast<int>((resyncNs + gapNs + strayNs + exchangeNs + kNsPerMs - 1) / kNsPerMs);
}

void CModbusRTU::TrimReplyBuffer()
{
    if (m_reply.capacity() > kStandardReplyBuffer) {
        m_reply.resize(kStandardReplyBuffer);
        m_reply.shrink_to_fit();
    }
}

void CModbusRTU::NoteFailed(CSeriesPort& port, uint8_t slave, uint8_t function, unsigned count,
                            const std::vector<uint8_t>* request)
{
    if (slave != kBroadcast)
        port.Step(slave).NoteFailed(function, count, request);
}

void CModbusRTU::NoteFailed(CSeriesPort& port, const std::vector<uint8_t>& request)
{
    if (request[0] != kBroadcast)
        port.Step(request[0]).NoteFailed(request);
}

void CModbusRTU::NoteAnswered(CSeriesPort& port, uint8_t slave)
{
    if (slave != kBroadcast)
        port.Step(slave).NoteAnswered();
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

void CModbusRTU::ScanReplies(CSeriesPort& port, uint8_t slave, const uint8_t* bytes, size_t n, size_t* dropped)
{
    CSlaveStep& step = port.Step(slave);
    m_scan.insert(m_scan.end(), bytes, bytes + n);
    for (;;) {
        const rtu::FoundFrame frame = rtu::FindFrame(m_scan.data(), m_scan.size(), slave);
        if (frame.length == 0)
            break;
        step.Account(m_scan.data() + frame.offset, frame.length, CSeriesPort::NowNs());
        *dropped += frame.offset + frame.length;
        m_scan.erase(m_scan.begin(), m_scan.begin() + static_cast<std::ptrdiff_t>(frame.offset + frame.length));
    }
    // Keep only what may still begin a frame.
    if (m_scan.size() >= rtu::kMaxStandardFrame) {
        const size_t drop = m_scan.size() - (rtu::kMaxStandardFrame - 1);
        *dropped += drop;
        m_scan.erase(m_scan.begin(), m_scan.begin() + static_cast<std::ptrdiff_t>(drop));
    }
}

uint32_t CModbusRTU::Resync(CSeriesPort& port, uint8_t slave, int64_t charNs, const std::vector<uint8_t>& next)
{
    CSlaveStep& step = port.Step(slave);
    m_scan.clear();
    size_t dropped = 0;
    uint8_t chunk[rtu::kMaxStandardFrame];
    const auto caughtUp = [&](int64_t now) {
        port.SetQuietSinceNs(now);
        step.SetMayStream(false);  // a drive that still streams makes the request itself fail
        qCDebug(lcDriveLink) << "slave" << slave << "back in step after" << dropped + m_scan.size() << "bytes;"
                             << step.OwedTotal() << "resync replies may still come";
        return uint32_t(kNoError);
    };

    // What came since: the late replies to what was sent before, which may
    // show already that the slave has answered the request that failed.
    size_t got = 0;
    uint32_t err = port.ReadSome(chunk, sizeof chunk, 0, &got);
    while (err == kNoError && got != 0) {
        ScanReplies(port, slave, chunk, got, &dropped);
        err = port.ReadSome(chunk, sizeof chunk, 0, &got);
    }
    if (err != kNoError)
        return err;
    if (step.Ready(next, CSeriesPort::NowNs()))
        return caughtUp(CSeriesPort::NowNs());

    // One deadline, as for any request; a drive that may still stream
    // answers behind the frames it is sending.
    const int64_t timeoutNs = static_cast<int64_t>(m_nResponseTimeoutMs.load()) * kNsPerMs;
    const int64_t requestLineNs = static_cast<int64_t>(rtu::BuildResyncRequest(0, 0).size()) * charNs;
    const size_t backlog = step.MayStream() ? kStreamBacklogChars : 0;
    const int64_t replySpanNs = requestLineNs + timeoutNs
                                + static_cast<int64_t>(backlog + kResyncReplyChars) * charNs + kUsbLatencySlackNs;
    const int64_t listenNs = charNs * kGapCharsTimes2 / 2 + replySpanNs;
    const int64_t now = CSeriesPort::NowNs();
    const CSlaveStep::Move move = step.NextMove(slave, next, now, listenNs);
    int64_t deadline = move.untilNs;
    if (move.what == CSlaveStep::Move::Await) {
        qCDebug(lcDriveLink) << "slave" << slave << "may still answer what it was sent: awaited";
    } else if (move.what == CSlaveStep::Move::ReadItself) {
        qCDebug(lcDriveLink) << "slave" << slave << "answers no resync request or probe: the read itself goes";
        return caughtUp(now);
    } else {
        AwaitGap(port, charNs);
        err = port.WriteAll(move.request.data(), move.request.size(),
                            CSeriesPort::NowNs() + requestLineNs + timeoutNs);
        // A write that failed half-way may still have reached the slave.
        const int64_t sentNs = CSeriesPort::NowNs();
        step.NoteResyncSent(move.kind, move.request, sentNs, replySpanNs);
        deadline = sentNs + replySpanNs;
        if (err != kNoError) {
            port.SetQuietSinceNs(sentNs);
            return err;
        }
    }
    const int64_t interByteNs = charNs * kGapCharsTimes2 / 2 + kUsbLatencySlackNs;
    int64_t endNs = deadline;
    for (;;) {
        err = port.ReadSome(chunk, sizeof chunk, endNs, &got);
        const int64_t at = CSeriesPort::NowNs();
        if (err != kNoError) {
            port.SetQuietSinceNs(at);
            return err;
        }
        if (got == 0) {
            if (step.Ready(next, at))
                return caughtUp(at);
            port.SetQuietSinceNs(at);
            qCDebug(lcDriveLink) << "slave" << slave << "did not answer the resync request;" << dropped + m_scan.size()
                                 << "bytes dropped";
            return kTimeout;
        }
        ScanReplies(port, slave, chunk, got, &dropped);
        if (step.Ready(next, at)) {
            if (step.OwedTotal() == 0)
                return caughtUp(at);
            // Caught up. The replies still owed come next if at all: they
            // are awaited while the line carries bytes, so the request does
            // not meet them on the way.
            endNs = std::min(deadline, at + interByteNs);
        } else if (!step.IsOutOfStep()) {
            // Caught up, and the slave is still answering the round's other
            // resync requests: awaited until they are due.
            endNs = std::min(deadline, std::max(at + interByteNs, step.OwedByNs()));
        }
    }
}

int64_t CModbusRTU::EchoDueNs(CSeriesPort& port, uint8_t slave) const
{
    // The slave answers in order: the echo comes once it has answered what
    // it may still be answering, within the response time-out after that.
    const int64_t due = port.Step(slave).OwedDueNs();
    return due != 0 ? due + static_cast<int64_t>(m_nResponseTimeoutMs.load()) * kNsPerMs : 0;
}

uint32_t CModbusRTU::AwaitTurn(CSeriesPort& port, uint8_t slave, int64_t charNs, const std::vector<uint8_t>& next,
                               bool atOnce)
{
    // After a failure the slave's reply may still be on its way, however
    // late: it must never meet this request. Replies that only the link's
    // resync requests get show when the slave has caught up. A late reply
    // from another slave carries its own address, which this request's check
    // refuses, so a request elsewhere (the port search's next address) goes
    // out at once.
    // A write goes at once (the emergency stop among them): no reply that may
    // still come passes for its echo, which is awaited behind them (Exchange).
    if (slave != kBroadcast && !port.Step(slave).Ready(next, CSeriesPort::NowNs())
        && !port.Step(slave).WriteGoesAtOnce(next, atOnce)) {
        const uint32_t err = Resync(port, slave, charNs, next);
        if (err != kNoError)
            return err;
    }
    AwaitGap(port, charNs);
    return kNoError;
}

size_t CModbusRTU::DropStrayInput(CSeriesPort& port, uint8_t slave, int64_t charNs)
{
    uint8_t chunk[rtu::kMaxStandardFrame];
    size_t got = 0;
    if (port.ReadSome(chunk, sizeof chunk, 0, &got) != kNoError || got == 0)
        return 0;
    // Bytes on a line that was counted quiet: noise, a copy of the last
    // reply, a late reply to a resync request. Taken for this request's reply
    // they could pass every check. More of them may be on the way: the request
    // waits until the line has been quiet as long as two bytes of one frame
    // may lie apart (one longest frame at most), so it does not talk over a
    // frame; what comes of one after that is dropped ahead of the reply.
    m_scan.clear();
    size_t dropped = 0;
    const int64_t interByteNs = charNs * kGapCharsTimes2 / 2 + kUsbLatencySlackNs;
    int64_t lastByteNs = CSeriesPort::NowNs();
    const int64_t capNs = lastByteNs + static_cast<int64_t>(rtu::kMaxStandardFrame) * charNs + interByteNs;
    while (got != 0) {
        ScanReplies(port, slave, chunk, got, &dropped);
        if (lastByteNs >= capNs || port.ReadSome(chunk, sizeof chunk, std::min(lastByteNs + interByteNs, capNs), &got) != kNoError)
            break;
        if (got != 0)
            lastByteNs = CSeriesPort::NowNs();
    }
    const size_t due = rtu::FrameRemainder(m_scan.data(), m_scan.size(), slave);
    qCDebug(lcDriveLink) << "dropped" << dropped + m_scan.size() << "stray bytes before the request;" << due
                         << "more of a frame that began are due";
    port.SetQuietSinceNs(lastByteNs);
    AwaitGap(port, charNs);
    return due;
}

uint32_t CModbusRTU::Broadcast(CSeriesPort& port, const std::vector<uint8_t>& request, int64_t charNs)
{
    // Every slave carries out a broadcast and none answers: only a write
    // makes sense, nothing is waited for but the time the slaves take to
    // carry it out, and no slave can be out of step for it.
    const uint8_t function = request[1];
    if (function != rtu::kWriteSingleRegister && function != rtu::kWriteMultipleRegisters)
        return kInvalidArgument;
    AwaitGap(port, charNs);
    DropStrayInput(port, kBroadcast, charNs);
    const int64_t timeoutNs = static_cast<int64_t>(m_nResponseTimeoutMs.load()) * kNsPerMs;
    const int64_t requestLineNs = static_cast<int64_t>(request.size()) * charNs;
    const int64_t sentNs = CSeriesPort::NowNs();
    ++m_nRequestsSent;
    const uint32_t err = port.WriteAll(request.data(), request.size(), sentNs + requestLineNs + timeoutNs);
    if (err != kNoError) {
        port.SetQuietSinceNs(CSeriesPort::NowNs());
        return err;
    }
    // The turnaround delay: the slaves are given the time they have to answer
    // any request before the next one goes out.
    const int64_t turnaroundNs = std::max(CSeriesPort::NowNs(), sentNs + requestLineNs + timeoutNs);
    CSeriesPort::SleepUntilNs(turnaroundNs);
    port.SetQuietSinceNs(turnaroundNs);
    return kNoError;
}

uint32_t CModbusRTU::Exchange(CSeriesPort& port, const std::vector<uint8_t>& request,
                              const ReplyLengthFn* customLength, size_t* replyLength)
{
    const bool repeat = m_bRepeat;
    m_bRepeat = false;
    const bool atOnce = TakeAtOnce();
    m_bCarriedOutBefore = false;
    // A streaming drive fills the line unasked: the reply would be lost among its bytes.
    if (m_bStreaming)
        return kStreamRunning;
    if (!port.IsOpen())
        return kPortNotOpen;
    const int64_t charNs = CharNs(port);
    const int64_t timeoutNs = static_cast<int64_t>(m_nResponseTimeoutMs.load()) * kNsPerMs;

    const uint8_t slave = request[0];
    if (slave == kBroadcast)
        return Broadcast(port, request, charNs);
    // A failure here sent nothing of this request; the slave stays out of step.
    uint32_t err = AwaitTurn(port, slave, charNs, request, atOnce);
    if (err != kNoError)
        return err;
    CSlaveStep& step = port.Step(slave);
    // What came since (the late echo of a write that went without a resync
    // first among it) is matched before the request goes.
    size_t skip = DropStrayInput(port, slave, charNs);
    // The caller repeats a write whose answer was lost, and its echo has
    // come since: the slave carried it out, and it is not sent again. Only
    // a byte-identical repeat: another write may share its length and CRC.
    // The very write going out again takes the echo; any other request
    // leaves it known (asked on a copy), for a start whose read-back met it
    // while other threads wrote (CDriveIo::TakeLateEcho).
    const bool isWrite = request[1] == rtu::kWriteSingleRegister || request[1] == rtu::kWriteMultipleRegisters;
    const bool done = isWrite && CSlaveStep(step).TakeCarriedOut(request) && step.TakeCarriedOut(request);
    if (repeat && isWrite && done && customLength == nullptr) {
        qCDebug(lcDriveLink) << "slave" << slave << "echoed the write late: it is not sent again";
        m_bCarriedOutBefore = true;
        *replyLength = 0;
        return kNoError;
    }
    m_skipped.clear();

    // A write that went while the slave may still answer what was sent
    // before: its echo comes behind those replies, as late as the slave
    // answers them, and whatever of them arrives first is not its reply.
    // One that must not wait gives up at its own time-out: the caller's
    // next try goes at once instead.
    const bool behind = isWrite && step.WriteGoesBehindReplies();
    const int64_t dueNs = behind && !atOnce ? EchoDueNs(port, slave) : 0;
    const int64_t requestLineNs = static_cast<int64_t>(request.size()) * charNs;
    step.NoteSent(request, CSeriesPort::NowNs());
    const int64_t writeNs = CSeriesPort::NowNs();
    err = port.WriteAll(request.data(), request.size(), CSeriesPort::NowNs() + requestLineNs + timeoutNs);
    // On the wire once the port took every byte: a request cut short (the
    // port lost or full before its end) never passes the slave's CRC, so the
    // caller may say it was not sent, and a start is known not to have run.
    if (err == kNoError)
        ++m_nRequestsSent;
    if (err != kNoError) {
        port.SetQuietSinceNs(CSeriesPort::NowNs());
        NoteFailed(port, request);
        return err;
    }

    size_t received = 0;
    size_t expected = 0;
    int64_t lastByteNs = 0;
    // write() returns once the bytes are queued; the request still takes its
    // line time before the slave can start to answer, after the rest of a
    // frame that began before it.
    int64_t firstByteNs = CSeriesPort::NowNs() + requestLineNs + timeoutNs + static_cast<int64_t>(skip) * charNs;
    if (dueNs != 0)
        firstByteNs = std::max(firstByteNs, dueNs);
    // A slave answers once it has heard the whole request: on a line with
    // line time its reply cannot begin before the request's line time has
    // passed since write() was called, and a frame that begins sooner (a
    // copy of an earlier reply the line repeated) is not the reply. 90 % of
    // it: an adapter's baud rate may be a few per cent fast, and the reply's
    // own first character takes one more character before it arrives.
    const int64_t earliestNs = port.IsTimedLine() ? writeNs + requestLineNs * 9 / 10 : 0;
    // An exception that a resync request still owed may have sent instead of this request.
    uint32_t owedException = 0;
    for (;;) {
        err = Receive(port, request, customLength, charNs, firstByteNs, earliestNs, &skip, &received, &expected,
                      &lastByteNs);
        if (err != kNoError || expected == 0 || received < expected)
            break;
        if (!step.IsOwedReply(m_reply.data(), expected)
            && !(behind && step.AheadOfWriteReply(request, m_reply.data(), expected)))
            break;
        // A reply to a resync request ahead of this request's: dropped, and
        // the reply is awaited behind it.
        if (m_reply[1] == (request[1] | rtu::kExceptionBit))
            owedException = m_reply[2];
        step.Account(m_reply.data(), expected, CSeriesPort::NowNs());
        firstByteNs += static_cast<int64_t>(expected) * charNs;
        std::memmove(m_reply.data(), m_reply.data() + expected, received - expected);
        received -= expected;
        expected = 0;
    }
    if (err == kNoError && !m_skipped.empty() && (received == 0 || (expected != 0 && received < expected)))
        FindReplyInSkipped(port, request, &received, &expected);
    bool answered = false;
    if (err == kNoError) {
        if (received == 0)
            err = owedException != 0 ? owedException : uint32_t(kTimeout);
        else if (received < rtu::kMinReplyLength)
            err = kShortFrame;
        // A frame that broke off after its first bytes is an answer that did
        // not arrive, not a damaged one: the slave (or the line) stopped talking.
        else if (expected != 0 && received < expected)
            err = kTimeout;
        else {
            // A frame whose length we could not tell (an unknown function code)
            // is taken as whatever came before the silence.
            err = rtu::CheckReply(request.data(), request.size(), m_reply.data(), expected != 0 ? expected : received);
            answered = !LeavesLineDirty(err);
        }
    }
    port.SetQuietSinceNs(received != 0 ? lastByteNs : CSeriesPort::NowNs());
    if (answered)
        NoteAnswered(port, slave);
    else {
        NoteFailed(port, request);
    }
    if (err == kNoError)
        *replyLength = expected != 0 ? expected : received;
    return err;
}

void CModbusRTU::FindReplyInSkipped(CSeriesPort& port, const std::vector<uint8_t>& request, size_t* received,
                                    size_t* expected)
{
    CSlaveStep& step = port.Step(request[0]);
    // What looked like the start of a frame before the request (a stray byte
    // equal to the slave address, noise such as 01 03 FA) had the bytes after
    // it dropped as its rest: the reply may be among them. A frame there that
    // checks as this request's reply is taken; replies still owed to resync
    // requests ahead of it are accounted for as anywhere else.
    std::vector<uint8_t> bytes = std::move(m_skipped);
    m_skipped.clear();
    bytes.insert(bytes.end(), m_reply.begin(), m_reply.begin() + static_cast<std::ptrdiff_t>(*received));
    const uint8_t slave = request[0];
    size_t at = 0;
    while (at < bytes.size()) {
        const rtu::FoundFrame found = rtu::FindFrame(bytes.data() + at, bytes.size() - at, slave);
        if (found.length == 0)
            return;
        const uint8_t* frame = bytes.data() + at + found.offset;
        if (step.IsOwedReply(frame, found.length)) {
            step.Account(frame, found.length, CSeriesPort::NowNs());
            at += found.offset + found.length;
            continue;
        }
        if (found.length <= m_reply.size()
            && !LeavesLineDirty(rtu::CheckReply(request.data(), request.size(), frame, found.length))) {
            std::memcpy(m_reply.data(), frame, found.length);
            *received = *expected = found.length;
            qCDebug(lcDriveLink) << "reply found among the bytes dropped as the rest of an earlier frame";
            return;
        }
        at += found.offset + 1;
    }
}

uint32_t CModbusRTU::Receive(CSeriesPort& port, const std::vector<uint8_t>& request,
                             const ReplyLengthFn* customLength, int64_t charNs, int64_t firstByteNs,
                             int64_t earliestNs, size_t* skip, size_t* received, size_t* expected, int64_t* lastByteNs)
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

    uint8_t* buf = m_reply.data();
    // The frame's length from its first bytes, once they tell it.
    const auto tellLength = [&]() -> uint32_t {
        if (*expected != 0 || *received == 0)
            return kNoError;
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
        return kNoError;
    };
    uint32_t err = tellLength();
    if (err != kNoError)
        return err;
    // Bytes ahead of the reply that begin no frame (a byte the line puts on
    // the bus as the slave's transmitter turns on, noise) are dropped, and
    // the frame behind them is taken whole, within the same deadline: once
    // the head of what came fails its CRC, at the first later byte that may
    // begin the reply or begins a whole frame of the slave; at the silence,
    // only at a whole frame. True when some were dropped.
    const auto dropNoise = [&](bool wholeOnly) {
        for (size_t at = 1; at < *received; ++at) {
            if (buf[at] != request[0])
                continue;
            const size_t n = *received - at;
            const size_t length = customLength != nullptr && n >= 2 && buf[at + 1] == function
                                      ? (*customLength)(buf + at, n)
                                      : rtu::ReplyLength(buf + at, n);
            const bool whole = length >= rtu::kMinReplyLength && length <= n;
            if (whole ? !rtu::CrcMatches(buf + at, length)
                      : wholeOnly || !rtu::MayBeginReply(request.data(), request.size(), buf + at, n))
                continue;
            qCDebug(lcDriveLink) << "dropped" << at << "bytes of noise ahead of the reply";
            std::memmove(buf, buf + at, n);
            *received = n;
            *expected = 0;
            return true;
        }
        return false;
    };
    int64_t deadline = *received != 0 ? std::min(*lastByteNs + interByteNs, endNs) : firstByteNs;
    // Bytes came before earliestNs: the frame they begin is in m_scan, and
    // all of them in earlyBytes, with the rest of that frame once it came.
    bool early = false;
    bool earlyRest = false;
    std::vector<uint8_t> earlyBytes;
    // True when a frame among earlyBytes checks as the request's reply.
    const auto earlyAnswer = [&]() {
        for (size_t at = 0; at < earlyBytes.size();) {
            const rtu::FoundFrame found = rtu::FindFrame(earlyBytes.data() + at, earlyBytes.size() - at, request[0]);
            if (found.length == 0)
                return false;
            if (!LeavesLineDirty(rtu::CheckReply(request.data(), request.size(),
                                                 earlyBytes.data() + at + found.offset, found.length)))
                return true;
            at += found.offset + 1;
        }
        return false;
    };
    for (;;) {
        if (*expected != 0 && *received >= *expected) {
            if (rtu::CrcMatches(buf, *expected) || !dropNoise(false))
                return kNoError;
            if ((err = tellLength()) != kNoError)
                return err;
            continue;
        }
        if (*expected == 0 && *received == m_reply.size())
            return kNoError;  // a foreign frame that fills the buffer: judge what we have
        const size_t room = (*expected != 0 ? *expected : m_reply.size()) - *received;
        size_t got = 0;
        err = port.ReadSome(buf + *received, room, deadline, &got);
        if (err != kNoError)
            return err;
        if (got == 0) {
            if (*received != 0 && dropNoise(true)) {
                if ((err = tellLength()) != kNoError)
                    return err;
                continue;
            }
            // Silence past the deadline. When nothing came but a frame that
            // checks as the reply and came too soon, the port has no line
            // time after all (a virtual port Open did not recognise): the
            // guard is off for it from now on, so it fails one exchange and
            // no more. This one still fails: the frame may as well be a copy
            // of an earlier reply whose original was lost.
            if (*received == 0 && earlyAnswer()) {
                port.SetTimedLine(false);
                qCWarning(lcDriveLink) << port.GetDevicePath()
                                       << "answers sooner than its line time: taken as a port without one";
            }
            return kNoError;
        }
        *lastByteNs = CSeriesPort::NowNs();
        if (early && *lastByteNs >= earliestNs) {
            // What is still to come of the frame that began too soon is
            // dropped like the rest of one that began before the request.
            early = false;
            *skip = rtu::FrameRemainder(m_scan.data(), m_scan.size(), request[0]);
            earlyRest = *skip != 0;
            qCDebug(lcDriveLink) << "dropped" << earlyBytes.size() << "bytes that came before the request's line time;"
                                 << *skip << "more of their frame are due";
        }
        if (*skip != 0) {
            // The rest of a frame that began before the request went out.
            const size_t drop = std::min(*skip, got);
            m_skipped.insert(m_skipped.end(), buf + *received, buf + *received + drop);
            if (earlyRest) {
                // Judged together with the bytes that came too soon: the
                // frame they make is matched as theirs, and tells a port
                // that answers sooner than its line time.
                earlyBytes.insert(earlyBytes.end(), buf + *received, buf + *received + drop);
                size_t dropped = 0;
                ScanReplies(port, request[0], buf + *received, drop, &dropped);
            }
            std::memmove(buf + *received, buf + *received + drop, got - drop);
            got -= drop;
            *skip -= drop;
            earlyRest = earlyRest && *skip != 0;
            if (got == 0 && *received == 0) {
                deadline = std::max(firstByteNs, *lastByteNs + interByteNs);
                continue;
            }
        }
        if (*received == 0 && *lastByteNs < earliestNs) {
            // No slave can have begun to answer yet. Matched to the replies
            // that may still come, as stray bytes before a request are; never
            // taken for this request's reply. The master stamps a byte no
            // earlier than it arrived, so a reply is never dropped.
            if (!early)
                m_scan.clear();
            early = true;
            earlyBytes.insert(earlyBytes.end(), buf, buf + got);
            size_t dropped = 0;
            ScanReplies(port, request[0], buf, got, &dropped);
            deadline = std::max(firstByteNs, *lastByteNs + interByteNs);
            continue;
        }
        *received += got;
        err = tellLength();
        if (err != kNoError)
            return err;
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
    if (replyPdu == nullptr || !replyLength || pdu.empty())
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
