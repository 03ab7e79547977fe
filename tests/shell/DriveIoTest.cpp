// The drive-access layer against the simulated drive: what each call puts on
// the wire, its tries, its stop check, the word order it follows and keeps,
// the sign-extension rule and the run-state check.
#include "platform/clock/WaitClock.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/DriveRunState.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/TestParams.h"
#include "tests/support/ScriptedPrompts.h"
#include "platform/drivelink/LinkError.h"

#include <QElapsedTimer>
#include <climits>
#include <cstdio>
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

using ::testing::ElementsAre;
using drivesim::Fault;

namespace {

class DriveIo : public DriveFixture {
protected:
    CDriveIo Io() { return CDriveIo(Sys()); }
};

// --- one register, a pair, a parameter ----------------------------------------------

TEST_F(DriveIo, SingleRegisterReadAndWriteAreOneRequestEach)
{
    Sim().SetRegister(0x0503, 0xFFFE);
    const RegResult read = Io().Read(0x0503);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.value, 0xFFFEu) << "no sign extension in the raw value";
    EXPECT_EQ(read.error, 0u);
    EXPECT_TRUE(Io().Write(0x0503, 0x12345).ok);
    EXPECT_EQ(Sim().Register(0x0503), 0x2345) << "the low 16 bits are sent";
    EXPECT_THAT(TakeRequests(), ElementsAre("R0503", "W0503=9029"));
}

class DriveIoWordOrder : public DriveIo, public ::testing::WithParamInterface<int> {};

TEST_P(DriveIoWordOrder, PairsTravelInTheDrivesWordOrder)
{
    const int order = GetParam();
    Sys().m_nWordOrder = order;
    Sim().SetRegister32(0x0506, 0x89ABCDEF, order);
    EXPECT_EQ(Io().Read32(0x0506).value, 0x89ABCDEFu);
    ASSERT_TRUE(Io().Write32(0x0506, 0x00012345).ok);
    const uint16_t low = 0x2345, high = 0x0001;
    EXPECT_EQ(Sim().Register(0x0506), order == 0 ? low : high);
    EXPECT_EQ(Sim().Register(0x0507), order == 0 ? high : low);
    EXPECT_THAT(TakeRequests(), ElementsAre("D0506", "M0506"));
}

INSTANTIATE_TEST_SUITE_P(, DriveIoWordOrder, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "HighWordFirst" : "LowWordFirst"; });

TEST_F(DriveIo, ParameterTravelsByItsWidthAndAnyOtherWidthSendsNothing)
{
    CParamRecord record;
    record.m_nAddress = 0x0506;
    record.m_nMax = 100;
    Sim().SetRegister32(0x0506, 0x00010002, 0);

    record.m_nWidth = 16;
    EXPECT_EQ(Io().ReadParam(record).value, 0x0002u);
    record.m_nWidth = 32;
    EXPECT_EQ(Io().ReadParam(record).value, 0x00010002u);
    EXPECT_TRUE(Io().WriteParam(record, 7).ok);
    for (const int width : {0, 8, 64}) {
        record.m_nWidth = width;
        const RegResult read = Io().ReadParam(record, kUserTries);
        const RegResult written = Io().WriteParam(record, 1, kUserTries);
        EXPECT_FALSE(read.ok || written.ok) << width;
        EXPECT_EQ(read.error, drivelink::kInvalidArgument) << width;
        EXPECT_EQ(written.error, drivelink::kInvalidArgument) << width;
    }
    EXPECT_THAT(TakeRequests(), ElementsAre("R0506", "D0506", "M0506"));
}

// A value is checked against the record's range and its register's width
// before anything is sent; it is never cut to fit.
TEST_F(DriveIo, ParameterValueOutsideItsRangeOrRegisterSendsNothing)
{
    const struct {
        int width, sign, min, max, value;
        bool sent;
    } rows[] = {
        {16, 0, 0, 6000, 99999, false},  // once sent as 34463
        {16, 0, 0, 6000, -1, false},
        {16, 0, 0, 6000, 6000, true},
        {16, 0, 0, 100000, 65536, false},  // a range wider than the register
        {16, 0, 0, 100000, 65535, true},
        {16, 0, -10, 10, -1, false},       // an unsigned register reads -1 back as 65535
        {16, 1, -40000, 40000, 32767, true},
        {16, 1, -40000, 40000, 32768, false},
        {16, 1, -40000, 40000, -32768, true},
        {16, 1, -40000, 40000, -32769, false},
        {32, 1, INT_MIN, INT_MAX, INT_MIN, true},
        {32, 0, 0, 1000, 1001, false},
    };
    Sim().SetRegister32(0x0506, 0, 0);
    for (const auto& row : rows) {
        CParamRecord record = TestParam("H0506", row.min, row.max, 0, row.width, row.sign);
        const RegResult written = Io().WriteParam(record, uint32_t(row.value), kUserTries);
        EXPECT_EQ(written.ok, row.sent) << row.width << " " << row.sign << " " << row.value;
        if (!row.sent) {
            EXPECT_EQ(written.error, drivelink::kValueOutOfRange) << row.value;
        }
        EXPECT_EQ(TakeRequests().size(), row.sent ? 1u : 0u) << row.value;
    }
}

