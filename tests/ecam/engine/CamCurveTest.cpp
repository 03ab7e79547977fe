// Known answers of the cam engine: segment sampling, the quintic's boundary
// values and the editing operations with the slope rule they keep.
#include "ecam/engine/CamCurve.h"

#include <gmock/gmock.h>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr double kEps = 1e-9;

CamKeyPoint Pt(double x, double y, double slope, int type)
{
    return {x, y, slope, type};
}

std::vector<double> SampleXs(const CCamCurve& curve)
{
    std::vector<double> xs;
    for (const CamSample& s : curve.Samples())
        xs.push_back(s.position.first);
    return xs;
}

std::vector<double> KeyXs(const CCamCurve& curve)
{
    std::vector<double> xs;
    for (const CamSample& s : curve.Samples())
        if (s.isKeyPoint)
            xs.push_back(s.position.first);
    return xs;
}

std::vector<double> PointXs(const CCamCurve& curve)
{
    std::vector<double> xs;
    for (const CamKeyPoint& p : curve.Points())
        xs.push_back(p.x);
    return xs;
}

TEST(CamSegment, QuinticBetweenMatchingSlopesIsTheStraightLine)
{
    CCamCurve curve;
    curve.Reset(Pt(0, 0, 5, kCamQuintic), Pt(20, 100, 5, kCamQuintic));
    const auto& samples = curve.Samples();
    ASSERT_EQ(samples.size(), 21u);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(samples[i].position.first, double(i));
        EXPECT_NEAR(samples[i].position.second, 5.0 * double(i), kEps);
        EXPECT_NEAR(samples[i].velocity.second, 5.0, kEps);
        EXPECT_NEAR(samples[i].acceleration.second, 0.0, kEps);
        EXPECT_EQ(samples[i].isKeyPoint, (i == 0 || i == 20) ? 1 : 0);
    }
}

TEST(CamSegment, RestToRestQuinticMidpoint)
{
    CCamCurve curve;
    curve.Reset(Pt(0, 0, 0, kCamQuintic), Pt(10, 10, 0, kCamQuintic));
    const auto& samples = curve.Samples();
    ASSERT_EQ(samples.size(), 11u);
    EXPECT_NEAR(samples[5].position.second, 5.0, kEps);
    EXPECT_NEAR(samples[5].velocity.second, 1.875, kEps);
    EXPECT_EQ(samples.front().velocity.second, 0.0);
    EXPECT_EQ(samples.back().velocity.second, 0.0);
    EXPECT_EQ(samples.front().acceleration.second, 0.0);
    // All three x values of a sample are the same.
    for (const CamSample& s : samples) {
        EXPECT_EQ(s.position.first, s.velocity.first);
        EXPECT_EQ(s.position.first, s.acceleration.first);
    }
}

// Interior samples of quintics against f, f' and f'' worked by hand from the
// coefficients c3 = 10 p1 - 6 s0 - 4 s1, c4 = -15 p1 + 8 s0 + 7 s1,
// c5 = 6 p1 - 3 (s0 + s1) (p1 the rise over D, no end curvature):
// position y0 + D f(u), velocity f'(u), acceleration f''(u), u = (x - x0) / D.
TEST(CamSegment, InteriorSamplesAreTheQuinticWorkedByHand)
{
    const struct {
        const char* name;
        CamKeyPoint p0, p1;
        double x, position, velocity, acceleration;
    } rows[] = {
        // D 10, rise 1, rest to rest: c3 10, c4 -15, c5 6.
        {"rest to rest at u 0.2", Pt(0, 0, 0, kCamQuintic), Pt(10, 10, 0, kCamQuintic), 2, 0.5792, 0.768, 5.76},
        {"rest to rest at u 0.8", Pt(0, 0, 0, kCamQuintic), Pt(10, 10, 0, kCamQuintic), 8, 9.4208, 0.768, -5.76},
        // D 20, rise 0.5, slope 2 to 0: c1 2, c3 -7, c4 8.5, c5 -3.
        {"slope 2 to rest at u 0.25", Pt(0, 0, 2, kCamQuintic), Pt(20, 10, 0, kCamQuintic), 5, 8.41796875, 1.16015625,
         -5.0625},
        // The same shape moved to x0 = 100, y0 = -40: only the position shifts.
        {"shifted", Pt(100, -40, 2, kCamQuintic), Pt(120, -30, 0, kCamQuintic), 105, -31.58203125, 1.16015625, -5.0625},
    };
    for (const auto& row : rows) {
        CCamCurve curve;
        curve.Reset(row.p0, row.p1);
        const auto& samples = curve.Samples();
        const auto at = std::find_if(samples.begin(), samples.end(),
                                     [&](const CamSample& s) { return s.position.first == row.x; });
        ASSERT_NE(at, samples.end()) << row.name;
        EXPECT_NEAR(at->position.second, row.position, 1e-9) << row.name;
        EXPECT_NEAR(at->velocity.second, row.velocity, 1e-9) << row.name;
        EXPECT_NEAR(at->acceleration.second, row.acceleration, 1e-9) << row.name;
        EXPECT_EQ(at->isKeyPoint, 0) << row.name;
    }
}

