// Electrical-angle initialisation and encoder calibration against the
// simulated drive: each outcome of the drive's run, the unlock before the
// initialisation, the tries, the fault check of new drives and what each
// failure shows.
#include "drive/CalibrationProcedures.h"
#include "drive/MtCorrectDlg.h"
#include "drive/MtInitDlg.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/drive/ServiceFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <gmock/gmock.h>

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
    Run(dlg);
    EXPECT_EQ(dlg.m_stcHint->text(), Text(row.shown));
    EXPECT_TRUE(dlg.m_stcHint->isVisible());
    EXPECT_FALSE(dlg.m_ctlProgress->isVisible());
    EXPECT_TRUE(dlg.m_btnStart->isEnabled());
    EXPECT_THAT(Requests(), ElementsAre(kUnlock, "W0D03=1", "R0D03"));
    ASSERT_GE(positions.size(), CAngleInitProcedure::kSteps);
    EXPECT_EQ(positions.first(), 1);
    EXPECT_EQ(positions[CAngleInitProcedure::kSteps - 1], 100);
    // A fixed wait of 15 s, and the full bar a moment longer after a success.
    const int64_t wait = CAngleInitProcedure::kSteps * CAngleInitProcedure::kStepMs;
    EXPECT_EQ(m_clock.NowMs(), wait + (row.outcome == Outcome::Success ? CAngleInitProcedure::kDoneSettleMs : 0));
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
    const char* text;
    const char* caption;  // nullptr: the program's name
    bool barShown;
    int position;         // where the bar stays
};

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

constexpr SilenceRow kAngleSilence[] = {
    {"start command", 0, "IDS_MtInitDlg_3", "IDS_MtInitDlg_4", true, 0},
    {"read back", 1, "IDS_MtInitDlg_17", nullptr, true, 100},
};

class AngleInitSilence : public AngleInit, public ::testing::WithParamInterface<SilenceRow> {};

TEST_P(AngleInitSilence, ShowsItsMessageAndLeavesTheBar)
{
    const SilenceRow& row = GetParam();
    SilenceFrom(0x0D03, row.answered);
    ScopedPrompts prompts;
    prompts.Expect(Text(row.text), prompt::IDOK);
    CMtInitDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(prompts.Captions(), QStringList({row.caption ? Text(row.caption) : QString()}));
    EXPECT_TRUE(dlg.m_ctlProgress->isVisible());
    EXPECT_FALSE(dlg.m_stcHint->isVisible());
    EXPECT_EQ(dlg.m_ctlProgress->value(), row.position);
    EXPECT_TRUE(dlg.m_btnStart->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Drive, AngleInitSilence, ::testing::ValuesIn(kAngleSilence), SilenceName);

TEST_F(AngleInit, ADriveThatAnswersOnlyTheTenthTryStillRunsIt)
{
    AnswerOnlyTheTenthTry({0x0229, 0x0D03});
    CMtInitDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(dlg.m_stcHint->text(), Text("IDS_MtInitDlg_15"));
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

TEST_F(AngleInit, NewDrivesRefuseWhileAFaultIsPending)
{
    Sim().SetRegister(0x0B22, 0x1602);
    ScopedPrompts prompts;
    prompts.Expect(LangFormat("IDS_MtInitDlg_18", 0x602u), prompt::IDOK);
    CMtInitDlg dlg(nullptr, true);
    dlg.show();
    Run(dlg);
    EXPECT_TRUE(Writes().empty()) << "no unlock, no command";
}

// A code that cannot be read stops the initialisation like a pending fault.
TEST_F(AngleInit, NewDrivesRefuseWhenTheFaultCodeCannotBeRead)
{
    Sim().InjectFault({Fault::NoReply, -1, 0x0B22});
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtInitDlg_19"), prompt::IDOK);
    CMtInitDlg dlg(nullptr, true);
    dlg.show();
    Run(dlg);
    EXPECT_TRUE(Writes().empty()) << "no unlock, no command";
}

TEST_F(AngleInit, NewDrivesStartWhenNoFaultIsPending)
{
    Sim().SetRegister(0x0B22, 0x1000);  // class bits without a fault code
    CMtInitDlg dlg(nullptr, true);
    dlg.show();
    Run(dlg);
    EXPECT_EQ(dlg.m_stcHint->text(), Text("IDS_MtInitDlg_15"));
    EXPECT_THAT(Requests(), ElementsAre("R0B22", kUnlock, "W0D03=1", "R0D03"));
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
    Run(dlg);
    EXPECT_EQ(prompts.Shown().size(), row.shown ? 1 : 0);
    EXPECT_EQ(dlg.m_btnStart->isEnabled(), row.startEnabled);
    EXPECT_TRUE(dlg.m_btnCancel->isEnabled());
    EXPECT_TRUE(dlg.m_stcHint->isVisible());
    EXPECT_THAT(Requests(), ElementsAre("W0D08=1", "R0D08"));  // no unlock before it
    EXPECT_EQ(m_clock.NowMs(), CEncoderCalibrationProcedure::kSteps * CEncoderCalibrationProcedure::kStepMs +
                                   CEncoderCalibrationProcedure::kDoneSettleMs);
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
    {"command", 0, "IDS_MtCorrectDlg_1", nullptr, false, 0},
    {"read back", 1, "IDS_MtCorrectDlg_2", nullptr, true, 99},
};

class EncoderCalibrationSilence : public EncoderCalibration, public ::testing::WithParamInterface<SilenceRow> {};

TEST_P(EncoderCalibrationSilence, ShowsItsMessageAndEnablesStart)
{
    const SilenceRow& row = GetParam();
    SilenceFrom(0x0D08, row.answered);
    ScopedPrompts prompts;
    prompts.Expect(Text(row.text), prompt::IDOK);
    CMtCorrectDlg dlg;
    dlg.show();
    Run(dlg);
    EXPECT_EQ(prompts.Captions(), QStringList({QString()}));
    EXPECT_EQ(dlg.m_ctlProgress->isVisible(), row.barShown);
    if (row.barShown) {
        EXPECT_EQ(dlg.m_ctlProgress->value(), row.position);
    }
    EXPECT_TRUE(dlg.m_btnStart->isEnabled());
    EXPECT_EQ(Requests().size(), size_t(row.answered + kUserTries.count));  // ten tries of the failing request
}

INSTANTIATE_TEST_SUITE_P(Drive, EncoderCalibrationSilence, ::testing::ValuesIn(kEncoderSilence), SilenceName);

}  // namespace
