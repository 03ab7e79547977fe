// Continuous capture from the oscilloscope's window against the simulated
// drive: the flags it holds, the chart it fills, the files it saves by
// itself, and what refuses or ends it.
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "scope/VScope.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/ScopeModel.h"

#include "controls/TipComboBox.h"
#include "platform/clock/WaitClock.h"
#include "shell/core/DriveIo.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Twice the single-capture budget, because these waits cover streams that run on until stopped or
// until the chart fills.
constexpr int kBudgetMs = 120000;

class NewScopeStreamViewTest : public ScopeDriveTest {
protected:
    void SetUp() override
    {
        ScopeDriveTest::SetUp();
        m_model = drivesim::ScopeModel::Find(Sim());
        CNewScopeView::s_NewTriggerWords = {0, 0, 0, 0, 0, 0};
        m_frame = std::make_unique<CNewScopeFrame>();
        m_frame->resize(1280, 760);
        ASSERT_TRUE(WaitUntilOpened(View()));
        // Mode 0 with the shipped channels: speed command and feedback, torque command and feedback.
        View().m_comboMode->setCurrentIndex(0);
        View().OnModeChanged();
        // Interval 20 gives 20 × 0.125 = 2.5 ms per point, which is checked in the stream test.
        View().m_editInterval->setText(QStringLiteral("20"));
    }
    void TearDown() override
    {
        m_frame.reset();
        ScopeDriveTest::TearDown();
    }

    CNewScopeView& View() { return *m_frame->GetActiveView(); }
    QString ButtonText() { return qobject_cast<QPushButton*>(View().Control(CNewScopeView::IDC_CONTINUOUS))->text(); }
    bool WaitForPoints(int n)
    {
        // Also returns true once streaming has ended, so a stream that dies early does not use up
        // the whole budget. Callers then check the count or state themselves.
        return QTest::qWaitFor([&] { return View().m_Scope->GetMaxPointCount() >= n || !View().IsStreaming(); },
                               kBudgetMs);
    }
    bool WaitUntilIdle()
    {
        return QTest::qWaitFor([&] { return View().CaptureState() == CNewScopeView::Capture::Idle; }, kBudgetMs);
    }
    QStringList SavedFiles() const
    {
        // Lists only the CSV files in the ScopeData folder, sorted by name, which is where stream
        // saves are expected.
        return QDir(m_folder.File(QStringLiteral("ScopeData"))).entryList({QStringLiteral("*.csv")}, QDir::Files,
                                                                         QDir::Name);
    }

    std::shared_ptr<drivesim::ScopeModel> m_model;
    ScopedPrompts m_prompts;
    std::unique_ptr<CNewScopeFrame> m_frame;
};

TEST_F(NewScopeStreamViewTest, AStreamedRecordingIsNamedInTheLanguageOfASwitch)
{
    View().OnContinuousSampling();
    ASSERT_TRUE(WaitForPoints(160));
    {
        // During the stream: the chart's titles, and those of a chart the stream starts again.
        LanguageScope chinese(m_folder, QStringLiteral("ChineseS"));
        View().Relabel();
        EXPECT_EQ(View().m_Scope->m_Channel[0].m_strName, QStringLiteral("速度指令(rpm)"));
        // Stopping inside the Chinese block keeps the chart's Chinese titles after the stream.
        View().OnContinuousSampling();  // stop
        ASSERT_TRUE(WaitUntilIdle());
    }
    // After it, back in English, without a capture between.
    View().Relabel();
    EXPECT_EQ(View().m_Scope->m_Channel[0].m_strName, QStringLiteral("Speed_command(rpm)"));
    EXPECT_GE(View().m_Scope->m_Channel[0].GetCount(), 160);
}

