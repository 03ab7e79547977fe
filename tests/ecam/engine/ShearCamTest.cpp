// The flying- and chasing-shear profiles: the machines' known answers, the
// feasibility checks, the high-speed return drawn into the chart, and random
// settings that pass the checks always giving a drawable chart.
//
// The random settings come from a fixed seed; VELMORA_TEST_SEED=<n> replays
// another run, and a failure prints the seed.
#include "ecam/engine/ShearCam.h"

#include "tests/support/TestSeed.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

using shearcam::ChasingCheck;
using shearcam::ChasingProfile;
using shearcam::ChasingShear;
using shearcam::DriveTrain;
using shearcam::FlyingCheck;
using shearcam::FlyingShear;
using ::testing::ElementsAre;

// Tests the two shear cam builders against hand-worked settings. Lengths derives the intermediate
// distances, KeyPoints turns them into quintic key points, Check decides whether a setting can be
// drawn, Chart samples position and velocity curves, and VelocityScale sizes the speed axis.
// Cutter, Carriage and Returning build fixed settings that the tests vary one field at a time. Two
// sweeps, one over zero and non-finite inputs and one over seeded random settings, require that
// whatever Check calls feasible yields a finite chart that runs forward. XY holds the expected x,
// y and slope of a key point.
struct XY {
    double x;
    double y;
    double slope;
};

// Points compared to a precision of a micrometre.
void ExpectPoints(const std::vector<CamKeyPoint>& points, const std::vector<XY>& expected, const char* what)
{
    // A size mismatch ends the comparison, so the loop never indexes past the shorter vector.
    ASSERT_EQ(points.size(), expected.size()) << what;
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-6) << what << " point " << i + 1;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-6) << what << " point " << i + 1;
        // Slopes are compared exactly because every expected slope here is exactly 0 or 1;
        // positions get a micrometre of tolerance for the arithmetic behind them.
        EXPECT_EQ(points[i].slope, expected[i].slope) << what << " point " << i + 1;
        EXPECT_EQ(points[i].type, kCamQuintic) << what << " point " << i + 1;
    }
}

// Circumference 600 mm, 2 knives, a 60 degree synchronous zone.
FlyingShear Cutter(double orderLength, double waitAngle = 180.0)
{
    FlyingShear s;
    s.circumference = 600;
    s.knives = 2;
    s.syncAngle = 60;
    s.orderLength = orderLength;
    s.waitAngle = waitAngle;
    s.lineSpeed = 60;
    return s;
}

TEST(FlyingShearCam, ShortAndLongOrdersOfTheCutter)
{
    // Ck is the pitch, 600 mm over 2 knives = 300, and Ls = 50 fits the 60 degree share of it, 300
    // × 60 / 360. All three ratios fit (L - Ls) / (Ck - Ls): 450 / 250 = 1.8, 950 / 250 = 3.8 and
    // 500 / 250 = 2.
    const shearcam::FlyingLengths l = shearcam::Lengths(Cutter(500));
    EXPECT_DOUBLE_EQ(l.ck, 300);
    EXPECT_DOUBLE_EQ(l.ls, 50);
    EXPECT_DOUBLE_EQ(l.ratio, 1.8);
    // A short order has no dwell. It runs synchronous for Ls / 2 = 25 at each end, and the cam
    // covers one 300 mm pitch over the 500 mm order.
    ExpectPoints(shearcam::KeyPoints(Cutter(500)), {{0, 0, 1}, {25, 25, 1}, {475, 275, 1}, {500, 300, 1}}, "short");
    EXPECT_DOUBLE_EQ(shearcam::Lengths(Cutter(1000)).ratio, 3.8);
    // A long order dwells at 150, which is the 180 degree wait angle as a share of the 300 mm
    // pitch, and holds it from x 275 to 725.
    ExpectPoints(shearcam::KeyPoints(Cutter(1000)),
                 {{0, 0, 1}, {25, 25, 1}, {275, 150, 0}, {725, 150, 0}, {975, 275, 1}, {1000, 300, 1}}, "long");
    // A ratio of exactly 2 is still a short order.
    EXPECT_DOUBLE_EQ(shearcam::Lengths(Cutter(550)).ratio, 2.0);
    // The boundary is inclusive: a ratio of 2 keeps the four-point short profile.
    EXPECT_FALSE(shearcam::IsLongOrder(Cutter(550)));
    EXPECT_EQ(shearcam::KeyPoints(Cutter(550)).size(), 4u);
}

