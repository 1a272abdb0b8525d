// Shadows of extruded outlines: projection of top and base, the shadow outline, point tests.
#include "insolar/core/extrude_shadow.h"

#include "insolar/core/shadow_outline.h"

#include "nexcore/ge_helpers.h"
#include "nexcore/ge_region.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/acstatus.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {
constexpr double kPi = std::numbers::pi;
// Arc values up to this magnitude count as straight pieces.
constexpr double kStraightArc = 1e-6;
// Dot products of a side's normal with the light within this of 0 count as "along the light".
constexpr double kDotTol = 1e-9;
// The side test compares squares within this relative guard of the snap distance, and only for
// squared lengths in this range, far from underflow and overflow; elsewhere it takes the root.
constexpr double kSquareGuard = 1e-6, kLeastSquare = 1e-200, kMostSquare = 1e200;
// A point this far from every side of a polygon of at most kPlainCorners corners is plainly
// inside or outside it: far beyond the snap distance PtInPoly2D allows a boundary and far beyond
// rounding, so every ray it tries counts the same crossings.
constexpr double kClearSnaps = 1000, kClearRelative = 1e-8;
constexpr int kPlainCorners = 5;

const TADSGePoint3d& node(const QVGePoly2D& poly, int i) {
    return static_cast<const TDPtrList<TADSGePoint3d>&>(poly)[i];
}

// N · L for the right-hand (outward) normal of a straight segment.
double outward_dot(const QVGeCurveSegment& seg, const double* light) {
    AcGeVector3d d = seg.Direction();
    return d.y * light[0] - d.x * light[1];
}

// Appends the sub-arc's start point to both shadows with the sub-arc's own included angle.
void append_pieces(QVGePoly2D& top, QVGePoly2D& base, const QVGeDirectionCurve* pieces, int count,
                   const TADSGePoint3d& topShift, const TADSGePoint3d& baseShift) {
    for (int k = 0; k < count; ++k) base.AppendNode(pieces[k].StartPoint() + baseShift, pieces[k].GetArcAngle(), 0);
    for (int k = 0; k < count; ++k) top.AppendNode(pieces[k].StartPoint() + topShift, pieces[k].GetArcAngle(), 0);
}

// Whether `q` lies in the band an arc piece sweeps on its way from its place on the plane (`base`)
// to its shadow (the same arc moved by (sx, sy)): the line through q along the light meets the
// base piece behind q and its shadow ahead of it, that is some point of the base arc lies on the
// stretch from q - shift to q. (Whether q lies inside or outside the two circles says nothing of
// the points beyond both of them, straight behind a round tower.)
bool in_arc_band(const TADSGePoint3d& q, const QVGeCurveSegment& base, double sx, double sy) {
    TADSGePoint3d p1, p2;
    return base.Intersection(QVGeLine(TADSGePoint3d(q.x - sx, q.y - sy, q.z), q), p1, p2) > 0;
}

// QVGeLine(s, e).OnWhichSide(q): 0 within the snap distance of the line, else the side. The
// square root is taken only where the cross product is too close to the snap distance to tell.
[[gnu::noinline]] int side_of_line(double sx, double sy, double ex, double ey, double qx, double qy) {
    return QVGeLine(TADSGePoint3d(sx, sy, 0), TADSGePoint3d(ex, ey, 0)).OnWhichSide(TADSGePoint3d(qx, qy, 0));
}

[[gnu::always_inline]] inline int side_of(double sx, double sy, double ex, double ey, double qx, double qy) {
    const double dx = ex - sx, dy = ey - sy;
    const double cross = dx * (qy - sy) - dy * (qx - sx);
    const double length2 = dx * dx + dy * dy;
    const double bound = VskGeLib::_DIST_SNAP * VskGeLib::_DIST_SNAP * length2;
    if (length2 > kLeastSquare && length2 < kMostSquare) {
        if (cross * cross > bound * (1 + kSquareGuard)) return cross > 0 ? 1 : -1;
        if (cross * cross < bound * (1 - kSquareGuard)) return 0;
    }
    return side_of_line(sx, sy, ex, ey, qx, qy);
}

