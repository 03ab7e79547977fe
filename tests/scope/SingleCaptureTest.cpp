// Single capture against the simulated drive: every mode decoded to the
// samples the drive recorded (rotation around the trigger point, sign, 32-bit
// values, scale, bit words), the requests in their order, and each way a
// capture fails or is stopped, which leaves the drive's capture stopped.
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "scope/SingleCapture.h"
#include "shell/core/DriveWorker.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/ScopeModel.h"

#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

// Upper bound in milliseconds on each wait for the worker's signals.
constexpr int kBudgetMs = 60000;

// Builds a channel definition, signed with scale 1 by default. A code of 0 marks a channel the
// capture does not record.
ScopeChannelDef Def(int code, int isSigned = 1, float scale = 1.0f)
{
    ScopeChannelDef def;
    def.code = code;
    def.isSigned = isSigned;
    def.scale = scale;
    return def;
}

// Collects what the job and worker report, on the test thread. samples is set only on Decoded, the
// failure fields only on Failed, and finished only when the worker's Finished arrives, with
// complete taken from that signal.
struct Outcome {
    bool finished = false;
    bool complete = false;
    bool started = false;
    std::vector<int> progress;
    std::optional<ScopeSamples> samples;
    QString failureKey;
    QString captionKey;
    int failureValue = 0;
};

// Runs a CSingleCaptureJob on a CDriveWorker against the simulator and compares the result with
// the simulator's ScopeModel. TearDown stops the worker before the drive fixture goes away.
class SingleCaptureTest : public ScopeDriveTest {
protected:
    void SetUp() override
    {
        ScopeDriveTest::SetUp();
        m_model = drivesim::ScopeModel::Find(Sim());
        ASSERT_TRUE(m_model);
    }

    void TearDown() override
    {
        m_worker.Stop();
        ScopeDriveTest::TearDown();
    }

    // Fixes the interval at 2 and builds the configuration block from the mode, that interval, the
    // four channel codes and the trigger words.
    static SingleStart Start(int mode, std::array<ScopeChannelDef, 4> channels, NewTriggerWords trigger = {})
    {
        SingleStart start;
        start.context.mode = mode;
        start.context.channels = channels;
        start.interval = 2;
        std::array<int, 4> codes;
        for (size_t k = 0; k < 4; ++k)
            codes[k] = channels[k].code;
        start.block = scopecapture::BuildConfigBlock(mode, start.interval, codes, trigger);
        return start;
    }

    void Run(const SingleStart& start)
    {
        // A new Run replaces m_job, so the job stays alive while the worker runs it.
        m_job = std::make_unique<CSingleCaptureJob>(Sys(), start);
        CSingleCaptureJob* job = m_job.get();
        // The job reports from the worker's thread; the test keeps what it says on this one.
        QObject::connect(job, &CSingleCaptureJob::Started, &m_receiver, [this] { m_out.started = true; },
                         Qt::QueuedConnection);
        QObject::connect(job, &CSingleCaptureJob::BlockRead, &m_receiver,
                         [this](int done, int) { m_out.progress.push_back(done); }, Qt::QueuedConnection);
        QObject::connect(job, &CSingleCaptureJob::Decoded, &m_receiver,
                         [this](const ScopeSamples& samples) { m_out.samples = samples; }, Qt::QueuedConnection);
        QObject::connect(job, &CSingleCaptureJob::Failed, &m_receiver,
                         [this](const QString& key, const QString& caption, int value) {
                             m_out.failureKey = key;
                             m_out.captionKey = caption;
                             m_out.failureValue = value;
                         }, Qt::QueuedConnection);
        QObject::connect(&m_worker, &CDriveWorker::Finished, &m_receiver, [this](bool complete) {
            m_out.finished = true;
            m_out.complete = complete;
        });
        // Runs the job's Run on the worker's thread; Start failing ends the helper.
        ASSERT_TRUE(m_worker.Start([this, job] { return job->Run(m_worker); }));
    }

    // qWaitFor processes events while polling, which is what delivers the queued signals into
    // m_out.
    bool WaitUntilFinished() { return QTest::qWaitFor([&] { return m_out.finished; }, kBudgetMs); }

