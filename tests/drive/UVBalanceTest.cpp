// The UV phase-current balance against the simulated drive: the whole
// procedure with its two commands and waits, the tolerance band, each
// refusal before any write, the tries, and commands the drive did not confirm.
#include "drive/UVBalanceDlg.h"
#include "drive/UVBalanceProcedure.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/drive/ServiceFixture.h"
#include "tests/support/RequestTimes.h"
#include "tests/support/ScriptedPrompts.h"
#include "platform/drivelink/LinkError.h"

#include <QLabel>
#include <QPushButton>
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>

using ::testing::ElementsAre;
using drivesim::Fault;

namespace {

const std::string kUnlock = "W0229=" + std::to_string(reg::kParamUnlockGuard);

class UVBalance : public ServiceFixture {
protected:
    void Run(CUVBalanceDlg& dlg)
    {
        QSignalSpy ended(&dlg.Procedure(), &CUVBalanceProcedure::Ended);
        dlg.m_btnCalibrate->click();
        ASSERT_TRUE(Wait(ended));
        EXPECT_TRUE(dlg.m_btnCalibrate->isEnabled());
        EXPECT_TRUE(dlg.m_btnClose->isEnabled());
    }
};

// Each command is followed by 2 s, then by the run state asked until the
// drive is ready again (this one measures in 1.5 s: ready at the first look).
TEST_F(UVBalance, EachCommandIsFollowedByTwoSecondsAndTheDriveReadyThenTheRatio)
{
    CUVBalanceDlg dlg;
    dlg.show();
    RequestTimes times(Sim());
    Run(dlg);
    EXPECT_EQ(dlg.m_stcInstruction->text(), Text("IDS_UVBalanceDlg_11"));
    EXPECT_THAT(Requests(), ElementsAre("R3000", "R0D06", kUnlock, "W0D0C=1", "R3000", "W0D0C=1", "R3000", "R0120"));
    const std::vector<RequestTimes::Entry> entries = times.Take();
    size_t first = 0;
    const int64_t command1 = RequestTimes::TimeOf(entries, "W0D0C=1", 0, &first);
    const int64_t command2 = RequestTimes::TimeOf(entries, "W0D0C=1", first + 1);
    EXPECT_EQ(command2 - command1, 2000);
    EXPECT_EQ(RequestTimes::TimeOf(entries, "R0120") - command2, 2000);
    EXPECT_EQ(m_model->UVMeasurements(), 2);
    EXPECT_EQ(dlg.Procedure().Value(), drivesim::ServiceModel::kDefaultUVRatio);
}

// A drive 3 or 10 times slower than one that measures in 1.5 s: the second
// command waits until the drive shows ready again (it would refuse it while
// measuring), and the balance completes. When nothing confirms the second
// command (its echo damaged, every read-back of its state lost), the ratio
// is not judged: never "balanced", one box that says it was not confirmed.
struct SlowDriveRow {
    const char* name;
    int64_t scale;
    bool secondUnconfirmed;
};

void PrintTo(const SlowDriveRow& row, std::ostream* os)
{
    *os << row.name;
}

class UVBalanceSlowDrive : public UVBalance, public ::testing::WithParamInterface<SlowDriveRow> {};

TEST_P(UVBalanceSlowDrive, TheSecondCommandWaitsForTheDriveAndAnUnconfirmedOneIsNeverBalanced)
{
    const SlowDriveRow& row = GetParam();
    m_model->SetRunTimeScale(row.scale, 1);
    if (row.secondUnconfirmed) {
        auto commands = std::make_shared<int>(0);
        Sim().AddWriteHook(0x0D0C, [commands](drivesim::DriveSimulator& sim, uint16_t, uint16_t value) {
            if (value != 1)
                return;
            if (++*commands == 1)
                sim.InjectFault({Fault::BadCrc, 1, 0x0D0C});  // the second's echo
            else
                sim.InjectFault({Fault::NoReply, kUserTries.count, 0x3000});  // its read-backs
        });
    }
    ScopedPrompts prompts;
    if (row.secondUnconfirmed)
        prompts.Expect(LangFormat("IDS_UVBalanceDlg_23", static_cast<unsigned long>(drivelink::kCrcError)),
                       prompt::IDOK);
    CUVBalanceDlg dlg;
    dlg.show();
    const QString instruction = dlg.m_stcInstruction->text();
    RequestTimes times(Sim());
    Run(dlg);
    EXPECT_EQ(m_model->Runs(drivesim::ServiceModel::Procedure::UVMeasure), 2);
    EXPECT_THAT(Writes(), ElementsAre(kUnlock, "W0D0C=1", "W0D0C=1")) << "each command once";
    const std::vector<RequestTimes::Entry> entries = times.Take();
    size_t first = 0;
    const int64_t command1 = RequestTimes::TimeOf(entries, "W0D0C=1", 0, &first);
    const int64_t command2 = RequestTimes::TimeOf(entries, "W0D0C=1", first + 1);
    EXPECT_GE(command2 - command1, 1500 * row.scale) << "not before the first measurement is over";
    if (row.secondUnconfirmed) {
        EXPECT_EQ(dlg.m_stcInstruction->text(), instruction) << "no verdict";
        EXPECT_EQ(prompts.Captions(), QStringList({dlg.windowTitle()}));
    } else {
        EXPECT_EQ(dlg.m_stcInstruction->text(), Text("IDS_UVBalanceDlg_11"));
        EXPECT_TRUE(prompts.Shown().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Drive, UVBalanceSlowDrive,
                         ::testing::Values(SlowDriveRow{"ThreeTimesSlower", 3, false},
                                           SlowDriveRow{"TenTimesSlower", 10, false},
                                           SlowDriveRow{"ThreeTimesSlowerSecondUnconfirmed", 3, true},
                                           SlowDriveRow{"TenTimesSlowerSecondUnconfirmed", 10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second command the drive refuses as still measuring (exception 4) is said
// so; nothing is judged.
TEST_F(UVBalance, ASecondCommandRefusedAsStillMeasuringIsSaidSo)
{
    auto commands = std::make_shared<int>(0);
    Sim().AddWriteHook(0x0D0C, [commands](drivesim::DriveSimulator& sim, uint16_t, uint16_t value) {
        if (value == 1 && ++*commands == 1)
            sim.InjectFault({Fault::Exception, 1, 0x0D0C, drivelink::kSlaveDeviceFailure});
    });
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_UVBalanceDlg_27"), prompt::IDOK);
    CUVBalanceDlg dlg;
    dlg.show();
    const QString instruction = dlg.m_stcInstruction->text();
    Run(dlg);
    EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_UVBalanceDlg_28")}));
    EXPECT_TRUE(prompts.Texts().first().contains(QStringLiteral("still measuring")));
    EXPECT_THAT(Writes(), ElementsAre(kUnlock, "W0D0C=1", "W0D0C=1"));
    EXPECT_EQ(dlg.m_stcInstruction->text(), instruction);
}

TEST_F(UVBalance, TheBandIncludesBothEnds)
{
    const struct {
        uint16_t ratio;
        const char* text;
    } rows[] = {
        {29491, "IDS_UVBalanceDlg_12"}, {29492, "IDS_UVBalanceDlg_11"},
        {36044, "IDS_UVBalanceDlg_11"}, {36045, "IDS_UVBalanceDlg_12"},
    };
    CUVBalanceDlg dlg;
    dlg.show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ratio);
        m_model->SetUVRatio(row.ratio);
        Run(dlg);
        EXPECT_EQ(dlg.m_stcInstruction->text(), Text(row.text));
    }
}

TEST_F(UVBalance, RefusalsComeBeforeAnyWrite)
{
    const struct {
        const char* name;
        uint16_t status;  // 0x3000
        int ready;        // 0x0D06; -1: the drive's own
        uint16_t stop;    // 0x0D05
        const char* text; // a key, or the words the message holds
        const char* caption;
    } rows[] = {
        {"run state 0", 0x0000, -1, 0, "IDS_UVBalanceDlg_15", "IDS_UVBalanceDlg_16"},
        {"run state 2", 0x2000, -1, 0, "IDS_UVBalanceDlg_17", "IDS_UVBalanceDlg_18"},
        {"run state 3", 0x3000, -1, 0, "IDS_UVBalanceDlg_19", "IDS_UVBalanceDlg_20"},
        {"not ready", 0x1000, 0, 0, "IDS_UVBalanceDlg_3", "IDS_UVBalanceDlg_4"},
        {"busy", 0x1000, 2, 0, "IDS_UVBalanceDlg_3", "IDS_UVBalanceDlg_4"},
        // A ready drive held in state 0 by its engaged emergency stop: the stop is named, with the way to release it.
        {"emergency stop engaged", 0x1000, -1, 1,
         "The drive is not ready: its emergency stop is engaged. Release the emergency stop (with the emergency-stop "
         "button of the toolbar or F4) before you go on.",
         "IDS_UVBalanceDlg_16"},
    };
    CUVBalanceDlg dlg;
    dlg.show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Sim().SetRegister(0x0D05, row.stop);
        Sim().SetRegister(0x3000, row.status);
        if (row.ready >= 0)
            Sim().SetRegister(0x0D06, uint16_t(row.ready));
        ScopedPrompts prompts;
        const QString text = QString::fromLatin1(row.text);
        prompts.Expect(text.startsWith(QLatin1String("IDS_")) ? Text(row.text) : text, prompt::IDOK);
        Run(dlg);
        EXPECT_EQ(prompts.Captions(), QStringList({Text(row.caption)}));
        EXPECT_TRUE(Writes().empty());
    }
}

TEST_F(UVBalance, AStatusWordThatCannotBeReadIsRefusedWithItsOwnMessage)
{
    Sim().InjectFault({Fault::NoReply, -1, 0x3000});
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_UVBalanceDlg_13"), prompt::IDOK);
    CUVBalanceDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_UVBalanceDlg_14")}));
    EXPECT_EQ(Requests(), std::vector<std::string>(kUserTries.count, "R3000"));
}

TEST_F(UVBalance, ADriveThatAnswersOnlyTheTenthTryStillCompletesIt)
{
    // Each unanswered try costs a time-out: the program's own keeps the
    // many tries of this drive within the wait's bound.
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    AnswerOnlyTheTenthTry({0x3000, 0x0D06, 0x0229, 0x0D0C, 0x0120});
    // Each balance command's unanswered try is read back in the run state:
    // ten tries, the tenth answered, 2.7 s after the command (nine lost
    // answers, 300 ms apart), when a measurement (1.5 s) would be over. Ready
    // then tells nothing: the command is not sent again, the ratio is read
    // but not judged, and the box says that it is not confirmed.
    ScopedPrompts prompts;
    prompts.Expect(LangFormat("IDS_UVBalanceDlg_23", static_cast<unsigned long>(drivelink::kTimeout)), prompt::IDOK);
    CUVBalanceDlg dlg;
    dlg.show();
    const QString instruction = dlg.m_stcInstruction->text();
    Run(dlg);
    EXPECT_EQ(prompts.Shown().size(), 1);
    EXPECT_EQ(dlg.m_stcInstruction->text(), instruction) << "no verdict on a balance nothing confirmed";
    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "W0D0C=1"), 2) << "each command once";
    EXPECT_EQ(m_model->UVMeasurements(), 0) << "the drive heard neither";
}

struct SilenceRow {
    const char* name;
    uint16_t address;
    int answered;     // requests of the address answered before it falls silent
    int text;         // IDS_UVBalanceDlg_<n>, caption n + 1, formatted with the time-out's code where it takes one; 0: no message
    int commands;     // balance commands written, every try counted
    int instruction;  // IDS_UVBalanceDlg_<n> the instruction then shows; 0: it stays
};

void PrintTo(const SilenceRow& row, std::ostream* os)
{
    *os << row.name;
}

// A command without an answer is read back in the run state: a drive that
// stays ready may not have heard it, or may have measured already, so it is
// not confirmed and not sent again; the drive is waited for, and the result
// is not judged: the box says so.
constexpr SilenceRow kSilenceRows[] = {
    {"unlock", 0x0229, 0, 0, 0, 0},
    {"first command", 0x0D0C, 0, 23, 2, 0},
    {"second command", 0x0D0C, 1, 23, 2, 0},
    {"result", 0x0120, 0, 9, 2, 0},
};

class UVBalanceSilence : public UVBalance, public ::testing::WithParamInterface<SilenceRow> {};

TEST_P(UVBalanceSilence, SaysWhatIsKnownWhenTheDriveFallsSilent)
{
    const SilenceRow& row = GetParam();
    SilenceFrom(row.address, row.answered);
    ScopedPrompts prompts;
    const QString key = QStringLiteral("IDS_UVBalanceDlg_%1");
    if (row.text) {
        const QByteArray textKey = key.arg(row.text).toLatin1();
        const QString text = GetLangString(key.arg(row.text));
        prompts.Expect(text.contains(QLatin1Char('%'))
                           ? LangFormat(textKey.constData(), static_cast<unsigned long>(drivelink::kTimeout))
                           : text,
                       prompt::IDOK);
    }
    CUVBalanceDlg dlg;
    dlg.show();
    const QString instruction = dlg.m_stcInstruction->text();
    Run(dlg);
    EXPECT_EQ(prompts.Captions(), row.text ? QStringList({GetLangString(key.arg(row.text + 1))}) : QStringList());
    std::vector<std::string> writes(row.address == 0x0229 ? kUserTries.count : 1, kUnlock);
    writes.insert(writes.end(), row.commands, "W0D0C=1");
    EXPECT_EQ(Writes(), writes);
    EXPECT_EQ(dlg.m_stcInstruction->text(), row.instruction ? GetLangString(key.arg(row.instruction)) : instruction);
}

INSTANTIATE_TEST_SUITE_P(Drive, UVBalanceSilence, ::testing::ValuesIn(kSilenceRows),
                         [](const ::testing::TestParamInfo<SilenceRow>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = c == ' ' ? '_' : c;
                             return name;
                         });

// What the tries of a balance command were answered decides what is said.
// Refused by the drive at every try: it did not take it, and nothing further
// is written. Every reply lost (the drive balanced): the run state read back
// shows each balance (the drive was ready before each command), the ratio is
// read and judged. With the state unreadable nothing shows the drive ready
// again: the first command is not confirmed, the second never goes, and the
// box says that the drive did not report ready within the balance's 20 s.
struct CommandRow {
    const char* name;
    Fault fault;            // on every try of both commands
    bool stateReadable;     // 0x3000 answers after the run-state check
    bool resultReadable;    // 0x0120 answers
    const char* text;       // formatted with the link's code where it takes one; nullptr: no box
    const char* caption;
    unsigned long error;
    int commands;           // balance commands written, every try counted
    int measurements;       // balances the drive ran
    const char* instruction;  // nullptr: it stays
};

void PrintTo(const CommandRow& row, std::ostream* os)
{
    *os << row.name;
}

class UVBalanceCommand : public UVBalance, public ::testing::WithParamInterface<CommandRow> {};

TEST_P(UVBalanceCommand, SaysWhatTheTriesShowedAfterTheWaitTheyCallFor)
{
    const CommandRow& row = GetParam();
    Sim().InjectFault({row.fault, -1, 0x0D0C, drivelink::kSlaveDeviceFailure});
    if (!row.stateReadable)
        SilenceFrom(0x3000, 1);
    if (!row.resultReadable)
        Sim().InjectFault({Fault::NoReply, -1, 0x0120});
    ScopedPrompts prompts;
    if (row.text)
        prompts.Expect(row.error ? LangFormat(row.text, row.error) : Text(row.text), prompt::IDOK);
    CUVBalanceDlg dlg;
    dlg.show();
    const QString instruction = dlg.m_stcInstruction->text();
    RequestTimes times(Sim());
    Run(dlg);
    EXPECT_EQ(prompts.Captions(), row.text ? QStringList({Text(row.caption)}) : QStringList());
    std::vector<std::string> writes{kUnlock};
    writes.insert(writes.end(), row.commands, "W0D0C=1");
    EXPECT_EQ(Writes(), writes);
    EXPECT_EQ(m_model->UVMeasurements(), row.measurements);
    EXPECT_EQ(dlg.m_stcInstruction->text(), row.instruction ? Text(row.instruction) : instruction);
    if (row.commands == 2) {
        // 2000 ms after each command, whatever became of its reply.
        const std::vector<RequestTimes::Entry> entries = times.Take();
        size_t first = 0;
        const int64_t command1 = RequestTimes::TimeOf(entries, "W0D0C=1", 0, &first);
        const int64_t command2 = RequestTimes::TimeOf(entries, "W0D0C=1", first + 1);
        EXPECT_GE(command2 - command1, 2000);
        EXPECT_LE(command2 - command1, 2000 + kUserTries.count * 300) << "the read-back's tries at most";
        if (row.resultReadable)
            EXPECT_GE(RequestTimes::TimeOf(entries, "R0120") - command2, 2000);
    }
    Sim().ClearFaults();
}

INSTANTIATE_TEST_SUITE_P(
    Drive, UVBalanceCommand,
    // Refused as not ready (exception 4): not asked again.
    ::testing::Values(CommandRow{"Refused", Fault::Exception, true, true, "IDS_UVBalanceDlg_5", "IDS_UVBalanceDlg_6", 0,
                                 1, 0, nullptr},
                      CommandRow{"RepliesLost", Fault::BadCrc, true, true, nullptr, nullptr, 0, 2, 2,
                                 "IDS_UVBalanceDlg_11"},
                      CommandRow{"RepliesLostAndTheStateUnreadable", Fault::BadCrc, false, true, "IDS_UVBalanceDlg_29",
                                 "IDS_UVBalanceDlg_30", 20, 1, 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UVBalance, WithoutAConnectionNothingIsAsked)
{
    Sys().m_bConnected = 0;
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_UVBalanceDlg_1"), prompt::IDOK);
    CUVBalanceDlg dlg;
    dlg.show();
    dlg.OnOK();
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_EQ(prompts.Shown()[0].caption, Text("IDS_UVBalanceDlg_2"));
    EXPECT_EQ(prompts.Shown()[0].type, unsigned(prompt::MB_OK | prompt::MB_ICONINFORMATION));
    EXPECT_TRUE(dlg.m_btnCalibrate->isEnabled());
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