// Whether outward_dot of the straight segment a-b is above kDotTol, with the same arithmetic; the
// unit direction is formed only where the plain dot product is too close to the tolerance to tell.
bool turned_away(const TADSGePoint3d& a, const TADSGePoint3d& b, const double* light) {
    const double vx = b.x - a.x, vy = b.y - a.y, vz = b.z - a.z;
    const double dot = vy * light[0] - vx * light[1];
    const double size = std::fabs(vx) + std::fabs(vy) + std::fabs(vz);   // at least the length
    if (dot <= 0) return false;
    if (dot > kDotTol * size * (1 + kSquareGuard)) return true;
    const double length = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (!(length > 0)) return false;
    return vy / length * light[0] - vx / length * light[1] > kDotTol;
}

// PtInPoly2D(q, poly) != 0 for the closed polygon of the n plan points xs, ys, when q lies so far
// from every side that the answer is plain: then the crossings of a level ray tell it. -1 when q
// is too near a side, or there are too many corners for PtInPoly2D's tries to be sure of a ray
// clear of them all.
int plainly_inside(const double* xs, const double* ys, int n, double qx, double qy) {
    if (n < 3 || n > kPlainCorners) return -1;
    double scale = std::max(std::fabs(qx), std::fabs(qy));
    for (int i = 0; i < n; ++i) scale = std::max({scale, std::fabs(xs[i]), std::fabs(ys[i])});
    const double clear = kClearSnaps * VskGeLib::_DIST_SNAP + kClearRelative * scale;
    bool inside = false;
    for (int i = 0; i < n; ++i) {
        const int j = i + 1 < n ? i + 1 : 0;
        const double ax = xs[i], ay = ys[i], vx = xs[j] - ax, vy = ys[j] - ay, wx = qx - ax, wy = qy - ay;
        const double length2 = vx * vx + vy * vy;
        const double t = length2 > 0 ? std::clamp((wx * vx + wy * vy) / length2, 0.0, 1.0) : 0.0;
        const double ex = wx - t * vx, ey = wy - t * vy;
        if (!(ex * ex + ey * ey > clear * clear)) return -1;
        if ((ay > qy) != (ys[j] > qy) && ax + (qy - ay) * vx / vy > qx) inside = !inside;
    }
    return inside ? 1 : 0;
}

// The steps of shaded_by_prism for an outline of straight sides only (every arc value exactly 0):
// the shadows' nodes are the outline's moved by the same shifts ProjectOutlineShadow computes, so
// they are reckoned on the stack with the same arithmetic, and the line side tests skip their
// square roots where the answer is plain. The top's shadow goes to PtInPoly2D, on this thread's
// scratch outline, only when the point lies near one of its sides. The point tests run on each
// worker's own thread.
int shaded_by_straight_nodes(const TADSGePoint3d& point, const TADSGePoint3d* nodes, int n, double elevation,
                             double height, const double* light) {
    const double dTop = elevation + height - point.z;
    if (dTop < VskGeLib::_DIST_SNAP) return 0;
    if (!(light[2] < 0)) return 0;
    const double k = dTop / -light[2];
    const double scaled[3] = {light[0] * k, light[1] * k, light[2] * k};
    const TADSGePoint3d topShift(scaled[0], scaled[1], 0);
    const double f = (elevation - point.z) / -scaled[2];
    const TADSGePoint3d baseShift = elevation > point.z ? TADSGePoint3d(scaled[0] * f, scaled[1] * f, 0) : TADSGePoint3d(0, 0, 0);

    const double qx = point.x, qy = point.y;
    if (n >= 2) {
        const TADSGePoint3d first = nodes[0] + topShift, firstBase = nodes[0] + baseShift;
        TADSGePoint3d t0 = first, s0 = firstBase;
        // The side of q from the line joining a node's base and top shadows, which the sides on
        // either side of the node share: kept from one side to the next.
        constexpr int kUnknown = 2;
        int joint0 = kUnknown;
        for (int i = 0; i < n; ++i) {
            const TADSGePoint3d t1 = i + 1 < n ? nodes[i + 1] + topShift : first;
            const TADSGePoint3d s1 = i + 1 < n ? nodes[i + 1] + baseShift : firstBase;
            int joint1 = kUnknown;
            if (!turned_away(t0, t1, light)) {
                joint1 = side_of(s1.x, s1.y, t1.x, t1.y, qx, qy);
                if (joint0 == kUnknown) joint0 = side_of(s0.x, s0.y, t0.x, t0.y, qx, qy);
                if (joint1 != joint0 && side_of(t0.x, t0.y, t1.x, t1.y, qx, qy) != side_of(s0.x, s0.y, s1.x, s1.y, qx, qy))
                    return 1;
            }
            t0 = t1;
            s0 = s1;
            joint0 = joint1;
        }
    }
    thread_local std::vector<double> xs, ys;
    xs.resize(n);
    ys.resize(n);
    for (int i = 0; i < n; ++i) {
        xs[i] = nodes[i].x + topShift.x;
        ys[i] = nodes[i].y + topShift.y;
    }
    const int plain = plainly_inside(xs.data(), ys.data(), n, qx, qy);
    if (plain >= 0) return plain;
    thread_local QVGePoly2D top(1);
    if (top.Length() != n) {
        top.Reset();
        for (int i = 0; i < n; ++i) top.AppendNode(TADSGePoint3d(), 0, 0);
    }
    for (int i = 0; i < n; ++i) {
        TADSGePoint3d& p = *top[i];
        p = nodes[i] + topShift;
        p.z = 0;
    }
    return PtInPoly2D(TADSGePoint3d(qx, qy, 0), top) != 0 ? 1 : 0;
}

