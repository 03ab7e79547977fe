// The JOG-and-positioning test run against the simulated drive: servo on and
// off under the test function and its keep-alive, JOG press and release, the
// travel limits, positioning runs and their position poll, and the status
// word's questions.
#include "tests/tuning/TuningFixture.h"

#include "controls/UsabilityListCtrl.h"
#include "platform/HotSpotImage.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/support/ExecutedWrites.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/TestRunModel.h"
#include "controls/EditUsability.h"
#include "tuning/AdjustmentDlg.h"
#include "tuning/JogDataJob.h"
#include "tuning/MechanismAnalysisDlg.h"
#include "tuning/ReadOnlyEdit.h"
#include "tuning/UsabilityJog.h"
#include "tuning/UsabilityJogButton.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <optional>
#include <thread>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Phase = CTestRunController::Phase;
using drivesim::TestRunModel;

QString Key(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

// The wait clock of these tests: the waits of the test run's sequences return
// at once and move the time on, as with InstantClock; the waits of its loops
// (the keep-alive and the two position polls) block until the time reaches
// their deadline. So the loops go on only as far as the test (or a pause of a
// sequence) lets time pass, never in a loop of their own.
class TestRunClock final : public waitclock::Clock {
public:
    int64_t NowMs() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nNowMs;
    }
    bool WaitUntil(int64_t deadlineMs, const waitclock::StopFn& stop) override
    {
        const QString name = QThread::currentThread()->objectName();
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!IsLoop(name)) {
            if (stop && stop())
                return false;
            if (deadlineMs > m_nNowMs) {
                m_nNowMs = deadlineMs;
                m_changed.notify_all();
            }
            return true;
        }
        const auto entry = m_blocked.emplace(name, deadlineMs);
        m_changed.notify_all();
        bool reached = true;
        while (m_nNowMs < deadlineMs) {
            if (stop && stop()) {
                reached = false;
                break;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(waitclock::kStopPollMs));
        }
        m_blocked.erase(entry);
        if (reached && name == m_held) {
            // As if the thread were taken off the processor between its wait and its request.
            m_bHolding = true;
            m_changed.notify_all();
            while (name == m_held)
                m_changed.wait_for(lock, std::chrono::milliseconds(waitclock::kStopPollMs));
            m_bHolding = false;
        }
        m_changed.notify_all();
        return reached;
    }
    // The next wait of that loop that reaches its deadline returns only at Release.
    void HoldAtDeadline(const char* thread)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = QString::fromLatin1(thread);
    }
    bool WaitForHeld(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_bHolding; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.clear();
        m_changed.notify_all();
    }
    void Advance(int64_t ms)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nNowMs += ms;
        m_changed.notify_all();
    }
    // Whether the loop of that thread waits on this clock for a time still to come.
    bool IsBlocked(const char* thread)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto [first, last] = m_blocked.equal_range(QString::fromLatin1(thread));
        for (auto it = first; it != last; ++it) {
            if (it->second > m_nNowMs)
                return true;
        }
        return false;
    }
    // Waits (in real time, turning the event loop: a job of the window may
    // wait for a box or a queued call) until the loop of that thread waits on
    // this clock for a time still to come. Gives up at once when gone() says
    // the loop has ended: then it will never wait again.
    bool WaitForBlocked(const char* thread, int timeoutMs, const std::function<bool()>& gone = {})
    {
        return QTest::qWaitFor([&] { return IsBlocked(thread) || (gone && gone()); }, timeoutMs) && IsBlocked(thread);
    }

private:
    static bool IsLoop(const QString& name)
    {
        return name == QLatin1String("test run keep-alive") || name == QLatin1String("SENDJOGDATA") ||
               name == QLatin1String("RECEIVEJOGDATA");
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int64_t m_nNowMs = 0;          // guarded by m_mutex
    std::multimap<QString, int64_t> m_blocked;  // guarded by m_mutex: the loops waiting now, with their deadlines
    QString m_held;           // guarded by m_mutex: the loop HoldAtDeadline holds
    bool m_bHolding = false;  // guarded by m_mutex
};

class TestRun : public NewDriveTest {
protected:
    void SetUp() override
    {
        NewDriveTest::SetUp();
        if (HasFatalFailure())
            return;
        m_drive = TestRunModel::Find(Sim());
        ASSERT_TRUE(m_drive);
    }
    void TearDown() override
    {
        m_drive.reset();
        NewDriveTest::TearDown();
    }

    // The test run's clock, not the fixture's.
    void Advance(int64_t ms) { m_testRunClock.Advance(ms); }

    // A command of the window, and its sequence ended.
    static void Do(CUsabilityJog& dialog, const std::function<void()>& command)
    {
        command();
        Settle(dialog.Controller().Jobs());
    }
    void ServoOn(CUsabilityJog& dialog)
    {
        Settle(dialog.Controller().Jobs());  // the rows read at opening first, as the locked button makes the engineer wait
        Do(dialog, [&] { dialog.OnBtnEnableOn(); });
        ASSERT_TRUE(dialog.Controller().IsServoOn());
        ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Jog);
    }
    // Takes the forward and the reverse limit where the simulated motor is put.
    void TakeLimits(CUsabilityJog& dialog, int forward, int reverse)
    {
        m_drive->SetPositionUnits(forward);
        Do(dialog, [&] { dialog.OnSetForwardLimit(); });
        m_drive->SetPositionUnits(reverse);
        Do(dialog, [&] { dialog.OnSetReverseLimit(); });
        ASSERT_TRUE(dialog.Controller().m_bForwardLimitSet && dialog.Controller().m_bReverseLimitSet);
    }
    // Limits at +500000 and -500000, the motor at 0, limits done: ready for a move.
    void PositionAtZero(CUsabilityJog& dialog)
    {
        TakeLimits(dialog, 500000, -500000);
        m_drive->SetPositionUnits(0);
        Do(dialog, [&] { dialog.OnLimitSetDone(); });
    }
    // Closes as the close box does and waits for the closing writes (and their box).
    static void Close(CUsabilityJog& dialog)
    {
        dialog.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Controller().IsClosed() && !dialog.isVisible(); },
                                    kSettleBoundMs));
    }
    // The requests since the last call, without the keep-alive's and the status
    // timer's traffic, which come whenever time passes or the event loop runs.
    std::vector<std::string> MotionRequests()
    {
        std::vector<std::string> requests = Requests();
        requests.erase(std::remove_if(requests.begin(), requests.end(),
                                      [](const std::string& r) { return r == "W2F00=60" || r == "R2F1C"; }),
                       requests.end());
        return requests;
    }
    std::vector<std::string> MotionWrites()
    {
        std::vector<std::string> writes = Writes();
        writes.erase(std::remove(writes.begin(), writes.end(), "W2F00=60"), writes.end());
        return writes;
    }
    static bool Enabled(CUsabilityJog& dialog, int id) { return GetDlgItem(&dialog, id)->isEnabled(); }
    // Ends the run's position poll so the test reports the positions itself.
    // What the poll read before it ended is handed over first: a late report
    // of the motor's real position must not follow the test's.
    static void StopRunPoll(CUsabilityJog& dialog)
    {
        dialog.Controller().RunPoll().Stop();
        QCoreApplication::sendPostedEvents();
        Settle(dialog.Controller().Jobs());
    }

    TestRunClock m_testRunClock;
    waitclock::ScopedClock m_useTestRunClock{m_testRunClock};
    std::shared_ptr<TestRunModel> m_drive;
};

// Real time for the tests in which the motor moves while the position poll
// runs on its worker: the poll's rounds, the keep-alive and the drive's
// watchdog then see the same time.
class TestRunRealTime : public TestRun {
protected:
    waitclock::SystemClock m_realClock;
    waitclock::ScopedClock m_useRealClock{m_realClock};
};

// --- opening, servo on and off, the keep-alive, closing ---------------------------------

TEST_F(TestRun, OpeningReadsBothListsAndShowsTheServoOffPhase)
{
    Sim().SetRegister(0x2F09, 250);
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    EXPECT_THAT(Requests(), ElementsAre("R2F09", "R2F0A", "D2F14", "R2F1E", "R2F1F", "R2F18", "R2F19", "R2F1A",
                                        "R2F1B"));
    EXPECT_EQ(dialog.m_listJog->GetItemText(0, 1), QStringLiteral("250"));
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
    EXPECT_TRUE(Enabled(dialog, CUsabilityJog::IDC_SERVO_ON));
    for (int id : {CUsabilityJog::IDC_SERVO_OFF, CUsabilityJog::IDC_JOG_FORWARD, CUsabilityJog::IDC_SET_FORWARD,
                   CUsabilityJog::IDC_BNT_POS_COROTATION, CUsabilityJog::IDC_PAUSE})
        EXPECT_FALSE(Enabled(dialog, id)) << id;
    EXPECT_EQ(dialog.m_wndDiagram->Picture().size(), QSize(508, 129)) << "the English diagram";
}

// A drive that does not answer: no row shows a value the window did not read
// (the first values 0, 10000, 60, 50... are none of the drive's), one box
// names both lists, and after the first read lost every try each further
// row costs one try. Servo on later writes no row the list shows no value for.
TEST_F(TestRun, OpeningWithADriveThatDoesNotAnswerShowsNoValueAndWritesNone)
{
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("The JOG settings could not be read from the drive"), prompt::IDOK);
    CUsabilityJog dialog(Sys(), nullptr);
    EXPECT_FALSE(Enabled(dialog, CUsabilityJog::IDC_SERVO_ON)) << "locked while the rows are read";
    Settle(dialog.Controller().Jobs());
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("The positioning settings could not be read")));
    EXPECT_TRUE(Enabled(dialog, CUsabilityJog::IDC_SERVO_ON));
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(dialog.m_listJog->GetItemText(row, 1), QStringLiteral("--")) << row;
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(dialog.m_listPosition->GetItemText(row, 1), QStringLiteral("--")) << row;
    AnswerAgain();

    Sim().SetRegister(0x2F18, 700);  // the run's speed, as the drive holds it
    Requests();
    ServoOn(dialog);
    for (const std::string& w : Writes()) {
        for (const char* row : {"W2F09", "W2F0A", "D2F14", "W2F18", "W2F19", "W2F1A", "W2F1B", "W2F1E", "W2F1F"})
            EXPECT_NE(w.rfind(row, 0), 0u) << w;
    }
    EXPECT_EQ(Sim().Register(0x2F18), 700);
    Do(dialog, [&] { dialog.OnBtnEnableOff(); });
}

// One row the drive never answers (the first JOG row): the other rows, the
// positioning list's among them, are read and shown; that row shows none.
TEST_F(TestRun, ARowThatCannotBeReadShowsNoValueAndTheOthersAreRead)
{
    Sim().SetRegister(0x2F18, 700);
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x2F09});
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_18"), prompt::IDOK);
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    Sim().ClearFaults();
    EXPECT_EQ(dialog.m_listJog->GetItemText(0, 1), QStringLiteral("--"));
    EXPECT_NE(dialog.m_listJog->GetItemText(1, 1), QStringLiteral("--"));
    EXPECT_EQ(dialog.m_listPosition->GetItemText(3, 1), QStringLiteral("700"));
    EXPECT_EQ(prompts.Shown().size(), 1);
}

