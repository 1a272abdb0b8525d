#pragma once
// Plan curves of the kernel: lines, circles, arcs, the curve segment of an outline (line, arc or
// full circle), a segment walked by distance, sectors, rectangles and planes.
#include "nexcore/ge_point.h"

#include "platform/host/dbid.h"

#include <utility>

class AcDbCircle;
class AcDbCurve;
struct resbuf;
class QVGePoly2D;

/// A straight segment (or, for side tests, the infinite line through it).
class QVGeLine {
public:
    QVGeLine() = default;
    QVGeLine(const TADSGePoint3d& start, const TADSGePoint3d& end) : sp_(start), ep_(end) {}
    /// The line from `point` in direction `angle` (plan radians), with unit length.
    QVGeLine(const TADSGePoint3d& point, double angle);

    void SetPoints(const TADSGePoint3d& start, const TADSGePoint3d& end) { sp_ = start; ep_ = end; }
    /// Flag 1: the line reaches beyond its points both ways, so that QVGeCurveSegment::Intersection
    /// finds crossings anywhere on it; 0 (the default): it ends at its points.
    void SetLineFlag(int flag) { flag_ = flag; }
    int GetLineFlag() const { return flag_; }
    const TADSGePoint3d& StartPoint() const { return sp_; }
    const TADSGePoint3d& EndPoint() const { return ep_; }
    double GetLength() const { return sp_.Distance(ep_); }
    /// Unit direction from start to end (zero for a degenerate line).
    AcGeVector3d Direction() const;
    /// Plan angle from start to end.
    double Angle() const;
    /// Side of `point` seen along the line in plan: 1 left, -1 right, 0 within VskGeLib::_DIST_SNAP
    /// of the infinite line.
    int OnWhichSide(const TADSGePoint3d& point) const;
    /// Foot of the perpendicular from `point` on the infinite line.
    TADSGePoint3d NearPoint(const TADSGePoint3d& point) const;
    /// Points common to the infinite line and the circle (plan): 0, 1 (tangent) or 2, in p1, p2
    /// ordered along the line.
    int Intersection(const class QVGeCircle& circle, TADSGePoint3d& p1, TADSGePoint3d& p2) const;
    /// The crossing of the two infinite lines in plan; false when parallel.
    bool Intersection(const QVGeLine& other, TADSGePoint3d& at) const;
    /// Swaps the start and end points.
    void Reverse() { std::swap(sp_, ep_); }
    /// Puts both points at the height `z`.
    void SetElevation(double z) { sp_.z = ep_.z = z; }
    /// Adds the line to model space as a host line on the layer `layer`, made when missing; null
    /// or empty: the current layer. Its id, or the null id when the drawing refuses the line.
    AcDbObjectId Make(const wchar_t* layer = nullptr) const;

private:
    TADSGePoint3d sp_, ep_;
    int flag_ = 0;
};

class QVGeCircle {
public:
    QVGeCircle() = default;
    QVGeCircle(const TADSGePoint3d& center, double radius) : center_(center), radius_(radius) {}
    /// The circle of a host circle entity (its centre and radius; plan circles only).
    explicit QVGeCircle(const AcDbCircle* circle);
    const TADSGePoint3d& GetCenterPt() const { return center_; }
    double GetRadius() const { return radius_; }
    void SetCenterPt(const TADSGePoint3d& c) { center_ = c; }
    void SetRadius(double r) { radius_ = r; }
    /// The closed outline of the circle: two half arcs.
    void AsPoly2D(QVGePoly2D& out) const;

protected:
    TADSGePoint3d center_;
    double radius_ = 0;
};

/// An arc running counter-clockwise from the start angle to the end angle.
class QVGeArc : public QVGeCircle {
public:
    QVGeArc() = default;
    QVGeArc(const TADSGePoint3d& center, double radius, double start_angle, double end_angle)
        : QVGeCircle(center, radius), start_(start_angle), end_(end_angle) {}
    double GetStartAngle() const { return start_; }
    double GetEndAngle() const { return end_; }
    /// Counter-clockwise sweep from start to end, in (0, 2pi].
    double IncludedAngle() const;
    /// The arc through three points, running counter-clockwise: from `first` to `last` through
    /// `middle` when the three turn left, else from `last` to `first` (the same arc run the
    /// other way). False, the arc untouched, when the points are collinear or two coincide.
    bool SetFrom3Points(const TADSGePoint3d& first, const TADSGePoint3d& middle, const TADSGePoint3d& last);
    TADSGePoint3d StartPoint() const;
    TADSGePoint3d EndPoint() const;

private:
    double start_ = 0, end_ = 0;
};

/// One segment of an outline: a line (arc value 0), an arc from start to end with the signed
/// included angle (positive counter-clockwise), or a full circle.
class QVGeCurveSegment {
public:
    enum Kind { kLine = 0, kArc = 1, kCircle = 2 };

