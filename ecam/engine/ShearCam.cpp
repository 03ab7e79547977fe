/*
 * Computes the flying and chasing shear cam profiles from the drive's settings and turns them into
 * chart curves. For each shear, Lengths derives the working quantities and KeyPoints builds
 * quintic key points from them; for the chasing shear, ProfileOf picks the shape first. Sampled
 * runs the points through a CCamCurve, and Chart scales the sample slopes by the line speed. Check
 * tests the inputs in a fixed order and last builds the key points, chart and speed scale to
 * confirm they are finite.
 */
#include "ecam/engine/ShearCam.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace shearcam {

namespace {

constexpr double kOneOver360 = 1.0 / 360.0;
constexpr double kOneOver60 = 1.0 / 60.0;
constexpr double kMmPerSecondPerMPerMin = 1000.0 / 60.0;  // m/min to mm/s
constexpr double kMetresPerMm = 1e-3;
constexpr double kMicro = 1e-6;                           // R (ms) times S (rpm) times this: seconds per 1000 rpm
constexpr double kRunPointSpacing = 0.1;                  // mm of material between two points of the constant run
constexpr int kRampSteps = 50;                            // a ramp is drawn with 51 points
constexpr double kOvertravelShare = 0.1;                  // the carriage runs on by 0.1 T after the cut...
constexpr double kOvertravelMaster = 0.2;                 // ...while the material advances 0.2 T
constexpr double kSwitchScale = 0.02;                     // W = (Ls + c0) * K * 0.02

CamKeyPoint Quintic(double x, double y, double slope)
{
    return {x, y, slope, kCamQuintic};
}

bool AllFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool IsFinite(const ChartCurves& chart)
{
    const auto finite = [](const ChartPoint& p) { return std::isfinite(p.first) && std::isfinite(p.second); };
    return std::all_of(chart.position.begin(), chart.position.end(), finite)
           && std::all_of(chart.velocity.begin(), chart.velocity.end(), finite);
}

std::vector<CamSample> Sampled(const std::vector<CamKeyPoint>& points)
{
    CCamCurve cam;
    cam.SetPoints(points);
    std::vector<CamSample> samples;
    cam.GetSamples(samples);
    return samples;
}

}  // namespace

void CopyCurveToChart(const std::vector<CamSample>& samples, double lineSpeed, ChartCurves* chart)
{
    chart->position.clear();
    chart->velocity.clear();
    chart->position.reserve(samples.size());
    chart->velocity.reserve(samples.size());
    for (const CamSample& s : samples) {
        chart->position.push_back(s.position);
        // A sample's velocity is the slope dy/dx, so at 60 m/min a slope of 1 draws 60 m/min and a
        // slope of 0 a standing knife or carriage.
        chart->velocity.push_back({s.velocity.first, s.velocity.second * lineSpeed});
    }
}

bool IsDrawable(const std::vector<CamKeyPoint>& points)
{
    if (points.size() < 2)
        return false;
    for (size_t i = 0; i < points.size(); ++i) {
        const CamKeyPoint& p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.slope))
            return false;
        if (i > 0 && p.x < points[i - 1].x)
            return false;
    }
    return points.back().x > points.front().x;
}

// --- flying shear -------------------------------------------------------------------------------

FlyingLengths Lengths(const FlyingShear& shear)
{
    FlyingLengths l;
    // Example: circumference 1000 mm, 2 knives, sync angle 36 and wait angle 180 give Ck 500, Ls
    // 50 and W 250; an order of 1200 gives a ratio of 1150 / 450, about 2.56, which is a long
    // order.
    l.ck = shear.circumference / double(shear.knives);
    l.ls = l.ck * shear.syncAngle * kOneOver360;
    l.w = l.ck * shear.waitAngle / 360.0;
    l.ratio = (shear.orderLength - l.ls) / (l.ck - l.ls);
    return l;
}

bool IsLongOrder(const FlyingShear& shear)
{
    return Lengths(shear).ratio > kLongOrderRatio;
}

