// Nearest-point snaps of the host's entities, and the hook through which plug-in entities answer.
#include "platform/host/osnap.h"

#include "entity_internal.h"
#include "platform/host/dbents.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace host_detail;

namespace platform::host {
namespace {

// The plug-in callback stored by set_osnap_hook. It is null until set, and is asked only about
// entities host_nearest gives no point for.
OsnapHook g_hook = nullptr;

// Candidates are compared by plan position only; z plays no part in the distance.
double xy_distance(const AcGePoint3d& a, const AcGePoint3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// The nearest so far of several candidates.
struct Nearest {
    // pick must be set before any offer. best is meaningful only once found() is true.
    AcGePoint3d pick;
    AcGePoint3d best;
    // Stays infinite until the first offer, so any finite candidate replaces it and found() tells
    // whether one came.
    double distance = std::numeric_limits<double>::infinity();
    void offer(const AcGePoint3d& p) {
        double d = xy_distance(p, pick);
        if (d < distance) { distance = d; best = p; }
    }
    bool found() const { return std::isfinite(distance); }
};

/// Nearest point of a chain of bulged segments given in world coordinates.
void offer_chain(Nearest& n, const std::vector<AcGePoint3d>& pts, const std::vector<double>& bulges, bool closed,
                 const AcGeVector3d& normal) {
    // A lone vertex has no segments but is still offered as a point.
    if (pts.size() == 1) n.offer(pts.front());
    // Closed chains add the edge from the last vertex back to the first; fewer than two points
    // give no segments.
    size_t segments = pts.size() < 2 ? 0 : closed ? pts.size() : pts.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const AcGePoint3d& a = pts[i];
        const AcGePoint3d& b = pts[(i + 1) % pts.size()];
        double bulge = i < bulges.size() ? bulges[i] : 0.0;
        n.offer(bulge == 0.0 ? nearest_on_segment(a, b, n.pick) : nearest_on_bulge(a, b, bulge, n.pick, normal));
    }
}

/// The nearest point of a host entity; false for kinds that give none.
bool host_nearest(const AcDbEntity& e, Nearest& n) {
    if (auto* line = AcDbLine::cast(&e)) {
        n.offer(nearest_on_segment(line->startPoint(), line->endPoint(), n.pick));
    } else if (auto* ray = AcDbRay::cast(&e)) {
        AcGePoint3d base = ray->basePoint();
        AcGeVector3d dir = ray->unitDir();
        // The pick is projected onto the ray in plan: along is the XY dot product and flat is the
        // squared XY length of dir, so base + dir·along/flat lies over the pick's foot. A pick
        // behind the base, or a vertical ray with flat 0, snaps to the base.
        double along = (n.pick.x - base.x) * dir.x + (n.pick.y - base.y) * dir.y;
        double flat = dir.x * dir.x + dir.y * dir.y;
        n.offer(flat > 0 && along > 0 ? base + dir * (along / flat) : base);
    } else if (auto* arc = AcDbArc::cast(&e)) {
        // sweep is brought into (0, 2π], so equal start and end angles give a full turn.
        double sweep = std::fmod(arc->endAngle() - arc->startAngle(), 2 * kPi);
        if (sweep <= 0) sweep += 2 * kPi;
        n.offer(nearest_on_arc(arc->center(), arc->radius(), arc->startAngle(), sweep, n.pick, arc->normal()));
    } else if (auto* circle = AcDbCircle::cast(&e)) {
        n.offer(nearest_on_arc(circle->center(), circle->radius(), 0, 2 * kPi, n.pick, circle->normal()));
    } else if (auto* lw = AcDbPolyline::cast(&e)) {
        std::vector<AcGePoint3d> pts;
        std::vector<double> bulges;
        for (unsigned i = 0; i < lw->numVerts(); ++i) {
            AcGePoint3d p;
            double b = 0;
            lw->getPointAt(i, p);
            lw->getBulgeAt(i, b);
            pts.push_back(p);
            bulges.push_back(b);
        }
        offer_chain(n, pts, bulges, lw->isClosed(), lw->normal());
    } else if (auto* pl2 = AcDb2dPolyline::cast(&e)) {
        std::vector<double> bulges;
        std::vector<AcGePoint3d> pts = pl2->host_drawn_points(&bulges);
        offer_chain(n, pts, bulges, pl2->isClosed(), pl2->normal());
    } else if (auto* pl3 = AcDb3dPolyline::cast(&e)) {
        // No bulges are passed, so every 3D edge is taken as straight and the normal is never
        // used.
        offer_chain(n, pl3->host_points(), {}, pl3->isClosed(), AcGeVector3d::kZAxis);
    } else if (auto* text = AcDbText::cast(&e)) {
        // Text, inserts and points offer only their anchor or insertion point.
        n.offer(text->host_anchor());
    } else if (auto* mtext = AcDbMText::cast(&e)) {
        n.offer(mtext->location());
    } else if (auto* insert = AcDbBlockReference::cast(&e)) {
        n.offer(insert->position());
    } else if (auto* point = AcDbPoint::cast(&e)) {
        n.offer(point->position());
    } else {
        return false;
    }
    // A handled entity that offered nothing, such as a polyline with no vertices, reports false,
    // so subGetOsnapPoints falls through to the hook.
    return n.found();
}

/// The point of segment a-b nearest `p` in space.
AcGePoint3d closest_on_segment_3d(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& p) {
    AcGeVector3d d = b - a;
    double len2 = d.lengthSqrd();
    // Written negated so that a NaN length also returns a.
    if (!(len2 > 0)) return a;
    // Clamping keeps the result on the segment; e.g. a = (0,0,0), b = (2,0,0) and p = (3,1,0) give
    // t = 1.5, clamped to 1, which is the point b.
    double t = std::clamp((p - a).dotProduct(d) / len2, 0.0, 1.0);
    return a + d * t;
}

}  // namespace

AcGePoint3d nearest_on_segment(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& pick) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    if (!(len2 > 0)) return a;
    // t is the plan projection of pick onto a-b, but the result interpolates all three
    // coordinates, so z follows the segment.
    double t = ((pick.x - a.x) * dx + (pick.y - a.y) * dy) / len2;
    if (t <= 0) return a;
    if (t >= 1) return b;
    return a + (b - a) * t;
}

