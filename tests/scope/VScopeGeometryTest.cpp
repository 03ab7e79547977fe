/*
 * Tests the pure geometry of the chart: where the plot and bit lanes go for a client size, how
 * data and pixels map both ways, which grid lines and labels are drawn, how the visible window is
 * set, how cursors are grabbed and dragged within the plot, where the read-out box goes, and how
 * zoomed channels share one set of grid lines. Each expectation is a worked example with numbers
 * that can be checked by hand.
 */
#include "scope/VScopeGeometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using namespace vscope;

namespace {

// --- layout and mapping -----------------------------------------------------------

TEST(VScopeLayoutTest, PlotHeightIsAMultipleOfTenAboveTheBitLanes)
{
    // Width 980, height 345, no bit lanes: 160 px margins left and right give 160 to 820, the top
    // is 30 and the bottom 345 - 30 = 315 moves up to 310.
    const Layout none = ComputeLayout(980, 345, 0);
    EXPECT_EQ(none.plot, (ChartRect{160, 30, 820, 310}));  // 315 raised to 310
    EXPECT_TRUE(none.bits.IsEmpty());

    const Layout three = ComputeLayout(980, 345, 3);
    EXPECT_EQ(three.plot.bottom, 230);  // 345 - 60 - 50 = 235, raised to 230
    EXPECT_EQ(three.bits, (ChartRect{160, 270, 820, 335}));
    // Lanes are 20 px apart from the bottom: lane 0 spans 330 to 320, lane 2 starts at 290.
    EXPECT_EQ(LaneLowY(three.bits, 0), 330);
    EXPECT_EQ(LaneHighY(three.bits, 0), 320);
    EXPECT_EQ(LaneLowY(three.bits, 2), 290);

    // The margins alone exceed this client, yet the plot must not turn inside out.
    const Layout tiny = ComputeLayout(100, 20, 2);  // smaller than the margins: no negative plot
    EXPECT_GE(tiny.plot.bottom, tiny.plot.top);
}

TEST(VScopeMappingTest, DataAndPixelsMapBothWays)
{
    const ChartRect plot{160, 30, 820, 330};  // 660 x 300
    EXPECT_EQ(DataToPixelX(plot, 0, 1000, 0), 160);
    EXPECT_EQ(DataToPixelX(plot, 0, 1000, 1000), 820);
    // 501 of 1000 over 660 px is 330.66, rounded to 331, plus the left edge 160 gives 491.
    EXPECT_EQ(DataToPixelX(plot, 0, 1000, 501), 491);  // 330.66 rounds up
    // 0 is the middle of -10 to 10, so 150 px up from the bottom 330.
    EXPECT_EQ(DataToPixelY(plot, -10, 10, 0), 180);
    EXPECT_EQ(DataToPixelY(plot, -10, 10, 10), 30);
    EXPECT_EQ(PixelToDataXInt(plot, 0, 1000, 491), 502);  // 501.5 rounds to 502
    EXPECT_EQ(PixelToDataXInt(plot, 100, 200, 160), 100);
    // A span of 660 over 660 px maps one sample per pixel: 491 - 160 = 331.
    EXPECT_DOUBLE_EQ(PixelToDataX(plot, 0, 660, 491), 331);
    EXPECT_DOUBLE_EQ(PixelToDataY(plot, -10, 10, 30), 10);
    // 75 px up from 330 is a quarter of 300, so a quarter of the span 20 above -10.
    EXPECT_DOUBLE_EQ(PixelToDataY(plot, -10, 10, 255), -5);
}

TEST(VScopeMappingTest, ZeroSpansNeverDivideByZero)
{
    const ChartRect plot{160, 30, 820, 330};
    // A zero span maps to the left or bottom edge, and a zero-size plot maps any pixel to the low
    // value.
    EXPECT_EQ(DataToPixelX(plot, 5, 5, 7), 160);
    EXPECT_EQ(DataToPixelY(plot, 2, 2, 7), 330);
    const ChartRect flat{160, 30, 160, 30};
    EXPECT_EQ(PixelToDataXInt(flat, 3, 9, 400), 3);
    EXPECT_EQ(PixelToDataX(flat, 3, 9, 400), 3);
    EXPECT_EQ(PixelToDataY(flat, 3, 9, 400), 3);
    EXPECT_EQ(DataToPixelX(plot, 0, 1e-300, 1e300), INT_MAX);  // saturates instead of overflowing
}

// --- grid ---------------------------------------------------------------------------

TEST(VScopeGridTest, TimeLinesEveryTenthEvenOnesLabelled)
{
    // A line every 10 samples, labels on every second one, so at multiples of 20.
    const QList<GridLine> lines = TimeGridLines(0, 100);
    ASSERT_EQ(lines.size(), 11);
    for (int k = 0; k <= 10; ++k) {
        EXPECT_EQ(lines[k].index, 10 * k);
        EXPECT_EQ(lines[k].labelled, k % 2 == 0) << k;
    }
    const QList<GridLine> shifted = TimeGridLines(5, 105);
    ASSERT_EQ(shifted.size(), 10);
    EXPECT_EQ(shifted.first().index, 10);
    EXPECT_EQ(shifted.last().index, 100);
    const QList<GridLine> negative = TimeGridLines(-45, 55);
    EXPECT_EQ(negative.first().index, -40);
    EXPECT_TRUE(negative[0].labelled);  // -40 is a multiple of 20
}

TEST(VScopeGridTest, AWindowShorterThanTenSamplesStepsByOne)
{
    // Shorter windows put a line on every sample, ends included; a reversed window gives none.
    EXPECT_EQ(TimeGridLines(0, 4).size(), 5);
    EXPECT_EQ(TimeGridLines(3, 3).size(), 1);
    EXPECT_TRUE(TimeGridLines(5, 0).isEmpty());
    // Only whole samples strictly inside the zoom 0.5 to 3.5 get lines.
    EXPECT_EQ(ZoomGridLines(0, 4, 0.5, 3.5), (QList<int>{1, 2, 3}));
    EXPECT_LE(ZoomGridLines(0, 0, 0, 1e9).size(), 1000);  // bounded, never loops
}

TEST(VScopeGridTest, RowsAndPlainColumnsAtTenths)
{
    const ChartRect plot{160, 30, 820, 330};
    // Rows every 30 px, a tenth of the 300 px plot, both edges included.
    EXPECT_THAT(GridRowsY(plot), ElementsAre(30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330));
    const QList<int> xs = PlainGridX(plot);
    EXPECT_EQ(xs.first(), 160);
    // Columns a tenth of 660 apart: 160 + 66 = 226.
    EXPECT_EQ(xs[1], 226);
    EXPECT_EQ(xs.last(), 820);
}

TEST(VScopeGridTest, ValueLabelsSwitchToExponentsAtTenMillion)
{
    // From a magnitude of ten million on, six significant digits with an exponent; below, three
    // decimals.
    EXPECT_EQ(ValueLabel(12345678.9), QStringLiteral("1.23457e+07"));
    EXPECT_EQ(ValueLabel(9999999), QStringLiteral("9999999.000"));
    EXPECT_EQ(ValueLabel(-10000000), QStringLiteral("-1.00000e+07"));
    EXPECT_EQ(ValueLabel(-0.0624), QStringLiteral("-0.062"));
    // Times get one decimal: 1.5625 shows as 1.6.
    EXPECT_EQ(TimeLabel(12.5 * 0.125), QStringLiteral("1.6"));
}

TEST(VScopeGridTest, TracesStepThroughAtMostAboutTwoThousandPoints)
{
    EXPECT_EQ(TraceStep(0, 1000), 1);
    // 60000 samples stepped by 30 draw 2000 points.
    EXPECT_EQ(TraceStep(0, 60000), 30);
    EXPECT_EQ(TraceStep(50, 50), 1);
}

// --- window --------------------------------------------------------------------------

TEST(VScopeWindowTest, SetWindowEndsAtTheLastSample)
{
    // Fewer samples than the length keep the window at 0 to 500.
    EXPECT_EQ(SetWindow(0, 500, 1000), (Window{0, 500}));
    EXPECT_EQ(SetWindow(0, 1205, 1000), (Window{-200, 1000}));  // the last 1200 samples
    // The window ends at 4000 and starts 60000 samples earlier.
    EXPECT_EQ(SetWindow(0, 60000, 4000), (Window{-56000, 4000}));
}

TEST(VScopeWindowTest, WindowLengthAnchoredOrAroundTheMiddle)
{
    // Anchored, the start stays and the new length, 500 here, follows it.
    EXPECT_EQ(SetWindowLength({100, 200}, 50, true, 4000), (Window{100, 600}));
    // 3800 + 500 would pass 4000, so the window shifts back to end there.
    EXPECT_EQ(SetWindowLength({3800, 3900}, 50, true, 4000), (Window{3500, 4000}));
    // Not anchored, the middle of 100 to 201 stays at 150 and a 200-long window spans 50 to 250.
    EXPECT_EQ(SetWindowLength({100, 201}, 20, false, 4000), (Window{50, 250}));
    // The length of 500 is kept when only the start moves.
    EXPECT_EQ(SetWindowStart({100, 600}, 300), (Window{300, 800}));
}

// --- cursors ---------------------------------------------------------------------------

TEST(VScopeCursorTest, StartATenthInFromEachEdge)
{
    // A tenth of 660 is 66 and of 300 is 30: 226 and 754, 60 and 300.
    EXPECT_EQ(CursorStart(ChartRect{160, 30, 820, 330}), (CursorPositions{226, 754, 60, 300}));
}

TEST(VScopeCursorTest, GrabNeedsLessThanTenPixels)
{
    const CursorPositions cursors{200, 205, 100, 105};
    // A must be under 10 px away; at exactly 10 B, 5 away, is taken.
    EXPECT_EQ(GrabAt(kCursorVertical, cursors, 210, 0), kGrabB);   // A is 10 away
    EXPECT_EQ(GrabAt(kCursorVertical, cursors, 209, 0), kGrabA);   // both within 9: A
    // 215 is 15 from A and 10 from B, too far from both.
    EXPECT_EQ(GrabAt(kCursorVertical, cursors, 215, 0), kGrabNone);
    EXPECT_EQ(GrabAt(kCursorHorizontal, cursors, 0, 104), kGrabHB);  // both within 9: B
    EXPECT_EQ(GrabAt(kCursorHorizontal, cursors, 0, 114), kGrabHA);
    // With no cursors shown nothing can be grabbed.
    EXPECT_EQ(GrabAt(kCursorNone, cursors, 200, 100), kGrabNone);
}

TEST(VScopeCursorTest, DraggedCursorsStayInsideThePlot)
{
    const ChartRect plot{160, 30, 820, 330};
    CursorPositions cursors{300, 350, 100, 200};
    // Unlocked, B stops at the right edge 820 and A does not move.
    DragCursor(cursors, kGrabB, false, 2000, 0, plot);
    EXPECT_EQ(cursors.b, 820);
    EXPECT_EQ(cursors.a, 300);
    DragCursor(cursors, kGrabHA, false, 0, -50, plot);
    EXPECT_EQ(cursors.hA, 30);

    // Locked 50 apart: dragging A to the right edge stops A at r - 50 and B at r.
    cursors = {300, 350, 100, 200};
    DragCursor(cursors, kGrabA, true, 900, 0, plot);
    EXPECT_EQ(cursors.a, 770);
    EXPECT_EQ(cursors.b, 820);
    // Dragging B left, A stops at the left edge 160 and B keeps 50 to its right.
    DragCursor(cursors, kGrabB, true, 0, 0, plot);
    EXPECT_EQ(cursors.a, 160);
    EXPECT_EQ(cursors.b, 210);

    // B left of A keeps its side too.
    cursors = {400, 350, 100, 200};
    // B, 50 left of A, would reach 50 and stops at 160, so A stops at 210.
    DragCursor(cursors, kGrabA, true, 100, 0, plot);
    EXPECT_EQ(cursors.a, 210);
    EXPECT_EQ(cursors.b, 160);

    // The horizontal pair: B first, A second.
    cursors = {300, 350, 100, 200};
    DragCursor(cursors, kGrabHA, true, 0, 400, plot);
    // Dragged below the plot, HA stops at the bottom 330 and its partner keeps the 100 gap at 230.
    EXPECT_EQ(cursors.hA, 330);
    EXPECT_EQ(cursors.hB, 230);
}

// --- read-out box ------------------------------------------------------------------------

TEST(VScopeReadoutTest, BoxHeightByNameLines)
{
    // The heights grow by no single step, so each line count is checked on its own.
    const int expected[] = {0, 20, 33, 45, 57, 69, 84, 93, 112, 117, 140};
    for (int n = 0; n <= 10; ++n)
        EXPECT_EQ(ReadoutBoxHeight(n), expected[n]) << n;
}

TEST(VScopeReadoutTest, BoxMovesLeftToEndAtTheClientEdge)
{
    // The box starts 5 px right and 20 px below the point, 150 wide and ReadoutBoxHeight(5) = 69
    // tall.
    EXPECT_EQ(ReadoutBox(300, 100, 60, 90, 980, 5), (ChartRect{305, 120, 455, 189}));
    // 905 + 150 would pass 980, so the box moves left to end at 980; two lines give height 33.
    EXPECT_EQ(ReadoutBox(900, 100, 60, 90, 980, 2), (ChartRect{830, 120, 980, 153}));
}

// --- zoom ----------------------------------------------------------------------------------

TEST(VScopeZoomTest, GridStartsAtTheFirstDivisionInsideTheZoomRange)
{
    // Range 200 gives divisions of 20; the first one at or above -33 is -20, 13 above the zoom's
    // bottom.
    const ZoomAxis axis = ZoomAxisOf(-100, 100, -33, 47);  // divisions of 20
    EXPECT_DOUBLE_EQ(axis.q, 20);
    EXPECT_DOUBLE_EQ(axis.g, -20);
    EXPECT_DOUBLE_EQ(axis.offset, 13);
    EXPECT_EQ(ZoomGridValues(axis, 47), (QList<double>{-20, 0, 20, 40}));

    // A zoom edge exactly on a division counts as the first line.
    const ZoomAxis onLine = ZoomAxisOf(-100, 100, -40, 40);  // a zoom edge on a grid value
    EXPECT_DOUBLE_EQ(onLine.g, -40);
    // A zero range has no divisions.
    EXPECT_FALSE(ZoomAxisOf(5, 5, 0, 1).valid);
}

TEST(VScopeZoomTest, LaterChannelsAreShiftedOntoTheReferenceLines)
{
    const ZoomAxis reference = ZoomAxisOf(-100, 100, -33, 47);  // first line 13/80 up the zoom
    ZoomAxis other = ZoomAxisOf(0, 1000, 120, 520);             // divisions of 100, span 400
    // The other axis's first line lies at 200, 80 into a span of 400 (0.2); the shift moves its
    // zoom until the first line sits 13/80 up, like the reference.
    const double shift = ZoomAlignShift(other, reference);
    other = ZoomAxisOf(0, 1000, 120 + shift, 520 + shift);
    EXPECT_NEAR(other.offset / other.span, reference.offset / reference.span, 1e-12);
    // An invalid reference asks for no shift.
    EXPECT_EQ(ZoomAlignShift(other, ZoomAxis{}), 0.0);
}

TEST(VScopeZoomTest, VerticalLinesKeepTheDivisionOfTheWindowOfEntry)
{
    // The window 0 to 1000 divides every 100, and the lines inside the zoom 230.5 to 571.2 are
    // 300, 400 and 500.
    EXPECT_EQ(ZoomGridLines(0, 1000, 230.5, 571.2), (QList<int>{300, 400, 500}));
    // Zoom edges on a division get lines of their own.
    EXPECT_EQ(ZoomGridLines(0, 1000, 200, 400), (QList<int>{200, 300, 400}));
}

}  // namespace
