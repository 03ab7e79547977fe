// The master's decisions for a slave out of step, without a port: which
// request goes next, what a reply pays, when a write may go. Times are
// passed in, so each case states the moments it is about.
#include <gtest/gtest.h>

#include <vector>

#include "platform/drivelink/Crc16.h"
#include "platform/drivelink/SlaveStep.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kSlave = 1;
constexpr int64_t kMs = 1'000'000;
// How long the link awaits a resync request's reply when it sends one: the
// cases below pass 150 ms, the span of a request at a slow rate with the
// program's 100 ms response time-out.
constexpr int64_t kSpan = 150 * kMs;

Bytes WithCrc(Bytes frame)
{
    const uint16_t crc = drivelink::Crc16(frame.data(), frame.size());
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
    return frame;
}

Bytes Read(unsigned address, unsigned count)
{
    return WithCrc({kSlave, 0x03, uint8_t(address >> 8), uint8_t(address), 0x00, uint8_t(count)});
}

Bytes Write06(unsigned address, unsigned value)
{
    return WithCrc({kSlave, 0x06, uint8_t(address >> 8), uint8_t(address), uint8_t(value >> 8), uint8_t(value)});
}

Bytes Write10(unsigned address, std::vector<uint16_t> values)
{
    Bytes frame{kSlave, 0x10, uint8_t(address >> 8), uint8_t(address), 0x00, uint8_t(values.size()),
                uint8_t(2 * values.size())};
    for (const uint16_t v : values) {
        frame.push_back(uint8_t(v >> 8));
        frame.push_back(uint8_t(v));
    }
    return WithCrc(frame);
}

// The echo of 0x10: address and count.
Bytes Echo10(unsigned address, unsigned count)
{
    return WithCrc({kSlave, 0x10, uint8_t(address >> 8), uint8_t(address), 0x00, uint8_t(count)});
}

// A reply to a read of count registers (values 0x1000 + i).
Bytes Reply(unsigned count)
{
    Bytes frame{kSlave, 0x03, uint8_t(2 * count)};
    for (unsigned i = 0; i < count; ++i) {
        frame.push_back(0x10);
        frame.push_back(uint8_t(i));
    }
    return WithCrc(frame);
}

Bytes Exception(uint8_t function, uint8_t code)
{
    return WithCrc({kSlave, uint8_t(function | 0x80), code});
}

// A slave's step and the master's clock, in nanoseconds.
class SlaveStepTest : public ::testing::Test {
protected:
    // What the master does next for request next at now; a request it sends
    // is noted as sent then.
    CSlaveStep::Move Next(const Bytes& next)
    {
        CSlaveStep::Move move = step.NextMove(kSlave, next, now, kSpan);
        if (move.what == CSlaveStep::Move::Send)
            step.NoteResyncSent(move.kind, move.request, now, kSpan);
        return move;
    }
    // The request the master sends next, at now.
    Bytes Sent(const Bytes& next)
    {
        const CSlaveStep::Move move = Next(next);
        EXPECT_EQ(move.what, CSlaveStep::Move::Send);
        return move.request;
    }
    void Heard(const Bytes& frame) { step.Account(frame.data(), frame.size(), now); }
    void Failed(const Bytes& request)
    {
        step.NoteSent(request, now);
        step.NoteFailed(request);
    }

    CSlaveStep step;
    int64_t now = 1000 * kMs;
};

// ---- which request goes next ---------------------------------------------------

// After a dropped reply to a one-register read: three registers from 0x0100,
// then four, each awaited its span; then a probe of two registers at 0x0100,
// then one where the program reads. The reply to any of them brings the
// slave back in step.
TEST_F(SlaveStepTest, ARoundSendsTheResyncKindsInTurnThenProbes)
{
    Failed(Read(0x0300, 1));
    const Bytes next = Read(0x0301, 1);
    EXPECT_FALSE(step.Ready(next, now));
    EXPECT_EQ(Sent(next), Read(0x0100, 3));

    now += 100 * kMs;
    const CSlaveStep::Move wait = Next(next);
    EXPECT_EQ(wait.what, CSlaveStep::Move::Await) << "its reply may still come within its span";
    EXPECT_EQ(wait.untilNs, now - 100 * kMs + kSpan);

    now += 100 * kMs;
    EXPECT_EQ(Sent(next), Read(0x0100, 4));
    now += 200 * kMs;
    EXPECT_EQ(Sent(next), Read(0x0100, 2)) << "a probe, of two registers: the failed read read one";
    now += 200 * kMs;
    EXPECT_EQ(Sent(next), Read(0x0301, 2)) << "no probe at 0x0100 answers: where the program reads";
    EXPECT_EQ(step.RoundSent(), 4u);

    now += 10 * kMs;
    Heard(Reply(2));
    EXPECT_FALSE(step.IsOutOfStep());
    EXPECT_FALSE(step.Ready(Read(0x0301, 2), now)) << "the later probe may still be answered";
    now += kSpan;
    EXPECT_TRUE(step.Ready(next, now));
    EXPECT_FALSE(step.Ready(Read(0x0301, 2), now)) << "a reply of two registers may still come";
}

