#include "tools/drivesim/DriveSimulator.h"
#include "tools/drivesim/DriveModels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "tests/drivesim/ProgramPort.h"

using drivesim::DriveSimulator;
using drivesim::Fault;
using drivesim::FaultSpec;

namespace {

// Bound of every wait on the simulator: far above an unpaced answer, which
// takes well under a millisecond, and above the slowest paced one used here.
constexpr int kWaitMs = 2000;

constexpr uint16_t kVersionRegister = 0x0100;
constexpr uint8_t kNewVersionHigh = 6123 >> 8;  // 0x17
constexpr uint8_t kNewVersionLow = 6123 & 0xFF;  // 0xEB

using Clock = std::chrono::steady_clock;

int64_t ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

std::vector<uint8_t> VersionReply(uint8_t slave = 1, uint8_t function = 0x03)
{
    return WithCrc({slave, function, 2, kNewVersionHigh, kNewVersionLow});
}

class DriveSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start()) << sim.ErrorText();
        ASSERT_TRUE(port.Open(sim.SlavePath(), B57600, true));
    }

    // Sends a request and returns the first replyBytes bytes of the answer
    // (fewer when it did not come within the bound).
    std::vector<uint8_t> Exchange(const std::vector<uint8_t>& request, size_t replyBytes)
    {
        EXPECT_TRUE(port.Send(request));
        return port.Receive(replyBytes, kWaitMs);
    }

    // Sends a request that the simulator must hear and leave unanswered.
    void ExpectUnanswered(const std::vector<uint8_t>& request)
    {
        const size_t before = sim.RequestLog().size();
        ASSERT_TRUE(port.Send(request));
        ASSERT_GT(sim.WaitForRequests(before + 1, kWaitMs), before);
        const drivesim::LoggedRequest logged = sim.RequestLog().back();
        EXPECT_EQ(logged.frame, request);
        EXPECT_FALSE(logged.answered);
        // The log entry is written before any reply would be, so the line is final here.
        EXPECT_TRUE(port.Quiet());
    }

    DriveSimulator sim;
    ProgramPort port;
};

TEST_F(DriveSimulatorTest, AnswersVersionReadWithExactBytes)
{
    EXPECT_EQ(Exchange(ReadRequest(1, kVersionRegister, 1), 7), VersionReply());
    ASSERT_EQ(sim.RequestLog().size(), 1u);
    const drivesim::LoggedRequest logged = sim.RequestLog()[0];
    EXPECT_EQ(logged.function, 0x03);
    EXPECT_EQ(logged.address, kVersionRegister);
    EXPECT_EQ(logged.count, 1);
    EXPECT_TRUE(logged.answered);
    EXPECT_TRUE(logged.matchedLine);
}

TEST_F(DriveSimulatorTest, OldGenerationReportsItsOwnIdentity)
{
    sim.LoadGeneration(drivesim::Generation::Old);
    // A function-code version of the form 6xxx: every old-drive window,
    // positioning adjustment included, opens on it.
    const std::vector<uint8_t> version = Exchange(ReadRequest(1, kVersionRegister, 1), 7);
    ASSERT_EQ(version.size(), 7u);
    EXPECT_EQ((version[3] << 8 | version[4]) / 1000, 6);
    EXPECT_EQ(Exchange(ReadRequest(1, 0x3209, 1), 7), WithCrc({1, 0x03, 2, 500 >> 8, 500 & 0xFF}));
}

TEST_F(DriveSimulatorTest, WritesAreEchoedAndReadBack)
{
    const std::vector<uint8_t> write = WriteRequest(1, 0x3214, 2);
    EXPECT_EQ(Exchange(write, write.size()), write);
    EXPECT_EQ(Exchange(ReadRequest(1, 0x3214, 1), 7), WithCrc({1, 0x03, 2, 0x00, 0x02}));

    sim.SetRegister(0x0600, 0);
    sim.SetRegister(0x0601, 0);
    EXPECT_EQ(Exchange(WriteMultipleRequest(1, 0x0600, {0x1234, 0xABCD}), 8), WithCrc({1, 0x10, 0x06, 0x00, 0, 2}));
    EXPECT_EQ(sim.Register(0x0600), 0x1234);
    EXPECT_EQ(sim.Register(0x0601), 0xABCD);
    EXPECT_EQ(sim.RequestLog().back().values, (std::vector<uint16_t>{0x1234, 0xABCD}));
}