FlyingCheck Check(const FlyingShear& shear, double numerator, double denominator)
{
    // A value that is no number (or infinite) compares false everywhere below: refused first.
    if (!AllFinite({shear.circumference, shear.orderLength, shear.syncAngle, shear.lineSpeed, shear.waitAngle,
                    numerator, denominator}))
        return FlyingCheck::Undefined;
    const FlyingLengths l = Lengths(shear);
    if (l.ls > shear.orderLength)
        return FlyingCheck::Infeasible;
    if (!std::isfinite(l.ck) || !(l.ck > 0.0) || !(shear.orderLength > 0.0))
        return FlyingCheck::Undefined;
    // Between two cuts the knife must go on forward: it reaches the waiting
    // arc after half a synchronous run and leaves it half a run before the next.
    if (IsLongOrder(shear) && (l.w < l.ls / 2 || l.w > l.ck - l.ls / 2))
        return FlyingCheck::Infeasible;
    // Last, what would be drawn: every point and the speed labels' scale finite.
    const bool drawable = IsDrawable(KeyPoints(shear)) && IsFinite(Chart(shear))
                          && std::isfinite(VelocityScale(shear, numerator, denominator));
    return drawable ? FlyingCheck::Feasible : FlyingCheck::Undefined;
}

std::vector<CamKeyPoint> KeyPoints(const FlyingShear& shear)
{
    const FlyingLengths l = Lengths(shear);
    const double length = shear.orderLength;
    const double half = l.ls / 2;
    if (!(l.ratio > kLongOrderRatio)) {
        // Short order with the example lengths and L 800: (0,0), (25,25), (775,475), (800,500).
        // The knife ends one pitch on, where the next knife starts, so the profile repeats every
        // cut.
        return {Quintic(0, 0, 1), Quintic(half, half, 1), Quintic(length - half, l.ck - half, 1),
                Quintic(length, l.ck, 1)};
    }
    // Long order with L 1200: masters 0, 25, 475, 725, 1175, 1200 and slaves 0, 25, 250, 250, 475,
    // 500, so the knife rests at W between masters 475 and 725.
    return {Quintic(0, 0, 1),
            Quintic(half, half, 1),
            Quintic(2 * l.w - half, l.w, 0),
            Quintic(2 * l.w + length + half - 2 * l.ck, l.w, 0),
            Quintic(length - half, l.ck - half, 1),
            Quintic(length, l.ck, 1)};
}

ChartCurves Chart(const FlyingShear& shear)
{
    ChartCurves chart;
    CopyCurveToChart(Sampled(KeyPoints(shear)), shear.lineSpeed, &chart);
    return chart;
}

double VelocityScale(const FlyingShear& shear, double numerator, double denominator)
{
    return 1000.0 / Lengths(shear).ck * numerator / denominator;
}

// --- chasing shear ------------------------------------------------------------------------------

ChasingLengths Lengths(const ChasingShear& shear, const DriveTrain& train)
{
    const double t = shear.stroke;
    const double p = shear.syncRatio;
    const double r = shear.returnRamp;
    const double s = shear.returnSpeed;
    ChasingLengths l;
    // 60 m/min is 1 mm per ms, so a 100 ms cut gives Ls 100 mm; without the cut time, p 0.5 and T
    // 200 give the same.
    l.ls = shear.useCutTime ? shear.lineSpeed * shear.cutTime * kOneOver60 : p * t;
    l.c0 = (1.0 - p) * t;
    l.g = train.lead * train.numerator / train.denominator;
    l.ns = s / 60.0;
    // Scales R, which is given for 1000 rpm, to S: R 10 and S 3000 give 30 ms.
    l.trMs = r * s / 1000.0;
    l.vret = s * l.g / 60000.0;
    // Half the ramp time times the return speed: with R 10, S 3000 and g 50 this is 0.03 s * 2.5
    // m/s / 2 = 37.5 mm.
    l.a = r * s * kMicro * l.g * s / 120.0;
    l.y3 = kOvertravelShare * t + l.c0 + l.ls;
    // With T 200 and p 0.5, Y3 = 20 + 100 + 100 = 220, so D = 220 - 75 = 145 mm. With R 100, A
    // becomes 375, D is negative and the return never reaches full speed.
    l.d = l.y3 - 2 * l.a;
    return l;
}