TEST_F(SlaveStepTest, AResyncReplyBringsTheSlaveBackAndTellsHowLateItAnswers)
{
    Failed(Read(0x0300, 1));
    const Bytes next = Read(0x0300, 1);
    EXPECT_EQ(Sent(next), Read(0x0100, 3));
    now += 40 * kMs;
    Heard(Reply(3));
    EXPECT_TRUE(step.Ready(next, now));
    EXPECT_EQ(step.OwedTotal(), 0u);
    EXPECT_EQ(step.AnswerNs(), 40 * kMs);
}

// A slave that answered a resync kind before and went quiet (an outage)
// is asked that kind again once it answers anything.
TEST_F(SlaveStepTest, AKindLeftUnansweredInAnOutageIsAskedAgainOnceTheSlaveAnswers)
{
    Failed(Read(0x0300, 1));
    EXPECT_EQ(Sent(Read(0x0300, 1)), Read(0x0100, 3));
    Heard(Reply(3));
    Failed(Read(0x0300, 1));
    EXPECT_EQ(Sent(Read(0x0300, 1)), Read(0x0100, 3));
    now += 200 * kMs;
    EXPECT_EQ(Sent(Read(0x0300, 1)), Read(0x0100, 4));
    now += 200 * kMs;
    EXPECT_EQ(Sent(Read(0x0300, 1)), Read(0x0100, 2));
    now += 10 * kMs;
    Heard(Reply(2));
    Failed(Read(0x0300, 1));
    EXPECT_EQ(Sent(Read(0x0301, 1)), Read(0x0100, 3)) << "a resync request first again, not a probe";
}

// A slave that answers nothing but one-register reads: once every kind and
// both probes went unanswered, and no reply of the read's shape can still
// come (twice the 1 s patience since the last request of one register),
// the read itself goes, once.
TEST_F(SlaveStepTest, TheReadItselfGoesOnceWhenNothingElseIsAnswered)
{
    Failed(Read(0x0300, 1));
    const int64_t readSentNs = now;
    const Bytes next = Read(0x0301, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Next(next).what, CSlaveStep::Move::Send);
        now += 200 * kMs;
    }
    // The round keeps probing where the program reads until then.
    while (now < readSentNs + 2000 * kMs) {
        EXPECT_EQ(Sent(next), Read(0x0301, 2));
        now += 200 * kMs;
    }
    // The last probe was of two registers: the read's shape was last sent with the read.
    EXPECT_EQ(Next(next).what, CSlaveStep::Move::ReadItself);
    EXPECT_FALSE(step.IsOutOfStep());
    EXPECT_TRUE(step.Ready(next, now));

    step.NoteSent(next, now);
    step.NoteFailed(next);
    now += 2100 * kMs;
    EXPECT_EQ(Next(next).what, CSlaveStep::Move::Send) << "once, until the slave answers anything";
}

// ---- what a reply pays -----------------------------------------------------------

// An exception to 0x03 that a resync request of the round may have got is
// its answer: the failed read is accounted for and the next read waits for
// nothing.
TEST_F(SlaveStepTest, AnExceptionToTheResyncRequestCostsNoWait)
{
    Failed(Read(0x0300, 1));
    const Bytes next = Read(0x0300, 1);
    EXPECT_EQ(Sent(next), Read(0x0100, 3));
    now += 5 * kMs;
    Heard(Exception(0x03, 0x02));
    EXPECT_FALSE(step.IsOutOfStep());
    EXPECT_EQ(step.OwedTotal(), 0u);
    EXPECT_TRUE(step.Ready(next, now));
}