TEST_F(DriveSimulatorTest, Register32FollowsTheWordOrder)
{
    struct Row {
        int wordOrder;
        std::vector<uint8_t> data;  // registers 0x0500 and 0x0501 as they travel
    };
    const Row rows[] = {
        {0, {0x56, 0x78, 0x12, 0x34}},  // 0: the lower address holds the low word
        {1, {0x12, 0x34, 0x56, 0x78}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wordOrder);
        sim.SetRegister32(0x0500, 0x12345678, row.wordOrder);
        std::vector<uint8_t> expected{1, 0x03, 4};
        expected.insert(expected.end(), row.data.begin(), row.data.end());
        EXPECT_EQ(Exchange(ReadRequest(1, 0x0500, 2), 9), WithCrc(expected));
    }
}

struct ExceptionRow {
    const char* name;
    std::vector<uint8_t> request;
    uint8_t function;
    uint8_t code;
};

class ExceptionTest : public DriveSimulatorTest, public ::testing::WithParamInterface<ExceptionRow> {};

TEST_P(ExceptionTest, RefusesWithTheModbusException)
{
    const ExceptionRow& row = GetParam();
    sim.SetRegister(0x0700, 0x1111);  // 0x0701 stays undefined
    EXPECT_EQ(Exchange(row.request, 5), WithCrc({1, static_cast<uint8_t>(row.function | 0x80), row.code}));
    EXPECT_EQ(sim.Register(0x0700), 0x1111) << "a refused request writes nothing";
    EXPECT_FALSE(sim.Register(0x0701).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ExceptionTest,
    ::testing::Values(ExceptionRow{"ReadUndefined", ReadRequest(1, 0x0701, 1), 0x03, 2},
                      ExceptionRow{"ReadRangeEndsUndefined", ReadRequest(1, 0x0700, 2), 0x03, 2},
                      ExceptionRow{"ReadCountZero", ReadRequest(1, 0x0700, 0), 0x03, 3},
                      ExceptionRow{"ReadCount126", ReadRequest(1, 0x0700, 126), 0x03, 3},
                      ExceptionRow{"WriteUndefined", WriteRequest(1, 0x0701, 5), 0x06, 2},
                      ExceptionRow{"WriteMultipleIntoUndefined", WriteMultipleRequest(1, 0x0700, {7, 8}), 0x10, 2},
                      ExceptionRow{"WriteMultipleByteCountWrong",
                                   WithCrc({1, 0x10, 0x07, 0x00, 0, 2, 2, 0, 7}), 0x10, 3},
                      ExceptionRow{"UnknownFunction", WithCrc({1, 0x2B, 0x0E, 0x01}), 0x2B, 1}),
    [](const ::testing::TestParamInfo<ExceptionRow>& info) { return info.param.name; });

TEST_F(DriveSimulatorTest, StaysSilentForOtherSlavesAndCorruptFrames)
{
    ExpectUnanswered(ReadRequest(7, kVersionRegister, 1));
    EXPECT_EQ(sim.RequestLog().back().slave, 7);
    std::vector<uint8_t> corrupt = ReadRequest(1, kVersionRegister, 1);
    corrupt.back() ^= 0x01;
    ExpectUnanswered(corrupt);
    // Still in step after both.
    EXPECT_EQ(Exchange(ReadRequest(1, kVersionRegister, 1), 7), VersionReply());
}

TEST_F(DriveSimulatorTest, BroadcastWriteIsExecutedButNeverAnswered)
{
    ExpectUnanswered(WriteRequest(0, 0x0D05, 1));
    EXPECT_EQ(sim.Register(0x0D05), 1);
}

TEST_F(DriveSimulatorTest, AnswersOnlyOnAMatchingLine)
{
    struct Row {
        const char* name;
        speed_t speed;
        bool twoStopBits;
    };
    const Row mismatched[] = {{"baud", B9600, true}, {"stop bits", B57600, false}};
    for (const Row& row : mismatched) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(port.Open(sim.SlavePath(), row.speed, row.twoStopBits));
        ExpectUnanswered(ReadRequest(1, kVersionRegister, 1));
        EXPECT_FALSE(sim.RequestLog().back().matchedLine);
    }
    // Once the simulator's own settings follow, the same line is heard.
    sim.SetBaud(9600);
    sim.SetStopBits(1);
    ASSERT_TRUE(port.Open(sim.SlavePath(), B9600, false));
    EXPECT_EQ(Exchange(ReadRequest(1, kVersionRegister, 1), 7), VersionReply());
    EXPECT_TRUE(sim.RequestLog().back().matchedLine);
}

