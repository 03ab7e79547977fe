// The cam curve editor: geometry and range rules without a display, and the
// control's drags, axis edits, point edits and tips offscreen.
#include "ecam/CamCurveCtrl.h"

#include "controls/ListInPlaceEdit.h"
#include "ecam/engine/CamCurve.h"

#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>

namespace {

using camplot::PlotPoint;

TEST(CamPlotGeometry, MapsValuesToThePlotAndBack)
{
    camplot::Geometry g;
    g.width = 1140;   // plot 1000 wide
    g.height = 240;   // plot 200 high
    g.xmax = 500;
    g.ymin = -100;
    g.ymax = 100;
    EXPECT_EQ(g.Plot(), QRect(QPoint(120, 20), QPoint(1120, 220)));
    EXPECT_EQ(g.ToPixel(0, -100), QPoint(120, 220));
    EXPECT_EQ(g.ToPixel(500, 100), QPoint(1120, 20));
    EXPECT_EQ(g.ToPixel(250.3, 0), QPoint(120 + 500, 120));  // truncated, not rounded
    const QPointF v = g.ToValue(QPoint(620, 120));
    EXPECT_DOUBLE_EQ(v.x(), 250);
    EXPECT_DOUBLE_EQ(v.y(), 0);
}

TEST(CamPlotGeometry, ZeroSpansStayDrawable)
{
    camplot::Geometry g;
    g.width = 300;
    g.height = 200;
    g.xmax = 0;
    g.ymin = g.ymax = 5;
    // Everything in the middle of the 160 x 160 plot.
    EXPECT_EQ(g.ToPixel(0, 5), QPoint(200, 100));
    EXPECT_EQ(g.ToPixel(7, 9), QPoint(200, 100));
    const QPointF v = g.ToValue(QPoint(200, 100));
    EXPECT_TRUE(std::isfinite(v.x()) && std::isfinite(v.y()));
    // A far value stays a far pixel, not undefined behaviour.
    g.ymin = 0;
    g.ymax = 1e-300;
    EXPECT_LT(g.ToPixel(0, 1e300).y(), -1000000);
}

TEST(CamPlotGeometry, AutoScaleRange)
{
    const struct {
        std::vector<PlotPoint> curve;
        double ymin, ymax;
    } rows[] = {
        {{{0, -9}, {1, 10}}, -11.4, 11.4},  // nearly symmetric: centred on 0
        {{{0, 0}, {1, 10}}, -1, 11},
        {{{0, 100}, {1, 300}}, 80, 320},
        {{{0, -10}, {1, 3}}, -11.3, 4.3},   // ratio -0.3: not symmetric
        {{{0, 7}, {1, 7}}, 6, 8},           // flat: a range of 1 either side
    };
    for (const auto& row : rows) {
        double lo = 0, hi = 0;
        camplot::AutoScale(row.curve, &lo, &hi);
        EXPECT_NEAR(lo, row.ymin, 1e-9) << row.curve.back().second;
        EXPECT_NEAR(hi, row.ymax, 1e-9) << row.curve.back().second;
    }
}

TEST(CamPlotGeometry, AxisTexts)
{
    for (const char* ok : {"", "12", "-5.25", "..", "1-2"})
        EXPECT_TRUE(camplot::IsAxisText(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"abc", "1e3", " 5", "+5", "5,0"})
        EXPECT_FALSE(camplot::IsAxisText(QString::fromLatin1(bad))) << bad;
}

class CurveCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cam.SetPoints({{0, 0, 0, kCamQuintic}, {500, 50, 0, kCamQuintic}, {1000, 0, 0, kCamQuintic}});
        m_ctrl.resize(1140, 240);  // plot 1000 x 200: one master unit per pixel
        m_ctrl.m_pModel = &m_cam;
        m_ctrl.m_dYMax = 100;
        m_ctrl.m_dYMin = -100;
        m_ctrl.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_ctrl));
    }

    void Show(int kind)
    {
        m_ctrl.SetCurveData({}, {}, kind);
        m_ctrl.RefreshFromCurve();
    }

    QPoint PixelOf(double x, double y) const { return m_ctrl.Geometry().ToPixel(x, y); }

    void Drag(const QPoint& from, const QPoint& to)
    {
        QTest::mousePress(&m_ctrl, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&m_ctrl, to);
        QTest::mouseRelease(&m_ctrl, Qt::LeftButton, Qt::NoModifier, to);
    }

    CCamCurve m_cam;
    CCamCurveCtrl m_ctrl;
};

TEST_F(CurveCtrlTest, DraggingAnInnerPointMovesItOnThePositionCurve)
{
    Show(camplot::kPosition);
    QSignalSpy edited(&m_ctrl, &CCamCurveCtrl::CamCurveEdited);
    Drag(PixelOf(500, 50), QPoint(120 + 300, 20 + 50));  // x 300, y 50
    EXPECT_EQ(edited.count(), 1);
    EXPECT_NEAR(m_cam.Points()[1].x, 300, 1e-9);
    EXPECT_NEAR(m_cam.Points()[1].y, 50, 1e-9);
    // Not past a neighbour: held one pixel inside.
    Drag(PixelOf(300, 50), QPoint(1130, 120));
    EXPECT_NEAR(m_cam.Points()[1].x, 999, 1e-9);
}