// A drive that answers 150 ms late: every row shows the drive's value or
// none, never the window's first value.
TEST_F(TestRun, OpeningOnADriveThatAnswers150MsLateShowsOnlyValuesItRead)
{
    const struct {
        bool jog;
        int row;
        unsigned address;
        uint16_t value;
    } rows[] = {{true, 0, 0x2F09, 250},      {true, 1, 0x2F0A, 251},  {false, 1, 0x2F1E, 252},
                {false, 2, 0x2F1F, 253},     {false, 3, 0x2F18, 254}, {false, 4, 0x2F19, 255},
                {false, 5, 0x2F1A, 256},     {false, 6, 0x2F1B, 257}};
    for (const auto& r : rows)
        Sim().SetRegister(r.address, r.value);
    Sim().SetRegister(0x2F14, 4321);
    Sim().SetRegister(0x2F15, 0);
    Sim().InjectFault({drivesim::Fault::Delay, -1, -1, 4, 150});
    ScopedPrompts prompts;
    prompts.AllowUnexpected();  // whether a read fails is the line's
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    Sim().ClearFaults();
    for (const auto& r : rows) {
        const QString shown = (r.jog ? dialog.m_listJog : dialog.m_listPosition)->GetItemText(r.row, 1);
        EXPECT_TRUE(shown == QString::number(r.value) || shown == QStringLiteral("--")) << r.address << " " << qPrintable(shown);
    }
    const QString distance = dialog.m_listPosition->GetItemText(0, 1);
    EXPECT_TRUE(distance == QStringLiteral("4321") || distance == QStringLiteral("--")) << qPrintable(distance);
}

// A drive that answers 80 ms late and leaves one read unanswered: the rows read
// at opening take the link's usual tries, and the window opens without a box.
TEST_F(TestRun, OpeningOnALateDriveThatMissesAReadShowsEveryRowWithoutABox)
{
    Sim().SetRegister(0x2F18, 700);
    Sim().InjectFault({drivesim::Fault::Delay, -1, -1, 4, 80});
    Sim().InjectFault({drivesim::Fault::NoReply, 1, 0x2F18});
    ScopedPrompts prompts;  // no box is expected
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    EXPECT_TRUE(prompts.Texts().isEmpty()) << qPrintable(prompts.Texts().join(QLatin1Char('\n')));
    EXPECT_EQ(dialog.m_listPosition->GetItemText(3, 1), QStringLiteral("700")) << "0x2F18, read on its second try";
}

TEST_F(TestRun, ServoOnEntersTheTestFunctionInOrderAndHoldsTheDriveExclusively)
{
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    Requests();
    ServoOn(dialog);
    EXPECT_THAT(Requests(),
                ElementsAre("R2F1C", "W2F09=100", "W2F0A=100", "M2F14", "W2F1E=60", "W2F1F=50", "W2F18=1000",
                            "W2F19=100", "W2F1A=500", "W2F1B=10", "W2F0B=0", "W2F0C=0", "W2F1C=0", "W2F1D=1",
                            "W2F01=1", "W2F00=60", "W2F08=1"));
    EXPECT_TRUE(m_drive->IsServoOn());
    EXPECT_EQ(Sys().m_nExclusiveMode, 1);
    EXPECT_TRUE(dialog.Controller().IsKeepAliveRunning());
    EXPECT_TRUE(dialog.Controller().IsStatusTimerRunning());
    EXPECT_FALSE(Enabled(dialog, CUsabilityJog::IDC_SERVO_ON));
    EXPECT_TRUE(Enabled(dialog, CUsabilityJog::IDC_JOG_FORWARD));
    EXPECT_TRUE(Enabled(dialog, CUsabilityJog::IDC_SET_REVERSE));

    Do(dialog, [&] { dialog.OnBtnEnableOff(); });
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F08=0", "W2F1D=1", "W2F00=40")) << "the servo first";
    EXPECT_FALSE(m_drive->IsServoOn());
    EXPECT_FALSE(m_drive->IsTestRunActive());
    EXPECT_EQ(Sys().m_nExclusiveMode, 0);
    EXPECT_FALSE(dialog.Controller().IsKeepAliveRunning());
    EXPECT_FALSE(dialog.Controller().IsStatusTimerRunning());
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
}

// The servo on's settle (10 ms between 0x2F00 = 60 and 0x2F08 = 1), then 0x2F00 = 60 every 800 ms.
TEST_F(TestRun, TheKeepAliveComesEvery800MsFromServoOn)
{
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    TakeTimedRequests();
    ServoOn(dialog);
    std::vector<int64_t> keepAlives;
    int64_t servoAt = -1;
    const auto collect = [&] {
        for (const TimedRequest& r : TakeTimedRequests()) {
            if (r.text == "W2F00=60")
                keepAlives.push_back(r.atMs);
            if (r.text == "W2F08=1")
                servoAt = r.atMs;
        }
    };
    collect();
    ASSERT_EQ(keepAlives.size(), 1u) << "the servo on's own";
    const auto keepAliveEnded = [&] { return !dialog.Controller().IsKeepAliveRunning(); };
    EXPECT_EQ(servoAt - keepAlives.front(), 10);
    // Ten milliseconds at a time, each once the keep-alive waits again: it writes when it is due.
    for (int step = 0; step < 4 * 800 / 10 + 10 && keepAlives.size() < 5; ++step) {
        ASSERT_TRUE(m_testRunClock.WaitForBlocked("test run keep-alive", kSettleBoundMs, keepAliveEnded))
            << "step " << step;
        collect();
        Advance(10);
    }
    ASSERT_TRUE(m_testRunClock.WaitForBlocked("test run keep-alive", kSettleBoundMs, keepAliveEnded));
    collect();
    ASSERT_EQ(keepAlives.size(), 5u);
    EXPECT_EQ(keepAlives[1] - servoAt, 800) << "the first period begins once the servo is on";
    for (size_t i = 2; i < keepAlives.size(); ++i)
        EXPECT_EQ(keepAlives[i] - keepAlives[i - 1], 800) << i;
    EXPECT_TRUE(m_drive->IsServoOn()) << "the drive's watchdog held off";
    EXPECT_EQ(Sys().m_bKeepAliveWriting, 0);
}

TEST_F(TestRun, ServoOnWhileTheOscilloscopeStreamsIsRefusedAndItsClaimStays)
{
    ASSERT_TRUE(Sys().ClaimExclusiveMode(CSysSharedFlags::kExclusiveScopeStream));
    {
        CUsabilityJog dialog(Sys(), nullptr);
        Settle(dialog.Controller().Jobs());
        Requests();
        ScopedPrompts prompts;
        prompts.Expect(Key("IDS_UsabilityJog_98"), prompt::IDOK);
        Do(dialog, [&] { dialog.OnBtnEnableOn(); });
        EXPECT_THAT(Requests(), IsEmpty());
        EXPECT_THAT(prompts.Captions(), ElementsAre(Key("IDS_UsabilityJog_97")));
        Close(dialog);
    }
    EXPECT_EQ(Sys().m_nExclusiveMode, 2) << "closing the test run leaves the oscilloscope's mode alone";
}

// The mode is the test run's from the start of its servo on: a stream that
// tries to start while the sequence runs is refused, and nothing overwrites it.
TEST_F(TestRun, NoStreamCanStartWhileTheServoOnSequenceRuns)
{
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    auto streamStarted = std::make_shared<std::atomic<int>>(-1);
    CSysParam* sys = &Sys();
    Sim().AddRequestHook([streamStarted, sys](drivesim::DriveSimulator&, const drivesim::LoggedRequest& r) {
        if (r.function == 0x06 && r.address == 0x2F01)  // in the middle of the sequence
            *streamStarted = sys->ClaimExclusiveMode(CSysSharedFlags::kExclusiveScopeStream) ? 1 : 0;
        return true;
    });
    ServoOn(dialog);
    EXPECT_EQ(streamStarted->load(), 0) << "the stream was refused";
    EXPECT_EQ(Sys().m_nExclusiveMode, 1);
    Do(dialog, [&] { dialog.OnBtnEnableOff(); });
    EXPECT_EQ(Sys().m_nExclusiveMode, 0);
}

// The busy flag: the test run claims and gives back its own part only, so a
// JOG's end leaves the gain monitor's claim (and the paused status poll) alone.
TEST_F(TestRun, TheJogsBusyClaimLeavesAnotherOwnersClaimAlone)
{
    Sys().ClaimBusy(CSysSharedFlags::kBusyGainMonitor);
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    Do(dialog, [&] { dialog.Controller().JogPress(0x2F0B, 1); });
    EXPECT_TRUE(Sys().HoldsBusy(CSysSharedFlags::kBusyTestRun));
    Do(dialog, [&] { dialog.Controller().JogRelease(); });
    EXPECT_FALSE(Sys().HoldsBusy(CSysSharedFlags::kBusyTestRun));
    EXPECT_TRUE(Sys().HoldsBusy(CSysSharedFlags::kBusyGainMonitor));
    EXPECT_NE(Sys().m_bBusy, 0) << "the status poll stays paused";
    Sys().ReleaseBusy(CSysSharedFlags::kBusyGainMonitor);
    dialog.Controller().JogPoll().Stop();
}

// The gain adjustment's monitor watches the test run's moves: its stop gives
// back its own claim and leaves the test run's (the status poll stays paused).
TEST_F(TestRun, TheGainMonitorsStopLeavesTheTestRunsBusyClaim)
{
    Sys().ClaimBusy(CSysSharedFlags::kBusyTestRun);  // a JOG or a run of the test run
    Sim().SetRegister(0x2F16, 1);                      // its continuous moves go
    Sim().SetRegister(0x2F17, 1);
    {
        CAdjustmentDlg gains(Sys(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !gains.IsCommandRunning(); }, 10000));  // the opening read
        gains.m_editRunCount->setText(QStringLiteral("3"));
        gains.OnBntMonitorStar();  // its start reads run on the window's worker
        ASSERT_TRUE(QTest::qWaitFor([&] { return gains.m_btnMonitor->isEnabled(); }, 10000));
        ASSERT_TRUE(gains.IsMonitoring());
        gains.OnBntMonitorStar();  // the same button stops it
        EXPECT_FALSE(gains.IsMonitoring());
    }
    EXPECT_TRUE(Sys().HoldsBusy(CSysSharedFlags::kBusyTestRun));
    EXPECT_FALSE(Sys().HoldsBusy(CSysSharedFlags::kBusyGainMonitor));
    Sys().ReleaseBusy(CSysSharedFlags::kBusyTestRun);
}

struct ReadyCase {
    const char* name;
    int status;             // the status word; -1: it cannot be read
    const char* refusal;    // nullptr: the servo goes on
    const char* caption;
};

class TestRunReady : public TestRun, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(TestRunReady, TheTestStateDecidesServoOn)
{
    const ReadyCase c = GetParam();
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    if (c.status < 0)
        SilenceRegister(0x2F1C);
    else
        m_drive->ForceStatus(uint16_t(c.status));
    ScopedPrompts prompts;
    if (c.refusal)
        prompts.Expect(Key(c.refusal), prompt::IDOK);
    Requests();
    Do(dialog, [&] { dialog.OnBtnEnableOn(); });
    EXPECT_EQ(dialog.Controller().IsServoOn(), c.refusal == nullptr);
    if (c.refusal) {
        EXPECT_THAT(Writes(), IsEmpty());
        EXPECT_THAT(prompts.Captions(), ElementsAre(Key(c.caption)));
        EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
        EXPECT_EQ(Sys().m_nExclusiveMode, 0) << "a refused servo on gives the mode back";
    }
    Sim().ClearFaults();
}

