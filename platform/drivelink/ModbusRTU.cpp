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

// The requests that bring a slave back in step, by kind: the two resync
// requests (3 and 4 registers from 0x0100), then the probes, reads of 1 and
// 2 registers (from 0x0100, else where the slave was last asked to read),
// for a slave that answers neither resync request (a stack that reads at
// most two registers, or has no 0x0100). A probe's reply has the shape of
// the program's own reads, so a probe never reads as many registers as the
// failed read, nor as any probe still owed (ChooseKind, Ready).
constexpr int kKinds = 4;
constexpr unsigned kKindCounts[kKinds] = {3, 4, 1, 2};

// Bits of the two resync kinds, which no read of the program can answer.
constexpr uint8_t kResyncKindBits = (1u << rtu::kResyncKinds) - 1;

bool IsProbe(int kind)
{
    return kind >= rtu::kResyncKinds;
}

// The kind whose reply carries count registers, or -1.
int KindOfCount(unsigned count)
{
    for (int kind = 0; kind < kKinds; ++kind) {
        if (kKindCounts[kind] == count)
            return kind;
    }
    return -1;
}

constexpr int64_t kResyncPatienceNs = CModbusRTU::kResyncPatienceMs * int64_t(1'000'000);

int64_t CharNs(int baud, int bitsPerChar)
{
    return static_cast<int64_t>(bitsPerChar) * 1'000'000'000 / (baud > 0 ? baud : 9600);
}

int64_t CharNs(const CSeriesPort& port)
{
    return CharNs(port.GetBaud(), port.BitsPerCharacter());
}

using SlaveStep = CSeriesPort::SlaveStep;

// The register count of a 0x03 read request, else 0.
unsigned ReadCount(const std::vector<uint8_t>& request)
{
    return request.size() == 8 && request[1] == rtu::kReadHoldingRegisters ? rtu::Word(request.data() + 4) : 0;
}

// The request of a kind: a resync request, or a probe: of 0x0100 while the
// slave has not left one there unanswered, else of the register the next
// request reads, else of the one last read.
std::vector<uint8_t> KindRequest(const SlaveStep& step, uint8_t slave, int kind, const std::vector<uint8_t>& next)
{
    if (!IsProbe(kind))
        return rtu::BuildResyncRequest(slave, kind);
    unsigned address = rtu::kResyncRegister;
    if (step.probeSilentAt0100 && ReadCount(next) != 0)
        address = rtu::Word(next.data() + 2);
    else if (step.probeSilentAt0100 && step.hasProbeAddress)
        address = step.probeAddress;
    address = std::min(address, 0x10000u - kKindCounts[kind]);
    return rtu::BuildReadHoldingRegisters(slave, static_cast<uint16_t>(address), kKindCounts[kind]);
}

// A write, or (empty) a request known to be one that no resync reply can pass.
bool IsWrite(const std::vector<uint8_t>& request)
{
    return request.size() < 2 || request[1] == rtu::kWriteSingleRegister
           || request[1] == rtu::kWriteMultipleRegisters;
}

// How long after it went out a resync request may still be answered: its
// deadline's span, or as long as the slave took to answer one lately (at
// most the patience), with half as much again for the line's jitter.
int64_t AnswerWindowNs(const SlaveStep& step, int64_t spanNs)
{
    const int64_t learned = std::min(step.answerNs, kResyncPatienceNs);
    return std::max(spanNs, learned + learned / 2 + kUsbLatencySlackNs);
}

// A new round: nothing sent since the pending request failed.
void ForgetRound(SlaveStep& step)
{
    step.roundSentNs = 0;
    std::fill(std::begin(step.kindSent), std::end(step.kindSent), 0u);
}

uint8_t KindBit(int kind)
{
    return static_cast<uint8_t>(1u << kind);
}

// How long after it went out the round's last resync request may still be
// answered.
int64_t RoundWindowNs(const SlaveStep& step)
{
    return AnswerWindowNs(step, step.roundSpanNs);
}