TEST(FlyingShearCam, Feasibility)
{
    FlyingShear noKnives = Cutter(500);
    noKnives.knives = 0;
    FlyingShear nothing = noKnives;
    nothing.circumference = 0;
    FlyingShear noCircumference = Cutter(500);
    noCircumference.circumference = 0;
    FlyingShear noLength = Cutter(0);
    noLength.syncAngle = 0;
    // The waiting arc scales with the pitch. 30 degrees of 300 is 25 = Ls / 2 and 330 degrees is
    // 275 = Ck - Ls / 2; both are still feasible, but a tenth of a degree past either limit is
    // not. Zero knives alone is Infeasible, while a missing circumference or order length is
    // Undefined, with or without knives.
    const struct {
        const char* name;
        FlyingShear shear;
        FlyingCheck expected;
    } rows[] = {
        {"order length equal to Ls", Cutter(50), FlyingCheck::Feasible},
        {"a micrometre shorter", Cutter(49.999), FlyingCheck::Infeasible},
        {"no knives: an infinite pitch", noKnives, FlyingCheck::Infeasible},
        {"no knives and no circumference", nothing, FlyingCheck::Undefined},
        {"no circumference", noCircumference, FlyingCheck::Undefined},
        {"no order length", noLength, FlyingCheck::Undefined},
        {"waiting arc W = Ls / 2", Cutter(1000, 30), FlyingCheck::Feasible},
        {"waiting arc below Ls / 2", Cutter(1000, 29.9), FlyingCheck::Infeasible},
        {"waiting arc W = Ck - Ls / 2", Cutter(1000, 330), FlyingCheck::Feasible},
        {"waiting arc beyond Ck - Ls / 2", Cutter(1000, 330.1), FlyingCheck::Infeasible},
        {"a short order ignores the waiting arc", Cutter(500, 0), FlyingCheck::Feasible},
    };
    for (const auto& row : rows)
        EXPECT_EQ(shearcam::Check(row.shear), row.expected) << row.name;
}

TEST(FlyingShearCam, SpeedIsTheSlopeTimesTheLineSpeedAndOnlyItScales)
{
    FlyingShear shear = Cutter(1000);
    // Chart keeps no state between calls, so recomputing the same setting must give the same
    // positions.
    const shearcam::ChartCurves at60 = shearcam::Chart(shear);
    EXPECT_EQ(shearcam::Chart(shear).position, at60.position);  // recomputing changes nothing
    shear.lineSpeed = 120;
    const shearcam::ChartCurves at120 = shearcam::Chart(shear);
    // Doubling the line speed leaves the positions and the sample count alone and doubles each
    // velocity sample, since the velocity is slope × line speed in m/min.
    EXPECT_EQ(at120.position, at60.position);
    ASSERT_EQ(at120.velocity.size(), at60.velocity.size());
    EXPECT_DOUBLE_EQ(at60.velocity.front().second, 60);  // slope 1 at the cut
    EXPECT_DOUBLE_EQ(at120.velocity[500].second, 2 * at60.velocity[500].second);
    // The last two arguments are the gear numerator and denominator, as the sweep below names
    // them.
    EXPECT_DOUBLE_EQ(shearcam::VelocityScale(Cutter(500), 3, 1), 10);
}

// v = 60 m/min and a cut time of 100 ms: Ls = 100 mm; stroke 1000 mm, p = 0.5, K = 100.
ChasingShear Carriage(double cutLength)
{
    ChasingShear s;
    s.lineSpeed = 60;
    s.cutTime = 100;
    s.useCutTime = true;
    s.stroke = 1000;
    s.syncRatio = 0.5;
    s.switchCoef = 100;
    s.cutLength = cutLength;
    return s;
}

