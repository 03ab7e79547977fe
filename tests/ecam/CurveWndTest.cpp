// The shear designers' curve window: its nice ranges, the value at a master
// position, the cursor's read-out box, and the chart as it is painted.
#include "ecam/CurveWnd.h"

#include "tests/support/EnglishProgramSuite.h"
#include "tests/support/TestSeed.h"

#include <QFontMetrics>
#include <QTest>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

using curvewnd::PlotPoint;

TEST(CurveWndGeometry, NiceRanges)
{
    const struct {
        double min, max;
        double step, newMin, newMax;
    } rows[] = {
        {0, 7.3, 1, -1, 9},
        {0, 123, 20, -40, 160},
        {5, 5, 10, -45, 55},          // flat: 50 either side
        {-100, -0.5, 10, -100, 0},    // a negative middle
        {-7.3, 0, 1, -8, 2},
    };
    for (const auto& row : rows) {
        double lo = row.min, hi = row.max;
        EXPECT_NEAR(curvewnd::NiceRange(&lo, &hi), row.step, 1e-12) << row.min << ".." << row.max;
        EXPECT_NEAR(lo, row.newMin, 1e-9) << row.min << ".." << row.max;
        EXPECT_NEAR(hi, row.newMax, 1e-9) << row.min << ".." << row.max;
    }
}

// Whatever the curve, the range holds it whole and spans the ten steps its labels count.
// (A curve nearly flat, spanning less than a tenth, keeps its own rule.)
TEST(CurveWndGeometry, TheNiceRangeAlwaysHoldsTheWholeCurve)
{
    const std::uint32_t seed = TestSeed(20240606);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (VELMORA_TEST_SEED replays it)");
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> magnitude(-6, 6);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int run = 0; run < 20000; ++run) {
        const double scale = std::pow(10.0, magnitude(random));
        double a = unit(random) * scale, b = unit(random) * scale;
        if (a > b)
            std::swap(a, b);
        double lo = a, hi = b;
        const double step = curvewnd::NiceRange(&lo, &hi);
        ASSERT_LE(lo, a) << "run " << run << ": " << a << ".." << b;
        ASSERT_GE(hi, b) << "run " << run << ": " << a << ".." << b;
        if ((b - a) * 10 >= 1) {  // a flatter curve gets 50 either side instead
            ASSERT_NEAR(hi - lo, 10 * step, 1e-9 * (1 + std::fabs(hi) + std::fabs(lo))) << "run " << run;
        }
    }
}

