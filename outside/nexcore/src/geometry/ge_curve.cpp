// Lines, circles, arcs, curve segments, sectors, rectangles.
#include "nexcore/ge_curve.h"

#include "ge_internal.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_poly.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbents.h"
#include "platform/host/resbuf.h"

#include <algorithm>
#include <memory>

using namespace nexcore::geo;

// --- QVGeLine ---------------------------------------------------------------------------------------

QVGeLine::QVGeLine(const TADSGePoint3d& point, double angle)
    : sp_(point), ep_(point.x + std::cos(angle), point.y + std::sin(angle), point.z) {}

// Divides by the plan-and-height length of the start-to-end vector, so a line whose ends coincide
// gives a zero vector instead of dividing by zero.
AcGeVector3d QVGeLine::Direction() const {
    AcGeVector3d d = (ep_ - sp_).asVector();
    double len = d.length();
    return len > 0 ? d / len : AcGeVector3d();
}

double QVGeLine::Angle() const { return plan_angle(sp_, ep_); }

// The cross product divided by the plan length is the signed perpendicular distance of the point
// from the infinite line. A point within _DIST_SNAP of the line, or any point when the line has
// zero plan length, gives 0.
int QVGeLine::OnWhichSide(const TADSGePoint3d& point) const {
    double len = plan_dist(sp_, ep_);
    if (len == 0) return 0;
    double c = cross2d(ep_.x - sp_.x, ep_.y - sp_.y, point.x - sp_.x, point.y - sp_.y) / len;
    if (std::fabs(c) <= VskGeLib::_DIST_SNAP) return 0;
    return c > 0 ? 1 : -1;
}

// The parameter t is not clamped, so the foot can lie beyond either end on the infinite line. A
// zero-length line returns its start point.
TADSGePoint3d QVGeLine::NearPoint(const TADSGePoint3d& point) const {
    AcGeVector3d d = (ep_ - sp_).asVector();
    double l2 = d.lengthSqrd();
    if (l2 == 0) return sp_;
    double t = (point - sp_).asVector().dotProduct(d) / l2;
    return sp_ + d * t;
}

// Solves |sp + t·d − centre|² = r² in plan as a·t² + b·t + c = 0 over the unbounded line, and
// interpolates z along the same t. Returns 0, 1 (p1 == p2) or 2 points.
int QVGeLine::Intersection(const QVGeCircle& circle, TADSGePoint3d& p1, TADSGePoint3d& p2) const {
    double dx = ep_.x - sp_.x, dy = ep_.y - sp_.y;
    double a = dx * dx + dy * dy;
    if (a == 0) return 0;
    const TADSGePoint3d& c = circle.GetCenterPt();
    double fx = sp_.x - c.x, fy = sp_.y - c.y;
    double b = 2 * (fx * dx + fy * dy);
    double r = circle.GetRadius();
    double disc = b * b - 4 * a * (fx * fx + fy * fy - r * r);
    // Foot of the perpendicular from the centre: tangent when it lies on the circle within tolerance.
    double tm = -b / (2 * a);
    // Example: line (0,1)→(1,1) and unit circle at the origin give dx=1, dy=0, a=1, fx=0, fy=1,
    // b=0 and tm=0. foot_dist is 1, so the tangent point (0,1) is returned.
    double foot_dist = std::hypot(fx + tm * dx, fy + tm * dy);
    auto at = [&](double t) { return TADSGePoint3d(sp_.x + t * dx, sp_.y + t * dy, sp_.z + t * (ep_.z - sp_.z)); };
    // The tangent test runs before the discriminant's sign, so a grazing line whose discriminant
    // rounds slightly negative still reports its one touching point.
    if (std::fabs(foot_dist - r) <= 1e-12 * std::max(1.0, r)) {
        p1 = p2 = at(tm);
        return 1;
    }
    if (disc < 0) return 0;
    double s = std::sqrt(disc);
    // With a > 0 and s ≥ 0, p1 has the smaller parameter, so it comes first when moving from sp_
    // towards ep_.
    p1 = at((-b - s) / (2 * a));
    p2 = at((-b + s) / (2 * a));
    return 2;
}

