// The JOG dialogs against the simulated drive: the write orders of press and
// release, and every way a JOG ends with the drive told to stop.
#include "tests/tuning/TuningFixture.h"

#include "controls/HoldButton.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestParams.h"
#include "tuning/JogDlg.h"
#include "tuning/NewJogDlg.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include <functional>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr int kLeft = JogControls::IDC_LEFT;
constexpr int kRight = JogControls::IDC_RIGHT;

// The link lost while a direction is held, in either order of what meets it
// first (the release's stop, or the watchdog once the status poll saw the
// drive go): one loss, told in one box in the interface language, with what
// was lost, what the program could not do in words and the machine's own
// stop; the stops, ticks and closing writes the same loss defeats afterwards
// add no box.
struct JogLossCase {
    const char* name;
    const char* language;
    bool portLost;     // the port hangs up; else the drive falls silent
    bool pollFirst;    // the watchdog meets the loss before the release does
    const char* lost;  // the box's words for what was lost
    const char* notDone;
    const char* machineStop;
    const char* caption;
};

void PrintTo(const JogLossCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string JogLossCaseName(const ::testing::TestParamInfo<JogLossCase>& info)
{
    return info.param.name;
}

// The loss was told in one box, in c's words and under c's caption.
void ExpectOneLossBox(const ScopedPrompts& prompts, const JogLossCase& c)
{
    ASSERT_EQ(prompts.Shown().size(), 1) << qPrintable(prompts.Texts().join(QStringLiteral("\n---\n")));
    const QString text = prompts.Texts().front();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.lost))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.notDone))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.machineStop))) << qPrintable(text);
    EXPECT_EQ(prompts.Captions().front(), QString::fromUtf8(c.caption));
}

// --- old drives -------------------------------------------------------------------------

class OldJog : public OldDriveTest {
protected:
    // A command of the dialog, and its requests ended.
    void Do(CJogDlg& dialog, const std::function<void()>& command)
    {
        command();
        Settle(dialog.Jobs());
    }
    void Press(CJogDlg& dialog, int button) { Do(dialog, [&] { dialog.OnCommand(button, HBN_PRESSED); }); }
    void Release(CJogDlg& dialog, int button) { Do(dialog, [&] { dialog.OnCommand(button, HBN_RELEASED); }); }
    void ServoOn(CJogDlg& dialog) { Do(dialog, [&] { dialog.OnServoOn(); }); }
    // Closes as the close box does and waits for the closing writes (and their box).
    void Close(CJogDlg& dialog) { Do(dialog, [&] { dialog.reject(); }); }
};

TEST_F(OldJog, OpeningEntersJogAndClosingLeavesItAndPutsBackWhatItChanged)
{
    Sim().SetRegister(0x0600, 7);
    Sim().SetRegister(0x0C0D, 3);
    {
        CJogDlg dialog(Sys(), nullptr);
        Settle(dialog.Jobs());
        EXPECT_THAT(Requests(), ElementsAre("W7001=16", "R0600", "R0C0D", "W0C0D=1"));
        EXPECT_TRUE(dialog.m_controls.off->isChecked());
        Close(dialog);
    }
    EXPECT_THAT(Writes(), ElementsAre("W7001=32", "W0600=7", "W0C0D=3"));
}

// What closing puts back is read at opening with the link's usual tries: a
// reply lost to that read does not cost the putting back.
TEST_F(OldJog, AReplyLostToTheOpeningReadStillPutsTheRegisterBack)
{
    Sim().SetRegister(0x0600, 7);
    Sim().InjectFault({drivesim::Fault::NoReply, 1, 0x0600});
    {
        CJogDlg dialog(Sys(), nullptr);
        Settle(dialog.Jobs());
        Requests();
        Close(dialog);
    }
    EXPECT_THAT(Writes(), ElementsAre("W7001=32", "W0600=7", "W0C0D=0"));
}

TEST_F(OldJog, PressAndReleaseWriteSpeedThenCommandAndTheMotorFollows)
{
    CJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Requests();
    Press(dialog, kLeft);
    Advance(1000);
    EXPECT_DOUBLE_EQ(m_model->SpeedRpm(), -100);
    Release(dialog, kLeft);
    EXPECT_THAT(Writes(), ElementsAre("W0604=100", "W7001=4", "W0604=0", "W7001=4"));
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);

    dialog.m_controls.speed->setText(QStringLiteral("0"));
    Press(dialog, kRight);
    EXPECT_THAT(Writes(), ElementsAre("W0604=0", "W7001=8")) << "0 is a speed like any other";
    Close(dialog);
}

