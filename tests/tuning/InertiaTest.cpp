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
#include "tests/support/ScriptedPrompts.h"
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

#include <memory>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// --- checks and sums ----------------------------------------------------------------------

struct ProfileCase {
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

INSTANTIATE_TEST_SUITE_P(Profiles, InertiaProfile,
                         ::testing::Values(ProfileCase{1000, 200, "400", "3.33"}, ProfileCase{1000, 400, "800", "6.67"},
                                           ProfileCase{0, 0, "0", "0.00"}, ProfileCase{2000, 800, "1600", "26.67"}));

struct ValidationCase {
    const char* ratio;
    const char* speed;  // maximum speed
    int result;
};

class OldSettingsValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(OldSettingsValidation, CharactersFirstThenRanges)
{
    static constexpr inertia::FieldRule kRules[] = {{1073, true, 0.90, 120.00}, {1070, false, 300, 2000}};
    const ValidationCase c = GetParam();
    const inertia::Validation v = inertia::Validate(kRules, [&](int id) {
        return QString::fromLatin1(id == 1073 ? c.ratio : c.speed);
    });
    EXPECT_EQ(v.result, c.result);
    EXPECT_EQ(v.failedId != 0, c.result != 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, OldSettingsValidation,
                         ::testing::Values(ValidationCase{"1.15", "1000", 0}, ValidationCase{"0.90", "300", 0},
                                           ValidationCase{"120.00", "2000", 0}, ValidationCase{"0.89", "1000", 2},
                                           ValidationCase{"120.01", "1000", 2}, ValidationCase{"1,2", "1000", 1},
                                           ValidationCase{"1.2.3", "1000", 2}, ValidationCase{"", "1000", 2},
                                           ValidationCase{"1.15", "299", 2}, ValidationCase{"1.15", "-5", 1}));

TEST(InertiaInputs, RatiosGoToTheRegisterInRoundedHundredthsWhenTheyFit)
{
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
    inertia::ShowChoice(&combo, 1, QStringLiteral("?"));
    EXPECT_EQ(inertia::ChoiceValue(&combo), 1u);
    inertia::ShowChoice(&combo, 9, QStringLiteral("Unknown (9)"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Unknown (9)"));
    EXPECT_EQ(inertia::ChoiceValue(&combo), 9u);
    inertia::ShowChoice(&combo, 0, QStringLiteral("?"));
    EXPECT_EQ(combo.count(), 2) << "the unknown entry goes once a known value is read";
}

// --- old drives ---------------------------------------------------------------------------

class OldWizard : public OldDriveTest {
protected:
    void SetUp() override
    {
        OldDriveTest::SetUp();
        m_wizard.reset(CreateOldInertiaWizard(nullptr));
    }
    void TearDown() override
    {
        m_wizard.reset();
        OldDriveTest::TearDown();
    }
    template <class Page>
    Page* Current()
    {
        QCoreApplication::processEvents();  // a page change is queued behind the handler that ended the page
        return qobject_cast<Page*>(m_wizard->CurrentPage());
    }
    QLineEdit* Edit(QWidget* page, int id) { return static_cast<QLineEdit*>(GetDlgItem(page, id)); }

    std::unique_ptr<CInertiaWizard> m_wizard;
};

TEST_F(OldWizard, TheCheckPageReadsTheMotorAndDriveDataAndWritesFourOfThem)
{
    auto* check = Current<CInertiaParaCheckDlg>();
    ASSERT_TRUE(check);
    EXPECT_THAT(Requests(), ElementsAre("R0000", "R000A", "R0010", "R0102", "R0105", "R0016"));
    EXPECT_EQ(Edit(check, CParaCheckPage::IDC_MOTOR_MODEL)->text(), QStringLiteral("14000"));  // the simulated drive's
    Edit(check, CParaCheckPage::IDC_MOTOR_INERTIA)->setText(QStringLiteral("130"));
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_InertiaParaCheckDlg_29"), prompt::IDOK);
    check->OnWriteParams();
    EXPECT_THAT(Writes(), ElementsAre("W0000=14000", "W0010=130", "W0102=5", "W0016=68"));
}

TEST_F(OldWizard, ABadCharacterOrAValueBeyondSixteenBitsIsRefusedBeforeAnyWrite)
{
    auto* check = Current<CInertiaParaCheckDlg>();
    for (const char* text : {"12a", "70000"}) {
        Edit(check, CParaCheckPage::IDC_DRIVE_MODEL)->setText(QString::fromLatin1(text));
        Requests();
        ScopedPrompts prompts;
        prompts.Expect(KeyText("IDS_InertiaParaCheckDlg_15"), prompt::IDOK);
        check->OnWriteParams();
        EXPECT_TRUE(Writes().empty()) << text;
    }
}

TEST_F(OldWizard, TheSettingsPageWritesTheStartingRatioInHundredths)
{
    Current<CInertiaParaCheckDlg>()->DefaultAction();
    auto* set = Current<CInertiaParaSetDlg>();
    ASSERT_TRUE(set);
    EXPECT_EQ(Edit(set, CInertiaParaSetDlg::IDC_TRAVEL)->text(), QStringLiteral("3.33")) << "1000 rpm in 200 ms";
    EXPECT_EQ(Edit(set, CInertiaParaSetDlg::IDC_RUN_TIME)->text(), QStringLiteral("400"));
    Edit(set, CInertiaParaSetDlg::IDC_INERTIA_RATIO)->setText(QStringLiteral("1.15"));
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_InertiaParaSetDlg_29"), prompt::IDOK);
    set->OnWriteParams();
    EXPECT_THAT(Writes(), ElementsAre("W0800=400", "W0801=2000", "W080F=115", "W0900=1000", "W0901=200", "W0904=500"));

    Edit(set, CInertiaParaSetDlg::IDC_INERTIA_RATIO)->setText(QStringLiteral("120.01"));
    prompts.Expect(KeyText("IDS_InertiaParaSetDlg_15"), prompt::IDOK);
    set->OnWriteParams();
    prompts.Expect(KeyText("IDS_InertiaParaSetDlg_33"), prompt::IDOK);
    set->DefaultAction();
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Current<CInertiaParaSetDlg>(), set) << "the page stays";
}

TEST_F(OldWizard, AnIdentificationRunFindsTheLoadAndBackSwitchesTheServoOffFirst)
{
    Current<CInertiaParaCheckDlg>()->DefaultAction();
    Current<CInertiaParaSetDlg>()->DefaultAction();
    auto* run = Current<CInertiaIdentifyDlg>();
    ASSERT_TRUE(run);
    EXPECT_THAT(m_wizard->History(), ElementsAre(0, 1, 2));
    Requests();
    run->OnServoOnOff();
    EXPECT_TRUE(m_model->IsServoOn());
    run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_PRESSED);
    for (int i = 0; i < 8; ++i) {
        Advance(1000);
        run->OnPoll();
    }
    EXPECT_GE(m_model->IdentificationCycles(), 4);
    const double found = run->m_controls.finalRatio->text().toDouble();
    EXPECT_NEAR(found, drivesim::TuningModel::kLoadInertiaRatio, 0.2);
    EXPECT_NEAR(run->m_controls.current->text().toDouble(), found, 0.01);
    run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_RELEASED);
    EXPECT_THAT(Writes(), ElementsAre("W7002=1", "W7002=2", "W7002=8"));

