// Single capture from the oscilloscope's window against the simulated drive:
// the button and the toolbar start and stop it, the flag it holds, the chart
// it fills, and what refuses or ends it.
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "scope/NewTrigerDlg.h"
#include "scope/VScope.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/scope/SyntheticRecording.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/ScopeModel.h"

#include "controls/TipComboBox.h"
#include "platform/clock/WaitClock.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::Not;

namespace {

constexpr int kBudgetMs = 60000;

class NewScopeSingleViewTest : public ScopeDriveTest {
protected:
    void SetUp() override
    {
        ScopeDriveTest::SetUp();
        m_model = drivesim::ScopeModel::Find(Sim());
        CNewScopeView::s_NewTriggerWords = {0, 0, 0, 0, 0, 0};
        m_frame = std::make_unique<CNewScopeFrame>();
        m_frame->resize(1280, 760);
        // A fatal failure here makes gtest skip the test body, so no test runs against a frame
        // whose view never opened.
        ASSERT_TRUE(WaitUntilOpened(View()));
        // Mode 0 with the shipped channels: speed command and feedback, torque command and feedback.
        View().m_comboMode->setCurrentIndex(0);
        // OnModeChanged is called directly because setCurrentIndex emits nothing when index 0 is
        // already current, and the channel lists must still be rebuilt for mode 0.
        View().OnModeChanged();
        // Interval of 2 sample periods: the first test expects 2 × 0.125 = 0.25 ms per point and
        // finds 2 in the second word of the configuration block.
        View().m_editInterval->setText(QStringLiteral("2"));
    }
    void TearDown() override
    {
        // The frame goes first, while the base fixture's drive and folder are still set up,
        // because closing the view during a capture still writes the stop to the drive.
        m_frame.reset();
        ScopeDriveTest::TearDown();
    }

    // The returned view belongs to m_frame, so it must not be used after a test resets m_frame.
    CNewScopeView& View() { return *m_frame->GetActiveView(); }
    // A trigger on channel 1 as the dialog leaves it: condition 3 above 30000
    // rpm, which the drive never reaches, so the capture waits for ever.
    void SetTriggerOnChannel1()
    {
        // s_NewTriggerWords is static and outlives each fixture, which is why SetUp clears it
        // before building the frame.
        CNewScopeView::s_NewTriggerWords = {0x0103, 30000, 0, 0, 0, 0};
        // The selections are reset to their defaults before channel A is filled in. strChannelA is
        // copied from channel 1's current entry, so this must run after channel 1's list is set.
        // The start-up check compares this name with what channel 1 records.
        CNewTrigerDlg::s_Selections = TriggerSelections();
        CNewTrigerDlg::s_Selections.nObjectA = 1;
        CNewTrigerDlg::s_Selections.nIdA = 1;
        CNewTrigerDlg::s_Selections.strChannelA = View().m_comboChannel[0]->currentText();
    }
    // qobject_cast returns null if the control behind IDC_SINGLE is not a push button, and every
    // caller dereferences the result.
    QPushButton* Button() { return qobject_cast<QPushButton*>(View().Control(CNewScopeView::IDC_SINGLE)); }
    bool WaitUntilIdle()
    {
        // Idle is reached only after the view has finished stopping or completing a capture, not
        // merely after a click.
        return QTest::qWaitFor([&] { return View().CaptureState() == CNewScopeView::Capture::Idle; }, kBudgetMs);
    }