// The slave answered: a kind it has answered with its registers before and
// left unanswered since (an outage, a damaged reply) is asked again.
void HeardFrom(SlaveStep& step)
{
    step.readItselfSent = false;
    step.silentKinds &= static_cast<uint8_t>(~step.answeredKinds);
}

using KindCounts = uint32_t[kKinds];

uint32_t Total(const KindCounts& counts)
{
    uint32_t total = 0;
    for (const uint32_t n : counts)
        total += n;
    return total;
}

// Bit k for each kind k counted.
uint8_t KindsOf(const KindCounts& counts)
{
    uint8_t kinds = 0;
    for (int kind = 0; kind < kKinds; ++kind) {
        if (counts[kind] != 0)
            kinds |= KindBit(kind);
    }
    return kinds;
}

uint32_t OwedTotal(const SlaveStep& step)
{
    return Total(step.owedOf);
}

uint8_t OwedKinds(const SlaveStep& step)
{
    return KindsOf(step.owedOf);
}

// Resync requests sent since the pending request failed; none once one is
// answered (ClearPending), so each kind sent is still owed by the round.
uint32_t RoundSent(const SlaveStep& step)
{
    return Total(step.kindSent);
}

bool IsOwed(const SlaveStep& step, int kind)
{
    return kind >= 0 && step.owedOf[kind] != 0;
}

void ForgetOwed(SlaveStep& step)
{
    std::fill(std::begin(step.owedOf), std::end(step.owedOf), 0u);
}

// The failed request is accounted for, and with it everything sent before it;
// the resync requests sent since are owed now, their replies may still come.
void ClearPending(SlaveStep& step)
{
    step.outOfStep = false;
    step.pendingFunction = 0;
    step.pendingCount = 0;
    step.pendingWrite = false;
    step.pendingRequest.clear();
    std::copy(std::begin(step.kindSent), std::end(step.kindSent), std::begin(step.owedOf));
    step.owedByNs = RoundSent(step) != 0 ? step.roundSentNs + RoundWindowNs(step) : 0;
    ForgetRound(step);
    HeardFrom(step);
}

// True when frame is the echo of the failed write: its address and value,
// or address and count.
bool EchoesPendingWrite(const SlaveStep& step, const uint8_t* frame, size_t length)
{
    return step.pendingWrite && length == 8 && step.pendingRequest.size() >= 8 && frame[1] == step.pendingFunction
           && std::memcmp(frame + 2, step.pendingRequest.data() + 2, 4) == 0;
}

// True when a write may go out while replies may still come, without a
// resync first: no reply of what is owed or pending can pass its check.
// Replies to reads (resync requests and probes among them) and to other
// functions cannot. An echo of 0x06 repeats address and value, so only the
// very same write's echo passes, and that one shows the same as its own.
// An echo of 0x10 repeats address and count only: a failed 0x10 to the same
// registers with other values (or a failed request not known) could pass,
// and then the write takes the resync as a read does.
bool WriteGoesAtOnce(const SlaveStep& step, const std::vector<uint8_t>& request)
{
    if (request.size() < 8)
        return false;
    // The repeat of the very write that failed: its late echo, should it
    // come first, shows it carried out, and it is not sent again. The first
    // try went at once.
    if (step.outOfStep && step.pendingWrite && step.pendingRequest == request)
        return false;
    if (request[1] == rtu::kWriteSingleRegister)
        return true;
    if (request[1] != rtu::kWriteMultipleRegisters)
        return false;
    if (!step.outOfStep)
        return true;
    if (step.pendingFunction == 0)
        return false;
    return step.pendingFunction != rtu::kWriteMultipleRegisters || step.pendingRequest == request
           || std::memcmp(step.pendingRequest.data() + 2, request.data() + 2, 4) != 0;
}

// Until when the replies of resync requests the slave may still be
// answering can come, as late as it answered lately; 0 when none.
int64_t OwedDueNs(const SlaveStep& step)
{
    int64_t due = OwedTotal(step) != 0 ? step.owedByNs : 0;
    if (RoundSent(step) != 0)
        due = std::max(due, step.roundSentNs + RoundWindowNs(step));
    return due;
}

