// The inertia identification wizards: the checks and sums of their pages, the
// way through the pages as one state machine, and the identification runs
// against the simulated drive of each generation.
#include "tests/tuning/TuningFixture.h"

#include "controls/HoldButton.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/DriveModels.h"
#include "tuning/InertiaInputs.h"
#include "tuning/InertiaWizard.h"
#include "tuning/NewInertiaPages.h"
#include "tuning/OldInertiaPages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// --- checks and sums ----------------------------------------------------------------------

struct ProfileCase {
    // The profile texts fit run time = 2·accel and travel = speed·accel/60000 to two decimals; for
    // example 1000 and 200 give 400 and 3.33.
    unsigned speed, accel;
    const char *runTime, *travel;
};

class InertiaProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(InertiaProfile, RunTimeSpeedAndTravelOfOneRun)
{
    const ProfileCase c = GetParam();
    const inertia::ProfileFields f = inertia::Profile(c.speed, c.accel);
    EXPECT_EQ(f.runTime, QString::fromLatin1(c.runTime));
    EXPECT_EQ(f.maxSpeed, QString::number(c.speed));
    EXPECT_EQ(f.travel, QString::fromLatin1(c.travel));
}

// The zero row must give 0 and 0.00 rather than fail; 2000 and 800 give 1600 and 1000·... that is
// 2000·800/60000 = 26.67.
INSTANTIATE_TEST_SUITE_P(Profiles, InertiaProfile,
                         ::testing::Values(ProfileCase{1000, 200, "400", "3.33"}, ProfileCase{1000, 400, "800", "6.67"},
                                           ProfileCase{0, 0, "0", "0.00"}, ProfileCase{2000, 800, "1600", "26.67"}));

struct ValidationCase {
    const char* ratio;
    const char* speed;  // maximum speed
    // 0 when the text passes, 1 when a character is not allowed, 2 when the text is no number
    // within the rule's limits.
    int result;
};

class OldSettingsValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(OldSettingsValidation, CharactersFirstThenRanges)
{
    // The ratio field 1073 takes 0.90 to 120.00 and the speed field 1070 takes 300 to 2000, both
    // limits inclusive as the rows below show.
    static constexpr inertia::FieldRule kRules[] = {{1073, true, 0.90, 120.00}, {1070, false, 300, 2000}};
    const ValidationCase c = GetParam();
    // Validate asks the lambda for each rule's text by control id; every id but 1073 gets the
    // speed text.
    const inertia::Validation v = inertia::Validate(kRules, [&](int id) {
        return QString::fromLatin1(id == 1073 ? c.ratio : c.speed);
    });
    EXPECT_EQ(v.result, c.result);
    // failedId names the field that failed, so it is set exactly when the result is not 0.
    EXPECT_EQ(v.failedId != 0, c.result != 0);
}

// Characters are checked first: "1,2" and "-5" stop there (1). "1.2.3" has only allowed characters
// and fails as a number (2), and so does the empty text.
INSTANTIATE_TEST_SUITE_P(Inputs, OldSettingsValidation,
                         ::testing::Values(ValidationCase{"1.15", "1000", 0}, ValidationCase{"0.90", "300", 0},
                                           ValidationCase{"120.00", "2000", 0}, ValidationCase{"0.89", "1000", 2},
                                           ValidationCase{"120.01", "1000", 2}, ValidationCase{"1,2", "1000", 1},
                                           ValidationCase{"1.2.3", "1000", 2}, ValidationCase{"", "1000", 2},
                                           ValidationCase{"1.15", "299", 2}, ValidationCase{"1.15", "-5", 1}));

TEST(InertiaInputs, RatiosGoToTheRegisterInRoundedHundredthsWhenTheyFit)
{
    // Rounded to hundredths: 12.345 gives 1234.5 and rounds to 1235. 655.35 gives 65535, the
    // largest 16-bit value; 655.36 gives 65536 and is refused, as are negatives.
    EXPECT_EQ(inertia::RatioToRegister(1.15), 115u);
    EXPECT_EQ(inertia::RatioToRegister(12.345), 1235u);
    EXPECT_EQ(inertia::RatioToRegister(655.35), 65535u);
    EXPECT_FALSE(inertia::RatioToRegister(655.36));
    EXPECT_FALSE(inertia::RatioToRegister(-0.01));
    EXPECT_TRUE(inertia::CheckChars(QString(), inertia::kDigits)) << "an empty text passes the characters";
}

