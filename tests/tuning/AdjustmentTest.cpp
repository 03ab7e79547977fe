// The gain adjustment window against the simulated drive: the monitor's rows
// per cycle of the drive's test run, its failure row, its refusals, the
// estimates and the register-bound settings.
#include "tests/tuning/TuningFixture.h"

#include "shell/core/DriveJobQueue.h"

#include "controls/EditAdjust.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/ListCells.h"
#include "controls/RegisterComboBox.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/LinkErrorWords.h"
#include "shell/core/SysParam.h"
#include "tests/support/ScriptedPrompts.h"
#include "tuning/AdjustmentDlg.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>

namespace {

using ::testing::ElementsAre;

class GainAdjustment : public NewDriveTest {
protected:
    // The drive's test run running continuous moves.
    void StartTestRun()
    {
        Sim().SetRegister(0x2F16, 1);
        Sim().SetRegister(0x2F17, 1);
    }
    // Lets cycles of the test run pass until the dialog has rows rows, or the
    // monitor has stopped by itself.
    bool WaitForRows(CAdjustmentDlg& dialog, int rows)
    {
        for (int i = 0; i < 200 && dialog.m_listMonitor->rowCount() < rows; ++i) {
            Advance(100);
            QTest::qWait(5);
        }
        return dialog.m_listMonitor->rowCount() >= rows;
    }
    static QStringList Row(CAdjustmentDlg& dialog, int row)
    {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << dialog.m_listMonitor->GetItemText(row, c);
        return cells;
    }
    // Waits until the command under way (or the opening read) has ended and shown its results.
    static bool CommandDone(CAdjustmentDlg& dialog)
    {
        return QTest::qWaitFor([&] { return !dialog.IsCommandRunning(); }, 10000);
    }
    // Presses the monitor button and waits until the start's reads have answered.
    static void PressMonitor(CAdjustmentDlg& dialog)
    {
        dialog.OnBntMonitorStar();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.m_btnMonitor->isEnabled(); }, 10000));
    }
    // The window has gone (hidden) after its closing.
    static bool Closed(CAdjustmentDlg& dialog)
    {
        return QTest::qWaitFor([&] { return !dialog.isVisible(); }, kSettleBoundMs);
    }
    // An open window whose opening read has ended; the requests so far taken.
    std::unique_ptr<CAdjustmentDlg> Open()
    {
        auto dialog = std::make_unique<CAdjustmentDlg>(Sys(), nullptr);
        EXPECT_TRUE(CommandDone(*dialog));
        Requests();
        return dialog;
    }
};

TEST_F(GainAdjustment, OpeningReadsEveryBoundControlInOrder)
{
    Sim().SetRegister(0x0901, 17);
    Sim().SetRegister(0x0902, 2);
    CAdjustmentDlg dialog(Sys(), nullptr);
    ASSERT_TRUE(CommandDone(dialog));
    EXPECT_THAT(Requests(), ElementsAre("R0901", "R0900", "R0903", "R080F", "R0902", "R090D", "R090C", "R090E",
                                        "R0910", "R090F", "R0911"));
    EXPECT_EQ(dialog.m_editRigidity->text(), QStringLiteral("17"));
    EXPECT_EQ(dialog.m_comboAdaptiveMode->currentIndex(), 2);
    QCoreApplication::processEvents();  // the rigidity notice is posted
    EXPECT_EQ(dialog.m_barRigidity->GetPos(), 17);
    EXPECT_FALSE(GetDlgItem(&dialog, CAdjustmentDlg::IDC_GRAVITY_SET)->isEnabled());
}