// True when resync requests of these kinds may have got this exception: any
// but a refusal (codes 1 to 3, which are about the request, not the moment)
// of a kind the slave has answered with its registers. A probe may always
// have got one: it reads wherever the program last read.
bool MayBeRefused(const SlaveStep& step, uint8_t kinds, uint8_t code)
{
    return code > 3 || (kinds & ~step.answeredKinds) != 0;
}

// The first of these kinds whose request may have got this exception, or -1.
int RefusedKind(const SlaveStep& step, uint8_t kinds, uint8_t code)
{
    for (int kind = 0; kind < kKinds; ++kind) {
        if ((kinds & KindBit(kind)) && MayBeRefused(step, KindBit(kind), code))
            return kind;
    }
    return -1;
}

// A complete frame (sound CRC) from the slave, matched to the earliest
// request that can have sent it: resync requests owed, then the failed
// request, then the resync requests sent since it failed. A slave answers in
// order (or drops what it could not hear), so the match accounts for that
// request and everything before it. An exception to 0x03 may answer a resync
// request or a read, so it goes to the earliest of them. A frame that fits
// none is noise and accounts for nothing; so is a read reply of the failed
// request's shape, which a copy of an earlier reply could be as well.
void Account(SlaveStep& step, const uint8_t* frame, size_t length)
{
    const uint8_t function = frame[1];
    if (function == rtu::kReadHoldingRegisters) {
        const unsigned count = length == 5u + frame[2] && frame[2] % 2 == 0 ? frame[2] / 2u : 0;
        const int kind = KindOfCount(count);
        if (IsOwed(step, kind)) {
            // The last of its kind sent, none since: it tells how late the slave answers too.
            if (step.owedOf[kind] == 1 && step.kindSent[kind] == 0 && !IsProbe(kind))
                step.answerNs = std::max(step.answerNs, CSeriesPort::NowNs() - step.kindSentNs[kind]);
            --step.owedOf[kind];
            HeardFrom(step);
        } else if (kind >= 0 && step.kindSent[kind] != 0) {
            // The only request of its kind in the round: how long the slave
            // takes to answer, which tells how long the others may take.
            if (step.kindSent[kind] == 1)
                step.answerNs = CSeriesPort::NowNs() - step.kindSentNs[kind];
            --step.kindSent[kind];
            ClearPending(step);
        } else {
            return;
        }
        if (IsProbe(kind))
            step.probeSilentElsewhere = false;
        // No read of the program takes three or four registers: the slave has these.
        if (!IsProbe(kind)) {
            step.answeredKinds |= KindBit(kind);
            step.silentKinds &= static_cast<uint8_t>(~KindBit(kind));
            step.probeSilentAt0100 = false;
        }
        return;
    }
    if (function == (rtu::kReadHoldingRegisters | rtu::kExceptionBit)) {
        const uint8_t code = frame[2];
        const int owed = RefusedKind(step, OwedKinds(step), code);
        // Of the round's requests, a resync request takes it before the
        // failed read: its own reply, should the exception be the read's,
        // can pass for no read (it costs a read once), and the read need
        // not wait for a reply that already came. Not a probe: its reply
        // would pass for a read's.
        const int resync = RefusedKind(step, KindsOf(step.kindSent) & kResyncKindBits, code);
        if (owed >= 0) {
            --step.owedOf[owed];
            HeardFrom(step);
        } else if (resync >= 0) {
            --step.kindSent[resync];
            ClearPending(step);
        } else if (step.outOfStep && step.pendingFunction == rtu::kReadHoldingRegisters) {
            ClearPending(step);
        } else if (const int sent = RefusedKind(step, KindsOf(step.kindSent), code); sent >= 0) {
            --step.kindSent[sent];
            ClearPending(step);
        }
        return;
    }
    // No resync request gets a reply with another function code: it can only
    // be the failed request's own.
    if (step.outOfStep && step.pendingFunction != 0
        && static_cast<uint8_t>(function & ~rtu::kExceptionBit) == step.pendingFunction) {
        // The echo of a failed write: the slave carried it out. An echo of
        // 0x06 that is not the failed write's answers an earlier one.
        const bool done = EchoesPendingWrite(step, frame, length);
        if (!done && function == rtu::kWriteSingleRegister && step.pendingWrite)
            return;
        std::vector<uint8_t> write = std::move(step.pendingRequest);
        ClearPending(step);
        if (done) {
            step.writeDone = true;
            step.doneRequest = std::move(write);
        }
    }
}