// Points that are no finite number (a degenerate cam), or so far apart that
// the rule's digits overflow, still give finite scales and pixels: the
// window draws what is finite and nothing is converted out of range.
TEST(CurveWndGeometry, ScalesStayFiniteWhateverThePoints)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const struct {
        const char* name;
        std::vector<PlotPoint> position;
    } rows[] = {
        {"an infinite value", {{0, 0}, {10, inf}, {20, 5}}},
        {"a value that is no number first", {{0, nan}, {10, 2}, {20, 5}}},
        {"only infinities", {{0, -inf}, {10, inf}}},
        {"no finite value", {{0, nan}, {10, nan}}},
        {"an infinite master position last", {{0, 1}, {10, 2}, {inf, 3}}},
        {"a span beyond any integer", {{0, -1e300}, {10, 1e300}}},
        {"a span beyond 64 bits", {{0, 0}, {10, 1e19}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const curvewnd::Scales s = curvewnd::ComputeScales(row.position, row.position);
        for (double v : {s.xmin, s.xmax, s.pmin, s.pmax, s.pstep, s.vmin, s.vmax, s.vstep})
            EXPECT_TRUE(std::isfinite(v)) << v;
        EXPECT_LT(s.pmin, s.pmax);
        EXPECT_GT(s.pstep, 0);
        const curvewnd::Geometry g(QSize(600, 370), {}, s);
        for (const PlotPoint& p : row.position) {
            EXPECT_GE(g.PixelY(p.second, false), -(1 << 22));
            EXPECT_LE(g.PixelX(p.first), (1 << 22) + 600);
        }
    }
    // The finite values alone decide the range.
    const curvewnd::Scales s = curvewnd::ComputeScales({{0, 0}, {5, inf}, {10, 7.3}}, {{0, 0}, {10, 7.3}});
    EXPECT_EQ(s.pmin, -1);
    EXPECT_EQ(s.pmax, 9);
}

TEST(CurveWndGeometry, ValueAtTakesTheLastPointNotBeyond)
{
    const std::vector<PlotPoint> points{{10, 1}, {20, 2}, {30, 3}};
    EXPECT_EQ(curvewnd::ValueAt(points, 5), 0.0);
    EXPECT_EQ(curvewnd::ValueAt(points, 10), 1.0);
    EXPECT_EQ(curvewnd::ValueAt(points, 29.9), 2.0);  // no interpolation
    EXPECT_EQ(curvewnd::ValueAt(points, 1e9), 3.0);
}

TEST(CurveWndGeometry, MappingAndTheReadoutBox)
{
    const std::vector<PlotPoint> pos{{0, 0}, {1000, 300}};
    const std::vector<PlotPoint> vel{{0, 60}, {1000, 60}};
    const curvewnd::Geometry g(QSize(600, 370), {}, curvewnd::ComputeScales(pos, vel));
    EXPECT_EQ(g.PixelX(0), 50);
    EXPECT_EQ(g.PixelX(1000), 550);
    EXPECT_EQ(g.PixelX(500), 300);
    EXPECT_EQ(g.scales().pmin, -100);  // 0..300: step 50 about 150
    EXPECT_EQ(g.scales().pmax, 400);
    EXPECT_EQ(g.PixelY(g.scales().pmin, false), 340);
    EXPECT_EQ(g.PixelY(g.scales().pmax, false), 30);
    EXPECT_EQ(g.GridY(10), 30);
    EXPECT_EQ(g.GridX(10), 550);
    EXPECT_DOUBLE_EQ(g.MasterAt(300), 500);
    EXPECT_TRUE(g.Contains(QPoint(50, 30)));
    EXPECT_FALSE(g.Contains(QPoint(550, 200)));

    const curvewnd::Readout left = curvewnd::CursorReadout(QPoint(100, 100), g, pos, vel, 10);
    EXPECT_THAT(left.lines, testing::ElementsAre("X: 100.000", "P: 0.000", "V: 60.0(600)"));
    EXPECT_EQ(left.box.left(), 105);
    EXPECT_EQ(left.box.top(), 120);
    EXPECT_EQ(left.box.bottom(), 165);
    EXPECT_EQ(left.box.width(), 6 * 14);  // "V: 60.0(600)" and its CR LF
    // Near the right edge the box opens to the left of the cursor line.
    const curvewnd::Readout right = curvewnd::CursorReadout(QPoint(500, 100), g, pos, vel, 10);
    EXPECT_EQ(right.box.right(), 500 + 5 - 10 - 1);
}

class CurveWndTest : public EnglishProgramSuite {};

TEST_F(CurveWndTest, PaintsBothCurvesOverTheGrid)
{
    CCurveWnd wnd;
    wnd.resize(600, 370);
    EXPECT_EQ(wnd.m_strTitle, QStringLiteral("m/min (rpm)"));
    const QImage empty = wnd.Picture();
    EXPECT_EQ(empty.pixelColor(300, 200), QColor(0xD8, 0xD8, 0xD8));  // grey only, without data

    // An empty list changes nothing.
    wnd.SetData({}, {{0, 1}}, 5);
    EXPECT_TRUE(wnd.m_arrPosPoints.empty());
    wnd.SetData({{0, 0}, {1000, 300}}, {{0, 60}, {1000, 60}}, 10);
    wnd.SetData({{0, 0}}, {}, 7);
    ASSERT_EQ(wnd.m_arrPosPoints.size(), 2u);
    EXPECT_EQ(wnd.m_dVelocityScale, 10);
    EXPECT_EQ(wnd.GetPositionAt(999), 0);
    EXPECT_EQ(wnd.GetVelocityAt(1000), 60);

    const QImage chart = wnd.Picture();
    const curvewnd::Geometry g(QSize(600, 370), {}, curvewnd::ComputeScales(wnd.m_arrPosPoints, wnd.m_arrVelPoints));
    // The position line runs red from (0, 0) to (1000, 300); the speed line green at 60.
    const auto redNear = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            if (chart.pixelColor(x, y + dy) == QColor(255, 0, 0))
                return true;
        return false;
    };
    EXPECT_TRUE(redNear(g.PixelX(400), g.PixelY(120, false)));
    const QPoint green(g.PixelX(250), g.PixelY(60, true));
    EXPECT_EQ(chart.pixelColor(green), QColor(0x50, 0xAF, 0x50));
    EXPECT_EQ(chart.pixelColor(g.GridX(3), 100), QColor(0x64, 0x64, 0x64));  // a grid line
}

