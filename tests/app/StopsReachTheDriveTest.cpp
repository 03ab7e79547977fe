// What the drive hears when the user stops, disconnects, quits or switches
// while the new oscilloscope streams, or while a window holds the drive: the
// stream stops before anything else is sent and before the port closes, the
// emergency stop gets through, and Exit closes every window as the user
// would. Real windows against the simulated drive.
#include "controls/ImageButton.h"
#include "controls/TipComboBox.h"
#include "ecam/ECamFuncSetDlg.h"
#include "ecam/EnterNotifyEdit.h"
#include "ecam/ShearIoMonitor.h"
#include "ecam/ShearSettingsDlg.h"
#include "ecam/ShearView.h"
#include "ecam/UniECamFrame.h"
#include "ecam/UniECamView.h"
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "scope/NewTrigerDlg.h"
#include "scope/VScope.h"
#include "shell/app/CommandTable.h"
#include "shell/app/EmergencyStop.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveJobQueue.h"
#include "shell/core/LangText.h"
#include "shell/core/WindowsAtWork.h"
#include "shell/core/VelmoraApp.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/EventLoopGap.h"
#include "tests/support/RequestTimes.h"
#include "params/ParamReadJob.h"
#include "platform/clock/WaitClock.h"
#include "tools/drivesim/TestRunModel.h"
#include "tuning/UsabilityJog.h"
#include "tools/drivesim/ScopeModel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A stream of four 16-bit channels at the slowest interval a 57600-baud line allows.
constexpr const char* kInterval = "17";

class StopsReachTheDrive : public MainFrameTest {
protected:
    // Opens the universal cam designer on a machine of 10 mm per motor turn
    // with a cam of 272 points, 12.5 apart, at the slave positions slave(i).
    template <class Slave>
    CUniECamView* OpenDesignerWithACam(Slave slave)
    {
        RunCommandToItsEnd(ID_UNIECAM);
        auto* designer = qobject_cast<CUniECamFrame*>(Frame().ChildFrame(ID_UNIECAM));
        if (designer == nullptr)
            return nullptr;
        CUniECamView* view = designer->GetActiveView();
        view->m_editUnit->setText(QStringLiteral("mm"));
        view->OnEditEnter(CUniECamView::IDC_UNIT);
        view->m_editSlavePulses->setText(QStringLiteral("131072"));
        view->m_editSlaveUnits->setText(QStringLiteral("10"));
        view->m_editMasterPulses->setText(QStringLiteral("10000"));
        view->m_editMasterUnits->setText(QStringLiteral("360"));
        std::vector<CamKeyPoint> points;
        for (int i = 0; i < 272; ++i)
            points.push_back({i * 12.5, slave(i), 0.0, kCamLinear});
        view->m_cam.SetPoints(points);
        return view;
    }

    void SetUp() override
    {
        MainFrameTest::SetUp();
        // The oscilloscope reads its snapshot parameters from the drive before a stream.
        std::string error;
        ASSERT_TRUE(Sim().LoadParameterTable(m_folder.File(QStringLiteral("data/parameters.tsv")).toStdString(), &error))
            << error;
        CWindowRegistry::Instance().Clear();
        RegisterProgramWindows();
        Sys().m_bConnected = 1;
        Sys().m_bNewDrive = 1;
        m_model = drivesim::ScopeModel::Find(Sim());
        CNewScopeView::s_NewTriggerWords = {0, 0, 0, 0, 0, 0};
        Frame().PausePolling(true);  // the requests logged are the commands'
    }

    // The longest exchange of a request of `reply` bytes on the test's line.
    int ExchangeMs(size_t reply) { return Sys().m_ModbusRTU.LongestExchangeMs(m_options.baud, 11, 8, reply); }
    // The stream's stop: its echo behind two stream frames (137 bytes each) a drive may send first.
    int StreamStopMs() { return ExchangeMs(8 + 2 * 137); }
    // Bounds a wait for the oscilloscope: its opening reads, a stream's start and its end.
    int ScopeBoundMs() { return 60 * ExchangeMs(260) + 5000; }

    CNewScopeView* Scope()
    {
        auto* frame = qobject_cast<CNewScopeFrame*>(Frame().ChildFrame(IDM_NEWSCOPE));
        return frame ? frame->GetActiveView() : nullptr;
    }

    // F3, mode 0, interval 17, Continuous: the drive streams and the chart fills.
    CNewScopeView& StartStream()
    {
        Frame().ExecuteCommand(IDM_NEWSCOPE);
        CNewScopeView* view = Scope();
        EXPECT_NE(view, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->CaptureState() == CNewScopeView::Capture::Idle; },
                                    ScopeBoundMs()));
        view->m_comboMode->setCurrentIndex(0);
        view->OnModeChanged();
        view->m_editInterval->setText(QString::fromLatin1(kInterval));
        view->OnContinuousSampling();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->m_Scope->GetMaxPointCount() >= 64 || !view->IsStreaming(); },
                                    ScopeBoundMs()));
        EXPECT_TRUE(view->IsStreaming());
        EXPECT_TRUE(m_model->Streaming());
        const std::vector<std::string> requests = TakeRequests();
        EXPECT_THAT(requests, ::testing::Contains("W3214=1"));
        EXPECT_TRUE(!requests.empty() && requests.back() == "W3214=1") << "the stream's start is the last request";
        return *view;
    }

    // The stream ended in the window as at a stop (its recording kept), and the link and the drive are quiet.
    void ExpectStreamEnded()
    {
        if (CNewScopeView* view = Scope()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->CaptureState() == CNewScopeView::Capture::Idle; },
                                        ScopeBoundMs()));
        }
        EXPECT_FALSE(m_model->Streaming()) << "the drive still streams";
        EXPECT_FALSE(Sys().IsStreaming());
        EXPECT_FALSE(Sys().m_ModbusRTU.HasPendingStop());
        EXPECT_EQ(Sys().m_nExclusiveMode.load(), 0);
        EXPECT_EQ(Sys().m_bBusy.load(), 0);
    }

    std::shared_ptr<drivesim::ScopeModel> m_model;
};

// --- the emergency stop during a stream ----------------------------------------------