// The speed settles in the drive for 30 ms before its command, at the press and at the release.
TEST_F(OldJog, TheCommandFollowsItsSpeedAfterThirtyMilliseconds)
{
    CJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    TakeTimedRequests();
    Press(dialog, kLeft);
    Release(dialog, kLeft);
    const std::vector<TimedRequest> requests = TakeTimedRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].atMs - requests[0].atMs, 30) << requests[0].text << " then " << requests[1].text;
    EXPECT_EQ(requests[3].atMs - requests[2].atMs, 30) << requests[2].text << " then " << requests[3].text;
    Close(dialog);
}

// Typed speeds: digits only, within the speed parameter's range, never cut to
// 16 bits and never the speed from before.
struct SpeedCase {
    const char* text;
    const char* refusal;  // nullptr: written as the number
};

class OldJogSpeed : public OldJog, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(OldJogSpeed, ATypedSpeedIsWrittenAsItIsOrRefusedBeforeAnyRequest)
{
    const SpeedCase c = GetParam();
    CJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Requests();
    dialog.m_controls.speed->setText(QString::fromLatin1(c.text));
    ScopedPrompts prompts;
    if (c.refusal)
        prompts.Expect(KeyText(c.refusal), prompt::IDOK);
    Press(dialog, kRight);
    if (c.refusal) {
        EXPECT_THAT(Requests(), IsEmpty());
        EXPECT_EQ(dialog.m_controls.speed->selectedText(), QString::fromLatin1(c.text));
    } else {
        EXPECT_THAT(Writes(), ElementsAre("W0604=" + std::string(c.text), "W7001=8"));
        Release(dialog, kRight);
    }
    Close(dialog);
}

INSTANTIATE_TEST_SUITE_P(Texts, OldJogSpeed,
                         ::testing::Values(SpeedCase{"12a", "IDS_JogDlg_6"}, SpeedCase{"0", nullptr},
                                           SpeedCase{"65535", nullptr}, SpeedCase{"65536", "IDS_JogDlg_11"},
                                           SpeedCase{"70000", "IDS_JogDlg_11"},
                                           SpeedCase{"99999999999999999999", "IDS_JogDlg_11"},
                                           SpeedCase{"", "IDS_JogDlg_11"}));

TEST_F(OldJog, AFailedOpeningWritesOnlyTheLeaveCommandAtClosing)
{
    Sim().InjectFault({drivesim::Fault::Exception, 1, 0x7001, 4});
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_7"), prompt::IDOK);
    {
        CJogDlg dialog(Sys(), nullptr);
        Settle(dialog.Jobs());
        // On a busy machine the drive may take the refused entry only after the
        // link gave up on it; it belongs to the opening, not to the closing.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const drivesim::LoggedRequest& request : Sim().RequestLog())
                    if (request.address == 0x7001)
                        return true;
                return false;
            },
            10000));
        Requests();
        Do(dialog, [&] { dialog.accept(); });
    }
    EXPECT_THAT(Writes(), ElementsAre("W7001=32"));
}

TEST_F(OldJog, EnterAndEscapeNeitherCloseTheDialogNorPressAButton)
{
    CJogDlg dialog(Sys(), nullptr);
    dialog.show();
    Settle(dialog.Jobs());
    Requests();
    QTest::keyClick(dialog.m_controls.speed, Qt::Key_Return);
    QTest::keyClick(dialog.m_controls.speed, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_THAT(Requests(), IsEmpty());
    Close(dialog);
}

TEST_F(OldJog, AReleaseThatDoesNotReachTheDriveIsRetriedThenStopsWithServoOff)
{
    CJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Press(dialog, kLeft);
    Advance(500);
    ASSERT_NE(m_model->SpeedRpm(), 0);
    SilenceRegister(0x0604);
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_9"), prompt::IDOK);
    Release(dialog, kLeft);
    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "W0604=0"), 10) << "retried";
    EXPECT_EQ(requests.back(), "W7001=2") << "then the servo goes off";
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);
    EXPECT_FALSE(m_model->IsServoOn());
    EXPECT_TRUE(dialog.m_controls.off->isChecked());
    Sim().ClearFaults();
    Close(dialog);
}

