// A command that starts something, against the simulated drive: after a
// lost reply the drive's state is read back first, and the command goes out
// again only when that shows the drive did not take it.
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

class StartCommand : public DriveFixture {
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        if (HasFatalFailure())
            return;
        Sim().SetRegister(kCommand, 0);
        TakeRequests();
    }
    // The test's command stays 1 until told otherwise: an idle 0 read back says it was not taken.
    StartWrite Start(int tries = kUserTries.count, StartReadBack readBack = RegisterShows(kCommand, 1, {0}),
                     int64_t shortestRunMs = kRunsUntilStopped)
    {
        CDriveIo io(Sys());
        return WriteStart(io, kCommand, 1, tries, readBack, shortestRunMs);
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
    Sim().InjectFault({GetParam().fault, 1, kCommand, 4, GetParam().delayMs});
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

TEST_F(StartCommand, AStartTheDriveDidNotHearIsSentAgainOnceTheStateShowsIt)
{
    Sim().InjectFault({Fault::NoReply, 1, kCommand});
    const StartWrite start = Start();
    EXPECT_EQ(start.outcome, StartWrite::Confirmed);
    EXPECT_EQ(start.sent, 2);
    EXPECT_EQ(ExecutedWrites(Sim(), kCommand, 1), 1);
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "R5000", "W5000=1"));
}

TEST_F(StartCommand, ADriveThatNeverHearsItIsTriedAsOftenAsAskedAndNotTaken)
{
    Sim().InjectFault({Fault::NoReply, -1, kCommand, 4, 0});
    Sim().SetRegister(0x5001, 0);  // the drive's state, read where the command cannot be
    const StartWrite start = Start(3, RegisterShows(0x5001, 1, {0}));
    Sim().ClearFaults();
    EXPECT_EQ(start.outcome, StartWrite::NotTaken);
    EXPECT_FALSE(start.MayRun());
    EXPECT_EQ(start.sent, 3);
    EXPECT_EQ(start.error, static_cast<unsigned long>(drivelink::kTimeout));
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "R5001", "W5000=1", "R5001", "W5000=1", "R5001"));
}

// A state that cannot be read, or a value that tells neither: the start is
// taken as given and never sent again.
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

// A procedure the drive ends by itself shows idle again once it is over, as
// it does when it never began: an idle state read back while the procedure
// cannot have ended yet says it was not taken, later it cannot tell. The
// read-backs whose answers are lost are paced on the wait clock, so the
// idle state is read later the more of them are lost.
class StartCommandIdle : public StartCommand, public ::testing::WithParamInterface<int> {
protected:
    waitclock::InstantClock m_clock;
    waitclock::ScopedClock m_useClock{m_clock};
};

TEST_P(StartCommandIdle, MeansNotTakenOnlyWhileTheRunCannotBeOver)
{
    const int lost = GetParam();
    constexpr int64_t kShortestRunMs = 1000;
    // The drive does not hear the first write, then the first reads of its state get no answer.
    Sim().InjectFault({Fault::NoReply, 1 + lost, kCommand});
    const StartWrite start = Start(kUserTries.count, RegisterShows(kCommand, 1, {0}), kShortestRunMs);
    Sim().ClearFaults();
    // The read that answers began lost * the pace after the write.
    const bool soonEnough = lost < kUserTries.count && lost * kLostAnswerRetryMs < kShortestRunMs;
    EXPECT_EQ(ExecutedWrites(Sim(), kCommand, 1), soonEnough ? 1 : 0);
    if (soonEnough) {
        EXPECT_EQ(start.outcome, StartWrite::Confirmed);
        EXPECT_EQ(start.sent, 2);
    } else {
        EXPECT_EQ(start.outcome, StartWrite::Unconfirmed) << "idle after the shortest run, or unreadable";
        EXPECT_TRUE(start.MayRun());
        EXPECT_EQ(start.sent, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Drive, StartCommandIdle, ::testing::Range(0, 11),
                         [](const auto& info) { return std::to_string(info.param) + "ReadBacksLost"; });

TEST_F(StartCommand, TheRunStateTellsWhetherAProcedureTook)
{
    // The status word's bits 12-13: 2 while a procedure runs, 1 ready.
    const StartReadBack readBack = RunStateShows(DriveRunState::State2, {DriveRunState::Ready});
    Sim().SetRegister(0x3000, 0x2000);
    Sim().InjectFault({Fault::BadCrc, 1, kCommand});
    EXPECT_EQ(Start(kUserTries.count, readBack).outcome, StartWrite::ReadBack);
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "R3000"));

    Sim().SetRegister(0x3000, 0x3000);  // a fault: cannot tell
    Sim().InjectFault({Fault::BadCrc, 1, kCommand});
    EXPECT_EQ(Start(kUserTries.count, readBack).outcome, StartWrite::Unconfirmed);
    EXPECT_THAT(TakeRequests(), ElementsAre("W5000=1", "R3000"));
}

TEST_F(StartCommand, AStopBeforeTheFirstTrySendsNothing)
{
    CDriveIo io(Sys());
    io.SetStopCheck(CStopCheck([] { return true; }));
    const StartWrite start =
        WriteStart(io, kCommand, 1, kUserTries.count, RegisterShows(kCommand, 1, {0}), kRunsUntilStopped);
    EXPECT_EQ(start.outcome, StartWrite::Stopped);
    EXPECT_EQ(start.sent, 0);
    EXPECT_FALSE(start.MayRun());
    EXPECT_TRUE(TakeRequests().empty());
}

}  // namespace