    // LastCapture on the model gives the first sample index and ms per sample that the expected
    // curve values are computed from.
    std::shared_ptr<drivesim::ScopeModel> m_model;
    // Each test queues the text it expects and the answer to give with Expect; Texts lists what
    // was actually shown.
    ScopedPrompts m_prompts;
    std::unique_ptr<CNewScopeFrame> m_frame;
};

TEST_F(NewScopeSingleViewTest, TheButtonCapturesAndTheChartShowsTheDrivesSamples)
{
    // With the InstantClock installed, the view's timed waits pass without real time; the previous
    // clock returns when use goes out of scope.
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    // The title is set to a file path so the last check can show that live data replaces it.
    m_frame->setWindowTitle(QStringLiteral("/recordings/old.csv"));  // as an opened file leaves it
    Button()->click();
    EXPECT_EQ(Button()->text(), QStringLiteral("Stop"));
    EXPECT_EQ(Sys().m_bScopeSampling.load(), 1);
    EXPECT_TRUE(View().IsCommandChecked(CNewScopeView::ID_SINGLE));
    EXPECT_FALSE(View().Control(CNewScopeView::IDC_MODE)->isEnabled());
    EXPECT_FALSE(View().Control(CNewScopeView::IDC_CONTINUOUS)->isEnabled());
    // Everything before this wait checks the running state; everything after it checks the state
    // once the capture ends by itself.
    ASSERT_TRUE(WaitUntilIdle());

    EXPECT_EQ(Button()->text(), QStringLiteral("Single"));
    EXPECT_EQ(Sys().m_bScopeSampling.load(), 0);
    EXPECT_FALSE(View().IsCommandChecked(CNewScopeView::ID_SINGLE));
    EXPECT_TRUE(View().Control(CNewScopeView::IDC_MODE)->isEnabled());
    EXPECT_TRUE(View().Control(CNewScopeView::IDC_CONTINUOUS)->isEnabled());
    EXPECT_TRUE(View().m_Progress->isHidden());
    EXPECT_EQ(View().m_bHasData, 1);
    // 4096 words: 1024 points per channel recorded, the first 1000 shown.
    const CVScope& chart = *View().m_Scope;
    const drivesim::ScopeModel::Capture capture = m_model->LastCapture();
    // These are the channel codes of mode 0 in channel order, which are also the values packed
    // into the configuration block below.
    const int codes[4] = {131, 132, 134, 135};
    for (int channel = 0; channel < 4; ++channel) {
        const CChannelBuffer& buffer = chart.m_Channel[channel];
        ASSERT_EQ(buffer.GetCount(), 1000) << "channel " << channel + 1;
        // The shipped table's scale of the code (torques in 0.1 %).
        const auto def = std::find_if(View().m_arrChannelDefs.begin(), View().m_arrChannelDefs.end(),
                                      [&](const ScopeChannelDef& d) { return d.code == codes[channel]; });
        ASSERT_NE(def, View().m_arrChannelDefs.end());
        // Only every 97th point is checked, 0, 97, …, 970, which makes 11 points per channel. The
        // int16_t cast reads each raw word as signed before the table's scale is applied.
        for (int k = 0; k < 1000; k += 97)
            EXPECT_NEAR(buffer.GetSample(k),
                        double(def->scale)
                            * int16_t(drivesim::ScopeSignal(codes[channel], capture.firstSample + k, capture.msPerSample)),
                        1e-4)
                << "channel " << channel + 1 << " point " << k;
    }
    EXPECT_EQ(chart.m_Channel[0].m_strName, QStringLiteral("Speed_command(rpm)"));
    // Interval 2 times the 0.125 ms sample period gives 0.25 ms per point.
    EXPECT_DOUBLE_EQ(chart.m_dMsPerPoint, 2 * 0.125);
    // What the recording files store of the capture.
    EXPECT_EQ(View().m_ConfigBlock[0], 0);
    EXPECT_EQ(View().m_ConfigBlock[1], 2);
    EXPECT_EQ(View().m_ConfigBlock[2], 131 * 256 + 132);
    // W3214=2 is the stop write the other tests expect; a capture that completes on its own sends
    // none.
    EXPECT_THAT(TakeRequests(), Not(Contains("W3214=2")));
    // Live data: the window's own title, not the file's.
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Oscilloscope (new drives)"));
}

TEST_F(NewScopeSingleViewTest, ACaptureWithABitChannelSavedAsCsvOpensBackEqual)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    // Mode 1: a 32-bit position, the speed command and the DI word on channel 4.
    View().m_comboMode->setCurrentIndex(1);
    View().OnModeChanged();
    // MatchStartsWith is needed because the entries carry a unit suffix after the quantity name.
    View().m_comboChannel[0]->setCurrentIndex(View().m_comboChannel[0]->findText(QStringLiteral("Position_command"),
                                                                                  Qt::MatchStartsWith));
    View().m_comboChannel[2]->setCurrentIndex(View().m_comboChannel[2]->findText(QStringLiteral("Speed_command"),
                                                                                  Qt::MatchStartsWith));
    View().m_comboChannel[3]->setCurrentIndex(View().m_comboChannel[3]->findText(QStringLiteral("DO")));
    // Called by hand, as OnModeChanged is, so the DO word on channel 4 is set up as the bit
    // channel read below.
    View().OnChannel4Changed();
    Button()->click();
    ASSERT_TRUE(WaitUntilIdle());
    const CVScope& chart = *View().m_Scope;
    ASSERT_EQ(chart.m_Channel[0].GetCount(), 1000);
    ASSERT_EQ(chart.m_BitChannel[1].GetCount(), 1000);
    // A value above 32767 shows that channel 1 was read as one 32-bit quantity rather than as a
    // wrapped 16-bit word.
    EXPECT_GT(chart.m_Channel[0].GetSample(999), 32767.0) << "a 32-bit position past the 16-bit range";
    std::array<std::vector<double>, 4> analog;
    for (int channel : {0, 2})
        for (int k = 0; k < 1000; ++k)
            analog[size_t(channel)].push_back(QString::asprintf("%.3f", chart.m_Channel[channel].GetSample(k)).toDouble());
    std::vector<int32_t> words;
    for (int k = 0; k < 1000; ++k)
        words.push_back(chart.m_BitChannel[1][k]);