TEST_F(DriveSimulatorTest, DropsAPartialFrameAfterTheLineFallsSilent)
{
    ASSERT_TRUE(port.Send({0x01, 0x03, 0x01}));
    // The line stays silent until the simulator has dropped the partial frame:
    // a request sent sooner would meet bytes the simulator had not read yet,
    // which a busy machine delays, and the two would read as one frame.
    ASSERT_EQ(sim.WaitForDroppedPartials(1, kWaitMs), 1u);
    EXPECT_EQ(Exchange(ReadRequest(1, kVersionRegister, 1), 7), VersionReply());
    EXPECT_EQ(sim.RequestLog().size(), 1u) << "the partial frame is no request";
}

// A reply held behind the next request comes only once the master has sent
// one, however long after the delay, and then ahead of that request's own.
TEST_F(DriveSimulatorTest, AReplyHeldBehindTheNextRequestComesFirstWhenItCame)
{
    FaultSpec late{Fault::Delay, 1, -1, 4, 10, true};
    sim.InjectFault(late);
    const std::vector<uint8_t> request = ReadRequest(1, kVersionRegister, 1);
    ASSERT_TRUE(port.Send(request));
    ASSERT_EQ(sim.WaitForRequests(1, kWaitMs), 1u);
    // Ten times the delay: still nothing, as long as nothing more was sent.
    EXPECT_TRUE(port.Receive(7, 100).empty());
    EXPECT_EQ(Exchange(request, 14), [] {
        std::vector<uint8_t> both = VersionReply();
        const std::vector<uint8_t> second = VersionReply();
        both.insert(both.end(), second.begin(), second.end());
        return both;
    }());
}

// A request that came while the drive held back the reply before it is
// served after that reply, and the log says when it was on the line, not
// when it was served.
TEST_F(DriveSimulatorTest, TheLogSaysWhenARequestCameWhileTheDriveWasBusy)
{
    constexpr int kLateMs = 300;
    sim.InjectFault({Fault::Delay, 1, -1, 4, kLateMs});
    std::vector<uint8_t> both = ReadRequest(1, kVersionRegister, 1);
    const std::vector<uint8_t> stop = WriteRequest(1, 0x0D05, 1);
    both.insert(both.end(), stop.begin(), stop.end());
    ASSERT_TRUE(port.Send(both));
    EXPECT_EQ(port.Receive(7 + 8, kLateMs + kWaitMs).size(), 15u);
    ASSERT_EQ(sim.WaitForRequests(2, kWaitMs), 2u);
    const std::vector<drivesim::LoggedRequest> log = sim.RequestLog();
    // Each stamp is whole milliseconds, cut separately: 300 ms apart may read 299.
    EXPECT_GE(log[1].atMs, log[0].atMs + kLateMs - 1) << "served after the held-back reply";
    EXPECT_LT(log[1].arrivedMs, log[0].atMs + kLateMs) << "stamped when it was served, not when it came";
    EXPECT_LE(log[0].arrivedMs, log[0].atMs);
}

// Three requests written at once to a drive that answers each 150 ms late:
// the wait for everything heard returns only once the last is answered, what
// a fixed sleep or a wait for the first log entry cannot promise.
TEST_F(DriveSimulatorTest, WaitsUntilEveryRequestWrittenIsHandled)
{
    sim.InjectFault({Fault::Delay, -1, -1, 4, 150});
    std::vector<uint8_t> three;
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> request = ReadRequest(1, kVersionRegister, 1);
        three.insert(three.end(), request.begin(), request.end());
    }
    ASSERT_TRUE(port.Send(three));
    // The pty hands written bytes to the drive's side a moment later: the
    // wait begins once the drive has the first of them.
    ASSERT_GE(sim.WaitForRequests(1, 150 + kWaitMs), 1u);
    ASSERT_TRUE(sim.WaitUntilHeardAll(3 * 150 + kWaitMs));
    const std::vector<drivesim::LoggedRequest> log = sim.RequestLog();
    ASSERT_EQ(log.size(), 3u);
    for (const drivesim::LoggedRequest& r : log)
        EXPECT_TRUE(r.answered);
    EXPECT_EQ(port.Receive(21, kWaitMs).size(), 21u) << "the three answers are on the line";
    EXPECT_TRUE(sim.WaitUntilHeardAll(0)) << "nothing more to hear";
}