// Position, slope and curvature at both ends, over segments of several shapes.
TEST(CamSegment, QuinticMeetsItsBoundaryValues)
{
    const struct {
        CamKeyPoint p0, p1;
    } cases[] = {
        {Pt(0, 0, 0, 1), Pt(10, 10, 0, 1)},
        {Pt(-5, 3, 2.5, 1), Pt(7, -40, -1.25, 1)},
        {Pt(100, 1000, -3, 1), Pt(100.5, 1001, 40, 1)},
        {Pt(0, 0, 0, 1), Pt(1e6, 2e5, 0.1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p1.x);
        const CCamSegment segment(c.p0, c.p1);
        const QuinticBoundary b = segment.GetQuinticBoundary();
        EXPECT_EQ(b.p0, 0.0);
        EXPECT_EQ(b.a0, 0.0);
        EXPECT_EQ(b.a1, 0.0);
        double pos = 0, vel = 0, acc = 0;
        const double tol = 1e-9 * (1.0 + std::fabs(c.p1.y) + std::fabs(c.p0.y));
        segment.EvaluateQuintic(c.p0.x, &pos, &vel, &acc);
        EXPECT_NEAR(pos, c.p0.y, tol);
        EXPECT_NEAR(vel, c.p0.slope, 1e-9);
        EXPECT_NEAR(acc, 0.0, 1e-9);
        segment.EvaluateQuintic(c.p1.x, &pos, &vel, &acc);
        EXPECT_NEAR(pos, c.p1.y, tol);
        EXPECT_NEAR(vel, c.p1.slope, 1e-7);
        EXPECT_NEAR(acc, 0.0, 1e-7);
    }
}

TEST(CamSegment, LineUsesTheSlopeAndInterceptOfItsPoints)
{
    const CCamSegment line(Pt(2, 1, 0, kCamLinear), Pt(6, 9, 0, kCamLinear));
    EXPECT_DOUBLE_EQ(line.GetSlope(), 2.0);
    EXPECT_DOUBLE_EQ(line.GetIntercept(), -3.0);
    std::vector<CamSample> out;
    line.Sample(out, 1.0);
    ASSERT_EQ(out.size(), 5u);  // 2 (key), 3, 4, 5, 6 (key)
    EXPECT_DOUBLE_EQ(out[1].position.second, 3.0);
    EXPECT_DOUBLE_EQ(out[1].velocity.second, 2.0);
    EXPECT_EQ(out[1].acceleration.second, 0.0);
    // Key samples carry the stored slope, not the line's.
    EXPECT_EQ(out.front().velocity.second, 0.0);
}

TEST(CamSegment, StepThatCannotAdvanceGivesOnlyKeySamples)
{
    std::vector<CamSample> out;
    for (double step : {0.0, -1.0, std::nan("")}) {
        CCamSegment(Pt(0, 0, 0, kCamQuintic), Pt(10, 1, 0, 0)).Sample(out, step);
        EXPECT_EQ(out.size(), 2u) << step;
    }
    // Far from zero one unit no longer moves x: the loop must still end.
    CCamSegment(Pt(1e17, 0, 0, kCamLinear), Pt(1e17 + 1e3, 1, 0, 0)).Sample(out, 1.0);
    EXPECT_LE(out.size(), 3u);
}

TEST(CamCurve, StepGrowsWithTheSpan)
{
    const struct {
        double span, step;
    } rows[] = {{0, 1}, {999, 1}, {1000, 1}, {1999, 1}, {2000, 2}, {5000, 5}, {20000, 20}};
    for (const auto& row : rows)
        EXPECT_EQ(CCamCurve::StepForSpan(row.span), row.step) << row.span;
}

TEST(CamCurve, LongSpanSamplesQuinticAndLineAtTheStep)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 0, kCamQuintic), Pt(100, 10, 0, kCamQuintic), Pt(20000, 10, 0, kCamQuintic)});
    std::vector<double> xs = SampleXs(curve);
    xs.resize(6);
    EXPECT_THAT(xs, ElementsAre(0, 20, 40, 60, 80, 100));

    curve.SetPoints({Pt(0, 0, 0, kCamLinear), Pt(100, 10, 0, kCamQuintic), Pt(20000, 10, 0, kCamQuintic)});
    xs = SampleXs(curve);
    xs.resize(7);
    EXPECT_THAT(xs, ElementsAre(0, 1, 21, 41, 61, 81, 100));
}