// Labels wider than their margins ("-4000.000", "(-15000)") are narrowed to
// fit: no text in the plot, none cut off at the window's edges.
TEST_F(CurveWndTest, WideScaleLabelsKeepToTheirMargins)
{
    CCurveWnd wnd;
    wnd.resize(600, 370);
    // The curves run along the middle, away from the label rows at the plot's edges.
    wnd.SetData({{0, -3000}, {1000, 15000}}, {{0, -700}, {1000, 700}}, 20);
    const QImage chart = wnd.Picture();
    const auto textIn = [&](int x0, int x1, int y0, int y1, bool red) {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) {
                const QColor c = chart.pixelColor(x, y);
                if (red ? (c.red() > 150 && c.green() < 120 && c.blue() < 120)
                        : (c.green() > 120 && c.red() < 120 && c.blue() < 120))
                    return true;
            }
        return false;
    };
    const int top = wnd.m_nTopMargin;
    const int bottom = 370 - wnd.m_nBottomMargin;
    // Beside the lowest and highest label rows, inside the plot: only grid.
    EXPECT_FALSE(textIn(wnd.m_nLeftMargin + 1, wnd.m_nLeftMargin + 12, bottom - 5, bottom - 1, true));
    EXPECT_FALSE(textIn(wnd.m_nLeftMargin + 1, wnd.m_nLeftMargin + 12, top + 1, top + 5, true));
    EXPECT_FALSE(textIn(600 - wnd.m_nRightMargin - 12, 600 - wnd.m_nRightMargin - 1, bottom - 10, bottom - 1, false));
    // The labels themselves are there.
    EXPECT_TRUE(textIn(0, wnd.m_nLeftMargin - 1, bottom - 6, bottom + 6, true));
    EXPECT_TRUE(textIn(600 - wnd.m_nRightMargin, 599, bottom - 12, bottom + 12, false));
}

// Windows tiled small: each scale labels only as many grid lines as have
// room, so no two of its labels run into each other and its ends keep
// theirs; a roomy window labels every line.
TEST_F(CurveWndTest, ScaleLabelsNeverRunIntoEachOther)
{
    QFont font(QStringLiteral("Arail"));
    font.setPointSize(9);
    const QFontMetrics metrics(font);
    // The stretches of pixel rows or columns that hold ink of a scale's
    // labels; the gaps between two characters or lines of one label (a pixel
    // or two) do not end a stretch.
    const auto runs = [](const std::vector<bool>& ink) {
        std::vector<std::pair<int, int>> found;
        for (int i = 0; i < int(ink.size()); ++i) {
            if (!ink[size_t(i)])
                continue;
            if (!found.empty() && found.back().second >= i - 3)
                found.back().second = i;
            else
                found.push_back({i, i});
        }
        return found;
    };
    const auto longest = [](const std::vector<std::pair<int, int>>& r) {
        int most = 0;
        for (const auto& [first, last] : r)
            most = std::max(most, last - first + 1);
        return most;
    };
    for (const QSize size : {QSize(1100, 600), QSize(420, 240), QSize(260, 150)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        CCurveWnd wnd;
        wnd.resize(size);
        wnd.SetData({{0, 0}, {1000, 300}}, {{0, 60}, {1000, 60}}, 10);
        const QImage chart = wnd.Picture();
        const int w = size.width(), h = size.height();
        std::vector<bool> master(size_t(w), false), position(size_t(h), false), speed(size_t(h), false);
        for (int x = 0; x < w; ++x)
            for (int y = h - wnd.m_nBottomMargin + 10; y < h; ++y)
                master[size_t(x)] = master[size_t(x)] || chart.pixelColor(x, y).value() < 128;
        for (int y = 0; y < h; ++y) {
            for (int x = 1; x <= wnd.m_nLeftMargin - 3; ++x) {
                const QColor c = chart.pixelColor(x, y);
                position[size_t(y)] = position[size_t(y)] || (c.red() > 150 && c.green() < 150);
            }
            for (int x = w - wnd.m_nRightMargin + 1; x <= w - 2; ++x) {
                const QColor c = chart.pixelColor(x, y);
                speed[size_t(y)] = speed[size_t(y)] || (c.green() > c.red() + 40 && c.green() > c.blue() + 40);
            }
        }
        const auto masterRuns = runs(master);
        EXPECT_LE(longest(masterRuns), metrics.horizontalAdvance(QStringLiteral("1000.0")) + 1);
        EXPECT_LE(longest(runs(position)), metrics.height());
        EXPECT_LE(longest(runs(speed)), 2 * metrics.height());
        ASSERT_GE(masterRuns.size(), 2u);
        EXPECT_LE(masterRuns.front().first, wnd.m_nLeftMargin);  // "0.0" under the first line
        EXPECT_GE(masterRuns.back().second, w - wnd.m_nRightMargin);  // "1000.0" under the last
        if (size.width() > 1000) {
            EXPECT_EQ(masterRuns.size(), 11u);
        }
    }
}

TEST_F(CurveWndTest, TheCursorFollowsTheMouseInsideThePlot)
{
    CCurveWnd wnd;
    wnd.resize(600, 370);
    wnd.SetData({{0, 0}, {1000, 300}}, {{0, 60}, {1000, 60}}, 10);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    QTest::mouseMove(&wnd, QPoint(200, 200));
    EXPECT_EQ(wnd.m_ptCursor, QPoint(-1, -1));  // off: nothing tracks
    wnd.m_bShowCursor = 1;
    QTest::mouseMove(&wnd, QPoint(210, 200));
    EXPECT_EQ(wnd.m_ptCursor, QPoint(210, 200));
    QTest::mouseMove(&wnd, QPoint(20, 200));  // in the left margin
    EXPECT_EQ(wnd.m_ptCursor, QPoint(-1, -1));
}

}  // namespace