TEST_F(GainAdjustment, TheRefreshShowsTheEstimatesTheDriveFinds)
{
    Sim().SetRegister(0x0902, 1);  // one adaptive notch
    Sim().SetRegister(0x0903, 2);  // online identification
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    Advance(60000);
    QSignalSpy refreshed(&dialog, &CAdjustmentDlg::Refreshed);
    dialog.OnTimer();
    ASSERT_TRUE(refreshed.wait(10000));
    // One try each, in the order of the display table; the three estimates
    // without a register are not read.
    EXPECT_THAT(Requests(), ElementsAre("R080F", "R0918", "R0912", "R0913", "R0914", "R0915", "R0916", "R0917"));
    const auto shown = [&](int id) { return GetWindowText(GetDlgItem(&dialog, id)); };
    EXPECT_EQ(shown(CAdjustmentDlg::IDC_RESONANCE), QString::number(drivesim::TuningModel::kResonanceHz));
    EXPECT_EQ(shown(CAdjustmentDlg::IDC_NOTCH3_FREQ), QString::number(drivesim::TuningModel::kResonanceHz));
    EXPECT_EQ(shown(CAdjustmentDlg::IDC_NOTCH4_FREQ), QStringLiteral("4000"));
    EXPECT_NEAR(shown(CAdjustmentDlg::IDC_INERTIA_EST).toInt(), 385, 2) << "the estimate approaches the load";
}

TEST_F(GainAdjustment, TheMonitorAddsARowPerCycleAndStopsAfterTheCount)
{
    StartTestRun();
    Sim().SetRegister(0x2F22, 7);  // a cycle number already there gives the first row
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    dialog.m_editRunCount->setText(QStringLiteral("3"));
    PressMonitor(dialog);
    EXPECT_EQ(Reg(0x2F23), 3) << "the count goes to the drive";
    EXPECT_TRUE(dialog.IsMonitoring());
    EXPECT_TRUE(Sys().HoldsBusy(CSysSharedFlags::kBusyGainMonitor)) << "the status poll pauses";
    EXPECT_FALSE(dialog.m_editRunCount->isEnabled());
    ASSERT_TRUE(WaitForRows(dialog, 3));
    QTest::qWait(20);
    EXPECT_EQ(dialog.m_listMonitor->rowCount(), 3);
    EXPECT_EQ(Row(dialog, 0).first(), QStringLiteral("1"));
    EXPECT_EQ(Row(dialog, 2).first(), QStringLiteral("3"));
    // The drive's positioning time for rigidity 12: 40 + 1200 / 14 ms, plus its cycle's jitter.
    EXPECT_GE(Row(dialog, 2)[1].toInt(), 125);
    EXPECT_LE(Row(dialog, 2)[1].toInt(), 129);
    EXPECT_FALSE(dialog.IsMonitoring());
    EXPECT_EQ(Sys().m_bBusy, 0);
    EXPECT_TRUE(dialog.m_editRunCount->isEnabled());
}

TEST_F(GainAdjustment, FiveCyclesWhoseResultsCannotBeReadGiveTheFailureRow)
{
    StartTestRun();
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    dialog.m_editRunCount->setText(QStringLiteral("20"));
    Sim().InjectFault({drivesim::Fault::Exception, -1, 0x2F25, 2});
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_AdjustmentDlg_19"), prompt::IDOK);
    PressMonitor(dialog);
    ASSERT_TRUE(WaitForRows(dialog, 1));
    QTest::qWait(20);
    EXPECT_EQ(dialog.m_listMonitor->rowCount(), 1) << "one row, with the values at hand";
    // Five new cycles were read, each failing at its second result, before the thread gave up.
    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "R2F25"), 5);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "R2F24"), 5);
    EXPECT_THAT(prompts.Captions(), ElementsAre(GetLangString(QStringLiteral("IDS_AdjustmentDlg_20"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Sys().HoldsBusy(CSysSharedFlags::kBusyGainMonitor); }, 10000))
        << "the thread has ended: the status poll reads again";
    EXPECT_TRUE(dialog.IsMonitoring()) << "the button still offers stop";
    EXPECT_EQ(dialog.m_btnMonitor->text(), GetLangString(QStringLiteral("IDS_AdjustmentDlg_60")));
    dialog.OnBntMonitorStar();
    EXPECT_FALSE(dialog.IsMonitoring());
    Sim().ClearFaults();
}

