// Continuous capture against the simulated drive: the job's phases, the
// stream decoded to the samples the drive generated, lost frames and bad
// sums counted exactly, the link refusing other requests while the stream
// runs, and the ways a stream ends.
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/StreamFrames.h"
#include "scope/ContinuousCapture.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/ScopeModel.h"

#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

using ::testing::Contains;
using ::testing::ElementsAre;
using drivesim::StreamFault;

namespace {

constexpr int kInterval = 20;           // above the 57600-baud minimum of 17 at 8 kHz, mode 0
constexpr double kMsPerSample = kInterval / 8.0;
// Only a guard against a hang, below the test's own time-out: the waits end
// on counts (the frames the view got, the frames the drive could not send).
constexpr int kStreamBudgetMs = 40000;
// A stream that delivers nothing for this long has stalled. A long stream is
// bounded by its progress, not by its total time: a loaded machine decodes
// slowly but steadily.
constexpr int kStreamStallMs = 10000;

ScopeChannelDef Def(int code, int isSigned = 1, float scale = 1.0f, const char* name = "")
{
    ScopeChannelDef def;
    def.code = code;
    def.isSigned = isSigned;
    def.scale = scale;
    def.name = QString::fromLatin1(name);
    return def;
}

// What the view keeps of a stream: the frames in order, each with its lost count.
struct Received {
    StreamFrameBatch frames;
    QString failureKey;
    int failureValue = 0;
    int tooSmall = 0;
    bool started = false;
};

class ContinuousCaptureTest : public ScopeDriveTest {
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

    // Mode 0: speed command, speed feedback (0.1 scale, to see the scale), the DI word, the status word.
    ContinuousStart Start(int interval = kInterval) const
    {
        ContinuousStart start;
        start.context.mode = 5;
        start.context.channels = {Def(131), Def(132, 1, 0.1f), Def(1, 0), Def(3, 0)};
        start.interval = interval;
        return start;
    }

    void Run(const ContinuousStart& start)
    {
        m_job = std::make_unique<CContinuousJob>(Sys(), start);
        // The job reports from the worker's thread; the test keeps what it says on this one.
        QObject::connect(m_job.get(), &CContinuousJob::FramesReceived, &m_receiver,
                         [this](const StreamFrameBatch& batch) {
                             m_received.frames.insert(m_received.frames.end(), batch.begin(), batch.end());
                         }, Qt::QueuedConnection);
        QObject::connect(m_job.get(), &CContinuousJob::Failed, &m_receiver,
                         [this](const QString& key, int value) {
                             m_received.failureKey = key;
                             m_received.failureValue = value;
                         }, Qt::QueuedConnection);
        QObject::connect(m_job.get(), &CContinuousJob::IntervalTooSmall, &m_receiver,
                         [this](int minimum) { m_received.tooSmall = minimum; }, Qt::QueuedConnection);
        QObject::connect(m_job.get(), &CContinuousJob::StreamStarted, &m_receiver,
                         [this] { m_received.started = true; }, Qt::QueuedConnection);
        QObject::connect(&m_worker, &CDriveWorker::Finished, &m_receiver, [this] { m_finished = true; });
        CContinuousJob* job = m_job.get();
        ASSERT_TRUE(m_worker.Start([this, job] { return job->Run(m_worker); }));
    }

    // Until n frames came, the job ended, or the drive could not send a
    // frame (the reader was too slow for it): then at once, with the count.
    bool WaitForFrames(size_t n)
    {
        const auto done = [&] { return m_received.frames.size() >= n || m_finished || m_model->FramesUnsent() != 0; };
        for (size_t seen = m_received.frames.size(); !done(); seen = m_received.frames.size())
            if (!QTest::qWaitFor([&] { return done() || m_received.frames.size() != seen; }, kStreamStallMs))
                break;  // stalled
        EXPECT_EQ(m_model->FramesUnsent(), 0) << "frames the simulated drive could not send; " << Counts();
        return m_received.frames.size() >= n;
    }

    // What each side counted, for a failure to tell where frames went.
    std::string Counts() const
    {
        std::ostringstream out;
        out << "the view got " << m_received.frames.size() << " frames";
        if (m_job)
            out << "; the job's reader: " << m_job->GoodFrames() << " good, " << m_job->BadFrames() << " bad sums, "
                << m_job->LostFrames() << " lost, " << m_job->SkippedBytes() << " bytes outside frames"
                << (m_finished ? ", the job ended" : "");
        out << "; the drive: " << m_model->FramesMade() << " frames made, " << m_model->FramesSent() << " sent, "
            << m_model->FramesDroppedByLine() << " dropped for the line, " << m_model->FramesUnsent() << " unsent";
        return out.str();
    }

    bool WaitUntilFinished()
    {
        return QTest::qWaitFor([&] { return m_finished; }, kStreamBudgetMs);
    }