TEST(InertiaInputs, AComboValueWithoutAnEntryIsUnknownAndKeptForTheWrite)
{
    QComboBox combo;
    inertia::FillChoices(&combo, {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_FALSE(inertia::ChoiceValue(&combo)) << "nothing read yet: nothing to write";
    // A value with no entry is shown as an extra entry with the given text and is still returned
    // by ChoiceValue, so writing the page back sends what was read.
    inertia::ShowChoice(&combo, 1, QStringLiteral("?"));
    EXPECT_EQ(inertia::ChoiceValue(&combo), 1u);
    inertia::ShowChoice(&combo, 9, QStringLiteral("Unknown (9)"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Unknown (9)"));
    EXPECT_EQ(inertia::ChoiceValue(&combo), 9u);
    inertia::ShowChoice(&combo, 0, QStringLiteral("?"));
    EXPECT_EQ(combo.count(), 2) << "the unknown entry goes once a known value is read";
}

// --- old drives ---------------------------------------------------------------------------

// What both wizards' tests share: the current page once its jobs have ended,
// and a page's command with its requests ended.
template <class Base>
class WizardTest : public Base {
protected:
    void TearDown() override
    {
        // The wizard is destroyed before the base fixture tears down, so nothing it does on
        // destruction runs after that teardown.
        m_wizard.reset();
        Base::TearDown();
    }
    template <class Page>
    Page* Current()
    {
        // A page change follows the old page's last writes, queued behind them.
        Page* page = nullptr;
        // Polls until the current page has the wanted type and its jobs are idle. On timeout it
        // returns null, which the callers' ASSERT_TRUE catches before any call on it.
        const bool shown = QTest::qWaitFor(
            [&] {
                page = qobject_cast<Page*>(m_wizard->CurrentPage());
                return page && !page->Jobs().IsBusy();
            },
            TuningFixture::kSettleBoundMs);
        return shown ? page : nullptr;
    }
    static void Do(CWizardPage* page, const std::function<void()>& command)
    {
        // The page's jobs are settled after the command, so every request the command started has
        // ended before the test reads the request log.
        command();
        TuningFixture::Settle(page->Jobs());
    }
    bool WaitForTheEnd()
    {
        return QTest::qWaitFor([this] { return m_wizard->CurrentPageId() == CInertiaWizard::kEnd; },
                               TuningFixture::kSettleBoundMs);
    }
    // Only a cast: the id must name a QLineEdit on that page.
    QLineEdit* Edit(QWidget* page, int id) { return static_cast<QLineEdit*>(GetDlgItem(page, id)); }

    std::unique_ptr<CInertiaWizard> m_wizard;
};

class OldWizard : public WizardTest<OldDriveTest> {
protected:
    void SetUp() override
    {
        OldDriveTest::SetUp();
        // The old wizard opens on the check page, whose opening reads are the first requests the
        // tests see.
        m_wizard.reset(CreateOldInertiaWizard(nullptr));
    }
    CInertiaIdentifyDlg* RunPage()
    {
        // Next on the check page, then on the settings page, each accepting the values read; null
        // if either page refuses.
        Do(Current<CInertiaParaCheckDlg>(), [this] { Current<CInertiaParaCheckDlg>()->DefaultAction(); });
        Do(Current<CInertiaParaSetDlg>(), [this] { Current<CInertiaParaSetDlg>()->DefaultAction(); });
        return Current<CInertiaIdentifyDlg>();
    }
};

TEST_F(OldWizard, TheCheckPageReadsTheMotorAndDriveDataAndWritesFourOfThem)
{
    auto* check = Current<CInertiaParaCheckDlg>();
    ASSERT_TRUE(check);
    // Six reads when the page opens, in this order.
    EXPECT_THAT(Requests(), ElementsAre("R0000", "R000A", "R0010", "R0102", "R0105", "R0016"));
    EXPECT_EQ(Edit(check, CParaCheckPage::IDC_MOTOR_MODEL)->text(), QStringLiteral("14000"));  // the simulated drive's
    // Of the four values written below, only W0010 comes from this edit.
    Edit(check, CParaCheckPage::IDC_MOTOR_INERTIA)->setText(QStringLiteral("130"));
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_InertiaParaCheckDlg_29"), prompt::IDOK);
    Do(check, [&] { check->OnWriteParams(); });
    EXPECT_THAT(Writes(), ElementsAre("W0000=14000", "W0010=130", "W0102=5", "W0016=68"));
}

TEST_F(OldWizard, ABadCharacterOrAValueBeyondSixteenBitsIsRefusedBeforeAnyWrite)
{
    auto* check = Current<CInertiaParaCheckDlg>();
    // "12a" fails on a character, and "70000" is more than 16 bits hold (65535). Both get the same
    // box, and the write stops before any request.
    for (const char* text : {"12a", "70000"}) {
        Edit(check, CParaCheckPage::IDC_DRIVE_MODEL)->setText(QString::fromLatin1(text));
        // Empties the request log; Requests and Writes each return only what came since the
        // previous call.
        Requests();
        ScopedPrompts prompts;
        prompts.Expect(KeyText("IDS_InertiaParaCheckDlg_15"), prompt::IDOK);
        Do(check, [&] { check->OnWriteParams(); });
        EXPECT_TRUE(Writes().empty()) << text;
    }
}

TEST_F(OldWizard, TheSettingsPageWritesTheStartingRatioInHundredths)
{
    auto* check = Current<CInertiaParaCheckDlg>();
    // Next accepts what the check page read and moves on to the settings page.
    Do(check, [&] { check->DefaultAction(); });
    auto* set = Current<CInertiaParaSetDlg>();
    ASSERT_TRUE(set);
    EXPECT_EQ(Edit(set, CInertiaParaSetDlg::IDC_TRAVEL)->text(), QStringLiteral("3.33")) << "1000 rpm in 200 ms";
    EXPECT_EQ(Edit(set, CInertiaParaSetDlg::IDC_RUN_TIME)->text(), QStringLiteral("400"));
    Edit(set, CInertiaParaSetDlg::IDC_INERTIA_RATIO)->setText(QStringLiteral("1.15"));
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_InertiaParaSetDlg_29"), prompt::IDOK);
    // The ratio 1.15 reaches W080F as 115 hundredths.
    Do(set, [&] { set->OnWriteParams(); });
    EXPECT_THAT(Writes(), ElementsAre("W0800=400", "W0801=2000", "W080F=115", "W0900=1000", "W0901=200", "W0904=500"));

    // 120.01 is just above the 120.00 limit: the write is refused with one box and Next with
    // another, so nothing is written and the page stays.
    Edit(set, CInertiaParaSetDlg::IDC_INERTIA_RATIO)->setText(QStringLiteral("120.01"));
    prompts.Expect(KeyText("IDS_InertiaParaSetDlg_15"), prompt::IDOK);
    Do(set, [&] { set->OnWriteParams(); });
    prompts.Expect(KeyText("IDS_InertiaParaSetDlg_33"), prompt::IDOK);
    Do(set, [&] { set->DefaultAction(); });
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Current<CInertiaParaSetDlg>(), set) << "the page stays";
}

// The simulated old drive keeps speed and acceleration within its own ranges
// (300..2000 rpm, 20..400 ms) even where the parameter table it was started
// with is the new drive's, so the settings page takes them.
TEST(OldSimulatedDrive, StartedWithTheParameterTableItsIdentificationProfileIsItsOwn)
{
    // The temporary program folder supplies the parameter table the simulator loads before its
    // drive models are installed.
    ProgramFolder folder;
    drivesim::Options options;
    options.generation = drivesim::Generation::Old;
    drivesim::DriveSimulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.LoadParameterTable(folder.File(QStringLiteral("data/parameters.tsv")).toStdString(), &error))
        << error;
    drivesim::InstallDriveModels(sim);
    // value_or(0) turns a register the simulator lacks into 0, which fails the lower bounds below.
    const uint16_t speed = sim.Register(0x0900).value_or(0);
    const uint16_t accel = sim.Register(0x0901).value_or(0);
    EXPECT_GE(speed, 300);
    EXPECT_LE(speed, 2000);
    EXPECT_GE(accel, 20);
    EXPECT_LE(accel, 400);
}

// The old drive as ./run.sh --old starts it: the simulator with the shipped
// parameter table, whose H0815 of 0 is the new drives'. The wizard takes the
// drive's own values page by page, with no box, to its run page.
class OldWizardAsRunShStartsIt : public OldWizard {
protected:
    OldWizardAsRunShStartsIt()
    {
        // Set in the constructor, which runs before SetUp, from the program folder named by an
        // environment variable, so the simulator starts with that shipped table.
        m_parameterTable = (qEnvironmentVariable("VELMORA_PROGRAM_DIR") + QStringLiteral("/data/parameters.tsv")).toStdString();
    }
};

TEST_F(OldWizardAsRunShStartsIt, WalksToTheRunPageWithTheDrivesOwnValues)
{
    // No expectation is queued, so any box shown on the way is unexpected.
    ScopedPrompts prompts;  // any refusal on the way fails
    auto* check = Current<CInertiaParaCheckDlg>();
    ASSERT_TRUE(check);
    Do(check, [&] { check->DefaultAction(); });
    auto* set = Current<CInertiaParaSetDlg>();
    ASSERT_TRUE(set);
    EXPECT_EQ(Edit(set, CInertiaParaSetDlg::IDC_INERTIA_RATIO)->text(), QStringLiteral("1.00"));
    Do(set, [&] { set->DefaultAction(); });
    EXPECT_TRUE(Current<CInertiaIdentifyDlg>()) << "the settings page refused the drive's own values";
    EXPECT_TRUE(prompts.Shown().isEmpty()) << qPrintable(prompts.Texts().join(QLatin1Char('|')));
}

TEST_F(OldWizard, AnIdentificationRunFindsTheLoadAndBackSwitchesTheServoOffFirst)
{
    auto* run = RunPage();
    ASSERT_TRUE(run);
    // The pages visited so far, in order.
    EXPECT_THAT(m_wizard->History(), ElementsAre(0, 1, 2));
    Requests();
    Do(run, [&] { run->OnServoOnOff(); });
    EXPECT_TRUE(m_model->IsServoOn());
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_PRESSED); });
    // Eight seconds of simulated time, with one poll per second, let the model complete its
    // identification cycles.
    for (int i = 0; i < 8; ++i) {
        Advance(1000);
        Do(run, [&] { run->OnPoll(); });
    }
    EXPECT_GE(m_model->IdentificationCycles(), 4);
    const double found = run->m_controls.finalRatio->text().toDouble();
    EXPECT_NEAR(found, drivesim::TuningModel::kLoadInertiaRatio, 0.2);
    // Once the run has results, the current field and the final field show the same value.
    EXPECT_NEAR(run->m_controls.current->text().toDouble(), found, 0.01);
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_RELEASED); });
    // One write to 0x7002 each for the servo-on, the press and the release, in that order.
    EXPECT_THAT(Writes(), ElementsAre("W7002=1", "W7002=2", "W7002=8"));

    // Back switches the servo off first, before the settings page's opening reads.
    run->OnBack();
    EXPECT_TRUE(Current<CInertiaParaSetDlg>());
    const std::vector<std::string> requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "W7002=16") << "servo off before the settings page reads";
    EXPECT_FALSE(m_model->IsServoOn());
}