TEST_F(DriveSimulatorTest, KeepsServingWhenTheProgramReopensThePort)
{
    port.Close();
    ASSERT_TRUE(port.Open(sim.SlavePath(), B57600, true));
    EXPECT_EQ(Exchange(ReadRequest(1, kVersionRegister, 1), 7), VersionReply());
}

struct FaultRow {
    const char* name;
    FaultSpec fault;
    std::vector<uint8_t> reply;  // empty: no answer
    int minElapsedMs;
};

class FaultTest : public DriveSimulatorTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(FaultTest, ShapesOneReplyThenAnswersNormally)
{
    const FaultRow& row = GetParam();
    sim.InjectFault(row.fault);
    const std::vector<uint8_t> request = ReadRequest(1, kVersionRegister, 1);
    if (row.reply.empty()) {
        ExpectUnanswered(request);
    } else {
        const auto start = Clock::now();
        EXPECT_EQ(Exchange(request, row.reply.size()), row.reply);
        EXPECT_GE(ElapsedMs(start), row.minElapsedMs);
        EXPECT_TRUE(port.Quiet());
    }
    EXPECT_EQ(Exchange(request, 7), VersionReply()) << "the fault applies to one request only";
}

std::vector<uint8_t> WithLastByteFlipped(std::vector<uint8_t> frame)
{
    frame.back() ^= 0xFF;
    return frame;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(FaultRow{"NoReply", {Fault::NoReply}, {}, 0},
                      FaultRow{"BadCrc", {Fault::BadCrc}, WithLastByteFlipped(VersionReply()), 0},
                      FaultRow{"Exception", {Fault::Exception, 1, -1, 6}, WithCrc({1, 0x83, 6}), 0},
                      FaultRow{"WrongSlave", {Fault::WrongSlave}, VersionReply(2), 0},
                      FaultRow{"WrongFunction", {Fault::WrongFunction}, VersionReply(1, 0x02), 0},
                      FaultRow{"ShortFrame", {Fault::ShortFrame}, {1, 0x03, 2}, 0},
                      FaultRow{"Delay", {Fault::Delay, 1, -1, 4, 50}, VersionReply(), 50},
                      FaultRow{"ByteGaps", {Fault::ByteGaps, 1, -1, 4, 10}, VersionReply(), 6 * 10}),
    [](const ::testing::TestParamInfo<FaultRow>& info) { return info.param.name; });

// The log tells which requests the drive carried out, whatever became of
// their replies: a write whose reply was damaged, cut short or late took
// effect; one swallowed, refused or held back by a model did not.
TEST_F(DriveSimulatorTest, TheLogMarksTheRequestsTheDriveCarriedOut)
{
    const struct {
        const char* name;
        FaultSpec fault;
        size_t replyBytes;  // 0: no answer
        bool executed;
    } rows[] = {
        {"answered", {Fault::None}, 8, true},
        {"bad CRC", {Fault::BadCrc}, 8, true},
        {"short echo", {Fault::ShortFrame}, 3, true},
        {"late echo", {Fault::Delay, 1, -1, 4, 30}, 8, true},
        {"swallowed", {Fault::NoReply}, 0, false},
        {"refused", {Fault::Exception, 1, -1, 4}, 5, false},
    };
    uint16_t value = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim.ClearLog();
        sim.InjectFault(row.fault);
        const std::vector<uint8_t> write = WriteRequest(1, 0x0D05, ++value);
        if (row.replyBytes == 0)
            ExpectUnanswered(write);
        else
            EXPECT_EQ(Exchange(write, row.replyBytes).size(), row.replyBytes);
        ASSERT_EQ(sim.RequestLog().size(), 1u);
        EXPECT_EQ(sim.RequestLog()[0].executed, row.executed);
        EXPECT_EQ(sim.Register(0x0D05) == value, row.executed);
        EXPECT_TRUE(port.Quiet());
    }
    sim.ClearLog();
    sim.AddRequestHook([](DriveSimulator&, const drivesim::LoggedRequest&) { return false; });
    ExpectUnanswered(WriteRequest(1, 0x0D05, ++value));
    EXPECT_FALSE(sim.RequestLog()[0].executed) << "held back by a model";
}