TEST_F(OldJog, AStopThatCannotReachTheDriveIsReportedAndTriedAgainAtClosing)
{
    CJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Press(dialog, kRight);
    // The drive refuses the stop and the servo off; it still answers, so the link holds.
    Sim().InjectFault({drivesim::Fault::Exception, -1, 0x0604, 4});
    Sim().InjectFault({drivesim::Fault::Exception, -1, 0x7001, 4});
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_10"), prompt::IDOK);
    Release(dialog, kRight);
    EXPECT_TRUE(dialog.Controller().IsJogging()) << "the JOG still counts as running";
    AnswerAgain();
    Requests();
    Close(dialog);
    EXPECT_THAT(Writes(), ElementsAre("W0604=0", "W7001=8", "W7001=32", "W0600=0", "W0C0D=0"));
    EXPECT_FALSE(dialog.Controller().IsJogging());
}

TEST_F(OldJog, AWindowClosedDuringAJogStopsTheMotorFirst)
{
    {
        CJogDlg dialog(Sys(), nullptr);
        ServoOn(dialog);
        Press(dialog, kLeft);
        Requests();
        Close(dialog);  // the release never comes
    }
    EXPECT_THAT(Writes(), ElementsAre("W0604=0", "W7001=4", "W7001=32", "W0600=0", "W0C0D=0"));
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);
}

// Closing with the drive gone: the window still goes, after its writes, and
// one box names every write the drive did not confirm, in words.
TEST_F(OldJog, ClosingWithoutTheDriveNamesEveryUnconfirmedWriteInOneBox)
{
    Sim().SetRegister(0x0600, 7);
    CJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Press(dialog, kLeft);
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_14"), prompt::IDOK);
    Close(dialog);
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().contains(
        QStringLiteral("- set the JOG speed to 0 (0x0604 = 0)\n- switch the servo off (0x7001 = 2)\n"
                       "- leave JOG operation (0x7001 = 32)\n"
                       "- put back a parameter the window had changed (0x0600 = 7)\n"
                       "- put back a parameter the window had changed (0x0C0D = 0)")))
        << qPrintable(prompts.Texts().front());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    AnswerAgain();
}

// The connection lost: one box with what is known, the servo radios no longer
// claiming ON, and no advice to use the emergency stop (old drives have none).
struct LostCase {
    const char* name;
    bool jogging;
    bool driveAnswers;  // the servo-off write still reaches the drive
    std::vector<std::string> writes;
    const char* box;
    bool offShown;  // else neither radio is checked
};

class OldJogLost : public OldJog, public ::testing::WithParamInterface<LostCase> {};

TEST_P(OldJogLost, ALostConnectionStopsWhatRunsAndSaysWhatIsKnownInOneBox)
{
    const LostCase c = GetParam();
    CJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    if (c.jogging)
        Press(dialog, kLeft);
    Sys().m_bConnected = 0;  // the status poll saw the drive go
    if (!c.driveAnswers)
        Silence();
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText(c.box), prompt::IDOK);
    Do(dialog, [&] { dialog.OnTimer(); });
    EXPECT_EQ(prompts.Shown().size(), 1);
    // The machine's own switch at most: the program's emergency stop does not reach old drives.
    EXPECT_FALSE(prompts.Texts().front().contains(QStringLiteral("F4")));
    EXPECT_EQ(prompts.Texts().front().contains(QStringLiteral("emergency")), !c.driveAnswers);
    if (c.driveAnswers) {
        EXPECT_EQ(Writes(), c.writes);
    }
    EXPECT_FALSE(dialog.m_controls.on->isChecked());
    EXPECT_EQ(dialog.m_controls.off->isChecked(), c.offShown);
    EXPECT_EQ(dialog.Controller().IsJogging(), !c.driveAnswers) << "a stop nothing confirmed counts as running";
    AnswerAgain();
    Sys().m_bConnected = 1;
    Close(dialog);
}

INSTANTIATE_TEST_SUITE_P(
    Events, OldJogLost,
    ::testing::Values(LostCase{"JogStopped", true, true, {"W0604=0", "W7001=4"}, "IDS_JogDlg_12", true},
                      LostCase{"ServoSwitchedOff", false, true, {"W7001=2"}, "IDS_JogDlg_12", true},
                      LostCase{"NothingConfirmed", true, false, {}, "IDS_JogDlg_16", false}),
    [](const ::testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });

class OldJogLoss : public OldJog, public ::testing::WithParamInterface<JogLossCase> {};

TEST_P(OldJogLoss, IsToldOnceInOneBoxThatSaysWhatWasNotDone)
{
    const JogLossCase c = GetParam();
    CJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Press(dialog, kLeft);
    LanguageScope language(m_folder, QString::fromLatin1(c.language));
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_16"), prompt::IDOK);
    if (c.portLost)
        Sim().InjectFault({drivesim::Fault::LinkLost, 1});
    else
        Silence();
    const auto watchdog = [&] {
        Sys().m_bConnected = 0;  // the status poll saw the drive go
        Do(dialog, [&] { dialog.OnTimer(); });
    };
    if (c.pollFirst)
        watchdog();
    Release(dialog, kLeft);
    if (!c.pollFirst)
        watchdog();
    Close(dialog);
    ExpectOneLossBox(prompts, c);
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the window went";
}

INSTANTIATE_TEST_SUITE_P(
    Link, OldJogLoss,
    ::testing::Values(
        JogLossCase{"PortEnglish", "EnglishUS", true, false, "COM42 is gone (error 1006",
                    "- set the JOG speed to 0 (0x0604 = 0)\n- switch the servo off (0x7001 = 2)",
                    "stop the machine with its own emergency-stop switch", "JOG: link lost"},
        JogLossCase{"PortChinese", "ChineseS", true, false, "串口 COM42 已断开（错误 1006",
                    "- 将 JOG 速度设为 0 (0x0604 = 0)\n- 关闭伺服 (0x7001 = 2)", "机器自身的急停开关", "JOG：连接中断"},
        JogLossCase{"SilentPollFirst", "EnglishUS", false, true, "the drive no longer answers (error 1002",
                    "- set the JOG speed to 0 (0x0604 = 0)\n- switch the servo off (0x7001 = 2)",
                    "stop the machine with its own emergency-stop switch", "JOG: link lost"}),
    JogLossCaseName);

TEST_F(OldJog, AHoldButtonThatLosesTheMouseSendsItsRelease)
{
    CJogDlg dialog(Sys(), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ServoOn(dialog);
    Do(dialog, [&] { QTest::mousePress(dialog.m_btnJogLeft, Qt::LeftButton); });
    Advance(500);
    ASSERT_EQ(m_model->SpeedRpm(), -100);
    Requests();
    Do(dialog, [&] { dialog.m_btnJogLeft->setEnabled(false); });  // disabled while held: the mouse-up never comes
    EXPECT_THAT(Writes(), ElementsAre("W0604=0", "W7001=4"));
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);
    Close(dialog);
}

TEST_F(OldJog, ServoOnFailureShowsTheErrorAndOff)
{
    CJogDlg dialog(Sys(), nullptr);
    Settle(dialog.Jobs());
    Sim().InjectFault({drivesim::Fault::Exception, 1, 0x7001, 4});
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_3"), prompt::IDOK);
    dialog.m_controls.on->setChecked(true);
    ServoOn(dialog);
    EXPECT_TRUE(dialog.m_controls.off->isChecked());
    EXPECT_THAT(prompts.Captions(), ElementsAre(GetLangString(QStringLiteral("IDS_JogDlg_4"))));
    Close(dialog);
}

// Old drives refuse servo on (exception 4) while their emergency stop is
// engaged: the box names the stop instead of an error number, and the way to
// release it on an old drive (H0D05 in the parameter editor; F4 and the
// toolbar button are for new drives only).
TEST_F(OldJog, ServoOnRefusedByAnEngagedEmergencyStopNamesIt)
{
    CJogDlg dialog(Sys(), nullptr);
    Settle(dialog.Jobs());
    ASSERT_TRUE(CDriveIo(Sys()).Write(0x0D05, 1).ok);
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_JogDlg_15"), prompt::IDOK);
    dialog.m_controls.on->setChecked(true);
    ServoOn(dialog);
    EXPECT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("emergency stop")));
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("H0D05")));
    EXPECT_FALSE(prompts.Texts().front().contains(QStringLiteral("F4")));
    EXPECT_TRUE(dialog.m_controls.off->isChecked());
    EXPECT_FALSE(m_model->IsServoOn());
    ASSERT_TRUE(CDriveIo(Sys()).Write(0x0D05, 0).ok);
    Close(dialog);
}

