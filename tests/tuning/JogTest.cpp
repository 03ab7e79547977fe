// The JOG dialogs against the simulated drive: the write orders of press and
// release, and every way a JOG ends with the drive told to stop.
#include "tests/tuning/TuningFixture.h"

#include "controls/HoldButton.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/support/ScriptedPrompts.h"
#include "tuning/JogDlg.h"
#include "tuning/NewJogDlg.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kLeft = JogControls::IDC_LEFT;
constexpr int kRight = JogControls::IDC_RIGHT;

// --- old drives -------------------------------------------------------------------------

class OldJog : public OldDriveTest {};

TEST_F(OldJog, OpeningEntersJogAndClosingLeavesItAndPutsBackWhatItChanged)
{
    Sim().SetRegister(0x0600, 7);
    Sim().SetRegister(0x0C0D, 3);
    {
        CJogDlg dialog(Sys(), nullptr);
        EXPECT_THAT(Requests(), ElementsAre("W7001=16", "R0600", "R0C0D", "W0C0D=1"));
        EXPECT_TRUE(dialog.m_controls.off->isChecked());
        dialog.reject();
    }
    EXPECT_THAT(Writes(), ElementsAre("W7001=32", "W0600=7", "W0C0D=3"));
}

TEST_F(OldJog, PressAndReleaseWriteSpeedThenCommandAndTheMotorFollows)
{
    CJogDlg dialog(Sys(), nullptr);
    dialog.OnServoOn();
    Requests();
    dialog.OnCommand(kLeft, HBN_PRESSED);
    Advance(1000);
    EXPECT_DOUBLE_EQ(m_model->SpeedRpm(), -100);
    dialog.OnCommand(kLeft, HBN_RELEASED);
    EXPECT_THAT(Writes(), ElementsAre("W0604=100", "W7001=4", "W0604=0", "W7001=4"));
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);

    dialog.m_controls.speed->setText(QStringLiteral("0"));
    dialog.OnCommand(kRight, HBN_PRESSED);
    EXPECT_THAT(Writes(), ElementsAre("W0604=0", "W7001=8")) << "0 is a speed like any other";
    dialog.reject();
}

TEST_F(OldJog, ASpeedWithANonDigitIsRefusedBeforeAnyRequest)
{
    CJogDlg dialog(Sys(), nullptr);
    Requests();
    dialog.m_controls.speed->setText(QStringLiteral("12a"));
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_6"), prompt::IDOK);
    dialog.OnCommand(kRight, HBN_PRESSED);
    EXPECT_THAT(Requests(), IsEmpty());
    EXPECT_EQ(dialog.m_controls.speed->selectedText(), QStringLiteral("12a"));
    dialog.reject();
}

TEST_F(OldJog, AFailedOpeningWritesOnlyTheLeaveCommandAtClosing)
{
    Sim().InjectFault({drivesim::Fault::Exception, 1, 0x7001, 4});
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_7"), prompt::IDOK);
    {
        CJogDlg dialog(Sys(), nullptr);
        Requests();
        dialog.accept();
    }
    EXPECT_THAT(Writes(), ElementsAre("W7001=32"));
}

TEST_F(OldJog, EnterAndEscapeNeitherCloseTheDialogNorPressAButton)
{
    CJogDlg dialog(Sys(), nullptr);
    dialog.show();
    Requests();
    QTest::keyClick(dialog.m_controls.speed, Qt::Key_Return);
    QTest::keyClick(dialog.m_controls.speed, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_THAT(Requests(), IsEmpty());
    dialog.reject();
}

TEST_F(OldJog, AReleaseThatDoesNotReachTheDriveIsRetriedThenStopsWithServoOff)
{
    CJogDlg dialog(Sys(), nullptr);
    dialog.OnServoOn();
    dialog.OnCommand(kLeft, HBN_PRESSED);
    Advance(500);
    ASSERT_NE(m_model->SpeedRpm(), 0);
    SilenceRegister(0x0604);
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_9"), prompt::IDOK);
    dialog.OnCommand(kLeft, HBN_RELEASED);
    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "W0604=0"), 10) << "retried";
    EXPECT_EQ(requests.back(), "W7001=2") << "then the servo goes off";
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);
    EXPECT_FALSE(m_model->IsServoOn());
    EXPECT_TRUE(dialog.m_controls.off->isChecked());
    Sim().ClearFaults();
    dialog.reject();
}

TEST_F(OldJog, AStopThatCannotReachTheDriveIsReportedAndTriedAgainAtClosing)
{
    CJogDlg dialog(Sys(), nullptr);
    dialog.OnServoOn();
    dialog.OnCommand(kRight, HBN_PRESSED);
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_10"), prompt::IDOK);
    dialog.OnCommand(kRight, HBN_RELEASED);
    EXPECT_TRUE(dialog.Controller().IsJogging()) << "the JOG still counts as running";
    AnswerAgain();
    Requests();
    dialog.reject();
    EXPECT_THAT(Writes(), ElementsAre("W0604=0", "W7001=8", "W7001=32", "W0600=0", "W0C0D=0"));
    EXPECT_FALSE(dialog.Controller().IsJogging());
}

