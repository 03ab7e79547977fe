/*
 * Maps cam point indices to drive registers and converts key points to and from the drive's
 * fixed-point integers. BaseRegister computes an address from an index, and NextBase steps between
 * consecutive addresses across 256-register blocks. ToDrive range-checks every scaled value
 * through Scale and stops at the first failure, filling a ConversionError whose range comes from
 * FieldRange. FromDrive divides by the same scales.
 */
#include "ecam/engine/CamDriveTable.h"

#include <cmath>
#include <limits>

namespace camtable {

namespace {

constexpr uint16_t kLastOffsetInBlock = 0x5A;  // offset of a block's 16th point
constexpr uint16_t kBlockSize = 0x100;

// value * scale rounded to the nearest integer, when it lies in [lo, hi].
template <typename Int>
bool Scale(double value, double scale, Int* out)
{
    // std::round rounds halves away from zero: a slope of 327.675 gives 32767.5, which rounds to
    // 32768, above the int16_t maximum, so it is refused.
    const double scaled = std::round(value * scale);
    // NaN fails both comparisons.
    if (!(scaled >= double(std::numeric_limits<Int>::min()) && scaled <= double(std::numeric_limits<Int>::max())))
        return false;
    *out = Int(scaled);
    return true;
}

}  // namespace

uint16_t BaseRegister(int index)
{
    // Index 17 is block 1, slot 1, so 0x1E00 + 0x100 + 6 = 0x1F06; index 15 gives 0x1E5A, the last
    // slot of block 0.
    return uint16_t(kFirstBase + kBlockSize * (index / kPointsPerBlock) + kRegistersPerPoint * (index % kPointsPerBlock));
}

uint16_t NextBase(uint16_t base)
{
    // From 0x1E5A the next slot would be 0x1E60; masking to its block start 0x1E00 and adding
    // 0x100 gives 0x1F00, the same as BaseRegister(16).
    if ((base & 0xFF) == kLastOffsetInBlock)
        return uint16_t(((base + kRegistersPerPoint) & 0xFF00) + kBlockSize);
    return uint16_t(base + kRegistersPerPoint);
}

void FieldRange(ConversionError::Field field, double* min, double* max)
{
    // Master and slave share the int32_t range in thousandths; the slope has the int16_t range in
    // hundredths, -327.68 to 327.67.
    if (field == ConversionError::Field::Velocity) {
        *min = std::numeric_limits<int16_t>::min() / kVelocityScale;
        *max = std::numeric_limits<int16_t>::max() / kVelocityScale;
    } else {
        *min = std::numeric_limits<int32_t>::min() / kPositionScale;
        *max = std::numeric_limits<int32_t>::max() / kPositionScale;
    }
}

bool ToDrive(const std::vector<CamKeyPoint>& points, std::vector<CamDrivePoint>* out, ConversionError* error)
{
    out->clear();
    out->reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const CamKeyPoint& p = points[i];
        CamDrivePoint d;
        // Fills the error, when one is given, with this point's index, the value and the field's
        // range; points already pushed stay in *out.
        const auto refuse = [&](ConversionError::Field field, double value) {
            if (error) {
                error->point = int(i);
                error->field = field;
                error->value = value;
                FieldRange(field, &error->min, &error->max);
            }
            return false;
        };
        if (!Scale(p.x, kPositionScale, &d.master))
            return refuse(ConversionError::Field::Master, p.x);
        if (!Scale(p.y, kPositionScale, &d.slave))
            return refuse(ConversionError::Field::Slave, p.y);
        if (!Scale(p.slope, kVelocityScale, &d.velocity))
            return refuse(ConversionError::Field::Velocity, p.slope);
        d.flag = p.type == kCamLinear ? kFlagLinear : kFlagQuintic;
        out->push_back(d);
    }
    return true;
}

CamKeyPoint FromDrive(const CamDrivePoint& point)
{
    CamKeyPoint p;
    p.x = point.master / kPositionScale;
    p.y = point.slave / kPositionScale;
    p.slope = point.velocity / kVelocityScale;
    p.type = point.flag == kFlagLinear ? kCamLinear : kCamQuintic;
    return p;
}

std::vector<CamKeyPoint> FromDrive(const std::vector<CamDrivePoint>& points)
{
    std::vector<CamKeyPoint> out;
    out.reserve(points.size());
    for (const CamDrivePoint& d : points)
        out.push_back(FromDrive(d));
    return out;
}

}  // namespace camtable