TEST_F(OldWizard, AFailedPollIsNoResultAndTheStoredRatioComesFromTheField)
{
    auto* run = RunPage();
    // 212 in the register shows as 2.12 after a poll.
    Sim().SetRegister(0x080F, 212);
    Do(run, [&] { run->OnServoOnOff(); });
    Do(run, [&] { run->OnPoll(); });
    EXPECT_EQ(run->m_controls.finalRatio->text(), QStringLiteral("2.12"));
    // With the drive silent the poll's read fails, and a failed read keeps the last result.
    Silence();
    Do(run, [&] { run->OnPoll(); });
    EXPECT_EQ(run->m_controls.finalRatio->text(), QStringLiteral("2.12")) << "not 0.00";
    // The drive answers again; the second OnServoOnOff switches the servo off before the ratio is
    // stored.
    AnswerAgain();
    Do(run, [&] { run->OnServoOnOff(); });
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_InertiaIdentifyDlg_7"), prompt::IDOK);
    // The value written comes from the field's text, 2.12 as 212, not from a new read.
    Do(run, [&] { run->OnSetInertiaRatio(); });
    EXPECT_THAT(Writes(), ElementsAre("W080F=212"));
}

TEST_F(OldWizard, AReleaseThatFailsIsRetriedThenTheServoGoesOff)
{
    auto* run = RunPage();
    Do(run, [&] { run->OnServoOnOff(); });
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_REVERSE, HBN_PRESSED); });
    // The fault covers the release write's ten tries, so the servo-off write after them is
    // answered.
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x7002, 4});  // all tries of the release
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_InertiaIdentifyDlg_24"), prompt::IDOK);
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_REVERSE, HBN_RELEASED); });
    const std::vector<std::string> writes = Writes();
    // The release is counted ten times, then the servo-off write comes last and the controller
    // records the servo as off.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "W7002=8"), 10);
    EXPECT_EQ(writes.back(), "W7002=16");
    EXPECT_FALSE(run->Controller().IsServoOn());
}

