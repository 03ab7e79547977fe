// The oscilloscope chart as a widget: window, cursors, zoom, mouse and what
// its picture shows.
#include "scope/VScope.h"
#include "tests/support/EnglishProgramSuite.h"
#include "tests/support/ScriptedPrompts.h"

#include "controls/ColorRef.h"

#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// 980 x 345: a plot from (160, 30) to (820, 310) without bit lanes.
constexpr int kWidth = 980;
// The plot edges used throughout (160..820 across, 30..310 down) follow from this size and kWidth,
// so changing either shifts every pixel position the tests expect.
constexpr int kHeight = 345;

// Each test gets a fresh chart, sized and given a black background in SetUp, and reaches its
// members directly.
class VScopeTest : public EnglishProgramSuite {
protected:
    void SetUp() override
    {
        m_chart.resize(kWidth, kHeight);
        // A background of 0 makes plot pixels without a trace read as black, which the read-out
        // test checks in Picture().
        m_chart.m_crBack = 0;
    }

    // A channel of count samples of value(i), with a display range.
    void Fill(int channel, int count, double (*value)(int), double low, double high, int colour)
    {
        // Reset empties whatever an earlier Fill left in the buffer before the new samples go in.
        // Names are one-based, so channel 0 becomes "ch1".
        std::vector<double> samples(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            samples[size_t(i)] = value(i);
        CChannelBuffer& buffer = m_chart.m_Channel[channel];
        buffer.Reset();
        buffer.AppendVector(samples, count);
        buffer.SetRange(low, high);
        buffer.SetColour(colour);
        buffer.SetName(QStringLiteral("ch%1").arg(channel + 1));
    }

    // How many pixels of a picture column have the colour.
    static int CountInColumn(const QImage& image, int x, int colour, int top = 0, int bottom = -1)
    {
        // Only the low 24 bits are compared, so the alpha byte of the picture's pixels is ignored.
        const QRgb rgb = ColorRefToQColor(colour).rgb();
        int count = 0;
        // Rows run over [top, bottom); a negative bottom means the image's full height.
        for (int y = top; y < (bottom < 0 ? image.height() : bottom); ++y)
            count += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
        return count;
    }

    CVScope m_chart;
};

// Sample i has value i, so on a 0..1000 range an index and its value coincide.
double Ramp(int i)
{
    return i;
}

// A constant value draws a horizontal trace, so each column holds it at one known row.
double Flat(int)
{
    return 2.5;
}

TEST_F(VScopeTest, CursorIndicesFollowTheWindowAndStopAtTheLastSample)
{
    Fill(0, 1000, Ramp, 0, 1000, 0xFFFF);
    m_chart.SetWindow(0, 1000);
    m_chart.SetCursorMode(vscope::kCursorVertical);  // a tenth in: x 226 and 754
    // Cursor A at x 226 is 66 of the plot's 660 pixels in, a tenth of the 1000-sample window:
    // index 100. B at 754 is 594/660 = 0.9: index 900.
    int a = 0, b = 0;
    m_chart.GetCursorIndices(a, b);
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 900);
    m_chart.SetWindow(500, 1500);  // ends beyond the samples: the last thousand
    EXPECT_EQ(m_chart.m_nFirst, 0);
    // SetWindow moved the window back to 0..1000, so the members are set by hand. Then A = 500 +
    // 100 = 600, and B = 500 + 900 = 1400, which is held at the last sample, 999.
    m_chart.m_nFirst = 500;
    m_chart.m_nLast = 1500;
    m_chart.GetCursorIndices(a, b);
    EXPECT_EQ(a, 600);
    EXPECT_EQ(b, 999);  // beyond the last sample: the last one
}

TEST_F(VScopeTest, ValueCursorsReadTheChannelsRange)
{
    Fill(1, 10, Flat, -100, 100, 0xFF);
    m_chart.SetCursorMode(vscope::kCursorHorizontal);  // y 58 and 282 of a plot 30 .. 310
    double a = 0, b = 0;
    // The two cursors lie 28 pixels, a tenth of the 280-pixel plot, inside its edges. That is 20
    // of channel 1's 200-unit range from each end, so the values read -80 and 80.
    m_chart.GetCursorValues(1, a, b);
    EXPECT_DOUBLE_EQ(a, -80);
    EXPECT_DOUBLE_EQ(b, 80);
}

