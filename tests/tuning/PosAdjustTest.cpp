// The positioning adjustment against the simulated old drive: what it saves,
// converts, prepares and puts back, the loop and move settings, and the test move.
#include "tests/tuning/TuningFixture.h"
#include "tests/support/ExecutedWrites.h"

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
#include <cstdio>
#include <functional>
#include <iterator>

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
        Settle(dialog->Jobs());
        EXPECT_TRUE(dialog->IsOpened());
        return dialog;
    }
    // A command of the dialog, and its requests ended.
    static void Do(CPosAdjustDlg* dialog, const std::function<void()>& command)
    {
        command();
        Settle(dialog->Jobs());
    }
    // Closes the dialog (OK or Cancel) and waits until it has put the drive back and deleted itself.
    static void Close(CPosAdjustDlg* dialog, bool ok = false)
    {
        QPointer<CPosAdjustDlg> watch(dialog);
        if (ok)
            dialog->accept();
        else
            dialog->reject();
        EXPECT_TRUE(QTest::qWaitFor(
            [&watch] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return watch.isNull();
            },
            kSettleBoundMs))
            << "the dialog deletes itself once the drive is put back";
    }
    static void Type(CPosAdjustDlg* dialog, int id, const char* text)
    {
        SetWindowText(GetDlgItem(dialog, id), QString::fromLatin1(text));
    }
};

// The registers the window saves and puts back, in the rules' order; the
// first two are 32-bit pairs (read and written as pairs, in the drive's word order).
struct SavedRegister {
    uint16_t address;
    bool pair;
};
constexpr SavedRegister kSavedRegisters[] = {
    {0x110C, true}, {0x1111, true}, {0x1110, false}, {0x1115, false}, {0x110E, false}, {0x1113, false},
    {0x110F, false}, {0x1114, false}, {0x1100, false}, {0x1710, false}, {0x1711, false}, {0x1712, false},
    {0x1713, false}, {0x0200, false}, {0x0500, false}, {0x1101, false}, {0x1103, false}, {0x3100, false},
    {0x0C09, false}, {0x0C0D, false}, {0x030A, false}, {0x0507, false}, {0x0509, false},
};

std::string Hex(uint16_t address)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", address);
    return text;
}

TEST_F(PosAdjust, EveryRegisterIsSavedAtOpeningAndPutBackAtClosingInOrderThePairsAsPairs)
{
    // A value of its own in each register (the pairs' high words too).
    for (size_t i = 0; i < std::size(kSavedRegisters); ++i) {
        Sim().SetRegister(kSavedRegisters[i].address, uint16_t(100 + i));
        if (kSavedRegisters[i].pair)
            Sim().SetRegister(kSavedRegisters[i].address + 1, uint16_t(200 + i));
    }
    Sim().SetRegister(0x1103, 0);  // milliseconds already: no conversion
    CPosAdjustDlg* dialog = Open();
    std::vector<std::string> reads;
    for (const std::string& r : Requests()) {
        if (r[0] == 'R' || r[0] == 'D')
            reads.push_back(r);
    }
    ASSERT_GE(reads.size(), std::size(kSavedRegisters));
    for (size_t i = 0; i < std::size(kSavedRegisters); ++i)
        EXPECT_EQ(reads[i], (kSavedRegisters[i].pair ? "D" : "R") + Hex(kSavedRegisters[i].address)) << i;

    Close(dialog);
    const std::vector<std::string> writes = Writes();
    ASSERT_EQ(writes.size(), std::size(kSavedRegisters));
    for (size_t i = 0; i < std::size(kSavedRegisters); ++i) {
        const SavedRegister& saved = kSavedRegisters[i];
        const uint16_t value = saved.address == 0x1103 ? 0 : uint16_t(100 + i);
        EXPECT_EQ(writes[i], saved.pair ? "M" + Hex(saved.address) : "W" + Hex(saved.address) + "=" + std::to_string(value))
            << i;
        EXPECT_EQ(Reg(saved.address), value) << std::hex << saved.address;
        if (saved.pair) {
            EXPECT_EQ(Reg(saved.address + 1), uint16_t(200 + i)) << "the high word of " << std::hex << saved.address;
        }
    }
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
    Close(dialog);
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
    Close(dialog);
}

