#include "platform/drivelink/SlaveStep.h"

#include "platform/drivelink/ModbusRTU.h"
#include "platform/drivelink/RtuFrame.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace rtu = drivelink::rtu;

namespace {

constexpr int kKinds = CSlaveStep::kKinds;
constexpr const unsigned* kKindCounts = CSlaveStep::kKindCounts;

// Bits of the two resync kinds, which no read of the program can answer.
constexpr uint8_t kResyncKindBits = (1u << rtu::kResyncKinds) - 1;

constexpr int64_t kResyncPatienceNs = CModbusRTU::kResyncPatienceMs * int64_t(1'000'000);
constexpr int64_t kUsbLatencySlackNs = CModbusRTU::kUsbLatencySlackMs * int64_t(1'000'000);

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
            kinds |= static_cast<uint8_t>(1u << kind);
    }
    return kinds;
}

// A write, or (empty) a request known to be one that no resync reply can pass.
bool IsWrite(const std::vector<uint8_t>& request)
{
    return request.size() < 2 || request[1] == rtu::kWriteSingleRegister
           || request[1] == rtu::kWriteMultipleRegisters;
}

}  // namespace

bool CSlaveStep::IsProbe(int kind)
{
    return kind >= rtu::kResyncKinds;
}

int CSlaveStep::KindOfCount(unsigned count)
{
    for (int kind = 0; kind < kKinds; ++kind) {
        if (kKindCounts[kind] == count)
            return kind;
    }
    return -1;
}

unsigned CSlaveStep::ReadCount(const Bytes& request)
{
    return request.size() == 8 && request[1] == rtu::kReadHoldingRegisters ? rtu::Word(request.data() + 4) : 0;
}

uint32_t CSlaveStep::OwedTotal() const
{
    return Total(m_owedOf);
}

uint8_t CSlaveStep::OwedKinds() const
{
    return KindsOf(m_owedOf);
}

// Resync requests sent since the pending request failed; none once one is
// answered (ClearPending), so each kind sent is still owed by the round.
uint32_t CSlaveStep::RoundSent() const
{
    return Total(m_kindSent);
}

// How long after it went out a resync request may still be answered: its
// deadline's span, or as long as the slave took to answer one lately (at
// most the patience), with half as much again for the line's jitter.
int64_t CSlaveStep::AnswerWindowNs(int64_t spanNs) const
{
    const int64_t learned = std::min(m_nAnswerNs, kResyncPatienceNs);
    return std::max(spanNs, learned + learned / 2 + kUsbLatencySlackNs);
}

int64_t CSlaveStep::OwedDueNs() const
{
    int64_t due = OwedTotal() != 0 ? m_nOwedByNs : 0;
    if (RoundSent() != 0)
        due = std::max(due, m_nRoundSentNs + RoundWindowNs());
    return due;
}

// A new round: nothing sent since the pending request failed.
void CSlaveStep::ForgetRound()
{
    m_nRoundSentNs = 0;
    std::fill(std::begin(m_kindSent), std::end(m_kindSent), 0u);
}

void CSlaveStep::ForgetOwed()
{
    std::fill(std::begin(m_owedOf), std::end(m_owedOf), 0u);
}

// The slave answered: a kind it has answered with its registers before and
// left unanswered since (an outage, a damaged reply) is asked again.
void CSlaveStep::HeardFrom()
{
    m_bReadItselfSent = false;
    m_nSilentKinds &= static_cast<uint8_t>(~m_nAnsweredKinds);
}

// No request of the program is pending: the slave is in step.
void CSlaveStep::ForgetPending()
{
    m_bOutOfStep = false;
    m_nPendingFunction = 0;
    m_nPendingCount = 0;
    m_bPendingWrite = false;
    m_pendingRequest.clear();
}

// The failed request is accounted for, and with it everything sent before it;
// the resync requests sent since are owed now, their replies may still come.
void CSlaveStep::ClearPending()
{
    ForgetPending();
    std::copy(std::begin(m_kindSent), std::end(m_kindSent), std::begin(m_owedOf));
    m_nOwedByNs = RoundSent() != 0 ? m_nRoundSentNs + RoundWindowNs() : 0;
    ForgetRound();
    HeardFrom();
}

// Everything sent to the slave before is taken as dropped: it is in step,
// without having answered anything.
void CSlaveStep::TakeInStep()
{
    ForgetPending();
    ForgetOwed();
    ForgetRound();
}