TEST_F(CurveCtrlTest, FirstPointIsFixedAndTheLastMovesOnlyVertically)
{
    Show(camplot::kPosition);
    QSignalSpy edited(&m_ctrl, &CCamCurveCtrl::CamCurveEdited);
    Drag(PixelOf(0, 0), QPoint(300, 40));
    EXPECT_EQ(m_cam.Points()[0], (CamKeyPoint{0, 0, 0, kCamQuintic}));
    Drag(PixelOf(1000, 0), QPoint(700, 20));
    EXPECT_EQ(m_cam.Points()[2].x, 1000);
    EXPECT_NEAR(m_cam.Points()[2].y, 100, 1e-9);
    EXPECT_EQ(edited.count(), 2);  // also the drag that changed nothing
}

TEST_F(CurveCtrlTest, VelocityDragChangesOnlyTheSlope)
{
    m_ctrl.m_dYMax = 10;
    m_ctrl.m_dYMin = -10;
    Show(camplot::kVelocity);
    Drag(PixelOf(500, 0), QPoint(200, 20 + 50));  // y 5; the x of the mouse does not count
    EXPECT_EQ(m_cam.Points()[1].x, 500);
    EXPECT_NEAR(m_cam.Points()[1].slope, 5, 1e-9);
    EXPECT_EQ(m_cam.Points()[1].y, 50);
}

TEST_F(CurveCtrlTest, AccelerationCurveHasNoMarkers)
{
    std::vector<PlotPoint> markers{{0, 0}, {1000, 0}};
    m_ctrl.SetCurveData(markers, {{0, 0}, {1000, 1}}, camplot::kAcceleration);
    EXPECT_TRUE(m_ctrl.Markers().empty());
    m_ctrl.SetCurveData(markers, {{0, 0}, {1000, 1}}, camplot::kVelocity);
    EXPECT_EQ(m_ctrl.Markers().size(), 2u);
}

TEST_F(CurveCtrlTest, AddAndDeletePoints)
{
    Show(camplot::kPosition);
    m_ctrl.AddPointAt(QPoint(120 + 250, 120));
    ASSERT_EQ(m_cam.PointCount(), 4u);
    EXPECT_NEAR(m_cam.Points()[1].x, 250, 1e-9);
    EXPECT_EQ(m_cam.Points()[1].type, kCamQuintic);
    EXPECT_EQ(m_ctrl.Markers().size(), 4u);
    EXPECT_FALSE(m_ctrl.HitTestPoint(QPoint(120 + 250 + 7, 120)));
    m_ctrl.DeletePointAt(QPoint(120 + 250 + 7, 120));  // nothing within 5 pixels
    EXPECT_EQ(m_cam.PointCount(), 4u);
    EXPECT_TRUE(m_ctrl.HitTestPoint(QPoint(120 + 250 + 4, 124)));
    m_ctrl.DeletePointAt(QPoint(120 + 250 + 4, 124));
    EXPECT_EQ(m_cam.PointCount(), 3u);
}

TEST_F(CurveCtrlTest, TypedAxisLimits)
{
    Show(camplot::kPosition);
    const struct {
        QPoint click;
        const char* text;
        int result;
        double ymin, ymax;
    } rows[] = {
        {QPoint(60, 20), "250", 0, -100, 250},
        {QPoint(60, 220), "-300", 0, -300, 250},
        {QPoint(60, 220), "abc", -1, -300, 250},   // letters: dropped
        {QPoint(60, 220), "260", 0, -300, 250},    // a minimum not below the maximum: ignored
        {QPoint(60, 20), "", -1, -300, 250},       // empty: no number, dropped
        {QPoint(60, 20), "1.2.3", -1, -300, 250},  // not read up to its second point
        {QPoint(60, 220), "-", -1, -300, 250},
        {QPoint(60, 20), "0", 0, -300, 0},
    };
    for (const auto& row : rows) {
        QTest::mouseClick(&m_ctrl, Qt::LeftButton, Qt::NoModifier, row.click);
        ASSERT_TRUE(m_ctrl.AxisEdit() && m_ctrl.AxisEdit()->isVisible()) << row.text;
        m_ctrl.AxisEdit()->setText(QString::fromLatin1(row.text));
        EXPECT_EQ(m_ctrl.OnAxisEditDone(), row.result) << row.text;
        EXPECT_EQ(m_ctrl.m_dYMin, row.ymin) << row.text;
        EXPECT_EQ(m_ctrl.m_dYMax, row.ymax) << row.text;
        EXPECT_FALSE(m_ctrl.AxisEdit()->isVisible());
    }
    EXPECT_EQ(m_ctrl.OnAxisEditDone(), 0);  // none open
}

TEST_F(CurveCtrlTest, TipShowsTheCurvePointUnderTheMouse)
{
    Show(camplot::kPosition);
    // The first area in curve order that holds the mouse wins: just right of
    // the key point only its own area (and none of the point before) holds it.
    const QPoint at = PixelOf(500, 50);
    ASSERT_TRUE(m_ctrl.ToolTip().ShowTipAt(&m_ctrl, m_ctrl.mapToGlobal(at + QPoint(2, 0))));
    EXPECT_EQ(m_ctrl.ToolTip().ShownText(), QStringLiteral("x:500.000000\r\ny:50.000000"));
    EXPECT_EQ(m_ctrl.ToolTip().Transparency(CCamCurveCtrl::kTipToolId), CCamCurveCtrl::kTipTransparency);
}

}  // namespace
