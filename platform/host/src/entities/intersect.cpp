// Intersections between curves: every curve is taken as pieces (segments and circular arcs) and
// the pieces are intersected pairwise; projection of lines onto planes.
#include "entity_internal.h"

#include <algorithm>
#include <cmath>

using namespace host_detail;

namespace {

// One piece of a curve: a straight segment when arc is false (only a and b matter) or a circular
// arc when arc is true (c, n, x, r, start and sweep). Members of the other kind stay at their
// defaults.
struct Piece {
    bool arc = false;
    bool line_like = false;   // a line's or ray's piece: may be extended
    AcGePoint3d a, b;         // segment from a to b
    AcGePoint3d c;            // arc centre
    AcGeVector3d n, x;        // arc normal and the direction of angle 0
    // Angles are in radians, measured from x about n. sweep is the positive counter-clockwise
    // extent, 2π for a full circle.
    double r = 0, start = 0, sweep = 0;
};

// Maps any angle into [0, 2π). fmod keeps the sign of its argument, so a remainder such as -π/2 is
// shifted up to 3π/2.
double wrap(double a) {
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
}

Piece arc_piece(const AcGePoint3d& c, const AcGeVector3d& n, double r, double start, double sweep) {
    Piece p;
    p.arc = true;
    p.c = c;
    p.n = n.normal();
    // The angle-0 direction is derived from the normalised normal alone, so start angles are read
    // against it in on_arc.
    p.x = host_ocs_x_axis(p.n);
    p.r = r;
    p.start = start;
    p.sweep = sweep;
    return p;
}
Piece segment(const AcGePoint3d& a, const AcGePoint3d& b, bool line_like = false) {
    Piece p;
    p.a = a;
    p.b = b;
    p.line_like = line_like;
    return p;
}

/// The pieces of a curve; false for entities that are not curves we know.
bool pieces_of(const AcDbEntity* e, std::vector<Piece>& out) {
    // A ray becomes a finite segment 1e9 long from its base point. It is not marked line_like, so
    // it never takes part in extension.
    constexpr double kRayLength = 1e9;
    // Only lines are marked line_like, which is what lets intersectWith extend them when asked.
    if (auto* l = AcDbLine::cast(e)) { out.push_back(segment(l->startPoint(), l->endPoint(), true)); return true; }
    if (auto* r = AcDbRay::cast(e)) { out.push_back(segment(r->basePoint(), r->basePoint() + r->unitDir() * kRayLength)); return true; }
    if (auto* a = AcDbArc::cast(e)) {
        // Wrapping the difference keeps the arc counter-clockwise when the end angle is below the
        // start; e.g. start 5.5 and end 0.5 give a sweep of 0.5 - 5.5 + 2π ≈ 1.28.
        out.push_back(arc_piece(a->center(), a->normal(), a->radius(), a->startAngle(), wrap(a->endAngle() - a->startAngle())));
        return true;
    }
    if (auto* c = AcDbCircle::cast(e)) { out.push_back(arc_piece(c->center(), c->normal(), c->radius(), 0, 2 * kPi)); return true; }
    // Turns a vertex chain into pieces: a closed chain also joins the last vertex to the first,
    // and an empty chain gives none. Each edge is worked in the plane's object coordinates because
    // host_bulge_to_arc is 2D. An edge it rejects as straight becomes a segment between the world
    // points.
    auto add_bulged = [&](const std::vector<AcGePoint3d>& w, const std::vector<double>& b, bool closed, const AcGeVector3d& n) {
        size_t cnt = w.size();
        size_t segs = closed ? cnt : (cnt ? cnt - 1 : 0);
        for (size_t i = 0; i < segs; ++i) {
            const AcGePoint3d& p0 = w[i];
            const AcGePoint3d& p1 = w[(i + 1) % cnt];
            // A missing bulge counts as straight.
            double bulge = i < b.size() ? b[i] : 0;
            AcGePoint3d o0 = wcs_to_ocs(p0, n), o1 = wcs_to_ocs(p1, n);
            HostBulgeArc arc;
            if (host_bulge_to_arc(AcGePoint2d(o0.x, o0.y), AcGePoint2d(o1.x, o1.y), bulge, arc)) {
                // The arc centre keeps the first vertex's object-coordinate z before going back to
                // world coordinates.
                AcGePoint3d c = ocs_to_wcs(AcGePoint3d(arc.center.x, arc.center.y, o0.z), n);
                out.push_back(arc_piece(c, n, arc.radius, wrap(arc.start), wrap(arc.end - arc.start)));
            } else {
                out.push_back(segment(p0, p1));
            }
        }
    };
    if (auto* pl = AcDbPolyline::cast(e)) {
        std::vector<AcGePoint3d> w;
        std::vector<double> b;
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            AcGePoint3d p;
            double bulge;
            pl->getPointAt(i, p);
            pl->getBulgeAt(i, bulge);
            w.push_back(p);
            b.push_back(bulge);
        }
        add_bulged(w, b, pl->isClosed(), pl->normal());
        return true;
    }
    if (auto* p2 = AcDb2dPolyline::cast(e)) {
        std::vector<double> b;
        auto w = p2->host_drawn_points(&b);
        // Only simple 2D polylines keep their bulges. For fitted and splined ones the drawn points
        // are joined by straight pieces.
        if (p2->polyType() != AcDb::k2dSimplePoly) b.assign(w.size(), 0.0);
        add_bulged(w, b, p2->isClosed(), p2->normal());
        return true;
    }
    if (auto* p3 = AcDb3dPolyline::cast(e)) {
        auto w = p3->host_points();
        for (size_t i = 0; i + 1 < w.size(); ++i) out.push_back(segment(w[i], w[i + 1]));
        // A closed 3D polyline of two vertices gets no closing segment, since it would retrace the
        // only edge.
        if (p3->isClosed() && w.size() > 2) out.push_back(segment(w.back(), w.front()));
        return true;
    }
    return false;
}