TEST_F(DriveSimulatorTest, ReplyOnlyToRetrySwallowsTheFirstAndAnswersTheRepeat)
{
    sim.InjectFault({Fault::ReplyOnlyToRetry});
    const std::vector<uint8_t> write = WriteRequest(1, 0x0D05, 1);
    ExpectUnanswered(write);
    EXPECT_EQ(sim.Register(0x0D05), 0) << "a swallowed request is not executed";
    EXPECT_EQ(Exchange(write, write.size()), write);
    EXPECT_EQ(sim.Register(0x0D05), 1);
    EXPECT_EQ(Exchange(write, write.size()), write) << "one pair per count";
}

TEST_F(DriveSimulatorTest, FaultOnARegisterWaitsForARequestCoveringIt)
{
    sim.SetRegister32(0x0510, 0, 0);
    sim.InjectFault({Fault::NoReply, 2, 0x0511});
    EXPECT_EQ(Exchange(ReadRequest(1, kVersionRegister, 1), 7), VersionReply());
    ExpectUnanswered(ReadRequest(1, 0x0510, 2));
    ExpectUnanswered(ReadRequest(1, 0x0511, 1));
    EXPECT_EQ(Exchange(ReadRequest(1, 0x0511, 1), 7), WithCrc({1, 0x03, 2, 0, 0}));
}

TEST_F(DriveSimulatorTest, FaultUntilClearedLastsUntilClearFaults)
{
    sim.InjectFault({Fault::NoReply, -1});
    ExpectUnanswered(ReadRequest(1, kVersionRegister, 1));
    ExpectUnanswered(ReadRequest(1, kVersionRegister, 1));
    sim.ClearFaults();
    EXPECT_EQ(Exchange(ReadRequest(1, kVersionRegister, 1), 7), VersionReply());
}

TEST_F(DriveSimulatorTest, LinkLostHangsUpTheProgramsPort)
{
    sim.InjectFault({Fault::LinkLost});
    ASSERT_TRUE(port.Send(ReadRequest(1, kVersionRegister, 1)));
    EXPECT_TRUE(port.SeesHangUp(kWaitMs));
    EXPECT_FALSE(sim.IsRunning());
    EXPECT_FALSE(sim.RequestLog().back().answered);
}

TEST_F(DriveSimulatorTest, PacedReplyTakesTheLineTime)
{
    ASSERT_TRUE(port.Open(sim.SlavePath(), B9600, true));
    sim.SetBaud(9600);
    sim.SetPacing(true);
    // 8 request and 7 reply characters of 11 bits (8-N-2), plus 3.5 characters of turnaround.
    const double lineMs = (8 + 7 + 3.5) * 11 * 1000.0 / 9600;  // 21.2 ms
    const auto start = Clock::now();
    EXPECT_EQ(Exchange(ReadRequest(1, kVersionRegister, 1), 7), VersionReply());
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_GE(elapsedMs, lineMs);
}

TEST_F(DriveSimulatorTest, WriteHookSeesTheWriteBeforeTheReply)
{
    sim.SetRegister(0x3100, 0);
    sim.SetRegister(0x3101, 0);
    sim.SetWriteHook(0x3100, [](DriveSimulator& s, uint16_t address, uint16_t value) {
        s.SetRegister(0x3101, static_cast<uint16_t>(value + 1));  // a command and its status
    });
    const std::vector<uint8_t> write = WriteRequest(1, 0x3100, 41);
    EXPECT_EQ(Exchange(write, write.size()), write);
    EXPECT_EQ(Exchange(ReadRequest(1, 0x3101, 1), 7), WithCrc({1, 0x03, 2, 0, 42}));
}

