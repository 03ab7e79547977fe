// After a read from the drive the cam windows hold their whole new curves on
// screen: the universal cam's three curves, which its transfer panel lay
// over, and the shear designers' curve window.
#include "ecam/CamCurveCtrl.h"
#include "ecam/CurveWnd.h"
#include "ecam/FeiJianView.h"
#include "ecam/UniECamView.h"
#include "tests/ecam/ShearDriveFixture.h"
#include "tests/support/ChartOnScreen.h"
#include "tests/support/ScriptedPrompts.h"

#include <QLineEdit>

namespace {

class CamRepaintTest : public ShearDriveFixture {};

TEST_F(CamRepaintTest, ReadingTheCamTableReachesTheWholeCurvesOnScreen)
{
    CUniECamView view;
    view.resize(1200, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("was read from the drive"), prompt::IDOK);
    const auto before = view.m_cam.Points();
    view.OnReadPoints();
    // The drive's table has 5 points: the settings, the count and 4 registers a point.
    ASSERT_TRUE(WaitWhile([&] { return view.IsTransferring(); }, 4 * 5 + 12));
    ASSERT_NE(view.m_cam.Points(), before) << "the drive's cam was read";
    ASSERT_TRUE(view.m_wndProgress->isHidden());
    for (CCamCurveCtrl* curve : {view.m_wndPosCurve, view.m_wndVelCurve, view.m_wndAccCurve}) {
        SCOPED_TRACE(curve == view.m_wndPosCurve ? "position" : curve == view.m_wndVelCurve ? "velocity" : "acceleration");
        ASSERT_TRUE(chart_on_screen::WaitForScheduledRepaint(*curve));
        EXPECT_TRUE(chart_on_screen::ShowsWholePaint(*curve));
    }
}

TEST_F(CamRepaintTest, TheShearSettingsReadAtOpeningReachTheWholeCurveOnScreen)
{
    CFeiJianView view;
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(WaitWhile([&] { return view.IsDriveJobRunning(); }, 12));
    ASSERT_FALSE(view.m_arrPosPoints.empty());
    ASSERT_TRUE(chart_on_screen::WaitForScheduledRepaint(*view.m_curveWnd));
    EXPECT_TRUE(chart_on_screen::ShowsWholePaint(*view.m_curveWnd));
}

}  // namespace