// The stop goes among the stream's frames before anything else, no stop of
// the stream ahead of it; the stream's stop follows. The stop's state cannot
// be read while the drive streams, so the command engages it.
TEST_F(StopsReachTheDrive, TheEmergencyStopDuringAStreamGoesAheadOfTheStreamsStop)
{
    StartStream();
    Sim().SetRegister(0x0D05, 0);
    ScopedPrompts prompts;
    RunCommandToItsEnd(ID_MAINRDY);
    EXPECT_THAT(TakeRequests(), ElementsAre("W0D05=1", "W3214=2"));
    EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1);
    EXPECT_EQ(Frame().EmergencyStopLook(), EStopState::Engaged);
    ExpectStreamEnded();
    // The job's box about the stream is posted before its end is handled,
    // which RunCommandToItsEnd waited for: whatever it scheduled has come.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(prompts.Shown().isEmpty());
}

// A drive that hears none of the stream's stops: the emergency stop is still
// the first request, before any of them; the stream's stop then makes its ten
// tries, and one box says that the drive may still stream.
TEST_F(StopsReachTheDrive, TheEmergencyStopDuringAStreamThatHearsNoStopGoesFirstAndTellsOfTheStream)
{
    StartStream();
    Sim().SetRegister(0x0D05, 0);
    Sim().InjectFault({drivesim::Fault::NoReply, 10, 0x3214});  // every try of the stream's stop
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("After the emergency stop the drive did not confirm the stop of its continuous recording"),
                   prompt::IDOK);
    RunCommandToItsEnd(ID_MAINRDY);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts.Shown().isEmpty(); }, 5000));
    std::vector<std::string> expected{"W0D05=1"};
    expected.insert(expected.end(), 10, "W3214=2");
    EXPECT_EQ(TakeRequests(), expected) << "the stop, then the stream's ten stops";
    EXPECT_EQ(prompts.Shown().size(), 1);
    EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1);
    EXPECT_EQ(Frame().EmergencyStopLook(), EStopState::Engaged);
    EXPECT_TRUE(m_model->Streaming()) << "the simulated drive heard none of the stream's stops";
    EXPECT_FALSE(Sys().IsStreaming());
    EXPECT_TRUE(Sys().m_ModbusRTU.HasPendingStop());
    ASSERT_NE(Scope(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Scope()->CaptureState() == CNewScopeView::Capture::Idle; },
                                ScopeBoundMs()));
}

// --- the emergency stop beside other work on a drive that answers late --------------------

// Another window works on the drive when every reply starts coming 150 ms
// late (the response time-out 100 ms): each of its requests fails and leaves
// the slave out of step with the link. F4 meanwhile: the stop goes ahead of
// that work's next tries and resyncs, unpaced, without reading the state
// first, and without a resync of its own: the link puts the write on the
// wire at once and awaits its echo behind the replies still owed. So the
// stop is on the wire within the exchange already on the line and one
// response time-out. The simulated drive serves one request at a time and
// stamps a request when it starts serving it, not when it arrives
// (DriveSimulator's Handle, after the reply before it went out as late as
// it goes): it hears the stop up to its own lateness after it came.
enum class LateWork { ParameterTableRead, CamWrite, TestRun };

void PrintTo(LateWork work, std::ostream* os)
{
    static const char* const names[] = {"ParameterTableRead", "CamWrite", "TestRun"};
    *os << names[int(work)];
}

class EmergencyStopBesideLateWork : public StopsReachTheDrive, public ::testing::WithParamInterface<LateWork> {
protected:
    static constexpr int kLateMs = 150;

    // Starts the work while the drive answers in time; false when it did not get going.
    bool StartWork(LateWork work)
    {
        switch (work) {
        case LateWork::ParameterTableRead: {
            m_readJob = std::make_unique<CParamReadJob>(Sys(), Sys().m_arrParams, CStopCheck(m_stopRead));
            m_reader = std::thread([this] { m_readJob->Run(); });
            return Sim().WaitForRequests(3, 10 * TryBoundMs()) >= 3;
        }
        case LateWork::CamWrite: {
            Sim().SetRegister(0x3000, 0x1000);  // run state 1: the cam commands are allowed
            CUniECamView* view = OpenDesignerWithACam([](int i) { return i * 0.5; });
            if (view == nullptr)
                return false;
            m_camView = view;
            view->OnWritePoints();
            return QTest::qWaitFor([&] { return Sim().Register(0x1E06).value_or(0) == 12500; }, 12 * TryBoundMs());
        }
        case LateWork::TestRun: {
            m_testRun = std::make_unique<CUsabilityJog>(Sys(), nullptr);
            m_testRun->show();
            const auto settle = [this] {
                return QTest::qWaitFor([this] { return !m_testRun->Controller().Jobs().IsBusy(); }, 60 * TryBoundMs());
            };
            std::shared_ptr<drivesim::TestRunModel> motor = drivesim::TestRunModel::Find(Sim());
            if (!motor || !settle())
                return false;
            m_testRun->OnBtnEnableOn();
            settle();
            motor->SetPositionUnits(50000);
            m_testRun->OnSetForwardLimit();
            settle();
            motor->SetPositionUnits(-50000);
            m_testRun->OnSetReverseLimit();
            settle();
            motor->SetPositionUnits(0);
            m_testRun->OnLimitSetDone();
            settle();
            m_testRun->OnContinuousMove();
            settle();
            m_testRun->OnRunForward();
            settle();
            return m_testRun->Controller().GetPhase() == CTestRunController::Phase::Run;
        }
        }
        return false;
    }

    // Ends the work, its boxes answered by the test's prompts: the read
    // stops, the cam write runs to its end, the test run closes.
    void StopWork()
    {
        m_stopRead = 1;
        if (m_reader.joinable())
            m_reader.join();
        if (m_camView) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return m_camView.isNull() || !m_camView->IsTransferring(); },
                                        300 * TryBoundMs()));
        }
        if (m_testRun) {
            m_testRun->close();
            EXPECT_TRUE(QTest::qWaitFor([this] { return m_testRun->Controller().IsClosed(); }, 100 * TryBoundMs()));
            m_testRun.reset();
        }
    }

    void TearDown() override
    {
        StopWork();
        StopsReachTheDrive::TearDown();
    }

    std::atomic<int> m_stopRead{0};
    std::unique_ptr<CParamReadJob> m_readJob;
    std::thread m_reader;
    std::unique_ptr<CUsabilityJog> m_testRun;
    QPointer<CUniECamView> m_camView;
};