double TriangleRampSeconds(const ChasingShear& shear, const ChasingLengths& l)
{
    // Each ramp covers half of Y3 at the full ramp's acceleration: with trS 0.3 s, Y3 220 and A
    // 375 it takes 0.3 * sqrt(220 / 750), about 0.16 s.
    return (double(shear.returnRamp) * shear.returnSpeed * kMicro) * std::sqrt(l.y3 / (2 * l.a));
}

double ReturnEnd(const ChasingShear& shear, const ChasingLengths& l)
{
    // Starts at key point 3, 0.2 T after the middle of the synchronous run. Example with v 60 (1
    // mm of material per ms), Ls 100, T 200 and D 145: start 90, tc = 1000 * 145 / 2500 = 58 ms,
    // end 90 + 60 + 58 = 208.
    const double start = l.ls / 2 + kOvertravelMaster * shear.stroke;
    if (l.d > 0) {
        const double tcMs = 1000.0 * l.d / (l.ns * l.g);
        return start + shear.lineSpeed * kOneOver60 * (2 * l.trMs + tcMs);
    }
    return start + shear.lineSpeed * kMmPerSecondPerMPerMin * 2 * TriangleRampSeconds(shear, l);
}

ChasingVerdict Check(const ChasingShear& shear, const DriveTrain& train)
{
    // A value that is no number (or infinite) compares false everywhere below: refused first.
    if (!AllFinite({shear.cutTime, shear.stroke, shear.syncRatio, shear.lineSpeed, shear.cutLength, shear.switchCoef,
                    train.lead, train.numerator, train.denominator}))
        return {ChasingCheck::Undefined, 0.0};
    const ChasingLengths l = Lengths(shear, train);
    const double length = shear.cutLength;
    const double t = shear.stroke;
    if (length < l.ls)
        return {ChasingCheck::CutShorterThanSync, 0.0};
    if (shear.useCutTime && shear.syncRatio * t < l.ls)
        return {ChasingCheck::StrokeTooShortForCut, 0.0};
    if (shear.returnMode == 1) {
        // trS and a equal Lengths' trMs / 1000 and A; tcS is D / (ns g) in seconds.
        const double trS = double(shear.returnRamp) * shear.returnSpeed * kMicro;
        const double a = shear.returnSpeed * l.g * trS / 120.0;
        const double tcS = (l.y3 - 2 * a) / (l.ns * l.g);
        // With the example above: 100 + 40 + 200 + 1000 * (0.06 + 0.058) = 458 mm, so a cut length
        // of exactly 458 passes.
        const double needed = l.ls + kOvertravelMaster * t + 2 * l.c0
                              + shear.lineSpeed * kMmPerSecondPerMPerMin * (2 * trS + tcS);
        // When the return never reaches its speed (D <= 0) this formula asks
        // for more than the triangular return drawn needs: it errs on the safe side.
        if (needed > length)
            return {ChasingCheck::ReturnNeedsLongerCut, needed};
    }
    // Last, what would be drawn: every point and the speed labels' scale finite
    // (a gear denominator of 0 makes the return's distances infinite).
    if (!(length > 0.0) || !(t > 0.0) || !IsDrawable(KeyPoints(shear, train)) || !IsFinite(Chart(shear, train))
        || !std::isfinite(VelocityScale(train)))
        return {ChasingCheck::Undefined, 0.0};
    return {ChasingCheck::Feasible, 0.0};
}

