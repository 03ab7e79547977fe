// Electrical-angle initialisation and encoder calibration against the
// simulated drive: each outcome of the drive's run, the unlock before the
// initialisation, the tries, the fault check of new drives and what each
// failure shows.
#include "drive/CalibrationProcedures.h"
#include "drive/MtCorrectDlg.h"
#include "drive/MtInitDlg.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "shell/core/StartCommand.h"
#include "shell/core/SysParam.h"
#include "tests/drive/ServiceFixture.h"
#include "tests/support/RequestTimes.h"
#include "tests/support/ScriptedPrompts.h"

#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>

using ::testing::ElementsAre;
using drivesim::Fault;
using Outcome = drivesim::ServiceModel::Outcome;

namespace {

const std::string kUnlock = "W0229=" + std::to_string(reg::kParamUnlockGuard);

class AngleInit : public ServiceFixture {
protected:
    // Presses Start and waits for the end of the run.
    void Run(CMtInitDlg& dlg)
    {
        QSignalSpy ended(&dlg.Procedure(), &CAngleInitProcedure::Ended);
        dlg.m_btnStart->click();
        ASSERT_TRUE(Wait(ended));
    }
};

struct RunRow {
    const char* name;
    Outcome outcome;
    const char* shown;   // the hint (initialisation) or the message (calibration); nullptr: none
    uint16_t fault;      // the present fault afterwards
    bool startEnabled;
};

void PrintTo(const RunRow& row, std::ostream* os)
{
    *os << row.name;
}

std::string RowName(const ::testing::TestParamInfo<RunRow>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

constexpr RunRow kAngleRows[] = {
    {"success", Outcome::Success, "IDS_MtInitDlg_15", 0, true},
    {"failure", Outcome::Failure, "IDS_MtInitDlg_16", 0, true},
    {"fault during the run", Outcome::FaultDuringRun, "IDS_MtInitDlg_16", drivesim::ServiceModel::kAngleInitFault, true},
    {"not finished in time", Outcome::Slow, "IDS_MtInitDlg_16", 0, true},
};

class AngleInitOutcome : public AngleInit, public ::testing::WithParamInterface<RunRow> {};

TEST_P(AngleInitOutcome, HintTellsTheOutcomeAfterTheFixedWait)
{
    const RunRow& row = GetParam();
    m_model->SetAngleInitOutcome(row.outcome);
    CMtInitDlg dlg;
    dlg.show();
    QList<int> positions;
    QObject::connect(&dlg.Procedure(), &CAngleInitProcedure::Progress, [&](int p) { positions << p; });
    RequestTimes times(Sim());
    Run(dlg);
    EXPECT_EQ(dlg.m_stcHint->text(), Text(row.shown));
    EXPECT_TRUE(dlg.m_stcHint->isVisible());
    EXPECT_FALSE(dlg.m_ctlProgress->isVisible());
    EXPECT_TRUE(dlg.m_btnStart->isEnabled());
    EXPECT_THAT(Requests(), ElementsAre(kUnlock, "W0D03=1", "R0D03"));
    // The bar counts 1 to 100, one step each 150 ms.
    ASSERT_GE(positions.size(), 100);
    for (int step = 1; step <= 100; ++step)
        ASSERT_EQ(positions[step - 1], step);
    // A fixed wait of 15 s between the command and its read-back, and the
    // full bar 100 ms longer after a success.
    const std::vector<RequestTimes::Entry> entries = times.Take();
    const int64_t command = RequestTimes::TimeOf(entries, "W0D03=1");
    const int64_t readBack = RequestTimes::TimeOf(entries, "R0D03");
    ASSERT_GE(command, 0);
    EXPECT_EQ(readBack - command, 15000);
    EXPECT_EQ(m_clock.NowMs() - readBack, row.outcome == Outcome::Success ? 100 : 0);
    CDriveIo(Sys()).Read(0x0B1C);
    EXPECT_EQ(Reg(0x0B1C), row.fault);  // H0B28, the present fault
}

INSTANTIATE_TEST_SUITE_P(Drive, AngleInitOutcome, ::testing::ValuesIn(kAngleRows), RowName);

TEST_F(AngleInit, StartAgainAfterAnUnfinishedRunWritesTheCommandAgain)
{
    m_model->SetAngleInitOutcome(Outcome::Failure);
    CMtInitDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(dlg.m_stcHint->text(), Text("IDS_MtInitDlg_16"));
    m_model->SetAngleInitOutcome(Outcome::Success);  // the shaft was turned by hand
    Requests();
    Run(dlg);
    EXPECT_EQ(dlg.m_stcHint->text(), Text("IDS_MtInitDlg_15"));
    EXPECT_THAT(Requests(), ElementsAre(kUnlock, "W0D03=1", "R0D03"));
}

TEST_F(AngleInit, WithoutTheUnlockTheDriveRefusesTheCommand)
{
    // The drive's own protection: a command without the unlock is refused.
    CDriveIo io(Sys());
    EXPECT_FALSE(io.Write(0x0D03, 1).ok);
    EXPECT_TRUE(WriteParamUnlock(io));
    EXPECT_TRUE(io.Write(0x0D03, 1).ok);
}

TEST_F(AngleInit, AFailedUnlockStopsWithoutAMessage)
{
    Sim().InjectFault({Fault::NoReply, -1, 0x0229});
    CMtInitDlg dlg;
    dlg.show();
    Run(dlg);  // an unexpected box fails the test
    EXPECT_TRUE(dlg.m_stcHint->isVisible());
    EXPECT_EQ(Requests(), std::vector<std::string>(kUserTries.count, kUnlock));
}

struct SilenceRow {
    const char* name;
    int answered;         // requests of the command register answered before it falls silent
    const char* text;     // formatted with the link's time-out code where it has a conversion
    const char* caption;  // nullptr: the program's name; "": the window's own title (a start not confirmed)
    bool barShown;
    int position;         // where the bar stays
    int requests;         // the requests the drive heard
};

// A key's text, formatted with the time-out's code when it takes one.
QString SilenceText(const char* key)
{
    const QString text = Text(key);
    return text.contains(QLatin1Char('%')) ? LangFormat(key, static_cast<unsigned long>(drivelink::kTimeout)) : text;
}

QString CaptionOf(const SilenceRow& row, const QWidget& dlg)
{
    if (!row.caption)
        return QString();
    return *row.caption ? Text(row.caption) : dlg.windowTitle();
}

void PrintTo(const SilenceRow& row, std::ostream* os)
{
    *os << row.name;
}

std::string SilenceName(const ::testing::TestParamInfo<SilenceRow>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// A start without an answer is read back in the run state: a drive that
// stays ready may not have heard it, or may have run it already, so it is
// not confirmed, not sent again, and its time is waited. A read-back without
// an answer is waited out and said.
constexpr SilenceRow kAngleSilence[] = {
    // The unlock, the start, its read-back of the run state (ready: cannot tell), then the register's tries.
    {"start command", 0, "IDS_MtInitDlg_20", "", true, 100, 1 + 1 + 1 + 10},
    {"read back", 1, "IDS_MtInitDlg_17", nullptr, true, 100, 1 + 1 + 10},
};

class AngleInitSilence : public AngleInit, public ::testing::WithParamInterface<SilenceRow> {};

TEST_P(AngleInitSilence, ShowsItsMessageAndLeavesTheBar)
{
    const SilenceRow& row = GetParam();
    SilenceFrom(0x0D03, row.answered);
    ScopedPrompts prompts;
    prompts.Expect(SilenceText(row.text), prompt::IDOK);
    CMtInitDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(prompts.Captions(), QStringList({CaptionOf(row, dlg)}));
    EXPECT_TRUE(dlg.m_ctlProgress->isVisible());
    EXPECT_FALSE(dlg.m_stcHint->isVisible());
    EXPECT_EQ(dlg.m_ctlProgress->value(), row.position);
    EXPECT_TRUE(dlg.m_btnStart->isEnabled());
    EXPECT_EQ(Requests().size(), size_t(row.requests));
}

INSTANTIATE_TEST_SUITE_P(Drive, AngleInitSilence, ::testing::ValuesIn(kAngleSilence), SilenceName);

// What the start's tries were answered decides what is said. Refused by the
// drive at every try: it did not start, at once. Its reply lost (the drive
// ran it): the run state read back shows the procedure, the start is not
// sent again and the run ends as a confirmed one. With the run state
// unreadable as well: not confirmed, so the procedure's time is waited, and a
// register that reads 0 then cannot tell a finished run from none.
struct StartRow {
    const char* name;
    Fault fault;              // on the first faultCount requests of the command register
    int faultCount;
    bool stateReadable;       // 0x3000 answers
    const char* text;         // nullptr: no box
    unsigned long error;      // formatted into the text; 0: a text without one
    std::vector<std::string> requests;  // after the unlock, if any
    int position;             // where the bar stands
};

void PrintTo(const StartRow& row, std::ostream* os)
{
    *os << row.name;
}

class AngleInitStart : public AngleInit, public ::testing::WithParamInterface<StartRow> {};

// The procedure's time is waited after the start and what was read back after it.
void ExpectTheWaitAfterTheStart(const std::vector<RequestTimes::Entry>& entries, const std::string& readBack,
                                int64_t procedureMs)
{
    size_t index = 0;
    const int64_t at = RequestTimes::TimeOf(entries, readBack, 0, &index);
    ASSERT_GT(index, 0u);
    EXPECT_EQ(at - entries[index - 1].atMs, procedureMs);
}

// Every try of the start refused: ten of them; a reply lost: one, whichever way the state reads.
std::vector<std::string> Tries(const char* write, int count)
{
    return std::vector<std::string>(count, write);
}

std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// An unconfirmed start is said as such, under the window's own title, and
// never with advice to run it again (it may have run).
void ExpectNotConfirmedUnderTheWindowsTitle(const ScopedPrompts& prompts, const QWidget& dlg)
{
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_TRUE(prompts.Texts().first().startsWith(QStringLiteral("Not confirmed: check the drive.")));
    EXPECT_FALSE(prompts.Texts().first().contains(QStringLiteral("Start again")));
    EXPECT_EQ(prompts.Captions().first(), dlg.windowTitle());
    EXPECT_FALSE(dlg.windowTitle().isEmpty());
}

TEST_P(AngleInitStart, SaysWhatTheStartShowedAfterTheWaitItCallsFor)
{
    const StartRow& row = GetParam();
    Sim().InjectFault({row.fault, row.faultCount, 0x0D03, drivelink::kSlaveDeviceFailure});
    RequestTimes times(Sim());  // before the silence, so that it notes the requests the drive leaves unanswered
    if (!row.stateReadable)
        SilenceFrom(0x3000, 0);
    ScopedPrompts prompts;
    if (row.text)
        prompts.Expect(row.error ? LangFormat(row.text, row.error) : Text(row.text), prompt::IDOK);
    CMtInitDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(Requests(), Then({kUnlock}, row.requests));
    EXPECT_EQ(prompts.Shown().size(), row.text ? 1u : 0u);
    if (row.error != 0)
        ExpectNotConfirmedUnderTheWindowsTitle(prompts, dlg);
    if (row.position > 0) {
        ExpectTheWaitAfterTheStart(times.Take(), "R0D03", 15000);
        EXPECT_EQ(m_model->Resets(), 0);
    }
    EXPECT_EQ(dlg.m_ctlProgress->value(), row.position);
    EXPECT_TRUE(dlg.m_btnStart->isEnabled());
    EXPECT_TRUE(dlg.m_btnCancel->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Drive, AngleInitStart,
    // Refused as not ready (exception 4): not asked again.
    ::testing::Values(StartRow{"Refused", Fault::Exception, kUserTries.count, true, "IDS_MtInitDlg_3", 0,
                               Tries("W0D03=1", 1), 0},
                      StartRow{"ReplyLost", Fault::BadCrc, 1, true, nullptr, 0, {"W0D03=1", "R3000", "R0D03"}, 100},
                      StartRow{"ReplyLostAndTheStateUnreadable", Fault::BadCrc, 1, false, "IDS_MtInitDlg_21",
                               drivelink::kCrcError, Then({"W0D03=1"}, Then(Tries("R3000", 10), {"R0D03"})), 100}),
    [](const auto& info) { return std::string(info.param.name); });

// Not confirmed, and the drive then reports the initialisation not
// finished: that may be an earlier run's, which the box says beside the hint.
TEST_F(AngleInit, AnUnconfirmedStartThatReadsNotFinishedSaysSo)
{
    m_model->SetAngleInitOutcome(drivesim::ServiceModel::Outcome::Failure);
    Sim().InjectFault({Fault::BadCrc, 1, 0x0D03});
    SilenceFrom(0x3000, 0);
    ScopedPrompts prompts;
    prompts.Expect(LangFormat("IDS_MtInitDlg_22", static_cast<unsigned long>(drivelink::kCrcError)), prompt::IDOK);
    CMtInitDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(dlg.m_stcHint->text(), Text("IDS_MtInitDlg_16"));
    EXPECT_EQ(m_model->Runs(drivesim::ServiceModel::Procedure::AngleInit), 1);
}

// A drive that answers only every tenth try of the unlock and the start:
// the start's first try goes unheard, and the drive then reads ready, which
// cannot tell a start never heard from one already over. It is not sent
// again, and after the initialisation's time the box says so.
TEST_F(AngleInit, ADriveThatAnswersOnlyTheTenthTryLeavesTheStartNotConfirmed)
{
    AnswerOnlyTheTenthTry({0x0229, 0x0D03});
    ScopedPrompts prompts;
    prompts.Expect(LangFormat("IDS_MtInitDlg_21", static_cast<unsigned long>(drivelink::kTimeout)), prompt::IDOK);
    CMtInitDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(prompts.Shown().size(), 1u);
    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "W0D03=1"), 1);
    EXPECT_EQ(m_model->Runs(drivesim::ServiceModel::Procedure::AngleInit), 0);
}

TEST_F(AngleInit, WithoutAConnectionNothingIsWritten)
{
    Sys().m_bConnected = 0;
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtInitDlg_1"), prompt::IDOK);
    CMtInitDlg dlg;
    dlg.show();
    dlg.OnOK();
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_EQ(prompts.Shown()[0].caption, Text("IDS_MtInitDlg_2"));
    EXPECT_EQ(prompts.Shown()[0].type, unsigned(prompt::MB_OK | prompt::MB_ICONINFORMATION));
    EXPECT_FALSE(dlg.Procedure().IsRunning());
    EXPECT_TRUE(Requests().empty());
}

// New drives read the fault code 0x0B22 first: any value but 0 refuses
// (the class bits above the code too), and so does a code that cannot be read.
struct FaultCheckRow {
    const char* name;
    int code;             // -1: the register does not answer
    const char* refusal;  // nullptr: the initialisation runs
    unsigned shownCode;   // in the refusal
};

class AngleInitFaultCheck : public AngleInit, public ::testing::WithParamInterface<FaultCheckRow> {};

TEST_P(AngleInitFaultCheck, OnlyACodeOfZeroLetsItStart)
{
    const FaultCheckRow& row = GetParam();
    if (row.code < 0)
        Sim().InjectFault({Fault::NoReply, -1, 0x0B22});
    else
        Sim().SetRegister(0x0B22, static_cast<uint16_t>(row.code));
    ScopedPrompts prompts;
    if (row.refusal) {
        const QString text = QString::fromLatin1(row.refusal) == QLatin1String("IDS_MtInitDlg_18")
                                 ? LangFormat("IDS_MtInitDlg_18", row.shownCode)
                                 : Text(row.refusal);
        prompts.Expect(text, prompt::IDOK);
    }
    CMtInitDlg dlg(nullptr, true);
    dlg.show();
    Run(dlg);
    if (row.refusal) {
        EXPECT_TRUE(Writes().empty()) << "no unlock, no command";
    } else {
        EXPECT_EQ(dlg.m_stcHint->text(), Text("IDS_MtInitDlg_15"));
        EXPECT_THAT(Requests(), ElementsAre("R0B22", kUnlock, "W0D03=1", "R0D03"));
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, AngleInitFaultCheck,
                         ::testing::Values(FaultCheckRow{"none", 0, nullptr, 0},
                                           FaultCheckRow{"fault", 0x1602, "IDS_MtInitDlg_18", 0x602},
                                           FaultCheckRow{"class_bits_only", 0x1000, "IDS_MtInitDlg_18", 0x1000},
                                           FaultCheckRow{"unreadable", -1, "IDS_MtInitDlg_19", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The simulated new drive as it comes: no fault present, so the
// initialisation runs; a fault refuses it until a fault reset clears it,
// while the fault history keeps the fault.
TEST_F(AngleInit, ANewDriveWithoutAPresentFaultStartsAndAFaultResetClearsOne)
{
    {
        CMtInitDlg dlg(nullptr, true);
        dlg.show();
        Run(dlg);
        EXPECT_EQ(dlg.m_stcHint->text(), Text("IDS_MtInitDlg_15"));
    }
    m_model->RaiseFault(0x2602);
    {
        ScopedPrompts prompts;
        prompts.Expect(LangFormat("IDS_MtInitDlg_18", 0x602u), prompt::IDOK);
        CMtInitDlg dlg(nullptr, true);
        dlg.show();
        Run(dlg);
    }
    CDriveIo io(Sys());
    ASSERT_TRUE(io.Write(0x0D01, 1).ok);
    ASSERT_TRUE(io.Write(0x0D01, 0).ok);
    Requests();
    {
        CMtInitDlg dlg(nullptr, true);
        dlg.show();
        Run(dlg);
        EXPECT_EQ(dlg.m_stcHint->text(), Text("IDS_MtInitDlg_15"));
        EXPECT_THAT(Requests(), ElementsAre("R0B22", kUnlock, "W0D03=1", "R0D03"));
    }
    ASSERT_TRUE(io.Write(0x0B21, 1).ok);  // the history's newest record
    m_clock.Advance(1000);
    EXPECT_EQ(io.Read(0x0B22).value, 0x2602u);
}

TEST_F(AngleInit, TheDialogStaysWhileTheDriveRuns)
{
    waitclock::ManualClock clock;
    waitclock::ScopedClock use(clock);
    CMtInitDlg dlg;
    dlg.show();
    QSignalSpy ended(&dlg.Procedure(), &CAngleInitProcedure::Ended);
    dlg.m_btnStart->click();
    ASSERT_TRUE(clock.WaitForWaiters(1, kWaitBoundMs));
    EXPECT_FALSE(dlg.m_btnCancel->isEnabled());
    dlg.reject();
    EXPECT_TRUE(dlg.isVisible());
    while (ended.isEmpty()) {
        clock.Advance(1000);
        ended.wait(10);
    }
    dlg.reject();
    EXPECT_FALSE(dlg.isVisible());
}

class EncoderCalibration : public ServiceFixture {
protected:
    void Run(CMtCorrectDlg& dlg)
    {
        QSignalSpy ended(&dlg.Procedure(), &CEncoderCalibrationProcedure::Ended);
        dlg.m_btnStart->click();
        ASSERT_TRUE(Wait(ended));
    }
};

constexpr RunRow kEncoderRows[] = {
    {"success", Outcome::Success, "IDS_MtCorrectDlg_3", 0, true},
    {"failure", Outcome::Failure, "IDS_MtCorrectDlg_4", 0, true},
    {"fault during the run", Outcome::FaultDuringRun, nullptr, drivesim::ServiceModel::kEncoderFault, false},
    {"not finished in time", Outcome::Slow, nullptr, 0, false},
};

class EncoderCalibrationOutcome : public EncoderCalibration, public ::testing::WithParamInterface<RunRow> {};

TEST_P(EncoderCalibrationOutcome, MessageTellsTheOutcomeAfterTheFixedWait)
{
    const RunRow& row = GetParam();
    m_model->SetEncoderCalibrationOutcome(row.outcome);
    ScopedPrompts prompts;
    if (row.shown)
        prompts.Expect(Text(row.shown), prompt::IDOK);
    CMtCorrectDlg dlg;
    dlg.show();
    RequestTimes times(Sim());
    Run(dlg);
    EXPECT_EQ(prompts.Shown().size(), row.shown ? 1 : 0);
    EXPECT_EQ(dlg.m_btnStart->isEnabled(), row.startEnabled);
    EXPECT_TRUE(dlg.m_btnCancel->isEnabled());
    EXPECT_TRUE(dlg.m_stcHint->isVisible());
    EXPECT_THAT(Requests(), ElementsAre("W0D08=1", "R0D08"));  // no unlock before it
    // A fixed wait of 99 steps of 70 ms between the command and its read-back,
    // then the full bar for 100 ms whatever the outcome.
    const std::vector<RequestTimes::Entry> entries = times.Take();
    const int64_t readBack = RequestTimes::TimeOf(entries, "R0D08");
    EXPECT_EQ(readBack - RequestTimes::TimeOf(entries, "W0D08=1"), 6930);
    EXPECT_EQ(m_clock.NowMs() - readBack, 100);
    CDriveIo(Sys()).Read(0x0B1C);
    EXPECT_EQ(Reg(0x0B1C), row.fault);
    if (!row.startEnabled) {
        dlg.OnOK();  // a disabled Start stays without effect for the dialog's life
        EXPECT_FALSE(dlg.Procedure().IsRunning());
    }
    dlg.reject();  // Cancel closes it in every case
    EXPECT_FALSE(dlg.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Drive, EncoderCalibrationOutcome, ::testing::ValuesIn(kEncoderRows), RowName);

constexpr SilenceRow kEncoderSilence[] = {
    {"command", 0, "IDS_MtCorrectDlg_5", "", true, 99, 1 + 1 + 10},  // the command, its read-back, the register's tries
    {"read back", 1, "IDS_MtCorrectDlg_2", nullptr, true, 99, 1 + 10},
};

class EncoderCalibrationSilence : public EncoderCalibration, public ::testing::WithParamInterface<SilenceRow> {};

TEST_P(EncoderCalibrationSilence, ShowsItsMessageAndEnablesStart)
{
    const SilenceRow& row = GetParam();
    SilenceFrom(0x0D08, row.answered);
    ScopedPrompts prompts;
    prompts.Expect(SilenceText(row.text), prompt::IDOK);
    CMtCorrectDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(prompts.Captions(), QStringList({CaptionOf(row, dlg)}));
    EXPECT_EQ(dlg.m_ctlProgress->isVisible(), row.barShown);
    if (row.barShown) {
        EXPECT_EQ(dlg.m_ctlProgress->value(), row.position);
    }
    EXPECT_TRUE(dlg.m_btnStart->isEnabled());
    EXPECT_EQ(Requests().size(), size_t(row.requests));
}

INSTANTIATE_TEST_SUITE_P(Drive, EncoderCalibrationSilence, ::testing::ValuesIn(kEncoderSilence), SilenceName);

class EncoderCalibrationStart : public EncoderCalibration, public ::testing::WithParamInterface<StartRow> {};

TEST_P(EncoderCalibrationStart, SaysWhatTheStartShowedAfterTheWaitItCallsFor)
{
    const StartRow& row = GetParam();
    Sim().InjectFault({row.fault, row.faultCount, 0x0D08, drivelink::kSlaveDeviceFailure});
    RequestTimes times(Sim());  // before the silence, so that it notes the requests the drive leaves unanswered
    if (!row.stateReadable)
        SilenceFrom(0x3000, 0);
    ScopedPrompts prompts;
    if (row.text)
        prompts.Expect(row.error ? LangFormat(row.text, row.error) : Text(row.text), prompt::IDOK);
    else
        prompts.Expect(Text("IDS_MtCorrectDlg_3"), prompt::IDOK);  // succeeded
    CMtCorrectDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(Requests(), row.requests);
    EXPECT_EQ(prompts.Shown().size(), 1u);
    if (row.error != 0)
        ExpectNotConfirmedUnderTheWindowsTitle(prompts, dlg);
    if (row.position > 0) {  // the bar ran too
        ExpectTheWaitAfterTheStart(times.Take(), "R0D08", 6930);
        EXPECT_EQ(dlg.m_ctlProgress->value(), row.position);
    }
    EXPECT_FALSE(dlg.m_ctlProgress->isVisible());
    EXPECT_TRUE(dlg.m_btnStart->isEnabled());
    EXPECT_TRUE(dlg.m_btnCancel->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Drive, EncoderCalibrationStart,
    // Refused as not ready (exception 4): not asked again.
    ::testing::Values(StartRow{"Refused", Fault::Exception, kUserTries.count, true, "IDS_MtCorrectDlg_1", 0,
                               Tries("W0D08=1", 1), 0},
                      StartRow{"ReplyLost", Fault::BadCrc, 1, true, nullptr, 0, {"W0D08=1", "R3000", "R0D08"}, 100},
                      StartRow{"ReplyLostAndTheStateUnreadable", Fault::BadCrc, 1, false, "IDS_MtCorrectDlg_6",
                               drivelink::kCrcError, Then({"W0D08=1"}, Then(Tries("R3000", 10), {"R0D08"})), 100}),
    [](const auto& info) { return std::string(info.param.name); });

// Not confirmed, and the drive then reports the calibration failed: that
// may be an earlier calibration's, which the same box says.
TEST_F(EncoderCalibration, AnUnconfirmedCommandThatReadsFailedSaysSo)
{
    m_model->SetEncoderCalibrationOutcome(drivesim::ServiceModel::Outcome::Failure);
    Sim().InjectFault({Fault::BadCrc, 1, 0x0D08});
    SilenceFrom(0x3000, 0);
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtCorrectDlg_4") + QStringLiteral("\n\n")
                       + LangFormat("IDS_MtCorrectDlg_7", static_cast<unsigned long>(drivelink::kCrcError)),
                   prompt::IDOK);
    CMtCorrectDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(prompts.Shown().size(), 1u);
    EXPECT_TRUE(dlg.m_btnStart->isEnabled());
    EXPECT_EQ(m_model->Runs(drivesim::ServiceModel::Procedure::EncoderCalibration), 1);
}

// The port closed before the command left: nothing reached the drive, so it
// is said at once (no wait of the calibration's), with the port as the reason.
TEST_F(EncoderCalibration, APortClosedBeforeTheCommandIsToldNotSentAtOnce)
{
    Sys().ClosePort();
    ScopedPrompts prompts;
    prompts.Expect(StartNotSentText(drivelink::kPortNotOpen), prompt::IDOK);
    CMtCorrectDlg dlg;
    dlg.show();
    const int64_t before = waitclock::NowMs();
    Run(dlg);
    EXPECT_EQ(waitclock::NowMs(), before) << "no wait: the calibration cannot run";
    EXPECT_EQ(prompts.Captions(), QStringList({dlg.windowTitle()}));
    EXPECT_TRUE(prompts.Texts().first().contains(GetLangString(QStringLiteral("IDS_LinkError_1006"))));
    EXPECT_EQ(m_model->Runs(drivesim::ServiceModel::Procedure::EncoderCalibration), 0);
    EXPECT_TRUE(dlg.m_btnStart->isEnabled());
}

}  // namespace