// Four cycles in a row whose results cannot be read, then one that can: the
// failures do not add up to the limit, and the fifth cycle gives a plain row.
TEST_F(GainAdjustment, FourFailedCyclesDoNotStopTheMonitor)
{
    StartTestRun();
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    dialog.m_editRunCount->setText(QStringLiteral("20"));
    Sim().InjectFault({drivesim::Fault::Exception, 4, 0x2F25, 2});
    ScopedPrompts prompts;  // no box
    PressMonitor(dialog);
    ASSERT_TRUE(WaitForRows(dialog, 1));
    EXPECT_TRUE(dialog.IsMonitoring());
    EXPECT_EQ(Row(dialog, 0).first(), QStringLiteral("1"));
    dialog.OnBntMonitorStar();
}

TEST_F(GainAdjustment, TheMonitorEndsByItselfWhenTheTestRunStops)
{
    StartTestRun();
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    dialog.m_editRunCount->setText(QStringLiteral("50"));
    PressMonitor(dialog);
    ASSERT_TRUE(WaitForRows(dialog, 1));
    Sim().SetRegister(0x2F17, 0);
    for (int i = 0; i < 200 && dialog.IsMonitoring(); ++i)
        QTest::qWait(5);
    EXPECT_FALSE(dialog.IsMonitoring());
    EXPECT_EQ(Sys().m_bBusy, 0);
}

