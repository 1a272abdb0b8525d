// Obstruction of bounded segments by the model's extruded buildings and face obstructions.
#include "insolar/core/segment_block.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"

#include "nexcore/ge_curve.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/acstatus.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
TADSGePoint3d lerp(const TADSGePoint3d& a, const TADSGePoint3d& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Parameter along a .. b (plan) of a point on that line.
double plan_param(const TADSGePoint3d& a, const TADSGePoint3d& b, const TADSGePoint3d& p) {
    // Projects p onto a..b in plan; a zero-length a..b gives 0. E.g. a (0,0), b (4,0), p (1,3)
    // gives 0.25.
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    return len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
}
}  // namespace

// True when some part of from..to lies strictly inside the building's prism: between its elevation
// and top in height, and inside its outline in plan.
bool SegmentCrossesBuilding(const TADSGePoint3d& from, const TADSGePoint3d& to, TSunBuilding& building) {
    QVGePoly2D& outline = building.Outline;
    // Outlines of fewer than two nodes and buildings shorter than the snap distance never block;
    // the negated comparison also rejects a NaN height.
    if (outline.Length() < 2 || !(building.Height >= VskGeLib::_DIST_SNAP)) return false;
    // The part of the segment within the building's height.
    const double lo = building.Elevation, hi = building.Elevation + building.Height;
    double t0 = 0, t1 = 1;
    const double dz = to.z - from.z;
    // A level segment is in the height band only when its z lies strictly between bottom and top;
    // lying on either face does not count.
    if (std::fabs(dz) < VskGeLib::g_distZero) {
        if (!(from.z > lo && from.z < hi)) return false;
    } else {
        // Otherwise t0..t1 clips the segment to the band; e.g. from.z 0, to.z 10 and a band of
        // 2..6 give t from 0.2 to 0.6.
        double ta = (lo - from.z) / dz, tb = (hi - from.z) / dz;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (!(t1 > t0)) return false;
    }
    TADSGePoint3d a = lerp(from, to, t0), b = lerp(from, to, t1);
    // From here on only the plan matters, so the clipped ends are dropped to z 0 to match the
    // outline.
    a.z = b.z = 0;
    // Cut the plan piece where it crosses the outline; a piece between two cuts lies wholly inside
    // or outside, which its middle tells.
    std::vector<double> cuts{0, 1};
    // A piece shorter than the snap distance keeps only the cuts 0 and 1, so only its middle is
    // tested.
    if (a.Distance2d(b) > VskGeLib::_DIST_SNAP) {
        const QVGeLine ab(a, b);
        QVGeCurveSegment seg;
        for (int i = 0; i < outline.TotalSegments(); ++i) {
            if (outline.Nth(i, seg) != RTNORM) continue;
            seg.SetElevation(0);
            TADSGePoint3d p1, p2;
            const int n = seg.Intersection(ab, p1, p2);
            if (n >= 1) cuts.push_back(plan_param(a, b, p1));
            if (n >= 2) cuts.push_back(plan_param(a, b, p2));
        }
    }
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double c0 = std::clamp(cuts[i], 0.0, 1.0), c1 = std::clamp(cuts[i + 1], 0.0, 1.0);
        // Intervals of zero length, from repeated cuts or cuts clamped to an end, have no middle
        // to test and are skipped.
        if (c1 - c0 <= 0 && cuts.size() > 2) continue;
        TADSGePoint3d mid = lerp(a, b, (c0 + c1) / 2);
        mid.z = 0;
        if (PtInPoly2D(mid, outline) == 3) return true;
    }
    return false;
}

// True when from..to meets any face strictly away from its ends; hits within the snap distance of
// either end do not count.
bool SegmentCrossesFaces(const TADSGePoint3d& from, const TADSGePoint3d& to, const TShadowSource& source) {
    const AcGeVector3d d(to.x - from.x, to.y - from.y, to.z - from.z);
    const double len = d.length();
    if (!(len > 0)) return false;
    const double margin = VskGeLib::_DIST_SNAP / len;
    for (int i = 0; i < source.Length(); ++i) {
        const QVGe3DFace& face = source[i];
        TADSGePoint3d at;
        if (!face.IntersectWithLine(from, d, at)) continue;
        // t is the hit's parameter along the segment; margin is the snap distance over the length,
        // so on a 100-unit segment hits within snap/100 of 0 or 1 are dropped.
        const double t = ((at.x - from.x) * d.x + (at.y - from.y) * d.y + (at.z - from.z) * d.z) / (len * len);
        if (t > margin && t < 1 - margin) return true;
    }
    return false;
}

// Slab test of from..to against the box widened by the snap distance on every side; true when some
// point of the segment lies in it, touching included.
bool SegmentMeetsBox(const TADSGePoint3d& from, const TADSGePoint3d& to, const TADSGePoint3d& min,
                     const TADSGePoint3d& max) {
    double t0 = 0, t1 = 1;
    const double margin = VskGeLib::_DIST_SNAP;
    for (int k = 0; k < 3; ++k) {
        const double o = from[k], w = to[k] - from[k];
        const double lo = min[k] - margin, hi = max[k] + margin;
        // On an axis where the segment does not move, only the start coordinate is checked against
        // that slab.
        if (std::fabs(w) < 1e-300) {
            if (o < lo || o > hi) return false;
            continue;
        }
        double ta = (lo - o) / w, tb = (hi - o) / w;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        // An empty overlap of the per-axis intervals means the segment misses the box.
        if (t0 > t1) return false;
    }
    return true;
}
