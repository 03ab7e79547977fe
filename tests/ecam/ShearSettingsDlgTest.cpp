// The shear settings dialogs against the simulated drive: opening with the
// parameter table's values, reading, applying and writing with their range
// check and the run-state check, and where a failure stops them.
#include "ecam/FJIOputDlg.h"
#include "ecam/ShearSettingsDlg.h"

#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveJobQueue.h"
#include "tests/ecam/ShearDriveFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gmock/gmock.h>

#include <functional>
#include <memory>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ShearSettingsDlgTest : public ShearDriveFixture {
protected:
    QLineEdit* Edit(CShearSettingsDlg& dlg, int entry) { return qobject_cast<QLineEdit*>(dlg.Control(entry)); }
    QComboBox* List(CShearSettingsDlg& dlg, int entry) { return qobject_cast<QComboBox*>(dlg.Control(entry)); }

    void Wait(CShearSettingsDlg& dlg) { ASSERT_TRUE(WaitWhile([&] { return dlg.IsBusy(); }, 13)); }
};

TEST_F(ShearSettingsDlgTest, OpensWithTheTableValuesInEditsAndLists)
{
    Param("H1316").m_nCurValue = 1234567;
    Param("H1315").m_nCurValue = 2;
    CFJOrderDlg dlg(nullptr);
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Order settings"));
    ASSERT_EQ(dlg.m_arrEntries.size(), 10);
    EXPECT_EQ(Edit(dlg, 1)->text(), QStringLiteral("1234567"));
    ASSERT_NE(List(dlg, 0), nullptr);
    EXPECT_EQ(List(dlg, 0)->count(), 3);
    EXPECT_EQ(List(dlg, 0)->currentText(), QStringLiteral("2-Selected by DI"));
    EXPECT_THAT(TakeRequests(), IsEmpty());  // the drive is read on request only
}

TEST_F(ShearSettingsDlgTest, AMissingCodeIsTheOnlyThingShown)
{
    Sys().m_arrParams.removeIf([](const CParamRecord& r) { return r.m_strNum == QLatin1String("H1406"); });
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("H1406 is missing"), prompt::IDOK);
    CFJcdsetDlg dlg(nullptr);
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_THAT(prompts.Captions(), ElementsAre("Cutter"));
}

TEST_F(ShearSettingsDlgTest, ReadShowsTheDriveValuesAsTheyCame)
{
    CFJcdsetDlg dlg(nullptr);
    ASSERT_TRUE(dlg.OnInitDialog());
    Sim().SetRegister(0x1402, 0xFFFF);  // H1402: 65535, not -1
    Sim().SetRegister(0x140B, 1);       // H1411 stop at once
    // The first register of the drive answers only the tenth time.
    Sim().InjectFault({drivesim::Fault::NoReply, 9, 0x1400});
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("were read from the drive"), prompt::IDOK);
    dlg.OnRead();
    Wait(dlg);
    EXPECT_EQ(Edit(dlg, 1)->text(), QStringLiteral("65535"));
    EXPECT_EQ(List(dlg, 8)->currentText(), QStringLiteral("1-Stop at once"));
    EXPECT_EQ(dlg.m_arrEntries[1].m_nDefaultValue, 65535);
    EXPECT_EQ(Param("H1402").m_nCurValue, 1);  // the table is not changed by a read
}

TEST_F(ShearSettingsDlgTest, AFailedReadChangesNoControl)
{
    CFJsbjsetDlg dlg(nullptr);
    ASSERT_TRUE(dlg.OnInitDialog());
    Sim().SetRegister(0x1328, 321);
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x1329});  // H1341 never answers
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Reading from the drive failed"), prompt::IDOK);
    dlg.OnRead();
    Wait(dlg);
    EXPECT_EQ(Edit(dlg, 2)->text(), QString::number(Param("H1340").m_nCurValue));
    EXPECT_EQ(dlg.m_arrEntries[2].m_nDefaultValue, 321);  // read before the failure

    Sys().m_bConnected = 0;
    ScopedPrompts offline;
    offline.Expect(QStringLiteral("nothing was read"), prompt::IDOK);
    dlg.OnRead();
    EXPECT_FALSE(dlg.IsBusy());
}

