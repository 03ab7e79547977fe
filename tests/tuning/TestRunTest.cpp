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
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/TestRunModel.h"
#include "tuning/JogDataJob.h"
#include "tuning/ReadOnlyEdit.h"
#include "tuning/UsabilityJog.h"
#include "tuning/UsabilityJogButton.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>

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

    void ServoOn(CUsabilityJog& dialog)
    {
        dialog.OnBtnEnableOn();
        ASSERT_TRUE(dialog.Controller().IsServoOn());
        ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Jog);
    }
    // Takes the forward and the reverse limit where the simulated motor is put.
    void TakeLimits(CUsabilityJog& dialog, int forward, int reverse)
    {
        m_drive->SetPositionUnits(forward);
        dialog.OnSetForwardLimit();
        m_drive->SetPositionUnits(reverse);
        dialog.OnSetReverseLimit();
        ASSERT_TRUE(dialog.Controller().m_bForwardLimitSet && dialog.Controller().m_bReverseLimitSet);
    }
    // The writes since the last call, without the keep-alive and the status
    // timer's traffic, which come whenever the event loop runs.
    std::vector<std::string> MotionWrites()
    {
        std::vector<std::string> writes = Writes();
        writes.erase(std::remove(writes.begin(), writes.end(), "W2F00=60"), writes.end());
        return writes;
    }
    static bool Enabled(CUsabilityJog& dialog, int id) { return GetDlgItem(&dialog, id)->isEnabled(); }

    std::shared_ptr<TestRunModel> m_drive;
};

// Real time for the tests in which the position poll runs on its worker: the
// keep-alive (a GUI timer) and the drive's watchdog then see the same time.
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

TEST_F(TestRun, OpeningWithADriveThatDoesNotAnswerKeepsTheFirstValues)
{
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_18"), prompt::IDOK);
    CUsabilityJog dialog(Sys(), nullptr);
    EXPECT_EQ(dialog.m_listJog->GetItemText(1, 1), QStringLiteral("0"));
    EXPECT_EQ(dialog.m_listPosition->GetItemText(0, 1), QStringLiteral("10000"));
    AnswerAgain();
}

TEST_F(TestRun, ServoOnEntersTheTestFunctionInOrderAndHoldsTheDriveExclusively)
{
    CUsabilityJog dialog(Sys(), nullptr);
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

    dialog.OnBtnEnableOff();
    EXPECT_THAT(Writes(), ElementsAre("W2F08=0", "W2F1D=1", "W2F00=40")) << "the servo first";
    EXPECT_FALSE(m_drive->IsServoOn());
    EXPECT_FALSE(m_drive->IsTestRunActive());
    EXPECT_EQ(Sys().m_nExclusiveMode, 0);
    EXPECT_FALSE(dialog.Controller().IsKeepAliveRunning());
    EXPECT_FALSE(dialog.Controller().IsStatusTimerRunning());
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
}