TEST_F(PosAdjust, OnlyTheRegistersThatWereReadArePutBack)
{
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x0200, 2});  // every try of the opening read
    CPosAdjustDlg* dialog = Open();
    Sim().SetRegister(0x0200, 1);  // as the preparation left it
    Requests();
    Close(dialog);
    const std::vector<std::string> writes = Writes();
    EXPECT_THAT(writes, Not(Contains("W0200=0")));
    EXPECT_THAT(writes, Contains("W0500=0"));
    EXPECT_EQ(writes.size(), 22u);
}

// The command word could not be read at opening: the servo this window
// switched on still goes off when it closes, in the command word's place.
TEST_F(PosAdjust, AServoSwitchedOnHereGoesOffAtClosingAlsoWhenItsReadFailed)
{
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x3100, 2});  // every try of the opening read
    CPosAdjustDlg* dialog = Open();
    Do(dialog, [&] { dialog->OnServoOn(); });
    Advance(100);
    ASSERT_TRUE(m_model->IsServoOn());
    Requests();
    Close(dialog);
    const std::vector<std::string> writes = Writes();
    const auto off = std::find(writes.begin(), writes.end(), "W3100=0");
    ASSERT_NE(off, writes.end()) << "servo off at closing";
    EXPECT_EQ(*(off - 1), "W1103=0") << "in the command word's place in the list";
    EXPECT_FALSE(m_model->IsServoOn());
}

TEST_F(PosAdjust, ClosingWithoutTheDriveNamesTheWritesItDidNotConfirmInOneBox)
{
    ASSERT_TRUE(CDriveIo(Sys()).Write32(0x1111, static_cast<uint32_t>(-10000)));  // H1117, a signed pair
    CPosAdjustDlg* dialog = Open();
    Do(dialog, [&] { dialog->OnServoOn(); });
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_PosAdjustDlg_8"), prompt::IDOK);
    Close(dialog);
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("0x3100 = 0")));
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("0x110C = ")));
    EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("0x1111 = -10000,")))
        << "as the drive means it: " << qPrintable(prompts.Texts().front());
    AnswerAgain();
}

// The opening waits the rules' second on the drive between 0x0C0D = 0 and the preparation values.
TEST_F(PosAdjust, OpeningPreparesTheDriveAfterItsPause)
{
    TakeTimedRequests();
    CPosAdjustDlg* dialog = Open();
    const std::vector<TimedRequest> requests = TakeTimedRequests();
    std::vector<std::string> writes;
    int64_t pauseFrom = -1;
    int64_t pauseTo = -1;
    for (const TimedRequest& r : requests) {
        if (r.text[0] != 'W' && r.text[0] != 'M')
            continue;
        if (r.text == "W0C0D=0")
            pauseFrom = r.atMs;
        if (r.text == "W0200=1")
            pauseTo = r.atMs;
        writes.push_back(r.text);
    }
    EXPECT_THAT(writes, ElementsAre("W0C0D=0", "W0200=1", "W0500=2", "W1101=2", "W1712=28", "W0C09=1", "W030A=0",
                                    "W1711=0", "W0507=1", "W0509=1"));
    EXPECT_EQ(pauseTo - pauseFrom, 1000);
    Close(dialog);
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
    Do(dialog, [&] { dialog->OnWriteGains(); });
    EXPECT_THAT(Writes(), ElementsAre("W0800=23", "W0801=2000", "W0802=480", "W080F=90", "W0705=101", "W0905=14"));
    Type(dialog, CPosAdjustDlg::IDC_INERTIA, "0.8");
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("0.9"), prompt::IDOK);
    Do(dialog, [&] { dialog->OnWriteGains(); });
    EXPECT_TRUE(Writes().empty()) << "a value outside its range stops the write";
    Close(dialog);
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
    Do(dialog, [&] { dialog->OnServoOn(); });
    EXPECT_THAT(Writes(), ElementsAre("M110C", "M1111", "W1110=200", "W1115=200", "W110E=600", "W1113=600",
                                      "W110F=100", "W1114=100", "W1100=1", "W1710=1", "W3100=256"));
    EXPECT_EQ(int32_t(uint32_t(Reg(0x1112)) << 16 | Reg(0x1111)), -10000);
    EXPECT_FALSE(GetDlgItem(dialog, CPosAdjustDlg::IDC_DISPLACEMENT)->isEnabled());
    EXPECT_TRUE(GetDlgItem(dialog, CPosAdjustDlg::IDC_SERVO_OFF)->isEnabled());

    Do(dialog, [&] { dialog->OnStartStopTest(); });
    Advance(400);
    CDriveIo(Sys()).Read(0x3000);
    EXPECT_GT(m_model->PositionRev(), 0.2) << "out by the displacement";
    Do(dialog, [&] { dialog->OnStartStopTest(); });
    EXPECT_THAT(Writes(), ElementsAre("W3100=768", "W3100=512"));
    Close(dialog);
}