TEST_F(OldWizard, ClosingTheWindowOnTheRunPageSwitchesTheServoOffAndEndsTheWizard)
{
    auto* run = RunPage();
    Do(run, [&] { run->OnServoOnOff(); });
    Requests();
    // Shown first, so close runs the window's own close handling.
    m_wizard->show();
    m_wizard->close();
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_THAT(Writes(), ElementsAre("W7002=16"));
    EXPECT_FALSE(m_wizard->isVisible());
}

// A lost link while the motor may move is one event: one box, with advice the
// user can follow without the program (the drive is out of reach), and the
// Exit that follows does not tell it again.
TEST_F(OldWizard, ALostLinkWhoseStopTheDriveMissesIsToldOnceAndNotAgainAtExit)
{
    auto* run = RunPage();
    Do(run, [&] { run->OnServoOnOff(); });
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_PRESSED); });
    // The link flag goes off and the drive stops answering, so the stop the watchdog sends gets no
    // reply.
    Sys().m_bConnected = 0;
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("The connection to the drive was lost while the motor was moving"), prompt::IDOK);
    Do(run, [&] { run->OnWatchdog(); });
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_THAT(prompts.Texts().first().toStdString(),
                HasSubstr("switch the drive off or press the machine's emergency-stop switch"));
    EXPECT_THAT(prompts.Texts().first().toStdString(), Not(HasSubstr("use the emergency stop")));
    // The Exit after that box must not show a second one.
    run->CancelAction();
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_EQ(prompts.Shown().size(), 1) << "the Exit told it again";
    // Restores the drive's answers and the link flag turned off above.
    AnswerAgain();
    Sys().m_bConnected = 1;
}