    const QString path = m_folder.File(QStringLiteral("capture.csv"));
    ASSERT_EQ(View().SaveScopeCsv(path, 0), 1);
    // Mode 0 is selected before loading so that the load itself has to restore mode 1, as checked
    // next.
    View().m_comboMode->setCurrentIndex(0);
    View().OnModeChanged();
    ASSERT_EQ(View().LoadScopeCsv(path), 1);
    EXPECT_EQ(View().m_comboMode->currentIndex(), 1);
    for (int channel : {0, 2})
        for (int k = 0; k < 1000; ++k)
            ASSERT_EQ(chart.m_Channel[channel].GetSample(k), analog[size_t(channel)][size_t(k)])
                << "channel " << channel + 1 << " point " << k;
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ(chart.m_BitChannel[1][k], words[size_t(k)]) << "point " << k;
    // Channel 2 was given no quantity, and it must stay empty after the reload.
    EXPECT_EQ(chart.m_Channel[1].GetCount(), 0);
}

TEST_F(NewScopeSingleViewTest, TheToolbarStopsACaptureThatWaitsForItsTriggerAndTheChartKeepsItsRecording)
{
    // A 2000-point recording is shown first, so the test can tell whether stopping the capture
    // keeps it or clears it.
    ShowInView(View(), SyntheticRecording::Make(2000));
    // A copy is taken, not a reference, so the later comparison sees any change the capture makes.
    const std::array<uint16_t, 11> shownBlock = View().m_ConfigBlock;
    SetTriggerOnChannel1();
    // The same toolbar action both arms and stops a capture; the second trigger below is the stop.
    m_frame->CommandAction(CNewScopeView::ID_SINGLE)->trigger();
    // The progress panel appearing marks the capture as armed and waiting for its trigger, which
    // never fires.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().m_Progress->isHidden(); }, kBudgetMs));
    EXPECT_EQ(View().m_progressTitle->text(), QStringLiteral("Waiting for the trigger..."));
    EXPECT_EQ(Sys().m_bScopeSampling.load(), 1);
    EXPECT_EQ(View().m_Scope->GetMaxPointCount(), 2000) << "an armed capture shows the last recording";
    m_frame->CommandAction(CNewScopeView::ID_SINGLE)->trigger();
    // Checked without waiting, because stopping hides the progress panel synchronously.
    EXPECT_TRUE(View().m_Progress->isHidden());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Button()->text(), QStringLiteral("Single"));
    EXPECT_EQ(Sys().m_bScopeSampling.load(), 0);
    EXPECT_EQ(View().m_Scope->GetMaxPointCount(), 2000) << "the stop keeps it";
    EXPECT_EQ(View().m_bHasData, 1);
    EXPECT_EQ(View().m_ConfigBlock, shownBlock) << "and the words it was recorded with";
    // The stop write is the last request, so nothing else is sent to the drive after it.
    EXPECT_EQ(TakeRequests().back(), "W3214=2");
    EXPECT_TRUE(View().Control(CNewScopeView::IDC_MODE)->isEnabled());
}

