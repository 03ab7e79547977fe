// After a single capture the new oscilloscope's shown window holds the whole
// new chart on screen, not only the rectangle its progress window left.
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "scope/VScope.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/support/ChartOnScreen.h"
#include "tests/support/ScriptedPrompts.h"

#include "controls/TipComboBox.h"
#include "platform/clock/WaitClock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kBudgetMs = 60000;

class NewScopeRepaintTest : public ScopeDriveTest {
protected:
    void SetUp() override
    {
        ScopeDriveTest::SetUp();
        CNewScopeView::s_NewTriggerWords = {0, 0, 0, 0, 0, 0};
        m_frame = std::make_unique<CNewScopeFrame>();
        m_frame->resize(1280, 760);
        View().m_comboMode->setCurrentIndex(0);
        View().OnModeChanged();
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        // A press while the view still reads the drive's sample rate is ignored.
        ASSERT_TRUE(WaitUntilOpened(View()));
    }
    void TearDown() override
    {
        m_frame.reset();
        ScopeDriveTest::TearDown();
    }

    CNewScopeView& View() { return *m_frame->GetActiveView(); }

    ScopedPrompts m_prompts;
    std::unique_ptr<CNewScopeFrame> m_frame;
};

// The progress window hides as the samples arrive, the first time over an
// empty chart, the second over the first capture's traces.
TEST_F(NewScopeRepaintTest, EveryCaptureReachesTheWholeChartOnScreen)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock use(clock);
    auto* single = qobject_cast<QPushButton*>(View().Control(CNewScopeView::IDC_SINGLE));
    ASSERT_NE(single, nullptr);
    CVScope& chart = *View().m_Scope;
    for (const char* interval : {"2", "5"}) {  // other samples, other time labels
        SCOPED_TRACE(testing::Message() << "interval " << interval);
        View().m_editInterval->setText(QString::fromLatin1(interval));
        single->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return View().CaptureState() == CNewScopeView::Capture::Idle; }, kBudgetMs));
        ASSERT_EQ(View().m_bHasData, 1);
        ASSERT_TRUE(View().m_Progress->isHidden());
        ASSERT_TRUE(chart_on_screen::WaitForScheduledRepaint(chart));
        EXPECT_TRUE(chart_on_screen::ShowsWholePaint(chart));
    }
}

}  // namespace