// A reply of the failed read's shape could be a copy of an earlier reply:
// it accounts for nothing. Its count's resync reply does.
TEST_F(SlaveStepTest, AReplyOfTheFailedReadsShapeAccountsForNothing)
{
    Failed(Read(0x0300, 2));
    Heard(Reply(2));
    EXPECT_TRUE(step.IsOutOfStep());
    const Bytes resync = Sent(Read(0x0300, 2));
    EXPECT_EQ(resync, Read(0x0100, 3));
    Heard(Reply(2));
    EXPECT_TRUE(step.IsOutOfStep());
    Heard(Reply(3));
    EXPECT_FALSE(step.IsOutOfStep());
}

// A slave answers in order: a reply settles whatever went out before the
// request it answers (its reply was lost, or the request never heard), so a
// read waits for nothing then; what went out after it may still be
// answered, and a read of its count waits for it.
TEST_F(SlaveStepTest, AReplySettlesWhatWentOutBeforeItsRequest)
{
    Failed(Read(0x0300, 1));
    EXPECT_EQ(Sent(Read(0x0300, 1)), Read(0x0100, 3));
    now += 200 * kMs;
    EXPECT_EQ(Sent(Read(0x0300, 1)), Read(0x0100, 4));
    now += 10 * kMs;
    Heard(Reply(4));
    EXPECT_FALSE(step.IsOutOfStep());
    EXPECT_EQ(step.OwedTotal(), 0u) << "the three-register request went out before";
    EXPECT_TRUE(step.Ready(Read(0x0300, 1), now));
}

// A line that loses replies: the round's requests whose replies were lost
// do not stay owed once a later one is answered, however many rounds.
TEST_F(SlaveStepTest, LostRepliesOwedByEarlierRoundsAreSettledByALaterAnswer)
{
    for (int round = 0; round < 5; ++round) {
        Failed(Read(0x0300, 2));
        const Bytes next = Read(0x0300, 2);
        EXPECT_EQ(Next(next).what, CSlaveStep::Move::Send);  // its reply lost
        now += 200 * kMs;
        const CSlaveStep::Move second = Next(next);
        ASSERT_EQ(second.what, CSlaveStep::Move::Send);
        now += 10 * kMs;
        Heard(Reply(CSlaveStep::kKindCounts[second.kind]));
        EXPECT_FALSE(step.IsOutOfStep());
        EXPECT_EQ(step.OwedTotal(), 0u) << "round " << round;
        EXPECT_TRUE(step.Ready(next, now)) << "round " << round;
    }
}

// A probe never reads as many registers as the failed read: that read's
// late reply would pass for the probe's. After a failed read of two
// registers, both resync kinds unanswered, the probe reads one, though the
// next read reads two.
TEST_F(SlaveStepTest, AProbeNeverReadsAsManyRegistersAsTheFailedRead)
{
    Failed(Read(0x0300, 2));
    const Bytes next = Read(0x0302, 2);
    EXPECT_EQ(Sent(next), Read(0x0100, 3));
    now += 200 * kMs;
    EXPECT_EQ(Sent(next), Read(0x0100, 4));
    now += 200 * kMs;
    EXPECT_EQ(Sent(next), Read(0x0100, 1));
}

// The echo of a 0x06 write repeats its register and its value: a late echo
// of the same register with another value (an earlier write's) does not show
// the failed write carried out.
TEST_F(SlaveStepTest, AnEchoOfTheRegisterWithAnotherValueDoesNotShowAWriteCarriedOut)
{
    const Bytes write = Write06(0x0D05, 1);
    Failed(write);
    Heard(Write06(0x0D05, 0));
    EXPECT_FALSE(step.TakeCarriedOut(write));
    Heard(write);
    EXPECT_TRUE(step.TakeCarriedOut(write));
}

// The late echo of a failed write spares only its byte-identical repeat.
struct EchoRow {
    const char* name;
    Bytes failed;
    Bytes echo;
    Bytes repeat;
    bool spared;
};

class LateEchoSpare : public SlaveStepTest, public ::testing::WithParamInterface<EchoRow> {};

TEST_P(LateEchoSpare, SparesOnlyTheVeryWrite)
{
    const EchoRow& row = GetParam();
    Failed(row.failed);
    Heard(row.echo);
    EXPECT_FALSE(step.IsOutOfStep());
    EXPECT_EQ(step.TakeCarriedOut(row.repeat), row.spared);
    EXPECT_FALSE(step.TakeCarriedOut(row.failed)) << "it spares the next request only";
}