void CSlaveStep::NoteSent(const Bytes& request, int64_t now)
{
    m_nLastSentSeq = ++m_nSeq;
    if (ReadCount(request) != 0) {
        m_bHasProbeAddress = true;
        m_nProbeAddress = rtu::Word(request.data() + 2);
    }
    if (const int shape = KindOfCount(ReadCount(request)); shape >= 0)
        m_shapeSentNs[shape] = now;
}

void CSlaveStep::NoteFailed(uint8_t function, unsigned count, const Bytes* request)
{
    // The same bytes again: an echo of either shows the same.
    const bool sameAgain = request != nullptr && m_bOutOfStep && m_nPendingFunction == function
                           && m_pendingRequest == *request;
    if (m_bOutOfStep) {
        // A second request failed before the first was accounted for (a write
        // among stream bytes): the first one's exception joins the replies
        // owed, and a reply with both functions could be either's.
        if (m_nPendingFunction == rtu::kReadHoldingRegisters) {
            const int kind = KindOfCount(m_nPendingCount);
            if (kind >= 0) {
                m_firstSeq[kind] = Outstanding(kind) == 0 ? m_nPendingSeq : std::min(m_firstSeq[kind], m_nPendingSeq);
                m_lastSeq[kind] = ++m_nSeq;  // at most this late
                ++m_owedOf[kind];
            }
        }
        // Two writes of one function: an echo could be either's, but for
        // 0x06, whose echo repeats address and value: it tells its own
        // write, and the later one is pending. Never a read: the first is
        // owed by its count, the second keeps its own.
        if (m_nPendingFunction == function && function != rtu::kReadHoldingRegisters
            && function != rtu::kWriteSingleRegister && !sameAgain)
            function = 0;
    }
    // Resync requests sent before this request: a reply to them can no
    // longer show that this one was answered.
    for (int kind = 0; kind < kKinds; ++kind)
        m_owedOf[kind] += m_kindSent[kind];
    // Their replies may still come as late as the slave answers them.
    m_nOwedByNs = std::max(m_nOwedByNs, OwedDueNs());
    ForgetRound();
    m_bOutOfStep = true;
    m_nPendingSeq = m_nLastSentSeq;
    m_nPendingFunction = function;
    m_nPendingCount = static_cast<uint16_t>(function == rtu::kReadHoldingRegisters ? count : 0);
    if (function != 0 && request != nullptr)
        m_pendingRequest = *request;
    else
        m_pendingRequest.clear();
    // A write whose echo, should it come, shows it carried out.
    m_bPendingWrite = m_pendingRequest.size() >= 8
                      && (function == rtu::kWriteSingleRegister || function == rtu::kWriteMultipleRegisters);
}

void CSlaveStep::NoteFailed(const Bytes& request)
{
    NoteFailed(request[1], ReadCount(request), &request);
}

void CSlaveStep::NoteAnswered()
{
    // A slave answers in the order it was asked: whatever was sent to it
    // before this request is answered or dropped by now.
    TakeInStep();
    HeardFrom();
}

bool CSlaveStep::TakeCarriedOut(const Bytes& request)
{
    const bool done = m_bWriteDone && m_doneRequest == request;
    m_bWriteDone = false;
    m_doneRequest.clear();
    return done;
}

// True when frame is the echo of the failed write: its address and value,
// or address and count.
bool CSlaveStep::EchoesPendingWrite(const uint8_t* frame, size_t length) const
{
    return m_bPendingWrite && length == 8 && m_pendingRequest.size() >= 8 && frame[1] == m_nPendingFunction
           && std::memcmp(frame + 2, m_pendingRequest.data() + 2, 4) == 0;
}

// Replies to reads (resync requests and probes among them) and to other
// functions cannot pass a write's check. An echo of 0x06 repeats address and
// value, so only the very same write's echo passes, and that one shows the
// same as its own. An echo of 0x10 repeats address and count only: a failed
// 0x10 to the same registers with other values (or a failed request not
// known) could pass, and then the write takes the resync as a read does.
bool CSlaveStep::WriteGoesAtOnce(const Bytes& request, bool atOnce) const
{
    if (request.size() < 8)
        return false;
    // The repeat of the very write that failed: its late echo, should it
    // come first, shows it carried out, and it is not sent again. The first
    // try went at once. Not for a write that must not wait.
    if (!atOnce && m_bOutOfStep && m_bPendingWrite && m_pendingRequest == request)
        return false;
    if (request[1] == rtu::kWriteSingleRegister)
        return true;
    if (request[1] != rtu::kWriteMultipleRegisters)
        return false;
    if (!m_bOutOfStep)
        return true;
    if (m_nPendingFunction == 0)
        return false;
    return m_nPendingFunction != rtu::kWriteMultipleRegisters || m_pendingRequest == request
           || std::memcmp(m_pendingRequest.data() + 2, request.data() + 2, 4) != 0;
}