int shaded_by_straight_prism(const TADSGePoint3d& point, const QVGePoly2D& outline, double elevation, double height,
                             const double* light) {
    thread_local std::vector<TADSGePoint3d> nodes;
    nodes.clear();
    outline.ForEachItem([&](const TADSGePoint3d* p) { nodes.push_back(*p); });
    return shaded_by_straight_nodes(point, nodes.data(), outline.Length(), elevation, height, light);
}

bool all_straight(const QVGePoly2D& outline) {
    for (int i = 0; i < outline.Length(); ++i)
        if (outline.GetArc(i) != 0) return false;
    return true;
}

// Steps shared by the point tests once the prism is known to rise above the point: the band swept
// by each side that is not turned away from the sun, then the top face's shadow.
int shaded_by_prism(const TADSGePoint3d& point, const QVGePoly2D& outline, double elevation, double height,
                    const double* light) {
    if (all_straight(outline)) return shaded_by_straight_prism(point, outline, elevation, height, light);
    TADSGePoint3d q(point.x, point.y, 0);
    QVGePoly2D top(1), base(1);
    double scaled[3] = {light[0], light[1], light[2]};
    if (!ProjectOutlineShadow(top, base, outline, elevation, height, scaled, point.z)) return 0;
    QVGeCurveSegment t, s;
    for (int i = 0; i < top.TotalSegments(); ++i) {
        top.Nth(i, t);
        base.Nth(i, s);
        if (!t.Is(QVGeCurveSegment::kLine)) {
            const TADSGePoint3d &from = s.StartPoint(), &to = t.StartPoint();
            if (in_arc_band(q, s, to.x - from.x, to.y - from.y)) return 1;
            continue;
        }
        if (outward_dot(t, light) > kDotTol) continue;
        QVGeLine c1(s.StartPoint(), t.StartPoint()), c2(s.EndPoint(), t.EndPoint());
        if (c2.OnWhichSide(q) != c1.OnWhichSide(q) && t.OnWhichSide1(q) != s.OnWhichSide1(q)) return 1;
    }
    top.SetElevation(0);
    return PtInPoly2D(q, top) != 0 ? 1 : 0;
}
}  // namespace