TEST_F(OldJog, AWindowClosedDuringAJogStopsTheMotorFirst)
{
    {
        CJogDlg dialog(Sys(), nullptr);
        dialog.OnServoOn();
        dialog.OnCommand(kLeft, HBN_PRESSED);
        Requests();
        dialog.reject();  // the release never comes
    }
    EXPECT_THAT(Writes(), ElementsAre("W0604=0", "W7001=4", "W7001=32", "W0600=0", "W0C0D=0"));
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);
}

TEST_F(OldJog, ALostConnectionDuringAJogStopsItAndSaysSo)
{
    CJogDlg dialog(Sys(), nullptr);
    dialog.OnServoOn();
    dialog.OnCommand(kLeft, HBN_PRESSED);
    Sys().m_bConnected = 0;  // the status poll saw the drive go
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_8"), prompt::IDOK);
    dialog.OnTimer();
    EXPECT_THAT(Writes(), ElementsAre("W0604=0", "W7001=4"));
    EXPECT_FALSE(dialog.Controller().IsJogging());
    dialog.reject();
}

TEST_F(OldJog, AHoldButtonThatLosesTheMouseSendsItsRelease)
{
    CJogDlg dialog(Sys(), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.OnServoOn();
    QTest::mousePress(dialog.m_btnJogLeft, Qt::LeftButton);
    Advance(500);
    ASSERT_EQ(m_model->SpeedRpm(), -100);
    Requests();
    dialog.m_btnJogLeft->setEnabled(false);  // disabled while held: the mouse-up never comes
    EXPECT_THAT(Writes(), ElementsAre("W0604=0", "W7001=4"));
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);
    dialog.reject();
}

TEST_F(OldJog, ServoOnFailureShowsTheErrorAndOff)
{
    CJogDlg dialog(Sys(), nullptr);
    Sim().InjectFault({drivesim::Fault::Exception, 1, 0x7001, 4});
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_3"), prompt::IDOK);
    dialog.m_controls.on->setChecked(true);
    dialog.OnServoOn();
    EXPECT_TRUE(dialog.m_controls.off->isChecked());
    EXPECT_THAT(prompts.Captions(), ElementsAre(GetLangString(QStringLiteral("IDS_JogDlg_4"))));
    dialog.reject();
}

// --- new drives -------------------------------------------------------------------------

class NewJog : public NewDriveTest {
protected:
    void ServoOn(CNewJogDlg& dialog)
    {
        dialog.m_controls.on->setChecked(true);
        dialog.OnServoOn();
        ASSERT_EQ(dialog.Controller().RunState(), CNewJogController::kServoOn);
    }
};

TEST_F(NewJog, OpeningSendsTheEntryWordAndClosingServoOff)
{
    {
        CNewJogDlg dialog(Sys(), nullptr);
        EXPECT_THAT(Writes(), ElementsAre("W0D0B=128"));
        EXPECT_FALSE(dialog.Controller().IsTicking()) << "nothing repeats before ON";
        dialog.reject();
    }
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=65"));
}

TEST_F(NewJog, AHeldButtonRepeatsItsWordEveryTickAndTheReleaseStopsAtOnce)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    dialog.m_controls.speed->setText(QStringLiteral("150"));
    Requests();
    dialog.OnCommand(kLeft, HBN_PRESSED);
    EXPECT_THAT(Writes(), ElementsAre("W4604=150"));
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_TRUE(dialog.Controller().Tick());
        Advance(CNewJogController::kWordPeriodMs);
    }
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=17", "W0D0B=17", "W0D0B=17"));
    EXPECT_DOUBLE_EQ(m_model->SpeedRpm(), -150);
    dialog.OnCommand(kLeft, HBN_RELEASED);
    EXPECT_THAT(Writes(), ElementsAre("W4604=0", "W0D0B=1")) << "the stop word goes at once";
    dialog.Controller().Tick();
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=1"));
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);
    dialog.reject();
}

TEST_F(NewJog, TheCommandWordIsRepeatedEvery500MsWhileRunning)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    dialog.OnCommand(kRight, HBN_PRESSED);
    Requests();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1300);
    const qint64 elapsed = clock.elapsed();
    const std::vector<std::string> writes = Writes();
    // Two or three ticks in 1.3 s at 500 ms (the timer began before the wait; a loaded machine may take one late).
    EXPECT_GE(writes.size(), 1u);
    EXPECT_LE(writes.size(), size_t(elapsed / CNewJogController::kWordPeriodMs) + 1);
    for (const std::string& w : writes)
        EXPECT_EQ(w, "W0D0B=33");
    dialog.OnCommand(kRight, HBN_RELEASED);
    dialog.reject();
}

struct ModeCase {
    uint16_t word;
    const char* refusal;  // nullptr: ON is accepted
};