// True when resync requests of these kinds may have got this exception: any
// but a refusal (codes 1 to 3, which are about the request, not the moment)
// of a kind the slave has answered with its registers. A probe may always
// have got one: it reads wherever the program last read.
bool CSlaveStep::MayBeRefused(uint8_t kinds, uint8_t code) const
{
    return code > 3 || (kinds & ~m_nAnsweredKinds) != 0;
}

// The first of these kinds whose request may have got this exception, or -1.
int CSlaveStep::RefusedKind(uint8_t kinds, uint8_t code) const
{
    for (int kind = 0; kind < kKinds; ++kind) {
        if ((kinds & KindBit(kind)) && MayBeRefused(KindBit(kind), code))
            return kind;
    }
    return -1;
}

// A reply of kind was matched to the earliest of its requests outstanding:
// the slave answers in order, so whatever it was sent before that request
// and has not answered, it never will (the reply was lost, or the request
// never heard). What went out after it may still be answered.
void CSlaveStep::Settle(int kind)
{
    for (int other = 0; other < kKinds; ++other) {
        if (other != kind && Outstanding(other) != 0 && m_lastSeq[other] < m_firstSeq[kind]) {
            m_owedOf[other] = 0;
            m_kindSent[other] = 0;
        }
    }
}

// Matched to the earliest request that can have sent it: resync requests
// owed, then the failed request, then the resync requests sent since it
// failed. A slave answers in order (or drops what it could not hear), so the
// match accounts for that request and everything before it. An exception to
// 0x03 may answer a resync request or a read, so it goes to the earliest of
// them. A frame that fits none is noise and accounts for nothing; so is a
// read reply of the failed request's shape, which a copy of an earlier reply
// could be as well.
void CSlaveStep::Account(const uint8_t* frame, size_t length, int64_t now)
{
    const uint8_t function = frame[1];
    if (function == rtu::kReadHoldingRegisters) {
        const unsigned count = length == 5u + frame[2] && frame[2] % 2 == 0 ? frame[2] / 2u : 0;
        const int kind = KindOfCount(count);
        if (IsOwed(kind)) {
            // The last of its kind sent, none since: it tells how late the slave answers too.
            if (m_owedOf[kind] == 1 && m_kindSent[kind] == 0 && !IsProbe(kind))
                m_nAnswerNs = std::max(m_nAnswerNs, now - m_kindSentNs[kind]);
            Settle(kind);
            --m_owedOf[kind];
            HeardFrom();
        } else if (kind >= 0 && m_kindSent[kind] != 0) {
            // The only request of its kind in the round: how long the slave
            // takes to answer, which tells how long the others may take.
            if (m_kindSent[kind] == 1)
                m_nAnswerNs = now - m_kindSentNs[kind];
            Settle(kind);
            --m_kindSent[kind];
            ClearPending();
        } else {
            return;
        }
        if (IsProbe(kind))
            m_bProbeSilentElsewhere = false;
        // No read of the program takes three or four registers: the slave has these.
        if (!IsProbe(kind)) {
            m_nAnsweredKinds |= KindBit(kind);
            m_nSilentKinds &= static_cast<uint8_t>(~KindBit(kind));
            m_bProbeSilentAt0100 = false;
        }
        return;
    }
    if (function == (rtu::kReadHoldingRegisters | rtu::kExceptionBit)) {
        const uint8_t code = frame[2];
        const int owed = RefusedKind(OwedKinds(), code);
        // Of the round's requests, a resync request takes it before the
        // failed read: its own reply, should the exception be the read's,
        // can pass for no read (it costs a read once), and the read need
        // not wait for a reply that already came. Not a probe: its reply
        // would pass for a read's.
        const int resync = RefusedKind(KindsOf(m_kindSent) & kResyncKindBits, code);
        if (owed >= 0) {
            Settle(owed);
            --m_owedOf[owed];
            HeardFrom();
        } else if (resync >= 0) {
            Settle(resync);
            --m_kindSent[resync];
            ClearPending();
        } else if (m_bOutOfStep && m_nPendingFunction == rtu::kReadHoldingRegisters) {
            ClearPending();
        } else if (const int sent = RefusedKind(KindsOf(m_kindSent), code); sent >= 0) {
            Settle(sent);
            --m_kindSent[sent];
            ClearPending();
        }
        return;
    }
    // No resync request gets a reply with another function code: it can only
    // be the failed request's own.
    if (m_bOutOfStep && m_nPendingFunction != 0
        && static_cast<uint8_t>(function & ~rtu::kExceptionBit) == m_nPendingFunction) {
        // The echo of a failed write: the slave carried it out. An echo of
        // 0x06 that is not the failed write's answers an earlier one.
        const bool done = EchoesPendingWrite(frame, length);
        if (!done && function == rtu::kWriteSingleRegister && m_bPendingWrite)
            return;
        Bytes write = std::move(m_pendingRequest);
        ClearPending();
        if (done) {
            m_bWriteDone = true;
            m_doneRequest = std::move(write);
        }
    }
}