TEST_F(TestRun, ServoOnWhileTheOscilloscopeStreamsIsRefusedAndItsClaimStays)
{
    Sys().m_nExclusiveMode = 2;
    {
        CUsabilityJog dialog(Sys(), nullptr);
        Requests();
        ScopedPrompts prompts;
        prompts.Expect(Key("IDS_UsabilityJog_98"), prompt::IDOK);
        dialog.OnBtnEnableOn();
        EXPECT_THAT(Requests(), IsEmpty());
        EXPECT_THAT(prompts.Captions(), ElementsAre(Key("IDS_UsabilityJog_97")));
        dialog.close();
    }
    EXPECT_EQ(Sys().m_nExclusiveMode, 2) << "closing the test run leaves the oscilloscope's mode alone";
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
    if (c.status < 0)
        SilenceRegister(0x2F1C);
    else
        m_drive->ForceStatus(uint16_t(c.status));
    ScopedPrompts prompts;
    if (c.refusal)
        prompts.Expect(Key(c.refusal), prompt::IDOK);
    Requests();
    dialog.OnBtnEnableOn();
    EXPECT_EQ(dialog.Controller().IsServoOn(), c.refusal == nullptr);
    if (c.refusal) {
        EXPECT_THAT(Writes(), IsEmpty());
        EXPECT_THAT(prompts.Captions(), ElementsAre(Key(c.caption)));
        EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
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
    Sys().m_bConnected = 0;
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_141"), prompt::IDOK);
    dialog.OnBtnEnableOn();
    EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(TestRun, AFailedServoOnLeavesNoKeepAliveAndTheDriveLeavesTheTestRunByItself)
{
    CUsabilityJog dialog(Sys(), nullptr);
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x2F08, 4});
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_118"), prompt::IDOK);
    dialog.OnBtnEnableOn();
    EXPECT_FALSE(dialog.Controller().IsServoOn());
    EXPECT_FALSE(dialog.Controller().IsKeepAliveRunning());
    EXPECT_EQ(Sys().m_nExclusiveMode, 0);
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Jog) << "servo off or closing ends it";
    ASSERT_TRUE(m_drive->IsTestRunActive());
    Advance(TestRunModel::kKeepAliveWatchdogMs + 100);
    CDriveIo(Sys()).Read(0x2F1C);  // the drive looks at the time at a request
    EXPECT_FALSE(m_drive->IsTestRunActive());
}

TEST_F(TestRun, ServoOffGoesThroughEveryStepAndNamesTheOneThatFailed)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x2F1D, 4});
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_120"), prompt::IDOK);
    dialog.OnBtnEnableOff();
    const std::vector<std::string> writes = Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), "W2F08=0");
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "W2F1D=1"), 10);
    EXPECT_EQ(writes.back(), "W2F00=40");
    EXPECT_FALSE(m_drive->IsServoOn());
    EXPECT_FALSE(dialog.Controller().IsKeepAliveRunning());
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
}

TEST_F(TestRun, TheKeepAliveHoldsTheTestRunAndItsAbsenceEndsItWithTheStatusMessage)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    for (int i = 0; i < 5; ++i) {
        Advance(CTestRunController::kTimerPeriodMs);
        dialog.Controller().OnKeepAliveTimer();
        dialog.Controller().OnStatusTimer();
    }
    EXPECT_TRUE(m_drive->IsServoOn()) << "four seconds with the keep-alive";
    EXPECT_EQ(Sys().m_bKeepAliveWriting, 0);

    Advance(TestRunModel::kKeepAliveWatchdogMs + 100);  // no keep-alive: the drive drops the servo
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_57"), prompt::IDOK);
    dialog.Controller().OnStatusTimer();
    EXPECT_EQ(m_drive->WatchdogDrops(), 1);
    EXPECT_THAT(Writes(), ElementsAre("W2F08=0", "W2F1D=1", "W2F00=40"));
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
    EXPECT_FALSE(dialog.Controller().IsStatusTimerRunning());
    ASSERT_TRUE(prompts.Captions().size() == 1);
    EXPECT_EQ(prompts.Captions().front(), Key("IDS_UsabilityJog_58"));

    ServoOn(dialog);  // 40 made the drive ready again
}

