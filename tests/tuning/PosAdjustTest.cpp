// The positioning adjustment against the simulated old drive: what it saves,
// converts, prepares and puts back, the loop and move settings, and the test move.
#include "tests/tuning/TuningFixture.h"

#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/support/ScriptedPrompts.h"
#include "tuning/PosAdjustController.h"
#include "tuning/PosAdjustDlg.h"

#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class PosAdjust : public OldDriveTest {
protected:
    // Opens the dialog and waits until its opening sequence has ended.
    CPosAdjustDlg* Open()
    {
        auto* dialog = new CPosAdjustDlg(Sys(), nullptr);
        for (int i = 0; i < 400 && !dialog->IsOpened(); ++i)
            QTest::qWait(5);
        EXPECT_TRUE(dialog->IsOpened());
        return dialog;
    }
    static void Type(CPosAdjustDlg* dialog, int id, const char* text)
    {
        SetWindowText(GetDlgItem(dialog, id), QString::fromLatin1(text));
    }
};

TEST_F(PosAdjust, TheControllerSavesAllTwentyThreeRegistersInOrder)
{
    CPosAdjustController controller(Sys());
    controller.SaveDriveRegisters();
    const std::vector<std::string> reads = Requests();
    ASSERT_EQ(reads.size(), 23u);
    EXPECT_EQ(reads[0], "D110C");
    EXPECT_EQ(reads[1], "D1111");
    EXPECT_EQ(reads[22], "R0509");
    for (const auto& saved : controller.SavedRegisters())
        EXPECT_TRUE(saved.read) << std::hex << saved.address;
}

TEST_F(PosAdjust, SecondsAreConvertedToMillisecondsAndPutBackAtClosing)
{
    Sim().SetRegister(0x1103, 1);
    const uint16_t times[] = {0x1110, 0x1115, 0x110F, 0x1114};
    for (uint16_t t : times)
        Sim().SetRegister(t, 2);
    CPosAdjustDlg* dialog = Open();
    EXPECT_EQ(Reg(0x1103), 0);
    for (uint16_t t : times)
        EXPECT_EQ(Reg(t), 2000) << std::hex << t;
    EXPECT_EQ(GetWindowText(GetDlgItem(dialog, CPosAdjustDlg::IDC_WAIT)), QStringLiteral("2000"));
    QPointer<CPosAdjustDlg> watch(dialog);
    dialog->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "the dialog deletes itself";
    EXPECT_EQ(Reg(0x1103), 1);
    for (uint16_t t : times)
        EXPECT_EQ(Reg(t), 2) << std::hex << t;
}

TEST_F(PosAdjust, TimesThatWouldOverflowInMillisecondsRefuseTheConversion)
{
    Sim().SetRegister(0x1103, 1);
    Sim().SetRegister(0x1110, 70);  // 70 s is 70000 ms: beyond 16 bits
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("70"), prompt::IDOK);
    CPosAdjustDlg* dialog = Open();
    EXPECT_EQ(Reg(0x1103), 1);
    EXPECT_EQ(Reg(0x1110), 70);
    EXPECT_FALSE(GetDlgItem(dialog, CPosAdjustDlg::IDC_SERVO_ON)->isEnabled()) << "no test move in the wrong unit";
    dialog->reject();
}

TEST_F(PosAdjust, OnlyTheRegistersThatWereReadArePutBack)
{
    Sim().InjectFault({drivesim::Fault::Exception, 1, 0x0200, 2});
    CPosAdjustDlg* dialog = Open();
    Sim().SetRegister(0x0200, 1);  // as the preparation left it
    Requests();
    dialog->reject();
    const std::vector<std::string> writes = Writes();
    EXPECT_THAT(writes, Not(Contains("W0200=0")));
    EXPECT_THAT(writes, Contains("W0500=0"));
    EXPECT_EQ(writes.size(), 22u);
}

TEST_F(PosAdjust, OpeningPreparesTheDriveAfterItsPause)
{
    const int64_t before = waitclock::NowMs();
    CPosAdjustDlg* dialog = Open();
    EXPECT_GE(waitclock::NowMs() - before, CPosAdjustController::kPrepareSettleMs);
    const std::vector<std::string> writes = Writes();
    EXPECT_THAT(writes, ElementsAre("W0C0D=0", "W0200=1", "W0500=2", "W1101=2", "W1712=28", "W0C09=1", "W030A=0",
                                    "W1711=0", "W0507=1", "W0509=1"));
    dialog->reject();
}