TEST_P(EmergencyStopBesideLateWork, TheStopReachesTheDriveWithinTheExchangeOnTheLineAndOneTimeOut)
{
    ScopedPrompts prompts;
    prompts.AllowUnexpected();  // the work tells of its failing requests
    Sim().SetRegister(0x0D05, 0);
    ASSERT_TRUE(StartWork(GetParam()));
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    Sim().InjectFault({drivesim::Fault::Delay, -1, -1, 4, kLateMs});
    // The work's requests now fail: a few of them have gone out late.
    Sim().ClearLog();
    ASSERT_GE(Sim().WaitForRequests(3, 10 * TryBoundMs()), 3u) << "the work stopped sending";

    RequestTimes times(Sim());
    const int64_t pressedMs = waitclock::NowMs();
    Frame().ExecuteCommand(ID_MAINRDY);
    // The exchange on the line at its longest, one response time-out, and
    // the drive's lateness in serving the request on the line before the stop.
    const int boundMs = TryBoundMs() + Sys().m_ModbusRTU.GetResponseTimeoutMs() + kLateMs;
    std::vector<RequestTimes::Entry> entries;
    int64_t stopMs = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<RequestTimes::Entry> more = times.Take();
            entries.insert(entries.end(), more.begin(), more.end());
            stopMs = RequestTimes::TimeOf(entries, "W0D05=1");
            return stopMs >= 0;
        },
        boundMs + 10 * TryBoundMs()))
        << "the stop never reached the drive";
    RecordProperty("stopAfterMs", int(stopMs - pressedMs));
    RecordProperty("boundMs", boundMs);
    EXPECT_LE(stopMs - pressedMs, boundMs);
    // Ahead of the stop the drive heard at most the work's request on the
    // line and the one before it, whose late answer it was still giving (the
    // link's resync requests are not noted): no further try of the work, and
    // no read of the stop's state.
    std::vector<std::string> ahead;
    for (const RequestTimes::Entry& entry : entries) {
        if (entry.request == "W0D05=1")
            break;
        if (entry.request != "R0100")  // the link's probe after a failed write
            ahead.push_back(entry.request);
    }
    EXPECT_LE(ahead.size(), 2u) << ::testing::PrintToString(ahead);
    EXPECT_EQ(std::count(ahead.begin(), ahead.end(), "R0D05"), 0) << "the stop read the state first";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Frame().IsDriveCommandRunning(); }, 20 * TryBoundMs()));
    EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1) << "the drive took the stop";
    AnswerAgain();
    StopWork();
}

INSTANTIATE_TEST_SUITE_P(Work, EmergencyStopBesideLateWork,
                         ::testing::Values(LateWork::ParameterTableRead, LateWork::CamWrite, LateWork::TestRun),
                         [](const ::testing::TestParamInfo<LateWork>& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

// The same work on a drive that answers everything a second late: the
// work's exchange on the line awaits its late replies (the link's resync
// and the replies still owed) for up to that second. F4 cuts that wait
// short: the stop goes on the wire within one response time-out of the
// press, whichever window works. The simulated drive serves one request at
// a time; the log stamps when each request was on the line (arrivedMs), also
// while the drive was still holding back the reply before it.
class EmergencyStopBesideWorkOnADriveASecondLate : public EmergencyStopBesideLateWork {
protected:
    static constexpr int kSecondLateMs = 1000;
};

TEST_P(EmergencyStopBesideWorkOnADriveASecondLate, TheStopIsOnTheWireWithinOneTimeOutOfThePress)
{
    ScopedPrompts prompts;
    prompts.AllowUnexpected();  // the work tells of its failing requests
    Sim().SetRegister(0x0D05, 0);
    ASSERT_TRUE(StartWork(GetParam()));
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    Sim().InjectFault({drivesim::Fault::Delay, -1, -1, 4, kSecondLateMs});
    // The work's requests now fail, and the link awaits their late replies.
    Sim().ClearLog();
    ASSERT_GE(Sim().WaitForRequests(3, 10 * (TryBoundMs() + kSecondLateMs)), 3u) << "the work stopped sending";

    const size_t before = Sim().RequestLog().size();
    const int64_t pressedMs = waitclock::NowMs();
    Frame().ExecuteCommand(ID_MAINRDY);
    // The drive takes its time to serve what queued up before the stop: a
    // few seconds, bounded by the requests it logged.
    std::optional<drivesim::LoggedRequest> stop;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<drivesim::LoggedRequest> log = Sim().RequestLog();
            for (size_t i = std::min(before, log.size()); i < log.size() && !stop; ++i) {
                if (RequestText(log[i]) == "W0D05=1")
                    stop = log[i];
            }
            return stop.has_value();
        },
        20 * (TryBoundMs() + kSecondLateMs)))
        << "the stop never reached the drive";
    AnswerAgain();  // the drive serves what is left at once
    RecordProperty("onTheWireAfterMs", int(stop->arrivedMs - pressedMs));
    EXPECT_LE(stop->arrivedMs - pressedMs, Sys().m_ModbusRTU.GetResponseTimeoutMs())
        << "the stop waited for the work's exchange on the line";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Frame().IsDriveCommandRunning(); },
                                int(kEmergencyStopSpanMs) + 20 * TryBoundMs()));
    EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1) << "the drive took the stop";
    StopWork();
}