INSTANTIATE_TEST_SUITE_P(
    StatusWords, TestRunReady,
    ::testing::Values(ReadyCase{"Ready", 0x4000, nullptr, nullptr},
                      ReadyCase{"ReadyWithErrorBits", 0x4007, nullptr, nullptr},
                      ReadyCase{"NotReady", 0x0000, "IDS_UsabilityJog_146", "IDS_UsabilityJog_147"},
                      ReadyCase{"Moving", 0x8000, "IDS_UsabilityJog_148", "IDS_UsabilityJog_149"},
                      ReadyCase{"Alarm", 0xC000, "IDS_UsabilityJog_150", "IDS_UsabilityJog_151"},
                      ReadyCase{"Unreadable", -1, "IDS_UsabilityJog_144", "IDS_UsabilityJog_145"}),
    [](const ::testing::TestParamInfo<ReadyCase>& info) { return std::string(info.param.name); });

TEST_F(TestRun, ServoOnRefusedWhenTheDriveIsNotConnected)
{
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    Sys().m_bConnected = 0;
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_141"), prompt::IDOK);
    Do(dialog, [&] { dialog.OnBtnEnableOn(); });
    EXPECT_THAT(Requests(), IsEmpty());
    Sys().m_bConnected = 1;
}

TEST_F(TestRun, AFailedServoOnLeavesNoKeepAliveAndTheDriveLeavesTheTestRunByItself)
{
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x2F08, 4});
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_118"), prompt::IDOK);
    Do(dialog, [&] { dialog.OnBtnEnableOn(); });
    EXPECT_FALSE(dialog.Controller().IsServoOn());
    EXPECT_FALSE(dialog.Controller().IsKeepAliveRunning());
    EXPECT_EQ(Sys().m_nExclusiveMode, 0);
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Jog) << "servo off or closing ends it";
    ASSERT_TRUE(m_drive->IsTestRunActive());
    Advance(TestRunModel::kKeepAliveWatchdogMs + 100);
    CDriveIo(Sys()).Read(0x2F1C);  // the drive looks at the time at a request
    EXPECT_FALSE(m_drive->IsTestRunActive());
}

// Servo off goes through every step when one fails, and one box names what
// the drive did not confirm.
TEST_F(TestRun, ServoOffGoesThroughEveryStepAndNamesWhatFailedInOneBox)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x2F1D, 4});
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_UsabilityJog_156"), prompt::IDOK);
    Do(dialog, [&] { dialog.OnBtnEnableOff(); });
    const std::vector<std::string> writes = MotionWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), "W2F08=0");
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "W2F1D=1"), 10);
    EXPECT_EQ(writes.back(), "W2F00=40");
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("0x2F1D = 1")));
    EXPECT_FALSE(m_drive->IsServoOn());
    EXPECT_FALSE(dialog.Controller().IsKeepAliveRunning());
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
}

TEST_F(TestRun, TheKeepAliveHoldsTheTestRunAndItsAbsenceEndsItWithTheStatusMessage)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    for (int i = 0; i < 5; ++i) {
        Requests();
        ASSERT_TRUE(m_testRunClock.WaitForBlocked("test run keep-alive", kSettleBoundMs,
                                                  [&] { return !dialog.Controller().IsKeepAliveRunning(); }))
            << "keep-alive " << i << " ended";
        Advance(800);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<std::string> r = Requests();
                if (std::find(r.begin(), r.end(), "W2F00=60") != r.end())
                    return true;
                // A reply late on a busy machine: the link resyncs in place
                // of the write, and the keep-alive's next try waits for its
                // pause on this clock.
                if (m_testRunClock.IsBlocked("test run keep-alive"))
                    Advance(10);
                return false;
            },
            kSettleBoundMs))
            << "keep-alive " << i;
        Do(dialog, [&] { dialog.Controller().OnStatusTimer(); });
    }
    EXPECT_TRUE(m_drive->IsServoOn()) << "four seconds with the keep-alive";

    Do(dialog, [&] { dialog.Controller().KeepAlive().RequestStop(); });  // as if it stopped coming
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Controller().KeepAlive().IsRunning(); }, kSettleBoundMs));
    Advance(TestRunModel::kKeepAliveWatchdogMs + 100);  // no keep-alive: the drive drops the servo
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_57"), prompt::IDOK);
    Do(dialog, [&] { dialog.Controller().OnStatusTimer(); });
    EXPECT_EQ(m_drive->WatchdogDrops(), 1);
    EXPECT_THAT(Writes(), ElementsAre("W2F08=0", "W2F1D=1", "W2F00=40"));
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
    EXPECT_FALSE(dialog.Controller().IsStatusTimerRunning());
    ASSERT_TRUE(prompts.Captions().size() == 1);
    EXPECT_EQ(prompts.Captions().front(), Key("IDS_UsabilityJog_58"));

    ServoOn(dialog);  // 40 made the drive ready again
}

// A keep-alive that falls due just as the servo goes off or the window
// closes never reaches the drive after the test function's leave (40), which
// would put the drive back into the test function.
TEST_F(TestRun, AKeepAliveDueAtTheLeaveNeverFollowsIt)
{
    struct Case {
        const char* name;
        bool close;
        std::vector<std::string> writes;
    };
    const Case cases[] = {
        {"servo off", false, {"W2F08=0", "W2F1D=1", "W2F00=40"}},
        {"closing", true, {"W2F00=40", "W2F08=0", "W2F1D=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUsabilityJog dialog(Sys(), nullptr);
        dialog.show();
        ServoOn(dialog);
        ASSERT_TRUE(m_testRunClock.WaitForBlocked("test run keep-alive", kSettleBoundMs));
        m_testRunClock.HoldAtDeadline("test run keep-alive");
        Advance(800);
        ASSERT_TRUE(m_testRunClock.WaitForHeld(kSettleBoundMs)) << "the keep-alive is due";
        Requests();
        if (c.close) {
            // The closing writes wait until the keep-alive has ended.
            dialog.close();
            QTest::qWait(50);
            EXPECT_FALSE(dialog.Controller().IsClosed());
            EXPECT_THAT(Writes(), IsEmpty());
            m_testRunClock.Release();
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Controller().IsClosed(); }, kSettleBoundMs));
        } else {
            Do(dialog, [&] { dialog.OnBtnEnableOff(); });
        }
        m_testRunClock.Release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Controller().KeepAlive().IsRunning(); }, kSettleBoundMs));
        EXPECT_EQ(Writes(), c.writes);
        EXPECT_FALSE(m_drive->IsServoOn());
    }
}

// The drive gone with the servo on: the status tick gets no word, switches
// the servo off as far as it can and says, in one box, that the drive's
// answers are lost and what the program could not do, in words.
TEST_F(TestRun, ALostDriveIsOneBoxThatSaysServoOffWasNotConfirmed)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_UsabilityJog_169"), prompt::IDOK);
    Do(dialog, [&] { dialog.Controller().OnStatusTimer(); });
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("the drive no longer answers (error 1002")))
        << qPrintable(prompts.Texts().front());
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral(
        "- switch the servo off (0x2F08 = 0)\n- switch the test run's travel limits off (0x2F1D = 1)\n"
        "- return the drive to normal operation (0x2F00 = 40)")))
        << qPrintable(prompts.Texts().front());
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("its own emergency-stop switch")));
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
    EXPECT_FALSE(dialog.Controller().IsStatusTimerRunning());
    Do(dialog, [&] { dialog.Controller().OnStatusTimer(); });
    EXPECT_EQ(prompts.Shown().size(), 1) << "nothing more to say once the servo is off";
    AnswerAgain();
}

// The status poll has given the drive up ("not connected") while the servo
// is on: the tick makes one try of the status word and one of each servo-off
// step, not ten, and tells the loss in one box at once, in the ticks' order:
// status read, then 0x2F08 = 0, 0x2F1D = 1, 0x2F00 = 40.
TEST_F(TestRun, ALossTheLinkKnowsIsToldAfterOneTryOfEachStep)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    Sys().m_bConnected = 0;
    Silence();
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_UsabilityJog_169"), prompt::IDOK);
    Do(dialog, [&] { dialog.Controller().OnStatusTimer(); });
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("- switch the servo off (0x2F08 = 0)")))
        << qPrintable(prompts.Texts().front());
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
    // On the line, each try is its request or the link's resync before it:
    // the status word's one try, one per servo-off step, the loss's probe.
    const std::vector<std::string> requests = Requests();
    EXPECT_LE(requests.size(), 1u + 3u + 1u) << ::testing::PrintToString(requests);
    const auto count = [&](const char* r) { return std::count(requests.begin(), requests.end(), std::string(r)); };
    for (const char* step : {"W2F08=0", "W2F1D=1", "W2F00=40"})
        EXPECT_LE(count(step), 1) << step << " " << ::testing::PrintToString(requests);
    AnswerAgain();
    Sys().m_bConnected = 1;
}

// The port lost (the drive's line gone, error 1006) while the motor moves:
// the run's poll gives up, its stop and the servo off cannot go out, the
// status ticks find no word, and closing cannot put the drive back. All of
// it is one loss, told in one box: the port, what the program could not do,
// and the machine's own stop. Which failure comes first (the poll's or a
// tick's) is the event loop's choice; the box is the same loss either way.
struct PortLossCase {
    const char* name;
    bool run;  // a continuous positioning run; else a held JOG, then its release
};

void PrintTo(const PortLossCase& c, std::ostream* os)
{
    *os << c.name;
}

class TestRunPortLoss : public TestRun, public ::testing::WithParamInterface<PortLossCase> {};

TEST_P(TestRunPortLoss, IsToldOnceInOneBoxThatNamesThePort)
{
    CUsabilityJog dialog(Sys(), nullptr);
    dialog.show();
    ServoOn(dialog);
    if (GetParam().run) {
        PositionAtZero(dialog);
        Do(dialog, [&] { dialog.OnContinuousMove(); });
        Do(dialog, [&] { dialog.OnRunForward(); });
        ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    } else {
        Do(dialog, [&] { dialog.Controller().JogPress(0x2F0B, 1); });
        ASSERT_TRUE(dialog.Controller().IsJogActive());
    }
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_UsabilityJog_169"), prompt::IDOK);
    Sim().InjectFault({drivesim::Fault::LinkLost, 1});
    if (!GetParam().run)
        dialog.Controller().JogRelease();
    // Until the servo is off as far as the program can tell: the poll's rounds and the status ticks as they come.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (m_testRunClock.IsBlocked("RECEIVEJOGDATA"))
                Advance(50);  // the pause between two rounds
            dialog.Controller().OnStatusTimer();
            Settle(dialog.Controller().Jobs());
            return dialog.Controller().GetPhase() == Phase::ServoOff;
        },
        kSettleBoundMs));
    for (int tick = 0; tick < 3; ++tick)
        Do(dialog, [&] { dialog.Controller().OnStatusTimer(); });
    Close(dialog);
    ASSERT_EQ(prompts.Shown().size(), 1) << qPrintable(prompts.Texts().join(QStringLiteral("\n---\n")));
    const QString text = prompts.Texts().front();
    EXPECT_TRUE(text.contains(QStringLiteral("COM42 is gone (error 1006"))) << qPrintable(text);
    // What the program could not do, in words: the stop that failed first (the run's, with the servo off
    // after it; the JOG's release), or the servo off of a status tick that came before.
    const bool servoOff = text.contains(QStringLiteral("- switch the servo off (0x2F08 = 0)"));
    EXPECT_TRUE(GetParam().run ? servoOff : servoOff || text.contains(QStringLiteral("- stop the JOG (0x2F0B = 0)")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("its own emergency-stop switch"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("did not answer"))) << "a lost port is not blamed on the drive";
    EXPECT_EQ(prompts.Captions().front(), Key("IDS_UsabilityJog_170"));
}