    std::shared_ptr<drivesim::ScopeModel> m_model;
    QObject m_receiver;
    Outcome m_out;
    std::unique_ptr<CSingleCaptureJob> m_job;
    CDriveWorker m_worker;
    ScopedPrompts m_prompts;
};

// What the decoder must make of the drive's raw value of a channel.
double Physical(const ScopeChannelDef& def, int width, int64_t raw)
{
    // Applies the channel's width, sign and scale the same way the decoder must. For 32 bits, a
    // raw 0xFFFFFFFF is -1 × scale when signed and 4294967295 × scale when not. For 16 bits only
    // the low half counts, so 0xFFFF signed is -1 × scale.
    if (width == 32)
        return def.isSigned ? double(int32_t(uint32_t(raw))) * def.scale : double(uint32_t(raw)) * def.scale;
    return def.isSigned ? double(int16_t(uint16_t(raw))) * def.scale : double(uint16_t(raw)) * def.scale;
}

// One capture mode with its channels, its trigger words and the number of points expected per
// channel.
struct ModeCase {
    const char* name;
    int mode;
    std::array<ScopeChannelDef, 4> channels;
    NewTriggerWords trigger;
    int points;  // per channel in 4096 words
};

// Trigger: channel 1 rising through 0 (object 1, condition 0), 300 points before it.
constexpr NewTriggerWords kRising = {0x0100, 0, 0, 0, 0, 300};

// Points per channel follow from 4096 words shared by the recorded channels, where a 32-bit
// channel takes two words. Four 16-bit channels give 4096/4 = 1024. One 32-bit plus two 16-bit
// channels give 4096/(2+1+1) = 1024. Two 32-bit channels give 4096/4 = 1024, one 16-bit channel
// gives 4096, and one 32-bit channel gives 2048.
const ModeCase kModes[] = {
    // Signed, unsigned with a scale, the DI word and the status word as bit words.
    {"FourTimes16", 0, {Def(131), Def(132, 0, 0.1f), Def(1, 0), Def(3, 0)}, {}, 1024},
    {"FourTimes16AroundATrigger", 0, {Def(131), Def(132, 1, 0.1f), Def(134), Def(135)}, kRising, 1024},
    // A 32-bit position that leaves the 16-bit range; channel 2 is not recorded.
    {"One32TwoTimes16", 1, {Def(128, 1, 0.5f), Def(0), Def(131), Def(2, 0)}, {}, 1024},
    {"TwoTimes32", 2, {Def(128), Def(0), Def(129), Def(0)}, {}, 1024},
    {"One16AroundATrigger", 3, {Def(136), Def(0), Def(0), Def(0)}, kRising, 4096},
    {"One32", 4, {Def(143, 0), Def(0), Def(0), Def(0)}, {}, 2048},
};