INSTANTIATE_TEST_SUITE_P(Work, EmergencyStopBesideWorkOnADriveASecondLate,
                         ::testing::Values(LateWork::ParameterTableRead, LateWork::TestRun),
                         [](const ::testing::TestParamInfo<LateWork>& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

// --- the emergency stop behind a resync the drive answers late -------------------------------

// One read's reply lost, then the drive answers reads of 0x0100 (the link's
// resync requests) L ms late, a read's resync already waiting for its
// answer; with the main frame's status poll running or not. F4: the stop
// goes on the wire at once, without a resync of its own that the drive
// would queue behind the late one, so the drive serves it right after the
// late resync (the simulated drive stamps a request when it starts serving
// it): within the exchange on the line, one response time-out and L. The
// stop is engaged; if its echo came too late to confirm it, the box says it
// was sent and not confirmed, never that it did not reach the drive.
struct LateResyncRow {
    const char* name;
    int lateMs;
    bool polling;
};

class EmergencyStopBehindALateResync : public StopsReachTheDrive, public ::testing::WithParamInterface<LateResyncRow> {};

TEST_P(EmergencyStopBehindALateResync, GoesRightBehindItAndTheBoxSaysWhatHappened)
{
    const LateResyncRow& row = GetParam();
    ScopedPrompts prompts;
    prompts.AllowUnexpected();  // a stop whose echo came too late is told; checked below
    Sim().SetRegister(0x0D05, 0);
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    Sim().InjectFault({drivesim::Fault::NoReply, 1, 0x0D05});
    EXPECT_FALSE(CDriveIo(Sys()).Read(0x0D05).ok) << "its reply was lost";
    Sim().InjectFault({drivesim::Fault::Delay, -1, 0x0100, 4, row.lateMs});
    // A read's one try: its resync request, answered too late for it.
    EXPECT_FALSE(CDriveIo(Sys()).Read(0x0D05).ok);
    std::vector<drivesim::LoggedRequest> before = Sim().RequestLog();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(IsLinkResync(before.back())) << RequestText(before.back());
    if (row.polling) {
        // The poll gets going, its tries behind the late resync; wherever it
        // is when F4 comes, its exchange on the line is allowed for.
        Frame().PausePolling(false);
        QTest::qWait(Sys().m_ModbusRTU.GetResponseTimeoutMs());
        before = Sim().RequestLog();
    }

    const int64_t pressedMs = waitclock::NowMs();
    Frame().ExecuteCommand(ID_MAINRDY);
    const int exchangeOnTheLineMs = row.polling ? TryBoundMs() : 0;
    const int boundMs = exchangeOnTheLineMs + Sys().m_ModbusRTU.GetResponseTimeoutMs() + row.lateMs;
    std::vector<drivesim::LoggedRequest> after;
    const auto stop = [&] {
        return std::find_if(after.begin(), after.end(), [](const drivesim::LoggedRequest& r) {
            return RequestText(r) == "W0D05=1";
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<drivesim::LoggedRequest> log = Sim().RequestLog();
            after.assign(log.begin() + std::ptrdiff_t(std::min(before.size(), log.size())), log.end());
            return stop() != after.end();
        },
        boundMs + 10 * TryBoundMs()))
        << "the stop never reached the drive";
    const int64_t stopMs = stop()->atMs;
    RecordProperty("stopAfterMs", int(stopMs - pressedMs));
    RecordProperty("boundMs", boundMs);
    EXPECT_LE(stopMs - pressedMs, boundMs);
    // Ahead of it the drive heard nothing it was not already asked, or, with
    // the poll, at most the poll's exchange on the line: its resync and its read.
    std::vector<std::string> ahead;
    for (auto it = after.begin(); it != stop(); ++it)
        ahead.push_back(RequestText(*it));
    EXPECT_LE(ahead.size(), row.polling ? 2u : 0u) << ::testing::PrintToString(ahead);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !Frame().IsDriveCommandRunning(); }, 20 * TryBoundMs()));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1) << "the drive took the stop";
    const EStopState look = Frame().EmergencyStopLook();
    EXPECT_NE(look, EStopState::Released);
    RecordProperty("confirmed", look == EStopState::Engaged ? 1 : 0);
    const QStringList texts = prompts.Texts();
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(Text("IDS_MainFrm_83").section(QLatin1Char(':'), 0, 0))) << qPrintable(text);
    if (look == EStopState::Engaged) {
        EXPECT_TRUE(texts.isEmpty()) << qPrintable(texts.join(QLatin1Char('\n')));
    } else {
        ASSERT_EQ(texts.size(), 1) << qPrintable(texts.join(QLatin1Char('\n')));
        EXPECT_TRUE(texts.first().contains(Text("IDS_EmergencyStopJob_3").section(QLatin1Char(':'), 0, 0)))
            << qPrintable(texts.first());
    }
    Frame().PausePolling(true);
    AnswerAgain();
}

INSTANTIATE_TEST_SUITE_P(Link, EmergencyStopBehindALateResync,
                         ::testing::Values(LateResyncRow{"Late400", 400, false}, LateResyncRow{"Late800", 800, false},
                                           LateResyncRow{"Late1500", 1500, false},
                                           LateResyncRow{"Late400Polling", 400, true},
                                           LateResyncRow{"Late800Polling", 800, true},
                                           LateResyncRow{"Late1500Polling", 1500, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the commands that close the port -----------------------------------------------------

class PortCommandWhileStreaming;

struct PortCommand {
    const char* name;
    // Scripts the boxes and runs the command to its end.
    std::function<void(PortCommandWhileStreaming& test, ScopedPrompts& prompts)> run;
    bool portOpenAfter;
};

void PrintTo(const PortCommand& command, std::ostream* os)
{
    *os << command.name;
}

class PortCommandWhileStreaming : public StopsReachTheDrive, public ::testing::WithParamInterface<PortCommand> {
public:
    using StopsReachTheDrive::Frame;
    using StopsReachTheDrive::RunCommandToItsEnd;
    using StopsReachTheDrive::Sys;
    using StopsReachTheDrive::Text;
};

// Each command stops the stream first, with its stop among the stream's
// bytes, before anything else reaches the drive and before the port closes:
// the drive streams no more, and a request afterwards finds a quiet line. The
// oscilloscope closes as the user would close it, and each command says the
// same: where its recording went.
TEST_P(PortCommandWhileStreaming, StopsTheStreamBeforeAnythingElse)
{
    StartStream();
    ScopedPrompts prompts;
    GetParam().run(*this, prompts);
    const std::vector<std::string> requests = TakeRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "W3214=2") << "the first request after the stream's start is its stop";
    ExpectStreamEnded();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Frame().ChildFrame(IDM_NEWSCOPE), nullptr);
    const QStringList texts = prompts.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const QString& text) { return text.contains(QStringLiteral("The continuous recording was saved as")); }))
        << qPrintable(texts.join(QLatin1Char('\n')));
    EXPECT_EQ(Sys().IsPortOpen(), GetParam().portOpenAfter);
    if (GetParam().portOpenAfter) {
        const RegResult rate = CDriveIo(Sys()).Read(0x3209, kUserTries);
        EXPECT_TRUE(rate.ok);
        EXPECT_EQ(rate.value, 8000u);
    }
}