// One of the owed kinds, or an exception to 0x03 one of them may have got.
bool CSlaveStep::IsOwedReply(const uint8_t* frame, size_t length) const
{
    if (OwedTotal() == 0 || length < rtu::kMinReplyLength || !rtu::CrcMatches(frame, length))
        return false;
    if (frame[1] == (rtu::kReadHoldingRegisters | rtu::kExceptionBit))
        return length == rtu::kMinReplyLength && RefusedKind(OwedKinds(), frame[2]) >= 0;
    if (frame[1] != rtu::kReadHoldingRegisters || length != 5u + frame[2] || frame[2] % 2 != 0)
        return false;
    return IsOwed(KindOfCount(frame[2] / 2u));
}

// A reply to a read or to another function, or another write's echo. An
// exception to this function that a failed write with other bytes (or a
// failed request not known) may have got is taken for theirs, and the
// write's own reply awaited behind it.
bool CSlaveStep::AheadOfWriteReply(const Bytes& request, const uint8_t* frame, size_t length) const
{
    if (length < rtu::kMinReplyLength || frame[0] != request[0] || !rtu::CrcMatches(frame, length))
        return false;
    const uint8_t function = static_cast<uint8_t>(frame[1] & ~rtu::kExceptionBit);
    if (function != request[1])
        return true;
    if (frame[1] & rtu::kExceptionBit)
        return m_bOutOfStep
               && (m_nPendingFunction == 0 || (m_nPendingFunction == function && m_pendingRequest != request));
    return length == 8 && request.size() >= 8 && std::memcmp(frame + 2, request.data() + 2, 4) != 0;
}