int ProjectOutlineShadow(QVGePoly2D& topShadow, QVGePoly2D& baseShadow, const QVGePoly2D& outline,
                         double elevation, double height, double* light, double z0) {
    double dTop = elevation + height - z0;
    if (dTop < VskGeLib::_DIST_SNAP) return 0;
    // A sun at or below the horizon casts no shadow on the plane (and its z must not divide).
    if (!(light[2] < 0)) return 0;
    bool baseAbove = elevation > z0;
    double k = dTop / -light[2];
    for (int c = 0; c < 3; ++c) light[c] *= k;
    TADSGePoint3d topShift(light[0], light[1], 0);
    double f = (elevation - z0) / -light[2];
    TADSGePoint3d baseShift = baseAbove ? TADSGePoint3d(light[0] * f, light[1] * f, 0) : TADSGePoint3d(0, 0, 0);
    TADSGePoint3d origin(0, 0, 0);
    double theta = acutAngle(origin, topShift);
    topShadow.SetFlag(1);
    baseShadow.SetFlag(1);

    for (int i = 0; i < outline.Length(); ++i) {
        const TADSGePoint3d& p = node(outline, i);
        double arc = outline.GetArc(i);
        if (std::fabs(arc) > kStraightArc) {
            QVGeCurveSegment seg;
            outline.Nth(i, seg);
            QVGeDirectionCurve s(seg);
            TADSGePoint3d c = s.Center();
            double r = s.Radius();
            TADSGePoint3d g1, g2;
            acutPolar(c, theta + kPi / 2, r, g1);
            acutPolar(c, theta - kPi / 2, r, g2);
            bool in1 = PtOnCurveSegment(g1, s) == 3, in2 = PtOnCurveSegment(g2, s) == 3;
            if (in1 && in2) {
                bool g1First = s.PathDistance(g2, 1) > s.PathDistance(g1, 1);
                const TADSGePoint3d& nearPt = g1First ? g1 : g2;
                const TADSGePoint3d& farPt = g1First ? g2 : g1;
                QVGeDirectionCurve pieces[3] = {s, s, s};
                pieces[0].SetPoints(s.StartPoint(), nearPt);
                pieces[1].SetPoints(nearPt, farPt);
                pieces[2].SetPoints(farPt, s.EndPoint());
                append_pieces(topShadow, baseShadow, pieces, 3, topShift, baseShift);
                continue;
            }
            if (in1 || in2) {
                const TADSGePoint3d& at = in1 ? g1 : g2;
                QVGeDirectionCurve pieces[2] = {s, s};
                pieces[0].SetPoints(s.StartPoint(), at);
                pieces[1].SetPoints(at, s.EndPoint());
                append_pieces(topShadow, baseShadow, pieces, 2, topShift, baseShift);
                continue;
            }
        }
        baseShadow.AppendNode(p + baseShift, arc, 0);
        topShadow.AppendNode(p + topShift, arc, 0);
    }
    return 1;
}

int GetOutlineShadow(QVGePoly2D& result, const QVGePoly2D& outline, double elevation, double height,
                     const double* light, double z0) {
    QVGePoly2D top(1), base(1);
    double scaled[3] = {light[0], light[1], light[2]};
    if (!ProjectOutlineShadow(top, base, outline, elevation, height, scaled, z0)) return 0;
    int n = base.TotalSegments();
    if (n <= 0) return 0;

    // The top's shadow, every base side that faces the sun (arcs always), and the lines joining base
    // and top at the ends of those sides; the outer outline of all of them is the shadow.
    TDPtrList<QVGeCurveSegment> curves;
    VskExport2::ExplodePoly2D(top, curves);
    auto connect = [&](int i) { curves.Append(new QVGeCurveSegment(node(base, i), node(top, i), 0, 1)); };
    int prev = 0, first = 0;
    QVGeCurveSegment seg;
    for (int i = 0; i < n; ++i) {
        base.Nth(i, seg);
        int away = seg.Is(QVGeCurveSegment::kLine) && outward_dot(seg, light) > -kDotTol ? 1 : 0;
        if (!away) curves.Append(new QVGeCurveSegment(seg));
        if (!prev || !away) connect(i);
        prev = away;
        if (i == 0) first = away;
        else if (i == n - 1 && (!first || !away)) connect(0);
    }
    return SearchOuterOutline(curves, result, outline.HasArcSegment() ? 1 : 0) == RTNORM ? 1 : 0;
}

int IsPointInBuildingShadow(const TADSGePoint3d& point, const QVGePoly2D& outline, double elevation,
                            double height, const double* light) {
    if (height < VskGeLib::_DIST_SNAP || point.z >= elevation + height) return 0;
    return shaded_by_prism(point, outline, elevation, height, light);
}