// A drive that dies while the monitor watches: after three passes whose
// test-run registers could not be read the monitor ends with one box, and its
// claim goes, so the status poll reads the drive again.
TEST_F(GainAdjustment, ADriveThatFallsSilentEndsTheMonitorWithABox)
{
    StartTestRun();
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    dialog.show();
    dialog.m_editRunCount->setText(QStringLiteral("50"));
    PressMonitor(dialog);
    ASSERT_TRUE(WaitForRows(dialog, 1));
    ASSERT_TRUE(Sys().HoldsBusy(CSysSharedFlags::kBusyGainMonitor));
    ScopedPrompts prompts;  // the refresh's reads fail without a word
    const unsigned long timeout = drivelink::kTimeout;
    prompts.Expect(LangFormat("IDS_AdjustmentDlg_62", 3, timeout, qUtf8Printable(LinkErrorWords(timeout))),
                   prompt::IDOK);
    Silence();
    // Three passes of ten tries of 0x2F17 each.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsMonitoring(); }, kSettleBoundMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.Shown().size() >= 1; }, 10000));
    EXPECT_THAT(prompts.Captions(), ElementsAre(GetLangString(QStringLiteral("IDS_AdjustmentDlg_63"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Sys().HoldsBusy(CSysSharedFlags::kBusyGainMonitor); }, 10000));
    EXPECT_EQ(dialog.m_btnMonitor->text(), GetLangString(QStringLiteral("IDS_AdjustmentDlg_61")));
    EXPECT_TRUE(dialog.m_editRunCount->isEnabled());
    dialog.close();
    EXPECT_TRUE(Closed(dialog)) << "nothing holds the window any more";
    AnswerAgain();
}

struct Refusal {
    const char* count;
    uint16_t command;  // 0x2F17
    const char* key;
};

class GainMonitorRefusal : public GainAdjustment, public ::testing::WithParamInterface<Refusal> {};

TEST_P(GainMonitorRefusal, NothingStartsAndNothingIsWritten)
{
    const Refusal c = GetParam();
    Sim().SetRegister(0x2F16, 1);
    Sim().SetRegister(0x2F17, c.command);
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    dialog.show();  // a hidden window shows no box
    dialog.m_editRunCount->setText(QString::fromLatin1(c.count));
    ScopedPrompts prompts;
    prompts.Expect(KeyText(c.key), prompt::IDOK);
    PressMonitor(dialog);
    EXPECT_FALSE(dialog.IsMonitoring());
    EXPECT_TRUE(Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Starts, GainMonitorRefusal,
                         ::testing::Values(Refusal{"0", 1, "IDS_AdjustmentDlg_55"}, Refusal{"", 1, "IDS_AdjustmentDlg_55"},
                                           Refusal{"3x", 1, "IDS_AdjustmentDlg_55"},  // never 3 cycles
                                           Refusal{"1O", 1, "IDS_AdjustmentDlg_55"},
                                           Refusal{"3", 0, "IDS_AdjustmentDlg_59"}));

TEST_F(GainAdjustment, ACloseWhileMonitoringIsRefusedAndTheEstimatesGoOnRefreshing)
{
    StartTestRun();
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    dialog.show();
    dialog.m_editRunCount->setText(QStringLiteral("50"));
    PressMonitor(dialog);
    ScopedPrompts prompts;
    // Closed on its own: what to do, under the window's title. Asked by a
    // command of the main frame (Exit): which window stays, what to press in
    // it, and the command again, under the command's title.
    const QString forExit = QStringLiteral("The window \"Gain adjustment\" is monitoring the test run and stays open, "
                                           "so nothing was closed. Press \"Stop monitoring\" in it, then choose Exit again.");
    prompts.Expect(KeyText("IDS_AdjustmentDlg_21"), prompt::IDOK).Expect(forExit, prompt::IDOK);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.IsRefreshing());
    // The main frame asks before it closes any window, and meets the same refusal.
    EXPECT_THAT(CWindowsAtWork::Windows(), ::testing::Contains(&dialog));
    CWindowsAtWork::SetCommand(QStringLiteral("Exit"));
    EXPECT_FALSE(CWindowsAtWork::AskToClose(&dialog));
    CWindowsAtWork::EndAsking();
    EXPECT_EQ(prompts.Texts(), (QStringList{KeyText("IDS_AdjustmentDlg_21"), forExit}));
    EXPECT_EQ(prompts.Captions(), (QStringList{QStringLiteral("Gain adjustment"), QStringLiteral("Exit")}));
    EXPECT_TRUE(CWindowsAtWork::Command().isEmpty()) << "the round ended";
    dialog.OnBntMonitorStar();
    EXPECT_TRUE(CWindowsAtWork::AskToClose(&dialog));
    CWindowsAtWork::EndAsking();
    dialog.close();
    EXPECT_FALSE(dialog.IsRefreshing());
    EXPECT_TRUE(Closed(dialog));
}

// Closing while a write waits for a drive that has fallen silent: the window
// is closing (Exit and Disconnect wait for it) until the request in progress
// has ended; the registers after it are not sent and no box is shown.
TEST_F(GainAdjustment, ClosingDuringAWriteEndsItAfterTheRequestInProgress)
{
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    TickByHand(&dialog);  // no refresh meanwhile
    dialog.show();
    Silence();
    ScopedPrompts prompts;  // none: the window goes
    dialog.OnWriteVibrationParams();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Sim().RequestLog().empty(); }, 10000));
    dialog.close();
    EXPECT_TRUE(CWindowsAtWork::IsClosing(&dialog));
    EXPECT_TRUE(dialog.isVisible()) << "a request is in progress";
    EXPECT_TRUE(Closed(dialog));
    EXPECT_FALSE(CWindowsAtWork::IsClosing(&dialog));
    const std::vector<std::string> writes = Writes();
    EXPECT_FALSE(writes.empty());
    EXPECT_LT(writes.size(), size_t(kUserTries.count)) << "the tries ended at the close";
    for (const std::string& w : writes)
        EXPECT_EQ(w.rfind("W0902=", 0), 0u) << w << ": only the first register was sent";
    AnswerAgain();
}