// --- new drives -------------------------------------------------------------------------

class NewJog : public NewDriveTest {
protected:
    void Do(CNewJogDlg& dialog, const std::function<void()>& command)
    {
        command();
        Settle(dialog.Jobs());
    }
    void Press(CNewJogDlg& dialog, int button) { Do(dialog, [&] { dialog.OnCommand(button, HBN_PRESSED); }); }
    void Release(CNewJogDlg& dialog, int button) { Do(dialog, [&] { dialog.OnCommand(button, HBN_RELEASED); }); }
    // One tick of the 500 ms timer, and its request ended.
    void Tick(CNewJogDlg& dialog) { Do(dialog, [&] { dialog.OnTimer(); }); }
    void Close(CNewJogDlg& dialog) { Do(dialog, [&] { dialog.reject(); }); }
    void ServoOn(CNewJogDlg& dialog)
    {
        dialog.m_controls.on->setChecked(true);
        Do(dialog, [&] { dialog.OnServoOn(); });
        ASSERT_EQ(dialog.Controller().RunState(), CNewJogController::kServoOn);
    }
};

TEST_F(NewJog, OpeningSendsTheEntryWordAndClosingServoOff)
{
    {
        CNewJogDlg dialog(Sys(), nullptr);
        Settle(dialog.Jobs());
        EXPECT_THAT(Writes(), ElementsAre("W0D0B=128"));
        EXPECT_FALSE(dialog.IsTimerRunning()) << "nothing repeats before ON";
        Close(dialog);
    }
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=65"));
}

TEST_F(NewJog, AHeldButtonRepeatsItsWordEveryTickAndTheReleaseStopsAtOnce)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    TickByHand(&dialog);  // the test gives the ticks
    dialog.m_controls.speed->setText(QStringLiteral("150"));
    Requests();
    Press(dialog, kLeft);
    EXPECT_THAT(Writes(), ElementsAre("W4604=150"));
    for (int tick = 0; tick < 3; ++tick) {
        Tick(dialog);
        Advance(500);
    }
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=17", "W0D0B=17", "W0D0B=17"));
    EXPECT_DOUBLE_EQ(m_model->SpeedRpm(), -150);
    Release(dialog, kLeft);
    EXPECT_THAT(Writes(), ElementsAre("W4604=0", "W0D0B=1")) << "the stop word goes at once";
    Tick(dialog);
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=1"));
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);
    Close(dialog);
}

TEST_F(NewJog, TheCommandWordIsRepeatedEvery500MsWhileRunning)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Press(dialog, kRight);
    EXPECT_TRUE(dialog.IsTimerRunning());
    Requests();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1300);
    const qint64 elapsed = clock.elapsed();
    const std::vector<std::string> writes = Writes();
    // Two or three ticks in 1.3 s at 500 ms (the timer began before the wait; a loaded machine may take one late).
    EXPECT_GE(writes.size(), 1u);
    EXPECT_LE(writes.size(), size_t(elapsed / 500) + 1);
    for (const std::string& w : writes)
        EXPECT_EQ(w, "W0D0B=33");
    Release(dialog, kRight);
    Close(dialog);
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
    Settle(dialog.Jobs());
    ScopedPrompts prompts;
    if (c.refusal)
        prompts.Expect(KeyText(c.refusal), prompt::IDOK);
    dialog.m_controls.on->setChecked(true);
    Do(dialog, [&] { dialog.OnServoOn(); });
    EXPECT_EQ(dialog.IsTimerRunning(), c.refusal == nullptr);
    EXPECT_EQ(dialog.m_controls.off->isChecked(), c.refusal != nullptr);
    Close(dialog);
}

INSTANTIATE_TEST_SUITE_P(ModeWords, NewJogMode,
                         ::testing::Values(ModeCase{0x1000, nullptr}, ModeCase{0x1FFF, nullptr},
                                           ModeCase{0x0000, "IDS_NewJogDlg_8"}, ModeCase{0x2000, "IDS_NewJogDlg_9"},
                                           ModeCase{0x3000, "IDS_NewJogDlg_10"}));