class NewJogMode : public NewJog, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(NewJogMode, TheRunStateDecidesWhetherOnIsAccepted)
{
    const ModeCase c = GetParam();
    Sim().SetRegister(0x3000, c.word);
    CNewJogDlg dialog(Sys(), nullptr);
    ScopedPrompts prompts;
    if (c.refusal)
        prompts.Expect(KeyText(c.refusal), prompt::IDOK);
    dialog.m_controls.on->setChecked(true);
    dialog.OnServoOn();
    EXPECT_EQ(dialog.Controller().IsTicking(), c.refusal == nullptr);
    EXPECT_EQ(dialog.m_controls.off->isChecked(), c.refusal != nullptr);
    dialog.reject();
}

INSTANTIATE_TEST_SUITE_P(ModeWords, NewJogMode,
                         ::testing::Values(ModeCase{0x1000, nullptr}, ModeCase{0x1FFF, nullptr},
                                           ModeCase{0x0000, "IDS_NewJogDlg_8"}, ModeCase{0x2000, "IDS_NewJogDlg_9"},
                                           ModeCase{0x3000, "IDS_NewJogDlg_10"}));

TEST_F(NewJog, AButtonWhileOffIsRefusedAndWritesNothing)
{
    CNewJogDlg dialog(Sys(), nullptr);
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewJogDlg_1"), prompt::IDOK);
    dialog.OnCommand(kLeft, HBN_PRESSED);
    dialog.OnCommand(kLeft, HBN_RELEASED);
    EXPECT_THAT(Requests(), IsEmpty());
    dialog.reject();
}

TEST_F(NewJog, OffAfterOnSendsServoOffAtOnceAndOnEveryTick)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Requests();
    dialog.m_controls.off->setChecked(true);
    dialog.OnServoOff();
    dialog.Controller().Tick();
    dialog.Controller().Tick();
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=65", "W0D0B=65", "W0D0B=65"));
    dialog.reject();
}

TEST_F(NewJog, AFailedReleaseSwitchesTheServoOffAndSaysSo)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    dialog.OnCommand(kLeft, HBN_PRESSED);
    dialog.Controller().Tick();
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x4604, 4});
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x0D0B, 4});  // the stop word, all its tries
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewJogDlg_12"), prompt::IDOK);
    dialog.OnCommand(kLeft, HBN_RELEASED);
    EXPECT_EQ(Writes().back(), "W0D0B=65");
    EXPECT_EQ(dialog.Controller().RunState(), CNewJogController::kServoOff);
    Advance(500);
    EXPECT_FALSE(m_model->IsServoOn());
    dialog.Controller().Tick();
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=65")) << "no tick sends the JOG word again";
    dialog.reject();
}

TEST_F(NewJog, ALostConnectionEndsTheTicksAndTellsTheDriveToStop)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    dialog.OnCommand(kRight, HBN_PRESSED);
    dialog.Controller().Tick();
    Sys().m_bConnected = 0;
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewJogDlg_6"), prompt::IDOK);
    prompts.Expect(KeyText("IDS_NewJogDlg_12"), prompt::IDOK);
    QSignalSpy lost(&dialog.Controller(), &CNewJogController::LinkLost);
    ASSERT_TRUE(lost.wait(2 * CNewJogController::kWordPeriodMs));
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=65"));
    EXPECT_FALSE(dialog.Controller().IsTicking());
    EXPECT_TRUE(dialog.m_controls.off->isChecked());
    EXPECT_EQ(dialog.Controller().RunState(), CNewJogController::kServoOff);
    dialog.reject();
}

TEST_F(NewJog, AWindowClosedDuringAJogSendsServoOffAndTheMotorStops)
{
    {
        CNewJogDlg dialog(Sys(), nullptr);
        ServoOn(dialog);
        dialog.OnCommand(kRight, HBN_PRESSED);
        dialog.Controller().Tick();
        Advance(300);
        ASSERT_GT(m_model->SpeedRpm(), 0);
        Requests();
        dialog.reject();  // the release never comes
        EXPECT_FALSE(dialog.Controller().IsTicking());
    }
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=65"));
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);
}

TEST_F(NewJog, AStopNothingReachesIsReportedAtClosing)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    dialog.OnCommand(kRight, HBN_PRESSED);
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewJogDlg_13"), prompt::IDOK);
    dialog.reject();
    AnswerAgain();
}

TEST_F(NewJog, TheDriveStopsByItselfWhenTheCommandWordStaysAway)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    dialog.OnCommand(kLeft, HBN_PRESSED);
    dialog.Controller().Tick();
    Advance(500);
    ASSERT_NE(m_model->SpeedRpm(), 0);
    Advance(drivesim::TuningModel::kCommandWatchdogMs + 500);
    CDriveIo(Sys()).Read(0x3000);  // any request lets the drive look at the time
    EXPECT_FALSE(m_model->IsServoOn());
    dialog.reject();
}

}  // namespace