TEST(CamCurve, ShortSegmentsGiveOnlyTheirKeySamples)
{
    CCamCurve curve;
    // A quintic shorter than the step (20) and a line shorter than one unit.
    curve.SetPoints({Pt(0, 0, 0, kCamQuintic), Pt(15, 1, 0, kCamLinear), Pt(15.5, 2, 0, kCamQuintic),
                     Pt(20000, 3, 0, kCamQuintic)});
    std::vector<double> xs = SampleXs(curve);
    xs.resize(3);
    EXPECT_THAT(xs, ElementsAre(0, 15, 15.5));
}

TEST(CamCurve, EveryKeyPointIsSampledOnce)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 0, 1), Pt(10, 5, 0, 0), Pt(20, 5, 0, 1), Pt(30, 0, 0, 1)});
    EXPECT_THAT(KeyXs(curve), ElementsAre(0, 10, 20, 30));
    EXPECT_EQ(curve.Samples().size(), 31u);
}

TEST(CamCurve, EmptyAndSinglePointProfiles)
{
    CCamCurve curve;
    curve.SetPoints({});
    EXPECT_TRUE(curve.Samples().empty());
    curve.SetPoints({Pt(4, 2, 1, 1)});
    ASSERT_EQ(curve.Samples().size(), 1u);
    EXPECT_EQ(curve.Samples()[0].position, std::make_pair(4.0, 2.0));
    EXPECT_EQ(curve.Samples()[0].isKeyPoint, 1);
}

TEST(CamCurve, PointsOutOfOrderKeepTheirOrder)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 0, 1), Pt(30, 1, 0, 1), Pt(10, 2, 0, 0), Pt(40, 0, 0, 1)});
    EXPECT_THAT(PointXs(curve), ElementsAre(0, 30, 10, 40));
    // 0..30 sampled, 30..10 runs backwards: key samples only, 10..40 sampled.
    EXPECT_EQ(curve.Samples().size(), 30u + 1u + 30u + 1u);
    EXPECT_THAT(KeyXs(curve), ElementsAre(0, 30, 10, 40));
}

TEST(CamCurve, OutOfOrderPointsCannotAskForUnboundedSamples)
{
    // First and last point coincide, but one segment runs a billion units out:
    // the step follows the whole extent, not only last minus first.
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 0, 0), Pt(1e9, 1, 0, 0), Pt(0, 0, 0, 0)});
    EXPECT_LT(curve.Samples().size(), 3000u);
}