TEST_F(NewScopeStreamViewTest, AStreamFillsTheChartHoldsTheFlagsAndSavesWhenStopped)
{
    View().OnContinuousSampling();
    EXPECT_EQ(ButtonText(), QStringLiteral("Stop"));
    // A stream holds both the busy flag and exclusive mode 2; the servo test shows that 1 belongs
    // to another user.
    EXPECT_TRUE(Sys().HoldsBusy(CSysSharedFlags::kBusyScopeStream));
    EXPECT_EQ(Sys().m_nExclusiveMode.load(), 2);
    EXPECT_FALSE(View().Control(CNewScopeView::IDC_MODE)->isEnabled());
    EXPECT_FALSE(View().IsCommandEnabled(CNewScopeView::ID_OPEN_WAVE));
    ASSERT_TRUE(WaitForPoints(160));
    EXPECT_TRUE(View().IsStreaming());
    // During a stream the chart draws no time labels; they return after the stop.
    EXPECT_EQ(View().m_Scope->m_bNoTimeLabels, 1);
    EXPECT_EQ(View().m_Scope->m_Channel[0].m_strName, QStringLiteral("Speed_command(rpm)"));
    EXPECT_DOUBLE_EQ(View().m_Scope->m_dMsPerPoint, 20 * 0.125);
    // The window: ten divisions of the time list's 250 ms, 100 points each.
    EXPECT_EQ(View().m_comboTimeAxis->currentText(), QStringLiteral("250.000"));
    // 250 ms per division at 2.5 ms per point gives 100 points; ten divisions span the 1000 points
    // between m_nFirst and m_nLast.
    EXPECT_EQ(View().m_nPointsPerDiv, 100);
    EXPECT_EQ(View().m_Scope->m_nLast - View().m_Scope->m_nFirst, 1000);
    // Channels 3 and 4 keep their scales and colours while the lists are locked.
    EXPECT_TRUE(View().Control(CNewScopeView::kChannelIds[2].colour)->isEnabled());

    View().OnContinuousSampling();  // stop
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(ButtonText(), QStringLiteral("Continuous"));
    EXPECT_EQ(Sys().m_bBusy.load(), 0);
    EXPECT_EQ(Sys().m_nExclusiveMode.load(), 0);
    EXPECT_EQ(View().m_Scope->m_bNoTimeLabels, 0);
    EXPECT_TRUE(View().Control(CNewScopeView::IDC_MODE)->isEnabled());
    EXPECT_TRUE(View().Control(CNewScopeView::kChannelIds[3].value)->isEnabled());
    EXPECT_THAT(TakeRequests(), Contains("W3214=2"));
    // No frame may have been dropped for the stream to count as whole.
    EXPECT_EQ(View().m_nStreamLost, 0);
    // Everything received is in the file the stop saved.
    ASSERT_EQ(SavedFiles().size(), 1);
    // The folder reads by relative path, so the saved name is prefixed with the ScopeData folder.
    const QString saved = m_folder.Read(QStringLiteral("ScopeData/") + SavedFiles()[0]);
    EXPECT_THAT(saved.toStdString(),
                HasSubstr(QStringLiteral("Samples,%1\r\n").arg(View().m_Scope->GetMaxPointCount()).toStdString()));
    // Mode 0, interval 20, then 131 × 256 + 132 = 33668 and 134 × 256 + 135 = 34439.
    EXPECT_THAT(saved.toStdString(), HasSubstr("Configuration,0,20,33668,34439,"));
}

TEST_F(NewScopeStreamViewTest, AFullChartIsSavedAndStartsAgainWithTheRest)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    // 4000 frames of 16 points: 64,000 points, 4,000 past the chart's 60,000.
    m_model->SetStreamFrameLimit(4000);
    View().OnContinuousSampling();
    // The first auto-save fires when the chart reaches 60,000 points; the wait lasts until the
    // remainder has built up in the new chart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().m_arrAutoSaves.size() == 1
                                             && View().m_Scope->GetMaxPointCount() >= 4000; },
                                kBudgetMs));
    View().OnContinuousSampling();
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(View().m_arrAutoSaves.size(), 2);
    // Exactly 4000 points: the frame limit ends the data at 64,000, leaving 64,000 − 60,000 in the
    // second chart.
    EXPECT_EQ(View().m_Scope->GetMaxPointCount(), 4000);
    // The auto-save paths are absolute, so the folder's own path is cut off the front before
    // reading.
    EXPECT_THAT(m_folder.Read(View().m_arrAutoSaves[0].mid(m_folder.Path().size())).toStdString(),
                HasSubstr("Samples,60000\r\n"));
    EXPECT_THAT(m_folder.Read(View().m_arrAutoSaves[1].mid(m_folder.Path().size())).toStdString(),
                HasSubstr("Samples,4000\r\n"));
    // Two saves within a second keep both files.
    EXPECT_EQ(SavedFiles().size(), 2);
}