// The start of the test move whose reply is lost while the drive took it (a
// damaged CRC, a short echo, an echo 150 or 400 ms late, past the program's
// own 100 ms): read back in 0x3100, carried out once, and the button offers
// the stop. One the drive did not hear reads back as the servo on, which a
// drive may show again once a move is over: not confirmed, so it is stopped,
// the button offers the start again, and a box says so.
TEST_F(PosAdjust, AStartWhoseReplyIsLostIsReadBackAndCarriedOutOnce)
{
    const struct {
        const char* name;
        drivesim::Fault fault;
        int delayMs;
        int executed;  // starts the drive carried out
        bool running;
        const char* box;  // nullptr: none
    } cases[] = {
        {"bad CRC", drivesim::Fault::BadCrc, 0, 1, true, nullptr},
        {"short echo", drivesim::Fault::ShortFrame, 0, 1, true, nullptr},
        {"150 ms late", drivesim::Fault::Delay, 150, 1, true, nullptr},
        {"400 ms late", drivesim::Fault::Delay, 400, 1, true, nullptr},
        {"not heard", drivesim::Fault::NoReply, 0, 0, false, "IDS_PosAdjustDlg_13"},
    };
    CPosAdjustDlg* dialog = Open();
    Do(dialog, [&] { dialog->OnServoOn(); });
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Requests();
        Sim().InjectFault({c.fault, 1, 0x3100, 4, c.delayMs});
        ScopedPrompts prompts;
        if (c.box)
            prompts.Expect(KeyText(c.box), prompt::IDOK);
        Do(dialog, [&] { dialog->OnStartStopTest(); });
        EXPECT_EQ(prompts.Shown().size(), c.box ? 1 : 0);
        EXPECT_EQ(ExecutedWrites(Sim(), 0x3100, 0x0300), c.executed);
        std::vector<std::string> writes = Writes();
        EXPECT_EQ(std::count(writes.begin(), writes.end(), "W3100=768"), 1) << "one try, never a second";
        EXPECT_EQ(static_cast<QPushButton*>(GetDlgItem(dialog, CPosAdjustDlg::IDC_START_STOP))->text(), KeyText(c.running ? "IDS_PosAdjustDlg_2" : "IDS_PosAdjustDlg_3"));
        if (c.running) {
            Do(dialog, [&] { dialog->OnStartStopTest(); });
            EXPECT_THAT(Writes(), ElementsAre("W3100=512"));
        }
    }
    Close(dialog);
}

