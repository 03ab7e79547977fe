// Property tests of the cam engine: random profiles edited by random
// operations, as the curve editor and the point table drive them. After every
// operation the samples must be free of NaN, reach every key point, stay in
// master order and join without a jump in position. (The slope rule holds
// only where each operation applies it, so velocities may jump: the known
// answers of each operation check it.)
//
// The seed is fixed; VELMORA_TEST_SEED=<n> replays another run. A failure
// prints the seed and the operation that broke the property.
#include "ecam/engine/CamCurve.h"

#include "tests/support/TestSeed.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr unsigned kDefaultSeed = 20240519;
constexpr int kRuns = 60;
constexpr int kOpsPerRun = 80;
constexpr double kMinGap = 0.01;  // keeps neighbours apart: no zero-length segment

double RelTol(double a, double b)
{
    return 1e-7 * (1.0 + std::fabs(a) + std::fabs(b));
}

// Checks every property; returns an empty string or the first failure.
std::string CheckProfile(const CCamCurve& curve)
{
    std::ostringstream why;
    const std::vector<CamKeyPoint> points = curve.Points();
    const std::vector<CamSample>& samples = curve.Samples();

    size_t key = 0;
    double lastX = -INFINITY;
    for (size_t i = 0; i < samples.size(); ++i) {
        const CamSample& s = samples[i];
        for (double v : {s.position.first, s.position.second, s.velocity.second, s.acceleration.second})
            if (!std::isfinite(v)) {
                why << "sample " << i << " is not finite";
                return why.str();
            }
        if (s.position.first < lastX) {
            why << "sample " << i << " goes back in master position";
            return why.str();
        }
        lastX = s.position.first;
        if (s.isKeyPoint) {
            if (key >= points.size() || s.position.first != points[key].x || s.position.second != points[key].y
                || s.velocity.second != points[key].slope) {
                why << "key sample " << i << " does not stand at point " << key;
                return why.str();
            }
            ++key;
        }
    }
    if (key != points.size()) {
        why << key << " key samples for " << points.size() << " points";
        return why.str();
    }

    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const CamKeyPoint& p = points[i];
        const CamKeyPoint& n = points[i + 1];
        if (p.type != kCamQuintic)
            continue;  // a line runs through both its points by its construction
        double pos = 0, vel = 0, acc = 0;
        CCamSegment(p, n).EvaluateQuintic(n.x, &pos, &vel, &acc);
        if (std::fabs(pos - n.y) > RelTol(pos, n.y) * (1.0 + n.x - p.x)) {
            why << "quintic " << i << " ends at " << pos << ", not at " << n.y;
            return why.str();
        }
        if (std::fabs(vel - n.slope) > RelTol(vel, n.slope) * 10) {
            why << "quintic " << i << " arrives with velocity " << vel << ", not with the point's " << n.slope;
            return why.str();
        }
    }
    return {};
}

class Editor {
public:
    explicit Editor(unsigned seed) : m_rng(seed) {}

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }
    int Index(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    // One random edit; describes it in *what.
    void Step(CCamCurve& curve, std::string* what)
    {
        std::ostringstream text;
        text.precision(12);
        const std::vector<CamKeyPoint> p = curve.Points();
        const int n = int(p.size());
        const int last = n - 1;
        switch (Index(0, 5)) {
        case 0: {  // the curve editor's insert: quintic, slope 0, adjusted after a line
            const int gap = Index(0, last - 1);
            if (p[gap + 1].x - p[gap].x < 3 * kMinGap)
                break;
            const double x = Uniform(p[gap].x + kMinGap, p[gap + 1].x - kMinGap);
            const double y = Uniform(-500, 500);
            text << "InsertPoint(" << x << ", " << y << ", 0, quintic, adjust)";
            curve.InsertPoint({x, y, 0.0, kCamQuintic}, true);
            break;
        }
        case 1: {
            if (n <= 2)
                break;
            const int k = Index(1, last - 1);
            text << "DeletePoint(" << p[k].x << ")";
            curve.DeletePoint(p[k].x);
            break;
        }
        case 2: {  // a drag on the position curve or a typed master/slave position
            const int k = Index(1, last);
            double x = p[k].x;
            if (k < last && p[k + 1].x - p[k - 1].x > 3 * kMinGap)
                x = Uniform(p[k - 1].x + kMinGap, p[k + 1].x - kMinGap);
            const double y = Uniform(-500, 500);
            text << "MovePoint(" << p[k].x << ", " << x << ", " << y << ")";
            curve.MovePoint(p[k].x, x, y);
            break;
        }
        case 3: {
            const int k = Index(0, last);
            const double s = Uniform(-10, 10);
            text << "SetSlope(" << p[k].x << ", " << s << ")";
            curve.SetSlope(p[k].x, s);
            break;
        }
        default: {
            const int k = Index(0, last - 1);  // the last point's type has no editor
            const int t = Index(0, 1);
            text << "SetType(" << p[k].x << ", " << t << ")";
            curve.SetType(p[k].x, t);
            break;
        }
        }
        *what = text.str();
    }

private:
    std::mt19937 m_rng;
};

TEST(CamCurveProperties, EditsKeepTheProfileSmoothAndComplete)
{
    const unsigned seed = TestSeed(kDefaultSeed);
    SCOPED_TRACE("VELMORA_TEST_SEED=" + std::to_string(seed));
    Editor editor(seed);
    for (int run = 0; run < kRuns; ++run) {
        CCamCurve curve;
        const double length = editor.Uniform(10, 40000);
        curve.Reset({0, 0, 0, kCamQuintic}, {length, 0, 0, kCamQuintic});
        std::string history = "Reset(length " + std::to_string(length) + ")";
        for (int op = 0; op < kOpsPerRun; ++op) {
            std::string what;
            editor.Step(curve, &what);
            if (!what.empty())
                history += "\n  " + what;
            const std::string failure = CheckProfile(curve);
            ASSERT_TRUE(failure.empty()) << "run " << run << ", after:\n  " << history << "\n" << failure;
        }
    }
}

TEST(CamCurveProperties, QuinticsReachTheirEndsForRandomBoundaries)
{
    const unsigned seed = TestSeed(kDefaultSeed);
    SCOPED_TRACE("VELMORA_TEST_SEED=" + std::to_string(seed));
    Editor editor(seed);
    for (int i = 0; i < 500; ++i) {
        const double x0 = editor.Uniform(-1e4, 1e4);
        const CamKeyPoint p0{x0, editor.Uniform(-1e3, 1e3), editor.Uniform(-20, 20), kCamQuintic};
        const CamKeyPoint p1{x0 + editor.Uniform(0.01, 1e4), editor.Uniform(-1e3, 1e3), editor.Uniform(-20, 20),
                             kCamQuintic};
        const CCamSegment segment(p0, p1);
        double pos = 0, vel = 0, acc = 0;
        segment.EvaluateQuintic(p1.x, &pos, &vel, &acc);
        ASSERT_NEAR(pos, p1.y, 1e-6 * (1 + std::fabs(p1.y))) << "case " << i;
        ASSERT_NEAR(vel, p1.slope, 1e-6) << "case " << i;
        ASSERT_NEAR(acc, 0.0, 1e-5) << "case " << i;
        segment.EvaluateQuintic(p0.x, &pos, &vel, &acc);
        ASSERT_NEAR(pos, p0.y, 1e-9 * (1 + std::fabs(p0.y))) << "case " << i;
        ASSERT_NEAR(vel, p0.slope, 1e-12) << "case " << i;
        ASSERT_EQ(acc, 0.0) << "case " << i;
    }
}

}  // namespace
