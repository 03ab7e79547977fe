// A command that starts something, against the simulated drive: after a
// lost reply the start is judged by what the drive shows (its echo, however
// late, or its state read back), never by how long the program assumes the
// drive takes; where nothing tells, it is not confirmed and not sent again.
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/StartCommand.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/ExecutedWrites.h"

#include <gmock/gmock.h>

#include <ostream>

using ::testing::ElementsAre;
using drivesim::Fault;

namespace {

// A command register of the test's own: it holds what is written, 0 while idle.
constexpr uint16_t kCommand = 0x5000;
// A state register of the test's own, where the command cannot be read.
constexpr uint16_t kState = 0x5001;

class StartCommand : public DriveFixture {
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        if (HasFatalFailure())
            return;
        Sim().SetRegister(kCommand, 0);
        Sim().SetRegister(kState, 0);
        TakeRequests();
    }
    StartWrite Start(int tries = kUserTries.count, StartReadBack readBack = RegisterShows(kCommand, 1, {0}),
                     int64_t cannotEndWithinMs = 0)
    {
        CDriveIo io(Sys());
        return WriteStart(io, kCommand, 1, tries, readBack, cannotEndWithinMs);
    }
    // The drive carries the command out at once: the register reads 0
    // again before any read-back can come, as if it never began.
    void EndsAtOnce()
    {
        Sim().AddWriteHook(kCommand, [](drivesim::DriveSimulator& sim, uint16_t, uint16_t value) {
            if (value != 0)
                sim.SetRegister(kCommand, 0);
        });
    }
};

TEST_F(StartCommand, AnEchoedStartIsOneWriteAndNoReadBack)
{
    const StartWrite start = Start();
    EXPECT_EQ(start.outcome, StartWrite::Confirmed);
    EXPECT_TRUE(start.Started());
    EXPECT_EQ(start.sent, 1);
    EXPECT_EQ(start.error, 0u);
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1"));
}

// Every way a reply can be lost while the drive carried the write out: the
// register read back shows the start, which is not sent again.
struct LostReply {
    const char* name;
    Fault fault;
    int delayMs;
};

void PrintTo(const LostReply& row, std::ostream* os)
{
    *os << row.name;
}

class StartCommandLostReply : public StartCommand, public ::testing::WithParamInterface<LostReply> {};

TEST_P(StartCommandLostReply, IsReadBackAndCarriedOutOnce)
{
    // The program's own time-out, so that a reply 150 ms late is one it gave up on.
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    // A late reply comes behind the master's next request as well: one it gave
    // up on, even where a busy machine woke its thread only after the delay.
    Sim().InjectFault({GetParam().fault, 1, kCommand, 4, GetParam().delayMs, GetParam().fault == Fault::Delay});
    const StartWrite start = Start();
    EXPECT_EQ(start.outcome, StartWrite::ReadBack);
    EXPECT_TRUE(start.Started());
    EXPECT_EQ(start.sent, 1);
    EXPECT_NE(start.error, 0u) << "the lost reply's error is kept";
    EXPECT_EQ(ExecutedWrites(Sim(), kCommand, 1), 1);
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "R5000"));
}

