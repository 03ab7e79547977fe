#include "ecam/engine/CamCurve.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Above this span the step grows so that a profile keeps 1000 to 2000
// interior samples however long its master axis.
constexpr double kUnitStepSpan = 1000.0;
constexpr double kSamplesPerSpan = 0.001;
// A line's first interior sample lies one master unit after its start, whatever the step.
constexpr double kLineFirstOffset = 1.0;
constexpr double kSameLengthTolerance = 1e-6;

CamSample KeySample(const CamKeyPoint& p)
{
    CamSample s;
    s.position = {p.x, p.y};
    s.velocity = {p.x, p.slope};
    s.acceleration = {p.x, 0.0};
    s.isKeyPoint = 1;
    return s;
}

CamSample InnerSample(double x, double position, double velocity, double acceleration)
{
    CamSample s;
    s.position = {x, position};
    s.velocity = {x, velocity};
    s.acceleration = {x, acceleration};
    s.isKeyPoint = 0;
    return s;
}

double LineSlope(const CamKeyPoint& from, const CamKeyPoint& to)
{
    return (to.y - from.y) / (to.x - from.x);
}

bool HasFinitePosition(const CamKeyPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

// --- CCamSegment -------------------------------------------------------------------

CCamSegment::CCamSegment(const CamKeyPoint& start, const CamKeyPoint& end)
    : m_P0(start), m_P1(end)
{
}

double CCamSegment::GetSlope() const
{
    return LineSlope(m_P0, m_P1);
}

double CCamSegment::GetIntercept() const
{
    return m_P0.y - GetSlope() * m_P0.x;
}

QuinticBoundary CCamSegment::GetQuinticBoundary() const
{
    const double d = m_P1.x - m_P0.x;
    QuinticBoundary b;
    b.p0 = 0.0;
    b.p1 = (m_P1.y - m_P0.y) / d;
    b.s0 = m_P0.slope;
    b.s1 = m_P1.slope;
    b.a0 = 0.0;
    b.a1 = 0.0;
    return b;
}

void CCamSegment::GetQuinticCoefficients(double c[6]) const
{
    const QuinticBoundary b = GetQuinticBoundary();
    const double rise = b.p1 - b.p0;
    c[0] = b.p0;
    c[1] = b.s0;
    c[2] = b.a0 / 2.0;
    c[3] = 10.0 * rise - 6.0 * b.s0 - 4.0 * b.s1 - 1.5 * b.a0 + 0.5 * b.a1;
    c[4] = -15.0 * rise + 8.0 * b.s0 + 7.0 * b.s1 + 1.5 * b.a0 - b.a1;
    c[5] = 6.0 * rise - 3.0 * (b.s0 + b.s1) - 0.5 * b.a0 + 0.5 * b.a1;
}

void CCamSegment::EvaluateQuintic(double x, double* position, double* velocity, double* acceleration) const
{
    double c[6];
    GetQuinticCoefficients(c);
    const double d = m_P1.x - m_P0.x;
    const double u = (x - m_P0.x) / d;
    const double u2 = std::pow(u, 2), u3 = std::pow(u, 3), u4 = std::pow(u, 4), u5 = std::pow(u, 5);
    const double f = c[0] + c[1] * u + c[2] * u2 + c[3] * u3 + c[4] * u4 + c[5] * u5;
    // f is in units of D and u in units of D, so f' is already dy/dx; f'' is
    // kept unscaled (D * d2y/dx2), as the acceleration curve shows it.
    *position = m_P0.y + d * f;
    *velocity = c[1] + 2.0 * c[2] * u + 3.0 * c[3] * u2 + 4.0 * c[4] * u3 + 5.0 * c[5] * u4;
    *acceleration = 2.0 * c[2] + 6.0 * c[3] * u + 12.0 * c[4] * u2 + 20.0 * c[5] * u3;
}

void CCamSegment::Sample(std::vector<CamSample>& out, double step) const
{
    out.clear();
    out.push_back(KeySample(m_P0));
    const double x1 = m_P1.x;
    // A step of 0, a negative or NaN one, or one too small to move x would
    // never reach the end.
    const bool canStep = step > 0.0;
    if (m_P0.type == kCamQuintic) {
        for (double x = m_P0.x + step; canStep && x < x1; x += step) {
            double position = 0.0, velocity = 0.0, acceleration = 0.0;
            EvaluateQuintic(x, &position, &velocity, &acceleration);
            out.push_back(InnerSample(x, position, velocity, acceleration));
            if (x + step == x)
                break;
        }
    } else {
        const double m = GetSlope();
        const double b = GetIntercept();
        for (double x = m_P0.x + kLineFirstOffset; canStep && x < x1; x += step) {
            out.push_back(InnerSample(x, m * x + b, m, 0.0));
            if (x + step == x)
                break;
        }
    }
    out.push_back(KeySample(m_P1));
}

// --- CCamCurve ---------------------------------------------------------------------

double CCamCurve::StepForSpan(double span)
{
    if (span > kUnitStepSpan)
        return std::max(1.0, std::floor(span * kSamplesPerSpan));
    return 1.0;
}

CCamCurve::Iter CCamCurve::Find(double x)
{
    // The nearest, not the first within the tolerance: points a thousandth
    // apart are each found by their own position.
    Iter found = m_points.end();
    double nearest = kFindTolerance;
    for (Iter it = m_points.begin(); it != m_points.end(); ++it) {
        const double distance = std::fabs(it->x - x);
        if (distance < nearest) {
            nearest = distance;
            found = it;
        }
    }
    return found;
}

template <class Edit>
bool CCamCurve::KeepFinite(Edit edit)
{
    const std::list<CamKeyPoint> before = m_points;
    if (!edit())
        return false;
    if (std::all_of(m_points.begin(), m_points.end(), HasFinitePosition))
        return true;
    m_points = before;
    return false;
}

void CCamCurve::FollowLine(Iter point)
{
    const Iter next = std::next(point);
    if (next == m_points.end() || point->type != kCamLinear)
        return;
    point->slope = LineSlope(*point, *next);
    if (next->type == kCamQuintic)
        next->slope = point->slope;
}

bool CCamCurve::Reset(const CamKeyPoint& first, const CamKeyPoint& second)
{
    if (!HasFinitePosition(first) || !HasFinitePosition(second))
        return false;
    m_points.clear();
    m_samples.clear();
    m_points.push_back(first);
    m_points.push_back(second);
    Recompute();
    return true;
}

bool CCamCurve::InsertPoint(CamKeyPoint point, bool adjustType)
{
    const Iter next = std::find_if(m_points.begin(), m_points.end(),
                                   [&point](const CamKeyPoint& p) { return p.x > point.x; });
    if (next == m_points.end() || !HasFinitePosition(point)) {
        Recompute();
        return false;
    }
    // At the front, or after a quintic, the point goes in as it is.
    const bool afterLine = next != m_points.begin() && std::prev(next)->type == kCamLinear;
    if (afterLine) {
        CamKeyPoint& prev = *std::prev(next);
        if (adjustType)
            point.type = kCamLinear;
        prev.slope = LineSlope(prev, point);
        if (point.type == kCamQuintic)
            point.slope = prev.slope;
    }
    const Iter inserted = m_points.insert(next, point);
    if (afterLine)
        FollowLine(inserted);  // a new line's slope, handed on to a quintic after it
    Recompute();
    return true;
}

void CCamCurve::DeletePoint(double x)
{
    const Iter k = Find(x);
    if (k == m_points.end()) {
        Recompute();
        return;
    }
    const bool hasPrev = k != m_points.begin();
    const Iter prev = hasPrev ? std::prev(k) : m_points.end();
    m_points.erase(k);
    if (hasPrev)
        FollowLine(prev);  // the line now runs to the point after the deleted one
    Recompute();
}

bool CCamCurve::MovePoint(double x, double newX, double newY)
{
    const Iter k = Find(x);
    if (k == m_points.end() || !std::isfinite(newX) || !std::isfinite(newY)) {
        Recompute();
        return false;
    }
    k->x = newX;
    k->y = newY;
    if (k != m_points.begin())
        FollowLine(std::prev(k));
    FollowLine(k);
    Recompute();
    return true;
}

bool CCamCurve::SetSlope(double x, double slope)
{
    // A slope moves the points joined to it by a line: one so steep that such
    // a point leaves the finite numbers is refused with the slope.
    const bool changed = std::isfinite(slope) && KeepFinite([&] { return ApplySlope(x, slope); });
    Recompute();
    return changed;
}

bool CCamCurve::ApplySlope(double x, double slope)
{
    const Iter k = Find(x);
    if (k == m_points.end())
        return false;
    const Iter last = std::prev(m_points.end());
    const Iter first = m_points.begin();
    // A linear point's slope is its line's: the next point moves vertically to
    // keep it; at an inner point the line after that one (when linear) follows
    // the move, at the first point nothing further changes.
    const auto steerLine = [this, slope](Iter point, bool followNext) {
        const Iter next = std::next(point);
        if (point->type != kCamLinear || next == m_points.end())
            return;
        next->slope = slope;
        next->y = point->y + slope * (next->x - point->x);
        if (followNext)
            FollowLine(next);
    };
    k->slope = slope;
    if (k == last) {
        if (last != first) {
            const Iter prev = std::prev(last);
            if (prev->type == kCamLinear) {
                prev->slope = slope;
                last->y = prev->y + slope * (last->x - prev->x);
            }
        }
    } else if (k == first) {
        steerLine(first, false);
    } else {
        steerLine(k, true);
        if (k->type == kCamQuintic) {
            const Iter prev = std::prev(k);
            if (prev->type == kCamLinear) {
                // The line arriving here takes the slope: this point moves to stay on it.
                prev->slope = slope;
                k->y = prev->y + slope * (k->x - prev->x);
            }
        }
    }
    return true;
}

void CCamCurve::SetType(double x, int type)
{
    const Iter k = Find(x);
    if (k == m_points.end()) {
        Recompute();
        return;
    }
    if (k->type == type)
        return;
    k->type = type;
    if (type == kCamLinear)
        FollowLine(k);  // the point takes its line's slope; nothing else changes
    Recompute();
}

bool CCamCurve::SetPoints(const std::vector<CamKeyPoint>& points)
{
    if (!std::all_of(points.begin(), points.end(), HasFinitePosition))
        return false;
    m_points.assign(points.begin(), points.end());
    m_samples.clear();
    Recompute();
    return true;
}

void CCamCurve::GetPoints(std::vector<CamKeyPoint>& out) const
{
    out.assign(m_points.begin(), m_points.end());
}

std::vector<CamKeyPoint> CCamCurve::Points() const
{
    return {m_points.begin(), m_points.end()};
}

void CCamCurve::GetSamples(std::vector<CamSample>& out) const
{
    out = m_samples;
}

void CCamCurve::Recompute()
{
    m_samples.clear();
    if (m_points.empty())
        return;
    // The span of the whole master axis sets the step. Points out of master
    // order (a file, a drive table) are measured by their extremes, so a
    // segment running far out and back cannot ask for billions of samples.
    const auto [lo, hi] = std::minmax_element(m_points.begin(), m_points.end(),
                                              [](const CamKeyPoint& a, const CamKeyPoint& b) { return a.x < b.x; });
    const double step = StepForSpan(hi->x - lo->x);
    std::vector<CamSample> segment;
    for (auto it = m_points.begin(), next = std::next(it); next != m_points.end(); ++it, ++next) {
        CCamSegment(*it, *next).Sample(segment, step);
        m_samples.insert(m_samples.end(), segment.begin(), std::prev(segment.end()));
    }
    m_samples.push_back(KeySample(m_points.back()));
}

int FirstPointNotIncreasing(const std::vector<CamKeyPoint>& points)
{
    for (size_t i = 1; i < points.size(); ++i)
        if (!(points[i].x > points[i - 1].x))
            return int(i);
    return -1;
}

MasterLengthChange SetMasterLength(CCamCurve& curve, double length)
{
    std::vector<CamKeyPoint> points;
    curve.GetPoints(points);
    if (points.empty())
        return curve.Reset({0.0, 0.0, 0.0, kCamQuintic}, {length, 0.0, 0.0, kCamQuintic}) ? MasterLengthChange::Changed
                                                                                             : MasterLengthChange::Refused;
    const double lastX = points.back().x;
    if (std::fabs(length - lastX) < kSameLengthTolerance)
        return MasterLengthChange::Unchanged;
    if (lastX == 0.0 || !std::isfinite(lastX))
        return MasterLengthChange::Refused;
    const double factor = length / lastX;
    for (CamKeyPoint& p : points)
        p.x *= factor;
    points.back().x = length;  // exactly, whatever the rounding of the factor
    // A factor too large for a position (a last point a hair from 0) is refused, not stored.
    return curve.SetPoints(points) ? MasterLengthChange::Changed : MasterLengthChange::Refused;
}