TEST_F(TestRun, ClosingLeavesTheTestRunAndTheKeepAliveStops)
{
    auto dialog = std::make_unique<CUsabilityJog>(Sys(), nullptr);
    dialog->show();
    ServoOn(*dialog);
    Requests();
    dialog->close();
    EXPECT_THAT(Writes(), ElementsAre("W2F00=40", "W2F08=0", "W2F1D=1"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Sys().m_nExclusiveMode, 0);
    EXPECT_FALSE(dialog->Controller().IsKeepAliveRunning());
    QTest::qWait(CTestRunController::kTimerPeriodMs + 200);
    EXPECT_THAT(Requests(), IsEmpty()) << "no keep-alive and no status read after closing";
    EXPECT_FALSE(m_drive->IsServoOn());
    dialog.reset();
    EXPECT_THAT(Requests(), IsEmpty()) << "the object that goes later writes nothing more";

    CUsabilityJog never(Sys(), nullptr);  // closing writes the same when the servo never went on
    never.show();
    Requests();
    never.close();
    EXPECT_THAT(Writes(), ElementsAre("W2F00=40", "W2F08=0", "W2F1D=1"));
}

TEST_F(TestRun, EscapeAndEnterDoNothing)
{
    CUsabilityJog dialog(Sys(), nullptr);
    dialog.show();
    Requests();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_THAT(Requests(), IsEmpty());
    dialog.close();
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
    QTest::mousePress(dialog.m_btnJogForward, Qt::LeftButton);
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F1D=0", "W2F0B=1"));
    EXPECT_TRUE(dialog.Controller().IsJogActive());
    EXPECT_EQ(Sys().m_bBusy, 1) << "the status poll pauses";
    ASSERT_TRUE(dialog.m_btnJogForward->hasFocus());
    // The poll shows the motor going forward (100 rpm: about 1700 units a second).
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Controller().Display().position > 500; }, 3000));
    EXPECT_GT(m_drive->SpeedRpm(), 0);

    GetDlgItem(&dialog, CUsabilityJog::IDC_SERVO_OFF)->setFocus();  // the held button loses the focus
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F0B=0"));
    EXPECT_FALSE(dialog.Controller().IsJogActive());
    EXPECT_EQ(Sys().m_bBusy, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Controller().JogPoll().IsRunning(); }, 2000))
        << "five last reads, then the poll ends";
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_drive->SpeedRpm() == 0; }, 2000));
    QTest::mouseRelease(dialog.m_btnJogForward, Qt::LeftButton);
    EXPECT_THAT(MotionWrites(), IsEmpty()) << "the JOG was stopped already";
    dialog.close();
}

TEST_F(TestRun, AReleaseAfterAFailedPressWritesNothing)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x2F0B, 4});
    Requests();
    ScopedPrompts prompts;  // no box for a press that did not reach the drive
    dialog.Controller().JogPress(0x2F0B, CTestRunController::kJogReverse);
    EXPECT_FALSE(dialog.Controller().IsJogActive());
    EXPECT_EQ(Sys().m_bBusy, 0);
    Requests();
    dialog.Controller().JogRelease();
    EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(TestRun, AFailedReleaseIsRetriedReportedAndTriedAgainByTheNextRelease)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    dialog.Controller().JogPress(0x2F0B, CTestRunController::kJogForward);
    ASSERT_TRUE(dialog.Controller().IsJogActive());
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x2F0B, 4});
    Requests();
    {
        ScopedPrompts prompts;
        prompts.Expect(Key("IDS_UsabilityJog_152"), prompt::IDOK);
        dialog.Controller().JogRelease();
    }
    const std::vector<std::string> writes = MotionWrites();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "W2F0B=0"), 10);
    EXPECT_TRUE(dialog.Controller().IsJogActive()) << "the JOG counts as running";
    dialog.Controller().JogRelease("OnKillFocus");
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F0B=0"));
    EXPECT_FALSE(dialog.Controller().IsJogActive());
    dialog.Controller().JogPoll().Stop();
}

// --- travel limits and positioning runs -----------------------------------------------

TEST_F(TestRun, ALimitOnTheWrongSideOfTheOtherIsRefused)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    Requests();
    m_drive->SetPositionUnits(5000);
    dialog.OnSetForwardLimit();
    EXPECT_THAT(Requests(), ElementsAre("D2F12", "M2F0E", "W2F0D=1"));
    EXPECT_EQ(dialog.m_editForwardLimit->text(), QStringLiteral("5000"));
    m_drive->SetPositionUnits(8000);
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_28"), prompt::IDOK);
    dialog.OnSetReverseLimit();
    EXPECT_THAT(Requests(), ElementsAre("D2F12")) << "nothing is written";
    EXPECT_FALSE(dialog.Controller().m_bReverseLimitSet);
    EXPECT_EQ(dialog.m_editCurrentPos->text(), QStringLiteral("8000"));
}