INSTANTIATE_TEST_SUITE_P(Drive, StartCommandLostReply,
                         ::testing::Values(LostReply{"BadCrc", Fault::BadCrc, 0},
                                           LostReply{"ShortEcho", Fault::ShortFrame, 0},
                                           LostReply{"Late150ms", Fault::Delay, 150},
                                           LostReply{"Late400ms", Fault::Delay, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// A drive that ends the command at once reads idle at the read-back, as if
// it never began; its echo, come late and seen in the read-back's own
// exchange (the link's resync before it), shows that it took, even where the
// read-backs themselves are lost and even within a bound that would take the
// idle state for "not taken".
struct LateEchoRow {
    const char* name;
    int delayMs;
    int lostReadBacks;
};

void PrintTo(const LateEchoRow& row, std::ostream* os)
{
    *os << row.name;
}

class StartCommandLateEcho : public StartCommand, public ::testing::WithParamInterface<LateEchoRow> {};

TEST_P(StartCommandLateEcho, ShowsTheStartTakenWhateverTheStateShows)
{
    const LateEchoRow& row = GetParam();
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    EndsAtOnce();
    Sim().InjectFault({Fault::Delay, 1, kCommand, 4, row.delayMs, true});  // late whatever the machine's pace
    if (row.lostReadBacks > 0)
        Sim().InjectFault({Fault::NoReply, row.lostReadBacks, kState});
    const StartWrite start = Start(kUserTries.count, RegisterShows(kState, 1, {0}), 60000);
    Sim().ClearFaults();
    EXPECT_EQ(start.outcome, StartWrite::ReadBack);
    EXPECT_EQ(start.sent, 1);
    EXPECT_EQ(ExecutedWrites(Sim(), kCommand, 1), 1);
}

INSTANTIATE_TEST_SUITE_P(Drive, StartCommandLateEcho,
                         ::testing::Values(LateEchoRow{"Late150ms", 150, 0}, LateEchoRow{"Late400ms", 400, 0},
                                           LateEchoRow{"Late150msThreeReadBacksLost", 150, 3},
                                           LateEchoRow{"Late400msTenReadBacksLost", 400, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// The drive did not hear the start, and shows idle: it may as well have run
// it already. Nothing tells, so it is not confirmed and not sent again.
TEST_F(StartCommand, AStartTheDriveDidNotHearIsNotConfirmedNorSentAgain)
{
    Sim().InjectFault({Fault::NoReply, 1, kCommand});
    const StartWrite start = Start();
    EXPECT_EQ(start.outcome, StartWrite::Unconfirmed);
    EXPECT_TRUE(start.MayRun());
    EXPECT_EQ(start.sent, 1);
    EXPECT_EQ(ExecutedWrites(Sim(), kCommand, 1), 0);
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "R5000"));
}

// A state that cannot be read, a value that tells neither, or the idle
// state: the start is taken as given and never sent again.
TEST_F(StartCommand, AStateThatCannotTellLeavesItUnconfirmedAndUnrepeated)
{
    struct Case {
        const char* name;
        StartReadBack readBack;
        std::vector<std::string> requests;
    };
    Sim().SetRegister(0x5002, 7);
    const Case cases[] = {
        // The drive refuses the read at each of the user's tries.
        {"unreadable (no such register)", RegisterShows(0x5003, 1, {0}),
         {"W5000=1", "R5003", "R5003", "R5003", "R5003", "R5003", "R5003", "R5003", "R5003", "R5003", "R5003"}},
        {"neither value", RegisterShows(0x5002, 1, {0}), {"W5000=1", "R5002"}},
        {"idle: never begun, or over", RegisterShows(kState, 1, {0}), {"W5000=1", "R5001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().InjectFault({Fault::BadCrc, 1, kCommand});
        const StartWrite start = Start(kUserTries.count, c.readBack);
        EXPECT_EQ(start.outcome, StartWrite::Unconfirmed);
        EXPECT_FALSE(start.Started());
        EXPECT_TRUE(start.MayRun());
        EXPECT_EQ(start.error, static_cast<unsigned long>(drivelink::kCrcError));
        EXPECT_EQ(TakeRequests(), c.requests);
    }
}

TEST_F(StartCommand, RefusalsAreTriedAgainWithoutAReadBack)
{
    Sim().InjectFault({Fault::Exception, 2, kCommand, drivelink::kSlaveDeviceBusy});
    const StartWrite start = Start();
    EXPECT_EQ(start.outcome, StartWrite::Confirmed);
    EXPECT_EQ(start.sent, 3);
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "W5000=1", "W5000=1"));

    Sim().InjectFault({Fault::Exception, -1, kCommand, drivelink::kIllegalDataValue});
    const StartWrite refused = Start(4);
    Sim().ClearFaults();
    EXPECT_EQ(refused.outcome, StartWrite::NotTaken);
    EXPECT_FALSE(refused.MayRun());
    EXPECT_EQ(refused.error, static_cast<unsigned long>(drivelink::kIllegalDataValue));
    EXPECT_EQ(TakeRequests(), std::vector<std::string>(4, "W5000=1"));
}

// Exception 4: the drive cannot do it now (not ready, its emergency stop
// engaged). A second try would start it the moment the cause went away,
// which the user was just refused: the first refusal ends the tries.
TEST_F(StartCommand, ARefusalThatTheDriveIsNotReadyEndsTheTriesAtOnce)
{
    Sim().InjectFault({Fault::Exception, 1, kCommand, 4});
    const StartWrite refused = Start();
    EXPECT_EQ(refused.outcome, StartWrite::NotTaken);
    EXPECT_FALSE(refused.MayRun());
    EXPECT_EQ(refused.sent, 1);
    EXPECT_EQ(refused.error, 4u);
    EXPECT_EQ(ExecutedWrites(Sim(), kCommand, 1), 0);
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1"));
}

// A try the link gave up on before its request went out (it awaited the
// reply to an earlier write, and the drive answered none of its resync
// requests) cannot have reached the drive: the next try goes, without a
// read-back, and the drive carries the start out once.
TEST_F(StartCommand, ATryThatNeverReachedTheLineGoesAgainWithoutAReadBack)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    Sim().InjectFault({Fault::NoReply, 1, kCommand});
    EXPECT_FALSE(CDriveIo(Sys()).Write(kCommand, 1).ok) << "the same write, unheard: the slave is out of step";
    Sim().InjectFault({Fault::NoReply, 2, 0x0100});  // both resync requests go unanswered
    const StartWrite start = Start();
    EXPECT_EQ(start.outcome, StartWrite::Confirmed);
    EXPECT_EQ(start.sent, 3);
    EXPECT_EQ(ExecutedWrites(Sim(), kCommand, 1), 1);
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "W5000=1"));
}

// The port closed before the command left it: the link reports nothing
// sent, so the start is "not sent" at once (no read-back, no pause) and
// cannot run. A port lost while the reply was awaited (the drive hung up
// after the request had gone) may have let it run: not confirmed.
TEST_F(StartCommand, APortGoneBeforeTheCommandLeftIsNotSentAndOneLostAfterItIsNotConfirmed)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    Sim().InjectFault({Fault::LinkLost, 1, kCommand});
    const StartWrite lostAfter = Start();
    EXPECT_EQ(lostAfter.outcome, StartWrite::Unconfirmed);
    EXPECT_TRUE(lostAfter.MayRun());
    EXPECT_EQ(lostAfter.sent, 1);
    EXPECT_EQ(lostAfter.error, static_cast<unsigned long>(drivelink::kPortNotOpen));

    const int64_t before = waitclock::NowMs();
    const StartWrite notSent = Start();
    EXPECT_EQ(notSent.outcome, StartWrite::NotSent);
    EXPECT_FALSE(notSent.MayRun());
    EXPECT_EQ(notSent.error, static_cast<unsigned long>(drivelink::kPortNotOpen));
    EXPECT_EQ(waitclock::NowMs(), before) << "no read-back was paced";

    Sys().ClosePort();
    const StartWrite closed = Start();
    EXPECT_EQ(closed.outcome, StartWrite::NotSent);
    EXPECT_EQ(closed.error, static_cast<unsigned long>(drivelink::kPortNotOpen));
    EXPECT_EQ(ExecutedWrites(Sim(), kCommand, 1), 0);
}

