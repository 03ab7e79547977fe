// The flying shear's I/O assignment against the simulated drive: which
// terminal each function row shows, what Apply and Write change, and the
// reads and writes with their failures.
#include "ecam/FJIOputDlg.h"

#include "ecam/ShearIoAssignment.h"
#include "shell/core/ControlId.h"
#include "tests/ecam/ShearDriveFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Rows of the dialog, in table order.
enum Row { kServoEnable = 0, kCamEnable = 6, kCycleStop = 9, kOrderComplete = 10, kNearlyComplete = 11, kCamEngaged = 12 };

class FJIOputDlgTest : public ShearDriveFixture {
protected:
    void SetUp() override
    {
        ShearDriveFixture::SetUp();
        // The table: nothing assigned to the shear rows but servo enable on DI1.
        for (int i = 0; i < 10; ++i) {
            Param(qPrintable(sheario::DiFunctionCode(i))).m_nCurValue = i == 0 ? 1 : 0;
            Param(qPrintable(sheario::DiLogicCode(i))).m_nCurValue = 1;
        }
        for (int i = 0; i < 8; ++i) {
            Param(qPrintable(sheario::DoFunctionCode(i))).m_nCurValue = 0;
            Param(qPrintable(sheario::DoLogicCode(i))).m_nCurValue = 1;
        }
    }

    void Open(CFJIOputDlg& dlg)
    {
        dlg.OnInitDialog();
        ASSERT_TRUE(WaitWhile([&] { return dlg.IsBusy(); }, 36));
    }

    static QString Terminal(CFJIOputDlg& dlg, int row) { return dlg.Combo(row)->currentText(); }
    static bool High(CFJIOputDlg& dlg, int row) { return dlg.HighButton(row)->isChecked(); }
    static bool Low(CFJIOputDlg& dlg, int row) { return dlg.LowButton(row)->isChecked(); }
};

TEST_F(FJIOputDlgTest, OpensWithTheDrivesAssignment)
{
    Sim().SetRegister(0x0306, 36);  // DI3 cam enable,
    Sim().SetRegister(0x0307, 0);   // active low
    Sim().SetRegister(0x030E, 36);  // DI7 too: the lower terminal shows
    Sim().SetRegister(0x0302, 0);   // no servo enable anywhere
    Sim().SetRegister(0x0404, 20);  // DO3 order nearly complete, active low
    Sim().SetRegister(0x0405, 0);
    Sim().SetRegister(0x0402, 21);  // DO2 cam engaged, active high
    Sim().SetRegister(0x0403, 1);
    CFJIOputDlg dlg(nullptr);
    Open(dlg);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Flying-shear I/O assignment"));
    EXPECT_EQ(Terminal(dlg, kCamEnable), QStringLiteral("DI3"));
    EXPECT_TRUE(Low(dlg, kCamEnable));
    EXPECT_FALSE(High(dlg, kCamEnable));
    EXPECT_EQ(Terminal(dlg, kServoEnable), QStringLiteral("(none)"));
    EXPECT_TRUE(High(dlg, kServoEnable));  // no terminal: the levels keep their opening state
    EXPECT_EQ(Terminal(dlg, kNearlyComplete), QStringLiteral("DO3"));
    EXPECT_TRUE(Low(dlg, kNearlyComplete));
    EXPECT_EQ(Terminal(dlg, kCamEngaged), QStringLiteral("DO2"));
    EXPECT_TRUE(High(dlg, kCamEngaged));
    EXPECT_EQ(dlg.Combo(kCamEngaged)->count(), 9);
    EXPECT_EQ(dlg.Combo(kCamEnable)->count(), 11);
}

TEST_F(FJIOputDlgTest, WriteAppliesTheRowsAndWritesEveryTerminal)
{
    CFJIOputDlg dlg(nullptr);
    Open(dlg);
    dlg.Combo(kCycleStop)->setCurrentIndex(4);  // DI4
    dlg.LowButton(kCycleStop)->click();
    EXPECT_FALSE(High(dlg, kCycleStop));
    dlg.Combo(kOrderComplete)->setCurrentIndex(8);  // DO8 (the drive has it on DO5, low),
    dlg.HighButton(kOrderComplete)->click();         // high
    dlg.Combo(kServoEnable)->setCurrentIndex(0);    // no terminal: DI1 keeps servo enable
    TakeRequests();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("was written to the drive"), prompt::IDOK);
    dlg.OnOK();
    ASSERT_TRUE(WaitWhile([&] { return dlg.IsBusy(); }, 37));
    EXPECT_EQ(Param("H0308").m_nCurValue, 45);
    EXPECT_EQ(Param("H0309").m_nCurValue, 0);
    EXPECT_EQ(Param("H0414").m_nCurValue, 19);
    EXPECT_EQ(Sim().Register(0x0308), 45);
    EXPECT_EQ(Sim().Register(0x0309), 0);
    EXPECT_EQ(Sim().Register(0x040E), 19);
    EXPECT_EQ(Sim().Register(0x040F), 1);
    EXPECT_EQ(Sim().Register(0x0302), 1);
    const std::vector<std::string> requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u + 36u);  // the run state, then every terminal's two registers
    EXPECT_EQ(requests.front(), "R3000");
}