    // Checks every frame against the drive's signals, frame numbers following the lost counts.
    void ExpectTheDrivesSamples()
    {
        const int64_t first = m_model->StreamFirstSample();
        long frame = -1;
        for (const StreamFrameSamples& received : m_received.frames) {
            frame += 1 + received.lost;
            for (int k = 0; k < 16; ++k) {
                const int64_t sample = first + int64_t(frame) * 16 + k;
                ASSERT_EQ(received.samples.analog[0][size_t(k)], double(int16_t(drivesim::ScopeSignal(131, sample, kMsPerSample))))
                    << "frame " << frame << " point " << k;
                // The scale as the channel table holds it (a float).
                ASSERT_EQ(received.samples.analog[1][size_t(k)],
                          double(0.1f) * int16_t(drivesim::ScopeSignal(132, sample, kMsPerSample)));
                ASSERT_EQ(received.samples.bits[0][size_t(k)], drivesim::ScopeSignal(1, sample, kMsPerSample));
                ASSERT_EQ(received.samples.bits[1][size_t(k)], drivesim::ScopeSignal(3, sample, kMsPerSample));
            }
        }
    }

    std::shared_ptr<drivesim::ScopeModel> m_model;
    QObject m_receiver;
    Received m_received;
    bool m_finished = false;
    std::unique_ptr<CContinuousJob> m_job;
    CDriveWorker m_worker;
    ScopedPrompts m_prompts;
};

TEST_F(ContinuousCaptureTest, TenThousandFramesArriveWithoutALossAsTheDriveMadeThem)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    m_model->SetStreamFrameLimit(10000);
    Run(Start());
    ASSERT_TRUE(WaitForFrames(10000)) << Counts();
    m_worker.Stop();
    EXPECT_EQ(m_job->GoodFrames(), 10000) << Counts();
    EXPECT_EQ(m_job->LostFrames(), 0);
    EXPECT_EQ(m_job->BadFrames(), 0);
    EXPECT_EQ(m_job->SkippedBytes(), 0);  // the stream's bytes are frames from its first byte
    for (const StreamFrameSamples& frame : m_received.frames)
        ASSERT_EQ(frame.lost, 0);
    ExpectTheDrivesSamples();
    // The set-up, the start among stream bytes and, at the end, the stop: made
    // again, within the user's tries, when a loaded machine did not find its
    // echo among the stream's bytes in time.
    std::vector<std::string> requests = TakeRequests();
    size_t stops = 0;
    while (!requests.empty() && requests.back() == "W3214=2") {
        requests.pop_back();
        ++stops;
    }
    EXPECT_GE(stops, 1u);
    EXPECT_LE(stops, size_t(kUserTries.count));
    ASSERT_GE(requests.size(), 5u);
    EXPECT_THAT(std::vector<std::string>(requests.end() - 5, requests.end()),
                ElementsAre("W320A=5", "W320B=20", "W320C=33668", "W320D=259", "W3214=1"));
    EXPECT_FALSE(m_model->Streaming());
}

// A reader that stops reading for a while (a loaded machine) loses no frame:
// the drive waits for room on the line as long as it streams. A frame it
// could not send at all is counted, never lost in silence.
TEST_F(ContinuousCaptureTest, AReaderThatPausesLosesNoFrameAndAFrameNeverSentIsCounted)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    constexpr long kFrames = 200;  // 27,400 bytes: far more than the line holds unread
    m_model->SetStreamFrameLimit(kFrames);
    CDriveIo io(Sys());
    for (const auto& [address, value] : {std::pair{0x320A, 5}, {0x320B, 20}, {0x320C, 33668}, {0x320D, 259}})
        ASSERT_TRUE(io.Write(address, value).ok);
    ASSERT_TRUE(io.StartStream(0x3214, 1).ok);
    // Longer than the second after which the drive used to drop a frame.
    QTest::qWait(1500);
    drivelink::stream::CFrameReader reader(Sys().m_nModAddr);
    std::vector<drivelink::stream::Frame> frames;
    // The counts below say what a wait that ran out missed.
    (void)QTest::qWaitFor([&] {
        const FrameResult bytes = io.ContinuousSampling(4110);
        reader.Push(bytes.value.data(), bytes.value.size(), &frames);
        return !bytes.ok || reader.GoodFrames() + reader.LostFrames() >= kFrames;
    }, kStreamBudgetMs);
    EXPECT_EQ(reader.GoodFrames(), kFrames);
    EXPECT_EQ(reader.LostFrames(), 0);
    EXPECT_EQ(m_model->FramesUnsent(), 0);

    // A new stream nobody reads, and the drive is switched off while its
    // next frame waits for room.
    m_model->SetStreamFrameLimit(-1);
    ASSERT_TRUE(io.StopStream(0x3214, 2).ok);
    ASSERT_TRUE(io.StartStream(0x3214, 1).ok);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->WaitingForRoom(); }, kStreamBudgetMs));
    Sim().Stop();
    EXPECT_EQ(m_model->FramesUnsent(), 1);
    EXPECT_EQ(m_model->FramesMade(), m_model->FramesSent() + m_model->FramesUnsent());
    Sys().m_ModbusRTU.EndStream();
}