TEST_F(OldWizard, ALostLinkWhoseStopTheDriveTookIsOneBox)
{
    auto* run = RunPage();
    Do(run, [&] { run->OnServoOnOff(); });
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_PRESSED); });
    Sys().m_bConnected = 0;
    // Here the drive still answers everything except the release's ten tries, so the servo-off
    // write is taken and the box says the servo was switched off.
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x7002, 4});  // the release: all its tries
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("The connection to the drive was interrupted while the motor was moving; the servo "
                                  "was switched off to stop it."),
                   prompt::IDOK);
    Do(run, [&] { run->OnWatchdog(); });
    EXPECT_EQ(prompts.Shown().size(), 1);
    EXPECT_EQ(Writes().back(), "W7002=16");
    Sys().m_bConnected = 1;
}

// --- new drives ---------------------------------------------------------------------------

class NewWizard : public WizardTest<NewDriveTest> {
protected:
    void SetUp() override
    {
        NewDriveTest::SetUp();
        // The new wizard opens on the settings page; its check page is reached by Back.
        m_wizard.reset(CreateNewInertiaWizard(nullptr));
    }
    CNewInertiaIdentifyDlg* RunPage()
    {
        auto* set = Current<CNewInertiaParaSetDlg>();
        Do(set, [&] { set->DefaultAction(); });
        return Current<CNewInertiaIdentifyDlg>();
    }
    CNewInertiaParaCheckDlg* CheckPage()
    {
        auto* set = Current<CNewInertiaParaSetDlg>();
        Do(set, [&] { set->OnBack(); });
        return Current<CNewInertiaParaCheckDlg>();
    }
};

