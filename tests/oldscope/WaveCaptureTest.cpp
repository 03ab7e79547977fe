// The old capture: its set-up block, the interval check, the decoding of the
// data blocks, and whole captures against the simulated drive.
#include "oldscope/WaveCapture.h"
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/ModbusRTU.h"
#include "shell/core/DriveWorker.h"
#include "tests/support/DriveFixture.h"
#include "tools/drivesim/OldScopeModel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

ScopeChannelDef Row(int code, bool isSigned, float scale)
{
    ScopeChannelDef def;
    def.code = code;
    def.isSigned = isSigned ? 1 : 0;
    def.scale = scale;
    return def;
}

TEST(WaveSetupBlock, CarriesIntervalTwentySamplesTheCodesLowBytesAndTheTrigger)
{
    wave::TriggerBlock trigger = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const wave::SetupBlock block = wave::BuildSetupBlock(255, {0, 0x105, 0}, trigger);
    const wave::SetupBlock expected = {255, 20, 0, 0x05, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(block, expected);
}

TEST(WaveSampleInterval, DigitsFromOneTo255)
{
    struct Case {
        const char* text;
        int result;
    };
    const Case cases[] = {
        {"1", 0},   {"255", 0}, {"007", 0}, {"0", 2},     {"256", 2}, {"", 2},
        {"1a", 1},  {"-1", 1},  {" 5", 1},  {"1.5", 1},   {"99999999999999", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wave::CheckSampleInterval(QString::fromLatin1(c.text)), c.result) << c.text;
}

TEST(WaveDecode, OneChannelFillsItsBufferTwentySamplesABlock)
{
    // Only channel 2: 40 bytes, 20 values of channel 2.
    const std::array<ScopeChannelDef, 3> rows = {Row(0, true, 1), Row(5, true, 1), Row(0, true, 1)};
    wave::Samples samples;
    int index = 0;
    for (int block = 0; block < 2; ++block) {
        std::vector<uint8_t> reply;
        for (int i = 0; i < 20; ++i) {
            const int value = block * 100 + i;
            reply.push_back(uint8_t(value >> 8));
            reply.push_back(uint8_t(value));
        }
        wave::DecodeBlock(reply, rows, samples, index);
    }
    EXPECT_EQ(index, 40);
    EXPECT_EQ(samples.channel[1][0], 0.0);
    EXPECT_EQ(samples.channel[1][19], 19.0);
    EXPECT_EQ(samples.channel[1][20], 100.0);
    EXPECT_EQ(samples.channel[1][39], 119.0);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(samples.channel[0][size_t(i)], 0.0);
        EXPECT_EQ(samples.channel[2][size_t(i)], 0.0);
    }
}

TEST(WaveDecode, ValuesInterleaveInChannelOrderSignedOrNotAndScaled)
{
    // Channels 1 and 3: per sample channel 1 then channel 3. 0xFF38 is -200
    // signed and 65336 unsigned.
    const std::array<ScopeChannelDef, 3> rows = {Row(7, true, 0.1f), Row(0, true, 1), Row(9, false, 0.5f)};
    std::vector<uint8_t> reply;
    for (int i = 0; i < 20; ++i) {
        reply.insert(reply.end(), {0xFF, 0x38});
        reply.insert(reply.end(), {0xFF, 0x38});
    }
    ASSERT_EQ(reply.size(), 80u);
    wave::Samples samples;
    int index = 0;
    wave::DecodeBlock(reply, rows, samples, index);
    EXPECT_EQ(index, 20);
    EXPECT_DOUBLE_EQ(samples.channel[0][19], -200 * double(0.1f));
    EXPECT_EQ(samples.channel[2][19], 65336 * 0.5);
    EXPECT_EQ(samples.channel[1][0], 0.0);
}

TEST(WaveDecode, AReplyLongerThanTheChannelsNeedNeverPassesTheLastSample)
{
    // 120 bytes for one channel are 60 samples; at sample 980 the last 40 are dropped.
    const std::array<ScopeChannelDef, 3> rows = {Row(1, false, 1), Row(0, true, 1), Row(0, true, 1)};
    std::vector<uint8_t> reply(120, 0x01);
    wave::Samples samples;
    int index = 980;
    wave::DecodeBlock(reply, rows, samples, index);
    EXPECT_EQ(index, wave::kSamples);
    EXPECT_EQ(samples.channel[0][999], 257.0);
    EXPECT_EQ(samples.channel[0].size(), size_t(wave::kSamples));

    // No recorded channel: nothing decoded, and no endless loop.
    const std::array<ScopeChannelDef, 3> none = {};
    index = 0;
    wave::DecodeBlock(reply, none, samples, index);
    EXPECT_LE(index, 1);
}

// ---- whole captures against the simulated drive ------------------------------------------

class WaveCaptureOnDrive : public DriveFixture {
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        m_model = drivesim::OldScopeModel::Find(Sim());
        ASSERT_TRUE(m_model);
        Sys().m_bConnected = 1;
    }

    struct Outcome {
        int code = -1;
        wave::Samples samples;
        QList<int> progress;
        QList<QList<QVariant>> setupFailed;
        QList<int> endWriteFailed;
    };

    // Runs one capture on a worker; stopAfter > 0 stops it (as the run button
    // does) once that many blocks are reported.
    Outcome Capture(const CWaveCaptureJob::Setup& setup, int stopAfter = 0)
    {
        CWaveCaptureJob job(Sys(), setup);
        CDriveWorker worker;
        Outcome outcome;
        QObject::connect(&job, &CWaveCaptureJob::SamplingProgress, &job, [&](int blocks) {
            outcome.progress.append(blocks);
            if (blocks == stopAfter)
                job.StopSampling();
        }, Qt::DirectConnection);
        QObject::connect(&job, &CWaveCaptureJob::SamplingDone, &job, [&](int code, const wave::Samples& samples) {
            outcome.code = code;
            outcome.samples = samples;
        }, Qt::DirectConnection);
        QObject::connect(&job, &CWaveCaptureJob::EndWriteFailed, &job,
                         [&](int code) { outcome.endWriteFailed.append(code); }, Qt::DirectConnection);
        QSignalSpy failed(&job, &CWaveCaptureJob::SetupFailed);
        QSignalSpy finished(&worker, &CDriveWorker::Finished);
        worker.Start([&] { return job.Run(worker); }, QStringLiteral("capture test"));
        EXPECT_TRUE(finished.wait(60000));
        for (const QList<QVariant>& args : failed)
            outcome.setupFailed.append(args);
        return outcome;
    }

    static CWaveCaptureJob::Setup Channels(std::array<ScopeChannelDef, 3> rows, int interval = 1)
    {
        CWaveCaptureJob::Setup setup;
        setup.channels = rows;
        setup.interval = interval;
        setup.basePeriodMs = 0.125;
        return setup;
    }

    waitclock::InstantClock m_clock;
    waitclock::ScopedClock m_useClock{m_clock};
    std::shared_ptr<drivesim::OldScopeModel> m_model;
};

