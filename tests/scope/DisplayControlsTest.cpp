/*
 * Tests the pure helpers behind the scope display's controls: the value-per-division and time-axis
 * choice lists, finding list entries by text prefix or by numeric value, points per division,
 * scroll stepping, and the checks that keep a sample interval within 1 .. 9999. Each test calls a
 * helper directly with fixed inputs and compares the texts or numbers it returns, so no window or
 * drive is needed.
 */
#include "scope/DisplayControls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace scopedisplay;

namespace {

TEST(DisplayControlsTest, ValueChoicesRunOneTwoFiveWithThreeDecimals)
{
    const QStringList& texts = ValuePerDivisionTexts();
    // Steps run 1, 2, 5 in each decade from 0.010, so entry 18 is six decades up (10000) and entry
    // 31 is 2 × 10^8.
    ASSERT_EQ(texts.size(), 32);
    EXPECT_EQ(texts.first(), QStringLiteral("0.010"));
    EXPECT_EQ(texts[5], QStringLiteral("0.500"));
    EXPECT_EQ(texts[kInitialValueIndex], QStringLiteral("2000.000"));
    EXPECT_EQ(texts[18], QStringLiteral("10000.000"));
    EXPECT_EQ(texts.last(), QStringLiteral("200000000.000"));
}

TEST(DisplayControlsTest, ListTextsAreFoundByPrefixOrByValue)
{
    const QStringList texts = {QStringLiteral("0.500"), QStringLiteral("20.000"), QStringLiteral("2000.000")};
    // The third entry must be the one whose text starts with what DivisionText gives for the range
    // -10000 .. 10000; "3" starts no entry, so the result is -1.
    EXPECT_EQ(FindPrefix(texts, DivisionText(-10000, 10000)), 2);
    EXPECT_EQ(FindPrefix(texts, QStringLiteral("20.0")), 1);
    EXPECT_EQ(FindPrefix(texts, QStringLiteral("3")), -1);
    // FindValue compares numbers, not texts: 20.0000000001 counts as 20, but 20.01 matches
    // nothing.
    EXPECT_EQ(FindValue(texts, 20.0000000001), 1);
    EXPECT_EQ(FindValue(texts, 20.01), -1);
    EXPECT_DOUBLE_EQ(TextValue(QStringLiteral("12.5000")), 12.5);
}

TEST(DisplayControlsTest, RecordedTimeAxisOffersWindowsOfHundredthsOfTheRecording)
{
    const QStringList full = RecordedTimeAxisTexts(4000, 0.125);
    ASSERT_EQ(full.size(), 99);  // 4000 is a multiple of 100: k from 99
    EXPECT_EQ(full.first(), QStringLiteral("49.5000"));  // 99 x 40 points x 0.125 ms / 10
    EXPECT_EQ(full.last(), QStringLiteral("0.5000"));

    // 4010 is not a multiple of 100, so k starts at 100 and m is 4010 / 100 cut to 40: 100 × 40 ×
    // 0.125 / 10 = 50.
    const QStringList odd = RecordedTimeAxisTexts(4010, 0.125);
    ASSERT_EQ(odd.size(), 100);
    EXPECT_EQ(odd.first(), QStringLiteral("50.0000"));  // m = 40

    const QStringList short5 = RecordedTimeAxisTexts(5, 1.0);  // m at least 1
    ASSERT_EQ(short5.size(), 100);
    // m is 1, so the last entry, k = 1, is 1 × 1 × 1.0 ms / 10 = 0.1.
    EXPECT_EQ(short5.last(), QStringLiteral("0.1000"));
}

TEST(DisplayControlsTest, PointsPerDivisionNeverReachZero)
{
    // 49.5 ms / 0.125 ms per point = 396 points, and 0.5 / 0.125 = 4.
    EXPECT_EQ(PointsPerDivision(QStringLiteral("49.5000"), 0.125), 396);
    EXPECT_EQ(PointsPerDivision(QStringLiteral("0.5000"), 0.125), 4);
    EXPECT_EQ(PointsPerDivision(QStringLiteral("0.0500"), 0.1), 1);  // 0.5 points: one
    EXPECT_EQ(PointsPerDivision(QStringLiteral("12.000"), 0.0), 1);  // no time per point known
}

TEST(DisplayControlsTest, LiveTimeAxisTextsFollowTheInterval)
{
    // The entries match points of 2 × 0.125 = 0.25 ms each: 2.5 ms is 10 points, entry 3 is 100
    // points, and the last, 15000 ms, is 60000 points.
    const QStringList texts = LiveTimeAxisTexts(0.125, 2);
    ASSERT_EQ(texts.size(), 19);
    EXPECT_EQ(texts.first(), QStringLiteral("2.500"));
    EXPECT_EQ(texts[3], QStringLiteral("25.000"));  // the 100 points at start
    EXPECT_EQ(texts.last(), QStringLiteral("15000.000"));
}

// One scroll request: the bar's start position and end limit, whether it should move, and the
// expected new position and signed shift of the window.
struct ScrollCase {
    const char* name;
    Scroll request;
    int pos;
    int limit;
    bool moved;
    int position;
    int shift;
};

class ScrollStepTest : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollStepTest, MovesTheBarAndTheWindowTogether)
{
    const ScrollCase& c = GetParam();
    const ScrollMove move = ScrollStep(c.request, c.pos, c.limit, 10);  // a division of 10, half a window 50
    EXPECT_EQ(move.moved, c.moved);
    // Position and shift are compared only when the bar moved; the zeros in the cases that don't
    // move are never checked.
    if (c.moved) {
        EXPECT_EQ(move.position, c.position);
        EXPECT_EQ(move.shift, c.shift);
    }
}