// A bound no drive can beat, from what the command itself asks (a move's
// distance at its top speed): an idle state read back sooner than that after
// the try's write began says the start was not taken, and it goes again;
// later it cannot tell. The read-backs whose answers are lost are paced on
// the wait clock, so the idle state is read later the more of them are lost.
class StartCommandWithinBound : public StartCommand, public ::testing::WithParamInterface<int> {
protected:
    waitclock::InstantClock m_clock;
    waitclock::ScopedClock m_useClock{m_clock};
};

TEST_P(StartCommandWithinBound, AnIdleStateMeansNotTakenOnlyWhileNoDriveCanHaveEndedIt)
{
    const int lost = GetParam();
    constexpr int64_t kBoundMs = 1000;
    // The drive does not hear the first write, then the first reads of its state get no answer.
    Sim().InjectFault({Fault::NoReply, 1 + lost, kCommand});
    const StartWrite start = Start(kUserTries.count, RegisterShows(kCommand, 1, {0}), kBoundMs);
    Sim().ClearFaults();
    // The read that answers began lost * 300 ms after the write.
    const bool soonEnough = lost < kUserTries.count && lost * 300 < kBoundMs;
    EXPECT_EQ(ExecutedWrites(Sim(), kCommand, 1), soonEnough ? 1 : 0);
    if (soonEnough) {
        EXPECT_EQ(start.outcome, StartWrite::Confirmed);
        EXPECT_EQ(start.sent, 2);
    } else {
        EXPECT_EQ(start.outcome, StartWrite::Unconfirmed) << "idle past the bound, or unreadable";
        EXPECT_TRUE(start.MayRun());
        EXPECT_EQ(start.sent, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Drive, StartCommandWithinBound, ::testing::Range(0, 11),
                         [](const auto& info) { return std::to_string(info.param) + "ReadBacksLost"; });

TEST_F(StartCommand, ADriveThatNeverHearsItWithinTheBoundIsTriedAsOftenAsAsked)
{
    Sim().InjectFault({Fault::NoReply, -1, kCommand});
    const StartWrite start = Start(3, RegisterShows(kState, 1, {0}), 60000);
    Sim().ClearFaults();
    EXPECT_EQ(start.outcome, StartWrite::NotTaken);
    EXPECT_FALSE(start.MayRun());
    EXPECT_EQ(start.sent, 3);
    EXPECT_EQ(start.error, static_cast<unsigned long>(drivelink::kTimeout));
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "R5001", "W5000=1", "R5001", "W5000=1", "R5001"));
}