TEST_F(NewWizard, TheSettingsPageWritesGainsOrRigidityByTheMode)
{
    auto* set = Current<CNewInertiaParaSetDlg>();
    ASSERT_TRUE(set);
    // 1000·400/60000 = 6.67.
    EXPECT_EQ(Edit(set, CNewInertiaParaSetDlg::IDC_TRAVEL)->text(), QStringLiteral("6.67")) << "1000 rpm in 400 ms";
    EXPECT_FALSE(Edit(set, CNewInertiaParaSetDlg::IDC_RIGIDITY)->isEnabled());
    ScopedPrompts prompts;
    // One confirmation queued for each of the two writes below.
    prompts.Expect(KeyText("IDS_NewInertiaParaSetDlg_33"), prompt::IDOK);
    prompts.Expect(KeyText("IDS_NewInertiaParaSetDlg_33"), prompt::IDOK);
    Requests();
    Do(set, [&] { set->OnWriteParams(); });
    // In the first mode 0x0900 gets 0 and the writes include 0x0800 and 0x0801. In the second,
    // 0x0900 gets 1 and 0x0901 takes their place.
    EXPECT_THAT(Writes(), ElementsAre("W0900=0", "W0800=400", "W0801=2000", "W080F=100", "W0905=0", "W0906=1000",
                                      "W0907=400", "W0908=500"));
    // Index 1 switches the enabled fields at once: rigidity on, speed gain off.
    set->m_comboTuningMode->setCurrentIndex(1);
    EXPECT_TRUE(Edit(set, CNewInertiaParaSetDlg::IDC_RIGIDITY)->isEnabled());
    EXPECT_FALSE(Edit(set, CNewInertiaParaSetDlg::IDC_SPEED_GAIN)->isEnabled());
    Do(set, [&] { set->OnWriteParams(); });
    EXPECT_THAT(Writes(), ElementsAre("W0900=1", "W0901=12", "W080F=100", "W0905=0", "W0906=1000", "W0907=400",
                                      "W0908=500"));
    EXPECT_FALSE(Edit(set, CNewInertiaParaSetDlg::IDC_SPEED_GAIN)->isEnabled()) << "the mode's enabling after the write";
}

TEST_F(NewWizard, ASpeedGainOutOfRangeOrWithALetterIsRefusedByWriteAndNext)
{
    auto* set = Current<CNewInertiaParaSetDlg>();
    const struct {
        const char* text;
        const char* writeKey;
        const char* nextKey;
    } cases[] = {{"9", "IDS_NewInertiaParaSetDlg_19", "IDS_NewInertiaParaSetDlg_3"},
                 {"4o0", "IDS_NewInertiaParaSetDlg_17", "IDS_NewInertiaParaSetDlg_1"}};
    for (const auto& c : cases) {
        Edit(set, CNewInertiaParaSetDlg::IDC_SPEED_GAIN)->setText(QString::fromLatin1(c.text));
        Requests();
        ScopedPrompts prompts;
        prompts.Expect(KeyText(c.writeKey), prompt::IDOK);
        prompts.Expect(KeyText(c.nextKey), prompt::IDOK);
        Do(set, [&] { set->OnWriteParams(); });
        Do(set, [&] { set->DefaultAction(); });
        EXPECT_TRUE(Writes().empty()) << c.text;
        EXPECT_EQ(Current<CNewInertiaParaSetDlg>(), set);
    }
}

TEST_F(NewWizard, TheCheckPageUnlocksTheDriveAndPutsTheProtectionBack)
{
    // Any value but the unlock value: opening the check page writes the unlock value, and Next
    // writes the 3 that was read back.
    Sim().SetRegister(0x0229, 3);
    auto* check = CheckPage();
    ASSERT_TRUE(check);
    EXPECT_THAT(Writes(), ElementsAre(std::string("W0229=") + std::to_string(reg::kParamUnlockGuard)));
    check->DefaultAction();
    EXPECT_TRUE(Current<CNewInertiaParaSetDlg>());
    EXPECT_THAT(Writes(), ElementsAre("W0229=3"));
    EXPECT_THAT(m_wizard->History(), ElementsAre(0, 1, 0));
}

TEST_F(NewWizard, ADriveAlreadyUnlockedIsLeftAsItIs)
{
    // Already at the unlock value, so neither the opening nor the Exit writes 0x0229.
    Sim().SetRegister(0x0229, reg::kParamUnlockGuard);
    auto* check = CheckPage();
    check->CancelAction();
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_THAT(Requests(), Not(Contains(::testing::StartsWith("W0229"))));
}