// The drive's emergency stop engaged (the toolbar's button): the drive reports
// run state 0, so ON is refused with a box that names the emergency stop and
// the motor stays still; released, ON is accepted and the servo goes on.
TEST_F(NewJog, OnIsRefusedWhileTheDrivesEmergencyStopIsEngaged)
{
    CNewJogDlg dialog(Sys(), nullptr);
    Settle(dialog.Jobs());
    ASSERT_TRUE(CDriveIo(Sys()).Write(0x0D05, 1).ok);
    Requests();
    {
        ScopedPrompts prompts;
        prompts.Expect(KeyText("IDS_NewJogDlg_17"), prompt::IDOK);
        dialog.m_controls.on->setChecked(true);
        Do(dialog, [&] { dialog.OnServoOn(); });
        EXPECT_EQ(prompts.Shown().size(), 1);
        EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("emergency stop")));
    }
    EXPECT_TRUE(dialog.m_controls.off->isChecked());
    EXPECT_FALSE(dialog.IsTimerRunning());
    EXPECT_THAT(Writes(), IsEmpty()) << "no command word after a refused ON";
    EXPECT_FALSE(m_model->IsServoOn());

    ASSERT_TRUE(CDriveIo(Sys()).Write(0x0D05, 0).ok);
    Requests();
    ServoOn(dialog);
    Tick(dialog);
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=1"));
    EXPECT_TRUE(m_model->IsServoOn());
    Close(dialog);
}

class NewJogSpeed : public NewJog, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(NewJogSpeed, ATypedSpeedIsWrittenAsItIsOrRefusedBeforeAnyRequest)
{
    const SpeedCase c = GetParam();
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Requests();
    dialog.m_controls.speed->setText(QString::fromLatin1(c.text));
    ScopedPrompts prompts;
    if (c.refusal)
        prompts.Expect(KeyText(c.refusal), prompt::IDOK);
    Press(dialog, kLeft);
    if (c.refusal)
        EXPECT_THAT(Requests(), IsEmpty());
    else
        EXPECT_THAT(Writes(), ElementsAre("W4604=" + std::string(c.text)));
    Release(dialog, kLeft);
    Close(dialog);
}

INSTANTIATE_TEST_SUITE_P(Texts, NewJogSpeed,
                         ::testing::Values(SpeedCase{"15a", "IDS_NewJogDlg_2"}, SpeedCase{"150", nullptr},
                                           SpeedCase{"65535", nullptr}, SpeedCase{"65536", "IDS_NewJogDlg_14"},
                                           SpeedCase{"70000", "IDS_NewJogDlg_14"},
                                           SpeedCase{"99999999999999999999", "IDS_NewJogDlg_14"},
                                           SpeedCase{"", "IDS_NewJogDlg_11"}));

// With the parameter table loaded, the speed parameter's own range decides.
TEST_F(NewJog, TheSpeedParameterOfTheTableGivesTheRange)
{
    Sys().m_arrParams.append(TestParam("H4604", 0, 6000, 100));
    const JogSpeedRange range = JogSpeedRangeOf(Sys(), QStringLiteral("H4604"));
    EXPECT_EQ(range.lower, 0);
    EXPECT_EQ(range.upper, 6000);
    EXPECT_EQ(JogSpeedFromText(QStringLiteral("6000"), range), 6000u);
    EXPECT_FALSE(JogSpeedFromText(QStringLiteral("6001"), range));
}

TEST_F(NewJog, AButtonWhileOffIsRefusedAndWritesNothing)
{
    CNewJogDlg dialog(Sys(), nullptr);
    Settle(dialog.Jobs());
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewJogDlg_1"), prompt::IDOK);
    Press(dialog, kLeft);
    Release(dialog, kLeft);
    EXPECT_THAT(Requests(), IsEmpty());
    Close(dialog);
}

TEST_F(NewJog, OffAfterOnSendsServoOffAtOnceAndOnEveryTick)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    TickByHand(&dialog);  // the test gives the ticks
    Requests();
    dialog.m_controls.off->setChecked(true);
    Do(dialog, [&] { dialog.OnServoOff(); });
    Tick(dialog);
    Tick(dialog);
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=65", "W0D0B=65", "W0D0B=65"));
    Close(dialog);
}