TEST_F(TestRunRealTime, ARunThatWouldPassALimitIsRefusedAndTheOtherWayStarts)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 100000, 0);
    dialog.Controller().OnReceiveJogData(95000);  // the JOG poll shows where the motor is
    dialog.OnLimitSetDone();
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    Requests();
    {
        ScopedPrompts prompts;
        prompts.Expect(Key("IDS_UsabilityJog_35"), prompt::IDOK);
        dialog.OnRunForward();  // 95000 + 10000 > 100000
    }
    EXPECT_THAT(Requests(), IsEmpty());
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    dialog.OnRunReverse();
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F16=0", "W2F17=2"));
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    EXPECT_TRUE(dialog.m_editForwardRoom->text().isEmpty());
    EXPECT_EQ(Sys().m_bBusy, 1);
    EXPECT_TRUE(Enabled(dialog, CUsabilityJog::IDC_PAUSE));
    EXPECT_FALSE(Enabled(dialog, CUsabilityJog::IDC_BNT_POS_COROTATION));
    dialog.OnBntStop();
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
    dialog.OnLimitSetDone();
    EXPECT_EQ(Reg(0x2F1D), 0) << "the drive watches the limits";
    EXPECT_EQ(Reg(0x2F0C), 1) << "positioning phase";
    EXPECT_FALSE(Enabled(dialog, CUsabilityJog::IDC_JOG_FORWARD));
    EXPECT_TRUE(Enabled(dialog, CUsabilityJog::IDC_LIMITS_AGAIN));
    dialog.OnRunForward();
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Controller().Display().position == 10000; }, 3000));
    EXPECT_EQ(dialog.m_editCurrentPos->text(), QStringLiteral("10000"));
    EXPECT_EQ(dialog.m_editForwardRoom->text(), QStringLiteral("40000"));
    EXPECT_EQ(dialog.m_editReverseRoom->text(), QStringLiteral("60000"));
    EXPECT_EQ(dialog.Controller().Display().gauge.curValue, 10000);
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Run) << "nothing reads the end of a move: the run lasts until paused";

    dialog.OnBntStop();
    EXPECT_EQ(Reg(0x2F17), 0);
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Positioning);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Controller().RunPoll().IsRunning(); }, 2000));
    EXPECT_EQ(Sys().m_bBusy, 0);
    dialog.close();
}

TEST_F(TestRunRealTime, ContinuousMovesAreStoppedWhenTheMotorPassesALimit)
{
    Sim().SetRegister(0x2F1E, 600);
    Sim().SetRegister(0x2F18, 0);  // no dwell between the moves
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 25000, -25000);
    m_drive->SetPositionUnits(0);
    dialog.OnLimitSetDone();
    dialog.OnContinuousMove();
    EXPECT_EQ(Reg(0x2F16), 1);
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_22"), prompt::IDOK);
    dialog.OnRunForward();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Controller().GetPhase() == Phase::Positioning; }, 5000));
    EXPECT_THAT(prompts.Captions(), ElementsAre(Key("IDS_UsabilityJog_23")));
    EXPECT_EQ(Reg(0x2F17), 0);
    EXPECT_GT(m_drive->PositionUnits(), 25000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_drive->IsRunning() && m_drive->SpeedRpm() == 0; }, 2000));
    EXPECT_LT(m_drive->PositionUnits(), 30000 + 100) << "no further move after the one that passed";
    dialog.close();
}

