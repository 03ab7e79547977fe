#include "controls/chart/ChartDraw.h"
#include "controls/chart/ChartWidget.h"
#include "platform/clock/WaitClock.h"
#include "tests/support/ChartOnScreen.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSeed.h"

#include <QPainter>
#include <QPolygonF>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr QRgb kBack = 0xff000000;

QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kBack);
    return image;
}

// The reference: every sample mapped and drawn as one polyline.
QImage FullPolyline(const std::vector<double>& samples, const CAxisMap& x, const CAxisMap& y, QSize size)
{
    QImage image = Blank(size.width(), size.height());
    QPolygonF line;
    for (std::size_t i = 0; i < samples.size(); ++i)
        line.append(QPointF(x.ToPixel(double(i)), y.ToPixel(samples[i])));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawPolyline(line);
    return image;
}

QImage ThroughSummary(const CSampleSeries& series, const CAxisMap& x, const CAxisMap& y, QSize size,
                      chart::TraceShape shape = chart::TraceShape::Line, int penWidth = 1)
{
    QImage image = Blank(size.width(), size.height());
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, penWidth));
    chart::DrawSeries(painter, series, x, y, 0, size.width() - 1, shape);
    return image;
}

// The topmost and bottommost painted row of column x, or (-1, -1).
std::pair<int, int> PaintedRows(const QImage& image, int x)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) != kBack) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    return {top, bottom};
}

// Zoomed out, every column is painted from its samples' minimum to their
// maximum (no spike is lost), and no further than the lines to its neighbours'
// samples reach, as on the full polyline; zoomed in, the picture is the full
// polyline's.
TEST(ChartDraw, SummaryPaintsWhatTheFullPolylinePaints)
{
    const std::uint32_t seed = TestSeed(4242);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (VELMORA_TEST_SEED replays it)");
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 0.15);
    std::bernoulli_distribution spike(0.001);
    std::vector<double> samples(25600);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin(double(i) / 900) + noise(random) + (spike(random) ? 0.8 : 0.0);
    const CSampleSeries series(samples);
    const QSize size(400, 200);
    const CAxisMap y(-2.5, 2.5, 199, 0);

    // 64 samples per column, each half a sample off the column borders.
    const CAxisMap x(-0.5, 25599.5, 0, 400);
    const QImage full = FullPolyline(samples, x, y, size);
    const QImage summary = ThroughSummary(series, x, y, size);
    const QImage wide = ThroughSummary(series, x, y, size, chart::TraceShape::Line, 3);  // strokes, not pixel columns
    const auto row = [&](double value) { return std::clamp(int(std::floor(y.ToPixel(value))), 0, size.height() - 1); };
    for (int column = 0; column < size.width(); ++column) {
        const auto first = samples.begin() + column * 64, last = first + 64;
        const auto [low, high] = std::minmax_element(first, last);
        int reachTop = row(*high), reachBottom = row(*low);  // rows grow downwards
        for (auto neighbour : {first - (column > 0 ? 1 : 0), last - (column + 1 < size.width() ? 0 : 1)}) {
            reachTop = std::min(reachTop, row(*neighbour));
            reachBottom = std::max(reachBottom, row(*neighbour));
        }
        SCOPED_TRACE(testing::Message() << "column " << column << ": samples on rows " << row(*high) << ".."
                                        << row(*low) << ", lines to the neighbours within " << reachTop << ".."
                                        << reachBottom);
        for (const QImage* image : {&summary, &full}) {
            const auto [top, bottom] = PaintedRows(*image, column);
            EXPECT_LE(top, row(*high) + 1) << (image == &full ? "full polyline" : "summary");
            EXPECT_GE(bottom, row(*low) - 1) << (image == &full ? "full polyline" : "summary");
            EXPECT_GE(top, reachTop - 1) << (image == &full ? "full polyline" : "summary");
            EXPECT_LE(bottom, reachBottom + 1) << (image == &full ? "full polyline" : "summary");
        }
        const auto [wideTop, wideBottom] = PaintedRows(wide, column);
        EXPECT_LE(wideTop, row(*high) + 1) << "wide pen";
        EXPECT_GE(wideBottom, row(*low) - 1) << "wide pen";
        if (HasFailure())
            return;
    }

    // Zoomed in to less than a sample per column: the very same polyline.
    const CAxisMap zoomed(10000, 10300, 0, 399);
    EXPECT_EQ(ThroughSummary(series, zoomed, y, size), FullPolyline(samples, zoomed, y, size));
}