TEST_F(NewJog, AFailedReleaseSwitchesTheServoOffAndSaysSo)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    TickByHand(&dialog);  // the test gives the ticks
    Press(dialog, kLeft);
    Tick(dialog);
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x4604, 4});
    Sim().InjectFault({drivesim::Fault::Exception, 1, 0x0D0B, 4});  // the stop word: exception 4 ends its tries
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewJogDlg_12"), prompt::IDOK);
    Release(dialog, kLeft);
    EXPECT_EQ(Writes().back(), "W0D0B=65");
    EXPECT_EQ(dialog.Controller().RunState(), CNewJogController::kServoOff);
    Advance(500);
    EXPECT_FALSE(m_model->IsServoOn());
    Tick(dialog);
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=65")) << "no tick sends the JOG word again";
    Close(dialog);
}

// F4 while a JOG runs: the drive's emergency stop switches its servo off and
// refuses the JOG word (exception 4). The word is tried once, not ten times;
// the window shows OFF and names the stop, with the way to release it, in one
// box, whether a tick or the release meets the refusal first. Nothing else is
// said: neither a stop that "did not reach the drive" nor a second box at
// the release; a press is refused as with the servo off, and the ticks send
// servo off.
class NewJogUnderStop : public NewJog, public ::testing::WithParamInterface<bool> {};

TEST_P(NewJogUnderStop, TheEngagedStopEndsTheJogAndIsNamedOnce)
{
    const bool tickFirst = GetParam();
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    TickByHand(&dialog);  // the test gives the ticks
    Press(dialog, kLeft);
    Tick(dialog);
    ASSERT_TRUE(CDriveIo(Sys()).Write(0x0D05, 1).ok);  // F4
    Requests();
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("The drive has switched the servo off and stopped any JOG: its emergency stop is "
                                      "engaged.\nRelease the emergency stop (with the emergency-stop button of the "
                                      "toolbar or F4), then switch the servo on again."),
                       prompt::IDOK);
        if (tickFirst) {
            Tick(dialog);
            EXPECT_THAT(Requests(), ElementsAre("W0D0B=17", "R0D05", "R3209"));
            EXPECT_TRUE(dialog.m_controls.off->isChecked()) << "OFF shows before the release";
            Release(dialog, kLeft);
            EXPECT_THAT(Requests(), IsEmpty()) << "nothing to stop: the drive's stop holds the motor";
        } else {
            Release(dialog, kLeft);
            EXPECT_THAT(Requests(), ElementsAre("W4604=0", "W0D0B=1", "R0D05", "R3209"));
        }
        EXPECT_EQ(prompts.Shown().size(), 1);
    }
    EXPECT_TRUE(dialog.m_controls.off->isChecked());
    EXPECT_FALSE(dialog.m_controls.on->isChecked());
    EXPECT_EQ(dialog.Controller().RunState(), CNewJogController::kServoOff);
    {
        ScopedPrompts prompts;
        prompts.Expect(KeyText("IDS_NewJogDlg_1"), prompt::IDOK);
        Press(dialog, kLeft);
        Release(dialog, kLeft);
        Tick(dialog);
        EXPECT_EQ(prompts.Shown().size(), 1);
    }
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=65"));
    EXPECT_FALSE(m_model->IsServoOn());
    ASSERT_TRUE(CDriveIo(Sys()).Write(0x0D05, 0).ok);
    Close(dialog);
}

INSTANTIATE_TEST_SUITE_P(Refused, NewJogUnderStop, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AtATick" : "AtTheRelease");
                         });

TEST_F(NewJog, ALostConnectionEndsTheTicksAndTellsTheDriveToStopInOneBox)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Press(dialog, kRight);
    Tick(dialog);
    Sys().m_bConnected = 0;
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewJogDlg_6"), prompt::IDOK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsTimerRunning(); }, 4 * 500));
    Settle(dialog.Jobs());
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=65"));
    EXPECT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(dialog.m_controls.off->isChecked());
    EXPECT_EQ(dialog.Controller().RunState(), CNewJogController::kServoOff);
    Sys().m_bConnected = 1;
    Close(dialog);
}