TEST(DriveIoValues, OneSignExtensionRule)
{
    const struct {
        int width;
        int sign;
        uint32_t raw;
        int value;
    } rows[] = {
        {16, 1, 0xFFFF, -1},     {16, 1, 0x8000, -32768}, {16, 1, 0x7FFF, 32767},
        {16, 1, 0x1FFFF, -1},    {16, 0, 0xFFFF, 65535},  {32, 1, 0xFFFFFFFE, -2},
        {32, 0, 0x80000000, -2147483647 - 1},             {32, 1, 0x0001FFFF, 0x1FFFF},
    };
    for (const auto& row : rows) {
        CParamRecord record;
        record.m_nWidth = row.width;
        record.m_nSign = row.sign;
        EXPECT_EQ(CDriveIo::ParamValue(record, row.raw), row.value) << row.width << " " << row.sign << " " << row.raw;
    }
    EXPECT_EQ(CDriveIo::SignExtend16(0xFFFF8001), -32767);
}

// --- tries and the stop check --------------------------------------------------------

TEST_F(DriveIo, TriesEndAtTheFirstSuccess)
{
    Sim().SetRegister(0x0100, 6123);
    Sim().InjectFault({Fault::Exception, 2, 0x0100, 6, 0});
    const RegResult read = Io().Read(0x0100, kUserTries);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.value, 6123u);
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(TakeRequests().size(), 3u);
}

TEST_F(DriveIo, FailureCarriesTheCodeOfTheLastTry)
{
    // Busy nine times, then a register that is not there (one no model of the drive watches).
    Sim().InjectFault({Fault::Exception, 9, 0x0101, 6, 0});
    Sim().RemoveRegister(0x0101);
    const RegResult written = Io().Write(0x0101, 1, kUserTries);
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.stopped);
    EXPECT_EQ(written.error, drivelink::kIllegalDataAddress);
    EXPECT_EQ(TakeRequests().size(), size_t(kUserTries.count));
}

// A command word's tries (kCommandTries): the drive's "not ready" (exception
// 4, as under an engaged emergency stop) ends them after one request; any
// other refusal, and the user's tries, go on to the tenth.
TEST_F(DriveIo, ExceptionFourEndsOnlyACommandWordsTries)
{
    const struct {
        const char* name;
        int exception;
        Tries tries;
        size_t requests;
    } rows[] = {
        {"command word, not ready", 4, kCommandTries, 1},
        {"command word, busy", 6, kCommandTries, 10},
        {"user's tries, not ready", 4, kUserTries, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Sim().InjectFault({Fault::Exception, -1, 0x0100, row.exception, 0});
        TakeRequests();
        const RegResult written = Io().Write(0x0100, 1, row.tries);
        EXPECT_FALSE(written.ok);
        EXPECT_EQ(written.error, static_cast<unsigned long>(row.exception));
        EXPECT_EQ(TakeRequests().size(), row.requests);
        Sim().ClearFaults();
    }
}

TEST_F(DriveIo, StopCheckEndsTheTriesBeforeTheNextRequest)
{
    Sim().InjectFault({Fault::Exception, -1, 0x0100, 4, 0});
    int asked = 0;
    CDriveIo io(Sys());
    io.SetStopCheck(CStopCheck([&asked] { return ++asked > 3; }));
    const RegResult read = io.Read(0x0100, kUserTries);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.stopped);
    EXPECT_EQ(read.error, drivelink::kSlaveDeviceFailure) << "the last try's code stays";
    EXPECT_EQ(TakeRequests().size(), 3u);

    std::atomic<int> stopFlag{1};  // a dialog's flag: non-zero stops before anything is sent
    io.SetStopCheck(stopFlag);
    EXPECT_TRUE(io.Write(0x0100, 1).stopped);
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(DriveIo, PausesBetweenTriesGoThroughTheClockSeam)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    Sim().InjectFault({Fault::Exception, 3, 0x0100, 6, 0});
    QElapsedTimer real;
    real.start();
    EXPECT_TRUE(Io().Read(0x0100, {10, 2000}).ok);
    EXPECT_EQ(clock.NowMs(), 3 * 2000) << "three pauses, none before the first try";
    EXPECT_LT(real.elapsed(), 3 * 2000) << "the pauses were not waited out in real time";
    EXPECT_EQ(TakeRequests().size(), 4u);

    // A stop during a pause ends the call before the next request.
    waitclock::ManualClock manual;
    waitclock::ScopedClock useManual(manual);
    Sim().InjectFault({Fault::Exception, -1, 0x0100, 6, 0});
    std::atomic<bool> stop{false};
    CDriveIo io(Sys());
    io.SetStopCheck(CStopCheck([&stop] { return stop.load(); }));
    RegResult read;
    std::thread caller([&] { read = io.Read(0x0100, {10, 60 * 1000}); });
    ASSERT_TRUE(manual.WaitForWaiters(1, 2000));
    stop = true;
    caller.join();
    EXPECT_TRUE(read.stopped);
    EXPECT_EQ(read.error, drivelink::kSlaveDeviceBusy);
    EXPECT_EQ(TakeRequests().size(), 1u);
}