    run->OnBack();
    EXPECT_THAT(Writes(), ElementsAre("W7002=16")) << "servo off before the settings page reads";
    EXPECT_TRUE(Current<CInertiaParaSetDlg>());
    EXPECT_FALSE(m_model->IsServoOn());
}

TEST_F(OldWizard, AFailedPollIsNoResultAndTheStoredRatioComesFromTheField)
{
    Current<CInertiaParaCheckDlg>()->DefaultAction();
    Current<CInertiaParaSetDlg>()->DefaultAction();
    auto* run = Current<CInertiaIdentifyDlg>();
    Sim().SetRegister(0x080F, 212);
    run->OnServoOnOff();
    run->OnPoll();
    EXPECT_EQ(run->m_controls.finalRatio->text(), QStringLiteral("2.12"));
    Silence();
    run->OnPoll();
    EXPECT_EQ(run->m_controls.finalRatio->text(), QStringLiteral("2.12")) << "not 0.00";
    AnswerAgain();
    run->OnServoOnOff();
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_InertiaIdentifyDlg_7"), prompt::IDOK);
    run->OnSetInertiaRatio();
    EXPECT_THAT(Writes(), ElementsAre("W080F=212"));
}

TEST_F(OldWizard, AReleaseThatFailsIsRetriedThenTheServoGoesOff)
{
    Current<CInertiaParaCheckDlg>()->DefaultAction();
    Current<CInertiaParaSetDlg>()->DefaultAction();
    auto* run = Current<CInertiaIdentifyDlg>();
    run->OnServoOnOff();
    run->OnCommand(IdentifyControls::IDC_REVERSE, HBN_PRESSED);
    Sim().InjectFault({drivesim::Fault::Exception, 10, 0x7002, 4});  // all tries of the release
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_InertiaIdentifyDlg_24"), prompt::IDOK);
    run->OnCommand(IdentifyControls::IDC_REVERSE, HBN_RELEASED);
    const std::vector<std::string> writes = Writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "W7002=8"), 10);
    EXPECT_EQ(writes.back(), "W7002=16");
    EXPECT_FALSE(run->Controller().IsServoOn());
}