INSTANTIATE_TEST_SUITE_P(Link, TestRunPortLoss,
                         ::testing::Values(PortLossCase{"ContinuousRun", true}, PortLossCase{"Jog", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TestRun, ClosingLeavesTheTestRunAndTheKeepAliveStops)
{
    auto dialog = std::make_unique<CUsabilityJog>(Sys(), nullptr);
    dialog->show();
    ServoOn(*dialog);
    Requests();
    Close(*dialog);
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F00=40", "W2F08=0", "W2F1D=1"));
    EXPECT_EQ(Sys().m_nExclusiveMode, 0);
    EXPECT_FALSE(dialog->Controller().IsKeepAliveRunning());
    Advance(2 * 800);
    QTest::qWait(800 + 200);
    EXPECT_THAT(Requests(), IsEmpty()) << "no keep-alive and no status read after closing";
    EXPECT_FALSE(m_drive->IsServoOn());
    dialog.reset();
    EXPECT_THAT(Requests(), IsEmpty()) << "the object that goes later writes nothing more";

    CUsabilityJog never(Sys(), nullptr);  // closing writes the same when the servo never went on
    never.show();
    Settle(never.Controller().Jobs());
    Requests();
    Close(never);
    EXPECT_THAT(Writes(), ElementsAre("W2F00=40", "W2F08=0", "W2F1D=1"));
}

TEST_F(TestRun, ClosingWithoutTheDriveTheWindowStillGoesAndNamesWhatFailed)
{
    CUsabilityJog dialog(Sys(), nullptr);
    dialog.show();
    ServoOn(dialog);
    Silence();
    ScopedPrompts prompts;
    prompts.AllowUnexpected();  // a status tick may come first and tell the loss
    Close(dialog);
    // One box for the loss: the tick's, or the closing's, in words.
    ASSERT_EQ(prompts.Texts().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("- return the drive to normal operation (0x2F00 = 40)")))
        << qPrintable(prompts.Texts().front());
    EXPECT_FALSE(prompts.Texts().front().contains(QStringLiteral("0x2F00 = 40, ")));
    AnswerAgain();
}

// Closing while the motor moves stops the motion first, then leaves the test
// run: a stop the drive does not confirm is followed by the servo off at
// once, and one box names every write the drive did not confirm.
struct MotionCloseCase {
    const char* name;
    bool run;  // a continuous positioning run goes; else a JOG press is held
    std::vector<drivesim::FaultSpec> faults;
    bool silent;                      // the drive answers nothing at all (what reaches it is the link's)
    std::vector<std::string> writes;  // the closing's, in order (a drive that answers)
    const char* unconfirmed;          // what the one box names; none: no box
};

void PrintTo(const MotionCloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class TestRunMotionClose : public TestRun, public ::testing::WithParamInterface<MotionCloseCase> {};

TEST_P(TestRunMotionClose, ClosingStopsTheMotionFirstAndNamesWhatIsUnconfirmed)
{
    const MotionCloseCase& c = GetParam();
    CUsabilityJog dialog(Sys(), nullptr);
    dialog.show();
    ServoOn(dialog);
    if (c.run) {
        TakeLimits(dialog, 50000, -50000);
        m_drive->SetPositionUnits(0);
        Do(dialog, [&] { dialog.OnLimitSetDone(); });
        Do(dialog, [&] { dialog.OnContinuousMove(); });
        Do(dialog, [&] { dialog.OnRunForward(); });
        ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Run);
        StopRunPoll(dialog);
    } else {
        Do(dialog, [&] { dialog.Controller().JogPress(0x2F0B, 1); });
        ASSERT_TRUE(dialog.Controller().IsJogActive());
    }
    MotionWrites();
    for (const drivesim::FaultSpec& fault : c.faults)
        Sim().InjectFault(fault);
    if (c.silent)
        Silence();
    ScopedPrompts prompts;
    if (c.unconfirmed)
        prompts.Expect(KeyText("IDS_UsabilityJog_158"), prompt::IDOK);
    Close(dialog);
    if (!c.silent) {
        EXPECT_EQ(MotionWrites(), c.writes);
    }
    if (c.unconfirmed) {
        ASSERT_EQ(prompts.Texts().size(), 1);
        EXPECT_EQ(prompts.Texts().front(), LangFormat("IDS_UsabilityJog_158", c.unconfirmed))
            << "what was not put back, in words";
        EXPECT_EQ(prompts.Captions().front(), Key("IDS_UsabilityJog_159"));
    }
    AnswerAgain();
    if (c.silent)
        return;  // the drive heard nothing
    CDriveIo(Sys()).Read(0x2F1C);  // the drive looks at the time at a request
    EXPECT_FALSE(m_drive->IsRunning());
    EXPECT_EQ(m_drive->SpeedRpm(), 0);
    EXPECT_FALSE(m_drive->IsServoOn());
}

// Ten tries of a write whose replies are lost, then the writes that follow it.
std::vector<std::string> TenThen(const char* lost, std::initializer_list<const char*> then)
{
    std::vector<std::string> all(10, lost);
    all.insert(all.end(), then.begin(), then.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Motions, TestRunMotionClose,
    ::testing::Values(
        MotionCloseCase{"ARun", true, {}, false, {"W2F17=0", "W2F00=40", "W2F08=0", "W2F1D=1"}, nullptr},
        MotionCloseCase{"AJog", false, {}, false, {"W2F0B=0", "W2F00=40", "W2F08=0", "W2F1D=1"}, nullptr},
        MotionCloseCase{"ARunWhoseStopRepliesAreLost",
                        true,
                        {{drivesim::Fault::BadCrc, -1, 0x2F17}},
                        false,
                        TenThen("W2F17=0", {"W2F08=0", "W2F00=40", "W2F1D=1"}),
                        "- stop the positioning run (0x2F17 = 0)"},
        MotionCloseCase{"AJogWhoseStopRepliesAreLost",
                        false,
                        {{drivesim::Fault::BadCrc, -1, 0x2F0B}},
                        false,
                        TenThen("W2F0B=0", {"W2F08=0", "W2F00=40", "W2F1D=1"}),
                        "- stop the JOG (0x2F0B = 0)"},
        MotionCloseCase{"ARunOnADriveThatStopsAnswering",
                        true,
                        {},
                        true,
                        {},
                        "- stop the positioning run (0x2F17 = 0)\n"
                        "- return the drive to normal operation (0x2F00 = 40)\n"
                        "- switch the servo off (0x2F08 = 0)\n"
                        "- switch the test run's travel limits off (0x2F1D = 1)"}),
    [](const ::testing::TestParamInfo<MotionCloseCase>& info) { return std::string(info.param.name); });

// A row's Enter write takes its turn on the test run's worker: the window
// stays live (its commands locked) while a drive that does not answer has it
// tried, then the row shows what the drive holds and a box says so.
TEST_F(TestRun, ARowsEnterWriteRunsOnTheWorker)
{
    CUsabilityJog dialog(Sys(), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ServoOn(dialog);
    const QRect cell = dialog.m_listJog->visualRect(dialog.m_listJog->model()->index(0, 1));
    QTest::mouseDClick(dialog.m_listJog->viewport(), Qt::LeftButton, {}, cell.center());
    CEditUsability* editor = dialog.m_listJog->Editor(0);
    ASSERT_TRUE(editor && !editor->isHidden());
    SilenceRegister(0x2F09);
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_EditUsability_7"), prompt::IDOK);
    editor->setText(QStringLiteral("250"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(dialog.Controller().Jobs().IsBusy()) << "the tries go on the worker";
    EXPECT_FALSE(Enabled(dialog, CUsabilityJog::IDC_SERVO_OFF)) << "the commands wait";
    Settle(dialog.Controller().Jobs());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(prompts.Shown().size(), 1);
    EXPECT_EQ(dialog.m_listJog->GetItemText(0, 1), QStringLiteral("100")) << "the value the drive holds";
    EXPECT_TRUE(Enabled(dialog, CUsabilityJog::IDC_SERVO_OFF));
    Sim().ClearFaults();
    Close(dialog);
}

TEST_F(TestRun, EscapeAndEnterDoNothing)
{
    CUsabilityJog dialog(Sys(), nullptr);
    dialog.show();
    Settle(dialog.Controller().Jobs());
    Requests();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_THAT(Requests(), IsEmpty());
    Close(dialog);
}

// --- JOG ----------------------------------------------------------------------------------

TEST_F(TestRunRealTime, JogTurnsWhileHeldAndStopsWhenTheButtonLosesTheFocus)
{
    CUsabilityJog dialog(Sys(), nullptr);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ServoOn(dialog);
    Requests();
    Do(dialog, [&] { QTest::mousePress(dialog.m_btnJogForward, Qt::LeftButton); });
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F1D=0", "W2F0B=1"));
    EXPECT_TRUE(dialog.Controller().IsJogActive());
    EXPECT_TRUE(Sys().HoldsBusy(CSysSharedFlags::kBusyTestRun)) << "the status poll pauses";
    ASSERT_TRUE(dialog.m_btnJogForward->hasFocus());
    // The poll shows the motor going forward (100 rpm: about 1700 units a second).
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.m_editCurrentPos->text().toInt() > 500; }, 3000))
        << qPrintable(dialog.m_editCurrentPos->text());
    EXPECT_GT(m_drive->SpeedRpm(), 0);

    Do(dialog, [&] { GetDlgItem(&dialog, CUsabilityJog::IDC_SERVO_OFF)->setFocus(); });  // the held button loses the focus
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F0B=0"));
    EXPECT_FALSE(dialog.Controller().IsJogActive());
    EXPECT_EQ(Sys().m_bBusy, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Controller().JogPoll().IsRunning(); }, 2000))
        << "five last reads, then the poll ends";
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_drive->SpeedRpm() == 0; }, 2000));
    Do(dialog, [&] { QTest::mouseRelease(dialog.m_btnJogForward, Qt::LeftButton); });
    EXPECT_THAT(MotionWrites(), IsEmpty()) << "the JOG was stopped already";
    Close(dialog);
}

// A press that got no confirmation may still have reached the drive: the
// release sends the JOG's stop whatever the press's tries answered, whether the
// drive refused it (as not ready: exception 4, asked once, so a cause that
// goes away meanwhile starts nothing) or executed the press and lost every reply.
struct LostPressCase {
    const char* name;
    drivesim::Fault fault;  // on each of the press's ten tries of 0x2F0B = 1
    bool driveTookIt;
};

