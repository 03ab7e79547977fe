/*
 * Tests the text-to-number helpers in two styles. AtoI and AtoF read a leading number the way atoi
 * and atof do, and give 0 when there is none. ParseInt and ParseDouble accept only a text that is
 * one whole number apart from surrounding whitespace, and they leave the output untouched when
 * they refuse. Integers out of range are clamped to INT_MAX or INT_MIN instead of wrapping, and
 * doubles that overflow or are not finite are refused.
 */
#include "shell/core/TextNumber.h"

#include <climits>
#include <ostream>
#include <gtest/gtest.h>

namespace {

struct IntCase {
    const char* text;
    // The result AtoI must give, which is also what ParseInt must store when it accepts the text.
    int atoi;
    // Whether ParseInt accepts the whole text; "12abc" reads as 12 leniently but fails here.
    bool strictOk;
};

// Lets gtest name each parameter by its text.
void PrintTo(const IntCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class TextNumberInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextNumberInt, ReadsLikeAtoiWithoutWrapping)
{
    const IntCase& c = GetParam();
    EXPECT_EQ(textnum::AtoI(QString::fromUtf8(c.text)), c.atoi) << c.text;
    // The value 12345 is a sentinel: on refusal it must still be 12345, which shows that ParseInt
    // writes nothing when it fails.
    int value = 12345;
    EXPECT_EQ(textnum::ParseInt(QString::fromUtf8(c.text), &value), c.strictOk) << c.text;
    if (c.strictOk)
        EXPECT_EQ(value, c.atoi);
    else
        EXPECT_EQ(value, 12345);
}

// "2147483648" is one past INT_MAX, so AtoI clamps it and ParseInt refuses it. "4294967297" is
// 2^32+1 and would wrap to 1 in 32-bit arithmetic; expecting INT_MAX shows it does not wrap.
// "\t\n42" shows that tabs and newlines are skipped like spaces.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextNumberInt,
    ::testing::Values(IntCase{"12", 12, true}, IntCase{"  -7 ", -7, true}, IntCase{"+3", 3, true},
                      IntCase{"12abc", 12, false}, IntCase{"abc", 0, false}, IntCase{"", 0, false},
                      IntCase{"-", 0, false}, IntCase{"1.5", 1, false}, IntCase{"2147483647", INT_MAX, true},
                      IntCase{"2147483648", INT_MAX, false}, IntCase{"-2147483648", INT_MIN, true},
                      IntCase{"-2147483649", INT_MIN, false}, IntCase{"99999999999999999999", INT_MAX, false},
                      IntCase{"4294967297", INT_MAX, false}, IntCase{"\t\n42", 42, true}));

TEST(TextNumber, AtoFReadsTheLeadingNumberWithAPoint)
{
    EXPECT_DOUBLE_EQ(textnum::AtoF(QStringLiteral("0.01rpm")), 0.01);
    EXPECT_DOUBLE_EQ(textnum::AtoF(QStringLiteral(" -2.5e1x")), -25.0);
    EXPECT_DOUBLE_EQ(textnum::AtoF(QStringLiteral("rpm")), 0.0);
    // A comma is no decimal point here, so reading stops at "0".
    EXPECT_DOUBLE_EQ(textnum::AtoF(QStringLiteral("0,5")), 0.0);
    EXPECT_DOUBLE_EQ(textnum::AtoF(QStringLiteral("nan")), 0.0);
    // The value overflows a double, and AtoF gives 0 for it, as it does for "nan", instead of
    // infinity.
    EXPECT_DOUBLE_EQ(textnum::AtoF(QStringLiteral("1e999")), 0.0);
}

TEST(TextNumber, ParseDoubleTakesOnlyAWholeFiniteNumber)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // "1e-400" underflows to 0 and is accepted, while "1e400" overflows and is refused. "1OO" uses
    // the letter O, so it is not a number.
    const Case cases[] = {
        {"12", true, 12.0},       {" -0.5 ", true, -0.5},   {".5", true, 0.5},       {"1e3", true, 1000.0},
        {"1e-400", true, 0.0},    {"100.000000", true, 100.0},
        {"1OO.000000", false, 0}, {"abc", false, 0},        {"", false, 0},          {"  ", false, 0},
        {"12abc", false, 0},      {"0,5", false, 0},        {"1e400", false, 0},     {"-1e400", false, 0},
        {"nan", false, 0},        {"inf", false, 0},        {"0x10", false, 0},      {"-", false, 0},
        {"1.2.3", false, 0},      {"1e", false, 0},
    };
    for (const Case& c : cases) {
        double value = 777.0;
        EXPECT_EQ(textnum::ParseDouble(QString::fromUtf8(c.text), &value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 777.0) << c.text;
    }
    // 320 nines: beyond the double range.
    double value = 0;
    // A run of 320 nines is about 1e320, past the largest double of about 1.8e308.
    EXPECT_FALSE(textnum::ParseDouble(QString(320, QLatin1Char('9')), &value));
}

}  // namespace