TEST_F(OldWizard, ClosingTheWindowOnTheRunPageSwitchesTheServoOffAndEndsTheWizard)
{
    Current<CInertiaParaCheckDlg>()->DefaultAction();
    Current<CInertiaParaSetDlg>()->DefaultAction();
    auto* run = Current<CInertiaIdentifyDlg>();
    run->OnServoOnOff();
    Requests();
    m_wizard->show();
    m_wizard->close();
    QCoreApplication::processEvents();
    EXPECT_THAT(Writes(), ElementsAre("W7002=16"));
    EXPECT_EQ(m_wizard->CurrentPageId(), CInertiaWizard::kEnd);
    EXPECT_FALSE(m_wizard->isVisible());
}

// --- new drives ---------------------------------------------------------------------------

class NewWizard : public NewDriveTest {
protected:
    void SetUp() override
    {
        NewDriveTest::SetUp();
        m_wizard.reset(CreateNewInertiaWizard(nullptr));
    }
    void TearDown() override
    {
        m_wizard.reset();
        NewDriveTest::TearDown();
    }
    template <class Page>
    Page* Current()
    {
        QCoreApplication::processEvents();
        return qobject_cast<Page*>(m_wizard->CurrentPage());
    }
    QLineEdit* Edit(QWidget* page, int id) { return static_cast<QLineEdit*>(GetDlgItem(page, id)); }
    CNewInertiaIdentifyDlg* RunPage()
    {
        Current<CNewInertiaParaSetDlg>()->DefaultAction();
        return Current<CNewInertiaIdentifyDlg>();
    }

    std::unique_ptr<CInertiaWizard> m_wizard;
};

TEST_F(NewWizard, TheSettingsPageWritesGainsOrRigidityByTheMode)
{
    auto* set = Current<CNewInertiaParaSetDlg>();
    ASSERT_TRUE(set);
    EXPECT_EQ(Edit(set, CNewInertiaParaSetDlg::IDC_TRAVEL)->text(), QStringLiteral("6.67")) << "1000 rpm in 400 ms";
    EXPECT_FALSE(Edit(set, CNewInertiaParaSetDlg::IDC_RIGIDITY)->isEnabled());
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewInertiaParaSetDlg_33"), prompt::IDOK);
    prompts.Expect(KeyText("IDS_NewInertiaParaSetDlg_33"), prompt::IDOK);
    Requests();
    set->OnWriteParams();
    EXPECT_THAT(Writes(), ElementsAre("W0900=0", "W0800=400", "W0801=2000", "W080F=100", "W0905=0", "W0906=1000",
                                      "W0907=400", "W0908=500"));
    set->m_comboTuningMode->setCurrentIndex(1);
    EXPECT_TRUE(Edit(set, CNewInertiaParaSetDlg::IDC_RIGIDITY)->isEnabled());
    EXPECT_FALSE(Edit(set, CNewInertiaParaSetDlg::IDC_SPEED_GAIN)->isEnabled());
    set->OnWriteParams();
    EXPECT_THAT(Writes(), ElementsAre("W0900=1", "W0901=12", "W080F=100", "W0905=0", "W0906=1000", "W0907=400",
                                      "W0908=500"));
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
        set->OnWriteParams();
        set->DefaultAction();
        EXPECT_TRUE(Writes().empty()) << c.text;
        EXPECT_EQ(Current<CNewInertiaParaSetDlg>(), set);
    }
}

TEST_F(NewWizard, TheCheckPageUnlocksTheDriveAndPutsTheProtectionBack)
{
    Sim().SetRegister(reg::kParamUnlock, 3);
    Current<CNewInertiaParaSetDlg>()->OnBack();
    auto* check = Current<CNewInertiaParaCheckDlg>();
    ASSERT_TRUE(check);
    EXPECT_THAT(Writes(), ElementsAre(std::string("W0229=") + std::to_string(reg::kParamUnlockGuard)));
    check->DefaultAction();
    EXPECT_THAT(Writes(), ElementsAre("W0229=3"));
    EXPECT_TRUE(Current<CNewInertiaParaSetDlg>());
    EXPECT_THAT(m_wizard->History(), ElementsAre(0, 1, 0));
}