const PortCommand kPortCommands[] = {
    {"Disconnect",
     [](PortCommandWhileStreaming& test, ScopedPrompts& prompts) {
         prompts.Expect(test.Text("IDS_MainFrm_14"), prompt::IDYES)
             .Expect(QStringLiteral("The continuous recording was saved as"), prompt::IDOK)
             .Expect(QStringLiteral("baud) is closed"), prompt::IDOK);
         test.RunCommandToItsEnd(ID_COM_DISCONN);
         test.Sys().m_bConnected = 0;  // as the next poll finds
     },
     false},
    {"Exit",
     [](PortCommandWhileStreaming& test, ScopedPrompts& prompts) {
         // The oscilloscope closes as the user would close it, and says where its recording went.
         prompts.Expect(QStringLiteral("The continuous recording was saved as"), prompt::IDOK);
         QSignalSpy exited(&test.Frame(), &CMainFrame::Exited);
         test.Frame().ExecuteCommand(ID_APP_EXIT);
         ASSERT_TRUE(QTest::qWaitFor([&] { return exited.count() > 0; }, 60000));
         test.Sys().ClosePort();  // as the program's end does
     },
     false},
    {"LanguageSwitch",
     [](PortCommandWhileStreaming& test, ScopedPrompts& prompts) {
         prompts.Expect(QStringLiteral("The continuous recording was saved as"), prompt::IDOK);
         test.RunCommandToItsEnd(ID_ENGLISH_US);
     },
     true},
    {"OpenDatabase",
     [](PortCommandWhileStreaming& test, ScopedPrompts& prompts) {
         prompts.ExpectFile(test.Sys().DatabasePath())
             .Expect(QStringLiteral("The continuous recording was saved as"), prompt::IDOK);
         test.RunCommandToItsEnd(ID_PARA_DISCONN_VIEW);
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Commands, PortCommandWhileStreaming, ::testing::ValuesIn(kPortCommands),
                         [](const ::testing::TestParamInfo<PortCommand>& info) { return info.param.name; });

// A stop the drive does not hear is tried with all its tries: the
// oscilloscope closes as at Exit and tells, with where its recording went,
// that the drive may still stream; the port closes after.
TEST_F(StopsReachTheDrive, ADisconnectWhoseStreamStopIsNotHeardSaysTheDriveMayStillStream)
{
    StartStream();
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x3214});
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MainFrm_14"), prompt::IDYES)
        .Expect(QStringLiteral("It may still be capturing or streaming"), prompt::IDOK)
        .Expect(QStringLiteral("baud) is closed"), prompt::IDOK)
        .AllowUnexpected();  // the frame's own word on the stop, should the link still wait for it
    Frame().ExecuteCommand(ID_COM_DISCONN);
    // The stream's stop and the window's closing stop, each with its ten tries, and the frame's if need be.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Frame().IsDriveCommandRunning(); }, 3 * 10 * TryBoundMs() + 5000));
    Sys().m_bConnected = 0;  // as the next poll finds
    const std::vector<std::string> requests = TakeRequests();
    EXPECT_GE(requests.size(), 20u);
    EXPECT_TRUE(std::all_of(requests.begin(), requests.end(), [](const std::string& r) { return r == "W3214=2"; }));
    EXPECT_FALSE(Sys().IsPortOpen());
    EXPECT_TRUE(m_model->Streaming()) << "the simulated drive heard none of the stops";
    const QStringList texts = prompts.Texts();
    ASSERT_GE(texts.size(), 3) << qPrintable(texts.join(QLatin1Char('\n')));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("The continuous recording was saved as"))) << qPrintable(texts[1]);
    EXPECT_TRUE(texts.last().contains(QStringLiteral("baud) is closed")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Scope(), nullptr);
}

// --- Exit and the windows ------------------------------------------------------------------------

// Every command that closes the windows at work first tells the window it
// asks what the user pressed, as its menu names it, so a refusal can name it
// under that title (the gain monitor's: tests/tuning/AdjustmentTest.cpp).
// The refusal keeps the port, the language and the database as they were.
struct AskedCommand {
    const char* name;
    int command;
    const char* title;
};

class CommandAsksTheWindows : public StopsReachTheDrive, public ::testing::WithParamInterface<AskedCommand> {};

TEST_P(CommandAsksTheWindows, ARefusingWindowLearnsTheCommandInTheUsersWords)
{
    const AskedCommand c = GetParam();
    QStringList asked;
    QWidget window;
    CWindowsAtWork::Registration atWork{&window, {[] { return true; }, [&asked] {
                                                       asked << CWindowsAtWork::Command();
                                                       return false;
                                                   }}};
    window.show();
    const QString database = Sys().DatabasePath();
    ScopedPrompts prompts;
    if (c.command == ID_COM_DISCONN)
        prompts.Expect(Text("IDS_MainFrm_14"), prompt::IDYES);
    if (c.command == ID_PARA_DISCONN_VIEW)
        prompts.ExpectFile(database);
    QSignalSpy exited(&Frame(), &CMainFrame::Exited);

    Frame().ExecuteCommand(c.command);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty() && !Frame().IsDriveCommandRunning(); }, 10000));
    EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.title)});
    EXPECT_TRUE(CWindowsAtWork::Command().isEmpty()) << "forgotten once the round ended";
    EXPECT_EQ(exited.count(), 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Sys().IsPortOpen());
    EXPECT_EQ(Sys().DatabasePath(), database);
    EXPECT_EQ(GetLangString(QStringLiteral("IDS_MainFrm_16")), QStringLiteral("Disconnect")) << "still in English";
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandAsksTheWindows,
                         ::testing::Values(AskedCommand{"Exit", ID_APP_EXIT, "Exit"},
                                           AskedCommand{"Disconnect", ID_COM_DISCONN, "Disconnect"},
                                           AskedCommand{"LanguageSwitch", ID_CHINESE_RPC, "Language"},
                                           AskedCommand{"OpenDatabase", ID_PARA_DISCONN_VIEW, "Open database"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Exit while the universal cam designer writes its table: the designer asks
// as when the user closes it. No keeps it writing and the program running;
// Yes stops the write, and the program ends once the designer has gone.
TEST_F(StopsReachTheDrive, ExitAsksTheCamDesignerThatWritesAndStaysWhenItRefuses)
{
    Sim().SetRegister(0x3000, 0x1000);  // run state 1: the cam commands are allowed
    CMainFrame& frame = Frame();
    CUniECamView* view =
        OpenDesignerWithACam([](int i) { return std::round(std::sin(i * 0.3) * 100000.0) / 1000.0; });
    ASSERT_NE(view, nullptr);
    QWidget* designer = frame.ChildFrame(ID_UNIECAM);
    ScopedPrompts prompts;
    view->OnWritePoints();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Sim().Register(0x1E06).value_or(0) == 12500; }, 12 * TryBoundMs()));

    QSignalSpy exited(&frame, &CMainFrame::Exited);
    prompts.Expect(QStringLiteral("Stop writing and close the window?"), prompt::IDNO);
    frame.ExecuteCommand(ID_APP_EXIT);
    QTest::qWait(50);
    EXPECT_EQ(exited.count(), 0) << "the program ends although the designer stays";
    ASSERT_FALSE(prompts.Shown().isEmpty());
    EXPECT_EQ(prompts.Shown().last().caption, QStringLiteral("Exit")) << "the question is titled with the command";
    EXPECT_EQ(frame.ChildFrame(ID_UNIECAM), designer);
    EXPECT_TRUE(view->IsTransferring());

    prompts.Expect(QStringLiteral("Stop writing and close the window?"), prompt::IDYES).AllowUnexpected();
    frame.ExecuteCommand(ID_APP_EXIT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exited.count() > 0; }, 30000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.ChildFrame(ID_UNIECAM), nullptr);
    Sim().ClearLog();
    QTest::qWait(50);
    EXPECT_TRUE(Sim().RequestLog().empty()) << "the write went on after the program ended";
}