// High-speed return at 3000 rpm with a 100 ms ramp, lead 50 mm, gear 1:1.
ChasingShear Returning(double stroke, double cutLength)
{
    ChasingShear s = Carriage(cutLength);
    s.stroke = stroke;
    // returnMode 1 selects the high-speed return, which the tests below model as ramps around a
    // constant-speed run.
    s.returnMode = 1;
    s.returnSpeed = 3000;
    s.returnRamp = 100;
    return s;
}

TEST(ChasingShearCam, ShortAndLongMaterial)
{
    const DriveTrain train;
    // c0 = p × stroke = 0.5 × 1000 = 500.
    const shearcam::ChasingLengths l = shearcam::Lengths(Carriage(3000), train);
    EXPECT_DOUBLE_EQ(l.ls, 100);
    EXPECT_DOUBLE_EQ(l.c0, 500);
    // The long cut starts synchronous at c0 + Ls / 2 = 550 and reaches c0 + Ls = 600 after Ls / 2
    // of material. It returns to 0 by x 1250, dwells until 1950, and rises back to c0 = 500 by
    // 2950 for the next cut.
    ExpectPoints(shearcam::KeyPoints(Carriage(3000), train),
                 {{0, 550, 1}, {50, 600, 1}, {1250, 0, 0}, {1950, 0, 0}, {2950, 500, 1}, {3000, 550, 1}}, "long");
    // A 2000 mm cut is too short to dwell: the carriage goes out to the full 1000 mm stroke and
    // comes back only to 900 before the last synchronous half.
    ExpectPoints(shearcam::KeyPoints(Carriage(2000), train), {{0, 950, 1}, {50, 1000, 1}, {1950, 900, 1}, {2000, 950, 1}},
                 "short");
    EXPECT_EQ(shearcam::ProfileOf(Carriage(2300), train), ChasingProfile::ShortMaterial);  // W + 2 c0 + Ls = 2300
    EXPECT_EQ(shearcam::ProfileOf(Carriage(2300.001), train), ChasingProfile::LongMaterial);

    // An external cut-complete signal: Ls = p * T whatever the cut time.
    ChasingShear external = Carriage(3000);
    external.useCutTime = false;
    external.cutTime = 5000;
    // The 5000 ms cut time is ignored here. Ls = 0.5 × 1000 = 500, which still fits a 3000 mm cut.
    EXPECT_DOUBLE_EQ(shearcam::Lengths(external, train).ls, 500);
    EXPECT_EQ(shearcam::Check(external, train).check, ChasingCheck::Feasible);
}

TEST(ChasingShearCam, HighSpeedReturnThatReachesItsSpeed)
{
    const DriveTrain train;
    const ChasingShear shear = Returning(2000, 3320);
    // A ramp time of 300 ms fits 100 ms per 1000 rpm at 3000 rpm, and the return speed is 3000 ×
    // 50 mm / 60 = 2500 mm/s. Each ramp then covers 2500 × 0.3 / 2 = 375 mm, so D = Y3 - 2a = 1300
    // - 750 = 550.
    const shearcam::ChasingLengths l = shearcam::Lengths(shear, train);
    EXPECT_DOUBLE_EQ(l.trMs, 300);
    EXPECT_DOUBLE_EQ(l.vret, 2.5);
    EXPECT_DOUBLE_EQ(l.a, 375);
    EXPECT_DOUBLE_EQ(l.y3, 1300);
    EXPECT_DOUBLE_EQ(l.d, 550);
    // Key point 3 sits at x 450. The return lasts 0.3 + 550 / 2500 + 0.3 = 0.82 s, which is 820 mm
    // of material at 1000 mm/s, so it ends at 1270.
    EXPECT_DOUBLE_EQ(shearcam::ReturnEnd(shear, l), 1270);
    ExpectPoints(shearcam::KeyPoints(shear, train),
                 {{0, 1050, 1}, {50, 1100, 1}, {450, 1300, 0}, {1270, 0, 0}, {1270, 0, 0}, {3270, 1000, 1},
                  {3320, 1050, 1}},
                 "return");
    EXPECT_EQ(shearcam::Check(shear, train).check, ChasingCheck::Feasible);  // needs exactly 3320
    // One millimetre less is refused, and the verdict reports the cut length that the return
    // needs.
    const shearcam::ChasingVerdict shorter = shearcam::Check(Returning(2000, 3319), train);
    EXPECT_EQ(shorter.check, ChasingCheck::ReturnNeedsLongerCut);
    EXPECT_NEAR(shorter.needed, 3320, 1e-9);
}