    QVGeCurveSegment() = default;
    /// From start to end with the included angle `arc` (0 straight); `visible` is kept for drawing.
    QVGeCurveSegment(const TADSGePoint3d& start, const TADSGePoint3d& end, double arc = 0, int visible = 1);
    QVGeCurveSegment(const QVGeCircle& circle) { *this = circle; }  // NOLINT: a circle is a segment
    QVGeCurveSegment& operator=(const QVGeCircle& circle);
    virtual ~QVGeCurveSegment() = default;

    /// Kind test: 0 line, 1 arc, 2 full circle.
    bool Is(int kind) const { return kind_ == kind; }
    int GetKind() const { return kind_; }
    const TADSGePoint3d& StartPoint() const { return sp_; }
    const TADSGePoint3d& EndPoint() const { return ep_; }
    /// Signed included angle (0 for a line, 2pi for a circle).
    double GetArcAngle() const { return arc_; }
    /// tan(included angle / 4).
    double GetBulge() const;
    int IsVisible() const { return visible_; }
    /// The arc counter-clockwise (a clockwise arc gives its mirror run: from the end point's angle).
    void GetArc(QVGeArc& arc) const;
    void GetCircle(QVGeCircle& circle) const;
    /// Centre and radius of an arc or circle (the midpoint and half length for a line).
    TADSGePoint3d Center() const;
    double Radius() const;
    /// Unit direction of a line from start to end.
    AcGeVector3d Direction() const;
    double GetLength() const;
    TADSGePoint3d MidPoint() const;
    /// The point at fraction t (0..1) of the path from start to end.
    TADSGePoint3d PointAt(double t) const;
    /// Unit tangent at the start (at_end false) or end, in the run direction.
    AcGeVector3d Tangent(bool at_end) const;
    void SetElevation(double z);
    void Reverse();
    /// Side code of `point` (plan): 1 left of the run, -1 right, 0 on the curve (within _DIST_SNAP).
    /// For arcs, left means inside the circle of a counter-clockwise arc.
    int OnWhichSide1(const TADSGePoint3d& point) const;
    /// Points lying both on this segment and on `line` (0, 1 or 2), in p1 then p2; the line ends at
    /// its points unless its line flag is 1.
    int Intersection(const QVGeLine& line, TADSGePoint3d& p1, TADSGePoint3d& p2) const;
    /// Points common to this segment and `other`, both bounded (plan, tolerance _DIST_SNAP): 0, 1
    /// or 2, in p1 then p2 (p2 = p1 for one), at this segment's height. Segments that overlap along
    /// a stretch (collinear lines, arcs of one circle) have no single crossing and give 0.
    int Intersection(const QVGeCurveSegment& other, TADSGePoint3d& p1, TADSGePoint3d& p2) const;
    /// The foot of the perpendicular from `point` on the segment's line (a line) or circle (an arc
    /// or circle), in plan and at the segment's height there. The foot may lie beyond the ends:
    /// PtOnCurveSegment tells. RTNORM, or RTERROR when there is no foot: a point at the centre of
    /// an arc or circle (within g_distZero), or a line without length.
    int ProjectToMe(const TADSGePoint3d& point, TADSGePoint3d& foot) const;
    /// Signed plan distance of `point` from the segment's line or circle: positive on the left of
    /// the run (side 1; inside a counter-clockwise arc), negative on the right (side 0). A line
    /// without length gives the distance to its start point.
    double GetDist2Me(const TADSGePoint3d& point) const;
    /// The side of `point` in the numbering of walls: 0 when GetDist2Me is negative (right of the
    /// run), else 1.
    int OnWhichSide(const TADSGePoint3d& point) const;
    /// Where `point` lies against the segment in plan: 5 on it, its ends included, within
    /// `tolerance` (VskGeLib::_DIST_SNAP when <= 0); 0 off it.
    int HitTest2d(const TADSGePoint3d& point, double tolerance = 0) const;
    /// Moves the segment `distance` to the left of its run (negative: to the right), in plan: a
    /// line parallel, an arc or circle onto the concentric circle, keeping its included angle.
    /// False, the segment untouched, when an arc or circle would shrink to nothing or turn inside
    /// out, or for a line without length.
    bool Offset(double distance);
    /// The closed outline of a circle, or the segment as an open two-node outline.
    void AsPoly2D(QVGePoly2D& out) const;
    /// Nodes approximating the run, the end point included, the start point not, with chords
    /// deviating at most `deviation` (VskGeLib::g_nCirDeviation when <= 0).
    void Tessellate(TADSGePointList& out, double deviation = 0) const;
    /// Same kind, run and end points (within VskGeLib::g_distZero in plan and height).
    bool operator==(const QVGeCurveSegment& other) const;
    /// `count` points (at least 2) evenly along the run, start and end included, as a chain of
    /// RTPOINT result buffers for a fence selection; the caller frees it with acutRelRb.
    resbuf* AsFence(int count = 20) const;
    /// A new host curve of the segment (a lightweight polyline, with its bulge for an arc) the
    /// caller owns; null for a segment without length.
    AcDbCurve* AsAcDbCurve() const;

protected:
    int kind_ = kLine;
    TADSGePoint3d sp_, ep_;
    double arc_ = 0;
    TADSGePoint3d center_;   // arcs and circles
    double radius_ = 0;
    int visible_ = 1;
};

