/*
 * Tests mechanism analysis against a simulated drive, checking the exact register requests each
 * step sends and the message boxes it raises. StartTest is covered for success, a lost connection,
 * readiness bits, an engaged emergency stop, bad amplitude or offset text and refusals once the
 * test is running. The capture job is then run on a CDriveWorker after a successful start,
 * covering polling, keep-alives, the two abort reasons, an unreadable block and a stop request.
 * The fixture's TakeRequests returns the requests logged since its last call, so each check sees
 * only the step under test.
 */
#include "tests/tuning/AnalysisFixture.h"

#include "platform/tessal/Tessal.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "tuning/AnalysisCapture.h"
#include "tuning/AnalysisRegisters.h"
#include "tuning/MechanismAnalysis.h"

#include <QSignalSpy>
#include <gmock/gmock.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// Looks the key up the same way the analysis does, so expected box texts match in any language.
QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

// Everything the capture job reported during one run, filled on the test thread by the queued
// handlers.
struct CaptureRun {
    QList<int> progress;
    QList<int> aborted;
    QVector<double> samples;
    int keepAliveStops = 0;
    bool complete = false;
};

class MechanismAnalysisTest : public AnalysisFixture {
protected:
    // The defaults give the W2F34=10 and W2F35=200 writes in kFullStart.
    std::vector<std::string> StartAndTake(const QString& amplitude = "10", const QString& offset = "200")
    {
        m_started = analysis.StartTest(amplitude, offset);
        return TakeRequests();
    }

    // Runs the capture job on a worker as the window does, its reports queued
    // to this thread; returns once the worker has finished.
    CaptureRun RunCapture()
    {
        CaptureRun run;
        // The job gets the time of the start's keep-alive, so its 800 ms interval counts from
        // there: a 1024 ms test needs one more keep-alive and a 1792 ms test needs two.
        CAnalysisCaptureJob job(Sys(), analysis.KeptAliveAtMs(), nullptr);
        CDriveWorker worker;
        QObject here;
        // Queued delivery runs every lambda on this thread, so the by-reference writes into run
        // never race the worker.
        const auto queued = Qt::QueuedConnection;  // the job emits on the worker's thread
        QObject::connect(&job, &CAnalysisCaptureJob::KeepAliveEnded, &here, [&] { ++run.keepAliveStops; }, queued);
        QObject::connect(&job, &CAnalysisCaptureJob::Progress, &here, [&](int b) { run.progress << b; }, queued);
        QObject::connect(&job, &CAnalysisCaptureJob::Aborted, &here, [&](int r) { run.aborted << r; }, queued);
        QObject::connect(&job, &CAnalysisCaptureJob::SamplesReady, &here,
                         [&](QVector<double> s) { run.samples = std::move(s); }, queued);
        bool finished = false;
        QObject::connect(&worker, &CDriveWorker::Finished, &here, [&](bool complete) {
            finished = true;
            run.complete = complete;
        });
        worker.Start([&] { return job.Run(worker); });
        // Spins this thread's events so the queued reports and Finished arrive; if it times out,
        // the EXPECT fails and run is returned as it stands.
        EXPECT_TRUE(SpinUntil([&] { return finished; }));
        return run;
    }

    CMechanismAnalysis analysis{theApp.m_SysParam};
    bool m_started = false;
};

// The whole request sequence of an accepted start with amplitude 10 and offset 200, ending with
// the servo and then the excitation switched on.
const std::vector<std::string> kFullStart = {
    "R2F1C", "W320A=3", "W3213=0", "W3216=0", "R2F33", "W2F34=10", "W2F35=200",
    "W2F37=0", "W2F01=0", "W2F36=0", "W2F00=50", "W2F08=1",  "W2F36=1",
};