TEST(ChartDraw, StepsDrawASquareWave)
{
    const CSampleSeries bits(std::vector<double>{0, 0, 1, 1, 0});
    const CAxisMap x(0, 4, 0, 40), y(0, 1, 20, 10);
    const QImage steps = ThroughSummary(bits, x, y, QSize(50, 30), chart::TraceShape::Steps);
    EXPECT_NE(steps.pixel(20, 15), kBack) << "the rise stands at sample 2";
    EXPECT_EQ(steps.pixel(15, 15), kBack) << "no slope between samples 1 and 2";
    EXPECT_NE(steps.pixel(25, 10), kBack) << "high level";
    EXPECT_NE(steps.pixel(40, 15), kBack) << "the fall stands at sample 4";
    const QImage line = ThroughSummary(bits, x, y, QSize(50, 30));
    EXPECT_NE(line.pixel(15, 15), kBack) << "a line does slope";
}

TEST(ChartDraw, OneSampleAndFarValuesAreSafe)
{
    const CSampleSeries one(std::vector<double>{0.5});
    const QImage dot = ThroughSummary(one, CAxisMap(-1, 1, 0, 20), CAxisMap(0, 1, 20, 0), QSize(21, 21));
    EXPECT_NE(dot.pixel(10, 10), kBack);

    const CSampleSeries wild(std::vector<double>{0, 1e300, -1e300, 0});
    const QImage clipped = ThroughSummary(wild, CAxisMap(0, 3, 0, 30), CAxisMap(-1, 1, 20, 0), QSize(31, 21));
    EXPECT_NE(clipped.pixel(0, 10), kBack) << "drawn up to the plot, no overflow";

    QImage untouched = Blank(10, 10);
    QPainter painter(&untouched);
    chart::DrawSeries(painter, one, CAxisMap(0, 1, 9, 0), CAxisMap(0, 1, 9, 0), 0, 9);  // time running left
    chart::DrawSeries(painter, one, CAxisMap(1, 10, 0, 9, AxisScale::Logarithmic), CAxisMap(0, 1, 9, 0), 0, 9);
    painter.end();
    EXPECT_EQ(untouched, Blank(10, 10)) << "only a rising linear time axis is drawn";
}

TEST(ChartGeometry, PlotRectAndShiftInside)
{
    EXPECT_EQ(chart::PlotRect(QRect(0, 0, 1000, 400), QMargins(160, 30, 160, 30)), QRect(160, 30, 680, 340));
    EXPECT_EQ(chart::PlotRect(QRect(0, 0, 100, 40), QMargins(160, 30, 160, 30)), QRect(160, 30, 0, 0));

    const QRect client(0, 0, 500, 300);
    EXPECT_EQ(chart::ShiftInside(QRect(450, 20, 100, 40), client), QRect(400, 20, 100, 40));
    EXPECT_EQ(chart::ShiftInside(QRect(10, 280, 100, 40), client), QRect(10, 260, 100, 40));
    EXPECT_EQ(chart::ShiftInside(QRect(100, 100, 600, 40), client), QRect(0, 100, 600, 40));
    EXPECT_EQ(chart::ShiftInside(QRect(10, 10, 50, 50), client), QRect(10, 10, 50, 50));
}

// A chart that counts its paints and remembers what each one drew.
class CountingChart : public CChartWidget {
public:
    CSampleSeries series;
    std::vector<std::size_t> drawnCounts;  // the sample count at each screen paint

protected:
    void DrawChart(QPainter& painter, const QRect& client, Target target) override
    {
        if (target == Target::Screen)
            drawnCounts.push_back(series.Count());
        painter.fillRect(client, Qt::black);
        painter.setPen(Qt::green);
        const CAxisMap x(0, std::max<double>(1, double(series.Count()) - 1), 0, client.width() - 1);
        chart::DrawSeries(painter, series, x, CAxisMap(-1, 1, client.height() - 1, 0), 0, client.width() - 1);
        if (target == Target::Picture)
            painter.fillRect(0, 0, 4, 4, Qt::red);  // what only the exported picture shows
    }
};

class ChartWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_chart.resize(300, 150);
        m_chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_chart));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_chart.drawnCounts.empty() && !m_chart.IsRepaintPending(); }));
        QTest::qWait(50);  // let the window settle
        m_chart.drawnCounts.clear();
    }

    // Until the scheduled repaint has painted.
    bool WaitForScheduledPaint()
    {
        return QTest::qWaitFor([this] { return !m_chart.IsRepaintPending(); }, 5000);
    }

    CountingChart m_chart;
};