// The manual of each language says what the stop above does.
TEST(NewScopeManual, StoppingACaptureThatWaitsForItsTriggerKeepsTheCurvesShown)
{
    // For each page, says must be present and saidBefore must be absent.
    const struct {
        const char* language;
        const char* says;
        const char* saidBefore;
    } rows[] = {
        {"EnglishUS", "the drive stops capturing and the chart keeps the curves it showed before the capture",
         "chart stays empty"},
        {"ChineseS", "驱动器停止采样, 图表保留采样前显示的曲线", "图表保持为空"},
        {"ChineseT", "驅動器停止取樣, 圖表保留取樣前顯示的曲線", "圖表保持為空"},
    };
    for (const auto& row : rows) {
        // The source root comes from an environment variable; if the page is missing, open fails
        // and the ASSERT names the file it tried.
        QFile page(qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/dist/help/") +
                   QString::fromLatin1(row.language) + QStringLiteral("/newscope.html"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << qPrintable(page.fileName());
        // simplified collapses runs of whitespace and line breaks in the HTML, so a phrase wrapped
        // across lines still matches.
        const QString text = QString::fromUtf8(page.readAll()).simplified();
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.says))) << row.language;
        EXPECT_FALSE(text.contains(QString::fromUtf8(row.saidBefore))) << row.language;
    }
}

TEST_F(NewScopeSingleViewTest, ATriggerOnAChannelNoLongerRecordedRefusesTheStart)
{
    struct Case {
        const char* name;
        // change runs after the trigger has been set, so it breaks the match from either side:
        // from the channel or from the trigger.
        std::function<void(CNewScopeView&)> change;
    };
    const Case cases[] = {
        {"another quantity on channel 1",
         [](CNewScopeView& view) {
             view.m_comboChannel[0]->setCurrentIndex(view.m_comboChannel[0]->findText(QStringLiteral("Torque_command(%)")));
         }},
        {"the trigger set on another quantity", [](CNewScopeView&) {
             CNewTrigerDlg::s_Selections.strChannelA = QStringLiteral("Speed_feedback(rpm)");
         }},
    };
    for (const Case& c : cases) {
        // Channel 1 is reset at the start of every case, so each case begins from a trigger that
        // matches.
        View().m_comboChannel[0]->setCurrentIndex(View().m_comboChannel[0]->findText(QStringLiteral("Speed_command(rpm)")));
        SetTriggerOnChannel1();
        c.change(View());
        // Pending requests are drained so the check below sees only what the refused click sent.
        TakeRequests();
        // The expected text is built after change has run, so it names whichever quantity the
        // trigger watches at that point.
        m_prompts.Expect(QStringLiteral("The trigger watches %1, which channel 1 no longer records")
                             .arg(CNewTrigerDlg::s_Selections.strChannelA),
                         prompt::IDOK);
        Button()->click();
        // The refusal is synchronous: no wait is needed before the state is checked.
        EXPECT_EQ(View().CaptureState(), CNewScopeView::Capture::Idle) << c.name;
        EXPECT_TRUE(TakeRequests().empty()) << c.name;
    }
    // The same channel again: the capture starts.
    View().m_comboChannel[0]->setCurrentIndex(View().m_comboChannel[0]->findText(QStringLiteral("Speed_command(rpm)")));
    SetTriggerOnChannel1();
    Button()->click();
    // With the matching channel the capture is armed at once; the second click stops it so the
    // test ends idle.
    EXPECT_EQ(View().CaptureState(), CNewScopeView::Capture::Single);
    Button()->click();
    ASSERT_TRUE(WaitUntilIdle());
}

TEST_F(NewScopeSingleViewTest, ALanguageSwitchDuringACaptureKeepsTheStopButton)
{
    SetTriggerOnChannel1();
    Button()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().m_Progress->isHidden(); }, kBudgetMs));
    {
        // The Chinese language applies only inside this block; Relabel makes the running view pick
        // it up.
        LanguageScope chinese(m_folder, QStringLiteral("ChineseS"));
        View().Relabel();
        // While capturing, relabelling must produce the translated Stop rather than the idle
        // label.
        EXPECT_EQ(Button()->text(), QStringLiteral("停止"));
        EXPECT_EQ(View().m_progressTitle->text(), QStringLiteral("正在等待触发..."));
        Button()->click();
        ASSERT_TRUE(WaitUntilIdle());
        // Once the capture has stopped, the idle label also comes out in the active language.
        EXPECT_EQ(Button()->text(), QStringLiteral("单次"));
    }
}