AcGePoint3d nearest_on_arc(const AcGePoint3d& center, double radius, double start, double sweep, const AcGePoint3d& pick,
                           const AcGeVector3d& normal) {
    // In the arc's own plane, where it is a circle about the origin of its object coordinates.
    AcGePoint3d c = wcs_to_ocs(center, normal);
    AcGePoint3d p = wcs_to_ocs(pick, normal);
    auto at = [&](double a) { return ocs_to_wcs(AcGePoint3d(c.x + radius * std::cos(a), c.y + radius * std::sin(a), c.z), normal); };
    // A negative sweep is turned into the same arc run forwards from its other end.
    if (sweep < 0) {
        start += sweep;
        sweep = -sweep;
    }
    // The pick's angle about the centre in the arc's plane. A pick inside the sweep lands on the
    // arc radially; otherwise the nearer end, in plan, wins.
    double a = std::atan2(p.y - c.y, p.x - c.x);
    if (sweep >= 2 * kPi) return at(a);
    // rel is the pick's angle measured counter-clockwise from start, in [0, 2π).
    double rel = std::fmod(a - start, 2 * kPi);
    if (rel < 0) rel += 2 * kPi;
    if (rel <= sweep) return at(a);
    AcGePoint3d s = at(start), e = at(start + sweep);
    return xy_distance(s, pick) <= xy_distance(e, pick) ? s : e;
}