// A line moves one division and a page half a window, and either stops at 0 or at the limit with
// the shift cut to the distance left: 7 goes to 0 with shift -7, and 895 goes to 900 with shift 5.
// At either end, or for Other, nothing moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollStepTest,
    ::testing::Values(ScrollCase{"LineLeft", Scroll::LineLeft, 35, 900, true, 25, -10},
                      ScrollCase{"LineLeftToStart", Scroll::LineLeft, 7, 900, true, 0, -7},
                      ScrollCase{"LineRight", Scroll::LineRight, 35, 900, true, 45, 10},
                      ScrollCase{"LineRightToEnd", Scroll::LineRight, 895, 900, true, 900, 5},
                      ScrollCase{"PageLeft", Scroll::PageLeft, 60, 900, true, 10, -50},
                      ScrollCase{"PageLeftToStart", Scroll::PageLeft, 30, 900, true, 0, -30},
                      ScrollCase{"PageLeftAtStart", Scroll::PageLeft, 0, 900, false, 0, 0},
                      ScrollCase{"PageRight", Scroll::PageRight, 100, 900, true, 150, 50},
                      ScrollCase{"PageRightHalfAWindowLeft", Scroll::PageRight, 850, 900, true, 900, 50},
                      ScrollCase{"PageRightToEnd", Scroll::PageRight, 870, 900, true, 900, 30},
                      ScrollCase{"PageRightAtEnd", Scroll::PageRight, 900, 900, false, 0, 0},
                      ScrollCase{"Other", Scroll::Other, 100, 900, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayControlsTest, ThumbGoesWhereItIsDragged)
{
    // The fifth argument is where the thumb was dropped; the bar goes straight from 5 to 40000.
    const ScrollMove move = ScrollStep(Scroll::Thumb, 5, 50000, 10, 40000);
    EXPECT_TRUE(move.moved);
    EXPECT_EQ(move.position, 40000);
}

TEST(DisplayControlsTest, TheIntervalIsAWholeNumberFromOneTo9999)
{
    // The drive's register takes 16 bits: nothing outside 1 .. 9999 may pass, cut or not.
    const struct {
        const char* text;
        int value;
        const char* key;  // empty: passes
    } cases[] = {
        {"1", 1, ""},
        {"9999", 9999, ""},
        {" 250 ", 250, ""},
        {"0", 1, "IDS_NewScopeView_110"},
        {"-3", 1, "IDS_NewScopeView_110"},
        {"", 1, "IDS_NewScopeView_110"},
        {"12abc", 1, "IDS_NewScopeView_110"},
        {"10000", 9999, "IDS_NewScopeView_111"},
        {"70000", 9999, "IDS_NewScopeView_111"},
        {"99999999999999999999", 9999, "IDS_NewScopeView_111"},
    };
    // Both the returned value and the message key are checked. Text below 1 or not a whole number
    // gives 1 with key _110, and anything above 9999 gives 9999 with key _111, even a 20-digit
    // number. Surrounding spaces are ignored.
    for (const auto& c : cases) {
        QString key;
        EXPECT_EQ(CheckInterval(QString::fromLatin1(c.text), &key), c.value) << c.text;
        EXPECT_EQ(key, QString::fromLatin1(c.key)) << c.text;
    }
}

TEST(DisplayControlsTest, ARecordingsIntervalIsKeptToWhatTheDriveTakes)
{
    const struct {
        double msPerPoint, basePeriod;
        int value;
        bool clamped;
    } cases[] = {
        {0.3, 0.1, 3, false},        // 2.999...
        {1249.875, 0.125, 9999, false},
        {8750.0, 0.125, 9999, true}, // 70000
        {0.06, 0.125, 1, true},      // below half a base period
    };
    // Milliseconds per point divided by the base period, rounded to the nearest whole number: 0.3
    // / 0.1 gives 3, and 1249.875 / 0.125 gives exactly 9999. 70000 is cut to 9999, and 0.48 is
    // raised to 1; both are flagged as clamped.
    for (const auto& c : cases) {
        // The flag starts as the opposite of the expected value, so the test fails unless the call
        // writes it.
        bool clamped = !c.clamped;
        EXPECT_EQ(RecordingInterval(c.msPerPoint, c.basePeriod, &clamped), c.value) << c.msPerPoint;
        EXPECT_EQ(clamped, c.clamped) << c.msPerPoint;
    }
}

}  // namespace