// A window that puts the drive back when it closes (the closing piece): Exit
// and Disconnect wait until its closing writes have reached the drive; the
// port closes only after them.
class DriveWorkDialog : public QDialog {
public:
    explicit DriveWorkDialog(QWidget* parent)
        : QDialog(parent)
        , m_jobs(QStringLiteral("test dialog"), this)
    {
        m_jobs.SetClosing([this](const CDriveWorker&) {
            if (!CDriveIo(theApp.m_SysParam).Write(0x2F08, 0, kUserTries))
                m_jobs.Unconfirmed(QStringLiteral("0x2F08 = 0"));
        });
        connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] { QDialog::done(Rejected); });
    }
    void done(int) override { m_jobs.Close(); }

    CDriveJobQueue m_jobs;
};

TEST_F(StopsReachTheDrive, ExitAndDisconnectWaitForTheClosingWritesOfAWindowThatHoldsTheDrive)
{
    for (const int command : {ID_COM_DISCONN, ID_APP_EXIT}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(Sys().IsPortOpen() || Sys().OpenSerialPort());
        Sim().SetRegister(0x2F08, 1);
        auto* dialog = new DriveWorkDialog(&Frame());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        const QPointer<QDialog> alive(dialog);
        TakeRequests();
        ScopedPrompts prompts;
        QSignalSpy exited(&Frame(), &CMainFrame::Exited);
        if (command == ID_COM_DISCONN) {
            prompts.Expect(Text("IDS_MainFrm_14"), prompt::IDYES).Expect(QStringLiteral("baud) is closed"), prompt::IDOK);
            RunCommandToItsEnd(command);
        } else {
            Frame().ExecuteCommand(command);
            ASSERT_TRUE(QTest::qWaitFor([&] { return exited.count() > 0; }, 30000));
        }
        EXPECT_THAT(TakeRequests(), ElementsAre("W2F08=0"));
        EXPECT_EQ(Sim().Register(0x2F08).value_or(1), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull() || !alive->isVisible());
        EXPECT_EQ(Sys().IsPortOpen(), command != ID_COM_DISCONN);
    }
}

// Exit during a single capture that waits for its trigger on a drive that
// has gone silent: the oscilloscope closes on its worker, and neither its
// closing nor the program's end holds the event loop for the drive.
TEST_F(StopsReachTheDrive, ExitDuringASingleCaptureOnASilentDriveNeverHoldsTheEventLoop)
{
    Frame().ExecuteCommand(IDM_NEWSCOPE);
    CNewScopeView* view = Scope();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CaptureState() == CNewScopeView::Capture::Idle; }, ScopeBoundMs()));
    // The trigger as the dialog leaves it: channel 1 above 30000 rpm, which the drive never reaches.
    CNewScopeView::s_NewTriggerWords = {0x0103, 30000, 0, 0, 0, 0};
    CNewTrigerDlg::s_Selections = TriggerSelections();
    CNewTrigerDlg::s_Selections.nObjectA = 1;
    CNewTrigerDlg::s_Selections.nIdA = 1;
    CNewTrigerDlg::s_Selections.strChannelA = view->m_comboChannel[0]->currentText();
    view->m_editInterval->setText(QStringLiteral("2"));
    view->OnSingleSampling();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Sim().Register(0x3214).value_or(0) == 1; }, ScopeBoundMs()));
    SilenceDrive();

    ScopedPrompts prompts;
    prompts.AllowUnexpected();  // the window names the stop the silent drive did not take
    EventLoopGapMeter meter;
    meter.Start();
    meter.Mark(QStringLiteral("Exit"));
    QSignalSpy exited(&Frame(), &CMainFrame::Exited);
    Frame().ExecuteCommand(ID_APP_EXIT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exited.count() > 0; }, 60000));
    meter.Mark(QStringLiteral("the program's end"));
    m_frame.reset();  // as main() does once the loop has ended
    meter.Stop();
    EXPECT_LT(meter.LongestGapMs(), 250) << qPrintable(meter.LongestGapStep());
}

// Exit while a designer's drive work runs on a drive that has just gone
// silent: the designer closes through its queue, the GUI thread never waits
// for the request in progress, the program ends once the designer has gone,
// and nothing reaches the drive after it.
enum class DesignerAtWork { UniversalCamWrite, FlyingShearMonitor, ChasingShearMonitor };

class StopsReachTheDriveFromADesignerAtWork : public StopsReachTheDrive, public ::testing::WithParamInterface<DesignerAtWork> {
protected:
    // Opens the designer and gets its drive work going; the closing's question is answered Yes.
    void StartWork(DesignerAtWork which, ScopedPrompts& prompts)
    {
        Sim().SetRegister(0x3000, 0x1000);  // run state 1: the cam commands are allowed
        if (which == DesignerAtWork::UniversalCamWrite) {
            m_command = ID_UNIECAM;
            CUniECamView* view = OpenDesignerWithACam([](int) { return 0.0; });
            ASSERT_NE(view, nullptr);
            view->OnWritePoints();
            ASSERT_TRUE(QTest::qWaitFor([&] { return Sim().Register(0x1E06).value_or(0) == 12500; }, 12 * TryBoundMs()));
            prompts.Expect(QStringLiteral("Stop writing and close the window?"), prompt::IDYES);
            return;
        }
        m_command = which == DesignerAtWork::FlyingShearMonitor ? ID_ECAM_F : ID_ECAM_P;
        RunCommandToItsEnd(m_command);
        QWidget* child = Frame().ChildFrame(m_command);
        ASSERT_NE(child, nullptr);
        CShearView* view = child->findChild<CShearView*>();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->IsDriveJobRunning(); }, 40 * 10 * TryBoundMs()));
        QTest::mouseClick(view->m_btnMonitor, Qt::LeftButton);
        TakeRequests();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !TakeRequests().empty(); }, 2 * CShearIoMonitor::kCycleMs + 10 * TryBoundMs()))
            << "the monitor reads";
    }

    int m_command = 0;  // the designer's
};