TEST_F(ChartWidgetTest, SeveralDataChangesGiveOnePaint)
{
    for (int i = 0; i < 10; ++i) {
        m_chart.series.Append(std::sin(i));
        m_chart.ScheduleRepaint();
    }
    EXPECT_TRUE(m_chart.drawnCounts.empty()) << "new data never paints at once";
    ASSERT_TRUE(WaitForScheduledPaint());
    QTest::qWait(5 * m_chart.FrameInterval());
    EXPECT_THAT(m_chart.drawnCounts, testing::ElementsAre(10u)) << "one paint, with all ten samples";
}

// What the chart schedules, on a clock that moves only when the test moves
// it: the repaint waits out the frame interval from the last paint, at once
// when that is over, and later requests fold into the one on its way.
TEST_F(ChartWidgetTest, ScheduledRepaintWaitsOutTheFrameIntervalFromTheLastPaint)
{
    waitclock::ManualClock clock;
    waitclock::ScopedClock use(clock);
    m_chart.SetFrameInterval(40);
    m_chart.ScheduleRepaint();
    ASSERT_TRUE(WaitForScheduledPaint());  // a paint on this clock to start from

    struct Case {
        int sinceLastPaintMs;  // when new data comes
        int dueAfterPaintMs;   // when the repaint is scheduled for
    };
    const Case cases[] = {{0, 40}, {5, 40}, {24, 40}, {39, 40}, {40, 40}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "data " << c.sinceLastPaintMs << " ms after the paint");
        const int64_t paintedAt = m_chart.LastPaintMs();
        ASSERT_EQ(paintedAt, clock.NowMs());
        clock.Advance(c.sinceLastPaintMs);
        m_chart.ScheduleRepaint();
        ASSERT_TRUE(m_chart.IsRepaintPending());
        EXPECT_EQ(m_chart.ScheduledRepaintMs() - paintedAt, c.dueAfterPaintMs);
        m_chart.ScheduleRepaint();
        EXPECT_EQ(m_chart.ScheduledRepaintMs() - paintedAt, c.dueAfterPaintMs) << "folded into the one on its way";
        ASSERT_TRUE(WaitForScheduledPaint());
    }
}

// Blocks streamed through the event loop: every repaint the chart scheduled
// waits out the interval from the paint before it, however late the loaded
// machine delivered the blocks, and the last paint shows the last block.
TEST_F(ChartWidgetTest, StreamingRepaintsAtMostOncePerFrameInterval)
{
    const int interval = 40;
    m_chart.SetFrameInterval(interval);
    struct Scheduled {
        int64_t lastPaintMs;
        int64_t dueMs;
    };
    std::vector<Scheduled> scheduled;
    int blocks = 0;
    QTimer feed;  // a block every 5 ms, each through the event loop as a capture's would be
    QObject::connect(&feed, &QTimer::timeout, [&] {
        const double block[] = {0.1, -0.2, 0.3, -0.4};
        m_chart.series.Append(block, std::size(block));
        const int64_t dueBefore = m_chart.ScheduledRepaintMs();
        m_chart.ScheduleRepaint();
        if (m_chart.ScheduledRepaintMs() != dueBefore)
            scheduled.push_back({m_chart.LastPaintMs(), m_chart.ScheduledRepaintMs()});
        if (++blocks == 60)
            feed.stop();
    });
    feed.start(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocks == 60 && !m_chart.IsRepaintPending(); }, 30000));

    ASSERT_FALSE(m_chart.drawnCounts.empty());
    EXPECT_EQ(m_chart.drawnCounts.back(), 240u) << "the last paint shows the last block";
    ASSERT_FALSE(scheduled.empty());
    for (std::size_t i = 0; i < scheduled.size(); ++i)
        EXPECT_GE(scheduled[i].dueMs - scheduled[i].lastPaintMs, interval) << "repaint " << i;
}

TEST_F(ChartWidgetTest, ExportWritesThePicture)
{
    m_chart.series.Assign(std::vector<double>{-0.5, 0.5, -0.5});
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    ScopedPrompts prompts;  // any message box fails the test
    const QString path = folder.File("chart.bmp");
    const QImage picture = m_chart.Picture();
    EXPECT_EQ(picture.pixel(1, 1), qRgb(255, 0, 0)) << "drawn for the picture";
    EXPECT_EQ(picture.size(), m_chart.size());

    m_chart.ExportBitmap(path);
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), picture);
}