// Collects intersection points into the caller's array. Any point within tol of one already there
// counts as a duplicate, including points the array held before the call.
struct Ctx {
    double tol;
    AcGePoint3dArray* out;
    void add(const AcGePoint3d& p) {
        for (const auto& q : *out)
            if (q.distanceTo(p) <= tol) return;
        out->append(p);
    }
};

// A point is on the arc when it lies within tol of the arc's plane and circle, and its angle
// counted from start about n falls in the sweep. slack turns tol into an angle (tol/r), and the
// test near 2π admits points just before start; e.g. r = 10 and tol = 1e-8 give 1e-9 radians
// either way.
bool on_arc(const Piece& arc, const AcGePoint3d& p, double tol) {
    AcGeVector3d v = p - arc.c;
    if (std::fabs(v.dotProduct(arc.n)) > tol || std::fabs(v.length() - arc.r) > tol) return false;
    AcGeVector3d y = arc.n.crossProduct(arc.x);
    double a = wrap(std::atan2(v.dotProduct(y), v.dotProduct(arc.x)) - arc.start);
    double slack = tol / std::max(arc.r, 1e-300);
    return a <= arc.sweep + slack || a >= 2 * kPi - slack;
}
// A parameter passes when its piece may be extended, or when it lies in [0, 1] widened by slack at
// both ends.
bool param_ok(double t, bool extend, double slack) { return extend || (t >= -slack && t <= 1 + slack); }