TEST(CamCurve, FindsPointsWithinOneThousandth)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 0, 1), Pt(12.3456, 5, 0, 1), Pt(100, 0, 0, 1)});
    curve.MovePoint(12.346, 12.3456, 7);  // the three-decimal text of the table
    EXPECT_EQ(curve.Points()[1].y, 7);
    curve.MovePoint(12.3476, 12.3456, 9);  // 0.002 away: no point
    EXPECT_EQ(curve.Points()[1].y, 7);
}

// Points a thousandth apart: every operation takes the point nearest the
// position it is given, never a neighbour that also lies within 0.001
// (1.001 - 1.000 computes just under 0.001).
TEST(CamCurve, FindsTheNearestPointWhenNeighboursLieWithinOneThousandth)
{
    const std::vector<CamKeyPoint> cam = {Pt(0, 0, 0, kCamQuintic), Pt(1.000, 10, 0, kCamQuintic),
                                          Pt(1.001, 20, 0, kCamQuintic), Pt(1.003, 30, 0, kCamQuintic),
                                          Pt(5, 0, 0, kCamQuintic)};
    CCamCurve curve;
    curve.SetPoints(cam);
    EXPECT_TRUE(curve.MovePoint(1.001, 1.002, 21));
    EXPECT_THAT(PointXs(curve), ElementsAre(0, 1.000, 1.002, 1.003, 5));
    EXPECT_EQ(curve.Points()[1].y, 10);
    EXPECT_EQ(curve.Points()[2].y, 21);

    curve.SetPoints(cam);
    EXPECT_TRUE(curve.SetSlope(1.001, 4));
    EXPECT_EQ(curve.Points()[1].slope, 0);
    EXPECT_EQ(curve.Points()[2].slope, 4);

    curve.SetPoints(cam);
    curve.SetType(1.001, kCamLinear);
    EXPECT_EQ(curve.Points()[1].type, kCamQuintic);
    EXPECT_EQ(curve.Points()[2].type, kCamLinear);

    curve.SetPoints(cam);
    curve.DeletePoint(1.001);
    EXPECT_THAT(PointXs(curve), ElementsAre(0, 1.000, 1.003, 5));
}

// A position that is not a number or infinite has no place on the master
// axis (a NaN poisons the sampling step): the engine refuses it and keeps
// the cam and its samples as they were.
TEST(CamCurve, RefusesPositionsThatAreNotFinite)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const std::vector<CamKeyPoint> cam = {Pt(0, 0, 0, kCamQuintic), Pt(10, 10, 0, kCamLinear),
                                          Pt(20, 0, 0, kCamQuintic)};
    const struct {
        const char* name;
        std::function<bool(CCamCurve&)> edit;
    } rows[] = {
        {"move to a NaN master", [=](CCamCurve& c) { return c.MovePoint(10, nan, 5); }},
        {"move to an infinite slave", [=](CCamCurve& c) { return c.MovePoint(10, 12, -inf); }},
        {"insert at NaN", [=](CCamCurve& c) { return c.InsertPoint(Pt(nan, 0, 0, kCamQuintic), true); }},
        {"insert an infinite slave", [=](CCamCurve& c) { return c.InsertPoint(Pt(5, inf, 0, kCamQuintic), true); }},
        {"infinite slope", [=](CCamCurve& c) { return c.SetSlope(0, inf); }},
        {"NaN slope", [=](CCamCurve& c) { return c.SetSlope(10, nan); }},
        // A finite slope whose line would carry the next point beyond the doubles.
        {"slope that moves the next point off the axis", [](CCamCurve& c) { return c.SetSlope(10, 1e308); }},
        {"points with a NaN master",
         [=](CCamCurve& c) { return c.SetPoints({Pt(nan, 0, 0, 1), Pt(0, 0, 0, 1), Pt(1e15, 0, 0, 1)}); }},
        {"reset to an infinite end", [=](CCamCurve& c) { return c.Reset(Pt(0, 0, 0, 1), Pt(inf, 0, 0, 1)); }},
    };
    for (const auto& row : rows) {
        CCamCurve curve;
        curve.SetPoints(cam);
        const std::vector<CamSample> samples = curve.Samples();
        EXPECT_FALSE(row.edit(curve)) << row.name;
        EXPECT_EQ(curve.Points(), cam) << row.name;
        EXPECT_EQ(curve.Samples().size(), samples.size()) << row.name;
    }

    // Scaling to a master length by a factor too large for a position: refused.
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 0, kCamQuintic), Pt(1e-310, 5, 0, kCamQuintic)});
    EXPECT_EQ(SetMasterLength(curve, 1000), MasterLengthChange::Refused);
    EXPECT_THAT(PointXs(curve), ElementsAre(0, 1e-310));
}

