#pragma once
#include <cstddef>
#include <list>
#include <utility>
#include <vector>

// The cam engine: a profile of key points on the master axis, joined by
// straight or quintic segments, sampled into slave position, velocity and
// acceleration curves. No window, no file, no drive access; every cam view
// and designer computes its curves through it.
//
// Units: x in master units, y in slave units, slope in slave units per master
// unit (dy/dx).

// The kind of the segment that starts at a key point. Every value other than
// kCamQuintic is sampled as a line.
enum : int { kCamLinear = 0, kCamQuintic = 1 };

struct CamKeyPoint {
    double x = 0.0;      // master position
    double y = 0.0;      // slave position
    double slope = 0.0;  // slave velocity per master unit at the point
    int type = kCamLinear;  // segment that starts here (the last point's type governs nothing)

    bool operator==(const CamKeyPoint&) const = default;
};

// One sample of the computed curves: three plot points sharing one x.
struct CamSample {
    std::pair<double, double> position;      // (x, slave position)
    std::pair<double, double> velocity;      // (x, dy/dx)
    std::pair<double, double> acceleration;  // (x, f''(u)): D times d2y/dx2 on a quintic, 0 on a line
    unsigned char isKeyPoint = 0;            // 1 at a key point
};

// The six boundary values of a segment normalised to the unit interval.
struct QuinticBoundary {
    double p0 = 0.0, p1 = 0.0;  // positions (in units of D = x1 - x0)
    double s0 = 0.0, s1 = 0.0;  // slopes
    double a0 = 0.0, a1 = 0.0;  // curvatures: zero at both ends
};

// One segment between two neighbouring key points.
class CCamSegment {
public:
    CCamSegment(const CamKeyPoint& start, const CamKeyPoint& end);
    virtual ~CCamSegment() = default;

    // Slope of the straight line through both points, (y1 - y0) / (x1 - x0).
    // Infinite or NaN for a zero-length segment.
    double GetSlope() const;
    // y0 - GetSlope() * x0.
    double GetIntercept() const;
    QuinticBoundary GetQuinticBoundary() const;
    // The quintic's coefficients c0..c5 of f(u), u = (x - x0) / D.
    void GetQuinticCoefficients(double c[6]) const;

    // Slave position, velocity and acceleration of the quintic at master x
    // (no check that x lies inside the segment).
    void EvaluateQuintic(double x, double* position, double* velocity, double* acceleration) const;

    // Replaces out by the samples of the segment: the start key sample, the
    // interior samples (a quintic from x0 + step, a line from x0 + 1.0, then
    // every step while x < x1), the end key sample. Key samples carry the
    // stored slopes and an acceleration of 0. A step that is not positive or
    // that no longer advances x ends the interior samples.
    void Sample(std::vector<CamSample>& out, double step) const;

    const CamKeyPoint& Start() const { return m_P0; }
    const CamKeyPoint& End() const { return m_P1; }

private:
    CamKeyPoint m_P0;
    CamKeyPoint m_P1;
};

// A cam profile: key points in master order (the callers keep that order; the
// engine never sorts) and the samples rebuilt from them after every change.
//
// A point is found by master position: the point nearest to it among those
// whose x differs by less than kFindTolerance (the first in list order when
// two are as near), so a position shown with three decimals always finds its
// point and never a neighbour that lies closer than a thousandth. A position
// that finds no point leaves the points unchanged.
//
// Positions are finite: an operation that is given, or would make, a master
// or slave position that is infinite or not a number changes nothing and
// returns false (such a position has no place on the master axis and no
// sampling step reaches it).
//
// The editing operations keep one rule where each says so: a linear point's
// slope is the slope of its line to the next point, and a quintic point that
// follows a line starts with the line's slope. SetPoints takes the points as
// they are.
//
// Not thread-safe: the owner serialises the calls.
class CCamCurve {
public:
    static constexpr double kFindTolerance = 0.001;

    CCamCurve() = default;
    virtual ~CCamCurve() = default;

    // Two points, first then second.
    bool Reset(const CamKeyPoint& first, const CamKeyPoint& second);
    // Inserts before the first point whose x is greater (an equal x goes after
    // the existing ones); at or beyond the last point's x nothing is inserted.
    // After a line, adjustType makes the new point linear too and the slopes
    // around it follow the rule above; at the front or after a quintic the
    // point goes in as it is. True when the point went in.
    bool InsertPoint(CamKeyPoint point, bool adjustType);
    void DeletePoint(double x);
    // New coordinates for the point found at x; callers keep newX between the
    // neighbours' positions (the list is not re-sorted). True when a point moved.
    bool MovePoint(double x, double newX, double newY);
    // New slope for the point found at x. A neighbour joined by a line moves
    // vertically so that the line keeps the slope; after an inner point's line
    // the next line takes its new slope, after the first point's nothing else
    // changes. A slope that is not finite is refused. True when a point took it.
    bool SetSlope(double x, double slope);
    // New segment kind at the point found at x; a line takes its slope (and
    // hands it to a quintic after it), a quintic keeps its slope. The same
    // kind changes nothing (the samples are not even rebuilt).
    void SetType(double x, int type);
    // The points as given, in vector order, without sorting or slope
    // adjustment; false (and the old points kept) when a position is not finite.
    bool SetPoints(const std::vector<CamKeyPoint>& points);
    void GetPoints(std::vector<CamKeyPoint>& out) const;
    void GetSamples(std::vector<CamSample>& out) const;
    std::vector<CamKeyPoint> Points() const;
    const std::vector<CamSample>& Samples() const { return m_samples; }
    std::size_t PointCount() const { return m_points.size(); }

    // Rebuilds the samples from the points.
    void Recompute();

    // The sampling step of a profile whose master positions span `span`
    // units: 1.0 up to a span of 2000, floor(span / 1000) beyond.
    static double StepForSpan(double span);

private:
    using Iter = std::list<CamKeyPoint>::iterator;
    Iter Find(double x);
    // Runs an edit of the points; when it leaves a position that is not
    // finite, the points go back to what they were and the result is false.
    template <class Edit>
    bool KeepFinite(Edit edit);
    // SetSlope's change of the points, without the samples; false when x finds no point.
    bool ApplySlope(double x, double slope);
    // Makes a linear point's slope its line's slope and hands it on to a
    // quintic successor. No-op at the last point.
    void FollowLine(Iter point);

    std::list<CamKeyPoint> m_points;
    std::vector<CamSample> m_samples;
};

// The index of the first point whose master position does not lie beyond the
// one before it (equal counts), or -1 when the positions increase throughout.
// The drive's cam table and the cam file hold only increasing master positions.
int FirstPointNotIncreasing(const std::vector<CamKeyPoint>& points);

// The master length of a profile: the last point's x.
enum class MasterLengthChange {
    Changed,    // the points were scaled (or, without points, reset)
    Unchanged,  // already that length (within 1e-6)
    Refused,    // the last point stands at 0 (no factor scales it to the new length),
                // or the length or a scaled position is not a finite number
};

// Scales every point's x by length / last x, putting the last point at exactly
// `length`; y, slope and type stay. A profile without points becomes the two
// quintic points (0, 0) and (length, 0) with slope 0.
MasterLengthChange SetMasterLength(CCamCurve& curve, double length);