TEST_F(PosAdjust, LoopSettingsAreWrittenInRegisterUnitsRounded)
{
    CPosAdjustDlg* dialog = Open();
    Type(dialog, CPosAdjustDlg::IDC_SPEED_GAIN, "2.3");
    Type(dialog, CPosAdjustDlg::IDC_SPEED_INTEGRAL, "20.004");
    Type(dialog, CPosAdjustDlg::IDC_POSITION_GAIN, "48");
    Type(dialog, CPosAdjustDlg::IDC_INERTIA, "0.9");
    Type(dialog, CPosAdjustDlg::IDC_TORQUE_FILTER, "1.006");
    Type(dialog, CPosAdjustDlg::IDC_RIGIDITY, "14");
    Requests();
    dialog->OnWriteGains();
    EXPECT_THAT(Writes(), ElementsAre("W0800=23", "W0801=2000", "W0802=480", "W080F=90", "W0705=101", "W0905=14"));
    Type(dialog, CPosAdjustDlg::IDC_INERTIA, "0.8");
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("0.9"), prompt::IDOK);
    dialog->OnWriteGains();
    EXPECT_TRUE(Writes().empty()) << "a value outside its range stops the write";
    dialog->reject();
}

TEST_F(PosAdjust, ServoOnWritesTheMoveBothWaysAndTheTestMoveRuns)
{
    CPosAdjustDlg* dialog = Open();
    Type(dialog, CPosAdjustDlg::IDC_DISPLACEMENT, "10000");
    Type(dialog, CPosAdjustDlg::IDC_MAX_SPEED, "600");
    Type(dialog, CPosAdjustDlg::IDC_ACCEL, "100");
    Type(dialog, CPosAdjustDlg::IDC_WAIT, "200");
    static_cast<QRadioButton*>(GetDlgItem(dialog, CPosAdjustDlg::IDC_CONTINUOUS))->setChecked(true);
    Requests();
    dialog->OnServoOn();
    EXPECT_THAT(Writes(), ElementsAre("M110C", "M1111", "W1110=200", "W1115=200", "W110E=600", "W1113=600",
                                      "W110F=100", "W1114=100", "W1100=1", "W1710=1", "W3100=256"));
    EXPECT_EQ(int32_t(uint32_t(Reg(0x1112)) << 16 | Reg(0x1111)), -10000);
    EXPECT_FALSE(GetDlgItem(dialog, CPosAdjustDlg::IDC_DISPLACEMENT)->isEnabled());
    EXPECT_TRUE(GetDlgItem(dialog, CPosAdjustDlg::IDC_SERVO_OFF)->isEnabled());

    dialog->OnStartStopTest();
    Advance(400);
    CDriveIo(Sys()).Read(0x3000);
    EXPECT_GT(m_model->PositionRev(), 0.2) << "out by the displacement";
    dialog->OnStartStopTest();
    EXPECT_THAT(Writes(), ElementsAre("W3100=768", "W3100=512"));
    dialog->reject();
}

TEST_F(PosAdjust, ClosingDuringATestMoveStopsItBeforePuttingTheDriveBack)
{
    CPosAdjustDlg* dialog = Open();
    dialog->OnServoOn();
    dialog->OnStartStopTest();
    Requests();
    dialog->accept();  // OK ends it like Cancel
    const std::vector<std::string> writes = Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), "W3100=512");
    EXPECT_THAT(writes, Contains("W3100=0")) << "the command word is put back too";
}

TEST_F(PosAdjust, ClosingWhileTheOpeningStillWaitsEndsItAndPutsBackWhatItRead)
{
    waitclock::ManualClock manual;
    waitclock::ScopedClock use(manual);
    auto* dialog = new CPosAdjustDlg(Sys(), nullptr);
    ASSERT_TRUE(manual.WaitForWaiters(1, 5000)) << "the opening waits a second on the drive";
    Requests();
    dialog->reject();
    const std::vector<std::string> writes = Writes();
    EXPECT_EQ(writes.size(), 23u) << "everything saved goes back; no preparation follows";
    EXPECT_THAT(writes, Not(Contains("W1712=28")));
}

}  // namespace
