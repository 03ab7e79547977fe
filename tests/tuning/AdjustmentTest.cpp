// The gain adjustment window against the simulated drive: the monitor's rows
// per cycle of the drive's test run, its failure row, its refusals, the
// estimates and the register-bound settings.
#include "tests/tuning/TuningFixture.h"

#include "controls/EditAdjust.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/ListCells.h"
#include "controls/RegisterComboBox.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/support/ScriptedPrompts.h"
#include "tuning/AdjustmentDlg.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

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
};

TEST_F(GainAdjustment, OpeningReadsEveryBoundControlInOrder)
{
    Sim().SetRegister(0x0901, 17);
    Sim().SetRegister(0x0902, 2);
    CAdjustmentDlg dialog(Sys(), nullptr);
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
    CAdjustmentDlg dialog(Sys(), nullptr);
    Advance(60000);
    dialog.OnTimer();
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
    CAdjustmentDlg dialog(Sys(), nullptr);
    dialog.m_editRunCount->setText(QStringLiteral("3"));
    dialog.OnBntMonitorStar();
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
    CAdjustmentDlg dialog(Sys(), nullptr);
    dialog.m_editRunCount->setText(QStringLiteral("20"));
    Sim().InjectFault({drivesim::Fault::Exception, -1, 0x2F25, 2});
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_AdjustmentDlg_19"), prompt::IDOK);
    dialog.OnBntMonitorStar();
    ASSERT_TRUE(WaitForRows(dialog, 1));
    QTest::qWait(20);
    EXPECT_EQ(dialog.m_listMonitor->rowCount(), 1) << "one row, with the values at hand";
    EXPECT_THAT(prompts.Captions(), ElementsAre(GetLangString(QStringLiteral("IDS_AdjustmentDlg_20"))));
    EXPECT_TRUE(dialog.IsMonitoring()) << "the button still offers stop";
    EXPECT_EQ(dialog.m_btnMonitor->text(), GetLangString(QStringLiteral("IDS_AdjustmentDlg_60")));
    dialog.OnBntMonitorStar();
    EXPECT_FALSE(dialog.IsMonitoring());
    Sim().ClearFaults();
}

TEST_F(GainAdjustment, TheMonitorEndsByItselfWhenTheTestRunStops)
{
    StartTestRun();
    CAdjustmentDlg dialog(Sys(), nullptr);
    dialog.m_editRunCount->setText(QStringLiteral("50"));
    dialog.OnBntMonitorStar();
    ASSERT_TRUE(WaitForRows(dialog, 1));
    Sim().SetRegister(0x2F17, 0);
    for (int i = 0; i < 200 && dialog.IsMonitoring(); ++i)
        QTest::qWait(5);
    EXPECT_FALSE(dialog.IsMonitoring());
    EXPECT_EQ(Sys().m_bBusy, 0);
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
    CAdjustmentDlg dialog(Sys(), nullptr);
    dialog.m_editRunCount->setText(QString::fromLatin1(c.count));
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText(c.key), prompt::IDOK);
    dialog.OnBntMonitorStar();
    EXPECT_FALSE(dialog.IsMonitoring());
    EXPECT_TRUE(Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Starts, GainMonitorRefusal,
                         ::testing::Values(Refusal{"0", 1, "IDS_AdjustmentDlg_55"}, Refusal{"", 1, "IDS_AdjustmentDlg_55"},
                                           Refusal{"3", 0, "IDS_AdjustmentDlg_59"}));

TEST_F(GainAdjustment, ACloseWhileMonitoringIsRefusedAndTheEstimatesGoOnRefreshing)
{
    StartTestRun();
    CAdjustmentDlg dialog(Sys(), nullptr);
    dialog.show();
    dialog.m_editRunCount->setText(QStringLiteral("50"));
    dialog.OnBntMonitorStar();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_AdjustmentDlg_21"), prompt::IDOK);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.IsRefreshing());
    dialog.OnBntMonitorStar();
    EXPECT_TRUE(dialog.close());
    EXPECT_FALSE(dialog.IsRefreshing());
}

TEST_F(GainAdjustment, ANotchFrequencyBelowItsRangeStopsTheWritesAtThatNotch)
{
    CAdjustmentDlg dialog(Sys(), nullptr);
    dialog.m_editNotch[0][0]->setText(QStringLiteral("20"));
    Requests();
    ScopedPrompts prompts;
    prompts.AllowUnexpected();  // the range box of the edit, then this dialog's
    dialog.OnWriteVibrationParams();
    EXPECT_THAT(Writes(), ElementsAre("W0902=0")) << "the mode, then nothing after the refused notch";
    EXPECT_EQ(dialog.m_editNotch[0][0]->text(), QStringLiteral("50"));
    EXPECT_THAT(prompts.Texts().last(), ::testing::Eq(GetLangString(QStringLiteral("IDS_AdjustmentDlg_50"))));
}

TEST_F(GainAdjustment, AModeTheDriveHoldsWithoutAnEntryIsShownAsUnknownAndWrittenBackUnchanged)
{
    Sim().SetRegister(0x0902, 7);
    CAdjustmentDlg dialog(Sys(), nullptr);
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
    EXPECT_EQ(prompts.Texts().size(), 1);
    Sim().ClearFaults();
}

}  // namespace