// A drive model that waits seconds (a run that ends later) reads the same
// clock as the program, so a test runs the program's polls and the model's
// run at once.
TEST_F(DriveIo, SimulatedDriveAndProgramWaitOnTheSameClock)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    constexpr uint16_t kCommand = 0x0D02, kDone = 0x0D03;
    constexpr int64_t kRunMs = 8000;
    std::atomic<int64_t> endsAt{-1};
    Sim().SetRegister(kCommand, 0);
    Sim().SetRegister(kDone, 0);
    Sim().SetWriteHook(kCommand, [&](drivesim::DriveSimulator& sim, uint16_t, uint16_t) {
        endsAt = waitclock::NowMs() + kRunMs;
        sim.SetRegister(kDone, 0);
    });
    Sim().AddRequestHook([&](drivesim::DriveSimulator& sim, const drivesim::LoggedRequest&) {
        if (endsAt >= 0 && waitclock::NowMs() >= endsAt)
            sim.SetRegister(kDone, 1);
        return true;
    });

    QElapsedTimer real;
    real.start();
    ASSERT_TRUE(Io().Write(kCommand, 1).ok);
    const auto done = [&] { return Io().Read(kDone).value == 1; };
    EXPECT_EQ(waitclock::PollUntil(done, 500, 10000), waitclock::PollResult::Ready);
    EXPECT_EQ(clock.NowMs(), kRunMs);
    EXPECT_LT(real.elapsed(), kRunMs) << "the run and the polls were not waited out in real time";
    EXPECT_EQ(TakeRequests().size(), 1u + kRunMs / 500 + 1);
}

TEST_F(DriveIo, RequestHookCanLeaveARequestUnanswered)
{
    std::atomic<bool> resetting{true};
    Sim().AddRequestHook([&](drivesim::DriveSimulator&, const drivesim::LoggedRequest&) { return !resetting.load(); });
    EXPECT_EQ(Io().Read(0x0100).error, drivelink::kTimeout);
    resetting = false;
    EXPECT_TRUE(Io().Read(0x0100).ok);
    EXPECT_EQ(TakeRequests().size(), 2u) << "the unanswered request is logged too";
}

// --- the word order -------------------------------------------------------------------

TEST_F(DriveIo, WordOrderWrittenOrRefreshedIsTakenUpForTheNextPair)
{
    Sys().m_nWordOrder = 1;
    Sim().SetRegister32(0x0506, 0, 0);
    ASSERT_TRUE(Io().Write(reg::kWordOrder, 0).ok);
    EXPECT_EQ(Sys().m_nWordOrder, 0);
    ASSERT_TRUE(Io().Write32(0x0506, 0x00010002).ok);
    EXPECT_EQ(Sim().Register(0x0506), 0x0002) << "low word first, as the drive now pairs them";

    Sim().SetRegister(reg::kWordOrder, 1);
    EXPECT_EQ(Io().RefreshWordOrder().value, 1u);
    EXPECT_EQ(Sys().m_nWordOrder, 1);

    Sim().InjectFault({Fault::NoReply, 1, int(reg::kWordOrder)});
    Sim().SetRegister(reg::kWordOrder, 0);
    EXPECT_FALSE(Io().RefreshWordOrder().ok);
    EXPECT_EQ(Sys().m_nWordOrder, 1) << "a failed read keeps the order";
    EXPECT_THAT(TakeRequests(), ElementsAre("W0C1A=0", "M0506", "R0C1A", "R0C1A"));
}

TEST_F(DriveIo, AnotherPortLeavesTheSystemObjectAlone)
{
    Sys().m_nWordOrder = 1;
    Sim().SetRegister(reg::kWordOrder, 0);
    CDriveIo probe(Sys(), Sys().m_SeriesPort, m_options.slave);
    EXPECT_TRUE(probe.RefreshWordOrder().ok);
    EXPECT_TRUE(probe.Write(reg::kWordOrder, 0).ok);
    EXPECT_EQ(Sys().m_nWordOrder, 1);

    CDriveIo nobody(Sys(), Sys().m_SeriesPort, 9);
    EXPECT_EQ(nobody.Read(0x0100).error, drivelink::kTimeout);
}