// True when a reply to a resync request still owed can be this frame: one of
// the owed kinds, or an exception to 0x03.
bool IsOwedReply(const SlaveStep& step, const uint8_t* frame, size_t length)
{
    if (OwedTotal(step) == 0 || length < rtu::kMinReplyLength || !rtu::CrcMatches(frame, length))
        return false;
    if (frame[1] == (rtu::kReadHoldingRegisters | rtu::kExceptionBit))
        return length == rtu::kMinReplyLength && RefusedKind(step, OwedKinds(step), frame[2]) >= 0;
    if (frame[1] != rtu::kReadHoldingRegisters || length != 5u + frame[2] || frame[2] % 2 != 0)
        return false;
    return IsOwed(step, KindOfCount(frame[2] / 2u));
}

// True when frame, complete, cannot be the reply to this write that went
// while replies may still come (WriteGoesAtOnce): a reply to a read or to
// another function, or another write's echo. An exception to this function
// that a failed write with other bytes (or a failed request not known) may
// have got is taken for theirs, and the write's own reply awaited behind it.
bool AheadOfWriteReply(const SlaveStep& step, const std::vector<uint8_t>& request, const uint8_t* frame,
                       size_t length)
{
    if (length < rtu::kMinReplyLength || frame[0] != request[0] || !rtu::CrcMatches(frame, length))
        return false;
    const uint8_t function = static_cast<uint8_t>(frame[1] & ~rtu::kExceptionBit);
    if (function != request[1])
        return true;
    if (frame[1] & rtu::kExceptionBit)
        return step.outOfStep
               && (step.pendingFunction == 0 || (step.pendingFunction == function && step.pendingRequest != request));
    return length == 8 && request.size() >= 8 && std::memcmp(frame + 2, request.data() + 2, 4) != 0;
}

// The request may go out: no request of ours whose reply may still come can
// give a reply that passes its check. The failed request's could; a resync
// request's or a probe's only when the request reads as many registers.
// And a read waits while the slave, as fast as it answers, is still busy
// with the resync requests of the round it caught up in: it would answer
// the read behind them, too late. A write goes (the emergency stop among
// them): its echo cannot pass for theirs, nor theirs for it.
bool Ready(const SlaveStep& step, const std::vector<uint8_t>& next, int64_t now)
{
    if (step.outOfStep)
        return false;
    if (OwedTotal(step) == 0)
        return true;
    if (IsOwed(step, KindOfCount(ReadCount(next))))
        return false;
    return IsWrite(next) || now >= step.owedByNs;
}

// True when the next request, a read, may go itself instead of a probe:
// the slave left every resync kind and the probes, at 0x0100 and where the
// program reads, unanswered, and no reply of the read's shape can still
// come: none was asked for in the round, and the last request of that shape
// went out longer ago than the slave was seen to answer late, plus twice
// the patience (a drive that answers everything about the patience late must
// not meet it). A slave that answers nothing of any other shape (a stack that
// reads one register at a time) is reached again that way. Once, until the
// slave answers anything: one that leaves the read itself unanswered too is
// away or slower than that, and its late reply could meet the next one.
bool ReadItselfMayGo(const SlaveStep& step, const std::vector<uint8_t>& next, int64_t now)
{
    const int shape = KindOfCount(ReadCount(next));
    if (shape < 0 || !IsProbe(shape) || step.kindSent[shape] != 0)
        return false;
    if ((step.silentKinds & kResyncKindBits) != kResyncKindBits || !step.probeSilentAt0100
        || !step.probeSilentElsewhere || step.readItselfSent)
        return false;
    return now >= step.shapeSentNs[shape] + step.answerNs + 2 * kResyncPatienceNs;
}