class SingleCaptureModes : public SingleCaptureTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SingleCaptureModes, DecodeToTheSamplesTheDriveRecorded)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    const ModeCase& c = GetParam();
    Run(Start(c.mode, c.channels, c.trigger));
    ASSERT_TRUE(WaitUntilFinished());
    ASSERT_TRUE(m_out.complete) << m_out.failureKey.toStdString();
    ASSERT_TRUE(m_out.samples);
    const drivesim::ScopeModel::Capture capture = m_model->LastCapture();
    ASSERT_EQ(capture.points, c.points);
    if (c.trigger[0] != 0) {
        // The trigger sample stands after the pre-trigger points, wherever the ring held it.
        EXPECT_EQ(capture.triggerSample - capture.firstSample, 300);
        // If the trigger sat at ring index 300, the raw buffer would already be in time order and
        // the rotation would go untested.
        EXPECT_NE(capture.triggerSample % c.points, 300) << "the ring did not need rotating";
    }
    // Per-channel width for the mode: 0 for a channel the mode does not record, otherwise 16 or
    // 32.
    const std::array<int, 4>& widths = scopecapture::ChannelWidths(c.mode);
    for (int channel = 0; channel < 4; ++channel) {
        const ScopeChannelDef& def = c.channels[size_t(channel)];
        // Channels 3 and 4, with a nonzero code below kFirstAnalogCode, decode as bit words into
        // bits[channel - 2]. In FourTimes16, channel 3 with code 1 lands in bits[0].
        const bool bits = channel >= 2 && def.code > 0 && def.code < scopecapture::kFirstAnalogCode;
        // Expects no samples when the mode gives the channel no width or its code is 0, and
        // otherwise one sample per point.
        const size_t expected = widths[size_t(channel)] == 0 || def.code == 0 ? 0 : size_t(c.points);
        if (bits) {
            const std::vector<int32_t>& words = m_out.samples->bits[size_t(channel - 2)];
            ASSERT_EQ(words.size(), expected) << "channel " << channel + 1;
            for (int k = 0; k < c.points; ++k)
                ASSERT_EQ(words[size_t(k)], drivesim::ScopeSignal(def.code, capture.firstSample + k, capture.msPerSample))
                    << "channel " << channel + 1 << " point " << k;
            continue;
        }
        const std::vector<double>& values = m_out.samples->analog[size_t(channel)];
        ASSERT_EQ(values.size(), expected) << "channel " << channel + 1;
        for (size_t k = 0; k < expected; ++k) {
            // Sample k is the drive's sample firstSample + k, so the decoded values must run in
            // time order starting with the oldest.
            const int64_t raw = drivesim::ScopeSignal(def.code, capture.firstSample + int64_t(k), capture.msPerSample);
            ASSERT_EQ(values[k], Physical(def, widths[size_t(channel)], raw)) << "channel " << channel + 1 << " point " << k;
        }
    }
    // One progress report per block read: 64 reports, the last of them 64.
    EXPECT_EQ(m_out.progress.size(), 64u);
    EXPECT_EQ(m_out.progress.back(), 64);
}

INSTANTIATE_TEST_SUITE_P(Modes, SingleCaptureModes, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(SingleCaptureTest, WritesTheSetUpWaitsReadsTheBlocksThenTheTriggerRegisters)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    Run(Start(0, {Def(131), Def(132), Def(134), Def(135)}));
    ASSERT_TRUE(WaitUntilFinished());
    ASSERT_TRUE(m_out.complete);
    std::vector<std::string> requests = TakeRequests();
    // The sample rate, then the eleven words in register order, the last the start.
    ASSERT_GE(requests.size(), 12u);
    // The block's value words are compared as whole strings, and W3214=1 is the start.
    EXPECT_THAT(std::vector<std::string>(requests.begin(), requests.begin() + 12),
                ElementsAre("R3209", "W320A=0", "W320B=2", "W320C=33668", "W320D=34439", "W320E=0", "W320F=0",
                            "W3210=0", "W3211=0", "W3212=0", "W3213=0", "W3214=1"));
    requests.erase(requests.begin(), requests.begin() + 12);
    // The state until ready, the 64 blocks, then 0x3213 and 0x3216; no stop after a capture.
    const auto firstBlock = std::find(requests.begin(), requests.end(), "F41");
    ASSERT_NE(firstBlock, requests.end());
    // Everything between the start and the first block is a poll of the state register 0x3215.
    EXPECT_TRUE(std::all_of(requests.begin(), firstBlock, [](const std::string& r) { return r == "R3215"; }));
    EXPECT_EQ(std::count(firstBlock, requests.end(), "F41"), 64);
    EXPECT_THAT(std::vector<std::string>(requests.end() - 2, requests.end()), ElementsAre("R3213", "R3216"));
}

struct FailureCase {
    const char* name;
    uint8_t function;  // the request that fails: 0x03 read, 0x06 write
    uint16_t address;
    const char* key;
    const char* caption;
};

// Each failing request with the message and caption keys it must produce. Both trigger-register
// reads share one caption, while the set-up write has its own.
const FailureCase kFailures[] = {
    {"SetUpWord", 0x06, 0x320F, "IDS_NewScopeView_56", "IDS_NewScopeView_57"},
    {"PreTriggerCount", 0x03, 0x3213, "IDS_NewScopeView_54", "IDS_NewScopeView_47"},
    {"TriggerIndex", 0x03, 0x3216, "IDS_NewScopeView_55", "IDS_NewScopeView_47"},
};