TEST_P(StopsReachTheDriveFromADesignerAtWork, ExitClosesItThroughItsQueueAndNeverHoldsTheEventLoop)
{
    ScopedPrompts prompts;
    StartWork(GetParam(), prompts);
    if (HasFatalFailure())
        return;
    prompts.AllowUnexpected();  // the cam designer says how far its write came
    SilenceDrive();
    EventLoopGapMeter meter;
    meter.Start();
    meter.Mark(QStringLiteral("Exit"));
    QSignalSpy exited(&Frame(), &CMainFrame::Exited);
    const QPointer<QWidget> designer = Frame().ChildFrame(m_command);
    ASSERT_FALSE(designer.isNull());
    Frame().ExecuteCommand(ID_APP_EXIT);
    // Its closing waits for the request in progress, the GUI thread does not.
    EXPECT_TRUE(CWindowsAtWork::IsClosing(designer)) << "closed on the GUI thread, or not through its queue";
    EXPECT_EQ(exited.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exited.count() > 0; }, 60000));
    meter.Mark(QStringLiteral("the program's end"));
    TakeRequests();
    m_frame.reset();  // as main() does once the loop has ended
    meter.Stop();
    EXPECT_LT(meter.LongestGapMs(), 250) << qPrintable(meter.LongestGapStep());
    QTest::qWait(2 * TryBoundMs());
    EXPECT_THAT(TakeRequests(), IsEmpty()) << "the designer's drive work outlived the program";
}

INSTANTIATE_TEST_SUITE_P(Designers, StopsReachTheDriveFromADesignerAtWork,
                         ::testing::Values(DesignerAtWork::UniversalCamWrite, DesignerAtWork::FlyingShearMonitor,
                                           DesignerAtWork::ChasingShearMonitor));

// --- the port's commands during a transfer -------------------------------------------------

// Disconnect, the language switch and opening a database during a transfer
// the drive holds up at one register (it stops answering there): the
// transfer's window is asked as Exit asks it and closes, its transfer stops
// after the request in progress, and the user reads how far it came, never
// that the drive failed. Nothing of the transfer reaches the drive after the
// register it stopped at.
enum class Transfer { CamWrite, ShearSettingsWrite, FunctionCodeWrite };
enum class PortStep { Disconnect, LanguageSwitch, OpenDatabase };

class PortStepDuringATransfer : public StopsReachTheDrive,
                                public ::testing::WithParamInterface<std::tuple<Transfer, PortStep>> {
protected:
    // What one transfer sends and says.
    struct Started {
        QPointer<QWidget> window;   // closed by the command
        const char* lastDone;       // the last request the drive answered before the silent one
        const char* silent;         // the request the drive does not answer
        const char* question;       // the window's question before it closes, or nullptr
        const char* stopped;        // what it says of its end
    };

    // Starts the transfer with the drive silent from its register `silent` on.
    Started Start(Transfer transfer)
    {
        Sim().SetRegister(0x3000, 0x1000);  // run state 1: the cam commands are allowed
        switch (transfer) {
        case Transfer::CamWrite: {
            // Point 190 of 272 lives at H1E00 + 11 blocks of 0x100 + 14 points of 6 registers: H2954.
            Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x2954});
            CUniECamView* view = OpenDesignerWithACam([](int i) { return i * 0.5; });
            if (view == nullptr)
                return {};
            view->OnWritePoints();
            return {Frame().ChildFrame(ID_UNIECAM), "W2953", "M2954", "Stop writing and close the window?",
                    "Writing was stopped after 190 of 272 points"};
        }
        case Transfer::ShearSettingsWrite: {
            RunCommandToItsEnd(ID_ECAM_F);
            QWidget* designer = Frame().ChildFrame(ID_ECAM_F);
            CShearView* view = designer ? designer->findChild<CShearView*>() : nullptr;
            if (view == nullptr || !QTest::qWaitFor([&] { return !view->IsDriveJobRunning(); }, 400 * TryBoundMs()))
                return {};
            // The order settings H1315, H1316 (two registers), H1318, ...: silent from H1318 (0x1312) on.
            Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x1312});
            // A child of the designer's view, as when the designer opens it: it goes with the designer.
            auto* dialog = new CFJOrderDlg(view);
            if (!dialog->OnInitDialog())
                return {};
            dialog->show();
            dialog->OnOK();
            return {dialog, "M1310", "W1312", nullptr, "Writing was stopped after 2 of 10 values"};
        }
        case Transfer::FunctionCodeWrite: {
            // H0500, H1B06, H1B07, H1B08, ... in the dialog's order: silent from H1B08 on.
            Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x1B08});
            m_codeDialog = std::make_unique<CECamFuncSetDlg>(nullptr);
            m_codeDialog->show();
            m_codeDialog->m_checkAll->setChecked(true);
            m_codeDialog->OnSelectAll();
            const int rows = m_codeDialog->m_arrRecords.size();
            m_codesStopped = QStringLiteral("Writing was stopped after 3 of %1 function codes").arg(rows).toStdString();
            m_codeDialog->OnWrite();
            return {m_codeDialog.get(), "W1B07", "W1B08", nullptr, m_codesStopped.c_str()};
        }
        }
        return {};
    }

    std::unique_ptr<CECamFuncSetDlg> m_codeDialog;
    std::string m_codesStopped;
};