// Intersects both lines as unbounded, taking z from this line. Parallel means |cross| ≤ 1e-12
// times the product of the lengths, so the test does not depend on scale. A zero-length line never
// intersects. Example: this (0,0)→(2,0), other (1,−1)→(1,1): t = 0.5, giving (1,0).
bool QVGeLine::Intersection(const QVGeLine& other, TADSGePoint3d& at) const {
    double ax = ep_.x - sp_.x, ay = ep_.y - sp_.y;
    double bx = other.ep_.x - other.sp_.x, by = other.ep_.y - other.sp_.y;
    double den = cross2d(ax, ay, bx, by);
    double scale = std::hypot(ax, ay) * std::hypot(bx, by);
    if (scale == 0 || std::fabs(den) <= 1e-12 * scale) return false;
    double t = cross2d(other.sp_.x - sp_.x, other.sp_.y - sp_.y, bx, by) / den;
    at = TADSGePoint3d(sp_.x + t * ax, sp_.y + t * ay, sp_.z + t * (ep_.z - sp_.z));
    return true;
}

// --- QVGeCircle, QVGeArc ----------------------------------------------------------------------------

QVGeCircle::QVGeCircle(const AcDbCircle* circle) {
    // A null entity leaves centre and radius as they were before the call.
    if (circle) {
        center_ = circle->center();
        radius_ = circle->radius();
    }
}

void QVGeCircle::AsPoly2D(QVGePoly2D& out) const {
    out.Reset();
    out.SetFlag(1);
    // Both nodes sit on the horizontal diameter and carry pi, the per-node value that segments
    // pass as their sweep. The closed outline is therefore two half-turns about the centre.
    out.AppendNode({center_.x + radius_, center_.y, center_.z}, std::numbers::pi);
    out.AppendNode({center_.x - radius_, center_.y, center_.z}, std::numbers::pi);
}

// Equal start and end angles mean a full turn, not an empty arc. Example: start 3π/2, end π/2
// wraps to a sweep of π.
double QVGeArc::IncludedAngle() const {
    double s = wrap_2pi(end_ - start_);
    return s == 0 ? kTwoPi : s;
}

// Collinear or coincident points return false and leave the arc untouched. The 1e-300 floor keeps
// scale positive, and the negated comparison also rejects NaN. Example: (1,0), (0,1), (−1,0) give
// cross 2, centre (0,0), radius 1, start 0 and end π.
bool QVGeArc::SetFrom3Points(const TADSGePoint3d& first, const TADSGePoint3d& middle, const TADSGePoint3d& last) {
    const double ax = middle.x - first.x, ay = middle.y - first.y;
    const double bx = last.x - first.x, by = last.y - first.y;
    const double cross = ax * by - ay * bx;
    const double scale = std::max({std::hypot(ax, ay), std::hypot(bx, by), 1e-300});
    if (!(std::fabs(cross) > VskGeLib::g_distZero * scale)) return false;
    // The centre solves |c - first| = |c - middle| = |c - last| (taken from `first`).
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
    const double cx = (by * a2 - ay * b2) / (2 * cross), cy = (ax * b2 - bx * a2) / (2 * cross);
    center_ = TADSGePoint3d(first.x + cx, first.y + cy, first.z);
    radius_ = std::hypot(cx, cy);
    const double from = std::atan2(first.y - center_.y, first.x - center_.x);
    const double to = std::atan2(last.y - center_.y, last.x - center_.x);
    // When the points turn clockwise (cross < 0), the ends are swapped so that the sweep from
    // start_ to end_ runs counter-clockwise and still passes through the middle point.
    start_ = cross > 0 ? from : to;
    end_ = cross > 0 ? to : from;
    return true;
}

// The point uses the centre's z, so the arc is taken as flat at the centre's elevation.
TADSGePoint3d QVGeArc::StartPoint() const {
    return {center_.x + radius_ * std::cos(start_), center_.y + radius_ * std::sin(start_), center_.z};
}

TADSGePoint3d QVGeArc::EndPoint() const {
    return {center_.x + radius_ * std::cos(end_), center_.y + radius_ * std::sin(end_), center_.z};
}

// If the layer cannot be set up, the call returns a null id before anything is added, and the
// unique_ptr deletes the line. An empty or null layer name keeps the database default layer.
AcDbObjectId QVGeLine::Make(const wchar_t* layer) const {
    auto line = std::make_unique<AcDbLine>(sp_, ep_);
    AcDbDatabase* db = nexcore::current_database();
    line->setDatabaseDefaults(db);
    if (layer && *layer) {
        AcDbObjectId layer_id = InitLayer(layer, 1, db);
        if (layer_id.isNull()) return AcDbObjectId();
        line->setLayer(layer_id);
    }
    AcDbObjectId id = VskExport::AddToModelSpace(line.get(), /*close=*/1, db);
    if (!id.isNull()) line.release();   // the drawing owns it now
    return id;
}