TEST_F(ShearSettingsDlgTest, ApplyTakesTheControlsIntoTheTableAndTellsTheOwner)
{
    Param("H1312").m_nCurValue = 7;  // matches no option
    CFJcclsetDlg wheel(nullptr);
    ASSERT_TRUE(wheel.OnInitDialog());
    EXPECT_EQ(List(wheel, 3)->currentIndex(), -1);
    Edit(wheel, 0)->setText(QStringLiteral(" 12 "));
    Edit(wheel, 1)->setText(QStringLiteral("4500"));
    QSignalSpy wheelApplied(&wheel, &CShearSettingsDlg::SettingsApplied);
    EXPECT_TRUE(wheel.OnApply());
    EXPECT_EQ(Param("H1301").m_nCurValue, 12);
    EXPECT_EQ(Param("H1303").m_nCurValue, 4500);
    EXPECT_EQ(Param("H1312").m_nCurValue, 7);  // no selection: unchanged
    EXPECT_EQ(wheelApplied.count(), 0);        // no owner to tell

    CFJcdsetDlg cutter(nullptr);
    ASSERT_TRUE(cutter.OnInitDialog());
    QSignalSpy applied(&cutter, &CShearSettingsDlg::SettingsApplied);
    Edit(cutter, 5)->setText(QStringLiteral("4"));
    EXPECT_TRUE(cutter.OnApply());
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(Param("H1406").m_nCurValue, 4);
    EXPECT_THAT(TakeRequests(), IsEmpty());
}

// A typed value that is not wholly a whole number in its parameter's range is
// refused with that range, on Apply and on Write alike: nothing goes into the
// table, the owner is not told and nothing is written, also not the entries
// before it.
TEST_F(ShearSettingsDlgTest, ATypedValueThatIsNoNumberInRangeIsRefusedWhole)
{
    const struct {
        const char* text;
        bool write;
    } rows[] = {
        {"12ab", false},    // never its leading digits
        {"letters", true},  // never 0
        {"1e3", false},
        {"70000", true},    // beyond H1318's 0..65535
        {"-1", false},
        {"", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        CFJOrderDlg dlg(nullptr);
        ASSERT_TRUE(dlg.OnInitDialog());
        const int h1316 = Param("H1316").m_nCurValue;
        const int h1318 = Param("H1318").m_nCurValue;
        QSignalSpy applied(&dlg, &CShearSettingsDlg::SettingsApplied);
        Edit(dlg, 1)->setText(QStringLiteral("3000000"));  // H1316, before it and valid
        Edit(dlg, 2)->setText(QString::fromLatin1(row.text));  // H1318
        TakeRequests();
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("\"Order 1 cut count\" must be a whole number from 0 to 65535"), prompt::IDOK);
        if (row.write) {
            dlg.OnOK();
            EXPECT_FALSE(dlg.IsBusy());
        } else {
            EXPECT_FALSE(dlg.OnApply());
        }
        EXPECT_EQ(applied.count(), 0);
        EXPECT_EQ(Param("H1316").m_nCurValue, h1316);
        EXPECT_EQ(Param("H1318").m_nCurValue, h1318);
        EXPECT_TRUE(dlg.StoredCodes().isEmpty());
        EXPECT_THAT(TakeRequests(), IsEmpty());
    }
}

TEST_F(ShearSettingsDlgTest, WriteChecksTheRunStateThenWritesEveryEntryInOrder)
{
    CZhuiJianMacSet dlg(nullptr);
    ASSERT_TRUE(dlg.OnInitDialog());
    Edit(dlg, 0)->setText(QStringLiteral("40000"));  // H1500, 32 bits
    Edit(dlg, 7)->setText(QStringLiteral("250"));    // H1510
    TakeRequests();
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("were written to the drive"), prompt::IDOK);
        dlg.OnOK();
        Wait(dlg);
    }
    const std::vector<std::string> requests = TakeRequests();
    ASSERT_GE(requests.size(), 14u);
    EXPECT_EQ(requests.front(), "R3000");  // the run state first
    EXPECT_EQ(requests[1], "M1500");
    EXPECT_EQ(Sim().Register(0x150A), 250);
    EXPECT_EQ(Sim().Register(0x1500).value_or(0) | Sim().Register(0x1501).value_or(0) << 16, 40000u);

    // A drive that is not ready: its message, nothing written. The check runs
    // on the worker, and the buttons wait for it.
    Sim().SetRegister(0x3000, 0x2000);
    {
        ScopedPrompts refused;
        refused.Expect(QStringLiteral("run state 2"), prompt::IDOK);
        dlg.OnOK();
        EXPECT_TRUE(dlg.IsBusy());
        for (QPushButton* button : dlg.findChildren<QPushButton*>())
            EXPECT_EQ(button->isEnabled(), GetDlgCtrlID(button) == CShearSettingsDlg::IDC_EXIT) << GetDlgCtrlID(button);
        Wait(dlg);
    }
    EXPECT_THAT(TakeRequests(), ElementsAre("R3000"));

    // A ready drive held in state 0 by its engaged emergency stop: the stop is named, with the way to release it.
    Sim().SetRegister(0x3000, 0x1000);
    Sim().SetRegister(0x0D05, 1);
    {
        ScopedPrompts refused;
        refused.Expect(QStringLiteral("its emergency stop is engaged. Release the emergency stop (with the emergency-stop button of the toolbar or F4)"), prompt::IDOK);
        dlg.OnOK();
        Wait(dlg);
    }
    EXPECT_THAT(TakeRequests(), ElementsAre("R3000", "R0D05", "R3209"));
    Sim().SetRegister(0x0D05, 0);
}