// The closest points of the two lines come from n = d1 × d2: t1 = ((u.a - s.a) × d2)·n / |n|², and
// t2 likewise with d1. For s from (0,0,0) to (2,0,0) and u from (1,-1,0) to (1,1,0), n = (0,0,4),
// both parameters are 0.5 and both points are (1,0,0).
void seg_seg(const Piece& s, bool ext_s, const Piece& u, bool ext_u, Ctx& ctx) {
    AcGeVector3d d1 = s.b - s.a, d2 = u.b - u.a;
    AcGeVector3d n = d1.crossProduct(d2);
    double nn = n.lengthSqrd();
    // The parallel test is relative to the segment lengths, so long and short segments are judged
    // alike.
    if (nn <= 1e-24 * std::max(1.0, d1.lengthSqrd() * d2.lengthSqrd())) {
        // Parallel: overlapping collinear pieces meet at the ends that lie on the other.
        for (const AcGePoint3d& p : {s.a, s.b}) {
            // Each end of s is projected onto u's line. An end that lies within tol of that line
            // and inside u's range counts, and the same is then done the other way round.
            double t = (p - u.a).dotProduct(d2) / std::max(d2.lengthSqrd(), 1e-300);
            if ((u.a + d2 * t).distanceTo(p) <= ctx.tol && param_ok(t, ext_u, 1e-12)) ctx.add(p);
        }
        for (const AcGePoint3d& p : {u.a, u.b}) {
            double t = (p - s.a).dotProduct(d1) / std::max(d1.lengthSqrd(), 1e-300);
            if ((s.a + d1 * t).distanceTo(p) <= ctx.tol && param_ok(t, ext_s, 1e-12)) ctx.add(p);
        }
        return;
    }
    AcGeVector3d w = u.a - s.a;
    double t1 = w.crossProduct(d2).dotProduct(n) / nn;
    double t2 = w.crossProduct(d1).dotProduct(n) / nn;
    AcGePoint3d p1 = s.a + d1 * t1, p2 = u.a + d2 * t2;
    // Non-parallel lines that pass farther apart than tol do not meet.
    if (p1.distanceTo(p2) > ctx.tol) return;   // skew lines
    // The slacks express tol as a fraction of each segment's length, so the range test matches the
    // distance tolerance.
    double slack1 = ctx.tol / std::max(d1.length(), 1e-300), slack2 = ctx.tol / std::max(d2.length(), 1e-300);
    if (param_ok(t1, ext_s, slack1) && param_ok(t2, ext_u, slack2)) ctx.add(p1);
}

void seg_arc(const Piece& s, bool ext_s, const Piece& arc, Ctx& ctx) {
    AcGeVector3d d = s.b - s.a;
    double da = (s.a - arc.c).dotProduct(arc.n), db = (s.b - arc.c).dotProduct(arc.n);
    double slack = ctx.tol / std::max(d.length(), 1e-300);
    // A segment lying in the arc's plane can cross the circle twice. One that crosses the plane
    // can meet the arc only at the crossing point.
    if (std::fabs(da) <= ctx.tol && std::fabs(db) <= ctx.tol) {
        // In the arc's plane: |a + t d - c| = r.
        AcGeVector3d f = s.a - arc.c;
        // Quadratic in t from |f + t·d|² = r² with f = a - c, giving A·t² + B·t + C = 0.
        double A = d.lengthSqrd(), B = 2 * f.dotProduct(d), C = f.lengthSqrd() - arc.r * arc.r;
        double disc = B * B - 4 * A * C;
        if (A <= 0) return;
        if (disc < 0) {
            // A slightly negative discriminant is taken as zero, so a near-tangent segment yields
            // its touching point. Both roots then coincide and Ctx drops the second.
            if (disc > -4 * A * ctx.tol * ctx.tol * 4) disc = 0;   // a tangent within tolerance
            else return;
        }
        double sq = std::sqrt(disc);
        for (double t : {(-B - sq) / (2 * A), (-B + sq) / (2 * A)}) {
            AcGePoint3d p = s.a + d * t;
            if (param_ok(t, ext_s, slack) && on_arc(arc, p, ctx.tol)) ctx.add(p);
        }
        return;
    }
    double den = db - da;
    // A segment parallel to the plane but off it never reaches the arc.
    if (std::fabs(den) < 1e-300) return;
    // da and db are the ends' signed heights above the plane, so -da/(db - da) is where the height
    // reaches zero; e.g. heights -1 and 3 give t = 0.25.
    double t = -da / den;   // where the segment crosses the arc's plane
    AcGePoint3d p = s.a + d * t;
    if (param_ok(t, ext_s, slack) && on_arc(arc, p, ctx.tol)) ctx.add(p);
}