// A protection that cannot be read is not unlocked (there would be nothing to
// put back): the page says so and stays, and nothing is written when it is left.
TEST_F(NewWizard, AProtectionThatCannotBeReadIsNotUnlocked)
{
    Sim().SetRegister(0x0229, 3);
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x0229, 4});  // every try of the page's read
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewInertiaParaCheckDlg_33"), prompt::IDOK);
    // Waiting for the settings page lets its own opening requests end before the log is emptied.
    // The log then holds only what Back starts.
    Current<CNewInertiaParaSetDlg>();
    Requests();
    auto* check = CheckPage();
    ASSERT_TRUE(check);
    EXPECT_EQ(Requests(), std::vector<std::string>(10, "R0229")) << "ten tries, then no unlock and no read";
    // No unlock was sent, so the register keeps 3.
    EXPECT_EQ(Reg(0x0229), 3);
    check->DefaultAction();
    EXPECT_TRUE(Current<CNewInertiaParaSetDlg>());
    EXPECT_THAT(Requests(), Not(Contains(::testing::StartsWith("W0229"))));
}

// An unlock whose reply was lost may still have been taken: it is put back all the same.
TEST_F(NewWizard, AnUnlockWithoutItsReplyIsPutBackWhenThePageIsLeft)
{
    Sim().SetRegister(0x0229, 3);
    // The shared_ptr keeps one counter for every copy of the hook. fetch_sub returns 1 only for
    // the first write to 0x0229 and 0 or less afterwards, so only that write goes unanswered.
    auto unanswered = std::make_shared<std::atomic<int>>(1);  // the first write of 0x0229 gets no answer
    Sim().AddRequestHook([unanswered](drivesim::DriveSimulator&, const drivesim::LoggedRequest& r) {
        return !(r.function == 0x06 && r.address == 0x0229 && unanswered->fetch_sub(1) > 0);
    });
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewInertiaParaCheckDlg_31"), prompt::IDOK);
    auto* check = CheckPage();
    ASSERT_TRUE(check);
    Requests();
    check->CancelAction();
    ASSERT_TRUE(WaitForTheEnd());
    // The Exit writes the 3 back even though the unlock's reply never came.
    EXPECT_THAT(Writes(), ElementsAre("W0229=3"));
}

TEST_F(NewWizard, AFailedRunStateCheckBlocksServoOn)
{
    auto* run = RunPage();
    ASSERT_TRUE(run);
    // This value in 0x3000 makes the run-state check fail, so servo-on is refused with a box and
    // no write.
    Sim().SetRegister(0x3000, 0x2000);
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewInertiaIdentifyDlg_21"), prompt::IDOK);
    Do(run, [&] { run->OnServoOnOff(); });
    EXPECT_THAT(Writes(), ::testing::IsEmpty());
    EXPECT_FALSE(run->Controller().IsServoOn());
}

TEST_F(NewWizard, AHeldButtonRepeatsItsCommandAndTheResultFollowsTheIdentification)
{
    auto* run = RunPage();
    Do(run, [&] { run->OnServoOnOff(); });
    TickByHand(run);  // the test gives the ticks
    ASSERT_TRUE(run->Controller().IsServoOn());
    Requests();
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_PRESSED); });
    EXPECT_TRUE(Writes().empty()) << "the press itself writes nothing";
    // Each word-timer tick repeats the held command once, so 16 ticks give 16 identical writes.
    // Between ticks there are 500 ms of simulated time and a poll, 8 s in all.
    for (int i = 0; i < 16; ++i) {
        Do(run, [&] { run->OnWordTimer(); });
        Advance(500);
        Do(run, [&] { run->OnPoll(); });
    }
    const std::vector<std::string> writes = Writes();
    EXPECT_EQ(writes.size(), 16u);
    EXPECT_THAT(writes, ::testing::Each("W0D02=17"));
    EXPECT_GE(m_model->IdentificationCycles(), 3);
    EXPECT_EQ(run->m_controls.current->text(), run->m_controls.finalRatio->text());
    EXPECT_NEAR(run->m_controls.current->text().toDouble(), drivesim::TuningModel::kLoadInertiaRatio, 0.4);
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_RELEASED); });
    EXPECT_THAT(Writes(), ElementsAre("W0D02=1")) << "the release stops at once";
}

// The page may sit idle with the servo on (nothing repeats then): the
// simulated drive keeps the servo on, as no watchdog is kept alive there.
TEST_F(NewWizard, TheServoStaysOnWhileThePageSitsIdle)
{
    auto* run = RunPage();
    Do(run, [&] { run->OnServoOnOff(); });
    ASSERT_TRUE(m_model->IsServoOn());
    // Five idle seconds with no command repeating; the read below lets the model act on them.
    Advance(5000);
    CDriveIo(Sys()).Read(0x3000);  // the drive looks at the time at a request
    EXPECT_TRUE(m_model->IsServoOn());
}