TEST_F(NewWizard, ADriveAlreadyUnlockedIsLeftAsItIs)
{
    Sim().SetRegister(reg::kParamUnlock, reg::kParamUnlockGuard);
    Current<CNewInertiaParaSetDlg>()->OnBack();
    auto* check = Current<CNewInertiaParaCheckDlg>();
    check->CancelAction();
    QCoreApplication::processEvents();
    EXPECT_THAT(Requests(), Not(Contains(::testing::StartsWith("W0229"))));
    EXPECT_EQ(m_wizard->CurrentPageId(), CInertiaWizard::kEnd);
}

TEST_F(NewWizard, AFailedRunStateCheckBlocksServoOn)
{
    auto* run = RunPage();
    ASSERT_TRUE(run);
    Sim().SetRegister(0x3000, 0x2000);
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewInertiaIdentifyDlg_21"), prompt::IDOK);
    run->OnServoOnOff();
    EXPECT_THAT(Writes(), ::testing::IsEmpty());
    EXPECT_FALSE(run->Controller().IsServoOn());
}

TEST_F(NewWizard, AHeldButtonRepeatsItsCommandAndTheResultFollowsTheIdentification)
{
    auto* run = RunPage();
    run->OnServoOnOff();
    ASSERT_TRUE(run->Controller().IsServoOn());
    Requests();
    run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_PRESSED);
    EXPECT_TRUE(Writes().empty()) << "the press itself writes nothing";
    for (int i = 0; i < 16; ++i) {
        run->OnWordTimer();
        Advance(500);
        run->OnPoll();
    }
    const std::vector<std::string> writes = Writes();
    EXPECT_EQ(writes.size(), 16u);
    EXPECT_THAT(writes, ::testing::Each("W0D02=17"));
    EXPECT_GE(m_model->IdentificationCycles(), 3);
    EXPECT_EQ(run->m_controls.current->text(), run->m_controls.finalRatio->text());
    EXPECT_NEAR(run->m_controls.current->text().toDouble(), drivesim::TuningModel::kLoadInertiaRatio, 0.4);
    run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_RELEASED);
    EXPECT_THAT(Writes(), ElementsAre("W0D02=1")) << "the release stops at once";
}

TEST_F(NewWizard, TheResultShowsInHundredthsAndAFailedReadIsNoResult)
{
    auto* run = RunPage();
    run->OnServoOnOff();
    Sim().SetRegister(0x2F31, 1234);
    run->OnPoll();
    EXPECT_EQ(run->m_controls.current->text(), QStringLiteral("12.34"));
    EXPECT_EQ(run->m_controls.finalRatio->text(), QStringLiteral("12.34"));
    SilenceRegister(0x2F31);
    run->OnPoll();
    EXPECT_EQ(run->m_controls.finalRatio->text(), QStringLiteral("12.34"));
    Sim().ClearFaults();
    run->OnServoOnOff();
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewInertiaIdentifyDlg_5"), prompt::IDOK);
    run->OnSetInertiaRatio();
    EXPECT_THAT(Writes(), ElementsAre("W080F=1234"));
}

TEST_F(NewWizard, AButtonWhileTheServoIsOffIsRefused)
{
    auto* run = RunPage();
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewInertiaIdentifyDlg_13"), prompt::IDOK);
    run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_PRESSED);
    run->OnCommand(IdentifyControls::IDC_FORWARD, HBN_RELEASED);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(NewWizard, ALostLinkDuringARunTellsTheDriveToStop)
{
    auto* run = RunPage();
    run->OnServoOnOff();
    run->OnCommand(IdentifyControls::IDC_REVERSE, HBN_PRESSED);
    run->OnWordTimer();
    Sys().m_bConnected = 0;
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_NewInertiaIdentifyDlg_15"), prompt::IDOK);
    prompts.Expect(KeyText("IDS_NewInertiaIdentifyDlg_27"), prompt::IDOK);
    run->OnWordTimer();
    EXPECT_THAT(Writes(), ElementsAre("W0D02=65"));
    EXPECT_FALSE(run->Controller().IsServoOn());
}

TEST_F(NewWizard, ExitSendsServoOffAndEndsTheWizard)
{
    auto* run = RunPage();
    run->OnServoOnOff();
    Requests();
    run->CancelAction();
    QCoreApplication::processEvents();
    EXPECT_THAT(Writes(), ElementsAre("W0D02=65"));
    EXPECT_EQ(m_wizard->CurrentPageId(), CInertiaWizard::kEnd);
}

}  // namespace