TEST_F(NewScopeStreamViewTest, TheTestRunsServoRefusesTheStream)
{
    // Exclusive mode 1 is already held elsewhere. The refusal must leave it at 1 rather than
    // clearing it to 0.
    Sys().m_nExclusiveMode = 1;
    TakeRequests();
    m_prompts.Expect(QStringLiteral("servo on"), prompt::IDOK);
    View().OnContinuousSampling();
    EXPECT_FALSE(View().IsStreaming());
    EXPECT_EQ(Sys().m_nExclusiveMode.load(), 1);
    EXPECT_EQ(Sys().m_bBusy.load(), 0);
    // Drained just before the call, so an empty list means the refused start sent nothing.
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(NewScopeStreamViewTest, WithoutADriveNothingStarts)
{
    Sys().m_bConnected = 0;
    m_prompts.Expect(QStringLiteral("No drive is connected"), prompt::IDOK);
    View().OnContinuousSampling();
    EXPECT_FALSE(View().IsStreaming());
    // Exclusive mode stays 0, so a refused start takes nothing it would later have to release.
    EXPECT_EQ(Sys().m_nExclusiveMode.load(), 0);
}

// Unlike a single capture, the stream raises values below 1 to 1 as well as lowering those above
// 9999, yet it still refuses the start.
TEST_F(NewScopeStreamViewTest, AnIntervalOutsideOneTo9999SendsNothing)
{
    // The stream took the text as it stood: 70000 reached the drive as 4464.
    const struct {
        const char* typed;
        const char* message;
        const char* shown;
    } cases[] = {
        {"70000", "The interval is at most 9999 sample periods; it was set to 9999.", "9999"},
        {"-3", "The interval is at least 1 sample period; it was set to 1.", "1"},
        {"", "The interval is at least 1 sample period; it was set to 1.", "1"},
    };
    for (const auto& c : cases) {
        View().m_editInterval->setText(QString::fromLatin1(c.typed));
        TakeRequests();
        m_prompts.Expect(QString::fromLatin1(c.message), prompt::IDOK);
        View().OnContinuousSampling();
        EXPECT_EQ(m_prompts.Texts().last(), QString::fromLatin1(c.message)) << c.typed;
        EXPECT_FALSE(View().IsStreaming()) << c.typed;
        EXPECT_EQ(Sys().m_nExclusiveMode.load(), 0) << c.typed;
        EXPECT_EQ(Sys().m_bBusy.load(), 0) << c.typed;
        EXPECT_TRUE(TakeRequests().empty()) << c.typed;
        EXPECT_EQ(View().m_editInterval->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // No stream ran, so the stop-time save never happened.
    EXPECT_TRUE(SavedFiles().isEmpty());
}

TEST_F(NewScopeStreamViewTest, AnIntervalTooShortForTheLineIsRaisedToItsMinimum)
{
    View().m_editInterval->setText(QStringLiteral("3"));
    // The expected prompt is given only in part, "at least 17".
    m_prompts.Expect(QStringLiteral("at least 17"), prompt::IDOK);
    View().OnContinuousSampling();
    // Waiting for idle covers the case where the raised value is still rejected: the start ends
    // without holding anything.
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(View().m_editInterval->text(), QStringLiteral("17"));
    // The edit is enabled again, so the raised value can be changed before the next try.
    EXPECT_TRUE(View().m_editInterval->isEnabled());
    EXPECT_EQ(Sys().m_nExclusiveMode.load(), 0);
    EXPECT_TRUE(SavedFiles().isEmpty());
}

TEST_F(NewScopeStreamViewTest, ClosingTheWindowWhileStreamingSavesTheRecordingAndSaysWhere)
{
    // Shown so that close() goes through the window's close handling.
    m_frame->show();
    m_frame->setWindowTitle(QStringLiteral("/recordings/old.csv"));  // as an opened file leaves it
    View().OnContinuousSampling();
    ASSERT_TRUE(WaitForPoints(32));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Oscilloscope (new drives)")) << "live data: the window's own title";
    // CloseReady is spied on before close() so its emission cannot be missed.
    QSignalSpy ready(&View(), &CNewScopeView::CloseReady);
    m_prompts.Expect(QStringLiteral("The continuous recording was saved as"), prompt::IDOK);
    // close() returns false because the window cannot close until the stream has been stopped and
    // saved; CloseReady then signals that this is done.
    EXPECT_FALSE(m_frame->close());
    ASSERT_TRUE(ready.wait(kBudgetMs));
    EXPECT_THAT(TakeRequests(), Contains("W3214=2"));
    EXPECT_FALSE(Sys().m_ModbusRTU.IsStreaming());
    EXPECT_EQ(Sys().m_bBusy.load(), 0);
    EXPECT_EQ(Sys().m_nExclusiveMode.load(), 0);
    EXPECT_FALSE(m_model->Streaming());
    // The box names the file, and the file holds what the chart had.
    ASSERT_EQ(SavedFiles().size(), 1);
    // The save notice must be the only prompt shown during the close.
    ASSERT_EQ(m_prompts.Texts().size(), 1);
    EXPECT_THAT(m_prompts.Texts()[0].toStdString(), HasSubstr(SavedFiles()[0].toStdString()));
    const QString saved = m_folder.Read(QStringLiteral("ScopeData/") + SavedFiles()[0]);
    EXPECT_THAT(saved.toStdString(),
                HasSubstr(QStringLiteral("Samples,%1\r\n").arg(View().m_Scope->GetMaxPointCount()).toStdString()));
    EXPECT_GE(View().m_Scope->GetMaxPointCount(), 32);
}

TEST_F(NewScopeStreamViewTest, AStopTheDriveDidNotHearIsSaidAndSentAgainBeforeTheNextRequest)
{
    View().OnContinuousSampling();
    ASSERT_TRUE(WaitForPoints(32));
    // The ten tries of the stop are lost: the drive streams on.
    Sim().InjectFault({drivesim::Fault::NoReply, 10, 0x3214});
    m_prompts.Expect(QStringLiteral("It may still be streaming"), prompt::IDOK);
    View().OnContinuousSampling();
    ASSERT_TRUE(WaitUntilIdle());
    // The stop failed, so the simulated drive is still streaming while the view reports idle.
    EXPECT_TRUE(m_model->Streaming());
    EXPECT_EQ(m_prompts.Texts().size(), 1);
    TakeRequests();
    // The next request of the program, whoever makes it: the stop goes first.
    const RegResult rate = CDriveIo(Sys()).Read(0x3209, kUserTries);
    EXPECT_TRUE(rate.ok);
    // 8000 is the value the simulated drive holds in 0x3209.
    EXPECT_EQ(rate.value, 8000u);
    EXPECT_FALSE(m_model->Streaming());
    const std::vector<std::string> requests = TakeRequests();
    // At least two requests are needed: the resent stop first and the read last.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.front(), "W3214=2");
    EXPECT_EQ(requests.back(), "R3209");
    // Heard: the requests after it go alone.
    EXPECT_TRUE(CDriveIo(Sys()).Read(0x3209).ok);
    EXPECT_THAT(TakeRequests(), ::testing::ElementsAre("R3209"));
}

}  // namespace