TEST_F(TestRunRealTime, WithoutLimitsTheRunsAreNotCheckedAndTheGaugeSpansOneMove)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    m_drive->SetPositionUnits(7000);
    dialog.OnSetForwardLimit();  // one limit only
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_49"), prompt::IDYES);
    dialog.OnLimitSetDone();
    EXPECT_THAT(MotionWrites(), ElementsAre("W2F0D=0", "W2F1D=1", "W2F17=0", "M2F14", "W2F1E=60", "W2F1F=50",
                                            "W2F18=1000", "W2F19=100", "W2F1A=500", "W2F1B=10", "W2F0C=1"));
    EXPECT_FALSE(dialog.Controller().m_bIsLimitMod);
    for (CReadOnlyEdit* box : {dialog.m_editForwardLimit, dialog.m_editReverseLimit, dialog.m_editCurrentPos})
        EXPECT_EQ(box->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.Controller().Display().gauge.minValue, -10000);
    EXPECT_EQ(dialog.Controller().Display().gauge.maxValue, 10000);

    dialog.OnRunForward();
    ASSERT_EQ(dialog.Controller().GetPhase(), Phase::Run);
    dialog.Controller().OnReceiveJogData(900000);  // far beyond anything taken
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::Run) << "the position handler never stops such a run";
    EXPECT_EQ(dialog.m_editCurrentPos->text(), QStringLiteral("900000"));
    dialog.OnResetLimits();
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
    dialog.OnLimitSetDone();
    Sim().InjectFault({drivesim::Fault::Exception, -1, 0x2F12, 4});
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_20"), prompt::IDOK);
    Requests();
    dialog.OnRunForward();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Controller().GetPhase() == Phase::Positioning; }, 10000));
    EXPECT_THAT(prompts.Captions(), ElementsAre(Key("IDS_UsabilityJog_130")));
    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "D2F12"), 12 * CJogDataJob::kTries);
    EXPECT_EQ(Reg(0x2F17), 0);
    Sim().ClearFaults();
}

TEST_F(TestRun, TheRangeWarningComesOncePerExcursion)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    Requests();
    {
        ScopedPrompts prompts;
        prompts.Expect(Key("IDS_UsabilityJog_21"), prompt::IDOK);
        dialog.Controller().OnReceiveJogData(CTestRunController::kPositionBound);
        EXPECT_THAT(Writes(), ElementsAre("W2F08=0", "W2F1D=1", "W2F00=40"));
        EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
        dialog.Controller().OnReceiveJogData(CTestRunController::kPositionBound + 5);
        dialog.Controller().OnReceiveJogData(-CTestRunController::kPositionBound);
        EXPECT_THAT(Requests(), IsEmpty());
        EXPECT_EQ(prompts.Shown().size(), 1) << "one warning";
    }
    dialog.Controller().OnReceiveJogData(0);  // back inside: the warning is armed again
    ServoOn(dialog);
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_21"), prompt::IDOK);
    dialog.Controller().OnReceiveJogData(-CTestRunController::kPositionBound);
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
    dialog.Controller().OnStatusTimer();
    EXPECT_EQ(size_t(prompts.Shown().size()), c.boxes.size());
    EXPECT_EQ(Writes(), c.writes);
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
    dialog.Controller().OnStatusTimer();
    EXPECT_THAT(Writes(), ElementsAre("W2F1C=0", "W2F08=0", "W2F1D=1", "W2F00=40", "W2F1C=0"));
    EXPECT_FALSE(m_drive->IsServoOn());
    EXPECT_EQ(dialog.Controller().GetPhase(), Phase::ServoOff);
    EXPECT_FALSE(dialog.Controller().IsStatusTimerRunning()) << "nothing to watch with the servo off";
}

TEST_F(TestRunRealTime, AnErrorDuringARunStopsItAndYesGoesOnInThePositioningPhase)
{
    CUsabilityJog dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeLimits(dialog, 50000, -50000);
    dialog.OnLimitSetDone();
    dialog.OnRunForward();
    m_drive->RaiseErrors(TestRunModel::kTorqueError);  // the drive drops the servo
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Key("IDS_UsabilityJog_87"), prompt::IDYES);
    dialog.Controller().OnStatusTimer();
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
    dialog.OnLimitSetDone();
    m_drive->ForceStatus(0x4007);
    Requests();
    ScopedPrompts prompts;
    dialog.Controller().OnStatusTimer();
    EXPECT_THAT(Requests(), ElementsAre("R2F1C"));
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
