// What the service windows show for the values the drive delivers: fault
// codes and times, monitored values by their unit text, I/O bit patterns and
// the UV balance band. No drive needed.
#include "drive/FaultHistory.h"
#include "drive/RealDataFormat.h"
#include "drive/UVBalanceProcedure.h"
#include "shell/core/ParamRecord.h"
#include "tests/drive/ServiceFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(FaultText, CodeIsTheLowTwelveBitsInHexadecimal)
{
    // Only the low twelve bits are kept, as three uppercase hex digits: 0x1234 gives 234.
    EXPECT_EQ(FaultCodeText(0x1234), QStringLiteral("Er.234"));
    EXPECT_EQ(FaultCodeText(0x0000), QStringLiteral("Er.000"));
    EXPECT_EQ(FaultCodeText(0xFFFF), QStringLiteral("Er.FFF"));
    EXPECT_EQ(FaultCodeText(0x0B00), QStringLiteral("Er.B00"));
}

TEST(FaultText, TimeIsTenthsWithOneDecimal)
{
    EXPECT_EQ(FaultTimeText(12345), QStringLiteral("1234.5"));
    // The sign stays even when the whole part is 0.
    EXPECT_EQ(FaultTimeText(-5), QStringLiteral("-0.5"));
    EXPECT_EQ(FaultTimeText(0), QStringLiteral("0.0"));
    // The most negative 32-bit value still gives its full digits.
    EXPECT_EQ(FaultTimeText(INT32_MIN), QStringLiteral("-214748364.8"));
}

// In the rows below, sign 1 reads the raw value as signed (0xFFFB gives -5) and sign 0 as unsigned
// (0xFFFF gives 65535).
CParamRecord Monitor(const char* code, const char* unit, int width = 16, int sign = 1)
{
    CParamRecord r;
    r.m_strNum = QString::fromLatin1(code);
    r.m_strUnit = QString::fromUtf8(unit);
    r.m_nWidth = width;
    r.m_nSign = sign;
    return r;
}

TEST(MonitorText, UnitTextGivesScaleAndDecimals)
{
    // The number of decimals is the index of the first '1' in the unit, minus one. "0.1V" has it
    // at 2, giving one decimal. "0.000001" has it at 7, giving six. Beyond that the decimals stay
    // at six and round: 1.23456789 becomes 1.234568.
    const struct {
        const char* name;
        CParamRecord record;
        uint32_t raw;
        const char* shown;
    } rows[] = {
        {"one decimal", Monitor("H0B26", "0.1V", 16, 0), 1234, "123.4"},
        {"two decimals, negative", Monitor("H0B24", "0.01A"), 0xFFFB, "-0.05"},
        {"unit starting with 1", Monitor("H0B00", "1rpm"), 1234, "1234"},
        {"unit without 1", Monitor("H0B00", "rpm"), 0xFFFB, "-5"},
        {"another number, no 1", Monitor("H0B00", "2.5ms"), 40, "40"},
        {"empty unit", Monitor("H0B23", ""), 25, "25"},
        {"first 1 at position 7", Monitor("H0B07", "0.000001", 32), 1234567, "1.234567"},
        {"first 1 beyond 7: six decimals", Monitor("H0B07", "0.00000001x", 32), 123456789, "1.234568"},
        {"signed 16-bit all ones", Monitor("H0B00", ""), 0xFFFF, "-1"},
        {"unsigned 16-bit all ones", Monitor("H0B26", "", 16, 0), 0xFFFF, "65535"},
        {"signed 32-bit", Monitor("H0B07", "pulse", 32), 0xFFFFFFFE, "-2"},
        {"32-bit beyond 16 bits", Monitor("H0B17", "pulse", 32), 123456, "123456"},
        {"unit degrees", Monitor("H0B10", "0.1°", 16, 0), 1275, "127.5"},
    };
    // The row's name shows up in any failure inside the loop.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(realdata::MonitorText(row.record, row.raw), QString::fromLatin1(row.shown));
    }
}

TEST(MonitorText, InputAndOutputStatesShowTheirBits)
{
    const CParamRecord inputs = Monitor("H0B03", "", 16, 0);
    const CParamRecord outputs = Monitor("H0B05", "0.1", 16, 1);  // bits whatever the unit and sign
    // The bits are padded to at least ten digits and never cut: 0x1234 shows all 13.
    EXPECT_EQ(realdata::MonitorText(inputs, 5), QStringLiteral("0000000101"));
    EXPECT_EQ(realdata::MonitorText(inputs, 0), QStringLiteral("0000000000"));
    EXPECT_EQ(realdata::MonitorText(inputs, 0x1234), QStringLiteral("1001000110100"));
    EXPECT_EQ(realdata::MonitorText(outputs, 0xFFFF), QStringLiteral("1111111111111111"));
}

TEST(UVBalanceBand, BothEndsBelongToTheBand)
{
    // The band runs from 29492 to 36044, both ends included.
    const struct {
        uint32_t value;
        bool inside;
    } rows[] = {
        {29491, false}, {29492, true}, {32768, true}, {36044, true}, {36045, false}, {0, false}, {65535, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(CUVBalanceProcedure::InBand(row.value), row.inside);
    }
    // The ratio is the value over 32768: 29491/32768 ≈ 0.89999, just below the band.
    EXPECT_NEAR(CUVBalanceProcedure::Ratio(29491), 0.89999, 1e-5);
    EXPECT_NEAR(CUVBalanceProcedure::Ratio(36045), 1.10001, 1e-5);
}

}  // namespace