ChasingProfile ProfileOf(const ChasingShear& shear, const DriveTrain& train)
{
    if (shear.returnMode == 1)
        return ChasingProfile::HighSpeedReturn;
    const ChasingLengths l = Lengths(shear, train);
    // Example: Ls 100, c0 100 and K 5 give W 20 and a threshold of 320 mm; a cut length of 320 is
    // short material, 1000 long.
    const double w = (l.ls + l.c0) * shear.switchCoef * kSwitchScale;
    return w + 2 * l.c0 + l.ls >= shear.cutLength ? ChasingProfile::ShortMaterial : ChasingProfile::LongMaterial;
}

std::vector<CamKeyPoint> KeyPoints(const ChasingShear& shear, const DriveTrain& train)
{
    const ChasingLengths l = Lengths(shear, train);
    const double length = shear.cutLength;
    const double t = shear.stroke;
    const double half = l.ls / 2;
    switch (ProfileOf(shear, train)) {
    case ChasingProfile::ShortMaterial:
        // The synchronous run spans masters -Ls/2 to Ls/2 across the cut at 0 and carries the
        // carriage from T - Ls to T; in between the carriage moves back by Ls without resting.
        return {Quintic(0, t - half, 1), Quintic(half, t, 1), Quintic(length - half, t - l.ls, 1),
                Quintic(length, t - half, 1)};
    case ChasingProfile::LongMaterial: {
        // After the synchronous run the carriage returns to 0 over W and waits there.
        const double w = (l.ls + l.c0) * shear.switchCoef * kSwitchScale;
        // With L 1000 the masters are 0, 50, 70, 850, 950, 1000 and the slaves 150, 200, 0, 0,
        // 100, 150. The carriage covers c0 over 2 c0 of material to regain line speed.
        return {Quintic(0, l.c0 + half, 1),         Quintic(half, l.c0 + l.ls, 1),
                Quintic(w + half, 0, 0),            Quintic(length - half - 2 * l.c0, 0, 0),
                Quintic(length - half, l.c0, 1),    Quintic(length, l.c0 + half, 1)};
    }
    case ChasingProfile::HighSpeedReturn:
    default:
        // The third point is the overtravel peak Y3, with slope 0, 0.2 T of material after the
        // synchronous run; the fourth, at ReturnEnd, has the carriage back at 0.
        return {Quintic(0, l.c0 + half, 1),
                Quintic(half, l.c0 + l.ls, 1),
                Quintic(kOvertravelMaster * t + half, l.y3, 0),
                Quintic(ReturnEnd(shear, l), 0, 0),
                Quintic(length - half - 2 * l.c0, 0, 0),
                Quintic(length - half, l.c0, 1),
                Quintic(length, l.c0 + half, 1)};
    }
}

ChartCurves Chart(const ChasingShear& shear, const DriveTrain& train)
{
    ChartCurves chart;
    const std::vector<CamSample> samples = Sampled(KeyPoints(shear, train));
    if (ProfileOf(shear, train) == ChasingProfile::HighSpeedReturn)
        CopyReturnCurveToChart(samples, shear, Lengths(shear, train), &chart);
    else
        CopyCurveToChart(samples, shear.lineSpeed, &chart);
    return chart;
}

double VelocityScale(const DriveTrain& train)
{
    return 1000.0 / train.lead * train.numerator / train.denominator;
}

void AppendRampSegment(double t, double vs, double ve, double xs, double ys, double v, std::vector<ChartPoint>* position,
                       std::vector<ChartPoint>* velocity)
{
    position->clear();
    velocity->clear();
    if (t == 0.0) {
        position->push_back({xs, ys});
        velocity->push_back({xs, ve * 60.0});
        return;
    }
    // Example: 30 ms from 0 to -2.5 m/s gives a = -83.3 m/s²; at the end the slave has moved -83.3
    // * 0.03² / 2 * 1000 = -37.5 mm, the ramp distance A, at -150 m/min.
    const double a = (ve - vs) / t;
    for (int i = 0; i <= kRampSteps; ++i) {
        const double h = t * i * (1.0 / kRampSteps);
        const double x = xs + h * v * kMmPerSecondPerMPerMin;
        position->push_back({x, ys + (a * h * h / 2 + vs * h) * 1000.0});
        velocity->push_back({x, (vs + a * h) * 60.0});
    }
}

