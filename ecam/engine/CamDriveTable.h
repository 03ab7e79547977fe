#pragma once
#include "ecam/engine/CamCurve.h"

#include <cstdint>
#include <vector>

// The drive's cam table: where each point lives in the register map and how a
// key point becomes the integers the drive stores, and back.
namespace camtable {

constexpr uint16_t kRegPointCount = 0x1B08;  // H1B08: number of points in the table
constexpr uint16_t kFirstBase = 0x1E00;      // H1E00: base register of point 0
constexpr int kRegistersPerPoint = 6;        // master (2), slave (2), velocity, linear flag
constexpr int kPointsPerBlock = 16;          // each 256-register block holds 16 points (offsets 0x00..0x5A)
constexpr int kMaxPoints = 272;              // 17 blocks, 0x1E00 to 0x2E5F
constexpr double kPositionScale = 1000.0;    // positions travel as thousandths
constexpr double kVelocityScale = 100.0;     // slopes travel as hundredths
constexpr uint16_t kFlagLinear = 1;          // the segment from this point is a line
constexpr uint16_t kFlagQuintic = 0;

// One point as the drive stores it, in the order of its six registers.
struct CamDrivePoint {
    int32_t master = 0;    // x * 1000, registers base and base + 1 (drive word order)
    int32_t slave = 0;     // y * 1000, registers base + 2 and base + 3
    int16_t velocity = 0;  // slope * 100, register base + 4
    uint16_t flag = 0;     // register base + 5: 1 linear, 0 quintic

    bool operator==(const CamDrivePoint&) const = default;
};

// Base register of point `index` (from 0): 0x1E00 + 0x100 * (index / 16) + 6 * (index % 16).
uint16_t BaseRegister(int index);
// The base after `base`: the next block once a block's 16th point (offset 0x5A) is passed.
uint16_t NextBase(uint16_t base);

// Which value of which point does not fit its registers.
struct ConversionError {
    enum class Field { Master, Slave, Velocity };
    int point = -1;     // index from 0
    Field field = Field::Master;
    double value = 0.0; // the value as the cam holds it
    double min = 0.0;   // the range the registers hold, in the cam's units
    double max = 0.0;
};

// The smallest and largest value a field can carry, in the cam's units.
void FieldRange(ConversionError::Field field, double* min, double* max);

// Converts the key points for the drive: positions and slopes scaled and
// rounded to the nearest integer. A value that does not fit its registers (or
// is not a number) is refused, never wrapped: false with *error naming the
// first one, *out then unspecified.
bool ToDrive(const std::vector<CamKeyPoint>& points, std::vector<CamDrivePoint>* out, ConversionError* error);

// A point read from the drive: every field signed as it was written; a flag
// other than 1 gives a quintic point.
CamKeyPoint FromDrive(const CamDrivePoint& point);
std::vector<CamKeyPoint> FromDrive(const std::vector<CamDrivePoint>& points);

}  // namespace camtable