// A start whose reply is lost and whose state cannot be read back may have
// started the move: it is stopped at once and a box says the start is not
// confirmed; the button offers the start again. Sent once.
TEST_F(PosAdjust, AStartItCannotConfirmIsStoppedAndSaidSo)
{
    CPosAdjustDlg* dialog = Open();
    Do(dialog, [&] { dialog->OnServoOn(); });
    Requests();
    Sim().InjectFault({drivesim::Fault::BadCrc, 1 + 10, 0x3100});  // the start's echo, then every read-back
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_PosAdjustDlg_13"), prompt::IDOK);
    Do(dialog, [&] { dialog->OnStartStopTest(); });
    EXPECT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().startsWith(QStringLiteral("Not confirmed: check the drive.")));
    EXPECT_EQ(ExecutedWrites(Sim(), 0x3100, 0x0300), 1);
    EXPECT_THAT(Writes(), ElementsAre("W3100=768", "W3100=512"));
    EXPECT_EQ(static_cast<QPushButton*>(GetDlgItem(dialog, CPosAdjustDlg::IDC_START_STOP))->text(),
              KeyText("IDS_PosAdjustDlg_3"));
    Close(dialog);
}

// With the drive's emergency stop engaged, servo on and the start are
// refused (exception 4): each says so, naming the emergency stop and the way
// to release it on this old drive (H0D05 in the parameter editor, not F4),
// and the button stays a start.
TEST_F(PosAdjust, RefusalsOfAnEngagedEmergencyStopAreSaid)
{
    CPosAdjustDlg* dialog = Open();
    Sim().SetRegister(0x0D05, 1);
    {
        ScopedPrompts prompts;
        prompts.Expect(KeyText("IDS_PosAdjustDlg_11"), prompt::IDOK);
        Do(dialog, [&] { dialog->OnServoOn(); });
        EXPECT_EQ(prompts.Shown().size(), 1);
        EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("emergency stop")));
        EXPECT_TRUE(prompts.Texts().front().contains(QStringLiteral("H0D05")));
        EXPECT_FALSE(prompts.Texts().front().contains(QStringLiteral("F4")));
    }
    EXPECT_TRUE(GetDlgItem(dialog, CPosAdjustDlg::IDC_DISPLACEMENT)->isEnabled()) << "a refusal changes nothing on screen";
    Requests();
    {
        ScopedPrompts prompts;
        prompts.Expect(KeyText("IDS_PosAdjustDlg_11"), prompt::IDOK);
        Do(dialog, [&] { dialog->OnStartStopTest(); });
        EXPECT_EQ(prompts.Shown().size(), 1);
    }
    const std::vector<std::string> writes = Writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "W3100=768"), 1) << "refused once, not asked again";
    EXPECT_EQ(ExecutedWrites(Sim(), 0x3100, 0x0300), 0);
    EXPECT_EQ(static_cast<QPushButton*>(GetDlgItem(dialog, CPosAdjustDlg::IDC_START_STOP))->text(),
              KeyText("IDS_PosAdjustDlg_3"));
    Sim().SetRegister(0x0D05, 0);
    Close(dialog);
}

TEST_F(PosAdjust, ClosingDuringATestMoveStopsItBeforePuttingTheDriveBack)
{
    CPosAdjustDlg* dialog = Open();
    Do(dialog, [&] { dialog->OnServoOn(); });
    Do(dialog, [&] { dialog->OnStartStopTest(); });
    Requests();
    Close(dialog, true);  // OK ends it like Cancel
    const std::vector<std::string> writes = Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), "W3100=512");
    EXPECT_THAT(writes, Contains("W3100=0")) << "the servo it switched on goes off";
}

TEST_F(PosAdjust, ClosingWhileTheOpeningStillWaitsEndsItAndPutsBackWhatItRead)
{
    waitclock::ManualClock manual;
    waitclock::ScopedClock use(manual);
    auto* dialog = new CPosAdjustDlg(Sys(), nullptr);
    ASSERT_TRUE(manual.WaitForWaiters(1, 5000)) << "the opening waits a second on the drive";
    Requests();
    Close(dialog);
    const std::vector<std::string> writes = Writes();
    EXPECT_EQ(writes.size(), 23u) << "everything saved goes back; no preparation follows";
    EXPECT_THAT(writes, Not(Contains("W1712=28")));
}

}  // namespace