INSTANTIATE_TEST_SUITE_P(
    SlaveStep, LateEchoSpare,
    ::testing::Values(EchoRow{"SameWrite06", Write06(0x2F17, 1), Write06(0x2F17, 1), Write06(0x2F17, 1), true},
                      EchoRow{"OtherWrite06", Write06(0x2F1B, 4), Write06(0x2F1B, 4), Write06(0x2F17, 1), false},
                      EchoRow{"SameWrite10", Write10(0x0300, {1, 2}), Echo10(0x0300, 2), Write10(0x0300, {1, 2}),
                              true},
                      EchoRow{"Write10OtherValues", Write10(0x0300, {1, 2}), Echo10(0x0300, 2),
                              Write10(0x0300, {3, 4}), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- when a write may go -------------------------------------------------------

// A write goes without a resync first while no reply still owed can pass
// for its echo: any 0x06 but the repeat of the very write that failed; a
// 0x10 unless a failed 0x10 to the same registers with other values (or a
// failed request not known) could answer.
struct WriteRow {
    const char* name;
    Bytes failed;  // empty: a request not known
    Bytes write;
    bool atOnce;
};

class WriteWhileOutOfStep : public SlaveStepTest, public ::testing::WithParamInterface<WriteRow> {};

TEST_P(WriteWhileOutOfStep, GoesAtOnceOnlyWhenNoReplyCanPassForItsEcho)
{
    const WriteRow& row = GetParam();
    if (row.failed.empty())
        step.NoteFailed(0);
    else
        Failed(row.failed);
    EXPECT_EQ(step.WriteGoesAtOnce(row.write), row.atOnce);
    EXPECT_TRUE(step.WriteGoesBehindReplies());
}

INSTANTIATE_TEST_SUITE_P(
    SlaveStep, WriteWhileOutOfStep,
    ::testing::Values(WriteRow{"StopAfterARead", Read(0x0300, 1), Write06(0x0D05, 1), true},
                      WriteRow{"StopAfterAnotherWrite", Write06(0x2F17, 1), Write06(0x0D05, 1), true},
                      WriteRow{"RepeatOfTheFailedWrite", Write06(0x0D05, 1), Write06(0x0D05, 1), false},
                      WriteRow{"StopAfterAnUnknownRequest", {}, Write06(0x0D05, 1), true},
                      WriteRow{"Write10AfterARead", Read(0x0300, 1), Write10(0x0300, {1, 2}), true},
                      WriteRow{"Write10AfterWrite10Elsewhere", Write10(0x0400, {1, 2}), Write10(0x0300, {1, 2}),
                               true},
                      WriteRow{"Write10AfterWrite10SameRegistersOtherValues", Write10(0x0300, {1, 2}),
                               Write10(0x0300, {3, 4}), false},
                      WriteRow{"Write10AfterAnUnknownRequest", {}, Write10(0x0300, {1, 2}), false},
                      WriteRow{"ReadAfterARead", Read(0x0300, 1), Read(0x0301, 1), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the requests whose replies may still come ------------------------------------

// The ledger alone: requests noted with their shape and span, replies heard,
// times passed in.
class ReplyLedgerTest : public ::testing::Test {
protected:
    uint64_t Sent(const Bytes& request, int64_t spanNs = kSpan)
    {
        ledger.Note(++seq, CReplyLedger::ShapeOfRequest(request), now, spanNs);
        return seq;
    }
    uint64_t Heard(const Bytes& frame) { return ledger.Match(frame.data(), frame.size(), now); }
    static constexpr CReplyLedger::Shape kOne{0x03, 1};

    CReplyLedger ledger;
    uint64_t seq = 0;
    int64_t now = 1000 * kMs;
};

// A slave answers in order: a reply goes to the earliest request still
// outstanding that can have sent it (an exception to any read of its
// function), which settles everything sent before that request; what went
// out after it stays outstanding.
TEST_F(ReplyLedgerTest, AReplyAnswersTheEarliestRequestOfItsShapeAndSettlesWhatWentBefore)
{
    const uint64_t first = Sent(Read(0x0300, 1));
    const uint64_t resync = Sent(Read(0x0100, 3));
    const uint64_t probe = Sent(Read(0x0100, 2));
    const uint64_t second = Sent(Read(0x0301, 1));
    now += 20 * kMs;
    EXPECT_EQ(Heard(Reply(1)), first) << "not the later read of one register";
    EXPECT_EQ(ledger.EarliestOutstanding(kOne, now), second);
    EXPECT_EQ(Heard(Exception(0x03, 0x02)), resync) << "an exception: the earliest read of any count";
    EXPECT_EQ(Heard(Reply(1)), second) << "the probe of two registers went before: it is settled";
    EXPECT_FALSE(ledger.MayStillAnswer({0x03, 2}, now));
    EXPECT_EQ(ledger.Size(), 0u);
    (void)probe;
}

// While the slave's lateness is not known a request is outstanding for its
// span. A reply that nothing outstanding asked for answers the earliest
// request of its shape all the same: it tells how late the slave answers, a
// maximum that a prompt reply later does not lower, and the requests sent
// since are outstanding again for two and a half times that (a slave
// working off a backlog answers a queued request up to twice as late).
TEST_F(ReplyLedgerTest, AReplyLaterThanAnyWindowTeachesTheLatenessAndNothingLowersIt)
{
    const int64_t firstNs = now;
    const uint64_t first = Sent(Read(0x0300, 1));
    now += 200 * kMs;
    const uint64_t second = Sent(Read(0x0301, 1));
    now += 200 * kMs;
    EXPECT_FALSE(ledger.MayStillAnswer(kOne, now)) << "both spans have passed";

    now = firstNs + 3000 * kMs;
    EXPECT_EQ(Heard(Reply(1)), first) << "the earliest, though its window had passed";
    EXPECT_EQ(ledger.LatenessNs(), 3000 * kMs);
    EXPECT_EQ(ledger.EarliestOutstanding(kOne, now), second) << "sent 2.8 s ago, answered up to 7.5 s late";
    EXPECT_EQ(ledger.OutstandingUntilNs(kOne, now), firstNs + 200 * kMs + 7500 * kMs);

    const uint64_t third = Sent(Read(0x0302, 1));
    EXPECT_EQ(Heard(Reply(1)), second);
    now += 5 * kMs;
    EXPECT_EQ(Heard(Reply(1)), third);
    EXPECT_EQ(ledger.LatenessNs(), 3000 * kMs) << "a prompt reply does not lower it";
}

// A reply later than every window known goes to the earliest request of its
// shape all the same, not to a later one whose window has not passed: that
// one's own reply may still come, and stays awaited. Whether the reply is
// the earlier one's, late, or the later one's within its deadline (the
// earlier one's lost on the line) cannot be told: it shows the lateness of
// the later one when it came within that one's deadline, else the
// earlier's.
TEST_F(ReplyLedgerTest, ALateReplyGoesToTheEarliestRequestNotToALaterOneStillOutstanding)
{
    uint64_t first = Sent(Read(0x0300, 1));
    now += 1000 * kMs;
    uint64_t second = Sent(Read(0x0301, 1));
    now += 200 * kMs;
    EXPECT_EQ(Heard(Reply(1)), first);
    EXPECT_EQ(ledger.EarliestOutstanding(kOne, now), second);
    EXPECT_EQ(ledger.LatenessNs(), 1200 * kMs) << "past the later one's deadline: the earlier one's, late";

    CReplyLedger lossy;
    ledger = lossy;
    first = Sent(Read(0x0300, 1));
    now += 1000 * kMs;
    second = Sent(Read(0x0301, 1));
    now += 5 * kMs;
    EXPECT_EQ(Heard(Reply(1)), first);
    EXPECT_EQ(ledger.EarliestOutstanding(kOne, now), second);
    EXPECT_EQ(ledger.LatenessNs(), 5 * kMs) << "within the later one's deadline: as late as that one's";
}

// A slave that answers everything about 3 s late. After a failed read the
// round sent the resync kinds and probes, in vain; the read itself went and
// failed too, and the next round probes again. Then the late replies come,
// in order. The failed read's reply tells the lateness; no reply of an
// earlier probe is taken for the new round's probe, and once the slave is
// in step a read of one register still waits while the read itself may be
// answered.
TEST_F(SlaveStepTest, LateRepliesOfEarlierRoundsNeverPassForTheCurrentRoundsOrTheNextRead)
{
    const Bytes failed = Read(0x0300, 1);
    const int64_t failedNs = now;
    step.NoteSent(failed, now, kSpan);
    step.NoteFailed(failed);
    const Bytes next = Read(0x0301, 1);
    int probes = 0;
    CSlaveStep::Move move = Next(next);
    for (; move.what == CSlaveStep::Move::Send; move = Next(next)) {
        now += 200 * kMs;
        ++probes;
    }
    ASSERT_EQ(move.what, CSlaveStep::Move::ReadItself);
    const int64_t itselfNs = now;
    step.NoteSent(next, now, kSpan);
    step.NoteFailed(next);
    now += 200 * kMs;
    const Bytes probe = Sent(next);
    ASSERT_EQ(CSlaveStep::ReadCount(probe), 2u);

    // The replies, 3 s after their requests, in order.
    now = failedNs + 3000 * kMs;
    Heard(Reply(1));
    EXPECT_GE(step.Ledger().LatenessNs(), 3000 * kMs);
    Heard(Reply(3));
    Heard(Reply(4));
    for (int i = 2; i < probes; ++i) {
        Heard(Reply(2));
        EXPECT_TRUE(step.IsOutOfStep()) << "a reply of probe " << i << " of the first round";
    }
    now = itselfNs + 3000 * kMs;
    Heard(Reply(1));
    EXPECT_TRUE(step.IsOutOfStep()) << "the read itself's reply";
    now += 200 * kMs;
    Heard(Reply(2));
    EXPECT_FALSE(step.IsOutOfStep()) << "the new round's probe";

    // Nothing is left that could pass for a read of one register.
    EXPECT_TRUE(step.Ready(next, now));
}

// A slave seen to answer 3 s late: after its next failed read, the read
// itself does not go while that read may still be answered (two and a half
// times the lateness), where a slave of unknown lateness gets it after twice
// the patience.
TEST_F(SlaveStepTest, TheReadItselfWaitsWhileTheFailedReadMayStillBeAnswered)
{
    const Bytes failed = Read(0x0300, 1);
    step.NoteSent(failed, now, kSpan);
    step.NoteFailed(failed);
    now += 3000 * kMs;
    Heard(Reply(1));  // nothing outstanding asked for it: 3 s late
    ASSERT_EQ(step.Ledger().LatenessNs(), 3000 * kMs);
    Heard(Reply(3));  // an old resync request would be answered too: none was sent
    const Bytes read = Read(0x0301, 1);
    const int64_t readNs = now;
    step.NoteSent(read, now, kSpan);
    step.NoteFailed(read);
    const Bytes next = Read(0x0302, 1);
    while (now < readNs + 7500 * kMs) {
        EXPECT_NE(Next(next).what, CSlaveStep::Move::ReadItself) << (now - readNs) / kMs << " ms after the read";
        now += 200 * kMs;
    }
    while (now < readNs + 9000 * kMs && Next(next).what != CSlaveStep::Move::ReadItself)
        now += 200 * kMs;
    EXPECT_GE(now, readNs + 7500 * kMs);
    EXPECT_LT(now, readNs + 9000 * kMs) << "the read itself goes once its window has passed";
}

// A write while a resync request may still be answered is not held up
// behind it; a read is.
TEST_F(SlaveStepTest, AWriteIsNotHeldBehindTheRoundsAwaitedReply)
{
    Failed(Read(0x0300, 1));
    EXPECT_EQ(Sent(Read(0x0300, 1)), Read(0x0100, 3));
    now += 50 * kMs;
    EXPECT_EQ(Next(Read(0x0300, 1)).what, CSlaveStep::Move::Await);
    EXPECT_EQ(step.NextMove(kSlave, Write10(0x0300, {1, 2}), now, kSpan).what, CSlaveStep::Move::Send);
}

// A reply that comes ahead of a write's echo is dropped, and the echo awaited behind it.
TEST_F(SlaveStepTest, RepliesAheadOfAWritesEchoAreToldFromIt)
{
    Failed(Read(0x0300, 1));
    const Bytes stop = Write06(0x0D05, 1);
    const Bytes read = Reply(1);
    const Bytes other = Write06(0x2F17, 1);
    EXPECT_TRUE(step.AheadOfWriteReply(stop, read.data(), read.size()));
    EXPECT_TRUE(step.AheadOfWriteReply(stop, other.data(), other.size()));
    EXPECT_FALSE(step.AheadOfWriteReply(stop, stop.data(), stop.size()));
}

}  // namespace
