#include "tuning/CurveChartGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The analysis's layout: the gain series draws both axes, the phase series a value axis.
struct TwoSeries {
    CCurveSeries gain, phase;
    TwoSeries() { phase.m_bDrawXAxis = 0; }
    std::vector<const CCurveSeries*> List() const { return {&phase, &gain}; }
};

CCurveChartGeometry Laid(int width = 830, int height = 465)
{
    CCurveChartGeometry g;
    g.Resize(width, height);
    TwoSeries s;
    g.RecalcLayout(s.List());
    return g;
}

TEST(CurveChartGeometry, LayoutTakesAxisSpaceOffTheBase)
{
    const CCurveChartGeometry g = Laid();
    EXPECT_EQ(g.m_rcBase, (ChartRect{30, 35, 800, 435}));
    EXPECT_EQ(g.m_rcPlot, (ChartRect{90, 35, 800, 405}));  // two value axes, one frequency axis
    EXPECT_EQ(g.m_rcRange, g.m_rcPlot);

    // A hidden series reserves nothing; hiding the one that draws the frequency axis removes it.
    CCurveChartGeometry h;
    h.Resize(830, 465);
    TwoSeries s;
    s.gain.m_bVisible = 0;
    h.RecalcLayout(s.List());
    EXPECT_EQ(h.m_rcPlot, (ChartRect{60, 35, 800, 435}));
}

TEST(CurveChartGeometry, MapsDecadesAndValuesOntoTheRange)
{
    const CCurveChartGeometry g = Laid();  // range 90..800 wide 710, 35..405 high 370
    EXPECT_EQ(g.MapX(1), 90);
    EXPECT_EQ(g.MapX(10), 90 + static_cast<int>(710 / 4.0));
    EXPECT_EQ(g.MapX(1000), 90 + static_cast<int>(710 / 4.0 * 3));
    EXPECT_EQ(g.MapX(10000), 800);
    EXPECT_EQ(g.MapX(316.2277766), 90 + static_cast<int>(710 / 4.0 * 2.5));
    EXPECT_EQ(g.MapX(0), 90);   // no place on a log axis: the left edge
    EXPECT_EQ(g.MapX(-5), 90);
    // Axis from -40 in steps of 10: -40 at the bottom, 60 at the top, 10 at 5/10.
    EXPECT_EQ(g.MapY(-40, -40, 10), 405);
    EXPECT_EQ(g.MapY(60, -40, 10), 35);
    EXPECT_EQ(g.MapY(10, -40, 10), 405 - 185);
    EXPECT_EQ(g.MapY(5, 0, 0), g.MapY(5, 0, 1));  // a zero step is taken as 1
}

TEST(CurveChartGeometry, DragZoomEnlargesTheRangeByPlotOverDrag)
{
    CCurveChartGeometry g = Laid();
    const ChartRect plot = g.m_rcPlot;
    // A box of a quarter of the plot's width and half its height at the plot's corner.
    g.ZoomToRect({plot.left, plot.top}, {plot.left + 710 / 4, plot.top + 370 / 2});
    EXPECT_EQ(g.m_rcRange.left, plot.left);
    EXPECT_EQ(g.m_rcRange.top, plot.top);
    EXPECT_NEAR(g.m_rcRange.Width(), 710 * 710.0 / 177, 2);
    EXPECT_EQ(g.m_rcRange.Height(), 740);
    EXPECT_EQ(g.m_rcPlot, plot);  // the visible window stays
}

TEST(CurveChartGeometry, DragZoomShowsTheDraggedBoxWhateverTheDirectionAndDepth)
{
    CCurveChartGeometry g = Laid();
    // What lies at the box's top-left pixel before the zoom must lie at the
    // plot's top-left after it: track the frequency and value there.
    auto valueAt = [&](int px, int py) {
        const double decade = (px - g.m_rcRange.left) * 4.0 / g.m_rcRange.Width();
        const double value = (g.m_rcRange.bottom - py) * 100.0 / g.m_rcRange.Height();
        return std::pair<double, double>(decade, value);
    };
    const ChartPoint boxes[][2] = {
        {{200, 100}, {400, 300}},  // top-left to bottom-right
        {{400, 300}, {200, 100}},  // bottom-right to top-left
        {{400, 100}, {200, 300}},  // top-right to bottom-left
        {{300, 150}, {350, 200}},  // again, inside the zoomed view
    };
    for (const auto& box : boxes) {
        const auto [decade, value] = valueAt(std::min(box[0].x, box[1].x), std::min(box[0].y, box[1].y));
        g.ZoomToRect(box[0], box[1]);
        const auto [d2, v2] = valueAt(g.m_rcPlot.left, g.m_rcPlot.top);
        EXPECT_NEAR(d2, decade, 0.02);
        EXPECT_NEAR(v2, value, 1.0);
    }
}

TEST(CurveChartGeometry, DragOfZeroWidthOrHeightDoesNotZoom)
{
    CCurveChartGeometry g = Laid();
    const ChartRect before = g.m_rcRange;
    g.ZoomToRect({200, 100}, {200, 300});
    g.ZoomToRect({200, 100}, {400, 100});
    EXPECT_EQ(g.m_rcRange, before);
}

