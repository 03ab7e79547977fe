// After a measurement the analysis window's Bode chart holds the whole new
// picture on screen, not only the rectangle its progress bar left.
#include "tests/support/ChartOnScreen.h"
#include "tests/tuning/AnalysisFixture.h"

#include "tuning/CurveChart.h"
#include "tuning/MechanismAnalysisDlg.h"

#include <QProgressBar>

namespace {

using Dlg = CMechanismAnalysisDlg;

class BodeRepaintTest : public AnalysisFixture {};

// The first measurement over an empty chart, the second over the first's curves.
TEST_F(BodeRepaintTest, EveryMeasurementReachesTheWholeChartOnScreen)
{
    m_prompts.AllowUnexpected();  // the missing settings file at opening
    Dlg dlg;
    dlg.resize(1080, 640);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    for (int measurement = 1; measurement <= 2; ++measurement) {
        SCOPED_TRACE(testing::Message() << "measurement " << measurement);
        if (measurement == 2) {
            drivesim::TwoMassPlant stiffer;  // other curves
            stiffer.stiffness *= 4;
            m_model->SetPlant(stiffer);
        }
        dlg.OnBntStartTest();  // its start sequence runs on the window's worker
        ASSERT_TRUE(SpinUntil([&] { return Sys().HoldsBusy(CSysSharedFlags::kBusyAnalysis); }));
        FinishDriveTest();
        ASSERT_TRUE(SpinUntil([&] { return !Sys().HoldsBusy(CSysSharedFlags::kBusyAnalysis); }));  // the curves follow at once
        ASSERT_NE(dlg.m_chart->FindSeries(Dlg::kGainSeries), nullptr);
        ASSERT_TRUE(dlg.m_progress->isHidden());
        ASSERT_TRUE(chart_on_screen::WaitForScheduledRepaint(*dlg.m_chart));
        EXPECT_TRUE(chart_on_screen::ShowsWholePaint(*dlg.m_chart));
    }
}

}  // namespace