TEST(ChasingShearCam, TriangularReturnThatNeverReachesItsSpeed)
{
    const DriveTrain train;
    const ChasingShear shear = Returning(1000, 2000);
    const shearcam::ChasingLengths l = shearcam::Lengths(shear, train);
    // Y3 = 700 is shorter than two 375 mm ramps, so D is negative and the return never reaches its
    // speed.
    EXPECT_DOUBLE_EQ(l.y3, 700);
    EXPECT_DOUBLE_EQ(l.d, -50);
    // Reaching 2500 mm/s over 0.3 s is an acceleration of about 8333 mm/s², and covering 700 mm
    // with two ramps takes sqrt(700 / 8333) ≈ 0.2898 s per ramp.
    EXPECT_NEAR(shearcam::TriangleRampSeconds(shear, l), 0.2898, 1e-4);
    // The two ramps take about 0.58 s, roughly 580 mm of material after key point 3.
    EXPECT_NEAR(shearcam::ReturnEnd(shear, l), 829.7, 0.05);
}

// The chart of the return: the cam's samples up to key point 3, two 51-point
// ramps (and the constant-speed run between them when D > 0) in place of the
// cam's own way back, then the cam again from key point 4.
TEST(ChasingShearCam, TheReturnMotionReplacesTheCamBetweenKeyPoints3And4)
{
    const DriveTrain train;
    // Stroke 2000 gives a return with a constant-speed run; stroke 1000 gives a triangular one
    // without.
    for (double stroke : {2000.0, 1000.0}) {
        SCOPED_TRACE(stroke);
        const ChasingShear shear = Returning(stroke, 3500);
        const shearcam::ChasingLengths l = shearcam::Lengths(shear, train);
        const std::vector<CamKeyPoint> keys = shearcam::KeyPoints(shear, train);
        const shearcam::ChartCurves chart = shearcam::Chart(shear, train);
        const double x3 = keys[2].x;
        const double x4 = keys[3].x;
        ASSERT_EQ(chart.position.size(), chart.velocity.size());
        size_t inside = 0;
        double lastX = -1;
        // Every sample must be finite and x may never step back by more than rounding. The samples
        // in [x3, x4) are counted as the return.
        for (size_t i = 0; i < chart.position.size(); ++i) {
            const auto [x, y] = chart.position[i];
            ASSERT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(chart.velocity[i].second)) << i;
            EXPECT_GE(x, lastX - 1e-9) << i;
            lastX = x;
            if (x >= x3 && x < x4 - 1e-9)
                ++inside;
        }
        // One point per 0.1 mm of material over the constant-speed time.
        const size_t run = l.d > 0 ? size_t(l.d / (l.ns * l.g) * shear.lineSpeed * (1000.0 / 60.0) * 10.0) : 0;
        EXPECT_EQ(inside, 51 + run + 50);  // the second ramp's last point lands on key point 4 itself
        // The return starts at rest at Y3 and stops at 0, the run at minus the return speed.
        const auto start = std::find(chart.position.begin(), chart.position.end(), shearcam::ChartPoint{x3, l.y3});
        ASSERT_NE(start, chart.position.end());
        const size_t s = size_t(start - chart.position.begin());
        EXPECT_DOUBLE_EQ(chart.velocity[s].second, 0.0);
        if (l.d > 0) {
            // Sample s + 60 lies past the 51-point first ramp and inside the run; 2.5 m/s is 150
            // in the chart's m/min, negative on the way back.
            EXPECT_DOUBLE_EQ(chart.velocity[s + 60].second, -150.0);  // 2.5 m/s
        }
        // The return's last sample lands on key point 4, back at position 0.
        EXPECT_NEAR(chart.position[s + 51 + 50 + run].first, x4, 1e-9);
        EXPECT_NEAR(chart.position[s + 51 + 50 + run].second, 0.0, 1e-9);
        // After the return the chart resumes the cam and ends at the 3500 mm cut length.
        EXPECT_DOUBLE_EQ(chart.position.back().first, 3500);
    }
}