TEST_F(VScopeTest, DraggingACursorReportsItAndAPressTenPixelsAwayGrabsNothing)
{
    Fill(0, 1000, Ramp, 0, 1000, 0xFFFF);
    m_chart.SetCursorMode(vscope::kCursorVertical);
    QSignalSpy moved(&m_chart, &CVScope::CursorMoved);
    // The press is 10 pixels left of A at 226, so no cursor is grabbed. The drag moves nothing and
    // no CursorMoved is emitted.
    QTest::mousePress(&m_chart, Qt::LeftButton, {}, QPoint(216, 100));  // 10 from A
    QTest::mouseMove(&m_chart, QPoint(400, 100));
    QTest::mouseRelease(&m_chart, Qt::LeftButton, {}, QPoint(400, 100));
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(m_chart.m_nCursorA, 226);
    // At 9 pixels away the press grabs A, which then follows the mouse to x 400.
    QTest::mousePress(&m_chart, Qt::LeftButton, {}, QPoint(217, 100));
    QTest::mouseMove(&m_chart, QPoint(400, 100));
    QTest::mouseRelease(&m_chart, Qt::LeftButton, {}, QPoint(400, 100));
    EXPECT_EQ(m_chart.m_nCursorA, 400);
    EXPECT_GE(moved.count(), 1);
}

TEST_F(VScopeTest, RightClickAsksForAZoomRestartAndRefreshesShownCursors)
{
    QSignalSpy zoomOut(&m_chart, &CVScope::ZoomOutRequested);
    QSignalSpy moved(&m_chart, &CVScope::CursorMoved);
    // With no cursors shown, a right click only emits ZoomOutRequested. Once horizontal cursors
    // are shown, it also emits CursorMoved once.
    QTest::mouseClick(&m_chart, Qt::RightButton, {}, QPoint(300, 100));
    EXPECT_EQ(zoomOut.count(), 1);
    EXPECT_EQ(moved.count(), 0);
    m_chart.SetCursorMode(vscope::kCursorHorizontal);
    QTest::mouseClick(&m_chart, Qt::RightButton, {}, QPoint(300, 100));
    EXPECT_EQ(moved.count(), 1);
}