void AppendPoints(std::vector<ChartPoint>* target, const std::vector<ChartPoint>& source)
{
    target->insert(target->end(), source.begin(), source.end());
}

void CopyReturnCurveToChart(const std::vector<CamSample>& samples, const ChasingShear& shear, const ChasingLengths& l,
                            ChartCurves* chart)
{
    // Each AppendRampSegment empties the scratch vectors below, so append must run after every
    // ramp and before the next one.
    chart->position.clear();
    chart->velocity.clear();
    const double v = shear.lineSpeed;
    const double materialPerSecond = v * kMmPerSecondPerMPerMin;  // mm of material per second
    std::vector<ChartPoint> position;
    std::vector<ChartPoint> velocity;
    const auto append = [&] {
        AppendPoints(&chart->position, position);
        AppendPoints(&chart->velocity, velocity);
    };
    // Samples before key point 3 and from key point 4 on are copied with scaled slopes. Key point
    // 3 only starts the return, and the samples after it are dropped until key point 4 raises the
    // count.
    int keys = 0;
    for (const CamSample& s : samples) {
        if (s.isKeyPoint)
            ++keys;
        if (keys != 3) {
            chart->position.push_back(s.position);
            chart->velocity.push_back({s.velocity.first, s.velocity.second * v});
            continue;
        }
        if (!s.isKeyPoint)
            continue;  // the cam's own way back is replaced by the return motion
        const double x3 = s.position.first;
        const double y3 = s.position.second;
        if (l.d > 0) {
            const double trS = double(shear.returnRamp) * shear.returnSpeed * kMicro;
            const double tcS = l.d / (l.ns * l.g);
            AppendRampSegment(trS, 0.0, -l.vret, x3, y3, v, &position, &velocity);
            append();
            // The constant-speed run, one point per 0.1 mm of material.
            const double exact = tcS * v * kMmPerSecondPerMPerMin * (1.0 / kRunPointSpacing);
            // Example: tc 58 ms at 1000 mm/s of material is 58 mm, so exact is 580 and gives 580
            // points 0.1 mm apart; below 1 no run points are drawn.
            int n = 0;
            double spacing = kRunPointSpacing;
            if (exact > kMaxRunPoints) {
                n = kMaxRunPoints;
                spacing = tcS * materialPerSecond / n;
            } else if (exact >= 1.0) {
                n = int(exact);
            }
            // The run starts trS of material after key point 3 and A below Y3, then falls D / n
            // per point. Its last point stops one step short of slave A, where the second ramp
            // begins.
            const double xc = x3 + materialPerSecond * trS;
            const double yc = y3 - l.a;
            for (int j = 0; j < n; ++j) {
                chart->position.push_back({xc + spacing * j, yc - j * l.d / n});
                chart->velocity.push_back({xc + spacing * j, -60.0 * l.vret});
            }
            AppendRampSegment(trS, -l.vret, 0.0, x3 + materialPerSecond * (trS + tcS), y3 - (l.y3 - l.a), v, &position,
                              &velocity);
            append();
        } else {
            const double t = TriangleRampSeconds(shear, l);
            // Example: Y3 220 mm over a 0.16 s ramp gives about 1.35 m/s. Each ramp covers peak *
            // t / 2 metres, so the second ramp starts at half of Y3.
            const double peak = l.y3 / t * kMetresPerMm;  // m/s
            AppendRampSegment(t, 0.0, -peak, x3, y3, v, &position, &velocity);
            append();
            AppendRampSegment(t, -peak, 0.0, x3 + materialPerSecond * t, y3 - peak * t * 500.0, v, &position,
                              &velocity);
            append();
        }
    }
}

}  // namespace shearcam
