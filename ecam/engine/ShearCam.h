#pragma once
#include "ecam/engine/CamCurve.h"

#include <utility>
#include <vector>

// The cam profiles of the drive's flying shear (a rotary knife cutting running
// material) and chasing shear (a carriage that travels with the material over
// a limited stroke, cuts, and returns), computed from the drive's shear
// settings for display. The master axis is the material length in mm; the
// profile covers one cut.
//
// Chart curves: position (master mm, slave mm) and speed (master mm, m/min);
// the speed of a cam sample is its slope dy/dx times the line speed, so it is
// the knife's or carriage's speed over ground.
namespace shearcam {

using ChartPoint = std::pair<double, double>;

struct ChartCurves {
    std::vector<ChartPoint> position;
    std::vector<ChartPoint> velocity;
};

// Appends each sample's (x, y) to position and (x, slope * lineSpeed) to velocity,
// after emptying both.
void CopyCurveToChart(const std::vector<CamSample>& samples, double lineSpeed, ChartCurves* chart);

// True when every value of the points is finite and the master positions
// never run backwards (equal neighbours are a jump, drawn as one) and span
// more than nothing. A profile that fails cannot be drawn.
bool IsDrawable(const std::vector<CamKeyPoint>& points);

// --- flying shear -------------------------------------------------------------------------------

struct FlyingShear {
    double circumference = 0.0;  // mm, the whole cutter (H1400)
    double orderLength = 0.0;    // mm, the cut length L (H1316)
    double syncAngle = 0.0;      // degrees of cutter turn in the synchronous zone (H1404)
    double lineSpeed = 0.0;      // m/min (H1306)
    unsigned knives = 0;         // knives on the cutter (H1406)
    double waitAngle = 0.0;      // degrees, where the knife waits between cuts (H1405)
};

// One computation's lengths, mm: the knife pitch Ck = circumference / knives,
// the synchronous length Ls = Ck * syncAngle / 360, the waiting arc
// W = Ck * waitAngle / 360, and (L - Ls) / (Ck - Ls), which picks the profile.
struct FlyingLengths {
    double ck = 0.0;
    double ls = 0.0;
    double w = 0.0;
    double ratio = 0.0;
};
FlyingLengths Lengths(const FlyingShear& shear);

enum class FlyingCheck {
    Feasible,
    // The synchronous length is longer than the order, or (long orders) the
    // waiting arc leaves the knife no room to move forward: Ls / 2 <= W <= Ck - Ls / 2.
    Infeasible,
    // No cam follows: no knife pitch (zero circumference or knives), no order
    // length, an input that is no finite number, or a profile, speed or speed
    // scale (numerator / denominator: the cutter gear, H1402 / H1403) that would not be.
    Undefined,
};
FlyingCheck Check(const FlyingShear& shear, double numerator = 1.0, double denominator = 1.0);

// Above 2 the knife stops at the waiting arc between two cuts; 2 itself, less,
// and a ratio that is not a number give the short order.
constexpr double kLongOrderRatio = 2.0;
bool IsLongOrder(const FlyingShear& shear);

// Short order: (0, 0), (Ls/2, Ls/2), (L - Ls/2, Ck - Ls/2), (L, Ck), slope 1.
// Long order: (0, 0) and (Ls/2, Ls/2) slope 1, (2W - Ls/2, W) and
// (2W + L + Ls/2 - 2Ck, W) slope 0, (L - Ls/2, Ck - Ls/2) and (L, Ck) slope 1.
// Every segment quintic.
std::vector<CamKeyPoint> KeyPoints(const FlyingShear& shear);
// The cam's samples on the chart.
ChartCurves Chart(const FlyingShear& shear);
// The second figure of each speed label: 1000 / Ck * numerator / denominator.
double VelocityScale(const FlyingShear& shear, double numerator, double denominator);

// --- chasing shear ------------------------------------------------------------------------------

struct ChasingShear {
    double cutTime = 0.0;      // ms (H1510)
    double stroke = 0.0;       // mm, the carriage's effective stroke T (H1504)
    double syncRatio = 0.0;    // p: the allowed synchronous length as a share of the stroke (H1507)
    double lineSpeed = 0.0;    // m/min, v (H1306)
    double cutLength = 0.0;    // mm, L (H1316)
    double switchCoef = 0.0;   // K, the long/short material switch factor (H1506)
    bool useCutTime = true;    // the synchronous length follows from the cut time (H1509 = 0)
    int returnMode = 0;        // 1: high-speed return (H1513)
    int returnSpeed = 0;       // rpm, S (H1514)
    int returnRamp = 0;        // ms for 1000 rpm, R (H1515)
};

// The slave axis: carriage travel per screw turn and the gear between motor and screw.
struct DriveTrain {
    double lead = 50.0;  // mm per slave revolution (H1500)
    double numerator = 1.0;
    double denominator = 1.0;
};

// One computation's quantities (lengths mm, times as named):
struct ChasingLengths {
    double ls = 0.0;     // synchronous length: v * cutTime / 60, or p * T
    double c0 = 0.0;     // (1 - p) * T
    double g = 0.0;      // carriage travel per motor revolution: lead * numerator / denominator
    double ns = 0.0;     // return speed, revolutions per second: S / 60
    double trMs = 0.0;   // ramp time to the return speed: R * S / 1000
    double vret = 0.0;   // return speed, m/s: S * g / 60000
    double a = 0.0;      // distance of one ramp: R * S * S * g * 1e-6 / 120
    double y3 = 0.0;     // farthest carriage position: 0.1 T + c0 + Ls
    double d = 0.0;      // constant-speed distance of the return: Y3 - 2 A
};
ChasingLengths Lengths(const ChasingShear& shear, const DriveTrain& train);

enum class ChasingCheck {
    Feasible,
    CutShorterThanSync,    // L < Ls
    StrokeTooShortForCut,  // the cut time needs a longer synchronous run than p * T
    ReturnNeedsLongerCut,  // the high-speed return needs a cut length of at least `needed`
    Undefined,             // no cam follows (no cut length, no stroke, an input, point, speed or speed scale that is no finite number)
};
struct ChasingVerdict {
    ChasingCheck check = ChasingCheck::Feasible;
    double needed = 0.0;  // mm, for ReturnNeedsLongerCut
};
// In this order: an input that is no finite number; L < Ls; with the cut
// time, p * T < Ls; with the high-speed return, the needed cut length
// N = Ls + 0.2 T + 2 c0 + v * 1000/60 * (2 tr + tc) (tr, tc in seconds, tc from
// the constant-speed distance even when it is negative) above L; last, no cut
// length or stroke, or a chart or speed scale that is not finite throughout.
// Equality passes every test.
ChasingVerdict Check(const ChasingShear& shear, const DriveTrain& train);

enum class ChasingProfile { ShortMaterial, LongMaterial, HighSpeedReturn };
// The return mode 1 gives the high-speed return; otherwise W = (Ls + c0) * K * 0.02
// and W + 2 c0 + Ls >= L gives the short material.
ChasingProfile ProfileOf(const ChasingShear& shear, const DriveTrain& train);

// The master position at which the high-speed return ends.
double ReturnEnd(const ChasingShear& shear, const ChasingLengths& lengths);
// The triangular return's ramp time, s: R * S * 1e-6 * sqrt(Y3 / (2 A)).
double TriangleRampSeconds(const ChasingShear& shear, const ChasingLengths& lengths);

std::vector<CamKeyPoint> KeyPoints(const ChasingShear& shear, const DriveTrain& train);
ChartCurves Chart(const ChasingShear& shear, const DriveTrain& train);
// 1000 / lead * numerator / denominator.
double VelocityScale(const DriveTrain& train);

// 51 points of a constant-acceleration ramp lasting t seconds from speed vs
// to ve (m/s), starting at master xs and slave ys, while the material runs
// at v m/min: x = xs + h * v * 1000/60, position ys + (a h^2 / 2 + vs h) * 1000,
// speed (vs + a h) * 60 m/min, for h = t * i / 50. A ramp of no time is one
// point at (xs, ys) with speed ve * 60. Both outputs are emptied first.
void AppendRampSegment(double t, double vs, double ve, double xs, double ys, double v, std::vector<ChartPoint>* position,
                       std::vector<ChartPoint>* velocity);
// The source's points appended to the target, in order.
void AppendPoints(std::vector<ChartPoint>* target, const std::vector<ChartPoint>& source);

// The high-speed return's chart: the cam's samples, with those after key
// point 3 up to key point 4 replaced by the return motion (two ramps, and the
// constant-speed run between them when D > 0, one point per 0.1 mm of material).
void CopyReturnCurveToChart(const std::vector<CamSample>& samples, const ChasingShear& shear,
                            const ChasingLengths& lengths, ChartCurves* chart);

// The constant-speed run is drawn with one point per 0.1 mm of material, but
// never with more points than this (a very long run gets a wider spacing).
constexpr int kMaxRunPoints = 200000;

}  // namespace shearcam
