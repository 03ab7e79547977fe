// The drive's cam table: register placement and the conversions of a key
// point to the drive's integers and back.
#include "ecam/engine/CamDriveTable.h"

#include <gmock/gmock.h>
#include <cmath>
#include <limits>

namespace {

using camtable::CamDrivePoint;
using camtable::ConversionError;

// Checks where each cam point's registers sit in the drive and how ToDrive and FromDrive convert
// key points. Master and slave travel in thousandths and the velocity in hundredths, each rounded
// to the nearest unit, and the point type becomes a linear or quintic flag. When a value would not
// fit its register, ToDrive returns false and fills a ConversionError with the point, field, value
// and range instead of wrapping the value. FromDrive undoes the scaling for one point or for a
// whole vector.
TEST(CamDriveTable, PointsFillSixteenPerBlock)
{
    // Points step by 6 registers within a block of 16, and each block starts 0x100 after the last.
    // Point 15 is 0x1E00 + 15 × 6 = 0x1E5A, point 16 opens 0x1F00, and point 271 is block 16 at
    // 0x2E00 plus 0x5A.
    const struct {
        int index;
        uint16_t base;
    } rows[] = {{0, 0x1E00}, {1, 0x1E06}, {15, 0x1E5A}, {16, 0x1F00}, {17, 0x1F06}, {271, 0x2E5A}};
    for (const auto& row : rows)
        EXPECT_EQ(camtable::BaseRegister(row.index), row.base) << row.index;
    // The last register of the last point.
    EXPECT_EQ(camtable::BaseRegister(camtable::kMaxPoints - 1) + camtable::kRegistersPerPoint - 1, 0x2E5F);
}

TEST(CamDriveTable, SteppingRuleMatchesThePlacement)
{
    uint16_t base = camtable::kFirstBase;
    // Running 20 steps past kMaxPoints checks that NextBase and BaseRegister also agree beyond the
    // table's end; ASSERT stops at the first index where they part.
    for (int i = 0; i < camtable::kMaxPoints + 20; ++i) {
        ASSERT_EQ(base, camtable::BaseRegister(i)) << i;
        base = camtable::NextBase(base);
    }
}

TEST(CamDriveTable, ValuesAreRoundedToTheNearestUnit)
{
    // 12.3456 becomes 12346 thousandths, -0.0006 rounds to -1, and -1.234 becomes -123 hundredths.
    // The last two rows sit exactly on the int32 and int16 limits, which must still be accepted.
    const struct {
        CamKeyPoint point;
        CamDrivePoint drive;
    } rows[] = {
        {{12.3456, 0, 0, kCamQuintic}, {12346, 0, 0, camtable::kFlagQuintic}},
        {{0, -7.0004, -1.234, kCamLinear}, {0, -7000, -123, camtable::kFlagLinear}},
        {{-0.0006, 2.9999, 1.235, kCamQuintic}, {-1, 3000, 124, camtable::kFlagQuintic}},
        {{1000, 0.5, 0.005, 7}, {1000000, 500, 1, camtable::kFlagQuintic}},  // only type 0 travels as a line
        {{2147483.647, -2147483.648, 327.67, kCamLinear}, {INT32_MAX, INT32_MIN, INT16_MAX, camtable::kFlagLinear}},
        {{0, 0, -327.68, kCamLinear}, {0, 0, INT16_MIN, camtable::kFlagLinear}},
    };
    for (const auto& row : rows) {
        std::vector<CamDrivePoint> out;
        // A null error pointer is accepted when the caller wants no details.
        ASSERT_TRUE(camtable::ToDrive({row.point}, &out, nullptr)) << row.point.x;
        EXPECT_EQ(out.at(0), row.drive) << row.point.x;
    }
    // The velocity register carries the 16-bit pattern of the signed value.
    std::vector<CamDrivePoint> out;
    camtable::ToDrive({{0, 0, -1.234, 0}}, &out, nullptr);
    // -123 as a 16-bit two's-complement pattern is 65536 - 123 = 65413, which is 0xFF85.
    EXPECT_EQ(uint16_t(out[0].velocity), 0xFF85);
}

TEST(CamDriveTable, ValuesBeyondTheRegistersAreRefusedNotWrapped)
{
    using F = ConversionError::Field;
    // Each of these values rounds beyond its register. 2147483.648 gives 2147483648, one above
    // INT32_MAX, and 327.675 gives 32767.5, which rounds above INT16_MAX. Infinity and NaN are
    // refused as well.
    const struct {
        CamKeyPoint point;
        F field;
    } rows[] = {
        {{2147483.648, 0, 0, 1}, F::Master},
        {{-2147483.6486, 0, 0, 1}, F::Master},
        {{0, 1e12, 0, 1}, F::Slave},
        {{0, 0, 327.675, 1}, F::Velocity},
        {{0, 0, -327.685, 1}, F::Velocity},
        {{0, 0, std::numeric_limits<double>::infinity(), 1}, F::Velocity},
        {{std::nan(""), 0, 0, 1}, F::Master},
    };
    for (const auto& row : rows) {
        std::vector<CamDrivePoint> out;
        ConversionError error;
        // A valid point comes first so that error.point can be seen to be the zero-based index of
        // the refused point, here 1.
        const std::vector<CamKeyPoint> points{{0, 0, 0, 1}, row.point};
        EXPECT_FALSE(camtable::ToDrive(points, &out, &error)) << row.point.x << " " << row.point.y;
        EXPECT_EQ(error.point, 1);
        EXPECT_EQ(error.field, row.field);
    }
    ConversionError error;
    std::vector<CamDrivePoint> out;
    // The error reports the refused value and the allowed range in the caller's units, not in
    // hundredths.
    camtable::ToDrive({{0, 0, 400, 1}}, &out, &error);
    EXPECT_EQ(error.value, 400);
    EXPECT_DOUBLE_EQ(error.min, -327.68);
    EXPECT_DOUBLE_EQ(error.max, 327.67);
}

TEST(CamDriveTable, ReadBackKeepsSignsAndFlags)
{
    // FromDrive divides master and slave by 1000 and the velocity by 100, and it reads flag 1 as
    // linear and every other flag as quintic.
    const struct {
        CamDrivePoint drive;
        CamKeyPoint point;
    } rows[] = {
        {{-5000, -2500, -123, 1}, {-5.0, -2.5, -1.23, kCamLinear}},  // a negative master stays negative
        {{12345, 1, 500, 0}, {12.345, 0.001, 5.0, kCamQuintic}},
        {{0, 0, 0, 2}, {0, 0, 0, kCamQuintic}},  // any flag but 1 is a quintic
    };
    for (const auto& row : rows) {
        const CamKeyPoint p = camtable::FromDrive(row.drive);
        EXPECT_DOUBLE_EQ(p.x, row.point.x);
        EXPECT_DOUBLE_EQ(p.y, row.point.y);
        EXPECT_DOUBLE_EQ(p.slope, row.point.slope);
        EXPECT_EQ(p.type, row.point.type);
    }
}

TEST(CamDriveTable, RoundTripChangesNothingBeyondTheResolution)
{
    // Every value is exact at the resolution (250.5 is 250500 thousandths, 0.37 is 37 hundredths),
    // and both types read back unchanged, so equality of the whole vector holds.
    const std::vector<CamKeyPoint> points{{0, 0, 0, 1}, {250.5, -12.25, 0.37, 0}, {1000, 100, -2.5, 1}};
    std::vector<CamDrivePoint> drive;
    ASSERT_TRUE(camtable::ToDrive(points, &drive, nullptr));
    EXPECT_EQ(camtable::FromDrive(drive), points);
}

}  // namespace