// The write buttons send their group in the window's order; the read
// buttons read it in theirs.
TEST_F(GainAdjustment, EachGroupIsReadAndWrittenInItsOrder)
{
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    const char* notchTexts[2][3] = {{"1200", "5", "10"}, {"2500", "3", "20"}};  // frequency, width, depth
    for (int n = 0; n < 2; ++n)
        for (int k = 0; k < 3; ++k)
            dialog.m_editNotch[n][k]->setText(QString::fromLatin1(notchTexts[n][k]));
    dialog.m_comboAdaptiveMode->setCurrentIndex(3);
    dialog.m_comboOnlineMode->setCurrentIndex(1);
    dialog.m_comboTuningMode->setCurrentIndex(1);
    dialog.m_editInertia->setText(QStringLiteral("250"));
    dialog.m_editRigidity->setText(QStringLiteral("17"));
    const struct {
        const char* name;
        void (CAdjustmentDlg::*press)();
        std::vector<std::string> requests;
    } rows[] = {
        {"notch write", &CAdjustmentDlg::OnWriteVibrationParams,
         {"W0902=3", "W090C=1200", "W090D=5", "W090E=10", "W090F=2500", "W0910=3", "W0911=20"}},
        {"notch read", &CAdjustmentDlg::OnReadVibrationParams,
         {"R0902", "R090D", "R090C", "R090E", "R0910", "R090F", "R0911"}},
        {"load write", &CAdjustmentDlg::OnWriteLoadParams, {"W080F=250", "W0903=1"}},
        {"load read", &CAdjustmentDlg::OnReadLoadParams, {"R0903", "R080F"}},
        {"tuning mode write", &CAdjustmentDlg::OnWriteTuningMode, {"W0900=1"}},
        {"tuning mode read", &CAdjustmentDlg::OnReadTuningMode, {"R0900"}},
        {"rigidity write", &CAdjustmentDlg::OnWriteRigidity, {"W0901=17"}},
        {"rigidity read", &CAdjustmentDlg::OnReadRigidity, {"R0901"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        (dialog.*row.press)();
        ASSERT_TRUE(CommandDone(dialog));
        EXPECT_EQ(Requests(), row.requests);
    }
}

// A typed text the window refuses gets its own message only: the writes
// before it go out, nothing is sent for it or after it, and no message says
// that a write failed.
struct Refused {
    const char* name;
    int notch, field;      // the edit: m_editNotch[notch][field], or -1: the rigidity
    const char* text;
    const char* shownAfter;
    std::vector<std::string> writes;
};

class GainRefusedText : public GainAdjustment, public ::testing::WithParamInterface<Refused> {};

TEST_P(GainRefusedText, ShowsOnlyItsOwnMessage)
{
    const Refused& c = GetParam();
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    dialog.show();
    CEditAdjust* edit = c.notch < 0 ? dialog.m_editRigidity : dialog.m_editNotch[c.notch][c.field];
    edit->setText(QString::fromLatin1(c.text));
    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    if (c.notch < 0)
        dialog.OnWriteRigidity();
    else
        dialog.OnWriteVibrationParams();
    ASSERT_TRUE(CommandDone(dialog));
    EXPECT_EQ(Writes(), c.writes);
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.shownAfter));
    ASSERT_EQ(prompts.Texts().size(), 1) << qPrintable(prompts.Texts().join(" | "));
    for (const char* key : {"IDS_AdjustmentDlg_40", "IDS_AdjustmentDlg_50"})
        EXPECT_NE(prompts.Texts().first(), GetLangString(QString::fromLatin1(key)));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GainRefusedText,
    ::testing::Values(Refused{"RigidityLetters", -1, 0, "abc", "abc", {}},
                      Refused{"NotchFrequencyBelowRange", 0, 0, "20", "50", {"W0902=0"}},
                      Refused{"NotchWidthDecimal", 0, 1, "2.5", "2", {"W0902=0", "W090C=4000"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GainAdjustment, AModeTheDriveHoldsWithoutAnEntryIsShownAsUnknownAndWrittenBackUnchanged)
{
    Sim().SetRegister(0x0902, 7);
    const std::unique_ptr<CAdjustmentDlg> open = Open();
    CAdjustmentDlg& dialog = *open;
    EXPECT_EQ(dialog.m_comboAdaptiveMode->currentIndex(), -1);
    EXPECT_EQ(dialog.m_comboAdaptiveMode->placeholderText(), LangFormat("IDS_RegisterComboBox_1", 7));
    Requests();
    ASSERT_TRUE(dialog.m_comboAdaptiveMode->WriteRegister());
    EXPECT_THAT(Writes(), ElementsAre("W0902=7"));
}

TEST_F(GainAdjustment, WithoutADriveTheFirstReadFailsWithItsMessage)
{
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_AdjustmentDlg_22"), prompt::IDOK);
    CAdjustmentDlg dialog(Sys(), nullptr);
    dialog.show();
    ASSERT_TRUE(CommandDone(dialog));
    EXPECT_EQ(prompts.Texts().size(), 1);
    AnswerAgain();
}

}  // namespace