TEST(CurveChartGeometry, WheelZoomsAroundTheMouseByTheModesAxes)
{
    struct Row {
        int mode;
        bool frequency, value;
    };
    for (const Row row : {Row{0, true, false}, Row{1, false, true}, Row{2, true, true}}) {
        CCurveChartGeometry g = Laid();
        g.m_nZoomMode = row.mode;
        const ChartRect plot = g.m_rcPlot;
        const ChartPoint mouse{400, 200};
        ASSERT_TRUE(g.Wheel(120, mouse));
        const ChartRect r = g.m_rcRange;
        EXPECT_EQ(r.right, row.frequency ? plot.right + static_cast<int>(0.02f * (800 - 400)) : plot.right);
        EXPECT_EQ(r.left, row.frequency ? plot.left - static_cast<int>(0.02f * (400 - 90)) : plot.left);
        EXPECT_EQ(r.top, row.value ? plot.top - static_cast<int>(0.02f * (200 - 35)) : plot.top);
        EXPECT_EQ(r.bottom, row.value ? plot.bottom + static_cast<int>(0.02f * (405 - 200)) : plot.bottom);
    }
}

TEST(CurveChartGeometry, WheelBackFromTheFullViewAndOutsideThePlotChangesNothing)
{
    CCurveChartGeometry g = Laid();
    const ChartRect full = g.m_rcRange;
    EXPECT_TRUE(g.Wheel(-120, {400, 200}));
    EXPECT_EQ(g.m_rcRange, full);
    EXPECT_FALSE(g.Wheel(120, {g.m_rcPlot.left, 200}));  // on the edge is not inside
    EXPECT_FALSE(g.Wheel(120, {10, 10}));
    EXPECT_EQ(g.m_rcRange, full);
    // Zoomed in, backward notches return to the full view and no further.
    for (int i = 0; i < 5; ++i)
        g.Wheel(120, {400, 200});
    for (int i = 0; i < 50; ++i)
        g.Wheel(-120, {400, 200});
    EXPECT_EQ(g.m_rcRange, full);
}

TEST(CurveChartGeometry, ZoomSurvivesANewLayoutAndResetReturnsToThePlot)
{
    for (bool wheel : {true, false}) {
        CCurveChartGeometry g = Laid();
        if (wheel)
            g.Wheel(120, {400, 200});
        else
            g.ZoomToRect({200, 100}, {400, 300});
        const ChartRect zoomed = g.m_rcRange;
        TwoSeries s;
        g.RecalcLayout(s.List());
        EXPECT_EQ(g.m_rcRange, zoomed) << (wheel ? "wheel" : "drag");
        g.ResetZoom();
        EXPECT_EQ(g.m_rcRange, g.m_rcPlot);
        g.RecalcLayout(s.List());
        EXPECT_EQ(g.m_rcRange, g.m_rcPlot);
    }
    // A resize resets the zoom.
    CCurveChartGeometry g = Laid();
    g.Wheel(120, {400, 200});
    g.Resize(830, 465);
    EXPECT_EQ(g.m_rcRange, g.m_rcBase);
}

std::vector<CurvePoint> AtColumns(std::initializer_list<int> columns)
{
    std::vector<CurvePoint> points;
    for (int px : columns) {
        CurvePoint p;
        p.px = px;
        points.push_back(p);
    }
    return points;
}

TEST(CurveChartGeometry, FindsThePointUnderTheMouse)
{
    struct Row {
        int mouse;
        int expected;
    };
    const std::vector<CurvePoint> wide = AtColumns({100, 120, 140});
    for (const Row row : {Row{96, 0}, Row{95, -1}, Row{104, 0}, Row{105, 0}, Row{106, 1}, Row{110, 1}, Row{116, 1},
                          Row{136, 2}, Row{144, 2}, Row{145, -1}}) {
        EXPECT_EQ(FindPointUnderMouse(wide, row.mouse), row.expected) << "mouse at " << row.mouse;
    }
    // Neighbours closer than 5 pixels: half their distance.
    const std::vector<CurvePoint> close = AtColumns({100, 104, 108});
    EXPECT_EQ(FindPointUnderMouse(close, 102), 1);
    EXPECT_EQ(FindPointUnderMouse(close, 101), 0);
    EXPECT_TRUE(FindPointUnderMouse({}, 100) == -1);
}

TEST(CurveChartGeometry, FrequencyLabelsOfTheDecades)
{
    EXPECT_EQ(FormatFrequencyLabel(1), "1");
    EXPECT_EQ(FormatFrequencyLabel(10), "10");
    EXPECT_EQ(FormatFrequencyLabel(100), "100");
    EXPECT_EQ(FormatFrequencyLabel(1000), "1k");
    EXPECT_EQ(FormatFrequencyLabel(10000), "10k");
    EXPECT_EQ(FormatFrequencyLabel(316), "316");
    EXPECT_EQ(FormatFrequencyLabel(2600), "3k");
}

}  // namespace