TEST_F(WaveCaptureOnDrive, DecodesTheSamplesTheDriveRecorded)
{
    const auto rows = std::array<ScopeChannelDef, 3>{Row(4, true, 1), Row(0, true, 1), Row(7, true, 0.1f)};
    const Outcome outcome = Capture(Channels(rows, 2));
    ASSERT_EQ(outcome.code, 0);
    ASSERT_EQ(outcome.progress.size(), wave::kBlocks);
    EXPECT_EQ(outcome.progress.back(), wave::kBlocks);

    const std::vector<uint8_t> setup = m_model->SetupBlock();
    ASSERT_EQ(setup.size(), 15u);
    EXPECT_EQ(setup[0], 2);
    EXPECT_EQ(setup[1], 20);
    EXPECT_EQ(setup[2], 4);
    EXPECT_EQ(setup[3], 0);
    EXPECT_EQ(setup[4], 7);

    int differing = 0;
    for (int i = 0; i < wave::kSamples; ++i) {
        const double speed = int16_t(drivesim::WaveSignal(4, i, 0.25));
        const double torque = int16_t(drivesim::WaveSignal(7, i, 0.25)) * double(0.1f);
        differing += outcome.samples.channel[0][size_t(i)] != speed;
        differing += std::abs(outcome.samples.channel[2][size_t(i)] - torque) > 1e-6;
        differing += outcome.samples.channel[1][size_t(i)] != 0.0;
    }
    EXPECT_EQ(differing, 0);
    // The signal moves: a capture of zeros would not prove the decoding.
    EXPECT_NE(outcome.samples.channel[0][10], outcome.samples.channel[0][400]);
}

TEST_F(WaveCaptureOnDrive, AStopSkipsTheRemainingBlocksAndKeepsWhatCame)
{
    const auto rows = std::array<ScopeChannelDef, 3>{Row(5, true, 1), Row(0, true, 1), Row(0, true, 1)};
    const Outcome outcome = Capture(Channels(rows), 10);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.progress.size(), wave::kBlocks);
    EXPECT_EQ(outcome.samples.channel[0][199], double(int16_t(drivesim::WaveSignal(5, 199, 0.125))));
    // Ten blocks of 20 samples came; the blocks skipped add no samples (no zeros after them).
    for (const std::vector<double>& channel : outcome.samples.channel)
        EXPECT_EQ(channel.size(), 200u);
}