TEST_F(DriveSimulatorTest, SeveralModelsHearOneRegisterInTheirOrderUntilATestReplacesThem)
{
    sim.SetRegister(0x2F00, 0);
    std::vector<std::string> heard;  // the hooks run on the simulator's thread, one after the other
    std::mutex heardMutex;
    const auto hook = [&](const char* who) {
        return [&, who](DriveSimulator&, uint16_t, uint16_t value) {
            std::lock_guard<std::mutex> lock(heardMutex);
            heard.push_back(std::string(who) + "=" + std::to_string(value));
        };
    };
    sim.AddWriteHook(0x2F00, hook("test run"));
    sim.AddWriteHook(0x2F00, hook("analysis"));
    const std::vector<uint8_t> write = WriteRequest(1, 0x2F00, 60);
    EXPECT_EQ(Exchange(write, write.size()), write);
    sim.SetWriteHook(0x2F00, hook("test"));
    const std::vector<uint8_t> again = WriteRequest(1, 0x2F00, 40);
    EXPECT_EQ(Exchange(again, again.size()), again);
    std::lock_guard<std::mutex> lock(heardMutex);
    EXPECT_EQ(heard, (std::vector<std::string>{"test run=60", "analysis=60", "test=40"}));
}

TEST_F(DriveSimulatorTest, RegisteredModelsAreInstalledTogether)
{
    // The link settings model, the first of them: a written slave address moves the drive.
    drivesim::InstallDriveModels(sim);
    sim.SetRegister(0x0C00, 1);
    const std::vector<uint8_t> write = WriteRequest(1, 0x0C00, 7);
    EXPECT_EQ(Exchange(write, write.size()), write);
    EXPECT_EQ(sim.CurrentOptions().slave, 7);
    EXPECT_EQ(Exchange(ReadRequest(7, kVersionRegister, 1), 7), VersionReply(7));
}

TEST_F(DriveSimulatorTest, RequestHookRunsBeforeTheRequestAndMayHoldIt)
{
    sim.SetRegister(0x3101, 0);
    std::atomic<bool> busy{true};  // the hook runs on the simulator's thread
    std::atomic<int> seen{0};
    sim.AddRequestHook([&](DriveSimulator& s, const drivesim::LoggedRequest& request) {
        ++seen;
        s.SetRegister(0x3101, static_cast<uint16_t>(request.address));  // brought up to date before the read
        return !busy.load();
    });
    ExpectUnanswered(ReadRequest(1, 0x3101, 1));
    busy = false;
    EXPECT_EQ(Exchange(ReadRequest(1, 0x3101, 1), 7), WithCrc({1, 0x03, 2, 0x31, 0x01}));
    EXPECT_EQ(seen, 2);
    ExpectUnanswered(ReadRequest(2, 0x3101, 1));  // another slave's request never reaches the models
    EXPECT_EQ(seen, 2);
}

TEST_F(DriveSimulatorTest, UserFunctionIsFramedByItsLengthAndAnsweredByItsHandler)
{
    // 0x41: address, function, block number (2 bytes), CRC; the reply carries the block number back.
    sim.SetFunctionHandler(
        0x41, [](const uint8_t*, size_t) { return size_t{6}; },
        [](DriveSimulator&, const std::vector<uint8_t>& pdu) -> std::optional<std::vector<uint8_t>> {
            return std::vector<uint8_t>{pdu[0], 2, pdu[2], pdu[1]};
        });
    EXPECT_EQ(Exchange(WithCrc({1, 0x41, 0x12, 0x34}), 7), WithCrc({1, 0x41, 2, 0x34, 0x12}));
    // The next standard request is framed after it.
    EXPECT_EQ(Exchange(ReadRequest(1, kVersionRegister, 1), 7), VersionReply());
}

TEST_F(DriveSimulatorTest, StopEndsPromptlyWhileTheProgramHoldsThePort)
{
    ASSERT_TRUE(port.IsOpen());
    auto stopped = std::async(std::launch::async, [this] { sim.Stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    EXPECT_FALSE(sim.IsRunning());
    EXPECT_TRUE(port.SeesHangUp(kWaitMs));
}

TEST(DriveSimulatorStart, StopEndsALongDelayPromptly)
{
    DriveSimulator sim;
    ASSERT_TRUE(sim.Start()) << sim.ErrorText();
    ProgramPort port;
    ASSERT_TRUE(port.Open(sim.SlavePath(), B57600, true));
    sim.InjectFault({Fault::Delay, 1, -1, 4, 60 * 1000});
    ASSERT_TRUE(port.Send(ReadRequest(1, kVersionRegister, 1)));
    ASSERT_EQ(sim.WaitForRequests(1, kWaitMs), 1u);
    auto stopped = std::async(std::launch::async, [&sim] { sim.Stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
}

}  // namespace