TEST(ChasingShearCam, Feasibility)
{
    const DriveTrain train;
    ChasingShear noSpeedNoLength = Carriage(0);
    noSpeedNoLength.lineSpeed = 0;
    ChasingShear stopped = Returning(2000, 5000);
    stopped.returnSpeed = 0;
    ChasingShear stoppedNoLine = stopped;
    stoppedNoLine.lineSpeed = 0;
    ChasingShear longCut = Carriage(3000);
    longCut.cutTime = 600;  // Ls 600 > p T 500
    // A return speed of 0 makes the return endless, which is reported as needing a longer cut.
    // With no line speed as well, or with neither line speed nor cut length, nothing can be
    // computed and the verdict is Undefined.
    const struct {
        const char* name;
        ChasingShear shear;
        ChasingCheck expected;
    } rows[] = {
        {"cut length equal to Ls", Carriage(100), ChasingCheck::Feasible},
        {"cut length below Ls", Carriage(99.999), ChasingCheck::CutShorterThanSync},
        {"cut time beyond the allowed synchronous run", longCut, ChasingCheck::StrokeTooShortForCut},
        {"return needs more", Returning(2000, 3000), ChasingCheck::ReturnNeedsLongerCut},
        {"return speed 0: an endless return", stopped, ChasingCheck::ReturnNeedsLongerCut},
        {"return speed 0 and no line speed", stoppedNoLine, ChasingCheck::Undefined},
        {"no line speed and no cut length", noSpeedNoLength, ChasingCheck::Undefined},
    };
    for (const auto& row : rows)
        EXPECT_EQ(shearcam::Check(row.shear, train).check, row.expected) << row.name;
    // The default train (lead 50 mm, gear 1:1) gives 20. Lead 10 with gear 3:2 gives 150, which is
    // 7.5 times as much: 5 for a fifth of the lead times 1.5 for the gear.
    EXPECT_EQ(shearcam::VelocityScale(DriveTrain{}), 20.0);
    EXPECT_EQ(shearcam::VelocityScale(DriveTrain{10.0, 3.0, 2.0}), 150.0);
}