// The bound runs from when the try's write began: a drive may have begun
// the command at once, so the time the write's own exchange took counts.
// Here it takes 700 ms on the program's clock and the read-back 400 ms: the
// idle state comes 1.1 s after the write began, past a bound of 1 s.
TEST_F(StartCommand, TheBoundRunsFromWhenTheWriteBegan)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    Sim().AddRequestHook([&clock](drivesim::DriveSimulator&, const drivesim::LoggedRequest& r) {
        if (r.function == 0x06 && r.address == kCommand)
            clock.Advance(700);
        else if (r.function == 0x03 && r.address == kState)
            clock.Advance(400);
        return true;
    });
    Sim().InjectFault({Fault::BadCrc, 1, kCommand});
    const StartWrite start = Start(kUserTries.count, RegisterShows(kState, 1, {0}), 1000);
    EXPECT_EQ(start.outcome, StartWrite::Unconfirmed);
    EXPECT_EQ(start.sent, 1);
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "R5001"));
}

TEST_F(StartCommand, TheRunStateTellsWhetherAProcedureTook)
{
    // The status word's bits 12-13: 2 while a procedure runs, 1 ready.
    const StartReadBack readBack = RunStateShows(DriveRunState::State2, {DriveRunState::Ready});
    Sim().SetRegister(0x3000, 0x2000);
    Sim().InjectFault({Fault::BadCrc, 1, kCommand});
    EXPECT_EQ(Start(kUserTries.count, readBack).outcome, StartWrite::ReadBack);
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "R3000"));

    for (const uint16_t word : {0x1000, 0x3000}) {  // ready, or a fault: cannot tell
        SCOPED_TRACE(word);
        Sim().SetRegister(0x3000, word);
        Sim().InjectFault({Fault::BadCrc, 1, kCommand});
        EXPECT_EQ(Start(kUserTries.count, readBack).outcome, StartWrite::Unconfirmed);
        EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "R3000"));
    }
}

TEST_F(StartCommand, AStopBeforeTheFirstTrySendsNothing)
{
    CDriveIo io(Sys());
    io.SetStopCheck(CStopCheck([] { return true; }));
    const StartWrite start = WriteStart(io, kCommand, 1, kUserTries.count, RegisterShows(kCommand, 1, {0}));
    EXPECT_EQ(start.outcome, StartWrite::Stopped);
    EXPECT_EQ(start.sent, 0);
    EXPECT_FALSE(start.MayRun());
    EXPECT_TRUE(TakeRequests().empty());
}

}  // namespace