// --- QVGeCurveSegment -------------------------------------------------------------------------------

QVGeCurveSegment::QVGeCurveSegment(const TADSGePoint3d& start, const TADSGePoint3d& end, double arc, int visible)
    : sp_(start), ep_(end), arc_(arc), visible_(visible) {
    // arc is the signed sweep, positive for counter-clockwise. A zero sweep, or ends that coincide
    // in plan, gives a straight segment with arc_ forced to 0.
    double c = plan_dist(start, end);
    if (arc == 0 || c == 0) {
        kind_ = kLine;
        arc_ = 0;
        return;
    }
    kind_ = kArc;
    double ux = (end.x - start.x) / c, uy = (end.y - start.y) / c;
    // Example: (0,0)→(2,0) with arc π/2 gives c=2 and h=1, so the centre is (1,1) and the radius
    // √2. A half turn makes h near 0, which puts the centre at the chord midpoint.
    double h = c / (2 * std::tan(arc / 2));   // signed offset of the centre, left of the chord
    center_ = TADSGePoint3d((start.x + end.x) / 2 - uy * h, (start.y + end.y) / 2 + ux * h, start.z);
    radius_ = c / (2 * std::fabs(std::sin(arc / 2)));
}

QVGeCurveSegment& QVGeCurveSegment::operator=(const QVGeCircle& circle) {
    // A circle is stored with start and end both at the centre's angle-0 point and a sweep of a
    // full turn, so the sweep-based methods read it as a full counter-clockwise run.
    kind_ = kCircle;
    center_ = circle.GetCenterPt();
    radius_ = circle.GetRadius();
    sp_ = ep_ = TADSGePoint3d(center_.x + radius_, center_.y, center_.z);
    arc_ = kTwoPi;
    visible_ = 1;
    return *this;
}

// This is the polyline bulge tan(sweep/4). Example: a counter-clockwise half circle (π) gives 1.
double QVGeCurveSegment::GetBulge() const { return kind_ == kLine ? 0 : std::tan(arc_ / 4); }

void QVGeCurveSegment::GetArc(QVGeArc& arc) const {
    // A circle's start and end angles are equal, which QVGeArc reads as a full turn. Clockwise
    // runs swap the ends so the arc is given counter-clockwise.
    double a_s = plan_angle(center_, sp_), a_e = plan_angle(center_, ep_);
    if (kind_ == kCircle) a_e = a_s;
    arc = arc_ >= 0 ? QVGeArc(center_, radius_, a_s, a_e) : QVGeArc(center_, radius_, a_e, a_s);
}

void QVGeCurveSegment::GetCircle(QVGeCircle& circle) const { circle = QVGeCircle(center_, radius_); }

TADSGePoint3d QVGeCurveSegment::Center() const { return kind_ == kLine ? MidPoint() : center_; }

// For a line, Center is its midpoint and Radius is half its length.
double QVGeCurveSegment::Radius() const { return kind_ == kLine ? GetLength() / 2 : radius_; }

AcGeVector3d QVGeCurveSegment::Direction() const { return QVGeLine(sp_, ep_).Direction(); }

// Arc length is r·|sweep|; for a circle that is 2πr. Lines use the full 3D distance between their
// ends.
double QVGeCurveSegment::GetLength() const { return kind_ == kLine ? sp_.Distance(ep_) : radius_ * std::fabs(arc_); }

TADSGePoint3d QVGeCurveSegment::MidPoint() const { return PointAt(0.5); }

// For arcs the angle moves linearly with t while z is interpolated between the ends. Example: the
// (0,0)→(2,0), π/2 segment has start angle −3π/4, so t=0.5 gives angle −π/2, the point (1,
// −0.414).
TADSGePoint3d QVGeCurveSegment::PointAt(double t) const {
    double z = sp_.z + t * (ep_.z - sp_.z);
    if (kind_ == kLine) return {sp_.x + t * (ep_.x - sp_.x), sp_.y + t * (ep_.y - sp_.y), z};
    double a = plan_angle(center_, sp_) + arc_ * t;
    return {center_.x + radius_ * std::cos(a), center_.y + radius_ * std::sin(a), z};
}