// --- editing operations --------------------------------------------------------------

TEST(CamCurveEdit, InsertAtOrBeyondTheLastPointInsertsNothing)
{
    CCamCurve curve;
    curve.Reset(Pt(0, 0, 0, 1), Pt(100, 0, 0, 1));
    curve.InsertPoint(Pt(100, 5, 0, 1), true);
    curve.InsertPoint(Pt(150, 5, 0, 1), true);
    EXPECT_THAT(PointXs(curve), ElementsAre(0, 100));
}

TEST(CamCurveEdit, InsertAtAnExistingPositionGoesAfterIt)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 0, 1), Pt(50, 1, 0, 1), Pt(100, 0, 0, 1)});
    curve.InsertPoint(Pt(50, 2, 0, 1), false);
    ASSERT_EQ(curve.PointCount(), 4u);
    EXPECT_EQ(curve.Points()[1].y, 1);
    EXPECT_EQ(curve.Points()[2].y, 2);
}

TEST(CamCurveEdit, InsertAfterALineSplitsTheLine)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 1, kCamLinear), Pt(100, 100, 0, kCamQuintic)});
    curve.InsertPoint(Pt(50, 80, 0, kCamQuintic), true);  // as the curve editor adds a point
    const auto p = curve.Points();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].type, kCamLinear);
    EXPECT_DOUBLE_EQ(p[0].slope, 80.0 / 50.0);
    EXPECT_DOUBLE_EQ(p[1].slope, 20.0 / 50.0);
    EXPECT_DOUBLE_EQ(p[2].slope, 20.0 / 50.0);  // the quintic after the line starts with its slope
}

TEST(CamCurveEdit, InsertWithoutAdjustAfterALineKeepsAQuintic)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 1, kCamLinear), Pt(100, 100, 0, kCamQuintic)});
    curve.InsertPoint(Pt(50, 80, 3, kCamQuintic), false);
    const auto p = curve.Points();
    EXPECT_EQ(p[1].type, kCamQuintic);
    EXPECT_DOUBLE_EQ(p[1].slope, 1.6);
}

// Only after a line does an inserted point take part in the slope rule: at
// the front, or after a quintic point, it goes in as it is and moves no slope.
TEST(CamCurveEdit, InsertAtTheFrontOrAfterAQuinticTakesThePointAsItIs)
{
    const struct {
        const char* name;
        std::vector<CamKeyPoint> cam;
        CamKeyPoint inserted;
        std::vector<CamKeyPoint> expected;
    } rows[] = {
        {"after a quintic",
         {Pt(0, 0, 0, kCamQuintic), Pt(100, 100, 0, kCamQuintic)},
         Pt(50, 20, 0.3, kCamLinear),
         {Pt(0, 0, 0, kCamQuintic), Pt(50, 20, 0.3, kCamLinear), Pt(100, 100, 0, kCamQuintic)}},
        {"at the front",
         {Pt(10, 0, 0, kCamQuintic), Pt(100, 100, 0, kCamQuintic)},
         Pt(0, 5, 0.7, kCamLinear),
         {Pt(0, 5, 0.7, kCamLinear), Pt(10, 0, 0, kCamQuintic), Pt(100, 100, 0, kCamQuintic)}},
        {"at the front of a line",
         {Pt(10, 0, 2, kCamLinear), Pt(100, 180, 0, kCamQuintic)},
         Pt(0, 5, 0.7, kCamQuintic),
         {Pt(0, 5, 0.7, kCamQuintic), Pt(10, 0, 2, kCamLinear), Pt(100, 180, 0, kCamQuintic)}},
    };
    for (const auto& row : rows) {
        CCamCurve curve;
        curve.SetPoints(row.cam);
        curve.InsertPoint(row.inserted, true);
        EXPECT_EQ(curve.Points(), row.expected) << row.name;
    }
}