// --- sharing the link ------------------------------------------------------------------

// A job that retries a silent register back to back cannot keep another
// thread waiting for the link longer than its request in progress: the other
// thread's request goes next.
TEST_F(DriveIo, AnotherThreadWaitsForNoMoreThanTheRequestInProgress)
{
    // The fixture's time-out keeps the drive's answer to this thread's read
    // from being late on a loaded machine; the job's tries take several times as long.
    constexpr Tries kJobTries{5};
    Sim().SetRegister(0x0100, 6123);
    Sim().InjectFault({Fault::NoReply, -1, 0x0300});
    std::atomic<bool> jobDone{false};
    std::thread job([&] {
        CDriveIo(Sys()).Read(0x0300, kJobTries);
        jobDone = true;
    });
    ASSERT_GE(Sim().WaitForRequests(1, 5000), 1u);

    QElapsedTimer took;
    took.start();
    const RegResult read = Io().Read(0x0100);
    const qint64 tookMs = took.elapsed();
    const bool jobStillRuns = !jobDone;
    job.join();

    ASSERT_TRUE(read.ok) << drivelink::LinkErrorText(read.error);
    EXPECT_EQ(read.value, 6123u);
    EXPECT_TRUE(jobStillRuns) << "the read waited for the job's tries";
    // The job's request in progress (the resync before it included), then this one.
    EXPECT_LE(tookMs, 2 * Sys().m_ModbusRTU.LongestExchangeMs(m_options.baud, 11, 8, 7));
}

// --- the emergency stop goes first ----------------------------------------------------------

// Other workers that make one request after another: while the stop goes
// first, none of them starts a request; the one on the line when it began
// is the only one ahead of the stop's. They go on once it is done.
TEST_F(DriveIo, WhileTheEmergencyStopGoesFirstNoOtherWorkerStartsARequest)
{
    constexpr int kWorkers = 3;
    Sim().SetRegister(0x0100, 6123);
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.emplace_back([&] {
            CDriveIo io(Sys());
            while (!stop)
                io.Read(0x0100);
        });
    }
    // Every worker has had a request answered: they queue for the link.
    ASSERT_GE(Sim().WaitForRequests(size_t(2 * kWorkers), 5000), size_t(2 * kWorkers));
    std::vector<drivesim::LoggedRequest> log;
    size_t before = 0;
    {
        CDriveIoFirst first(Sys());
        before = Sim().RequestLog().size();
        EXPECT_TRUE(Io().Write(0x0D05, 1).ok);
        // Between the stop's requests the link is free for a moment: no worker takes it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(Io().Write(0x0D05, 1).ok);
        log = Sim().RequestLog();
    }
    // Once it is done the workers go on.
    const size_t after = log.size();
    EXPECT_GT(Sim().WaitForRequests(after + 1, 10 * TryBoundMs()), after);
    stop = true;
    for (std::thread& worker : workers)
        worker.join();

    std::vector<std::string> since;
    for (size_t i = before; i < log.size(); ++i)
        since.push_back(RequestText(log[i]));
    ASSERT_GE(since.size(), 2u);
    EXPECT_LE(since.size(), 3u) << "at most the request on the line, then the stop's two: " << ::testing::PrintToString(since);
    EXPECT_EQ(since[since.size() - 2], "W0D05=1");
    EXPECT_EQ(since.back(), "W0D05=1") << "nothing between the stop's requests";
}

// The stop's tries follow each other at once, however its answers are lost,
// and each is the stop itself, not a resync of the link in its place;
// another call's are spread (UnansweredTriesAreSpreadOverAboutThreeSecondsAndAnsweredOnesAreNot).
TEST_F(DriveIo, TheEmergencyStopsTriesAreNeverPacedNorHeldBehindAResync)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    SilenceDrive();
    CDriveIoFirst first(Sys());
    const RegResult written = Io().Write(0x0D05, 1, kUserTries);
    EXPECT_FALSE(written.ok);
    const std::vector<drivesim::LoggedRequest> log = Sim().RequestLog();
    ASSERT_EQ(log.size(), size_t(kUserTries.count)) << "one request a try";
    for (const drivesim::LoggedRequest& request : log)
        EXPECT_EQ(RequestText(request), "W0D05=1");
    EXPECT_EQ(log.back().atMs, log.front().atMs) << "a try waited on the clock";
}