// An arc's unit radius at the chosen end is turned a quarter counter-clockwise for positive sweeps
// and clockwise otherwise. A line gives the same direction at both ends.
AcGeVector3d QVGeCurveSegment::Tangent(bool at_end) const {
    if (kind_ == kLine) return Direction();
    const TADSGePoint3d& p = at_end ? ep_ : sp_;
    AcGeVector3d r(p.x - center_.x, p.y - center_.y, 0);
    r.normalize();
    return arc_ > 0 ? AcGeVector3d(-r.y, r.x, 0) : AcGeVector3d(r.y, -r.x, 0);
}

void QVGeCurveSegment::SetElevation(double z) {
    sp_.z = ep_.z = center_.z = z;
}

// Swapping the ends and negating the sweep keeps the same path and centre but runs it backwards. A
// circle is left as is.
void QVGeCurveSegment::Reverse() {
    if (kind_ == kCircle) return;
    std::swap(sp_, ep_);
    arc_ = -arc_;
}

// An arc compares its distance from the centre with the radius. Within _DIST_SNAP of the circle it
// returns 0. Inside the circle counts as 1 for counter-clockwise runs and −1 for clockwise ones,
// matching the sign that GetDist2Me gives.
int QVGeCurveSegment::OnWhichSide1(const TADSGePoint3d& point) const {
    if (kind_ == kLine) return QVGeLine(sp_, ep_).OnWhichSide(point);
    double d = plan_dist(center_, point) - radius_;
    if (std::fabs(d) <= VskGeLib::_DIST_SNAP) return 0;
    int inside = d < 0 ? 1 : -1;
    return arc_ >= 0 ? inside : -inside;
}

namespace {
/// Whether the plan point at angle `a` about the centre lies within the run of the segment.
bool within_sweep(double a_start, double arc, double a, double tol_angle) {
    // d is the angle from the start in the run's sense, in [0, 2π). A point is accepted up to
    // tol_angle past the end or just before the start. Example: start 0, sweep −π/2, point at −π/4
    // gives d = π/4, so it is inside.
    if (arc >= kTwoPi) return true;
    double d = arc >= 0 ? wrap_2pi(a - a_start) : wrap_2pi(a_start - a);
    double sweep = std::fabs(arc);
    return d <= sweep + tol_angle || d >= kTwoPi - tol_angle;
}
}  // namespace

int QVGeCurveSegment::Intersection(const QVGeLine& line, TADSGePoint3d& p1, TADSGePoint3d& p2) const {
    const double tol = VskGeLib::_DIST_SNAP;
    double llen = line.GetLength();
    // A zero-length line matches nothing. GetLineFlag() == 1 makes the line unbounded. Otherwise
    // the hit must lie between the ends, extended by _DIST_SNAP as a distance beyond each end.
    auto on_line = [&](const TADSGePoint3d& p) {
        if (llen == 0) return false;
        if (line.GetLineFlag() == 1) return true;
        AcGeVector3d d = (line.EndPoint() - line.StartPoint()).asVector();
        double t = (p - line.StartPoint()).asVector().dotProduct(d) / (llen * llen);
        return t >= -tol / llen && t <= 1 + tol / llen;
    };
    if (kind_ == kLine) {
        QVGeLine self(sp_, ep_);
        TADSGePoint3d at;
        // Parallel or overlapping lines report no point. A zero-length segment also fails here,
        // which keeps slen from being zero below.
        if (!self.Intersection(line, at)) return 0;
        double slen = plan_dist(sp_, ep_);
        double t = ((at.x - sp_.x) * (ep_.x - sp_.x) + (at.y - sp_.y) * (ep_.y - sp_.y)) / (slen * slen);
        if (t < -tol / slen || t > 1 + tol / slen || !on_line(at)) return 0;
        p1 = p2 = at;
        return 1;
    }
    TADSGePoint3d c1, c2;
    // Intersects the full circle first, then keeps only points that lie on the line's extent and,
    // for arcs, within the sweep. tol/radius turns the distance tolerance into an angle.
    int n = line.Intersection(QVGeCircle(center_, radius_), c1, c2);
    int found = 0;
    double a_start = plan_angle(center_, sp_);
    double tol_angle = radius_ > 0 ? tol / radius_ : 0;
    for (int k = 0; k < n; ++k) {
        const TADSGePoint3d& c = k == 0 ? c1 : c2;
        if (!on_line(c)) continue;
        if (kind_ == kArc && !within_sweep(a_start, arc_, plan_angle(center_, c), tol_angle)) continue;
        (found == 0 ? p1 : p2) = c;
        ++found;
    }
    // When only one point survives, it is copied into p2 so that both outputs are always set on a
    // hit.
    if (found == 1) p2 = p1;
    return found;
}

