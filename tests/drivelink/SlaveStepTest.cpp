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