TEST_F(MechanismAnalysisTest, StartRunsTheSequenceAndKeepsTheTestAlive)
{
    EXPECT_THAT(StartAndTake(), ElementsAreArray(kFullStart));
    EXPECT_TRUE(m_started);
    EXPECT_EQ(analysis.GetState(), CMechanismAnalysis::State::Running);
    EXPECT_TRUE(analysis.KeepAliveActive());
    EXPECT_EQ(analysis.m_nSampleRate, 16000);
    EXPECT_EQ(tessal::speedAmplitude(), 10.0);
    EXPECT_TRUE(m_model->Running());
    EXPECT_EQ(m_folder.Read(QStringLiteral("config/MechanismAnalysis.ini")), "10\n200\n");

    // A direct keep-alive sends W2F00=50 and clears the writing flag again afterwards.
    CDriveIo io(Sys());
    analysiscapture::KeepAlive(Sys(), io);
    EXPECT_THAT(TakeRequests(), ElementsAre("W2F00=50"));
    EXPECT_EQ(Sys().m_bKeepAliveWriting, 0);

    // Ending a running test writes three requests, the last being W2F00=40, and returns the
    // analysis to Idle.
    EXPECT_TRUE(analysis.EndTest());
    EXPECT_THAT(TakeRequests(), ElementsAre("W2F08=0", "W2F36=0", "W2F00=40"));
    EXPECT_FALSE(analysis.KeepAliveActive());
    EXPECT_EQ(analysis.GetState(), CMechanismAnalysis::State::Idle);
}

TEST_F(MechanismAnalysisTest, StartWhileDisconnectedOnlySwitchesTheServoOff)
{
    Sys().m_bConnected = 0;
    m_prompts.Expect(Text("IDS_MechanismAnalysisDlg_12"), prompt::IDOK);
    // With no connection nothing is read: the box appears and only the servo-off write goes out.
    EXPECT_THAT(StartAndTake(), ElementsAre("W2F08=0"));
    EXPECT_FALSE(m_started);
    EXPECT_THAT(m_prompts.Captions(), ElementsAre(Text("IDS_MechanismAnalysisDlg_13")));
}

struct ReadinessCase {
    const char* name;
    // box is the number appended to IDS_MechanismAnalysisDlg_ to name the expected message.
    int status;  // -1: the register does not answer
    int box;
};

class Readiness : public MechanismAnalysisTest, public ::testing::WithParamInterface<ReadinessCase> {};

TEST_P(Readiness, RefusesUnlessBit15IsClearAndBit14Set)
{
    const ReadinessCase& c = GetParam();
    // Removing the register makes every read of it go unanswered.
    if (c.status < 0)
        Sim().RemoveRegister(analysisreg::kTestStatus);
    else
        Sim().SetRegister(analysisreg::kTestStatus, static_cast<uint16_t>(c.status));
    const QString key = QStringLiteral("IDS_MechanismAnalysisDlg_%1").arg(c.box);
    m_prompts.Expect(GetLangString(key), prompt::IDOK);
    const std::vector<std::string> requests = StartAndTake();
    EXPECT_FALSE(m_started);
    EXPECT_EQ(requests.back(), "W2F08=0");
    // Ten tries, then servo off; a drive that is not ready is asked whether its emergency stop is why.
    EXPECT_EQ(requests.size(), c.status < 0 ? 11u : c.status == 0 ? 3u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Bits, Readiness,
                         ::testing::Values(ReadinessCase{"unreadable", -1, 176}, ReadinessCase{"neither", 0x0000, 178},
                                           ReadinessCase{"bit15only", 0x8000, 180},
                                           ReadinessCase{"both", 0xC000, 182}),
                         [](const auto& info) { return std::string(info.param.name); });

// A drive whose emergency stop is engaged is not ready for the test: the
// box names the stop and the way to release it on that drive, the toolbar
// button or F4 on a new-generation drive, H0D05 in the parameter editor on an
// older one. Nothing but the servo's off is written.
class StartUnderAnEngagedStop : public MechanismAnalysisTest,
                                public ::testing::WithParamInterface<drivesim::Generation> {
protected:
    // The generation is put into m_options in the constructor, which gtest runs before SetUp.
    StartUnderAnEngagedStop() { m_options.generation = GetParam(); }
};

TEST_P(StartUnderAnEngagedStop, NamesItAndTheWayToReleaseIt)
{
    // Writing 1 to 0x0D05 engages the stop; the requests this write causes are then discarded so
    // only the start's requests are checked.
    ASSERT_TRUE(CDriveIo(Sys()).Write(0x0D05, 1).ok);
    TakeRequests();
    m_prompts.Expect(QStringLiteral("The drive is not ready for the test: its emergency stop is engaged."),
                     prompt::IDOK);
    const std::vector<std::string> requests = StartAndTake();
    EXPECT_FALSE(m_started);
    // After the status read, the stop register and 0x3209 are read before the servo is switched
    // off.
    EXPECT_THAT(requests, ElementsAre("R2F1C", "R0D05", "R3209", "W2F08=0"));
    ASSERT_EQ(m_prompts.Texts().size(), 1);
    const bool newDrive = GetParam() == drivesim::Generation::New;
    EXPECT_EQ(m_prompts.Texts().first().contains(QStringLiteral("F4")), newDrive);
    EXPECT_EQ(m_prompts.Texts().first().contains(QStringLiteral("H0D05")), !newDrive);
}

INSTANTIATE_TEST_SUITE_P(Drives, StartUnderAnEngagedStop,
                         ::testing::Values(drivesim::Generation::New, drivesim::Generation::Old),
                         [](const auto& info) {
                             return std::string(info.param == drivesim::Generation::New ? "NewDrive" : "OldDrive");
                         });

struct ValueCase {
    const char* name;
    const char* amplitude;
    const char* offset;
    // Either a language key or "range", which means the range message built with the limits.
    const char* box;     // text of the box expected
    const char* stored;  // the settings file afterwards
};

class ValueCheck : public MechanismAnalysisTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueCheck, RefusesAfterStoringTheTypedTexts)
{
    const ValueCase& c = GetParam();
    // An amplitude of "0" is out of its range 1 to 50; in the "offset" case, 1001 is outside -1000
    // to 1000.
    const QString box = QString::fromUtf8(c.box) == "range"
                            ? LangFormat("IDS_MyListCtrl_1", GetParam().amplitude == QStringLiteral("0") ? 1 : -1000,
                                         GetParam().amplitude == QStringLiteral("0") ? 50 : 1000)
                            : Text(c.box);
    m_prompts.Expect(box, prompt::IDOK);
    const std::vector<std::string> requests = StartAndTake(c.amplitude, c.offset);
    EXPECT_FALSE(m_started);
    // Validation happens after R2F33 and before any value is written, so every refusal sends the
    // same six requests.
    EXPECT_THAT(requests, ElementsAre("R2F1C", "W320A=3", "W3213=0", "W3216=0", "R2F33", "W2F08=0"));
    // The typed text is stored as an integer even when refused: "12.7" becomes 12, "5.5" becomes
    // 5, and "abc" or "" become 0.
    EXPECT_EQ(m_folder.Read(QStringLiteral("config/MechanismAnalysis.ini")), QString::fromUtf8(c.stored));
}