int QVGeCurveSegment::Intersection(const QVGeCurveSegment& other, TADSGePoint3d& p1, TADSGePoint3d& p2) const {
    if (other.kind_ == kLine) {
        // Segments that are degenerate in plan give no intersection. Results from either line
        // branch take this segment's start z.
        if (plan_dist(other.sp_, other.ep_) == 0) return 0;
        if (kind_ == kLine && plan_dist(sp_, ep_) == 0) return 0;
        int n = Intersection(QVGeLine(other.sp_, other.ep_), p1, p2);
        for (TADSGePoint3d* p : {&p1, &p2}) p->z = sp_.z;
        return n;
    }
    if (kind_ == kLine) {
        if (plan_dist(sp_, ep_) == 0) return 0;
        int n = other.Intersection(QVGeLine(sp_, ep_), p1, p2);
        for (TADSGePoint3d* p : {&p1, &p2}) p->z = sp_.z;
        return n;
    }
    // Two circles: the chord of their crossing points lies across the line of the centres.
    const double tol = VskGeLib::_DIST_SNAP;
    double d = plan_dist(center_, other.center_);
    double r1 = radius_, r2 = other.radius_;
    // Concentric circles, including identical ones, give 0, as do circles too far apart or nested
    // beyond tolerance. Example: centres (0,0) and (2,0), both of radius 2: a=1, h=√3, candidates
    // (1, ±1.732).
    if (d <= VskGeLib::g_distZero || d > r1 + r2 + tol || d < std::fabs(r1 - r2) - tol) return 0;
    double a = (d * d + r1 * r1 - r2 * r2) / (2 * d);
    double h2 = r1 * r1 - a * a;
    // A slightly negative h² from touching circles is clamped to 0, so the single tangent point is
    // kept once.
    double h = h2 > 0 ? std::sqrt(h2) : 0;
    double ux = (other.center_.x - center_.x) / d, uy = (other.center_.y - center_.y) / d;
    double mx = center_.x + ux * a, my = center_.y + uy * a;
    TADSGePoint3d cand[2] = {{mx - uy * h, my + ux * h, sp_.z}, {mx + uy * h, my - ux * h, sp_.z}};
    int count = h <= tol ? 1 : 2;
    auto on = [](const QVGeCurveSegment& s, const TADSGePoint3d& p) {
        if (s.kind_ == kCircle) return true;
        return within_sweep(plan_angle(s.center_, s.sp_), s.arc_, plan_angle(s.center_, p),
                            s.radius_ > 0 ? VskGeLib::_DIST_SNAP / s.radius_ : 0);
    };
    int found = 0;
    for (int k = 0; k < count; ++k) {
        if (!on(*this, cand[k]) || !on(other, cand[k])) continue;
        (found == 0 ? p1 : p2) = cand[k];
        ++found;
    }
    if (found == 1) p2 = p1;
    return found;
}

// A line projects onto its unbounded extent with interpolated z. An arc projects radially onto its
// full circle, ignoring the sweep. A degenerate line, or a point at the centre, gives RTERROR and
// leaves foot unchanged.
int QVGeCurveSegment::ProjectToMe(const TADSGePoint3d& point, TADSGePoint3d& foot) const {
    if (kind_ == kLine) {
        double dx = ep_.x - sp_.x, dy = ep_.y - sp_.y, l2 = dx * dx + dy * dy;
        if (l2 <= VskGeLib::g_distZero * VskGeLib::g_distZero) return RTERROR;
        double t = ((point.x - sp_.x) * dx + (point.y - sp_.y) * dy) / l2;
        foot = TADSGePoint3d(sp_.x + t * dx, sp_.y + t * dy, sp_.z + t * (ep_.z - sp_.z));
        return RTNORM;
    }
    double d = plan_dist(center_, point);
    if (d <= VskGeLib::g_distZero) return RTERROR;
    foot = TADSGePoint3d(center_.x + (point.x - center_.x) / d * radius_, center_.y + (point.y - center_.y) / d * radius_,
                         center_.z);
    return RTNORM;
}

// Signed distance. For a line it is the cross-product distance from the infinite line; a
// zero-length line gives the plain distance to its start. For an arc it is radius minus distance,
// negated for clockwise runs. Example: circle r=5 and point (0,3) give 2.
double QVGeCurveSegment::GetDist2Me(const TADSGePoint3d& point) const {
    if (kind_ == kLine) {
        double len = plan_dist(sp_, ep_);
        if (len == 0) return plan_dist(sp_, point);
        return cross2d(ep_.x - sp_.x, ep_.y - sp_.y, point.x - sp_.x, point.y - sp_.y) / len;
    }
    double inside = radius_ - plan_dist(center_, point);
    return arc_ >= 0 ? inside : -inside;
}