class TestRunLostPress : public TestRun, public ::testing::WithParamInterface<LostPressCase> {};

TEST_P(TestRunLostPress, TheReleaseSendsTheStopAfterAnUnconfirmedPress)
{
    const LostPressCase c = GetParam();
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    Sim().InjectFault({c.fault, 10, 0x2F0B, 4});
    ScopedPrompts prompts;  // no box for a press that got no confirmation
    Do(dialog, [&] { dialog.Controller().JogPress(0x2F0B, 1); });
    EXPECT_FALSE(dialog.Controller().IsJogActive());
    const std::vector<std::string> press = MotionWrites();
    EXPECT_EQ(std::count(press.begin(), press.end(), "W2F0B=1"), c.driveTookIt ? 10 : 1);
    Sim().ClearFaults();  // the refusals the press did not ask for
    Advance(500);
    CDriveIo(Sys()).Read(0x2F1C);  // the drive looks at the time at a request
    EXPECT_EQ(m_drive->SpeedRpm() > 0, c.driveTookIt);
    Do(dialog, [&] { dialog.Controller().JogRelease(); });
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F0B=0"));
    Advance(2000);
    CDriveIo(Sys()).Read(0x2F1C);
    EXPECT_EQ(m_drive->SpeedRpm(), 0);
    EXPECT_EQ(Sys().m_bBusy, 0);
    Do(dialog, [&] { dialog.Controller().JogRelease("OnKillFocus"); });
    EXPECT_THAT(MotionWrites(), IsEmpty()) << "a confirmed stop ends it";
}

INSTANTIATE_TEST_SUITE_P(Presses, TestRunLostPress,
                         ::testing::Values(LostPressCase{"RefusedByTheDrive", drivesim::Fault::Exception, false},
                                           LostPressCase{"EveryReplyLost", drivesim::Fault::BadCrc, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TestRun, AFailedReleaseIsRetriedReportedAndTriedAgainByTheNextRelease)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    Do(dialog, [&] { dialog.Controller().JogPress(0x2F0B, 1); });
    ASSERT_TRUE(dialog.Controller().IsJogActive());
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x2F0B, 4});
    Requests();
    {
        ScopedPrompts prompts;
        prompts.Expect(Key("IDS_UsabilityJog_152"), prompt::IDOK);
        Do(dialog, [&] { dialog.Controller().JogRelease(); });
    }
    const std::vector<std::string> writes = MotionWrites();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "W2F0B=0"), 10);
    EXPECT_TRUE(dialog.Controller().IsJogActive()) << "the JOG counts as running";
    Do(dialog, [&] { dialog.Controller().JogRelease("OnKillFocus"); });
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F0B=0"));
    EXPECT_FALSE(dialog.Controller().IsJogActive());
    dialog.Controller().JogPoll().Stop();
}

// --- travel limits and positioning runs -----------------------------------------------

TEST_F(TestRun, ALimitOnTheWrongSideOfTheOtherIsRefused)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    MotionRequests();
    m_drive->SetPositionUnits(5000);
    Do(dialog, [&] { dialog.OnSetForwardLimit(); });
    EXPECT_THAT(MotionRequests(), ElementsAre("D2F12", "M2F0E", "W2F0D=1"));
    EXPECT_EQ(dialog.m_editForwardLimit->text(), QStringLiteral("5000"));
    m_drive->SetPositionUnits(8000);
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_28"), prompt::IDOK);
    Do(dialog, [&] { dialog.OnSetReverseLimit(); });
    EXPECT_THAT(MotionRequests(), ElementsAre("D2F12")) << "nothing is written";
    EXPECT_FALSE(dialog.Controller().m_bReverseLimitSet);
    EXPECT_EQ(dialog.m_editCurrentPos->text(), QStringLiteral("8000"));
}

TEST_F(TestRunRealTime, ARunThatWouldPassALimitIsRefusedAndTheOtherWayStarts)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 100000, 0);
    // The motor stands where the JOG poll shows it, so the reverse run that
    // starts below stays inside the limits whenever its poll looks.
    m_drive->SetPositionUnits(95000);
    Do(dialog, [&] { dialog.Controller().OnReceiveJogData(95000); });
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    MotionRequests();
    {
        ScopedPrompts prompts;
        prompts.Expect(Key("IDS_UsabilityJog_35"), prompt::IDOK);
        Do(dialog, [&] { dialog.OnRunForward(); });  // 95000 + 10000 > 100000
    }
    EXPECT_THAT(MotionRequests(), IsEmpty());
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    Do(dialog, [&] { dialog.OnRunReverse(); });
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F16=0", "W2F17=2"));
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    // A reverse run clears the travel left until its poll reports; the motor
    // runs in real time, so a report may already be there.
    StopRunPoll(dialog);
    const QString room = dialog.m_editForwardRoom->text();
    if (!room.isEmpty()) {
        EXPECT_EQ(room.toInt(), 100000 - dialog.m_editCurrentPos->text().toInt());
    }
    EXPECT_TRUE(Sys().HoldsBusy(CSysSharedFlags::kBusyTestRun));
    EXPECT_TRUE(Enabled(dialog, CUsabilityJog::IDC_PAUSE));
    EXPECT_FALSE(Enabled(dialog, CUsabilityJog::IDC_BNT_POS_COROTATION));
    Do(dialog, [&] { dialog.OnBntStop(); });
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    EXPECT_EQ(Sys().m_bBusy, 0);
}

TEST_F(TestRunRealTime, ASingleMoveBetweenTheLimitsIsFollowedToItsEnd)
{
    Sim().SetRegister(0x2F1E, 600);  // 10 rev/s: a move of one turn in a tenth of a second
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 50000, -50000);
    m_drive->SetPositionUnits(0);
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    EXPECT_EQ(Reg(0x2F1D), 0) << "the drive watches the limits";
    EXPECT_EQ(Reg(0x2F0C), 1) << "positioning phase";
    EXPECT_FALSE(Enabled(dialog, CUsabilityJog::IDC_JOG_FORWARD));
    EXPECT_TRUE(Enabled(dialog, CUsabilityJog::IDC_LIMITS_AGAIN));
    Do(dialog, [&] { dialog.OnRunForward(); });
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.m_editCurrentPos->text() == QStringLiteral("10000"); }, 3000));
    EXPECT_EQ(dialog.m_editForwardRoom->text(), QStringLiteral("40000"));
    EXPECT_EQ(dialog.m_editReverseRoom->text(), QStringLiteral("60000"));
    Settle(dialog.Controller().Jobs());
    EXPECT_EQ(dialog.Controller().Display().gauge.curValue, 10000);
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Run) << "nothing reads the end of a move: the run lasts until paused";

    Do(dialog, [&] { dialog.OnBntStop(); });
    EXPECT_EQ(Reg(0x2F17), 0);
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Controller().RunPoll().IsRunning(); }, 2000));
    EXPECT_EQ(Sys().m_bBusy, 0);
    Close(dialog);
}

// A single move of 10,000 units whose run command loses its reply while the
// drive starts the move (a damaged CRC, a short echo, an echo 150 or 400 ms
// late, past the program's own 100 ms), on a drive that starts a repeated
// command afresh and on one that ignores it: the command read back shows the
// run, it is carried out once, and the motor ends one move away.
struct LostRunStart {
    const char* name;
    drivesim::Fault fault;
    int delayMs;
    TestRunModel::RepeatedStart repeated;
};

void PrintTo(const LostRunStart& row, std::ostream* os)
{
    *os << row.name;
}

class TestRunLostStart : public TestRunRealTime, public ::testing::WithParamInterface<LostRunStart> {};

TEST_P(TestRunLostStart, TheRunCommandIsCarriedOutOnceAndTheMotorGoesOneMove)
{
    const LostRunStart& row = GetParam();
    m_drive->SetRepeatedStart(row.repeated);
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    PositionAtZero(dialog);
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    Sim().ClearLog();
    Sim().InjectFault({row.fault, 1, 0x2F17, 4, row.delayMs});
    Do(dialog, [&] { dialog.OnRunForward(); });  // a box would fail the test
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x2F17, 1), 1);
    // One move of one turn at 60 rpm takes about a second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_drive->IsRunning(); }, 5000));
    EXPECT_EQ(m_drive->PositionUnits(), 10000);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x2F17, 1), 1);
    Do(dialog, [&] { dialog.OnBntStop(); });
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    Close(dialog);
}

INSTANTIATE_TEST_SUITE_P(
    Drive, TestRunLostStart,
    ::testing::Values(
        LostRunStart{"BadCrcStartAgain", drivesim::Fault::BadCrc, 0, TestRunModel::RepeatedStart::StartAgain},
        LostRunStart{"BadCrcIgnore", drivesim::Fault::BadCrc, 0, TestRunModel::RepeatedStart::Ignore},
        LostRunStart{"ShortEchoStartAgain", drivesim::Fault::ShortFrame, 0, TestRunModel::RepeatedStart::StartAgain},
        LostRunStart{"ShortEchoIgnore", drivesim::Fault::ShortFrame, 0, TestRunModel::RepeatedStart::Ignore},
        LostRunStart{"Late150msStartAgain", drivesim::Fault::Delay, 150, TestRunModel::RepeatedStart::StartAgain},
        LostRunStart{"Late150msIgnore", drivesim::Fault::Delay, 150, TestRunModel::RepeatedStart::Ignore},
        LostRunStart{"Late400msStartAgain", drivesim::Fault::Delay, 400, TestRunModel::RepeatedStart::StartAgain},
        LostRunStart{"Late400msIgnore", drivesim::Fault::Delay, 400, TestRunModel::RepeatedStart::Ignore}),
    [](const auto& info) { return std::string(info.param.name); });

// A drive that clears 0x2F17 once a single move has ended: a run command
// whose reply is lost (its echo 150 ms late, or damaged) and whose first
// read-backs then get no answer, each paced on the wait clock. A late echo
// shows the run taken, however many read-backs are lost. Without it, 0x2F17
// read while the move goes shows it, and no move of one turn at 60 rpm is
// over within a second: a 0 read that soon would say "not taken". Read
// later, a 0 cannot tell, and the run is stopped with a box that says so.
// The command is carried out once whatever the count.
class TestRunLateStartLostReadBacks : public TestRun, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(TestRunLateStartLostReadBacks, TheRunCommandIsCarriedOutOnceAndNotConfirmedWhenNothingTells)
{
    const auto [lateEcho, lost] = GetParam();
    m_drive->SetClearsRunCommand(true);
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    PositionAtZero(dialog);
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    Sim().ClearLog();
    Sim().InjectFault({lateEcho ? drivesim::Fault::Delay : drivesim::Fault::BadCrc, 1, 0x2F17, 4, 150});
    Sim().AddWriteHook(0x2F17, [lost](drivesim::DriveSimulator& sim, uint16_t, uint16_t value) {
        if (value != 0 && lost > 0)
            sim.InjectFault({drivesim::Fault::NoReply, lost, 0x2F17});
    });
    // Read back within the second: the move still shows. After all ten: nothing does.
    const bool shown = lateEcho || (lost < kUserTries.count && lost * 300 < 1000);
    const bool cannotTell = !lateEcho && lost >= kUserTries.count;
    ScopedPrompts prompts;
    if (cannotTell)
        prompts.Expect(KeyText("IDS_UsabilityJog_164"), prompt::IDOK);
    else if (!shown)
        prompts.AllowUnexpected();  // the move may be over by the read-back, or not
    Do(dialog, [&] { dialog.OnRunForward(); });
    EXPECT_EQ(ExecutedWrites(Sim(), 0x2F17, 1), 1);
    const bool stopped = prompts.Shown().size() == 1;
    if (stopped) {
        EXPECT_TRUE(prompts.Texts().front().startsWith(KeyText("IDS_UsabilityJog_164")));
    }
    EXPECT_LE(prompts.Shown().size(), 1);
    if (shown) {
        EXPECT_FALSE(stopped) << "the echo, or the state read back, showed the move";
    }
    if (cannotTell) {
        EXPECT_TRUE(stopped);
    }
    EXPECT_EQ(dialog.Controller().GetPhase(), stopped ? Phase::Positioning : Phase::Run);
    Sim().ClearFaults();
    Close(dialog);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x2F17, 1), 1);
}