// The failed request's reply could pass next's check; a resync request's or
// a probe's only when next reads as many registers. And a read waits while
// the slave, as fast as it answers, is still busy with the resync requests
// of the round it caught up in: it would answer the read behind them, too
// late. A write goes (the emergency stop among them): its echo cannot pass
// for theirs, nor theirs for it.
bool CSlaveStep::Ready(const Bytes& next, int64_t now) const
{
    if (m_bOutOfStep)
        return false;
    if (OwedTotal() == 0)
        return true;
    if (IsOwed(KindOfCount(ReadCount(next))))
        return false;
    return IsWrite(next) || now >= m_nOwedByNs;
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
bool CSlaveStep::ReadItselfMayGo(const Bytes& next, int64_t now) const
{
    const int shape = KindOfCount(ReadCount(next));
    if (shape < 0 || !IsProbe(shape) || m_kindSent[shape] != 0)
        return false;
    if ((m_nSilentKinds & kResyncKindBits) != kResyncKindBits || !m_bProbeSilentAt0100 || !m_bProbeSilentElsewhere
        || m_bReadItselfSent)
        return false;
    return now >= m_shapeSentNs[shape] + m_nAnswerNs + 2 * kResyncPatienceNs;
}

// Never a kind whose reply the failed request would give: a late reply of
// it would be taken for the round's. A probe only once the slave left every
// resync kind it may be sent unanswered; once the round sent one, only that
// probe: a reply of another kind sent before it would leave it owed, holding
// up the reads of its count. Of two probes the one of two registers, as the
// program reads one register far more often. Then, in this order, no kind
// the slave left unanswered last time (it may not answer it at all), none
// still owed (their late replies would be matched to those first), none the
// round sent already (a reply then tells which request it answers, and how
// late), none whose reply the next request would give (that would wait for
// another round), and a resync request before a probe.
int CSlaveStep::ChooseKind(const Bytes& next) const
{
    const int pending =
        m_bOutOfStep && m_nPendingFunction == rtu::kReadHoldingRegisters ? KindOfCount(m_nPendingCount) : -1;
    const int wanted = KindOfCount(ReadCount(next));
    bool resyncSilent = true;
    for (int kind = 0; kind < rtu::kResyncKinds; ++kind)
        resyncSilent = resyncSilent && (kind == pending || (m_nSilentKinds & KindBit(kind)));
    int probeSent = -1;
    for (int kind = rtu::kResyncKinds; kind < kKinds; ++kind) {
        if (m_kindSent[kind] != 0)
            probeSent = kind;
    }
    if (probeSent >= 0)
        return probeSent;
    int best = -1;
    int bestCost = 0;
    for (int kind = 0; kind < kKinds; ++kind) {
        if (kind == pending || (IsProbe(kind) && !resyncSilent))
            continue;
        const int cost = ((m_nSilentKinds & KindBit(kind)) ? 16 : 0) + (IsOwed(kind) ? 8 : 0)
                         + (m_kindSent[kind] != 0 ? 4 : 0) + (kind == wanted ? 2 : 0)
                         + (IsProbe(kind) ? (kKindCounts[kind] == 1 ? 4 : 1) : 0);
        if (best < 0 || cost < bestCost) {
            best = kind;
            bestCost = cost;
        }
    }
    return best;
}

// A resync request, or a probe: of 0x0100 while the slave has not left one
// there unanswered, else of the register the next request reads, else of
// the one last read.
CSlaveStep::Bytes CSlaveStep::KindRequest(uint8_t slave, int kind, const Bytes& next) const
{
    if (!IsProbe(kind))
        return rtu::BuildResyncRequest(slave, kind);
    unsigned address = rtu::kResyncRegister;
    if (m_bProbeSilentAt0100 && ReadCount(next) != 0)
        address = rtu::Word(next.data() + 2);
    else if (m_bProbeSilentAt0100 && m_bHasProbeAddress)
        address = m_nProbeAddress;
    address = std::min(address, 0x10000u - kKindCounts[kind]);
    return rtu::BuildReadHoldingRegisters(slave, static_cast<uint16_t>(address), kKindCounts[kind]);
}

CSlaveStep::Move CSlaveStep::NextMove(uint8_t slave, const Bytes& next, int64_t now, int64_t listenNs)
{
    Move move;
    if (RoundSent() != 0 && now < m_nRoundSentNs + RoundWindowNs() && !IsWrite(next)) {
        // The slave may still answer the last resync request, as late as it
        // answered one lately: another would queue behind it and be answered
        // as late. Its reply is awaited as long as a new one's would be. Not
        // for a write: it goes as soon as the slave is in step (the
        // emergency stop among them), whatever that costs.
        move.untilNs = std::min(m_nRoundSentNs + RoundWindowNs(), now + listenNs);
        return move;
    }
    if (m_bOutOfStep && m_bPendingWrite && now < OwedDueNs()) {
        // A failed write behind resync requests the slave may still be
        // answering: its echo, if it comes, comes behind their replies. A
        // resync request now would only queue behind them.
        move.untilNs = std::min(OwedDueNs(), now + listenNs);
        return move;
    }
    if (!m_bOutOfStep && OwedTotal() != 0 && now < m_nOwedByNs) {
        // In step, still answering the resync requests of its round: a read waits for them.
        move.untilNs = std::min(m_nOwedByNs, now + listenNs);
        return move;
    }
    if (RoundSent() != 0) {
        // Unanswered: the slave may not answer that kind (or a probe of
        // that register) at all.
        if (!IsProbe(m_nRoundLastKind))
            m_nSilentKinds |= KindBit(m_nRoundLastKind);
        else if (m_bRoundAt0100)
            m_bProbeSilentAt0100 = true;
        else
            m_bProbeSilentElsewhere = true;
    }
    move.kind = ChooseKind(next);
    if (IsProbe(move.kind) && ReadItselfMayGo(next, now)) {
        // Nothing the slave may be sent to come back in step reaches it (a
        // stack that answers reads of one register only), and no reply of
        // the read's shape can still come: whatever was sent before is taken
        // as dropped, and the read itself goes, once.
        TakeInStep();
        m_bReadItselfSent = true;
        move.what = Move::ReadItself;
        return move;
    }
    move.what = Move::Send;
    move.request = KindRequest(slave, move.kind, next);
    return move;
}

void CSlaveStep::NoteResyncSent(int kind, const Bytes& request, int64_t sentNs, int64_t spanNs)
{
    m_nRoundLastKind = static_cast<uint8_t>(kind);
    m_bRoundAt0100 = rtu::Word(request.data() + 2) == rtu::kResyncRegister;
    m_nRoundSentNs = sentNs;
    m_nRoundSpanNs = spanNs;
    const uint64_t seq = ++m_nSeq;
    if (Outstanding(kind) == 0)
        m_firstSeq[kind] = seq;
    m_lastSeq[kind] = seq;
    ++m_kindSent[kind];
    m_kindSentNs[kind] = sentNs;
    m_shapeSentNs[kind] = sentNs;
}