/// A curve segment walked by distance from its start.
class QVGeDirectionCurve : public QVGeCurveSegment {
public:
    QVGeDirectionCurve() = default;
    QVGeDirectionCurve(const QVGeCurveSegment& s) : QVGeCurveSegment(s) {}  // NOLINT
    /// From `start` to `end` with the included angle `arc` (0 straight, positive counter-
    /// clockwise). With `flag` 1 the curve always runs counter-clockwise: a negative angle gives
    /// the same arc run from `end` to `start`.
    QVGeDirectionCurve(const TADSGePoint3d& start, const TADSGePoint3d& end, double arc, int flag);
    /// Moves the end points; an arc keeps its circle and direction, so its included angle follows.
    void SetPoints(const TADSGePoint3d& start, const TADSGePoint3d& end);
    /// Distance along the curve from its start to the projection of `point` (on_curve non-zero:
    /// clamped to the curve).
    double PathDistance(const TADSGePoint3d& point, int on_curve = 1) const;
    /// The point at `distance` along the curve from its start.
    TADSGePoint3d Polar(double distance) const;
    /// The same point, with `direction` the plan angle (radians, in [0, 2pi)) of the run there: the
    /// tangent of an arc, the line's own direction.
    TADSGePoint3d Polar(double distance, double& direction) const;
    /// The chord of a stretch `length` long on the curve: `length` itself on a line.
    double GetChordLength(double length) const;
    /// The point of the curve nearest to `point`.
    TADSGePoint3d NearPoint(const TADSGePoint3d& point) const;
    /// Angle of the normal on the right of the run at `distance` along the curve (outward for a
    /// counter-clockwise outline); not brought into [0, 2pi).
    double OrthoDirection(double distance) const;
};

/// The circular sector running counter-clockwise from the start angle to the end angle.
class QVGeSector {
public:
    QVGeSector(double start_angle, double end_angle) : start_(start_angle), end_(end_angle) {}
    /// 0 outside, 1 on a bounding ray (within VskGeLib::g_angleZero), 3 strictly inside.
    int AngleFlag(double angle) const;

private:
    double start_, end_;
};

/// An axis-parallel rectangle (plan).
class QVGeRectAngle {
public:
    /// Where the point of the sized constructor sits on the rectangle.
    enum Anchor { kCenter, kCorner };
    /// From two opposite corners.
    QVGeRectAngle(const TADSGePoint3d& a, const TADSGePoint3d& b);
    /// `width` along x and `height` along y about `point`: with kCenter the point is the centre;
    /// with kCorner it is the corner the sizes run from (negative sizes run towards -x or -y).
    QVGeRectAngle(const TADSGePoint3d& point, double width, double height, Anchor anchor = kCenter);
    TADSGePoint3d GetUpLeft() const { return {min_.x, max_.y, min_.z}; }
    TADSGePoint3d GetUpRight() const { return {max_.x, max_.y, min_.z}; }
    TADSGePoint3d GetLowLeft() const { return min_; }
    TADSGePoint3d GetLowRight() const { return {max_.x, min_.y, min_.z}; }
    /// Where `point` lies in plan: 3 strictly inside, 1 on the border (within
    /// VskGeLib::_DIST_SNAP of it), 0 outside.
    int operator&(const TADSGePoint3d& point) const;
    double Height() const { return max_.y - min_.y; }
    double Width() const { return max_.x - min_.x; }
    /// Closed counter-clockwise outline from the lower left corner.
    void AsPoly2D(QVGePoly2D& out) const;
    /// Adds the rectangle to model space as a closed lightweight polyline on `layer` (see
    /// QVGePoly2D::Make; `flag` is passed on). The id, or null.
    AcDbObjectId Make(const wchar_t* layer = nullptr, int flag = 1) const;

private:
    TADSGePoint3d min_, max_;
};

/// The plane a·x + b·y + c·z + d = 0; default z = 0.
class QVGePlane {
public:
    QVGePlane() = default;
    QVGePlane(double a, double b, double c, double d) : a_(a), b_(b), c_(c), d_(d) {}
    void SetParaA(double v) { a_ = v; }
    void SetParaB(double v) { b_ = v; }
    void SetParaC(double v) { c_ = v; }
    void SetParaD(double v) { d_ = v; }
    double GetParaA() const { return a_; }
    double GetParaB() const { return b_; }
    double GetParaC() const { return c_; }
    double GetParaD() const { return d_; }
    /// a·x + b·y + c·z + d: signed distance times |(a, b, c)|.
    double Evaluate(const TADSGePoint3d& p) const { return a_ * p.x + b_ * p.y + c_ * p.z + d_; }

private:
    double a_ = 0, b_ = 0, c_ = 1, d_ = 0;
};