class SingleCaptureFailures : public SingleCaptureTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SingleCaptureFailures, EndTheCaptureWithTheirCodeAndStopTheDrive)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    const FailureCase& c = GetParam();
    // Every such request is answered with exception 4.
    Sim().AddRequestHook([c](drivesim::DriveSimulator& sim, const drivesim::LoggedRequest& request) {
        if (request.function == c.function && request.address == c.address)
            sim.InjectFault({drivesim::Fault::Exception, 1, c.address, 4, 0});
        return true;
    });
    Run(Start(0, {Def(131), Def(132), Def(134), Def(135)}));
    ASSERT_TRUE(WaitUntilFinished());
    EXPECT_FALSE(m_out.complete);
    EXPECT_FALSE(m_out.samples);
    EXPECT_EQ(m_out.failureKey, QString::fromLatin1(c.key));
    EXPECT_EQ(m_out.captionKey, QString::fromLatin1(c.caption));
    // Exception 4 is the protocol's slave device failure, reported as kSlaveDeviceFailure.
    EXPECT_EQ(m_out.failureValue, int(drivelink::kSlaveDeviceFailure));
    const std::vector<std::string> requests = TakeRequests();
    // Builds the request's prefix, such as "W320F" or "R3213", from the upper-case hex address. A
    // prefix is used because writes carry "=value".
    const std::string failing = (c.function == 0x06 ? "W" : "R") + QString::number(c.address, 16).toUpper().toStdString();
    // The failing request is sent ten times before the capture gives up.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [&](const std::string& r) { return r.rfind(failing, 0) == 0; }),
              10);
    // The job's last request writes 2 to 0x3214, which stops the drive's capture.
    EXPECT_EQ(requests.back(), "W3214=2");
}

INSTANTIATE_TEST_SUITE_P(Phases, SingleCaptureFailures, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Mode 3 reads 64 blocks of 128 bytes, 64 × 128 = 8192 bytes, which matches its 4096 words.
TEST_F(SingleCaptureTest, AnUnreadableBlockEndsTheCaptureAfterTenTries)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    // Block 5 answers exception 4; the others come from the drive's buffer.
    Sim().SetFunctionHandler(
        0x41, [](const uint8_t*, size_t) -> size_t { return 6; },
        [](drivesim::DriveSimulator&, const std::vector<uint8_t>& pdu) -> std::optional<std::vector<uint8_t>> {
            // pdu[2] is the block number. 0xC1 is 0x41 with the exception bit set, followed by
            // exception code 4.
            if (pdu[2] == 5)
                return std::vector<uint8_t>{0xC1, 0x04};
            std::vector<uint8_t> reply{0x41, pdu[1], pdu[2]};
            reply.resize(3 + 128, 0);
            return reply;
        });
    Run(Start(3, {Def(136), Def(0), Def(0), Def(0)}));
    ASSERT_TRUE(WaitUntilFinished());
    EXPECT_FALSE(m_out.samples);
    EXPECT_EQ(m_out.failureKey, QStringLiteral("IDS_NewScopeView_53"));
    EXPECT_EQ(m_out.failureValue, int(drivelink::kSlaveDeviceFailure));
    // Blocks are numbered from 0, so blocks 0 to 4 are read (five reports) before block 5 fails.
    EXPECT_THAT(m_out.progress, ElementsAre(1, 2, 3, 4, 5));
    const std::vector<std::string> requests = TakeRequests();
    // Five good block reads plus ten tries of block 5 give 15 block requests.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "F41"), 5 + 10);
    EXPECT_EQ(requests.back(), "W3214=2");
}