bool IsStraightOutline(const QVGePoly2D& outline) { return all_straight(outline); }

int IsPointInStraightPrismShadow(const TADSGePoint3d& point, const TADSGePoint3d* nodes, int count, double elevation,
                                 double height, const double* light) {
    if (height < VskGeLib::_DIST_SNAP || point.z >= elevation + height) return 0;
    return shaded_by_straight_nodes(point, nodes, count, elevation, height, light);
}

double StraightPrismScale(const TADSGePoint3d* nodes, int count) {
    double scale = 0;
    for (int i = 0; i < count; ++i) scale = std::max({scale, std::fabs(nodes[i].x), std::fabs(nodes[i].y)});
    return scale;
}

namespace {
constexpr double kUnitRoundoff = std::numeric_limits<double>::epsilon() / 2;
// Sides and shifts shorter than this many unit roundoffs of sigma (see holds), or outside
// kLeastSize .. kMostSize, are left to the exact test.
constexpr double kShortest = 1000 * kUnitRoundoff, kLeastSize = 1e-60, kMostSize = 1e60;
}  // namespace

bool StraightPrismSureTest::prepare(const TADSGePoint3d& point, const TADSGePoint3d* nodes, int count,
                                    double elevation, double height, double scale) {
    ready_ = false;
    const double snap = VskGeLib::_DIST_SNAP;
    // IsPointInStraightPrismShadow's own tests, the same arithmetic. A base above the point moves
    // the base's shadow too: the exact test alone decides then.
    if (count < 3 || count > kMaxSides || height < snap || point.z >= elevation + height || elevation > point.z)
        return false;
    top_ = elevation + height - point.z;
    if (top_ < snap) return false;
    qx_ = point.x;
    qy_ = point.y;
    double_scale_ = 2 * std::max({scale, std::fabs(qx_), std::fabs(qy_)});
    if (!(double_scale_ <= kMostSize)) return false;
    snap_margin_ = 1.5 * snap;
    shortest_ = kMostSize;
    for (int i = 0; i < count; ++i) {
        const TADSGePoint3d& a = nodes[i];
        const TADSGePoint3d& b = nodes[i + 1 < count ? i + 1 : 0];
        Side& side = sides_[i];
        side.ex = b.x - a.x;
        side.ey = b.y - a.y;
        side.wx = qx_ - a.x;
        side.wy = qy_ - a.y;
        side.base = side.ex * side.wy - side.ey * side.wx;
        const double length = std::fabs(side.ex) + std::fabs(side.ey);
        side.margin = snap_margin_ * length;
        side.roof = 2 * kClearSnaps * snap * length;
        side.length = length;
        shortest_ = std::min(shortest_, length);
    }
    if (!(shortest_ >= kLeastSize)) return false;
    // The top's shadow is tried where plainly_inside answers for it: a convex outline of few corners
    // (every node on one side of every side's line, which a star of five corners is not).
    roof_ = 0;
    if (count <= kPlainCorners) {
        bool left = true, right = true;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) {
                const double c = sides_[i].ex * (nodes[j].y - nodes[i].y) - sides_[i].ey * (nodes[j].x - nodes[i].x);
                left = left && c >= 0;
                right = right && c <= 0;
            }
        roof_ = left && !right ? 1 : right && !left ? -1 : 0;
    }
    count_ = count;
    if (hint_ > count_) hint_ = 0;
    ready_ = true;
    return true;
}