TEST_P(PortStepDuringATransfer, AsksTheWindowAndSaysHowFarTheTransferCame)
{
    const auto [transfer, step] = GetParam();
    TakeRequests();
    const Started started = Start(transfer);
    ASSERT_FALSE(started.window.isNull());
    // A request as the log names it, its value left out ("W1312=5" is "W1312").
    const auto is = [](const char* request) {
        return [request](const std::string& logged) { return logged.rfind(request, 0) == 0; };
    };
    std::vector<std::string> requests;
    // Until the drive has been asked the silent register: its tries then go on for seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> more = TakeRequests();
            requests.insert(requests.end(), more.begin(), more.end());
            return std::any_of(requests.begin(), requests.end(), is(started.silent));
        },
        300 * 4 * TryBoundMs()));

    ScopedPrompts prompts;
    int command = ID_COM_DISCONN;
    switch (step) {
    case PortStep::Disconnect: prompts.Expect(Text("IDS_MainFrm_14"), prompt::IDYES); break;
    case PortStep::LanguageSwitch: command = ID_ENGLISH_US; break;
    case PortStep::OpenDatabase:
        command = ID_PARA_DISCONN_VIEW;
        prompts.ExpectFile(Sys().DatabasePath());
        break;
    }
    if (started.question)
        prompts.Expect(QString::fromLatin1(started.question), prompt::IDYES);
    prompts.Expect(QString::fromLatin1(started.stopped), prompt::IDOK);
    if (step == PortStep::Disconnect)
        prompts.Expect(QStringLiteral("baud) is closed"), prompt::IDOK);
    RunCommandToItsEnd(command);

    // The question first, the transfer's end next, and no word of a failing drive.
    QStringList expected;
    if (step == PortStep::Disconnect)
        expected << Text("IDS_MainFrm_14");
    if (started.question)
        expected << QString::fromLatin1(started.question);
    expected << QString::fromLatin1(started.stopped);
    const QStringList texts = prompts.Texts();
    ASSERT_GE(texts.size(), expected.size()) << qPrintable(texts.join(QLatin1Char('\n')));
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(texts[i].contains(expected[i])) << qPrintable(texts[i]) << " is not " << qPrintable(expected[i]);
    EXPECT_EQ(texts.size(), expected.size() + (step == PortStep::Disconnect ? 1 : 0))
        << qPrintable(texts.join(QLatin1Char('\n')));
    EXPECT_TRUE(started.window.isNull() || started.window->isHidden()) << "the window stays";
    EXPECT_EQ(Sys().IsPortOpen(), step != PortStep::Disconnect);

    // The drive heard the transfer up to its silent register and nothing after it.
    const std::vector<std::string> more = TakeRequests();
    requests.insert(requests.end(), more.begin(), more.end());
    // Reads beside it (a designer's, the port's reopening) and the status poll's
    // capture stop, which a loaded machine may run after the command, are no part of the transfer.
    const auto isWrite = [](const std::string& logged) {
        return (logged[0] == 'W' || logged[0] == 'M') && logged != "W3214=2";
    };
    const auto silent = std::find_if(requests.begin(), requests.end(), is(started.silent));
    ASSERT_NE(silent, requests.end());
    const auto lastDone = std::find_if(std::make_reverse_iterator(silent), requests.rend(), isWrite);
    ASSERT_NE(lastDone, requests.rend());
    EXPECT_TRUE(is(started.lastDone)(*lastDone)) << *lastDone;
    for (auto it = silent; it != requests.end(); ++it)
        EXPECT_TRUE(!isWrite(*it) || is(started.silent)(*it)) << *it << ": the transfer went on after the command";
    EXPECT_LT(std::count_if(silent, requests.end(), is(started.silent)), 10) << "the tries ended at the closing";
    AnswerAgain();
}

std::string TransferCaseName(const ::testing::TestParamInfo<std::tuple<Transfer, PortStep>>& info)
{
    static const char* const transfers[] = {"CamWrite", "ShearSettingsWrite", "FunctionCodeWrite"};
    static const char* const steps[] = {"Disconnect", "LanguageSwitch", "OpenDatabase"};
    return std::string(transfers[int(std::get<0>(info.param))]) + steps[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, PortStepDuringATransfer,
    ::testing::Combine(::testing::Values(Transfer::CamWrite, Transfer::ShearSettingsWrite, Transfer::FunctionCodeWrite),
                       ::testing::Values(PortStep::Disconnect, PortStep::LanguageSwitch, PortStep::OpenDatabase)),
    TransferCaseName);

// --- a window that refuses ----------------------------------------------------------------------

// A window at work whose closing the user refuses (the gain window while its
// monitor runs says "stop the monitor first").
class RefusingDialog : public QDialog {
public:
    explicit RefusingDialog(QWidget* parent)
        : QDialog(parent)
        , m_jobs(QStringLiteral("refusing dialog"), this)
    {
        m_jobs.SetClosing([](const CDriveWorker&) {});
        m_jobs.SetAgreeToClose([this] { return !Refused(); });
    }
    bool Refused()
    {
        prompt::MessageBox(QStringLiteral("Stop the monitor first."), QString(), prompt::MB_OK, this);
        return true;
    }
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        Refused();
    }

    CDriveJobQueue m_jobs;
};

// Exit, Disconnect and the switches with a window that holds the drive (its
// closing writes) and one that refuses: every window is asked before any
// closes, so the refusal keeps both, nothing reaches the drive and the port
// and the program stay.
TEST_F(StopsReachTheDrive, ACommandThatMeetsARefusalClosesNothing)
{
    Sim().SetRegister(0x2F08, 1);
    auto* holding = new DriveWorkDialog(&Frame());
    holding->setAttribute(Qt::WA_DeleteOnClose);
    holding->show();
    auto* refusing = new RefusingDialog(&Frame());
    refusing->setAttribute(Qt::WA_DeleteOnClose);
    refusing->show();
    const QPointer<QDialog> holdingAlive(holding);
    const QPointer<QDialog> refusingAlive(refusing);
    QSignalSpy exited(&Frame(), &CMainFrame::Exited);
    for (const int command : {ID_APP_EXIT, ID_COM_DISCONN, ID_ENGLISH_US, ID_PARA_RESTORE_DB}) {
        SCOPED_TRACE(command);
        TakeRequests();
        ScopedPrompts prompts;
        if (command == ID_COM_DISCONN)
            prompts.Expect(Text("IDS_MainFrm_14"), prompt::IDYES);
        if (command == ID_PARA_RESTORE_DB)
            prompts.Expect(Text("IDS_MainFrm_26"), prompt::IDOK);
        prompts.Expect(QStringLiteral("Stop the monitor first."), prompt::IDOK);
        RunCommandToItsEnd(command);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(exited.count(), 0);
        ASSERT_FALSE(holdingAlive.isNull());
        ASSERT_FALSE(refusingAlive.isNull());
        EXPECT_TRUE(holding->isVisible()) << "closed before the refusal";
        EXPECT_FALSE(CWindowsAtWork::IsClosing(holding));
        EXPECT_TRUE(refusing->isVisible());
        EXPECT_THAT(TakeRequests(), IsEmpty()) << "the closing writes went out";
        EXPECT_EQ(Sim().Register(0x2F08).value_or(0), 1);
        EXPECT_TRUE(Sys().IsPortOpen());
    }
    delete refusing;
}

}  // namespace