TEST_F(WaveCaptureOnDrive, TheEndWriteFollowsACompleteOrStoppedCaptureAndNoFailedOne)
{
    const auto rows = std::array<ScopeChannelDef, 3>{Row(5, true, 1), Row(0, true, 1), Row(0, true, 1)};
    struct Case {
        const char* name;
        int stopAfter;     // blocks before the run button's stop (0: none)
        int damaged;       // replies of a wrong length
        bool endWrite;     // 0x6003 = 1 written, as the last request
    };
    const Case cases[] = {
        {"complete", 0, 0, true},
        {"stopped after block 10", 10, 0, true},
        {"ten damaged replies", 0, 10, false},
    };
    for (const Case& c : cases) {
        m_model->SetNextReplyBytes(30, c.damaged);
        TakeRequests();
        const Outcome outcome = Capture(Channels(rows), c.stopAfter);
        const std::vector<std::string> requests = TakeRequests();
        ASSERT_FALSE(requests.empty()) << c.name;
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "W6003=1"), c.endWrite ? 1 : 0) << c.name;
        if (c.endWrite) {
            EXPECT_EQ(requests.back(), "W6003=1") << c.name;
        }
        EXPECT_TRUE(outcome.endWriteFailed.isEmpty()) << c.name;
    }
    // An end write the drive does not hear: its ten tries, and the job says so.
    Sim().InjectFault({drivesim::Fault::NoReply, 10, 0x6003});
    TakeRequests();
    const Outcome outcome = Capture(Channels(rows));
    const std::vector<std::string> requests = TakeRequests();
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "W6003=1"), 10);
    EXPECT_EQ(outcome.endWriteFailed.size(), 1);
}

// A drive busy for a moment while the data blocks are read (frozen for 1.5 s
// of the program's clock): the capture goes on once it answers again.
TEST_F(WaveCaptureOnDrive, ADriveThatPausesDuringTheBlocksIsWaitedFor)
{
    const auto rows = std::array<ScopeChannelDef, 3>{Row(5, true, 1), Row(0, true, 1), Row(0, true, 1)};
    std::atomic<int64_t> frozenUntil{-1};
    Sim().AddRequestHook([&](drivesim::DriveSimulator&, const drivesim::LoggedRequest& request) {
        int64_t expected = -1;
        if (request.function == 0x43 && request.frame.size() > 5 && request.frame[5] == 20)
            frozenUntil.compare_exchange_strong(expected, waitclock::NowMs() + 1500);
        return frozenUntil.load() < 0 || waitclock::NowMs() >= frozenUntil.load();
    });
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);  // nothing answers late
    const Outcome outcome = Capture(Channels(rows));
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.progress.size(), wave::kBlocks);
    EXPECT_EQ(outcome.samples.channel[0][999], double(int16_t(drivesim::WaveSignal(5, 999, 0.125))));
}

TEST_F(WaveCaptureOnDrive, FailuresEndTheCaptureWithTheirCode)
{
    const auto rows = std::array<ScopeChannelDef, 3>{Row(5, true, 1), Row(0, true, 1), Row(0, true, 1)};

    // Ten replies of a wrong length for one block.
    m_model->SetNextReplyBytes(30, 10);
    Outcome outcome = Capture(Channels(rows));
    EXPECT_EQ(outcome.code, wave::kWrongLength);
    EXPECT_LT(outcome.progress.size(), wave::kBlocks);

    // Replies of another accepted length hold no samples of this capture: a damaged reply too.
    for (int bytes : {80, 120}) {
        m_model->SetNextReplyBytes(bytes, 10);
        outcome = Capture(Channels(rows));
        EXPECT_EQ(outcome.code, wave::kWrongLength) << bytes << " bytes for one channel";
    }
    const auto two = std::array<ScopeChannelDef, 3>{Row(5, true, 1), Row(0, true, 1), Row(7, true, 1)};
    m_model->SetNextReplyBytes(40, 10);
    EXPECT_EQ(Capture(Channels(two)).code, wave::kWrongLength) << "40 bytes for two channels";

    // Nine are waited out: the tenth try reads the block.
    m_model->SetNextReplyBytes(30, 9);
    outcome = Capture(Channels(rows));
    EXPECT_EQ(outcome.code, 0);

    // A drive that records nothing: the capture ends instead of waiting for ever.
    m_model->Stall(true);
    outcome = Capture(Channels(rows));
    EXPECT_EQ(outcome.code, wave::kStalled);
    EXPECT_TRUE(outcome.progress.isEmpty());
    m_model->Stall(false);

    // The set-up refused: nothing starts; the message gets the drive's exception.
    Sim().InjectFault({drivesim::Fault::Exception, 10, -1, 3});
    const int captures = m_model->Captures();
    outcome = Capture(Channels(rows));
    ASSERT_EQ(outcome.setupFailed.size(), 1);
    EXPECT_EQ(outcome.setupFailed[0][0].toInt(), 0);
    EXPECT_EQ(outcome.setupFailed[0][1].toInt(), 3);
    EXPECT_EQ(outcome.code, -1);
    EXPECT_EQ(m_model->Captures(), captures);
}

}  // namespace