INSTANTIATE_TEST_SUITE_P(Drive, TestRunLateStartLostReadBacks,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, 11)), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "LateEcho_" : "DamagedEcho_")
                                    + std::to_string(std::get<1>(info.param)) + "ReadBacksLost";
                         });

// The drive's run speed changed behind the open window (the parameter
// editor writes 0x2F1E): the speed row still shows 60 rpm, or the opening
// could not read it. The run command's echo is damaged, then 1 to 3 read-backs
// are lost, and the drive clears 0x2F17 once its move has ended. The move of
// one turn at 600, 1,000 or 3,000 rpm is over long before the read-back that
// answers, so its 0 cannot tell; a bound taken from the row's 60 rpm (a
// second) would call it "not taken" and start a second move. The command is
// carried out once, the run is stopped with the box that says it was not
// confirmed, and the motor stands one move away.
class TestRunSpeedChangedBehindTheWindow : public TestRun,
                                           public ::testing::WithParamInterface<std::tuple<int, bool, int>> {};

TEST_P(TestRunSpeedChangedBehindTheWindow, ARunWhoseReplyIsLostIsCarriedOutOnce)
{
    const auto [rpm, openingReadFailed, lost] = GetParam();
    m_drive->SetClearsRunCommand(true);
    std::optional<ScopedPrompts> opening;
    opening.emplace();
    if (openingReadFailed) {
        SilenceRegister(0x2F1E);
        opening->Expect(Key("IDS_UsabilityJog_19"), prompt::IDOK);
    }
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    opening.reset();
    Sim().ClearFaults();
    ServoOn(dialog);
    PositionAtZero(dialog);
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    Sim().SetRegister(0x2F1E, static_cast<uint16_t>(rpm));  // behind the window
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    Sim().ClearLog();
    Sim().InjectFault({drivesim::Fault::BadCrc, 1, 0x2F17});
    Sim().AddWriteHook(0x2F17, [lost = lost](drivesim::DriveSimulator& sim, uint16_t, uint16_t value) {
        if (value != 0)
            sim.InjectFault({drivesim::Fault::NoReply, lost, 0x2F17});
    });
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_UsabilityJog_164"), prompt::IDOK);
    Do(dialog, [&] { dialog.OnRunForward(); });
    EXPECT_EQ(ExecutedWrites(Sim(), 0x2F17, 1), 1);
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Positioning) << "stopped: nothing confirmed the run";
    EXPECT_EQ(Reg(0x2F17), 0);
    Advance(2000);
    EXPECT_EQ(m_drive->PositionUnits(), 10000) << "one move";
    Sim().ClearFaults();
    Close(dialog);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x2F17, 1), 1);
}

INSTANTIATE_TEST_SUITE_P(Drive, TestRunSpeedChangedBehindTheWindow,
                         ::testing::Combine(::testing::Values(600, 1000, 3000), ::testing::Bool(),
                                            ::testing::Values(1, 2, 3)),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "Rpm_"
                                    + (std::get<1>(info.param) ? "RowNotRead_" : "RowShows60_")
                                    + std::to_string(std::get<2>(info.param)) + "ReadBacksLost";
                         });

// A run command the drive refuses as not ready (exception 4: its emergency
// stop engaged) is not sent again: a release between two tries would start
// the run the user was just refused. The box names the emergency stop.
TEST_F(TestRun, ARunRefusedAsNotReadyIsSentOnceAndNamesTheEmergencyStop)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    PositionAtZero(dialog);
    Sim().ClearLog();
    Sim().SetRegister(0x0D05, 1);  // the drive refuses a start with exception 4 while it is engaged
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("The drive is not ready: its emergency stop is engaged."), prompt::IDOK);
    Do(dialog, [&] { dialog.OnRunForward(); });
    const std::vector<drivesim::LoggedRequest> log = Sim().RequestLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const drivesim::LoggedRequest& r) {
                                return r.function == 0x06 && r.address == 0x2F17 && !r.values.empty() && r.values[0] == 1;
                            }),
              1);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x2F17, 1), 0);
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().first().contains(QStringLiteral("F4"))) << "the way to release it on a new drive";
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    Sim().SetRegister(0x0D05, 0);
    Close(dialog);
}

TEST_F(TestRun, ServoOnWithTheEmergencyStopEngagedNamesIt)
{
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    Sim().SetRegister(0x0D05, 1);
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("The drive is not ready: its emergency stop is engaged."), prompt::IDOK);
    Do(dialog, [&] { dialog.OnBtnEnableOn(); });
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().first().contains(QStringLiteral("F4")));
    EXPECT_FALSE(dialog.Controller().IsServoOn());
    Sim().SetRegister(0x0D05, 0);
}

// F4 while the servo is on: the drive leaves the test run, the servo goes
// off, and the box names the engaged emergency stop and the way to release
// it (a new drive: the toolbar button or F4), not a drive that no longer
// hears the program.
TEST_F(TestRun, TheTestRunEndedByTheEmergencyStopNamesIt)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    ASSERT_TRUE(CDriveIo(Sys()).Write(0x0D05, 1).ok);  // as F4 writes it
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("The drive has left the test run: its emergency stop is engaged."), prompt::IDOK);
    Do(dialog, [&] { dialog.Controller().OnStatusTimer(); });
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().first().contains(QStringLiteral("F4")));
    EXPECT_EQ(prompts.Captions().first(), QStringLiteral("Test run"));
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
    EXPECT_FALSE(dialog.Controller().IsServoOn());
    Sim().SetRegister(0x0D05, 0);
}

// The simulated drive itself: a run command repeated while the run goes
// starts the move afresh from where the motor stands, or is ignored.
TEST_F(TestRunRealTime, TheSimulatedDriveStartsARepeatedRunAgainOrIgnoresIt)
{
    for (const auto repeated : {TestRunModel::RepeatedStart::StartAgain, TestRunModel::RepeatedStart::Ignore}) {
        const bool again = repeated == TestRunModel::RepeatedStart::StartAgain;
        SCOPED_TRACE(again ? "start again" : "ignore");
        m_drive->SetRepeatedStart(repeated);
        CDriveIo io(Sys());
        m_drive->SetPositionUnits(0);
        ASSERT_TRUE(io.Write(0x2F00, 60).ok);
        ASSERT_TRUE(io.Write(0x2F08, 1).ok);
        ASSERT_TRUE(io.Write(0x2F0C, 1).ok);
        ASSERT_TRUE(io.Write(0x2F16, 0).ok);
        ASSERT_TRUE(io.Write(0x2F17, 1).ok);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_drive->PositionUnits() > 2000; }, 3000));
        const int32_t second = m_drive->PositionUnits();
        ASSERT_TRUE(io.Write(0x2F17, 1).ok);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                io.Write(0x2F00, 60);  // the keep-alive, and the drive looks at the time
                return !m_drive->IsRunning();
            },
            5000));
        if (again) {
            EXPECT_GT(m_drive->PositionUnits(), 10000);
            EXPECT_LE(std::abs(m_drive->PositionUnits() - (second + 10000)), 1500) << "a move afresh from where it stood";
        } else {
            EXPECT_EQ(m_drive->PositionUnits(), 10000);
        }
        ASSERT_TRUE(io.Write(0x2F17, 0).ok);
        ASSERT_TRUE(io.Write(0x2F00, 40).ok);
    }
}

TEST_F(TestRunRealTime, ContinuousMovesAreStoppedWhenTheMotorPassesALimit)
{
    Sim().SetRegister(0x2F1E, 600);
    Sim().SetRegister(0x2F18, 0);  // no dwell between the moves
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 25000, -25000);
    m_drive->SetPositionUnits(0);
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    Do(dialog, [&] { dialog.OnContinuousMove(); });
    EXPECT_EQ(Reg(0x2F16), 1);
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_22"), prompt::IDOK);
    Do(dialog, [&] { dialog.OnRunForward(); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            Settle(dialog.Controller().Jobs());
            return dialog.Controller().GetPhase() == Phase::Positioning;
        },
        5000));
    EXPECT_THAT(prompts.Captions(), ElementsAre(Key("IDS_UsabilityJog_23")));
    EXPECT_EQ(Reg(0x2F17), 0);
    EXPECT_GT(m_drive->PositionUnits(), 25000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_drive->IsRunning() && m_drive->SpeedRpm() == 0; }, 2000));
    EXPECT_LT(m_drive->PositionUnits(), 30000 + 100) << "no further move after the one that passed";
    Close(dialog);
}

// The same with the window's thread held up while the moves go (a busy
// machine): the limit is decided where the positions are read, so the run's
// stop goes while this thread still stands, and no further move starts past
// the limit; the box follows once the thread turns again.
TEST_F(TestRunRealTime, ContinuousMovesStopAtALimitWhileTheWindowsThreadIsHeld)
{
    Sim().SetRegister(0x2F1E, 600);
    Sim().SetRegister(0x2F18, 0);  // no dwell between the moves
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 25000, -25000);
    m_drive->SetPositionUnits(0);
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    Do(dialog, [&] { dialog.OnContinuousMove(); });
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_22"), prompt::IDOK);
    Do(dialog, [&] { dialog.OnRunForward(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Controller().RunPoll().IsRunning(); }, kSettleBoundMs));
    // Held: no event of this thread runs until the drive has stopped the run
    // (bounded: four moves of one turn at 600 rpm and more, without the stop).
    const auto heldSince = std::chrono::steady_clock::now();
    while (m_drive->IsRunning() && std::chrono::steady_clock::now() - heldSince < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(m_drive->IsRunning()) << "the run's stop went while the window's thread was held";
    EXPECT_EQ(Reg(0x2F17), 0);
    EXPECT_GT(m_drive->PositionUnits(), 25000);
    EXPECT_TRUE(prompts.Shown().isEmpty()) << "the box waits for the window's thread";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            Settle(dialog.Controller().Jobs());
            return dialog.Controller().GetPhase() == Phase::Positioning;
        },
        5000));
    EXPECT_THAT(prompts.Captions(), ElementsAre(Key("IDS_UsabilityJog_23")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_drive->IsRunning() && m_drive->SpeedRpm() == 0; }, 2000));
    EXPECT_LT(m_drive->PositionUnits(), 30000 + 100) << "no further move after the one that passed";
    Close(dialog);
}