TEST(CamCurveEdit, DeleteJoinsTheNeighboursWithTheLine)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 2, kCamLinear), Pt(10, 20, 0, kCamLinear), Pt(20, 10, 0, kCamQuintic)});
    curve.DeletePoint(10.0004);
    const auto p = curve.Points();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_DOUBLE_EQ(p[0].slope, 0.5);
    EXPECT_DOUBLE_EQ(p[1].slope, 0.5);
    curve.DeletePoint(55);  // no point there
    EXPECT_EQ(curve.PointCount(), 2u);
}

TEST(CamCurveEdit, MoveFollowsTheLinesOnBothSides)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 1, kCamLinear), Pt(10, 10, 1, kCamLinear), Pt(20, 20, 1, kCamQuintic),
                     Pt(30, 0, 0, kCamQuintic)});
    curve.MovePoint(10, 12, 0);
    const auto p = curve.Points();
    EXPECT_DOUBLE_EQ(p[1].x, 12);
    EXPECT_DOUBLE_EQ(p[0].slope, 0.0);
    EXPECT_DOUBLE_EQ(p[1].slope, 20.0 / 8.0);
    EXPECT_DOUBLE_EQ(p[2].slope, 20.0 / 8.0);
}

TEST(CamCurveEdit, SlopeAtTheLastPointMovesItOntoTheLine)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 1, kCamQuintic), Pt(10, 10, 1, kCamLinear), Pt(20, 20, 1, kCamQuintic)});
    curve.SetSlope(20, -0.5);
    const auto p = curve.Points();
    EXPECT_DOUBLE_EQ(p[2].slope, -0.5);
    EXPECT_DOUBLE_EQ(p[1].slope, -0.5);
    EXPECT_DOUBLE_EQ(p[2].y, 5.0);
}

TEST(CamCurveEdit, SlopeOfALinearPointMovesTheNextPoint)
{
    // An inner linear point followed by a line: the next point moves and the
    // line after it follows.
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 0, kCamQuintic), Pt(10, 10, 0, kCamLinear), Pt(20, 10, 1, kCamLinear),
                     Pt(30, 30, 0, kCamQuintic)});
    curve.SetSlope(10, 2);
    const auto p = curve.Points();
    EXPECT_DOUBLE_EQ(p[1].slope, 2);
    EXPECT_DOUBLE_EQ(p[2].y, 30);
    EXPECT_DOUBLE_EQ(p[2].slope, 0);  // its line to (30, 30) is now flat
    EXPECT_DOUBLE_EQ(p[3].slope, 0);
}

TEST(CamCurveEdit, SlopeOfAQuinticAfterALineMovesItOntoTheLine)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 1, kCamLinear), Pt(10, 10, 1, kCamQuintic), Pt(20, 0, 0, kCamQuintic)});
    curve.SetSlope(10, 3);
    const auto p = curve.Points();
    EXPECT_DOUBLE_EQ(p[0].slope, 3);
    EXPECT_DOUBLE_EQ(p[1].y, 30);
}

TEST(CamCurveEdit, SlopeOfTheFirstLinearPointMovesOnlyTheNextPoint)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 1, kCamLinear), Pt(10, 10, 0, kCamLinear), Pt(20, 0, 0, kCamQuintic)});
    curve.SetSlope(0, 0.5);
    const auto p = curve.Points();
    EXPECT_DOUBLE_EQ(p[0].slope, 0.5);
    // The next point moves onto the line and takes its slope; nothing further changes.
    EXPECT_DOUBLE_EQ(p[1].y, 5);
    EXPECT_DOUBLE_EQ(p[1].slope, 0.5);
    EXPECT_DOUBLE_EQ(p[2].slope, 0);
    EXPECT_DOUBLE_EQ(p[2].y, 0);
}