// Every input of both shears at 0, at a value that is no number and at plus
// and minus infinity: a setting is refused, or its chart and speed scale are
// finite throughout; an input that is not a finite number is always refused.
TEST(ShearCamChecks, NoInputGivesACamThatIsNotFinite)
{
    const double values[] = {0.0, std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    // An empty chart counts as not finite, so a feasible setting must also draw at least one
    // point.
    const auto finite = [](const shearcam::ChartCurves& chart) {
        for (const auto* curve : {&chart.position, &chart.velocity})
            for (const auto& [x, y] : *curve)
                if (!std::isfinite(x) || !std::isfinite(y))
                    return false;
        return !chart.position.empty();
    };

    const struct {
        const char* name;
        // Pointers to members let one loop overwrite each double input of a copy of the base
        // setting.
        double FlyingShear::*input;
    } flyingInputs[] = {{"circumference", &FlyingShear::circumference}, {"order length", &FlyingShear::orderLength},
                        {"synchronous zone", &FlyingShear::syncAngle},   {"line speed", &FlyingShear::lineSpeed},
                        {"waiting position", &FlyingShear::waitAngle}};
    for (const FlyingShear& base : {Cutter(500), Cutter(1000)}) {
        for (double value : values) {
            // value is captured by reference and is the input under test. A non-finite value must
            // never be Feasible, and a Feasible answer must give a finite chart and velocity
            // scale.
            const auto expectSafe = [&](const FlyingShear& shear, double numerator, double denominator, const char* name) {
                SCOPED_TRACE(testing::Message() << "flying " << name << " = " << value << ", order " << base.orderLength);
                const FlyingCheck check = shearcam::Check(shear, numerator, denominator);
                if (!std::isfinite(value)) {
                    EXPECT_NE(check, FlyingCheck::Feasible);
                }
                if (check == FlyingCheck::Feasible) {
                    EXPECT_TRUE(finite(shearcam::Chart(shear)));
                    EXPECT_TRUE(std::isfinite(shearcam::VelocityScale(shear, numerator, denominator)));
                }
            };
            for (const auto& input : flyingInputs) {
                FlyingShear shear = base;
                shear.*input.input = value;
                expectSafe(shear, 1, 1, input.name);
            }
            // The gear ratio is not a field of FlyingShear, so it goes straight to Check and
            // VelocityScale.
            expectSafe(base, value, 1, "gear numerator");
            expectSafe(base, 1, value, "gear denominator");
        }
        // knives is unsigned and cannot hold non-finite values, so only zero is tried.
        FlyingShear noKnives = base;
        noKnives.knives = 0;
        EXPECT_NE(shearcam::Check(noKnives), FlyingCheck::Feasible);
    }

    const struct {
        const char* name;
        double ChasingShear::*input;
    } chasingInputs[] = {{"cut time", &ChasingShear::cutTime},       {"stroke", &ChasingShear::stroke},
                         {"synchronous share", &ChasingShear::syncRatio}, {"line speed", &ChasingShear::lineSpeed},
                         {"cut length", &ChasingShear::cutLength},   {"switch factor", &ChasingShear::switchCoef}};
    const struct {
        const char* name;
        double DriveTrain::*input;
    } trainInputs[] = {{"lead", &DriveTrain::lead}, {"numerator", &DriveTrain::numerator},
                       {"denominator", &DriveTrain::denominator}};
    // The bases cover short and long material, with and without the high-speed return, in both
    // return shapes.
    for (const ChasingShear& base : {Carriage(2000), Carriage(3000), Returning(2000, 3320), Returning(1000, 2000)}) {
        const auto expectSafe = [&](const ChasingShear& shear, const DriveTrain& train, const char* name, double value) {
            SCOPED_TRACE(testing::Message() << "chasing " << name << " = " << value << ", cut " << base.cutLength
                                            << (base.returnMode == 1 ? " with the return" : ""));
            const shearcam::ChasingVerdict verdict = shearcam::Check(shear, train);
            if (!std::isfinite(value)) {
                EXPECT_NE(verdict.check, ChasingCheck::Feasible);
            }
            if (verdict.check == ChasingCheck::Feasible) {
                EXPECT_TRUE(finite(shearcam::Chart(shear, train)));
                EXPECT_TRUE(std::isfinite(shearcam::VelocityScale(train)));
            }
        };
        for (double value : values) {
            for (const auto& input : chasingInputs) {
                ChasingShear shear = base;
                shear.*input.input = value;
                // Shear inputs are varied with a default train, and train inputs with the
                // unchanged base shear.
                expectSafe(shear, DriveTrain{}, input.name, value);
            }
            for (const auto& input : trainInputs) {
                DriveTrain train;
                train.*input.input = value;
                expectSafe(base, train, input.name, value);
            }
        }
        // returnSpeed and returnRamp are ints, so only zero applies. Passing 0 as the value keeps
        // the non-finite rule out of play.
        for (int ChasingShear::*input : {&ChasingShear::returnSpeed, &ChasingShear::returnRamp}) {
            ChasingShear shear = base;
            shear.*input = 0;
            expectSafe(shear, DriveTrain{}, input == &ChasingShear::returnSpeed ? "return speed" : "return ramp", 0);
        }
    }
}

// The high-speed return with a gear denominator (H1503) of 0: the carriage
// travel per turn is infinite, the distances of the return are not numbers.
TEST(ShearCamChecks, AGearDenominatorOfZeroGivesNoReturnCam)
{
    // A zero denominator makes the chasing check Undefined with or without the return, and the
    // flying check Undefined as a gear argument; the same cutter with a 3:1 gear stays feasible.
    EXPECT_EQ(shearcam::Check(Returning(2000, 3320), DriveTrain{50, 1, 0}).check, ChasingCheck::Undefined);
    EXPECT_EQ(shearcam::Check(Carriage(3000), DriveTrain{50, 1, 0}).check, ChasingCheck::Undefined);
    EXPECT_EQ(shearcam::Check(Cutter(1000), 1, 0), FlyingCheck::Undefined);
    EXPECT_EQ(shearcam::Check(Cutter(1000), 3, 1), FlyingCheck::Feasible);
}

// Settings drawn from the parameters' ranges: whatever passes the check gives
// a chart that is finite, runs forward over the whole cut and ends where the
// next cut begins.
TEST(ShearCamProperties, EveryFeasibleSettingGivesADrawableChart)
{
    const std::uint32_t seed = TestSeed(20240605);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (VELMORA_TEST_SEED replays it)");
    // All draws come from one generator in a fixed order, so adding or reordering a draw changes
    // every later run for a given seed.
    std::mt19937 random(seed);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const auto checkChart = [](const shearcam::ChartCurves& chart, double length, const char* what, int run) {
        ASSERT_FALSE(chart.position.empty()) << what << " run " << run;
        // lastX starts at 0, so no sample may lie before 0 beyond the tolerance; the front is then
        // required to be exactly 0.
        double lastX = 0;
        for (size_t i = 0; i < chart.position.size(); ++i) {
            const auto [x, y] = chart.position[i];
            ASSERT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(chart.velocity[i].second))
                << what << " run " << run << " point " << i;
            ASSERT_GE(x, lastX - 1e-6) << what << " run " << run << " point " << i;
            lastX = x;
        }
        EXPECT_EQ(chart.position.front().first, 0.0) << what << " run " << run;
        // The last sample must land on the cut or order length, where the next cut begins.
        EXPECT_NEAR(chart.position.back().first, length, 1e-9) << what << " run " << run;
    };
    int flyingDrawn = 0;
    int chasingDrawn = 0;
    for (int run = 0; run < 300; ++run) {
        FlyingShear f;
        // About one run in four has no circumference, and the knives include 0, so the Undefined
        // and Infeasible paths are also exercised.
        f.circumference = integer(0, 3) == 0 ? 0 : uniform(1, 3000);
        f.knives = unsigned(integer(0, 8));
        f.syncAngle = uniform(0, 360);
        f.waitAngle = uniform(0, 360);
        f.orderLength = uniform(0, 6000);
        f.lineSpeed = uniform(0, 300);
        if (shearcam::Check(f) == FlyingCheck::Feasible) {
            ++flyingDrawn;
            checkChart(shearcam::Chart(f), f.orderLength, "flying", run);
        }
        ChasingShear c;
        c.cutTime = integer(0, 500);
        // The stroke starts above 0, and the synchronous share runs from 0.01 to 1 in hundredths.
        c.stroke = uniform(0.001, 3000);
        c.syncRatio = integer(1, 100) * 0.01;
        c.lineSpeed = uniform(0, 300);
        c.cutLength = uniform(0, 20000);
        c.switchCoef = integer(0, 200);
        c.useCutTime = integer(0, 1) == 0;
        c.returnMode = integer(0, 1);
        c.returnSpeed = integer(0, 6000);
        c.returnRamp = integer(0, 1000);
        // Lead runs from 1 to 100 mm and the gear terms from 1 to 5, so the train never has a zero
        // denominator.
        const DriveTrain train{uniform(1, 100), double(integer(1, 5)), double(integer(1, 5))};
        if (shearcam::Check(c, train).check == ChasingCheck::Feasible) {
            ++chasingDrawn;
            checkChart(shearcam::Chart(c, train), c.cutLength, "chasing", run);
        }
    }
    // Enough of both kinds pass to mean something.
    EXPECT_GT(flyingDrawn, 20);
    EXPECT_GT(chasingDrawn, 20);
}

}  // namespace