AcGePoint3d nearest_on_bulge(const AcGePoint3d& p0, const AcGePoint3d& p1, double bulge, const AcGePoint3d& pick,
                             const AcGeVector3d& normal) {
    AcGePoint3d a = wcs_to_ocs(p0, normal), b = wcs_to_ocs(p1, normal);
    HostBulgeArc arc;
    // A bulge that host_bulge_to_arc treats as straight, or a zero-length chord, falls back to the
    // segment.
    if (bulge == 0.0 || !host_bulge_to_arc(AcGePoint2d(a.x, a.y), AcGePoint2d(b.x, b.y), bulge, arc))
        return nearest_on_segment(p0, p1, pick);
    // host_bulge_to_arc orders start and end counter-clockwise, so the wrapped difference is the
    // arc's positive sweep.
    double sweep = std::fmod(arc.end - arc.start, 2 * kPi);
    if (sweep <= 0) sweep += 2 * kPi;
    AcGePoint3d center = ocs_to_wcs(AcGePoint3d(arc.center.x, arc.center.y, a.z), normal);
    return nearest_on_arc(center, arc.radius, arc.start, sweep, pick, normal);
}

// Replaces any earlier hook; passing null stops plug-in answers.
void set_osnap_hook(OsnapHook hook) { g_hook = hook; }

}  // namespace platform::host

Acad::ErrorStatus AcDbEntity::subGetOsnapPoints(AcDb::OsnapMode mode, std::intptr_t, const AcGePoint3d& pick,
                                                const AcGePoint3d&, const AcGeMatrix3d& viewXform,
                                                AcGePoint3dArray& snapPoints, AcDbIntArray&) const {
    // Only the nearest mode is answered; other modes succeed with nothing added.
    if (mode != AcDb::kOsModeNear) return Acad::eOk;
    platform::host::Nearest n;
    n.pick = pick;
    if (platform::host::host_nearest(*this, n)) {
        snapPoints.append(n.best);
        return Acad::eOk;
    }
    // Entities host_nearest gave no point for go to the hook, which appends its own snap points.
    if (platform::host::g_hook) platform::host::g_hook(*this, mode, pick, viewXform, snapPoints);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& onCurve, bool extend) const {
    using namespace platform::host;
    if (extend) return Acad::eNotImplementedYet;
    Nearest n;
    n.pick = given;
    if (auto* line = AcDbLine::cast(this)) {
        // Lines use a true 3D closest point, unlike the plan-only host_nearest.
        onCurve = closest_on_segment_3d(line->startPoint(), line->endPoint(), given);
        return Acad::eOk;
    }
    if (auto* pl3 = AcDb3dPolyline::cast(this)) {
        std::vector<AcGePoint3d> pts = pl3->host_points();
        // An empty 3D polyline has no point to return.
        if (pts.empty()) return Acad::eDegenerateGeometry;
        // The first vertex seeds the search, so a one-vertex polyline returns it.
        AcGePoint3d best = pts.front();
        double dist = best.distanceTo(given);
        size_t segments = pts.size() < 2 ? 0 : pl3->isClosed() ? pts.size() : pts.size() - 1;
        for (size_t i = 0; i < segments; ++i) {
            AcGePoint3d c = closest_on_segment_3d(pts[i], pts[(i + 1) % pts.size()], given);
            if (c.distanceTo(given) < dist) { dist = c.distanceTo(given); best = c; }
        }
        onCurve = best;
        return Acad::eOk;
    }
    if (AcDbArc::cast(this) || AcDbCircle::cast(this) || AcDbPolyline::cast(this) || AcDb2dPolyline::cast(this)) {
        // Curves in one plane: the nearest point seen along the plane's normal is the nearest in
        // space as well.
        if (!host_nearest(*this, n)) return Acad::eDegenerateGeometry;
        onCurve = n.best;
        return Acad::eOk;
    }
    return Acad::eNotApplicable;
}
