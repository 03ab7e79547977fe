// After a capture the old oscilloscope's shown window holds the whole new
// chart on screen, not only the rectangle its progress window left.
#include "oldscope/VirtualScope.h"
#include "oldscope/WaveFrame.h"
#include "oldscope/WaveView.h"
#include "tests/support/ChartOnScreen.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ShippedParameters.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class OldScopeRepaintTest : public DriveFixture {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(ShippedParameters().isEmpty()) << "the shipped database did not load";
        DriveFixture::SetUp();
        std::string error;
        const QString table = qEnvironmentVariable("VELMORA_PROGRAM_DIR") + QStringLiteral("/data/parameters.tsv");
        ASSERT_TRUE(Sim().LoadParameterTable(table.toStdString(), &error)) << error;
        Sys().m_arrParams = ShippedParameters();
        Sys().m_bConnected = 1;
        CWaveView::s_nChSel = {0, 0, 0};
        CWaveView::s_nSampleInterval = 1;
        m_frame = std::make_unique<CWaveFrame>();
        m_frame->resize(1280, 760);
        m_view = m_frame->GetActiveView();
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        // The opening's base-rate read runs on the worker; a run waits for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->CaptureState() == CWaveView::State::Idle; }, 30000));
    }

    void TearDown() override
    {
        m_frame.reset();
        DriveFixture::TearDown();
    }

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    ScopedPrompts m_prompts;
    std::unique_ptr<CWaveFrame> m_frame;
    CWaveView* m_view = nullptr;
};

// The first capture over an empty chart, the second over the first's traces.
TEST_F(OldScopeRepaintTest, EveryCaptureReachesTheWholeChartOnScreen)
{
    m_view->OnPreset({4, 5, 6});
    CVirtualScope& chart = *m_view->m_wndChart;
    for (const char* interval : {"2", "5"}) {  // other samples, other time labels
        SCOPED_TRACE(testing::Message() << "interval " << interval);
        m_view->m_editInterval->setText(QString::fromLatin1(interval));
        m_view->OnRun();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->CaptureState() == CWaveView::State::Idle; }, 60000));
        ASSERT_EQ(chart.m_chan[0].GetCount(), 1000);
        ASSERT_TRUE(chart_on_screen::WaitForScheduledRepaint(chart));
        EXPECT_TRUE(chart_on_screen::ShowsWholePaint(chart));
    }
}

}  // namespace