TEST_F(SingleCaptureTest, WithoutATriggerTheWaitForReadyIsBounded)
{
    // Under ManualClock, time moves only when the test calls Advance.
    waitclock::ManualClock clock;
    waitclock::ScopedClock use(clock);
    // The drive takes the start but never records.
    Sim().SetWriteHook(0x3214, [](drivesim::DriveSimulator&, uint16_t, uint16_t) {});
    Run(Start(0, {Def(131), Def(132), Def(134), Def(135)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_out.started; }, kBudgetMs));
    // 1024 points 0.25 ms apart, and the margin.
    const int64_t limit = 256 + CSingleCaptureJob::kReadyMarginMs;
    // Waiting until the job is blocked on the clock makes sure no Advance happens before the job
    // has started its wait.
    ASSERT_TRUE(clock.WaitForWaiters(1, kBudgetMs));
    // Still 100 ms short of the limit, so the job must go on waiting.
    clock.Advance(limit - 100);
    ASSERT_TRUE(clock.WaitForWaiters(1, kBudgetMs));
    EXPECT_FALSE(m_out.finished) << "ended before its time";
    // Moves the clock 100 ms past the limit, which must end the wait with a failure.
    clock.Advance(200);
    ASSERT_TRUE(WaitUntilFinished());
    EXPECT_EQ(m_out.failureKey, QStringLiteral("IDS_NewScopeView_118"));
    EXPECT_EQ(m_out.captionKey, QStringLiteral("IDS_NewScopeView_119"));
    EXPECT_EQ(m_out.failureValue, 6);  // seconds, rounded up
    // A capture that never became ready reads no block.
    EXPECT_THAT(TakeRequests(), Not(Contains("F41")));
}

TEST_F(SingleCaptureTest, ADriveThatStopsAnsweringWhileWaitingEndsTheCapture)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    // A trigger that never comes keeps the capture waiting; then the drive falls silent.
    Run(Start(0, {Def(131), Def(132), Def(134), Def(135)}, {0x0103, 30000, 0, 0, 0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_out.started; }, kBudgetMs));
    // Once the capture is waiting, the state polls at 0x3215 go unanswered, so their tries run out
    // as a timeout.
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x3215, 4, 0});
    ASSERT_TRUE(WaitUntilFinished());
    EXPECT_EQ(m_out.failureKey, QStringLiteral("IDS_NewScopeView_120"));
    EXPECT_EQ(m_out.failureValue, int(drivelink::kTimeout));
}

// A drive busy for 2.5 s of the program's clock once it is asked whether it
// is ready answers nothing meanwhile: the wait for ready goes on, as any
// request's tries do for such a pause, and the capture completes.
TEST_F(SingleCaptureTest, ADriveBusyForTwoAndAHalfSecondsWhileItRecordsIsWaitedFor)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    // -1 means the pause has not begun. compare_exchange lets only the first ready poll set the
    // end to now + 2500 ms. Until then the hook returns false, so the drive stays silent.
    std::atomic<int64_t> busyUntil{-1};
    Sim().AddRequestHook([&](drivesim::DriveSimulator&, const drivesim::LoggedRequest& r) {
        if (r.function == 0x03 && r.address == 0x3215) {
            int64_t none = -1;
            busyUntil.compare_exchange_strong(none, waitclock::NowMs() + 2500);
        }
        const int64_t until = busyUntil.load();
        return until < 0 || waitclock::NowMs() >= until;
    });
    Run(Start(0, {Def(131), Def(132), Def(134), Def(135)}));
    ASSERT_TRUE(WaitUntilFinished());
    EXPECT_TRUE(m_out.complete) << m_out.failureKey.toStdString();
    EXPECT_TRUE(m_out.samples.has_value());
}

// Runs on the real clock; the trigger condition is never met, so only the stop can end the wait.
TEST_F(SingleCaptureTest, AStopWhileWaitingForTheTriggerStopsTheDriveAndDecodesNothing)
{
    // Channel 1 above 30000: a speed command never gets there.
    Run(Start(0, {Def(131), Def(132), Def(134), Def(135)}, {0x0103, 30000, 0, 0, 0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_out.started; }, kBudgetMs));
    // Drops the earlier requests so that the last request seen is the stop write.
    TakeRequests();
    m_worker.Stop();
    ASSERT_TRUE(WaitUntilFinished());
    EXPECT_FALSE(m_out.complete);
    EXPECT_FALSE(m_out.samples);
    // A stop is not a failure, so Failed is never emitted and the key stays empty.
    EXPECT_TRUE(m_out.failureKey.isEmpty());
    EXPECT_EQ(TakeRequests().back(), "W3214=2");
}

}  // namespace