// Everything sent to the slave before is taken as dropped: it is in step,
// without having answered anything.
void TakeInStep(SlaveStep& step)
{
    step.outOfStep = false;
    step.pendingFunction = 0;
    step.pendingCount = 0;
    step.pendingWrite = false;
    step.pendingRequest.clear();
    ForgetOwed(step);
    ForgetRound(step);
}

// The kind of the next request of a round. Never one whose reply the failed
// request would give: a late reply of it would be taken for the round's.
// A probe only once the slave left every resync kind it may be sent
// unanswered; once the round sent one, only that probe: a reply of another
// kind sent before it would leave it owed, holding up the reads of its
// count. Of two probes the one of two registers, as the program reads one
// register far more often. Then, in this order, no kind the slave left
// unanswered last time (it may not answer it at all), none still owed
// (their late replies would be matched to those first), none the round sent
// already (a reply then tells which request it answers, and how late), none
// whose reply the next request would give (that would wait for another
// round), and a resync request before a probe.
int ChooseKind(const SlaveStep& step, const std::vector<uint8_t>& next)
{
    const int pending = step.outOfStep && step.pendingFunction == rtu::kReadHoldingRegisters
                            ? KindOfCount(step.pendingCount)
                            : -1;
    const int wanted = KindOfCount(ReadCount(next));
    bool resyncSilent = true;
    for (int kind = 0; kind < rtu::kResyncKinds; ++kind)
        resyncSilent = resyncSilent && (kind == pending || (step.silentKinds & KindBit(kind)));
    int probeSent = -1;
    for (int kind = rtu::kResyncKinds; kind < kKinds; ++kind) {
        if (step.kindSent[kind] != 0)
            probeSent = kind;
    }
    if (probeSent >= 0)
        return probeSent;
    int best = -1;
    int bestCost = 0;
    for (int kind = 0; kind < kKinds; ++kind) {
        if (kind == pending || (IsProbe(kind) && !resyncSilent))
            continue;
        const int cost = ((step.silentKinds & KindBit(kind)) ? 16 : 0) + (IsOwed(step, kind) ? 8 : 0)
                         + (step.kindSent[kind] != 0 ? 4 : 0) + (kind == wanted ? 2 : 0)
                         + (IsProbe(kind) ? (kKindCounts[kind] == 1 ? 4 : 1) : 0);
        if (best < 0 || cost < bestCost) {
            best = kind;
            bestCost = cost;
        }
    }
    return best;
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
    if (slave == kBroadcast)
        return;
    SlaveStep& step = port.Step(slave);
    // The same bytes again: an echo of either shows the same.
    const bool sameAgain = request != nullptr && step.outOfStep && step.pendingFunction == function
                           && step.pendingRequest == *request;
    if (step.outOfStep) {
        // A second request failed before the first was accounted for (a write
        // among stream bytes): the first one's exception joins the replies
        // owed, and a reply with both functions could be either's.
        if (step.pendingFunction == rtu::kReadHoldingRegisters) {
            const int kind = KindOfCount(step.pendingCount);
            if (kind >= 0)
                ++step.owedOf[kind];
        }
        // Two writes of one function: an echo could be either's, but for
        // 0x06, whose echo repeats address and value: it tells its own
        // write, and the later one is pending. Never a read: the first is
        // owed by its count, the second keeps its own.
        if (step.pendingFunction == function && function != rtu::kReadHoldingRegisters
            && function != rtu::kWriteSingleRegister && !sameAgain)
            function = 0;
    }
    // Resync requests sent before this request: a reply to them can no
    // longer show that this one was answered.
    for (int kind = 0; kind < kKinds; ++kind)
        step.owedOf[kind] += step.kindSent[kind];
    // Their replies may still come as late as the slave answers them.
    step.owedByNs = std::max(step.owedByNs, OwedDueNs(step));
    ForgetRound(step);
    step.outOfStep = true;
    step.pendingFunction = function;
    step.pendingCount = static_cast<uint16_t>(function == rtu::kReadHoldingRegisters ? count : 0);
    if (function != 0 && request != nullptr)
        step.pendingRequest = *request;
    else
        step.pendingRequest.clear();
    // A write whose echo, should it come, shows it carried out.
    step.pendingWrite = !step.pendingRequest.empty() && step.pendingRequest.size() >= 8
                        && (function == rtu::kWriteSingleRegister || function == rtu::kWriteMultipleRegisters);
}

