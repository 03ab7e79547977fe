/*
 * Exercises the curve chart widget on its own: series kept by name, the chart-wide read-out flag,
 * the rendered picture, where the axis titles land, the marked-point disc and mouse zooming. Each
 * fixture test uses a 600 by 400 chart that is never shown. The pixel checks count exact colours
 * in the chart's Picture.
 */
#include "tuning/CurveChart.h"

#include "controls/ColorRef.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The empty chart has no pixel in this green, so any green counted afterwards comes from a series.
constexpr int kGreen = 0x0000FF00;
constexpr int kRed = 0x000000FF;

// Only exact matches count, so blended edge pixels are left out; that is why the tests compare
// against loose lower bounds.
int CountColour(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

class CurveChartTest : public ::testing::Test {
protected:
    void SetUp() override { chart.resize(600, 400); }

    // A gain-like series from 10 Hz to 1 kHz, 0 dB falling to -40 dB.
    void AddGain(int marked = -1)
    {
        // AddSeries returns the number of series after the add, or -1 when it refuses.
        ASSERT_EQ(chart.AddSeries("gain", "f", "g", kGreen, 1, -60, 10), 1);
        // 41 points: the frequency is 10·10^(i/20), so i = 0 gives 10 Hz, i = 20 gives 100 Hz and
        // i = 40 gives 1 kHz. The value falls by 1 per step to -40. Only the index equal to marked
        // is flagged, and none for -1.
        for (int i = 0; i <= 40; ++i)
            chart.AddPoint("gain", static_cast<float>(10 * std::pow(10.0, i / 20.0)), -1.0f * i, i == marked);
    }

    CCurveChart chart;
};

TEST_F(CurveChartTest, SeriesAreFoundByTheirUniqueName)
{
    AddGain();
    // 41 points plus the one added here make the 42 counted below. AddPoint gives 0 for an unknown
    // series, and RemoveSeries likewise gives 1 or 0.
    EXPECT_EQ(chart.AddSeries("gain", "f", "other", kRed, 1, 0, 1), -1);  // refused: the name is taken
    EXPECT_EQ(chart.AddPoint("gain", 5000, -50, 0), 1);                   // goes to the existing series
    EXPECT_EQ(chart.FindSeries("gain")->m_points.size(), 42u);
    EXPECT_EQ(chart.FindSeries("gain")->m_strYLabel, "g");
    EXPECT_EQ(chart.AddSeries("", "f", "g", kRed, 1, 0, 1), -1);
    EXPECT_EQ(chart.AddPoint("phase", 10, 0, 0), 0);
    EXPECT_EQ(chart.AddSeries("phase", "f", "p", kRed, 1, -180, 40), 2);
    EXPECT_EQ(chart.RemoveSeries("nothing"), 0);
    EXPECT_EQ(chart.RemoveSeries("gain"), 1);
    EXPECT_EQ(chart.GetSeriesCount(), 1);
    chart.RemoveAllSeries();
    EXPECT_EQ(chart.GetSeriesCount(), 0);
}

TEST_F(CurveChartTest, ReadOutFlagIsTheChartsAndReachesEverySeries)
{
    // The flag belongs to the chart: a later series copies it, and a later change is pushed to the
    // series already present.
    chart.SetShowCoordinates(true);
    AddGain();  // a new series takes the chart's flag
    EXPECT_EQ(chart.FindSeries("gain")->m_bShowCoordinates, 1);
    chart.SetShowCoordinates(false);
    EXPECT_EQ(chart.FindSeries("gain")->m_bShowCoordinates, 0);
}

TEST_F(CurveChartTest, EmptyChartShowsOnlyBackgroundFrameAndGrid)
{
    const QImage empty = chart.Picture();
    EXPECT_EQ(CountColour(empty, ColorRefToQColor(kGreen)), 0);
    AddGain();
    const QImage drawn = chart.Picture();
    EXPECT_GT(CountColour(drawn, ColorRefToQColor(kGreen)), 100);
    // Every point's pixel is kept for the read-out.
    for (const CurvePoint& p : chart.FindSeries("gain")->m_points)
        ASSERT_GE(p.px, 0);
}

// The Bode chart's axes as the analysis window sets them (gain with both
// axes, phase with its value axis), in both languages' titles and at a small
// and a large size: every title lies whole inside the frame and covers no
// tick label and no other title.
TEST_F(CurveChartTest, AxisTitlesStayInsideTheFrameAndOffTheTickLabels)
{
    // English and Chinese titles, so the layout is checked with two scripts of different widths.
    const struct {
        const char* frequency;
        const char* gain;
        const char* phase;
    } languages[] = {{"Frequency (Hz)", "Gain (dB)", "Phase (°)"}, {"频率 (Hz)", "增益 (dB)", "相位 (°)"}};
    for (const auto& l : languages) {
        for (const QSize size : {QSize(420, 300), QSize(770, 610)}) {
            SCOPED_TRACE(std::string(l.gain) + " at " + std::to_string(size.width()));
            CCurveChart bode;
            bode.resize(size);
            QResizeEvent resized(size, QSize());  // a hidden widget gets its resize only when shown
            QCoreApplication::sendEvent(&bode, &resized);
            ASSERT_EQ(bode.AddSeries("gain", QString::fromUtf8(l.frequency), QString::fromUtf8(l.gain), kGreen, 1,
                                     -40, 10),
                      1);
            ASSERT_EQ(bode.AddSeries("phase", QString::fromUtf8(l.frequency), QString::fromUtf8(l.phase), kRed, 1,
                                     -180, 40),
                      2);
            // Only the gain series draws the frequency axis, leaving three titles: frequency, gain
            // and phase.
            bode.FindSeries("phase")->m_bDrawXAxis = 0;
            bode.RecalcLayout();

            const std::vector<CCurveChart::AxisText> texts = bode.AxisTexts();
            int titles = 0;
            // Each title is checked against every other axis text, tick labels included; the
            // address comparison skips the title itself.
            for (const CCurveChart::AxisText& t : texts) {
                if (!t.title)
                    continue;
                ++titles;
                EXPECT_TRUE(bode.FrameInside().contains(t.box)) << t.text.toStdString();
                for (const CCurveChart::AxisText& other : texts) {
                    if (&other != &t)
                        EXPECT_FALSE(t.box.intersects(other.box))
                            << t.text.toStdString() << " covers " << other.text.toStdString();
                }
            }
            EXPECT_EQ(titles, 3);
        }
    }
}

TEST_F(CurveChartTest, MarkedPointIsADiscInTheInverseColourWhileMarksAreShown)
{
    AddGain(10);
    // The series colour XOR 0x00FFFFFF, here 0x00FF00FF. Point 10 lies at about 31.6 Hz and -10.
    // Nothing is drawn in it until marks are shown.
    const QColor inverse = ColorRefToQColor(kGreen ^ 0x00FFFFFF);
    EXPECT_EQ(CountColour(chart.Picture(), inverse), 0);
    chart.m_bShowMarks = true;
    EXPECT_GT(CountColour(chart.Picture(), inverse), 20);  // radius 1 + 4
}

TEST_F(CurveChartTest, MouseZoomsByDragAndWheelAndRightClickResets)
{
    AddGain();
    const ChartRect full = chart.Geometry().m_rcRange;
    const QPoint a(200, 100), b(300, 200);
    // A left drag from (200, 100) to (300, 200) is a box smaller than the plot, so the range must
    // grow.
    QMouseEvent press(QEvent::MouseButtonPress, a, chart.mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, b, chart.mapToGlobal(b), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &press);
    QCoreApplication::sendEvent(&chart, &release);
    EXPECT_GT(chart.Geometry().m_rcRange.Width(), full.Width());

    // A right press returns to exactly the full range.
    QMouseEvent right(QEvent::MouseButtonPress, a, chart.mapToGlobal(a), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &right);
    EXPECT_EQ(chart.Geometry().m_rcRange, full);

    // An angle delta of 120 is one forward notch, which zooms in around the mouse.
    QWheelEvent wheel(QPointF(300, 150), chart.mapToGlobal(QPointF(300, 150)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&chart, &wheel);
    EXPECT_GT(chart.Geometry().m_rcRange.Width(), full.Width());
}

}  // namespace