// The travel-limit guard during a run, position by position: one unit past
// the limit the run heads for stops it; the limit itself does not. A run that
// heads back inside from beyond a limit goes on.
struct GuardCase {
    const char* name;
    bool forward;   // the run's direction
    int start;      // where the run starts (within what the run's check lets start)
    int position;   // the position the poll then reports
    bool stopped;
};

class TestRunGuard : public TestRun, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(TestRunGuard, APositionPastTheLimitTheRunHeadsForStopsIt)
{
    const GuardCase c = GetParam();
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    dialog.m_listPosition->SetRowValue(0, 0);  // moves of no length: the motor stays where the test puts it
    ServoOn(dialog);
    TakeLimits(dialog, 50000, -50000);
    m_drive->SetPositionUnits(c.start);
    Do(dialog, [&] { dialog.Controller().OnReceiveJogData(c.start); });
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    Do(dialog, [&] { c.forward ? dialog.OnRunForward() : dialog.OnRunReverse(); });
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    StopRunPoll(dialog);  // from here the test reports the positions
    ScopedPrompts prompts;
    if (c.stopped)
        prompts.Expect(Key("IDS_UsabilityJog_22"), prompt::IDOK);
    m_drive->SetPositionUnits(c.position);
    Do(dialog, [&] { dialog.Controller().OnReceiveJogData(c.position); });  // as the poll reports it
    EXPECT_EQ(dialog.m_editCurrentPos->text().toInt(), c.position);
    EXPECT_EQ(dialog.Controller().GetPhase(), c.stopped ? Phase::Positioning : Phase::Run);
    EXPECT_EQ(Reg(0x2F17), c.stopped ? 0 : (c.forward ? 1 : 2));
    Do(dialog, [&] { dialog.OnBntStop(); });
}

INSTANTIATE_TEST_SUITE_P(
    Positions, TestRunGuard,
    ::testing::Values(GuardCase{"ForwardAtTheForwardLimit", true, 0, 50000, false},
                      GuardCase{"ForwardOnePastTheForwardLimit", true, 0, 50001, true},
                      GuardCase{"ReverseAtTheReverseLimit", false, 0, -50000, false},
                      GuardCase{"ReverseOnePastTheReverseLimit", false, 0, -50001, true},
                      GuardCase{"ReverseBackFromBeyondTheForwardLimit", false, 50724, 50724, false},
                      GuardCase{"ForwardBackFromBeyondTheReverseLimit", true, -50724, -50724, false}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

// The writes of a pause's tries: each of the lists in turn.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A pause the drive does not confirm: the run's stop is tried ten times, then
// the servo is switched off; one box names what the drive did not confirm,
// and the run phase stays until a stop is confirmed.
struct PauseCase {
    const char* name;
    std::vector<drivesim::FaultSpec> faults;
    std::vector<std::string> writes;  // the pause's, in order
    const char* box;
    const char* unconfirmed;  // what the box names
    Phase after;
    bool driveRunsOn;  // the drive's positioning run goes on
};

class TestRunPause : public TestRun, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(TestRunPause, AnUnconfirmedStopSwitchesTheServoOffOrKeepsTheRun)
{
    const PauseCase& c = GetParam();
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 50000, -50000);
    m_drive->SetPositionUnits(0);
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    Do(dialog, [&] { dialog.OnContinuousMove(); });
    Do(dialog, [&] { dialog.OnRunForward(); });
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    StopRunPoll(dialog);
    MotionWrites();
    for (const drivesim::FaultSpec& fault : c.faults)
        Sim().InjectFault(fault);
    ScopedPrompts prompts;
    prompts.Expect(KeyText(c.box), prompt::IDOK);
    Do(dialog, [&] { dialog.OnBntStop(); });
    EXPECT_EQ(MotionWrites(), c.writes);
    ASSERT_EQ(prompts.Texts().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().contains(QString::fromLatin1(c.unconfirmed)))
        << qPrintable(prompts.Texts().front());
    EXPECT_EQ(dialog.Controller().GetPhase(), c.after);
    EXPECT_EQ(Enabled(dialog, CUsabilityJog::IDC_PAUSE), c.after == Phase::Run) << "pressed again, it tries again";
    CDriveIo(Sys()).Read(0x2F1C);  // the drive looks at the time at a request
    EXPECT_EQ(m_drive->IsRunning(), c.driveRunsOn);
    Sim().ClearFaults();
}

const std::vector<std::string> kTenRunStops(10, "W2F17=0");
const std::vector<std::string> kTenServoOffs(10, "W2F08=0");

INSTANTIATE_TEST_SUITE_P(
    Drives, TestRunPause,
    ::testing::Values(
        PauseCase{"RunStopUnanswered",
                  {{drivesim::Fault::NoReply, 10, 0x2F17}},
                  Joined({kTenRunStops, {"W2F08=0", "W2F1D=1", "W2F00=40"}}),
                  "IDS_UsabilityJog_160",
                  "0x2F17 = 0",
                  Phase::ServoOff,
                  false},
        PauseCase{"RunStopAndServoOffUnanswered",
                  {{drivesim::Fault::NoReply, -1, 0x2F17}, {drivesim::Fault::NoReply, -1, 0x2F08}},
                  Joined({kTenRunStops, kTenServoOffs}),
                  "IDS_UsabilityJog_162",
                  "(0x2F17 = 0)\n- switch the servo off (0x2F08 = 0)",
                  Phase::Run,
                  true},
        PauseCase{"EveryReplyLost",
                  {{drivesim::Fault::BadCrc, -1, 0x2F17}, {drivesim::Fault::BadCrc, -1, 0x2F08}},
                  Joined({kTenRunStops, kTenServoOffs}),
                  "IDS_UsabilityJog_162",
                  "(0x2F17 = 0)\n- switch the servo off (0x2F08 = 0)",
                  Phase::Run,
                  false}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

// A run start whose replies are all lost may have started the drive's run:
// it is stopped, and the start's box says it is not confirmed (not that the
// drive did not take it) and names the stop the drive did not confirm; the
// run phase stays for the pause.
TEST_F(TestRun, ARunStartWithoutAnyReplyIsStoppedAndOneBoxSaysWhatIsUnconfirmed)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 50000, -50000);
    m_drive->SetPositionUnits(0);
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    Do(dialog, [&] { dialog.OnContinuousMove(); });
    MotionWrites();
    Sim().InjectFault({drivesim::Fault::BadCrc, -1, 0x2F17});
    Sim().InjectFault({drivesim::Fault::BadCrc, -1, 0x2F08});
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_UsabilityJog_164"), prompt::IDOK);
    Do(dialog, [&] { dialog.OnRunForward(); });
    // Its state cannot be read either (the same register): taken as started,
    // never sent again, and stopped.
    EXPECT_EQ(MotionWrites(), Joined({{"W2F16=1", "W2F17=1"}, kTenRunStops, kTenServoOffs}));
    ASSERT_EQ(prompts.Texts().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().startsWith(QStringLiteral("Not confirmed: check the drive.")))
        << qPrintable(prompts.Texts().front());
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("(0x2F17 = 0)\n- switch the servo off (0x2F08 = 0)")))
        << qPrintable(prompts.Texts().front());
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    CDriveIo(Sys()).Read(0x2F1C);  // the drive looks at the time at a request
    EXPECT_FALSE(m_drive->IsRunning()) << "the drive heard the stop";
    Sim().ClearFaults();
}

// The guard's stop at a limit, unconfirmed: one box says why the run was
// stopped and what the drive did not confirm; the run phase stays until a
// pause is confirmed.
TEST_F(TestRun, AnUnconfirmedStopAtALimitIsOneBoxAndThePauseTriesAgain)
{
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    dialog.m_listPosition->SetRowValue(0, 0);  // moves of no length: the motor stays where the test puts it
    ServoOn(dialog);
    TakeLimits(dialog, 50000, -50000);
    m_drive->SetPositionUnits(0);
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    Do(dialog, [&] { dialog.OnRunForward(); });
    StopRunPoll(dialog);
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x2F17});
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x2F08});
    {
        ScopedPrompts prompts;
        prompts.Expect(Key("IDS_UsabilityJog_22"), prompt::IDOK);
        m_drive->SetPositionUnits(50001);
        Do(dialog, [&] { dialog.Controller().OnReceiveJogData(50001); });
        ASSERT_EQ(prompts.Texts().size(), 1);
        EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("(0x2F17 = 0)\n- switch the servo off (0x2F08 = 0)")))
            << qPrintable(prompts.Texts().front());
    }
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    Sim().ClearFaults();
    MotionWrites();
    Do(dialog, [&] { dialog.OnBntStop(); });
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F17=0"));
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
}

// A run stopped at a travel limit: the position the motor came to rest at is
// read and shown, and a run back inside the limits may start from it.
TEST_F(TestRun, AfterAStopAtALimitThePositionIsReadAndARunBackInsideStarts)
{
    CUsabilityJog dialog(Sys(), nullptr);
    Settle(dialog.Controller().Jobs());
    dialog.m_listPosition->SetRowValue(0, 300);
    ServoOn(dialog);
    TakeLimits(dialog, 71000, 70000);
    m_drive->SetPositionUnits(70612);
    Do(dialog, [&] { dialog.Controller().OnReceiveJogData(70612); });
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    {
        ScopedPrompts prompts;
        prompts.Expect(Key("IDS_UsabilityJog_22"), prompt::IDOK);
        Do(dialog, [&] { dialog.OnRunForward(); });  // 70612 + 300: inside
        StopRunPoll(dialog);  // from here the test reports the positions
        m_drive->SetPositionUnits(71336);            // the motor comes to rest past the forward limit
        Do(dialog, [&] { dialog.Controller().OnReceiveJogData(70612 + 724); });  // the last report before the stop
        ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    }
    EXPECT_EQ(dialog.m_editCurrentPos->text(), QStringLiteral("71336")) << "where the motor stands, not where it was";
    {
        ScopedPrompts prompts;
        prompts.Expect(Key("IDS_UsabilityJog_35"), prompt::IDOK);
        Do(dialog, [&] { dialog.OnRunForward(); });  // further out: refused
    }
    Do(dialog, [&] { dialog.OnRunReverse(); });  // 71336 - 300 = 71036: back inside
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    StopRunPoll(dialog);
    m_drive->SetPositionUnits(71200);  // on its way back, still beyond the forward limit
    Do(dialog, [&] { dialog.Controller().OnReceiveJogData(71200); });
    EXPECT_EQ(dialog.m_editCurrentPos->text(), QStringLiteral("71200"));
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Run) << "the run back inside goes on";
    Do(dialog, [&] { dialog.OnBntStop(); });
}