TEST_F(VScopeTest, RubberBandNarrowsTheZoomWindowAndAlignsTheGrids)
{
    Fill(0, 1000, Ramp, -100, 100, 0xFFFF);
    Fill(1, 1000, Ramp, 0, 1000, 0xFF);
    m_chart.SetWindow(0, 1000);
    // Entering zoom mode saves each channel's display range, read back through GetSavedRange.
    m_chart.SetZoomMode(true);
    EXPECT_EQ(m_chart.m_Channel[0].GetSavedRange(), std::make_pair(-100.0, 100.0));
    // A band from x 226 to 490 (indexes 100 .. 500), y 58 to 170.
    QTest::mousePress(&m_chart, Qt::LeftButton, {}, QPoint(226, 58));
    QTest::mouseMove(&m_chart, QPoint(490, 170));
    QTest::mouseRelease(&m_chart, Qt::LeftButton, {}, QPoint(490, 170));
    // x 226 and 490 are 66 and 330 of 660 pixels into indexes 0..1000, which gives 100 and 500.
    EXPECT_DOUBLE_EQ(m_chart.m_dZoomFirst, 100);
    EXPECT_DOUBLE_EQ(m_chart.m_dZoomLast, 500);
    // y 58 and 170 are 0.1 and 0.5 of the plot's height down from its top. On -100..100 that gives
    // 100 - 20 = 80 and 100 - 100 = 0.
    const auto [low0, high0] = m_chart.m_Channel[0].GetSavedRange();
    EXPECT_DOUBLE_EQ(low0, 0);
    EXPECT_DOUBLE_EQ(high0, 80);
    // Channel 2's grid values fall on channel 1's lines.
    const auto [low1, high1] = m_chart.m_Channel[1].GetSavedRange();
    // Both channels' new ranges must sit at the same relative offset within their full ranges, or
    // their grid lines would not coincide.
    const vscope::ZoomAxis first = vscope::ZoomAxisOf(-100, 100, low0, high0);
    const vscope::ZoomAxis second = vscope::ZoomAxisOf(0, 1000, low1, high1);
    EXPECT_NEAR(second.offset / second.span, first.offset / first.span, 1e-12);
    EXPECT_NEAR(high1 - low1, 400, 1e-9);  // its band height kept

    int a = 0, b = 0;
    m_chart.SetCursorMode(vscope::kCursorVertical);
    m_chart.GetCursorIndices(a, b);
    EXPECT_EQ(a, 140);  // 100 + 400 x 66 / 660
    EXPECT_EQ(b, 460);

    // Leaving zoom mode zeroes the zoom window and every saved range, but m_nFirst and m_nLast
    // stay as they were.
    m_chart.SetZoomMode(false);
    EXPECT_EQ(m_chart.m_dZoomFirst, 0.0);
    EXPECT_EQ(m_chart.m_Channel[1].GetSavedRange(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(m_chart.m_nFirst, 0);  // the window of entry stays
    EXPECT_EQ(m_chart.m_nLast, 1000);
}

TEST_F(VScopeTest, ABandNarrowerThanTheLeastSpanIsRefusedWithAMessage)
{
    Fill(0, 1000, Ramp, 0, 1000, 0xFFFF);
    m_chart.SetWindow(0, 1000);
    m_chart.SetZoomMode(true);
    // A zoom window of 0.00001 samples is already narrower than the least span, so any band is
    // refused.
    m_chart.m_dZoomFirst = 100;
    m_chart.m_dZoomLast = 100.00001;
    // The scripted prompt answers the expected message with OK and records each box's caption.
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Further zooming not possible."), prompt::IDOK);
    // A refusal returns false and leaves the zoom window untouched.
    EXPECT_FALSE(m_chart.ZoomToRect(QRect(QPoint(200, 50), QPoint(600, 200))));
    EXPECT_EQ(m_chart.m_dZoomLast, 100.00001);
    EXPECT_THAT(prompts.Captions(), ::testing::ElementsAre("Zoom In"));
}

TEST_F(VScopeTest, TracesAreDrawnInTheirColourOnTheirScale)
{
    const int yellow = MakeColorRef(255, 255, 0);
    Fill(0, 200, Flat, 0, 10, yellow);  // 2.5 of 0..10: y = 310 - 70 = 240
    m_chart.SetWindow(50, 150);
    const QImage picture = m_chart.Picture();
    EXPECT_GE(CountInColumn(picture, 400, yellow, 239, 242), 1);
    // Every yellow pixel of column 400 inside the plot lies in rows 239..241, so the trace draws
    // nowhere else in that column.
    EXPECT_EQ(CountInColumn(picture, 400, yellow, 30, 310), CountInColumn(picture, 400, yellow, 239, 242));
    EXPECT_EQ(CountInColumn(picture, 830, yellow, 30, 310), 0);  // cut at the plot's right edge

    // The compare trace shares the live channel's scale: moving the live range moves both.
    CChannelBuffer& compare = m_chart.m_CompareChannel[0];
    compare.AppendVector(std::vector<double>(200, 4.5), 200);
    compare.SetColour(CVScope::kCompareColour);
    m_chart.m_bCompare = 1;
    m_chart.MoveChannelUp(m_chart.m_Channel[0]);  // one division: range -1..9
    const QImage moved = m_chart.Picture();
    // On -1..9, 2.5 is 0.35 of the range: 310 - 0.35 × 280 = 212. The compare value 4.5 is 0.55 of
    // it: 310 - 154 = 156.
    EXPECT_GE(CountInColumn(moved, 400, yellow, 211, 214), 1);                   // 310 - 98
    EXPECT_GE(CountInColumn(moved, 400, CVScope::kCompareColour, 155, 158), 1);  // 310 - 154
}

TEST_F(VScopeTest, AHiddenBitChannelGivesItsLanesToTheOther)
{
    Fill(0, 100, Flat, 0, 10, 0xFFFF);
    CBitChannelBuffer& a = m_chart.m_BitChannel[0];
    CBitChannelBuffer& b = m_chart.m_BitChannel[1];
    // Every sample 0x3 holds both of A's bits high, and B's 0x1 holds its single bit high.
    a.AppendVector(std::vector<int32_t>(100, 0x3), 100);
    a.SetBits(0x3, {QStringLiteral("a0"), QStringLiteral("a1")}, {MakeColorRef(255, 0, 0), MakeColorRef(255, 0, 0)});
    b.AppendVector(std::vector<int32_t>(100, 0x1), 100);
    b.SetBits(0x1, {QStringLiteral("b0")}, {MakeColorRef(0, 255, 0)});
    m_chart.SetWindow(0, 100);
    // Three lanes: bits area 345 - 60 - 15 = 270 .. 335; lane 2 (B's) high level at 335 - 40 - 15 = 280.
    const int green = MakeColorRef(0, 255, 0);
    QImage picture = m_chart.Picture();
    EXPECT_EQ(m_chart.m_rcBits.top, 270);
    EXPECT_GE(CountInColumn(picture, 500, green, 279, 282), 1);
    a.SetVisible(0);  // one lane left, B's at the bottom: high level at 335 - 15 = 320
    picture = m_chart.Picture();
    // With one lane left the bits area shrinks to 310..335, so the lanes above no longer show B's
    // colour.
    EXPECT_EQ(m_chart.m_rcBits.top, 310);
    EXPECT_GE(CountInColumn(picture, 500, green, 319, 322), 1);
    EXPECT_EQ(CountInColumn(picture, 500, green, 270, 300), 0);
    EXPECT_EQ(m_chart.m_rcPlot.bottom, 270);  // 345 - 20 - 50 = 275, raised to 270
}

TEST_F(VScopeTest, TheReadOutFollowsTheMouseInsideThePlot)
{
    Fill(0, 1000, Ramp, 0, 1000, 0xFF);
    m_chart.SetWindow(0, 1000);
    // The read-out needs the widget shown and exposed, so that mouse moves reach it as real
    // events.
    m_chart.m_bShowCoordinates = 1;
    m_chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_chart));
    QTest::mouseMove(&m_chart, QPoint(500, 150));
    EXPECT_EQ(m_chart.m_ptMouse, QPoint(500, 150));
    // grab() renders the widget as it is on screen, read-out included, while Picture() leaves the
    // read-out out.
    const QImage screen = m_chart.grab().toImage();
    // The yellow line at the sample under the mouse (515 at x 500), the pale box below it from (505, 170).
    EXPECT_EQ(screen.pixel(500, 60) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(screen.pixel(508, 174) & 0xFFFFFF, 0xFFFFD2u);
    EXPECT_EQ(m_chart.Picture().pixel(500, 60) & 0xFFFFFF, 0x000000u);  // pictures leave it out
    QTest::mouseMove(&m_chart, QPoint(100, 150));
    // x 100 is left of the plot's edge at 160, so the kept mouse position becomes (-1, -1).
    EXPECT_EQ(m_chart.m_ptMouse, QPoint(-1, -1));
}

TEST_F(VScopeTest, WindowsShorterThanTenSamplesStillDraw)
{
    Fill(0, 5, Ramp, 0, 5, 0xFFFF);
    m_chart.SetWindow(0, 5);
    m_chart.SetZoomMode(true);
    // With m_nFirst equal to m_nLast the window holds no samples, yet Picture() must still give an
    // image.
    m_chart.m_nFirst = m_chart.m_nLast = 3;  // a window of no length
    const QImage picture = m_chart.Picture();
    EXPECT_FALSE(picture.isNull());
}

}  // namespace