// Any distance ≥ 0, including a point exactly on the curve, gives 1; negative gives 0.
int QVGeCurveSegment::OnWhichSide(const TADSGePoint3d& point) const { return GetDist2Me(point) < 0 ? 0 : 1; }

// Returns 5 on a hit and 0 otherwise. The ends are tested first, so the later range checks need no
// tolerance at the ends. A non-positive tolerance falls back to _DIST_SNAP.
int QVGeCurveSegment::HitTest2d(const TADSGePoint3d& point, double tolerance) const {
    const double tol = tolerance > 0 ? tolerance : VskGeLib::_DIST_SNAP;
    if (plan_dist(point, sp_) <= tol || plan_dist(point, ep_) <= tol) return 5;
    if (kind_ == kLine) {
        const double len = plan_dist(sp_, ep_);
        if (len == 0) return 0;
        const double ux = (ep_.x - sp_.x) / len, uy = (ep_.y - sp_.y) / len;
        const double along = (point.x - sp_.x) * ux + (point.y - sp_.y) * uy;
        const double across = cross2d(ux, uy, point.x - sp_.x, point.y - sp_.y);
        return along >= 0 && along <= len && std::fabs(across) <= tol ? 5 : 0;
    }
    if (std::fabs(plan_dist(center_, point) - radius_) > tol) return 0;
    if (kind_ == kCircle) return 5;
    // The sweep from the start, in the run's sense.
    const double from_start = arc_ > 0 ? wrap_2pi(plan_angle(center_, point) - plan_angle(center_, sp_))
                                       : wrap_2pi(plan_angle(center_, sp_) - plan_angle(center_, point));
    // The angle is measured from the start in the run's sense and compared with the sweep, with no
    // angular tolerance; hits near the ends were already caught above.
    return from_start <= std::fabs(arc_) ? 5 : 0;
}

// A positive distance moves the curve to the left of its run. A failed offset returns false and
// changes nothing.
bool QVGeCurveSegment::Offset(double distance) {
    if (kind_ == kLine) {
        const double len = plan_dist(sp_, ep_);
        if (len == 0) return false;
        // Left of the run: the direction turned a quarter counter-clockwise.
        const double nx = -(ep_.y - sp_.y) / len * distance, ny = (ep_.x - sp_.x) / len * distance;
        sp_.x += nx;
        sp_.y += ny;
        ep_.x += nx;
        ep_.y += ny;
        return true;
    }
    // Left of a counter-clockwise run (and of a circle) is inside its circle.
    const double radius = arc_ >= 0 ? radius_ - distance : radius_ + distance;
    if (!(radius > VskGeLib::g_distZero)) return false;
    // The ends are scaled about the centre, so the centre and sweep stay the same. Example: a
    // counter-clockwise arc of r=5 offset by 2 gets radius 3, k=0.6, and an end at relative (5,0)
    // moves to (3,0).
    const double k = radius / radius_;
    auto scaled = [&](const TADSGePoint3d& p) {
        return TADSGePoint3d(center_.x + (p.x - center_.x) * k, center_.y + (p.y - center_.y) * k, p.z);
    };
    sp_ = scaled(sp_);
    ep_ = scaled(ep_);
    radius_ = radius;
    return true;
}

void QVGeCurveSegment::AsPoly2D(QVGePoly2D& out) const {
    if (kind_ == kCircle) {
        QVGeCircle(center_, radius_).AsPoly2D(out);
        return;
    }
    out.Reset();
    out.SetFlag(0);
    // An open two-node outline: the first node carries the signed sweep and the second 0, both
    // with the segment's visibility.
    out.AppendNode(sp_, arc_, visible_);
    out.AppendNode(ep_, 0, visible_);
}

void QVGeCurveSegment::Tessellate(TADSGePointList& out, double deviation) const {
    // The start point is not appended, so consecutive segments can be chained without repeating
    // shared ends. A line adds only its end point.
    int n = kind_ == kLine ? 1 : chord_count(radius_, arc_, deviation);
    for (int i = 1; i < n; ++i) out.Append(new TADSGePoint3d(PointAt(static_cast<double>(i) / n)));
    out.Append(new TADSGePoint3d(ep_));
}