INSTANTIATE_TEST_SUITE_P(Texts, ValueCheck,
                         ::testing::Values(ValueCase{"zero", "0", "200", "range", "0\n200\n"},
                                           ValueCase{"decimal", "5.5", "200", "IDS_MyListCtrl_5", "5\n200\n"},
                                           ValueCase{"truncated", "12.7", "200", "IDS_MyListCtrl_5", "12\n200\n"},
                                           ValueCase{"letters", "abc", "200", "IDS_MechanismAnalysisDlg_8", "0\n200\n"},
                                           ValueCase{"empty", "", "200", "IDS_MyListCtrl_3", "0\n200\n"},
                                           ValueCase{"offset", "10", "1001", "range", "10\n1001\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MechanismAnalysisTest, OffsetAtItsLimitIsTaken)
{
    // The offset goes out as a 16-bit two's complement value: 65536 - 1000 = 64536.
    EXPECT_THAT(StartAndTake("50", "-1000"), ::testing::Contains("W2F35=64536"));
    EXPECT_TRUE(m_started);
}

TEST_F(MechanismAnalysisTest, FailureOnceInTestModeEndsTheTestBeforeTheBox)
{
    // Servo on refused: servo off, keep-alive off, normal operation, then the box.
    drivesim::FaultSpec refuse;
    refuse.kind = drivesim::Fault::Exception;
    refuse.address = analysisreg::kServoEnable;
    // Ten refusals of the servo-on write; the start gives up before the last two requests end the
    // test.
    refuse.count = 10;
    Sim().InjectFault(refuse);
    m_prompts.Expect(Text("IDS_MechanismAnalysisDlg_30"), prompt::IDOK);
    std::vector<std::string> requests = StartAndTake();
    EXPECT_FALSE(m_started);
    EXPECT_FALSE(analysis.KeepAliveActive());
    ASSERT_GE(requests.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(requests.end() - 2, requests.end()), ElementsAre("W2F08=0", "W2F00=40"));

    // Excitation on refused (the earlier 0x2F36 = 0 is taken): the same ending.
    Sim().ClearFaults();
    refuse.address = analysisreg::kAnalysisRun;
    // A count of -1 keeps refusing. The hook injects the fault only after the servo-on write of 1,
    // so the earlier write of 0 to the run register still succeeds.
    refuse.count = -1;
    Sim().SetWriteHook(analysisreg::kServoEnable, [refuse](drivesim::DriveSimulator& sim, uint16_t, uint16_t value) {
        if (value == 1)
            sim.InjectFault(refuse);
    });
    m_prompts.Expect(Text("IDS_MechanismAnalysisDlg_32"), prompt::IDOK);
    requests = StartAndTake();
    EXPECT_FALSE(m_started);
    EXPECT_FALSE(analysis.KeepAliveActive());
    EXPECT_THAT(std::vector<std::string>(requests.end() - 2, requests.end()), ElementsAre("W2F08=0", "W2F00=40"));
    Sim().ClearFaults();
}

TEST_F(MechanismAnalysisTest, UnknownSampleRateGivesAMessageAndKeepsTheMeasurement)
{
    // 7000 Hz is not a rate the analysis knows; 16000 and 4000 are used in the tests that succeed.
    Sim().SetRegister(analysisreg::kSampleRate, 7000);
    StartAndTake();
    ASSERT_TRUE(m_started);
    auto m = std::make_unique<CBodeMeasurement>();
    m->m_nPointCount = 3;
    m->m_dFrequency[2] = 42.0;
    m_prompts.Expect(LangFormat("IDS_MechanismAnalysisDlg_186", 7000), prompt::IDOK);
    // ComputeBode refuses with the box and leaves the measurement as it was, so the 3 points and
    // 42.0 survive.
    EXPECT_FALSE(analysis.ComputeBode(QVector<double>(4096, 0.0), *m));
    EXPECT_EQ(m->m_nPointCount, 3);
    EXPECT_EQ(m->m_dFrequency[2], 42.0);
}

// --- the capture job ----------------------------------------------------------------------

class CaptureJob : public MechanismAnalysisTest {
protected:
    CaptureRun Run() { return RunCapture(); }

    // The job's polls and keep-alives and the drive's test pass at once.
    waitclock::InstantClock m_instant;
    // While the fixture lives, every wait returns at once. It is declared after m_instant, so it
    // is built after that clock and destroyed before it.
    waitclock::ScopedClock m_useInstant{m_instant};
};

TEST_F(CaptureJob, WaitsForTheDriveThenReadsTheWholeBuffer)
{
    // The offset -150 is written as 65536 - 150 = 65386.
    ASSERT_THAT(StartAndTake("20", "-150"), ElementsAreArray(std::vector<std::string>{
                                                "R2F1C", "W320A=3", "W3213=0", "W3216=0", "R2F33", "W2F34=20",
                                                "W2F35=65386", "W2F37=0", "W2F01=0", "W2F36=0", "W2F00=50", "W2F08=1",
                                                "W2F36=1"}));
    const CaptureRun run = Run();
    EXPECT_TRUE(run.complete);
    EXPECT_TRUE(run.aborted.isEmpty());
    EXPECT_EQ(run.keepAliveStops, 1);
    ASSERT_EQ(run.samples.size(), 4096);
    // The simulator's own excitation gives the expected int16 values; each must match exactly
    // after conversion to double.
    const std::vector<int16_t> expected = drivesim::RunExcitation(drivesim::TwoMassPlant(), 16000, 20, -150, 1);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(run.samples[i], expected[static_cast<size_t>(i)]) << i;
    // An initial 0, then one report for each of the 64 blocks, so 0 appears twice.
    QList<int> blocks{0};
    for (int b = 0; b < 64; ++b)
        blocks << b;
    EXPECT_EQ(run.progress, blocks);

    // Polls of the status every 10 ms with the keep-alive at 800 ms, then
    // the drive back to normal, then 64 blocks.
    const std::vector<std::string> requests = TakeRequests();
    const auto normal = std::find(requests.begin(), requests.end(), "W2F36=0");
    ASSERT_NE(normal, requests.end());
    // The test lasts 1024 ms: polls at 0, 10, ..., 1030, the last one sees the samples ready.
    EXPECT_EQ(std::count(requests.begin(), normal, "R2F37"), 104);
    EXPECT_EQ(std::count(requests.begin(), normal, "W2F00=50"), 1);
    // 104 polls plus the single keep-alive come before W2F36=0, so nothing else is sent while
    // waiting.
    EXPECT_EQ(normal - requests.begin(), 104 + 1);
    EXPECT_THAT(std::vector<std::string>(normal, normal + 3), ElementsAre("W2F36=0", "W2F08=0", "W2F00=40"));
    // One block request per block: 64 in all for 4096 samples.
    EXPECT_EQ(std::count(normal, requests.end(), "F41"), 64);
}

TEST_F(CaptureJob, KeepsALongTestAliveEvery800Ms)
{
    // At 4000 Hz the test lasts 1792 ms, longer than the drive waits for a keep-alive.
    Sim().SetRegister(analysisreg::kSampleRate, 4000);
    StartAndTake();
    const CaptureRun run = Run();
    EXPECT_TRUE(run.aborted.isEmpty());
    EXPECT_EQ(run.samples.size(), 4096);
    const std::vector<std::string> requests = TakeRequests();
    // Keep-alives go out at 800 and 1600 ms, both within the 1792 ms test.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "W2F00=50"), 2);
    EXPECT_EQ(Sys().m_bKeepAliveWriting, 0);
}

TEST_F(CaptureJob, DriveFaultAndDeadStatusAbortWithTheirReasons)
{
    StartAndTake();
    m_model->FailNextTest();
    CaptureRun run = Run();
    // FailNextTest makes the drive report a fault, which aborts with reason 2 and hands over no
    // samples.
    EXPECT_EQ(run.aborted, QList<int>{2});  // a drive fault
    EXPECT_TRUE(run.samples.isEmpty());
    EXPECT_FALSE(run.complete);

    drivesim::FaultSpec dead;
    dead.kind = drivesim::Fault::NoReply;
    dead.address = analysisreg::kAnalysisStatus;
    dead.count = 10;
    Sim().InjectFault(dead);
    // Clears the first run's requests so the count below holds only the second run's.
    TakeRequests();
    run = Run();
    EXPECT_EQ(run.aborted, QList<int>{1});  // a communication failure
    // The ten unanswered status polls are the only requests before the job gives up.
    EXPECT_EQ(TakeRequests().size(), 10u);
}

TEST_F(CaptureJob, UnreadableBlockShowsTheLinkErrorAndHandsNothingOver)
{
    StartAndTake();
    // Only block requests fail: the status and the writes stay healthy.
    Sim().SetFunctionHandler(
        0x41, [](const uint8_t*, size_t) -> size_t { return 6; },
        [](drivesim::DriveSimulator&, const std::vector<uint8_t>&) -> std::optional<std::vector<uint8_t>> {
            // The reply sets the top bit of function 0x41 and carries code 4, which the link-error
            // box shows.
            return std::vector<uint8_t>{0xC1, 0x04};
        });
    m_prompts.Expect(LangFormat("IDS_NewScopeView_53", 4), prompt::IDOK);
    const CaptureRun run = Run();
    EXPECT_TRUE(run.samples.isEmpty());
    EXPECT_TRUE(run.aborted.isEmpty());
    // The initial 0, then block 0, which fails every try; no later block is requested.
    EXPECT_EQ(run.progress, (QList<int>{0, 0}));
    const std::vector<std::string> requests = TakeRequests();
    // The block is tried 10 times before the job gives up.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "F41"), 10);
}

TEST_F(MechanismAnalysisTest, CaptureStopsDuringItsWaitBeforeTheNextRequest)
{
    StartAndTake();
    CAnalysisCaptureJob job(Sys(), analysis.KeptAliveAtMs(), nullptr);
    CDriveWorker worker;
    QSignalSpy finished(&worker, &CDriveWorker::Finished);
    worker.Start([&] { return job.Run(worker); });
    // One poll, then the 10 ms wait on a clock that does not move.
    ASSERT_TRUE(m_clock.WaitForWaiters(1, 5000));
    worker.RequestStop();
    ASSERT_TRUE(finished.wait(5000));
    // Finished reports false for a stopped run, and no request follows the single poll.
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_THAT(TakeRequests(), ElementsAre("R2F37"));
}

TEST(AnalysisCaptureDecode, SamplesAreSignedLowByteFirst)
{
    const uint8_t bytes[] = {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F};
    // Each sample is two bytes, low byte first, read as signed 16-bit: 34 12 gives 0x1234, FF FF
    // gives -1, 00 80 gives -32768 and FF 7F gives 32767.
    EXPECT_EQ(analysiscapture::DecodeSamples(bytes, 4), (QVector<double>{0x1234, -1, -32768, 32767}));
}

}  // namespace