// A drive that is not ready: its message, nothing written. The check runs on
// the worker; Read, Write and Apply wait for it, Exit (2) does not.
TEST_F(FJIOputDlgTest, AWriteToADriveThatIsNotReadyIsRefusedWithTheButtonsLocked)
{
    CFJIOputDlg dlg(nullptr);
    Open(dlg);
    Sim().SetRegister(0x3000, 0x2000);
    TakeRequests();
    {
        ScopedPrompts refused;
        refused.Expect(QStringLiteral("run state 2"), prompt::IDOK);
        dlg.OnOK();
        EXPECT_TRUE(dlg.IsBusy());
        for (QPushButton* button : dlg.findChildren<QPushButton*>())
            EXPECT_EQ(button->isEnabled(), GetDlgCtrlID(button) == 2) << GetDlgCtrlID(button);
        ASSERT_TRUE(WaitWhile([&] { return dlg.IsBusy(); }, 1));
    }
    EXPECT_THAT(TakeRequests(), ElementsAre("R3000"));
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
        EXPECT_TRUE(button->isEnabled()) << GetDlgCtrlID(button);
}

// A ready drive held in state 0 by its engaged emergency stop: the refusal
// names the stop and how to release it, and nothing is written.
TEST_F(FJIOputDlgTest, AWriteUnderAnEngagedEmergencyStopNamesTheStop)
{
    CFJIOputDlg dlg(nullptr);
    Open(dlg);
    Sim().SetRegister(0x0D05, 1);
    TakeRequests();
    {
        ScopedPrompts refused;
        refused.Expect(QStringLiteral("its emergency stop is engaged. Release the emergency stop (with the emergency-stop button of the toolbar or F4)"), prompt::IDOK);
        dlg.OnOK();
        ASSERT_TRUE(WaitWhile([&] { return dlg.IsBusy(); }, 3));
    }
    EXPECT_THAT(TakeRequests(), ElementsAre("R3000", "R0D05", "R3209"));
    Sim().SetRegister(0x0D05, 0);
}

TEST_F(FJIOputDlgTest, AFailureEndsTheReadOrWriteAtItsList)
{
    CFJIOputDlg dlg(nullptr);
    Open(dlg);
    Sim().InjectFault({drivesim::Fault::NoReply, 9, 0x0401});  // DO1 logic: the tenth try answers
    Sim().InjectFault({drivesim::Fault::Exception, -1, 0x0402, 2});  // DO2 function: never
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("Reading the DO functions (H0400 to H0414) failed"), prompt::IDOK);
        dlg.OnRead();
        ASSERT_TRUE(WaitWhile([&] { return dlg.IsBusy(); }, 36));
    }
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("Writing the DO functions (H0400 to H0414) failed"), prompt::IDOK);
        dlg.OnOK();
        ASSERT_TRUE(WaitWhile([&] { return dlg.IsBusy(); }, 37));
    }
    Sys().m_bConnected = 0;
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("the DI functions (H0302 to H0320) were not read"), prompt::IDOK);
    prompts.Expect(QStringLiteral("the DI functions (H0302 to H0320) went into the parameter table only"), prompt::IDOK);
    dlg.OnRead();
    dlg.OnOK();
}

// The pure rules: two rows on one terminal, and a code the table lacks.
TEST(IoAssignment, TheLaterRowDecidesAndMissingCodesMoveNothing)
{
    QList<CParamRecord> table;
    for (int i = 0; i < 10; ++i) {
        if (i == 1)
            continue;  // no H0304, H0305
        CParamRecord f;
        f.m_strNum = sheario::DiFunctionCode(i);
        CParamRecord l;
        l.m_strNum = sheario::DiLogicCode(i);
        l.m_nCurValue = 1;
        table << f << l;
    }
    table[2].m_nCurValue = 36;  // DI3 (the second function in the table) holds cam enable
    sheario::IoLists lists = sheario::LoadIoCodes(table);
    const ioassign::Row& camEnable = ioassign::Rows()[kCamEnable];
    const ioassign::Row& servoEnable = ioassign::Rows()[kServoEnable];
    EXPECT_EQ(ioassign::Show(lists, camEnable).terminal, 3);  // DI3, not moved up to DI2
    ioassign::Take(&lists, servoEnable, 5, true);
    ioassign::Take(&lists, camEnable, 5, false);  // the same terminal: the later row wins
    ioassign::Take(&lists, servoEnable, 2, true);  // DI2 has no record: nothing changes
    EXPECT_EQ(lists.diFunc[4].record.m_nCurValue, 36);
    EXPECT_EQ(lists.diLogic[4].record.m_nCurValue, 0);
    EXPECT_FALSE(lists.diFunc[1].present);
    ioassign::StoreToTable(lists, &table);
    EXPECT_EQ(table[6].m_nCurValue, 36);  // H0310
    EXPECT_EQ(table[7].m_nCurValue, 0);   // H0311
}

}  // namespace