TEST(CamCurveEdit, SetTypeLinearTakesTheLineSlope)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 0, kCamQuintic), Pt(10, 10, 0, kCamQuintic), Pt(20, 0, 0, kCamQuintic)});
    curve.SetType(10, kCamLinear);
    const auto p = curve.Points();
    EXPECT_EQ(p[1].type, kCamLinear);
    EXPECT_DOUBLE_EQ(p[1].slope, -1);
    EXPECT_DOUBLE_EQ(p[2].slope, -1);
}

TEST(CamCurveEdit, SetTypeQuinticChangesNoSlope)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 1, kCamLinear), Pt(10, 10, -1, kCamLinear), Pt(20, 0, 0, kCamQuintic)});
    curve.SetType(10, kCamQuintic);
    const auto p = curve.Points();
    EXPECT_EQ(p[1].type, kCamQuintic);
    EXPECT_DOUBLE_EQ(p[1].slope, -1);  // its old line's slope, not the line arriving from (0, 0)
    EXPECT_DOUBLE_EQ(p[0].slope, 1);
    EXPECT_DOUBLE_EQ(p[2].slope, 0);
}

TEST(CamCurve, FirstPointWhoseMasterPositionDoesNotIncrease)
{
    const struct {
        std::vector<double> xs;
        int expected;
    } rows[] = {
        {{}, -1}, {{0}, -1}, {{0, 100, 200}, -1}, {{0, 200, 100}, 2}, {{0, 100, 100}, 2}, {{5, 0}, 1}, {{0, std::nan("")}, 1},
    };
    for (const auto& row : rows) {
        std::vector<CamKeyPoint> points;
        for (double x : row.xs)
            points.push_back(Pt(x, 0, 0, kCamQuintic));
        EXPECT_EQ(FirstPointNotIncreasing(points), row.expected) << ::testing::PrintToString(row.xs);
    }
}

TEST(MasterLength, ScalesEveryPositionAndPutsTheLastExactly)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 0, 1), Pt(300, 5, 0.5, 0), Pt(1000, 0, 0, 1)});
    EXPECT_EQ(SetMasterLength(curve, 2000), MasterLengthChange::Changed);
    EXPECT_THAT(PointXs(curve), ElementsAre(0, 600, 2000));
    EXPECT_EQ(curve.Points()[1].slope, 0.5);  // slopes stay
    EXPECT_EQ(curve.Points()[1].y, 5);
    EXPECT_EQ(SetMasterLength(curve, 2000), MasterLengthChange::Unchanged);
    EXPECT_EQ(SetMasterLength(curve, 3.0 / 7.0), MasterLengthChange::Changed);
    EXPECT_EQ(curve.Points().back().x, 3.0 / 7.0);
}

TEST(MasterLength, EmptyProfileBecomesTwoRestPoints)
{
    CCamCurve curve;
    EXPECT_EQ(SetMasterLength(curve, 1000), MasterLengthChange::Changed);
    EXPECT_THAT(curve.Points(), ElementsAre(Pt(0, 0, 0, kCamQuintic), Pt(1000, 0, 0, kCamQuintic)));
}

TEST(MasterLength, LastPointAtZeroIsRefused)
{
    CCamCurve curve;
    curve.SetPoints({Pt(0, 0, 0, 1), Pt(0, 5, 0, 1)});
    EXPECT_EQ(SetMasterLength(curve, 500), MasterLengthChange::Refused);
    EXPECT_THAT(PointXs(curve), ElementsAre(0, 0));
    for (const CamSample& s : curve.Samples())
        EXPECT_FALSE(std::isnan(s.position.first));
}

}  // namespace