// A chart of one flat colour over a window of its own, with a child panel over
// its middle as the oscilloscopes' progress windows lie over theirs: after a
// change of colour, any pixel of the old one on screen was never repainted.
class FlatChart : public CChartWidget {
public:
    QColor colour = Qt::red;

protected:
    void DrawChart(QPainter& painter, const QRect& client, Target) override { painter.fillRect(client, colour); }
};

class ChartOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(360, 220);
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(20, 30, 40, 20);
        m_chart = new FlatChart;
        layout->addWidget(m_chart);
        m_panel = new QWidget(m_chart);
        m_panel->setAutoFillBackground(true);
        m_panel->setGeometry(100, 50, 120, 40);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        ASSERT_TRUE(chart_on_screen::WaitForScheduledRepaint(*m_chart));
    }

    // The chart's pixels on screen that show a colour.
    int PixelsShowing(QColor colour) const
    {
        const QImage screen = chart_on_screen::OnScreen(*m_chart);
        int count = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                count += screen.pixel(x, y) == colour.rgb() ? 1 : 0;
        return count;
    }
    int PixelsNotShowing(QColor colour) const { return m_chart->width() * m_chart->height() - PixelsShowing(colour); }

    QWidget m_window;
    FlatChart* m_chart = nullptr;
    QWidget* m_panel = nullptr;
};

// New data with a repaint scheduled, then a paint of part of the chart before
// the scheduled one: the whole chart still shows the new data.
TEST_F(ChartOnScreenTest, APartialPaintFirstLeavesNoStalePixel)
{
    enum class Partial { PanelHidden, RegionRepainted };
    struct Case {
        const char* name;
        bool justPainted;  // the scheduled repaint waits out a frame interval
        Partial partial;
    };
    const Case cases[] = {
        {"the panel over an idle chart hides", false, Partial::PanelHidden},
        {"the panel hides right after a paint", true, Partial::PanelHidden},
        {"a region of an idle chart is repainted", false, Partial::RegionRepainted},
        {"a region is repainted right after a paint", true, Partial::RegionRepainted},
    };
    const QColor colours[] = {Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const int panelArea = m_panel->width() * m_panel->height();
        m_panel->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsNotShowing(m_chart->colour) == panelArea; },
                                    chart_on_screen::kRepaintBudgetMs))
            << "the panel never showed";
        if (c.justPainted)
            m_chart->repaint();
        else
            QTest::qWait(2 * m_chart->FrameInterval());
        ASSERT_EQ(PixelsNotShowing(m_chart->colour), panelArea) << "before the change";

        m_chart->colour = colours[i];
        m_chart->ScheduleRepaint();
        if (c.partial == Partial::PanelHidden) {
            m_panel->hide();
            // The window's update request: the chart paints the panel's
            // rectangle before the scheduled repaint's timer can run.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            ASSERT_EQ(PixelsShowing(m_chart->colour), panelArea) << "the partial paint came first";
        } else {
            m_chart->repaint(QRect(10, 10, 60, 30));
            ASSERT_EQ(PixelsShowing(m_chart->colour), 60 * 30) << "the partial paint came first";
        }
        EXPECT_TRUE(m_chart->IsRepaintPending()) << "the whole repaint is still on its way";

        ASSERT_TRUE(chart_on_screen::WaitForScheduledRepaint(*m_chart));
        EXPECT_EQ(PixelsNotShowing(m_chart->colour), c.partial == Partial::PanelHidden ? 0 : panelArea);
        EXPECT_TRUE(chart_on_screen::ShowsWholePaint(*m_chart));
        if (HasFailure())
            return;  // the next case starts from what this one left
    }
}

// Partial paints that keep coming faster than the frame interval do not hold
// the scheduled whole repaint back.
TEST_F(ChartOnScreenTest, PartialPaintsInARowDoNotPostponeTheWholeRepaint)
{
    m_panel->hide();
    m_chart->SetFrameInterval(50);
    int partials = 0;
    QTimer partial;
    QObject::connect(&partial, &QTimer::timeout, [&] {
        m_chart->repaint(QRect(10, 10, 60, 30));
        ++partials;
    });
    partial.start(5);
    QTest::qWait(20);
    m_chart->colour = Qt::blue;
    m_chart->ScheduleRepaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return PixelsNotShowing(Qt::blue) == 0; }, chart_on_screen::kRepaintBudgetMs))
        << PixelsNotShowing(Qt::blue) << " pixels stale after " << partials << " partial paints";
}

}  // namespace