// How far the exact test's side tests can stray from the products here. With u the unit roundoff
// and sigma = 2 * (the largest plan coordinate of the point and the nodes) + |shift| (1-norm),
// every node, shifted node, and difference of a node and the point has coordinates within sigma.
// The exact test's shifted nodes are off their exact sums by u sigma, so the differences it forms
// are off by at most 4.02 u sigma, and its cross products by at most 44 u sigma^2. The shift here
// (from the reciprocal of the light's z) is within 5.1 u |shift| of the exact test's, and the
// products here are rounded too: in all they lie within about 70 u sigma^2 of the exact test's for
// the sides and shadowed sides, and within 40 u sigma^2 for the joints. A product here beyond 1.5
// snap times the 1-norm of its direction (at least its length) plus 128 u sigma^2 therefore has the
// same sign in the exact test, and lies beyond the snap distance there (which compares its square
// with snap^2 length^2, within a relative guard of 1e-6). The turned-away test's dot product is
// within 9.2 u sigma (|lx| + |ly|) of the one here. Sides and shifts of at least 1000 u sigma have
// the exact test's directions within 1 % of theirs, and with sizes within 1e-60 .. 1e60 its squares
// stay in the range in which it takes the plain products.
// The top's shadow: plainly_inside's clearance is at most kClearSnaps snap + kClearRelative sigma;
// a point inside the shadowed outline of a convex prism beyond twice that from every side's line
// is beyond it from every side, where that test's sums stray far less than kClearRelative sigma,
// so every level crossing counts as it should and it answers 1.
bool StraightPrismSureTest::holds(const double* light, double rise) {
    if (!ready_ || !(light[2] < 0)) return false;
    const double k = top_ * rise;
    const double tx = light[0] * k, ty = light[1] * k;   // the top's shift
    const double shift = std::fabs(tx) + std::fabs(ty);
    const double sigma = double_scale_ + shift;
    if (!(shift >= kLeastSize && sigma <= kMostSize && shift >= kShortest * sigma && shortest_ >= kShortest * sigma))
        return false;
    const double slack = 128 * kUnitRoundoff * sigma * sigma;
    const double joint_margin = snap_margin_ * shift + slack;
    const double lit = -32 * kUnitRoundoff * sigma * (std::fabs(light[0]) + std::fabs(light[1]));
    // Side i faces the light, and its band holds the point well inside: between the side and its
    // shadow, and between the lines joining its two ends to their shadows, each well beyond the
    // snap distance, so that its four side tests give two opposite pairs of signs and the exact
    // test answers 1 at this side if no other side answered first.
    auto in_band = [&](const Side& side) {
        if (!(side.ey * light[0] - side.ex * light[1] < lit)) return false;
        const double margin = side.margin + slack;
        const double cross = side.ex * ty - side.ey * tx;   // e x shift
        const double top = side.base - cross;               // e x (w - shift): the shadowed side
        if (!(std::fabs(side.base) > margin && std::fabs(top) > margin && (side.base > 0) != (top > 0)))
            return false;
        const double near = tx * side.wy - ty * side.wx;    // shift x w: the joint at the side's start
        const double far = near + cross;                    // shift x (w - e): the joint at its end
        return std::fabs(near) > joint_margin && std::fabs(far) > joint_margin && (near > 0) != (far > 0);
    };
    // The point lies well inside the top's shadow: on the inner side of every shadowed side.
    auto on_roof = [&] {
        const double clear = 2 * kClearRelative * sigma;
        for (int i = 0; i < count_; ++i) {
            const Side& side = sides_[i];
            const double top = side.base - (side.ex * ty - side.ey * tx);
            if (!(roof_ * top > side.roof + clear * side.length + slack)) return false;
        }
        return true;
    };
    if (hint_ < count_ ? in_band(sides_[hint_]) : roof_ != 0 && on_roof()) return true;
    for (int i = 0; i < count_; ++i)
        if (i != hint_ && in_band(sides_[i])) {
            hint_ = i;
            return true;
        }
    if (hint_ != count_ && roof_ != 0 && on_roof()) {
        hint_ = count_;
        return true;
    }
    return false;
}

int IsPointShadedByOutlines(const TADSGePoint3d& point, TDPtrList<QVGePoly2D>& outlines,
                            TDPtrList<TADSGePoint3d>& pairs, const double* light) {
    for (int i = 0; i < outlines.Length(); ++i) {
        const QVGePoly2D* outline = outlines[i];
        const TADSGePoint3d* pair = pairs[i];
        if (!outline || !pair) continue;
        double elevation = pair->x, height = pair->y;
        if (height < VskGeLib::_DIST_SNAP || point.z >= elevation + height) continue;
        if (shaded_by_prism(point, *outline, elevation, height, light)) return 1;
    }
    return 0;
}