// --- QVGeDirectionCurve -----------------------------------------------------------------------------

QVGeDirectionCurve::QVGeDirectionCurve(const TADSGePoint3d& start, const TADSGePoint3d& end, double arc, int flag)
    : QVGeCurveSegment(flag == 1 && arc < 0 ? end : start, flag == 1 && arc < 0 ? start : end,
                       flag == 1 && arc < 0 ? -arc : arc) {}

// A line just takes the new ends. An arc keeps its centre, radius and turning sense and recomputes
// the sweep from the new end angles. The points are not snapped onto the circle, and a circle
// becomes an arc here.
void QVGeDirectionCurve::SetPoints(const TADSGePoint3d& start, const TADSGePoint3d& end) {
    if (kind_ == kLine) {
        sp_ = start;
        ep_ = end;
        return;
    }
    double a0 = plan_angle(center_, start), a1 = plan_angle(center_, end);
    // Example: counter-clockwise with a0=0 and a1=−π/2 gives a sweep of 3π/2. Equal angles give 0,
    // which turns the curve into a line.
    double sweep = arc_ >= 0 ? wrap_2pi(a1 - a0) : -wrap_2pi(a0 - a1);
    kind_ = kArc;
    sp_ = start;
    ep_ = end;
    arc_ = sweep;
    if (sweep == 0) {
        kind_ = kLine;
    }
}

// Returns the signed distance along the run from the start. A line projects onto its direction,
// which may fall below 0 or past the length.
double QVGeDirectionCurve::PathDistance(const TADSGePoint3d& point, int on_curve) const {
    double total = GetLength();
    double d;
    if (kind_ == kLine) {
        AcGeVector3d dir = (ep_ - sp_).asVector();
        double len = dir.length();
        d = len > 0 ? (point - sp_).asVector().dotProduct(dir) / len : 0;
    } else {
        double a0 = plan_angle(center_, sp_), a = plan_angle(center_, point);
        double sweep = arc_ >= 0 ? wrap_2pi(a - a0) : wrap_2pi(a0 - a);
        // Beyond the end: nearer to the end or to the start (taken as before it).
        if (sweep > std::fabs(arc_) && sweep - std::fabs(arc_) > (kTwoPi - sweep)) sweep -= kTwoPi;
        d = sweep * radius_;
    }
    // on_curve clamps the result to [0, length].
    return on_curve ? std::clamp(d, 0.0, total) : d;
}

// A line's result is unbounded. An arc maps the distance to a fraction of its length, so values
// outside the length extrapolate the angle. A zero-length arc returns its start.
TADSGePoint3d QVGeDirectionCurve::Polar(double distance) const {
    double total = GetLength();
    if (kind_ == kLine) {
        AcGeVector3d dir = Direction();
        return sp_ + dir * distance;
    }
    return PointAt(total > 0 ? distance / total : 0);
}

TADSGePoint3d QVGeDirectionCurve::Polar(double distance, double& direction) const {
    TADSGePoint3d at = Polar(distance);
    if (kind_ == kLine) {
        // The direction is the heading of travel, wrapped into [0, 2π).
        direction = wrap_2pi(plan_angle(sp_, ep_));
    } else {
        // Counter-clockwise arcs run a quarter turn ahead of the radius, clockwise ones behind.
        const double radial = plan_angle(center_, at);
        direction = wrap_2pi(arc_ >= 0 ? radial + kTwoPi / 4 : radial - kTwoPi / 4);
    }
    return at;
}

// Chord of an arc length on this circle. Example: r=1 and length π give 2.
double QVGeDirectionCurve::GetChordLength(double length) const {
    if (kind_ == kLine || radius_ <= 0) return length;
    return 2 * radius_ * std::sin(length / (2 * radius_));
}

TADSGePoint3d QVGeDirectionCurve::NearPoint(const TADSGePoint3d& point) const {
    return Polar(PathDistance(point, 1));
}

// Returns the tangent's angle turned a quarter clockwise, to the right of the run. Unlike Polar,
// this angle is not wrapped.
double QVGeDirectionCurve::OrthoDirection(double distance) const {
    AcGeVector3d t;
    if (kind_ == kLine) {
        t = Direction();
    } else {
        const TADSGePoint3d p = Polar(distance);
        AcGeVector3d r(p.x - center_.x, p.y - center_.y, 0);
        t = arc_ > 0 ? AcGeVector3d(-r.y, r.x, 0) : AcGeVector3d(r.y, -r.x, 0);
    }
    return std::atan2(t.y, t.x) - kTwoPi / 4;
}