TEST_F(NewScopeSingleViewTest, AFailedBlockSaysSoAndTheWindowIsReadyAgain)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    // The handler replaces the simulator's answer to function 0x41. Every such request gets a
    // two-byte reply, and its second byte, 4, is the number the expected prompt quotes.
    Sim().SetFunctionHandler(
        0x41, [](const uint8_t*, size_t) -> size_t { return 6; },
        [](drivesim::DriveSimulator&, const std::vector<uint8_t>&) -> std::optional<std::vector<uint8_t>> {
            return std::vector<uint8_t>{0xC1, 0x04};
        });
    m_prompts.Expect(QStringLiteral("A block of samples could not be read from the drive (error 4)."), prompt::IDOK);
    Button()->click();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Button()->text(), QStringLiteral("Single"));
    EXPECT_EQ(Sys().m_bScopeSampling.load(), 0);
    // A failed block leaves nothing marked as shown.
    EXPECT_EQ(View().m_bHasData, 0);
}

TEST_F(NewScopeSingleViewTest, NothingIsSentWithoutADriveOrWithAnIntervalOutsideOneTo9999)
{
    Sys().m_bConnected = 0;
    // Only the prompt is checked here; no request list is drained because no capture may begin.
    m_prompts.Expect(QStringLiteral("No drive is connected"), prompt::IDOK);
    Button()->click();
    EXPECT_EQ(View().CaptureState(), CNewScopeView::Capture::Idle);

    // The interval register takes 16 bits: 70000 would reach the drive as
    // 4464 and -3 as 65533. The edit shows what a capture may take.
    Sys().m_bConnected = 1;
    const struct {
        const char* typed;
        const char* message;
        const char* shown;
    } cases[] = {
        {"0", "The interval must be at least 1.", "0"},
        {"-3", "The interval must be at least 1.", "-3"},
        {"", "The interval must be at least 1.", ""},
        {"10000", "The interval is at most 9999 sample periods; it was set to 9999.", "9999"},
        {"70000", "The interval is at most 9999 sample periods; it was set to 9999.", "9999"},
    };
    // Empty, 0 and -3 are refused and left as typed; 10000 and 70000 are set to 9999 but still
    // refused. In every case no request is sent and the sampling flag stays 0.
    for (const auto& c : cases) {
        View().m_editInterval->setText(QString::fromLatin1(c.typed));
        TakeRequests();
        m_prompts.Expect(QString::fromLatin1(c.message), prompt::IDOK);
        Button()->click();
        // Texts() records every prompt shown, so comparing its last entry confirms this click
        // raised exactly the expected message.
        EXPECT_EQ(m_prompts.Texts().last(), QString::fromLatin1(c.message)) << c.typed;
        EXPECT_EQ(View().CaptureState(), CNewScopeView::Capture::Idle) << c.typed;
        EXPECT_EQ(Sys().m_bScopeSampling.load(), 0) << c.typed;
        EXPECT_TRUE(TakeRequests().empty()) << c.typed;
        EXPECT_EQ(View().m_editInterval->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST_F(NewScopeSingleViewTest, TheLargestIntervalReachesTheDriveWhole)
{
    // 9999 is the largest value the refusal cases above accept.
    View().m_editInterval->setText(QStringLiteral("9999"));
    TakeRequests();
    Button()->click();
    // The drive records for minutes at this interval: the set-up is what counts here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().m_Progress->isHidden(); }, kBudgetMs));
    // The capture is stopped as soon as it is armed; the interval write has already been sent.
    Button()->click();
    ASSERT_TRUE(WaitUntilIdle());
    // Register 0x320B receives the interval as typed, not reduced to 16 bits.
    EXPECT_THAT(TakeRequests(), Contains("W320B=9999"));
}

TEST_F(NewScopeSingleViewTest, ClosingTheWindowDuringACaptureStopsTheDriveAndClearsItsFlag)
{
    SetTriggerOnChannel1();
    Button()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().m_Progress->isHidden(); }, kBudgetMs));
    // Destroying the frame mid-capture must send the stop and clear the sampling flag by itself.
    // TearDown's later reset of the empty pointer does nothing.
    m_frame.reset();
    EXPECT_EQ(TakeRequests().back(), "W3214=2");
    EXPECT_EQ(Sys().m_bScopeSampling.load(), 0);
}

}  // namespace