void CModbusRTU::NoteFailed(CSeriesPort& port, const std::vector<uint8_t>& request)
{
    NoteFailed(port, request[0], request[1], ReadCount(request), &request);
}

void CModbusRTU::NoteAnswered(CSeriesPort& port, uint8_t slave)
{
    if (slave == kBroadcast)
        return;
    // A slave answers in the order it was asked: whatever was sent to it
    // before this request is answered or dropped by now.
    SlaveStep& step = port.Step(slave);
    step.outOfStep = false;
    step.pendingFunction = 0;
    step.pendingCount = 0;
    step.pendingWrite = false;
    step.pendingRequest.clear();
    ForgetOwed(step);
    ForgetRound(step);
    HeardFrom(step);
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
    SlaveStep& step = port.Step(slave);
    m_scan.insert(m_scan.end(), bytes, bytes + n);
    for (;;) {
        const rtu::FoundFrame frame = rtu::FindFrame(m_scan.data(), m_scan.size(), slave);
        if (frame.length == 0)
            break;
        Account(step, m_scan.data() + frame.offset, frame.length);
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
    SlaveStep& step = port.Step(slave);
    m_scan.clear();
    size_t dropped = 0;
    uint8_t chunk[rtu::kMaxStandardFrame];
    const auto caughtUp = [&](int64_t now) {
        port.SetQuietSinceNs(now);
        step.mayStream = false;  // a drive that still streams makes the request itself fail
        qCDebug(lcDriveLink) << "slave" << slave << "back in step after" << dropped + m_scan.size() << "bytes;"
                             << OwedTotal(step) << "resync replies may still come";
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
    if (Ready(step, next, CSeriesPort::NowNs()))
        return caughtUp(CSeriesPort::NowNs());

    // One deadline, as for any request; a drive that may still stream
    // answers behind the frames it is sending.
    const int64_t timeoutNs = static_cast<int64_t>(m_nResponseTimeoutMs.load()) * kNsPerMs;
    const int64_t requestLineNs = static_cast<int64_t>(rtu::BuildResyncRequest(0, 0).size()) * charNs;
    const size_t backlog = step.mayStream ? kStreamBacklogChars : 0;
    const int64_t replySpanNs = requestLineNs + timeoutNs
                                + static_cast<int64_t>(backlog + kResyncReplyChars) * charNs + kUsbLatencySlackNs;
    const int64_t listenNs = charNs * kGapCharsTimes2 / 2 + replySpanNs;
    int64_t deadline = 0;
    const int64_t now = CSeriesPort::NowNs();
    if (RoundSent(step) != 0 && now < step.roundSentNs + RoundWindowNs(step) && !IsWrite(next)) {
        // The slave may still answer the last resync request, as late as it
        // answered one lately: another would queue behind it and be answered
        // as late. Its reply is awaited as long as a new one's would be. Not
        // for a write: it goes as soon as the slave is in step (the
        // emergency stop among them), whatever that costs.
        deadline = std::min(step.roundSentNs + RoundWindowNs(step), now + listenNs);
        qCDebug(lcDriveLink) << "slave" << slave << "may still answer the last resync request: awaited";
    } else if (step.outOfStep && step.pendingWrite && now < OwedDueNs(step)) {
        // A failed write behind resync requests the slave may still be
        // answering: its echo, if it comes, comes behind their replies. A
        // resync request now would only queue behind them.
        deadline = std::min(OwedDueNs(step), now + listenNs);
    } else if (!step.outOfStep && OwedTotal(step) != 0 && now < step.owedByNs) {
        // In step, still answering the resync requests of its round: a read waits for them.
        deadline = std::min(step.owedByNs, now + listenNs);
    } else {
        if (RoundSent(step) != 0) {
            // Unanswered: the slave may not answer that kind (or a probe of
            // that register) at all.
            if (!IsProbe(step.roundLastKind))
                step.silentKinds |= KindBit(step.roundLastKind);
            else if (step.roundAt0100)
                step.probeSilentAt0100 = true;
            else
                step.probeSilentElsewhere = true;
        }
        const int kind = ChooseKind(step, next);
        if (IsProbe(kind) && ReadItselfMayGo(step, next, now)) {
            // Nothing the slave may be sent to come back in step reaches it
            // (a stack that answers reads of one register only), and no reply
            // of the read's shape can still come: whatever was sent before is
            // taken as dropped, and the read itself goes, once.
            qCDebug(lcDriveLink) << "slave" << slave << "answers no resync request or probe: the read itself goes";
            TakeInStep(step);
            step.readItselfSent = true;
            return caughtUp(now);
        }
        const std::vector<uint8_t> request = KindRequest(step, slave, kind, next);
        AwaitGap(port, charNs);
        err = port.WriteAll(request.data(), request.size(), CSeriesPort::NowNs() + requestLineNs + timeoutNs);
        // A write that failed half-way may still have reached the slave.
        const int64_t sentNs = CSeriesPort::NowNs();
        step.roundLastKind = static_cast<uint8_t>(kind);
        step.roundAt0100 = rtu::Word(request.data() + 2) == rtu::kResyncRegister;
        step.roundSentNs = sentNs;
        step.roundSpanNs = replySpanNs;
        ++step.kindSent[kind];
        step.kindSentNs[kind] = sentNs;
        step.shapeSentNs[kind] = sentNs;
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
            if (Ready(step, next, at))
                return caughtUp(at);
            port.SetQuietSinceNs(at);
            qCDebug(lcDriveLink) << "slave" << slave << "did not answer the resync request;" << dropped + m_scan.size()
                                 << "bytes dropped";
            return kTimeout;
        }
        ScanReplies(port, slave, chunk, got, &dropped);
        if (Ready(step, next, at)) {
            if (OwedTotal(step) == 0)
                return caughtUp(at);
            // Caught up. The replies still owed come next if at all: they
            // are awaited while the line carries bytes, so the request does
            // not meet them on the way.
            endNs = std::min(deadline, at + interByteNs);
        } else if (!step.outOfStep) {
            // Caught up, and the slave is still answering the round's other
            // resync requests: awaited until they are due.
            endNs = std::min(deadline, std::max(at + interByteNs, step.owedByNs));
        }
    }
}

int64_t CModbusRTU::EchoDueNs(CSeriesPort& port, uint8_t slave) const
{
    // The slave answers in order: the echo comes once it has answered what
    // it may still be answering, within the response time-out after that.
    const int64_t due = OwedDueNs(port.Step(slave));
    return due != 0 ? due + static_cast<int64_t>(m_nResponseTimeoutMs.load()) * kNsPerMs : 0;
}

uint32_t CModbusRTU::AwaitTurn(CSeriesPort& port, uint8_t slave, int64_t charNs, const std::vector<uint8_t>& next)
{
    // After a failure the slave's reply may still be on its way, however
    // late: it must never meet this request. Replies that only the link's
    // resync requests get show when the slave has caught up. A late reply
    // from another slave carries its own address, which this request's check
    // refuses, so a request elsewhere (the port search's next address) goes
    // out at once.
    // A write goes at once (the emergency stop among them): no reply that may
    // still come passes for its echo, which is awaited behind them (Exchange).
    if (slave != kBroadcast && !Ready(port.Step(slave), next, CSeriesPort::NowNs())
        && !WriteGoesAtOnce(port.Step(slave), next)) {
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
    uint32_t err = AwaitTurn(port, slave, charNs, request);
    if (err != kNoError)
        return err;
    SlaveStep& step = port.Step(slave);
    // What came since (the late echo of a write that went without a resync
    // first among it) is matched before the request goes.
    size_t skip = DropStrayInput(port, slave, charNs);
    // The caller repeats a write whose answer was lost, and its echo has
    // come since: the slave carried it out, and it is not sent again. Only
    // a byte-identical repeat: another write may share its length and CRC.
    const bool isWrite = request[1] == rtu::kWriteSingleRegister || request[1] == rtu::kWriteMultipleRegisters;
    const bool done = step.writeDone && step.doneRequest == request;
    step.writeDone = false;
    step.doneRequest.clear();
    if (repeat && isWrite && done && customLength == nullptr) {
        qCDebug(lcDriveLink) << "slave" << slave << "echoed the write late: it is not sent again";
        m_bCarriedOutBefore = true;
        *replyLength = 0;
        return kNoError;
    }
    m_skipped.clear();
    if (ReadCount(request) != 0) {
        step.hasProbeAddress = true;
        step.probeAddress = rtu::Word(request.data() + 2);
    }

    // A write that went while the slave may still answer what was sent
    // before: its echo comes behind those replies, as late as the slave
    // answers them, and whatever of them arrives first is not its reply.
    const bool behind = isWrite && (step.outOfStep || OwedTotal(step) != 0);
    const int64_t dueNs = behind ? EchoDueNs(port, slave) : 0;
    const int64_t requestLineNs = static_cast<int64_t>(request.size()) * charNs;
    if (const int shape = KindOfCount(ReadCount(request)); shape >= 0)
        step.shapeSentNs[shape] = CSeriesPort::NowNs();
    ++m_nRequestsSent;
    const int64_t writeNs = CSeriesPort::NowNs();
    err = port.WriteAll(request.data(), request.size(), CSeriesPort::NowNs() + requestLineNs + timeoutNs);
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
        if (!IsOwedReply(step, m_reply.data(), expected)
            && !(behind && AheadOfWriteReply(step, request, m_reply.data(), expected)))
            break;
        // A reply to a resync request ahead of this request's: dropped, and
        // the reply is awaited behind it.
        if (m_reply[1] == (request[1] | rtu::kExceptionBit))
            owedException = m_reply[2];
        Account(step, m_reply.data(), expected);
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
    SlaveStep& step = port.Step(request[0]);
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
        if (IsOwedReply(step, frame, found.length)) {
            Account(step, frame, found.length);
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
    int64_t deadline = *received != 0 ? std::min(*lastByteNs + interByteNs, endNs) : firstByteNs;
    // Bytes came before earliestNs: the frame they begin is in m_scan, and
    // all of them in earlyBytes.
    bool early = false;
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
        if (*expected != 0 && *received >= *expected)
            return kNoError;
        if (*expected == 0 && *received == m_reply.size())
            return kNoError;  // a foreign frame that fills the buffer: judge what we have
        const size_t room = (*expected != 0 ? *expected : m_reply.size()) - *received;
        size_t got = 0;
        err = port.ReadSome(buf + *received, room, deadline, &got);
        if (err != kNoError)
            return err;
        if (got == 0) {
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
            qCDebug(lcDriveLink) << "dropped" << earlyBytes.size() << "bytes that came before the request's line time;"
                                 << *skip << "more of their frame are due";
        }
        if (*skip != 0) {
            // The rest of a frame that began before the request went out.
            const size_t drop = std::min(*skip, got);
            m_skipped.insert(m_skipped.end(), buf + *received, buf + *received + drop);
            std::memmove(buf + *received, buf + *received + drop, got - drop);
            got -= drop;
            *skip -= drop;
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