// The drive is out of reach: the advice is what the user can do without it.
TEST_F(NewJog, ALostConnectionWhoseStopTheDriveMissesAdvisesWhatTheUserCanDo)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Press(dialog, kRight);
    Tick(dialog);
    Sys().m_bConnected = 0;
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewJogDlg_18"), prompt::IDOK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsTimerRunning(); }, 4 * 500));
    Settle(dialog.Jobs());
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_THAT(prompts.Texts().first().toStdString(),
                HasSubstr("switch the drive off or stop the machine with its own emergency-stop switch"));
    EXPECT_THAT(prompts.Texts().first().toStdString(), Not(HasSubstr("emergency stop or")));
    AnswerAgain();
    Sys().m_bConnected = 1;
    Close(dialog);
}

class NewJogLoss : public NewJog, public ::testing::WithParamInterface<JogLossCase> {};

TEST_P(NewJogLoss, IsToldOnceInOneBoxThatSaysWhatWasNotDone)
{
    const JogLossCase c = GetParam();
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    TickByHand(&dialog);  // the test gives the ticks
    Press(dialog, kRight);
    Tick(dialog);
    LanguageScope language(m_folder, QString::fromLatin1(c.language));
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewJogDlg_18"), prompt::IDOK);
    if (c.portLost)
        Sim().InjectFault({drivesim::Fault::LinkLost, 1});
    else
        Silence();
    const auto watchdog = [&] {
        Sys().m_bConnected = 0;  // the status poll saw the drive go
        Tick(dialog);
    };
    if (c.pollFirst)
        watchdog();
    Release(dialog, kRight);
    if (!c.pollFirst)
        watchdog();
    Tick(dialog);
    Close(dialog);
    ExpectOneLossBox(prompts, c);
    EXPECT_TRUE(dialog.m_controls.off->isChecked());
}

INSTANTIATE_TEST_SUITE_P(
    Link, NewJogLoss,
    ::testing::Values(
        JogLossCase{"PortEnglish", "EnglishUS", true, false, "COM42 is gone (error 1006",
                    "- set the JOG speed to 0 (0x4604 = 0)\n- stop the JOG (0x0D0B = 1)\n"
                    "- switch the servo off (0x0D0B = 65)",
                    "stop the machine with its own emergency-stop switch", "JOG: link lost"},
        JogLossCase{"PortChinese", "ChineseT", true, false, "串列埠 COM42 已斷開（錯誤 1006",
                    "- 將 JOG 速度設為 0 (0x4604 = 0)\n- 停止 JOG (0x0D0B = 1)\n- 關閉伺服 (0x0D0B = 65)",
                    "機器本身的緊急停止開關", "JOG：連接中斷"},
        JogLossCase{"SilentPollFirst", "EnglishUS", false, true, "the drive no longer answers (error 1002",
                    "- switch the servo off (0x0D0B = 65)", "stop the machine with its own emergency-stop switch",
                    "JOG: link lost"}),
    JogLossCaseName);

TEST_F(NewJog, AWindowClosedDuringAJogSendsServoOffAndTheMotorStops)
{
    {
        CNewJogDlg dialog(Sys(), nullptr);
        ServoOn(dialog);
    TickByHand(&dialog);  // the test gives the ticks
        Press(dialog, kRight);
        Tick(dialog);
        Advance(300);
        ASSERT_GT(m_model->SpeedRpm(), 0);
        Requests();
        Close(dialog);  // the release never comes
        EXPECT_FALSE(dialog.IsTimerRunning());
    }
    EXPECT_THAT(Writes(), ElementsAre("W0D0B=65"));
    Advance(1000);
    EXPECT_EQ(m_model->SpeedRpm(), 0);
}

TEST_F(NewJog, AServoOffTheDriveDoesNotConfirmAtClosingIsReportedAndTheWindowGoes)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    Press(dialog, kRight);
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewJogDlg_16"), prompt::IDOK);
    Close(dialog);
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("- switch the servo off (0x0D0B = 65)")));
    AnswerAgain();
}

TEST_F(NewJog, TheDriveStopsByItselfWhenTheCommandWordStaysAway)
{
    CNewJogDlg dialog(Sys(), nullptr);
    ServoOn(dialog);
    TickByHand(&dialog);  // the test gives the ticks
    Press(dialog, kLeft);
    Tick(dialog);
    Advance(500);
    ASSERT_NE(m_model->SpeedRpm(), 0);
    Advance(drivesim::TuningModel::kCommandWatchdogMs + 500);
    CDriveIo(Sys()).Read(0x3000);  // any request lets the drive look at the time
    EXPECT_FALSE(m_model->IsServoOn());
    Close(dialog);
}

}  // namespace