TEST_F(TestRunRealTime, WithoutLimitsTheRunsAreNotCheckedAndTheGaugeSpansOneMove)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    m_drive->SetPositionUnits(7000);
    Do(dialog, [&] { dialog.OnSetForwardLimit(); });  // one limit only
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_49"), prompt::IDYES);
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F0D=0", "W2F1D=1", "W2F17=0", "M2F14", "W2F1E=60", "W2F1F=50",
                                            "W2F18=1000", "W2F19=100", "W2F1A=500", "W2F1B=10", "W2F0C=1"));
    EXPECT_FALSE(dialog.Controller().m_bIsLimitMod);
    for (CReadOnlyEdit* box : {dialog.m_editForwardLimit, dialog.m_editReverseLimit, dialog.m_editCurrentPos})
        EXPECT_EQ(box->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.Controller().Display().gauge.minValue, -10000);
    EXPECT_EQ(dialog.Controller().Display().gauge.maxValue, 10000);

    Do(dialog, [&] { dialog.OnRunForward(); });
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    StopRunPoll(dialog);  // the test reports the position itself
    Do(dialog, [&] { dialog.Controller().OnReceiveJogData(900000); });  // far beyond anything taken
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Run) << "the position handler never stops such a run";
    EXPECT_EQ(dialog.m_editCurrentPos->text(), QStringLiteral("900000"));
    Do(dialog, [&] { dialog.OnResetLimits(); });
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Jog);
    EXPECT_TRUE(dialog.Controller().m_bIsLimitMod);
    EXPECT_EQ(Reg(0x2F17), 0);
    EXPECT_EQ(Reg(0x2F0C), 0);
}

TEST_F(TestRun, ThePollGivesUpAfterTwelveFailedRoundsAndTheRunIsStopped)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 50000, -50000);
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    Sim().InjectFault({drivesim::Fault::Exception, -1, 0x2F12, 4});
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_20"), prompt::IDOK);
    Requests();
    Do(dialog, [&] { dialog.OnRunForward(); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (m_testRunClock.IsBlocked("RECEIVEJOGDATA"))
                Advance(50);  // the pause between two rounds
            Settle(dialog.Controller().Jobs());
            return dialog.Controller().GetPhase() == Phase::Positioning;
        },
        kSettleBoundMs));
    EXPECT_THAT(prompts.Captions(), ElementsAre(Key("IDS_UsabilityJog_130")));
    const std::vector<std::string> requests = Requests();
    // Twelve rounds of the poll, then the stop's own read of where the motor came to rest.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "D2F12"), 12 * 10 + 10);
    EXPECT_EQ(Reg(0x2F17), 0);
    Sim().ClearFaults();
}

TEST_F(TestRun, TheRangeWarningComesOncePerExcursion)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    MotionRequests();
    {
        ScopedPrompts prompts;
        prompts.Expect(Key("IDS_UsabilityJog_21"), prompt::IDOK);
        Do(dialog, [&] { dialog.Controller().OnReceiveJogData(1048576); });
        EXPECT_THAT(MotionWrites(), ElementsAre("W2F08=0", "W2F1D=1", "W2F00=40"));
        EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
        Do(dialog, [&] { dialog.Controller().OnReceiveJogData(1048576 + 5); });
        Do(dialog, [&] { dialog.Controller().OnReceiveJogData(-1048576); });
        EXPECT_THAT(MotionRequests(), IsEmpty());
        EXPECT_EQ(prompts.Shown().size(), 1) << "one warning";
    }
    Do(dialog, [&] { dialog.Controller().OnReceiveJogData(1048575); });  // back inside: the warning is armed again
    ServoOn(dialog);
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_21"), prompt::IDOK);
    Do(dialog, [&] { dialog.Controller().OnReceiveJogData(-1048576); });
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
}

// --- the status word ----------------------------------------------------------------------

struct StatusCase {
    const char* name;
    uint16_t word;
    std::vector<const char*> boxes;  // the boxes in order, each answered Yes
    std::vector<std::string> writes;
    bool servoOnAfter;
};

class TestRunStatus : public TestRun, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(TestRunStatus, JogPhaseWordsOfTheExamples)
{
    const StatusCase c = GetParam();
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    m_drive->ForceStatus(c.word);
    Requests();
    ScopedPrompts prompts;
    for (const char* key : c.boxes)
        prompts.Expect(Key(key), prompt::IDYES);
    Do(dialog, [&] { dialog.Controller().OnStatusTimer(); });
    EXPECT_EQ(size_t(prompts.Shown().size()), c.boxes.size());
    EXPECT_EQ(MotionWrites(), c.writes);
    EXPECT_EQ(dialog.Controller().IsServoOn(), c.servoOnAfter);
    EXPECT_EQ(dialog.Controller().IsStatusTimerRunning(), c.servoOnAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Words, TestRunStatus,
    ::testing::Values(
        StatusCase{"LeftTheTestRun", 0x0000, {"IDS_UsabilityJog_57"}, {"W2F08=0", "W2F1D=1", "W2F00=40"}, false},
        StatusCase{"Alarm", 0xC001, {"IDS_UsabilityJog_59"}, {"W2F08=0", "W2F1D=1", "W2F00=40"}, false},
        StatusCase{"Bits0And2",
                   0x4005,
                   {"IDS_UsabilityJog_63", "IDS_UsabilityJog_75"},
                   {"W2F1C=0", "W2F0C=0", "W2F08=1", "W2F1C=0", "W2F0C=0", "W2F08=1"},
                   true},
        StatusCase{"MovingWithoutErrors", 0x8000, {}, {}, true}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(TestRun, AfterNoToOneErrorNoLaterAnswerSwitchesTheServoOn)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    m_drive->ForceStatus(0x4003);  // bits 0 and 1
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_63"), prompt::IDNO);
    prompts.Expect(Key("IDS_UsabilityJog_69"), prompt::IDYES);
    Do(dialog, [&] { dialog.Controller().OnStatusTimer(); });
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F1C=0", "W2F08=0", "W2F1D=1", "W2F00=40", "W2F1C=0"));
    EXPECT_FALSE(m_drive->IsServoOn());
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
    EXPECT_FALSE(dialog.Controller().IsStatusTimerRunning()) << "nothing to watch with the servo off";
}

TEST_F(TestRunRealTime, AnErrorDuringARunStopsItAndYesGoesOnInThePositioningPhase)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 50000, -50000);
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    Do(dialog, [&] { dialog.OnRunForward(); });
    m_drive->RaiseErrors(TestRunModel::kTorqueError);  // the drive drops the servo
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_87"), prompt::IDYES);
    Do(dialog, [&] { dialog.Controller().OnStatusTimer(); });
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F17=0", "W2F1C=0", "W2F17=0", "W2F0C=1", "W2F08=1"));
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    EXPECT_TRUE(m_drive->IsServoOn()) << "cleared and on again";
    EXPECT_TRUE(dialog.Controller().IsStatusTimerRunning());
}

TEST_F(TestRun, ErrorBitsInTheIdlePositioningPhaseChangeNothing)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 50000, -50000);
    Do(dialog, [&] { dialog.OnLimitSetDone(); });
    m_drive->ForceStatus(0x4007);
    MotionRequests();
    ScopedPrompts prompts;
    Requests();
    Do(dialog, [&] { dialog.Controller().OnStatusTimer(); });
    const std::vector<std::string> requests = Requests();
    EXPECT_THAT(requests, Contains("R2F1C"));
    EXPECT_THAT(MotionWrites(), IsEmpty());
    for (const std::string& r : requests)
        EXPECT_TRUE(r == "R2F1C" || r == "W2F00=60") << r;
    EXPECT_TRUE(dialog.Controller().IsStatusTimerRunning());
}

// --- the position poll --------------------------------------------------------------------

TEST_F(TestRun, RoundsSkippedForTheKeepAliveRepeatTheRoundBefore)
{
    CJogDataJob job(Sys());
    QSignalSpy positions(&job, &CJogDataJob::ReceiveJogData);
    m_drive->SetPositionUnits(1234);
    Sys().m_bKeepAliveWriting = 1;
    EXPECT_EQ(job.ReadRound(), CJogDataJob::Round::Skipped) << "nothing before the first read";
    EXPECT_THAT(Requests(), IsEmpty());
    Sys().m_bKeepAliveWriting = 0;
    EXPECT_EQ(job.ReadRound(), CJogDataJob::Round::Read);
    Sys().m_bKeepAliveWriting = 1;
    EXPECT_EQ(job.ReadRound(), CJogDataJob::Round::Read) << "the last position again";
    ASSERT_EQ(positions.size(), 2);
    EXPECT_EQ(positions.at(1).at(0).toInt(), 1234);
    Sys().m_bKeepAliveWriting = 0;
    SilenceRegister(0x2F12);
    EXPECT_EQ(job.ReadRound(), CJogDataJob::Round::Failed);
    Sys().m_bKeepAliveWriting = 1;
    EXPECT_EQ(job.ReadRound(), CJogDataJob::Round::Failed) << "a failure again";
    Sys().m_bKeepAliveWriting = 0;
    Sim().ClearFaults();
}

// --- the window ---------------------------------------------------------------------------

// A window that goes clears only its own keep-alive flag: the analysis
// window closing while the test run's keep-alive write waits for the drive
// leaves the polls kept away from that write, until the write ends.
TEST_F(TestRun, AnotherWindowThatGoesLeavesTheKeepAliveFlagOfAWriteInProgress)
{
    ASSERT_TRUE(m_folder.Write(QStringLiteral("config/MechanismAnalysis.ini"), QStringLiteral("10\n200\n")));
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool hold = false;
        bool reached = false;
    };
    const auto gate = std::make_shared<Gate>();
    // Once closed, the drive holds the keep-alive write unanswered until the test opens the gate.
    Sim().AddRequestHook([gate](drivesim::DriveSimulator&, const drivesim::LoggedRequest& request) {
        if (request.function != 0x06 || request.address != 0x2F00 || request.values != std::vector<uint16_t>{60})
            return true;
        std::unique_lock<std::mutex> lock(gate->mutex);
        if (!gate->hold)
            return true;
        gate->reached = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return !gate->hold; });
        return true;
    });
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    // Long enough that the write is still waiting for its first reply whatever the machine's load.
    Sys().m_ModbusRTU.SetResponseTimeoutMs(kSettleBoundMs);
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->hold = true;
    }
    ASSERT_TRUE(m_testRunClock.WaitForBlocked("test run keep-alive", kSettleBoundMs));
    Advance(800);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(gate->mutex);
            return gate->reached;
        },
        kSettleBoundMs));
    ASSERT_NE(Sys().m_bKeepAliveWriting, 0);
    std::make_unique<CMechanismAnalysisDlg>().reset();
    EXPECT_NE(Sys().m_bKeepAliveWriting, 0) << "the test run's write still waits for the drive";
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->hold = false;
        gate->changed.notify_all();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Sys().m_bKeepAliveWriting == 0; }, kSettleBoundMs))
        << "its owner clears it when the write has ended";
}

TEST_F(TestRun, TheLanguageSwitchRelabelsTheWindowAndItsDiagram)
{
    CUsabilityJog dialog(Sys(), nullptr);
    const QImage english = dialog.m_wndDiagram->Picture();
    LanguageScope chinese(m_folder, QStringLiteral("ChineseS"));
    dialog.Relabel();
    EXPECT_EQ(dialog.windowTitle(), ReadLangValue(QStringLiteral("DIALOG"), QStringLiteral("IDD233_DLG")));
    EXPECT_EQ(dialog.m_listPosition->GetItemText(0, 0), Key("IDS_UsabilityJog_11"));
    EXPECT_EQ(dialog.m_listJog->horizontalHeaderItem(0)->text(), Key("IDS_UsabilityJog_1"));
    EXPECT_EQ(dialog.m_wndDiagram->Picture().size(), english.size());
    EXPECT_NE(dialog.m_wndDiagram->Picture(), english);
}

}  // namespace