void arc_arc(const Piece& a, const Piece& b, Ctx& ctx) {
    // Arcs meet only when their normals are parallel and b's centre lies in a's plane.
    if (!a.n.isParallelTo(b.n) || std::fabs((b.c - a.c).dotProduct(a.n)) > ctx.tol) return;   // other planes: none
    AcGeVector3d d = b.c - a.c;
    double dist = d.length();
    // Concentric arcs, coincident or not, give no points here.
    if (dist <= ctx.tol) return;   // concentric
    // Circles too far apart, or one lying inside the other, don't meet.
    if (dist > a.r + b.r + ctx.tol || dist < std::fabs(a.r - b.r) - ctx.tol) return;
    // along is the distance from a's centre to the common chord, and h is half the chord's length;
    // e.g. radii 5 and 5 with centres 6 apart give along 3 and h 4. A tangent touch can leave h2
    // just below zero, so it is clamped to a single point.
    double along = (dist * dist + a.r * a.r - b.r * b.r) / (2 * dist);
    double h2 = a.r * a.r - along * along;
    double h = h2 > 0 ? std::sqrt(h2) : 0;
    // side lies in the plane, perpendicular to the centre line, so m ± side·h are the two circle
    // crossings. Each is then checked against both arcs' sweeps.
    AcGeVector3d u = d / dist, side = a.n.crossProduct(u).normalize();
    AcGePoint3d m = a.c + u * along;
    for (const AcGePoint3d& p : {m + side * h, m - side * h})
        if (on_arc(a, p, ctx.tol) && on_arc(b, p, ctx.tol)) ctx.add(p);
}

}  // namespace

// Breaks both entities into pieces, tests every pair and appends unique points to points. When
// either entity isn't a curve pieces_of knows, it returns eNotApplicable with points untouched.
Acad::ErrorStatus AcDbEntity::intersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                            std::intptr_t, std::intptr_t) const {
    if (!other) return Acad::eNullEntityPointer;
    std::vector<Piece> mine, theirs;
    if (!pieces_of(this, mine) || !pieces_of(other, theirs)) return Acad::eNotApplicable;
    // The tolerance scales with the largest coordinate in play, at least 1; e.g. coordinates near
    // 1e6 give tol 1e-3. An arc's unused a and b, and a segment's unused c, sit at the origin, so
    // they never raise it.
    double scale = 1;
    for (const auto* list : {&mine, &theirs})
        for (const Piece& p : *list)
            for (const AcGePoint3d& q : {p.a, p.b, p.c})
                scale = std::max({scale, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
    Ctx ctx{1e-9 * scale, &points};
    // Extension also needs the piece to be line_like, so kExtendThis lengthens only this entity's
    // lines.
    bool ext_this = type == AcDb::kExtendThis || type == AcDb::kExtendBoth;
    bool ext_arg = type == AcDb::kExtendArg || type == AcDb::kExtendBoth;
    for (const Piece& p : mine)
        for (const Piece& q : theirs) {
            bool ep = ext_this && p.line_like, eq = ext_arg && q.line_like;
            // seg_arc always takes the segment first, so when only p is an arc the pair is swapped
            // along with its extension flag.
            if (!p.arc && !q.arc) seg_seg(p, ep, q, eq, ctx);
            else if (!p.arc) seg_arc(p, ep, q, ctx);
            else if (!q.arc) seg_arc(q, eq, p, ctx);
            else arc_arc(p, q, ctx);
        }
    return Acad::eOk;
}

// Moves each end along direction until it meets the plane, giving a new line that carries this
// line's properties. The new object is handed back in projected.
Acad::ErrorStatus AcDbLine::getProjectedCurve(const AcGePlane& plane, const AcGeVector3d& direction, AcDbCurve*& projected) const {
    projected = nullptr;
    AcGeVector3d d = direction.normal();
    double den = d.dotProduct(plane.normal());
    // A zero direction, or one parallel to the plane, has no crossing point.
    if (d.isZeroLength() || std::fabs(den) < 1e-12) return Acad::eInvalidInput;
    // signedDistanceTo / den is how far to travel along d; e.g. plane z = 0 with normal +z, d =
    // (0,0,1) and point (1,2,5) give (1,2,0).
    auto project = [&](const AcGePoint3d& p) { return p - d * (plane.signedDistanceTo(p) / den); };
    auto* line = new AcDbLine(project(start_), project(end_));
    line->setPropertiesFrom(this);
    projected = line;
    return Acad::eOk;
}