// What a failed call tells of its requests: whether one went out, and
// whether the drive may have carried it out with its answer lost.
TEST_F(DriveIo, AFailedCallSaysWhetherItsRequestWentOutAndLostItsAnswer)
{
    const struct {
        const char* name;
        std::function<void()> make;
        bool sent;
        bool answerLost;
    } rows[] = {
        {"refused by the drive", [this] { Sim().InjectFault({Fault::Exception, -1, 0x2F08, 4, 0}); }, true, false},
        {"unanswered", [this] { Sim().InjectFault({Fault::NoReply, -1, 0x2F08}); }, true, true},
        {"port closed", [this] { Sys().ClosePort(); }, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.make();
        const RegResult written = Io().Write(0x2F08, 1, {2});
        EXPECT_FALSE(written.ok);
        EXPECT_EQ(written.sent, row.sent);
        EXPECT_EQ(written.answerLost, row.answerLost);
        Sim().ClearFaults();
        ASSERT_TRUE(Sys().IsPortOpen() || Sys().OpenSerialPort());
        Io().Read(0x0100);  // back in step
    }
}

// The port lost once the request had gone (the drive hung up behind it):
// the drive may have carried it out, so it is sent with its answer lost,
// and the next try, which the lost port never let out, adds nothing.
TEST_F(DriveIo, ACallWhosePortIsLostBehindItsRequestMayHaveBeenCarriedOut)
{
    Sim().InjectFault({Fault::LinkLost, 1, 0x2F08});
    const RegResult written = Io().Write(0x2F08, 1, {2});
    EXPECT_FALSE(written.ok);
    EXPECT_TRUE(written.sent);
    EXPECT_TRUE(written.answerLost);
    EXPECT_EQ(written.error, static_cast<unsigned long>(drivelink::kPortNotOpen));
}

// A drive that may still stream (its stream's stop unconfirmed): the
// emergency stop goes first, the stream's pending stop only before the next
// ordinary request.
TEST_F(DriveIo, TheWriteAmidAStreamGoesAheadOfTheStreamsPendingStop)
{
    Sim().SetRegister(0x0100, 6123);
    Sys().m_ModbusRTU.EndStreamUnheard(0x3214, 2);
    EXPECT_TRUE(Io().WriteAmidStream(0x0D05, 1).ok);
    EXPECT_THAT(TakeRequests(), ElementsAre("W0D05=1"));
    EXPECT_TRUE(Sys().m_ModbusRTU.HasPendingStop());
    EXPECT_TRUE(Io().Read(0x0100).ok);
    EXPECT_THAT(TakeRequests(), ElementsAre("W3214=2", "R0100"));
    EXPECT_FALSE(Sys().m_ModbusRTU.HasPendingStop());
}

// --- a drive that pauses ----------------------------------------------------------------

// A drive busy for a moment (a long operation, a slow converter) leaves what
// it is sent meanwhile unanswered; here it is frozen for 1.5 s of the
// program's clock from the first request. A call on the user's behalf gets
// through on a later try.
struct FrozenRow {
    const char* name;
    std::function<bool(CDriveIo&)> call;  // true: it succeeded with what the drive holds
};

class FrozenDrive : public DriveIo, public ::testing::WithParamInterface<FrozenRow> {};

TEST_P(FrozenDrive, ACallOnTheUsersBehalfGetsThroughOnALaterTry)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);  // nothing answers late
    Sim().SetRegister(0x0100, 6123);
    Sim().SetRegister32(0x0506, 0, 0);
    Sim().SetFunctionHandler(
        0x41, [](const uint8_t*, size_t) { return size_t{6}; },
        [](drivesim::DriveSimulator&, const std::vector<uint8_t>& pdu) -> std::optional<std::vector<uint8_t>> {
            std::vector<uint8_t> reply{0x41, pdu[1], pdu[2]};
            reply.resize(3 + 128, 0x5A);
            return reply;
        });
    std::atomic<int64_t> frozenUntil{-1};
    Sim().AddRequestHook([&](drivesim::DriveSimulator&, const drivesim::LoggedRequest&) {
        int64_t expected = -1;
        frozenUntil.compare_exchange_strong(expected, waitclock::NowMs() + 1500);
        return waitclock::NowMs() >= frozenUntil.load();
    });
    CDriveIo io(Sys());
    EXPECT_TRUE(GetParam().call(io));
    size_t tries = 0;
    TakeRequests(&tries);
    EXPECT_LE(tries, size_t(kUserTries.count) + 1) << "a try is one request, its resync answered in its place";
}