// Read with a drive value that no option of a list has: the list keeps what it showed.
TEST_F(ShearSettingsDlgTest, ReadKeepsTheSelectionOfAListWhoseValueHasNoOption)
{
    Param("H1312").m_nCurValue = 1;  // initial cut length: an option
    CFJcclsetDlg dlg(nullptr);
    ASSERT_TRUE(dlg.OnInitDialog());
    const QString shown = List(dlg, 3)->currentText();
    ASSERT_FALSE(shown.isEmpty());
    Sim().SetRegister(0x130C, 7);  // H1312: no option has 7
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("were read from the drive"), prompt::IDOK);
    dlg.OnRead();
    Wait(dlg);
    EXPECT_EQ(List(dlg, 3)->currentText(), shown);
    EXPECT_EQ(dlg.m_arrEntries[3].m_nDefaultValue, 7);
}

TEST_F(ShearSettingsDlgTest, AFailedWriteNamesTheParameterAndTheError)
{
    CFJsbjsetDlg dlg(nullptr);
    ASSERT_TRUE(dlg.OnInitDialog());
    Sim().InjectFault({drivesim::Fault::Exception, -1, 0x1328, 3});  // H1340 refused
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Writing \"Colour-mark valid range\" to the drive failed (error 3)"), prompt::IDOK);
    dlg.OnOK();
    Wait(dlg);
}

TEST_F(ShearSettingsDlgTest, WriteWithoutADriveStillAppliesAndTellsTheOwner)
{
    Sys().m_bConnected = 0;
    CFJcdsetDlg dlg(nullptr);
    ASSERT_TRUE(dlg.OnInitDialog());
    QSignalSpy applied(&dlg, &CShearSettingsDlg::SettingsApplied);
    Edit(dlg, 5)->setText(QStringLiteral("3"));
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("parameter table only"), prompt::IDOK);
    dlg.OnOK();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(Param("H1406").m_nCurValue, 3);
    EXPECT_THAT(TakeRequests(), IsEmpty());
}

// Closing a shear dialog while a read waits for a drive that has fallen
// silent: Exit returns at once, the dialog is closing (the main frame waits
// for it) until the request in progress has ended, then it goes; nothing is
// sent after that request and no box is shown.
struct ClosingDialog {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> open;  // built, its opening done
    std::function<void(QDialog&)> read;
    const char* firstRequest;  // the read's first
};

void PrintTo(const ClosingDialog& c, std::ostream* os)
{
    *os << c.name;
}

class ShearDialogClosing : public ShearSettingsDlgTest, public ::testing::WithParamInterface<ClosingDialog> {};

TEST_P(ShearDialogClosing, ExitDuringAReadEndsItAfterTheRequestInProgress)
{
    const ClosingDialog& c = GetParam();
    const std::unique_ptr<QDialog> dlg = c.open();
    dlg->show();
    CDriveIo(Sys()).Read(0x0100, kUserTries);  // the line in step, whatever the test before left
    SilenceDrive();
    TakeRequests();
    ScopedPrompts prompts;  // none: the dialog goes
    c.read(*dlg);
    std::vector<std::string> requests;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> more = TakeRequests();
            requests.insert(requests.end(), more.begin(), more.end());
            return !requests.empty();
        },
        10000));
    dlg->reject();
    EXPECT_TRUE(dlg->isVisible()) << "the GUI thread does not wait for the drive";
    EXPECT_TRUE(CWindowsAtWork::IsClosing(dlg.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, 10 * TryBoundMs()));
    EXPECT_FALSE(CWindowsAtWork::IsClosing(dlg.get()));
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    const std::vector<std::string> more = TakeRequests();
    requests.insert(requests.end(), more.begin(), more.end());
    EXPECT_THAT(requests, ElementsAre(c.firstRequest)) << "the tries end at the close";
    AnswerAgain();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ShearDialogClosing,
    ::testing::Values(ClosingDialog{"Settings",
                                    [] {
                                        auto dlg = std::make_unique<CFJcdsetDlg>(nullptr);
                                        EXPECT_TRUE(dlg->OnInitDialog());
                                        return std::unique_ptr<QDialog>(std::move(dlg));
                                    },
                                    [](QDialog& dlg) { static_cast<CShearSettingsDlg&>(dlg).OnRead(); },
                                    "D1400"},
                      ClosingDialog{"IoAssignment",
                                    [] { return std::unique_ptr<QDialog>(std::make_unique<CFJIOputDlg>(nullptr)); },
                                    // The opening's read of the terminals.
                                    [](QDialog& dlg) { static_cast<CFJIOputDlg&>(dlg).OnInitDialog(); },
                                    "R0302"}),  // DI1's function
    [](const ::testing::TestParamInfo<ClosingDialog>& info) { return std::string(info.param.name); });

}  // namespace