TEST_F(NewWizard, TheResultShowsInHundredthsAndAFailedReadIsNoResult)
{
    auto* run = RunPage();
    Do(run, [&] { run->OnServoOnOff(); });
    Sim().SetRegister(0x2F31, 1234);
    Do(run, [&] { run->OnPoll(); });
    // 1234 hundredths shows as 12.34 in both fields.
    EXPECT_EQ(run->m_controls.current->text(), QStringLiteral("12.34"));
    EXPECT_EQ(run->m_controls.finalRatio->text(), QStringLiteral("12.34"));
    // Only 0x2F31 stops answering, until ClearFaults below.
    SilenceRegister(0x2F31);
    Do(run, [&] { run->OnPoll(); });
    EXPECT_EQ(run->m_controls.finalRatio->text(), QStringLiteral("12.34"));
    Sim().ClearFaults();
    Do(run, [&] { run->OnServoOnOff(); });
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewInertiaIdentifyDlg_5"), prompt::IDOK);
    // The value written is the field's 12.34 as 1234.
    Do(run, [&] { run->OnSetInertiaRatio(); });
    EXPECT_THAT(Writes(), ElementsAre("W080F=1234"));
}

TEST_F(NewWizard, AButtonWhileTheServoIsOffIsRefused)
{
    auto* run = RunPage();
    Requests();
    ScopedPrompts prompts;
    // With the servo off, the press gives a box and neither it nor the release sends any request.
    prompts.Expect(KeyText("IDS_NewInertiaIdentifyDlg_13"), prompt::IDOK);
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_PRESSED); });
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_RELEASED); });
    EXPECT_TRUE(Requests().empty());
}

TEST_F(NewWizard, ALostLinkDuringARunTellsTheDriveToStop)
{
    auto* run = RunPage();
    Do(run, [&] { run->OnServoOnOff(); });
    TickByHand(run);  // the test gives the ticks
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_REVERSE, HBN_PRESSED); });
    Do(run, [&] { run->OnWordTimer(); });
    // One tick with the link up, then the link drops. The next tick writes 65 to 0x0D02, the same
    // write the Exit sends, and the servo counts as off.
    Sys().m_bConnected = 0;
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("The connection to the drive was interrupted while the motor was moving; the servo "
                                  "was switched off to stop it."),
                   prompt::IDOK);
    Do(run, [&] { run->OnWordTimer(); });
    EXPECT_THAT(Writes(), ElementsAre("W0D02=65"));
    EXPECT_FALSE(run->Controller().IsServoOn());
    EXPECT_EQ(prompts.Shown().size(), 1) << "one event, one box";
    Sys().m_bConnected = 1;
}

TEST_F(NewWizard, ALostLinkWhoseStopTheDriveMissesIsToldOnceAndNotAgainAtExit)
{
    auto* run = RunPage();
    Do(run, [&] { run->OnServoOnOff(); });
    TickByHand(run);  // the test gives the ticks
    Do(run, [&] { run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_PRESSED); });
    Do(run, [&] { run->OnWordTimer(); });
    Sys().m_bConnected = 0;
    // As in the old wizard's case: one box with advice the user can follow, and none more at the
    // Exit.
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("The connection to the drive was lost while the motor was moving"), prompt::IDOK);
    Do(run, [&] { run->OnWordTimer(); });
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_THAT(prompts.Texts().first().toStdString(),
                HasSubstr("switch the drive off or press the machine's emergency-stop switch"));
    EXPECT_THAT(prompts.Texts().first().toStdString(), Not(HasSubstr("use the emergency stop")));
    run->CancelAction();
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_EQ(prompts.Shown().size(), 1) << "the Exit told it again";
    // Restores the drive's answers and the link flag turned off above.
    AnswerAgain();
    Sys().m_bConnected = 1;
}

TEST_F(NewWizard, ExitSendsServoOffAndEndsTheWizard)
{
    auto* run = RunPage();
    Do(run, [&] { run->OnServoOnOff(); });
    Requests();
    // The Exit on the run page with the servo on sends a single write and then ends the wizard.
    run->CancelAction();
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_THAT(Writes(), ElementsAre("W0D02=65"));
}

}  // namespace