INSTANTIATE_TEST_SUITE_P(
    , FrozenDrive,
    ::testing::Values(
        FrozenRow{"Read", [](CDriveIo& io) { return io.Read(0x0100, kUserTries).value == 6123; }},
        FrozenRow{"Write32", [](CDriveIo& io) { return io.Write32(0x0506, 0x00010002, kUserTries).ok; }},
        FrozenRow{"CaptureBlock",
                  [](CDriveIo& io) {
                      const FrameResult block = io.SingleSampling128(9, kUserTries);
                      return block.ok && block.value.size() == 128 && block.value[0] == 0x5A;
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The tries the drive does not answer are spread over about 3 s of the
// program's clock; the ones it answers (an exception) follow each other at
// once. Either way there are as many as the caller asked for.
TEST_F(DriveIo, UnansweredTriesAreSpreadOverAboutThreeSecondsAndAnsweredOnesAreNot)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    Sim().InjectFault({Fault::Exception, -1, 0x0100, 6, 0});
    EXPECT_EQ(Io().Read(0x0100, kUserTries).error, drivelink::kSlaveDeviceBusy);
    std::vector<drivesim::LoggedRequest> log = Sim().RequestLog();
    ASSERT_EQ(log.size(), size_t(kUserTries.count));
    EXPECT_EQ(log.back().atMs, log.front().atMs);

    Sim().ClearLog();
    SilenceDrive();
    const int64_t startMs = clock.NowMs();
    EXPECT_EQ(Io().Read(0x0100, kUserTries).error, drivelink::kTimeout);
    // Nine retries, each 300 ms after the try before it began.
    EXPECT_EQ(clock.NowMs() - startMs, 9 * 300);
    // The read, then in its place a resync request or nothing (while the
    // first resync is awaited for its reply, which a slow drive sends late).
    log = Sim().RequestLog();
    EXPECT_GE(log.size(), 2u);
    EXPECT_LE(log.size(), size_t(kUserTries.count)) << "at most one request a try";
}

// --- a write whose echo was lost ------------------------------------------------------

// The drive carries out the first try of a write and its echo is damaged,
// cut short or late (past the 100 ms time-out). Seen late, before the
// paced retry (150 ms) or during the retry's resync (400 ms), the echo shows
// the write carried out: it is not sent again and ran once. Damaged or cut
// short, it shows nothing: a parameter value is written again, to the same
// result.
struct LostEchoRow {
    const char* name;
    drivesim::Fault fault;
    int delayMs;
    size_t carriedOut;  // how often the drive carries the write out
};

class LostEcho : public DriveIo, public ::testing::WithParamInterface<LostEchoRow> {};

TEST_P(LostEcho, APlainWriteRunsOnceWhereverItsEchoWasSeen)
{
    const LostEchoRow& row = GetParam();
    Sys().m_ModbusRTU.SetResponseTimeoutMs(100);
    Sim().SetRegister(0x0503, 0);
    Sim().InjectFault({row.fault, 1, 0x0503, 4, row.delayMs});
    const RegResult r = Io().Write(0x0503, 77, kUserTries);
    ASSERT_TRUE(r.ok) << drivelink::LinkErrorText(r.error);
    EXPECT_EQ(Sim().Register(0x0503).value_or(0), 77);
    const std::vector<std::string> requests = TakeRequests();
    EXPECT_EQ(size_t(std::count(requests.begin(), requests.end(), "W0503=77")), row.carriedOut);
    // 300 ms past its time-out the echo is late on any machine.
    if (row.delayMs >= 400) {
        EXPECT_TRUE(r.echoedLate);
    }
    if (row.carriedOut == 2) {
        EXPECT_FALSE(r.echoedLate);
    }
}

INSTANTIATE_TEST_SUITE_P(, LostEcho,
                         ::testing::Values(LostEchoRow{"BadCrc", Fault::BadCrc, 0, 2},
                                           LostEchoRow{"ShortEcho", Fault::ShortFrame, 0, 2},
                                           LostEchoRow{"Late150", Fault::Delay, 150, 1},
                                           LostEchoRow{"Late400", Fault::Delay, 400, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The echo of a failed write shows that write carried out, and no other: a
// write of another value after it goes out.
TEST_F(DriveIo, ALateEchoSparesOnlyTheRepeatOfItsOwnWrite)
{
    Sys().m_ModbusRTU.SetResponseTimeoutMs(100);
    Sim().SetRegister(0x0503, 0);
    Sim().InjectFault({Fault::Delay, 1, 0x0503, 400, 400});
    CDriveIo io = Io();
    EXPECT_FALSE(io.Write(0x0503, 77).ok);
    // 78 goes out at once; the drive answers it behind 77's late echo, so its
    // own echo may come late too and spare its repeat (echoedLate): once on
    // the wire either way.
    const RegResult other = io.Write(0x0503, 78, kUserTries);
    ASSERT_TRUE(other.ok) << drivelink::LinkErrorText(other.error);
    EXPECT_EQ(Sim().Register(0x0503).value_or(0), 78);
    EXPECT_THAT(TakeRequests(), ElementsAre("W0503=77", "W0503=78"));
}

// Only the tries of one call repeat its request: a new call of the same
// write after one whose echo came late is the user's own command (the UV
// balance gives the same one twice) and goes out.
TEST_F(DriveIo, ANewCallOfTheSameWriteAfterALostOneIsSent)
{
    Sys().m_ModbusRTU.SetResponseTimeoutMs(100);
    Sim().SetRegister(0x0503, 0);
    Sim().InjectFault({Fault::Delay, 1, 0x0503, 4, 150});
    CDriveIo io = Io();
    EXPECT_FALSE(io.Write(0x0503, 77).ok);
    const RegResult again = io.Write(0x0503, 77, kUserTries);
    ASSERT_TRUE(again.ok) << drivelink::LinkErrorText(again.error);
    EXPECT_FALSE(again.echoedLate);
    EXPECT_THAT(TakeRequests(), ElementsAre("W0503=77", "W0503=77"));
}

// A start whose reply was lost learns whether its echo came late from the
// link, wherever the echo was seen: in the resync before a read (its
// read-back), and whatever other writes went meanwhile (another thread's
// keep-alive). Asking takes it; the echo of another value shows nothing,
// and the very write sent again takes it.
TEST_F(DriveIo, ALateEchoSeenInAnotherExchangeIsKnownUntilItsWriteGoesAgain)
{
    Sys().m_ModbusRTU.SetResponseTimeoutMs(100);
    Sim().SetRegister(0x0503, 0);
    Sim().SetRegister(0x0504, 0);
    CDriveIo io = Io();
    const auto loseLate = [&](uint32_t value) {
        Sim().InjectFault({Fault::Delay, 1, 0x0503, 4, 150});
        EXPECT_FALSE(io.Write(0x0503, value).ok);
        EXPECT_TRUE(io.Read(0x0504, kUserTries).ok);  // its resync meets the late echo
    };
    loseLate(77);
    EXPECT_TRUE(CDriveIo(Sys()).Write(0x0504, 1).ok) << "another write";
    EXPECT_TRUE(io.TakeLateEcho(0x0503, 77));
    EXPECT_FALSE(io.TakeLateEcho(0x0503, 77)) << "taken";

    loseLate(78);
    EXPECT_FALSE(io.TakeLateEcho(0x0503, 77)) << "another value's echo";

    loseLate(79);
    EXPECT_TRUE(io.Write(0x0503, 79).ok);
    EXPECT_FALSE(io.TakeLateEcho(0x0503, 79)) << "taken by the write sent again";
    EXPECT_THAT(TakeRequests(), ElementsAre("W0503=77", "R0504", "W0504=1", "W0503=78", "R0504", "W0503=79", "R0504",
                                            "W0503=79"));
}

// CRC-16 is linear: writes of small values to neighbouring registers share
// length and CRC. The late echo of one lost write spares no other write of
// the same CRC, in the same call or the next: the run command goes out.
struct SameCrcRow {
    const char* name;
    uint16_t lostAddress;
    uint16_t lostValue;
    uint16_t address;
    uint16_t value;
};

class LateEchoOfAnotherWrite : public DriveIo, public ::testing::WithParamInterface<SameCrcRow> {};

TEST_P(LateEchoOfAnotherWrite, SparesNothing)
{
    const SameCrcRow& row = GetParam();
    Sys().m_ModbusRTU.SetResponseTimeoutMs(100);
    Sim().SetRegister(row.lostAddress, 0);
    Sim().InjectFault({Fault::Delay, 1, row.lostAddress, 4, 400});
    CDriveIo io = Io();
    EXPECT_FALSE(io.Write(row.lostAddress, row.lostValue).ok);
    const RegResult r = io.Write(row.address, row.value, kUserTries);
    ASSERT_TRUE(r.ok) << drivelink::LinkErrorText(r.error);
    // Sent, and carried out once (its own echo may come late behind the
    // other's and spare its repeat).
    char lost[16];
    char write[16];
    std::snprintf(lost, sizeof lost, "W%04X=%u", unsigned(row.lostAddress), unsigned(row.lostValue));
    std::snprintf(write, sizeof write, "W%04X=%u", unsigned(row.address), unsigned(row.value));
    EXPECT_THAT(TakeRequests(), ElementsAre(lost, write));
}

INSTANTIATE_TEST_SUITE_P(, LateEchoOfAnotherWrite,
                         ::testing::Values(SameCrcRow{"RunCommandAfter2F1B", 0x2F1B, 4, 0x2F17, 1},
                                           SameCrcRow{"JogStopAfter2F07", 0x2F07, 5, 0x2F0B, 0},
                                           SameCrcRow{"Write2F1CAfter2F08", 0x2F08, 1, 0x2F1C, 14}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- blocks and user-defined functions ------------------------------------------------

TEST_F(DriveIo, BlocksTravelWithOneRequest)
{
    for (uint16_t address = 0x0300; address < 0x0303; ++address)
        Sim().SetRegister(address, 0);
    ASSERT_TRUE(Io().WriteBlock(0x0300, {1, 2, 0xFFFF}).ok);
    const BlockResult block = Io().ReadBlock(0x0300, 3);
    ASSERT_TRUE(block.ok);
    EXPECT_THAT(block.value, ElementsAre(1, 2, 0xFFFF));
    EXPECT_FALSE(Io().ReadBlock(0x0300, 126).ok) << "more than a frame holds";
    EXPECT_THAT(TakeRequests(), ElementsAre("M0300", "R0300"));
}

TEST_F(DriveIo, UserDefinedFunctionPassesThrough)
{
    // 0x41: two bytes in, the two bytes swapped back with a count byte.
    Sim().SetFunctionHandler(
        0x41, [](const uint8_t*, size_t) { return size_t{6}; },
        [](drivesim::DriveSimulator&, const std::vector<uint8_t>& pdu) -> std::optional<std::vector<uint8_t>> {
            return std::vector<uint8_t>{pdu[0], 2, pdu[2], pdu[1]};
        });
    const auto replyLength = [](const uint8_t* frame, size_t received) {
        return received >= 3 ? size_t(frame[2]) + 5 : size_t{0};
    };
    const FrameResult reply = Io().Transact({0x41, 0x12, 0x34}, replyLength, kUserTries);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_THAT(reply.value, ElementsAre(0x41, 2, 0x34, 0x12));
    EXPECT_THAT(TakeRequests(), ElementsAre("F41"));
}

TEST_F(DriveIo, CaptureBlockComesWholeAndAnotherBlocksReplyFails)
{
    // Block n holds the bytes n, n + 1, ...; answer 7 echoes block 6 (a late reply).
    Sim().SetFunctionHandler(
        0x41, [](const uint8_t*, size_t) { return size_t{6}; },
        [](drivesim::DriveSimulator&, const std::vector<uint8_t>& pdu) -> std::optional<std::vector<uint8_t>> {
            const uint8_t block = pdu[2] == 7 ? 6 : pdu[2];
            std::vector<uint8_t> reply{0x41, 0, block};
            for (int i = 0; i < 128; ++i)
                reply.push_back(static_cast<uint8_t>(block + i));
            return reply;
        });
    const FrameResult block = Io().SingleSampling128(3);
    ASSERT_TRUE(block.ok) << block.error;
    ASSERT_EQ(block.value.size(), 128u);
    EXPECT_EQ(block.value.front(), 3);
    EXPECT_EQ(block.value.back(), 3 + 127);

    const FrameResult late = Io().SingleSampling128(7, {3, 0});
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.error, static_cast<unsigned long>(drivelink::kBadReply));
    EXPECT_TRUE(late.value.empty());
    EXPECT_THAT(TakeRequests(), ElementsAre("F41", "F41", "F41", "F41"));
}

// --- the run state ----------------------------------------------------------------------

TEST_F(DriveIo, RunStateIsBitsTwelveAndThirteenOfTheStatusWord)
{
    const struct {
        int status;  // -1: unreadable
        DriveRunState state;
    } rows[] = {
        {0x1000, DriveRunState::Ready},  {0xDFFF, DriveRunState::Ready},  {0x0000, DriveRunState::State0},
        {0x2000, DriveRunState::State2}, {0x3FFF, DriveRunState::State3}, {-1, DriveRunState::Unreadable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        if (row.status >= 0)
            Sim().SetRegister(reg::kDriveStatus, uint16_t(row.status));
        else
            Sim().InjectFault({Fault::NoReply, -1, int(reg::kDriveStatus)});
        CDriveIo io(Sys());
        EXPECT_EQ(ReadDriveRunState(io), row.state);
        EXPECT_EQ(TakeRequests().size(), row.status >= 0 ? 1u : size_t(kUserTries.count));
    }
}

// --- the parameter unlock -----------------------------------------------------------

TEST_F(DriveIo, UnlockWritesTheGuardValueAndSucceedsOnTheTenthTry)
{
    Sim().SetRegister(reg::kParamUnlock, 0);
    Sim().InjectFault({Fault::NoReply, kUserTries.count - 1, int(reg::kParamUnlock)});
    EXPECT_TRUE(WriteParamUnlock(Sys()));
    EXPECT_EQ(Sim().Register(reg::kParamUnlock), reg::kParamUnlockGuard);
    EXPECT_EQ(TakeRequests().size(), size_t(kUserTries.count));
}

TEST_F(DriveIo, UnlockThatNeverGetsThroughFailsQuietly)
{
    ScopedPrompts prompts;  // a box would fail the test
    Sim().InjectFault({Fault::NoReply, -1, int(reg::kParamUnlock)});
    EXPECT_FALSE(WriteParamUnlock(Sys()));
    EXPECT_EQ(TakeRequests().size(), size_t(kUserTries.count));
    EXPECT_TRUE(prompts.Shown().isEmpty());
}

}  // namespace