// The kinds must match and the sweeps agree within g_angleZero. Circles compare centre and radius;
// lines and arcs compare their ends within g_distZero per coordinate. A reversed copy is not
// equal.
bool QVGeCurveSegment::operator==(const QVGeCurveSegment& other) const {
    const double tol = VskGeLib::g_distZero;
    auto same = [tol](const TADSGePoint3d& a, const TADSGePoint3d& b) {
        return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
    };
    if (kind_ != other.kind_ || std::fabs(arc_ - other.arc_) > VskGeLib::g_angleZero) return false;
    if (kind_ == kCircle) return same(center_, other.center_) && std::fabs(radius_ - other.radius_) <= tol;
    return same(sp_, other.sp_) && same(ep_, other.ep_);
}

resbuf* QVGeCurveSegment::AsFence(int count) const {
    // Spacing is even in the parameter, with both ends included, so at least two points are made.
    // The returned chain is newly allocated and not released here.
    count = std::max(count, 2);
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (int i = 0; i < count; ++i) {
        const TADSGePoint3d p = PointAt(static_cast<double>(i) / (count - 1));
        resbuf* rb = acutNewRb(RT3DPOINT);
        rb->resval.rpoint[0] = p.x;
        rb->resval.rpoint[1] = p.y;
        rb->resval.rpoint[2] = p.z;
        (tail ? tail->rbnext : head) = rb;
        tail = rb;
    }
    return head;
}

AcDbCurve* QVGeCurveSegment::AsAcDbCurve() const {
    // Near-zero-length segments give null instead of an entity.
    if (GetLength() <= VskGeLib::g_distZero) return nullptr;
    QVGePoly2D outline;
    AsPoly2D(outline);
    return outline.AsAcDbCurve();
}

// --- QVGeSector, QVGeRectAngle ----------------------------------------------------------------------

int QVGeSector::AngleFlag(double angle) const {
    // The sweep runs counter-clockwise from start_ to end_. Returns 1 on either bounding ray, 3
    // strictly inside and 0 outside. Example: 0 to π/2 with angle π/4 gives 3. Equal start and end
    // give only 1 or 0.
    const double tol = VskGeLib::g_angleZero;
    double sweep = wrap_2pi(end_ - start_);
    double d = wrap_2pi(angle - start_);
    if (d <= tol || kTwoPi - d <= tol || std::fabs(d - sweep) <= tol) return 1;
    return d < sweep ? 3 : 0;
}

QVGeRectAngle::QVGeRectAngle(const TADSGePoint3d& a, const TADSGePoint3d& b)
    : min_(MinPoint(a, b)), max_(MaxPoint(a, b)) {}

QVGeRectAngle::QVGeRectAngle(const TADSGePoint3d& point, double width, double height, Anchor anchor) {
    // kCenter treats point as the middle; any other anchor treats it as a corner. Negative sizes
    // are reordered by MinPoint and MaxPoint. Example: (10,10), 4×2, centred, gives (8,9)–(12,11).
    const TADSGePoint3d from = anchor == kCenter ? TADSGePoint3d(point.x - width / 2, point.y - height / 2, point.z) : point;
    const TADSGePoint3d to(from.x + width, from.y + height, point.z);
    min_ = MinPoint(from, to);
    max_ = MaxPoint(from, to);
}

AcDbObjectId QVGeRectAngle::Make(const wchar_t* layer, int flag) const {
    QVGePoly2D outline;
    AsPoly2D(outline);
    return outline.Make(layer, flag);
}

// Ignores z. Returns 0 outside the box grown by _DIST_SNAP, 3 strictly inside the box shrunk by
// it, and 1 in the band along the edges.
int QVGeRectAngle::operator&(const TADSGePoint3d& point) const {
    const double tol = VskGeLib::_DIST_SNAP;
    if (!(point.x >= min_.x - tol && point.x <= max_.x + tol && point.y >= min_.y - tol && point.y <= max_.y + tol))
        return 0;
    const bool inside = point.x > min_.x + tol && point.x < max_.x - tol && point.y > min_.y + tol && point.y < max_.y - tol;
    return inside ? 3 : 1;
}

void QVGeRectAngle::AsPoly2D(QVGePoly2D& out) const {
    out.Reset();
    out.SetFlag(1);
    out.AppendNode(GetLowLeft());
    out.AppendNode(GetLowRight());
    out.AppendNode(GetUpRight());
    out.AppendNode(GetUpLeft());
}