TEST_F(ContinuousCaptureTest, InjectedLossesAndBadSumsAreCountedExactlyAndPaddedOnce)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    // Three in a row, one across the sequence byte's wrap, one alone; two bad sums.
    for (long frame : {100L, 101L, 102L, 255L, 256L, 2000L})
        m_model->InjectStreamFault(frame, StreamFault::Drop);
    for (long frame : {500L, 1000L})
        m_model->InjectStreamFault(frame, StreamFault::BadSum);
    m_model->SetStreamFrameLimit(3000);
    Run(Start());
    ASSERT_TRUE(WaitForFrames(3000 - 8)) << Counts();
    m_worker.Stop();
    EXPECT_EQ(m_job->GoodFrames(), 3000 - 8);
    EXPECT_EQ(m_job->BadFrames(), 2);
    EXPECT_EQ(m_job->LostFrames(), 8);  // each missing frame once, damaged ones included
    std::vector<int> gaps;
    for (const StreamFrameSamples& frame : m_received.frames)
        if (frame.lost != 0)
            gaps.push_back(frame.lost);
    EXPECT_THAT(gaps, ElementsAre(3, 2, 1, 1, 1));
    ExpectTheDrivesSamples();
}

// A drive whose echo of the start goes out late still streams only after it:
// the reader gets the stream from its first frame, none taken for bytes before
// the echo.
TEST_F(ContinuousCaptureTest, ADriveThatEchoesTheStartLateStreamsFromItsFirstFrame)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    // Late, yet well within the master's reply time of 100 ms.
    Sim().InjectFault({drivesim::Fault::Delay, 1, 0x3214, 0, 30});
    m_model->SetStreamFrameLimit(200);
    Run(Start());
    ASSERT_TRUE(WaitForFrames(200)) << Counts();
    m_worker.Stop();
    EXPECT_EQ(m_job->GoodFrames(), 200) << Counts();
    EXPECT_EQ(m_job->LostFrames(), 0);
    EXPECT_EQ(m_job->SkippedBytes(), 0);
    ExpectTheDrivesSamples();
}

TEST_F(ContinuousCaptureTest, WhileTheStreamRunsTheLinkRefusesOtherRequestsAtOnce)
{
    Run(Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.started; }, kStreamBudgetMs));
    ASSERT_TRUE(WaitForFrames(3));
    TakeRequests();
    // A poller's read fails with its own code without reaching the line.
    const RegResult read = CDriveIo(Sys()).Read(0x0100, kUserTries);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, drivelink::kStreamRunning);
    m_worker.Stop();
    EXPECT_THAT(TakeRequests(), ElementsAre("W3214=2"));
    EXPECT_FALSE(Sys().m_ModbusRTU.IsStreaming());
    EXPECT_TRUE(CDriveIo(Sys()).Read(0x0100).ok);
}

TEST_F(ContinuousCaptureTest, AnIntervalTheLineCannotCarryIsRefusedBeforeAnythingIsWritten)
{
    Run(Start(5));
    ASSERT_TRUE(WaitUntilFinished());
    EXPECT_EQ(m_received.tooSmall, 17);  // trunc(8000 x 1551 / 16 / 57600 + 4)
    EXPECT_FALSE(m_received.started);
    for (const std::string& request : TakeRequests())
        EXPECT_EQ(request[0], 'R') << request;
}

TEST_F(ContinuousCaptureTest, AFailedSetUpWordEndsTheStartWithItsCode)
{
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x320B, 3, 0});
    Run(Start());
    ASSERT_TRUE(WaitUntilFinished());
    EXPECT_EQ(m_received.failureKey, QStringLiteral("IDS_NewScopeView_112"));
    EXPECT_EQ(m_received.failureValue, 3);
    EXPECT_FALSE(m_received.started);
    EXPECT_THAT(TakeRequests(), ::testing::Not(Contains("W3214=1")));
}

TEST_F(ContinuousCaptureTest, ADriveThatFallsSilentEndsTheStream)
{
    waitclock::ManualClock clock;
    waitclock::ScopedClock use(clock);
    m_model->SetStreamFrameLimit(0);  // the drive starts, then sends nothing
    Run(Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.started; }, kStreamBudgetMs));
    // The job stamps its last data once it streams, which a slow machine may
    // reach after this thread's first step of the clock: the clock keeps going.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.Advance(1000);
            return m_finished;
        },
        kStreamBudgetMs));
    EXPECT_EQ(m_received.failureKey, QStringLiteral("IDS_NewScopeView_124"));
    EXPECT_EQ(m_received.failureValue, 3);
    EXPECT_THAT(TakeRequests(), Contains("W3214=2"));
}

TEST_F(ContinuousCaptureTest, ALostPortEndsTheStreamWithItsCode)
{
    Run(Start());
    ASSERT_TRUE(WaitForFrames(2));
    Sim().Stop();  // the drive's end of the line goes, as when an adapter is pulled
    ASSERT_TRUE(WaitUntilFinished());
    EXPECT_EQ(m_received.failureKey, QStringLiteral("IDS_NewScopeView_122"));
    EXPECT_EQ(m_received.failureValue, int(drivelink::kPortNotOpen));
    EXPECT_FALSE(Sys().m_ModbusRTU.IsStreaming());
}

}  // namespace
