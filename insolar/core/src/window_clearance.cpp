// The test point of a window kept out of its own building: the inside test of an outline with
// exact arcs, and the walk along the window's facing to where the outline is left.
#include "insolar/core/window_clearance.h"

#include "insolar/core/sun_building.h"
#include "insolar/core/win_sunlight.h"

#include "nexcore/ge_poly.h"
#include "nexcore/kernel_globals.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <vector>

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.14159265358979323846;

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

/// Side of `p` against the line from `s` to `e`: the sign of the cross product.
double side_of(const TADSGePoint3d& s, const TADSGePoint3d& e, double px, double py) {
    return cross(e.x - s.x, e.y - s.y, px - s.x, py - s.y);
}

/// The parameters t > 0 at which the ray from (ox, oy) along the unit (dx, dy) meets `seg`.
void ray_hits(const QVGeCurveSegment& seg, double ox, double oy, double dx, double dy, std::vector<double>& out) {
    const TADSGePoint3d& s = seg.StartPoint();
    const TADSGePoint3d& e = seg.EndPoint();
    if (seg.Is(QVGeCurveSegment::kLine)) {
        const double ex = e.x - s.x, ey = e.y - s.y;
        const double denom = cross(dx, dy, ex, ey);
        if (denom == 0) return;   // parallel: the ray runs along or beside it, never through
        const double t = cross(s.x - ox, s.y - oy, ex, ey) / denom;
        const double u = cross(s.x - ox, s.y - oy, dx, dy) / denom;
        if (t > 0 && u >= 0 && u <= 1) out.push_back(t);
        return;
    }
    const TADSGePoint3d c = seg.Center();
    const double r = seg.Radius();
    const double fx = ox - c.x, fy = oy - c.y;
    const double b = fx * dx + fy * dy, q = fx * fx + fy * fy - r * r;
    const double disc = b * b - q;
    if (disc < 0) return;
    const double root = std::sqrt(disc);
    const TADSGePoint3d mid = seg.MidPoint();
    const double arc_side = side_of(s, e, mid.x, mid.y);
    for (double t : {-b - root, -b + root}) {
        if (!(t > 0)) continue;
        // A point of the circle lies on the arc when it is on the arc's side of the chord.
        const double hit_side = side_of(s, e, ox + t * dx, oy + t * dy);
        if (seg.Is(QVGeCurveSegment::kCircle) || hit_side * arc_side >= 0) out.push_back(t);
    }
}

/// The crossings of the ray from (px, py) along +x with the arc or circle `seg`, counted as a
/// polygon test counts its sides: the arc is cut at its highest and lowest points into pieces
/// along which y only rises or only falls, and a piece counts when py lies in the half-open range
/// of its two ends' y (the arc's own ends at their nodes' y, so that neighbouring sides agree) and
/// its point at py lies beyond px. A ray that only touches the arc counts twice or not at all.
int arc_crossings(const QVGeCurveSegment& seg, double px, double py) {
    const TADSGePoint3d c = seg.Center();
    const double r = seg.Radius();
    if (seg.Is(QVGeCurveSegment::kCircle)) return std::hypot(px - c.x, py - c.y) < r ? 1 : 0;
    const double sweep = seg.GetArcAngle();
    const double a0 = std::atan2(seg.StartPoint().y - c.y, seg.StartPoint().x - c.x), a1 = a0 + sweep;
    // The angles pi/2 + k pi strictly inside the run (at most two for less than a whole turn), in
    // the arc's own order.
    std::array<double, 4> cuts{};
    std::size_t n = 0;
    const double lo = std::min(a0, a1), hi = std::max(a0, a1);
    for (double a = std::ceil((lo - kHalfPi) / kPi) * kPi + kHalfPi; a < hi && n < cuts.size(); a += kPi)
        if (a > lo) cuts[n++] = a;
    if (sweep < 0) std::reverse(cuts.begin(), cuts.begin() + static_cast<std::ptrdiff_t>(n));
    int count = 0;
    double from_angle = a0, from_y = seg.StartPoint().y;
    for (std::size_t k = 0; k <= n; ++k) {
        const bool last = k == n;
        const double to_angle = last ? a1 : cuts[k];
        // At a cut the arc is at its top or bottom: the circle's own y there.
        const double to_y = last ? seg.EndPoint().y : c.y + (std::sin(to_angle) > 0 ? r : -r);
        if ((from_y > py) != (to_y > py)) {
            const double dy = py - c.y;
            const double half = std::sqrt(std::max(r * r - dy * dy, 0.0));
            // The piece lies on the circle's east half when its middle does.
            const double x = std::cos((from_angle + to_angle) / 2) > 0 ? c.x + half : c.x - half;
            if (px < x) ++count;
        }
        from_angle = to_angle;
        from_y = to_y;
    }
    return count;
}

}  // namespace

namespace insolar::core {

bool IsInsideOutline(const QVGePoly2D& outline, const TADSGePoint3d& point) {
    const int n = outline.Length();
    if (n < 2 || !outline.IsClosed()) return false;
    // Even-odd over the outline itself: the crossings of the ray from the point along +x with the
    // straight sides (half-open in y, as a polygon test takes them), and with each arc cut into
    // pieces along which y only rises or only falls, each taken the same way. An arc's chord plays
    // no part, so a point on it (on the dividing line of a circle's two half arcs) is decided by
    // the arcs alone.
    bool inside = false;
    QVGeCurveSegment seg;
    for (int i = 0, k = n - 1; i < n; k = i++) {
        // Side k runs from node k to node i (the last side closes the outline).
        const TADSGePoint3d& p = outline[i];
        const TADSGePoint3d& q = outline[k];
        if (outline.GetArc(k) != 0 && outline.Nth(k, seg) == RTNORM && !seg.Is(QVGeCurveSegment::kLine)) {
            if (arc_crossings(seg, point.x, point.y) % 2) inside = !inside;
            continue;
        }
        if ((p.y > point.y) != (q.y > point.y) && point.x < (q.x - p.x) * (point.y - p.y) / (q.y - p.y) + p.x)
            inside = !inside;
    }
    return inside;
}

namespace {
// The cleared point when `test` lies in building `b` (see ClearOfOwnBuilding), into `out`.
bool clear_of(const TSunBuilding& b, const TWinSunlightInfo& window, const TADSGePoint3d& test, double offset,
              TADSGePoint3d& out) {
    const double facing = window.Rotation - kHalfPi;
    const double dx = std::cos(facing), dy = std::sin(facing);
    const TADSGePoint3d& c = window.Center;
    const TADSGePoint3d behind(c.x - offset * dx, c.y - offset * dy, c.z);
    const double snap = VskGeLib::_DIST_SNAP;
    const QVGePoly2D& outline = b.Outline;
    if (outline.Length() < 2 || !outline.IsClosed() || !(b.Height > snap)) return false;
    if (test.z < b.Elevation - snap || test.z > b.Elevation + b.Height + snap) return false;
    if (!IsInsideOutline(outline, test) || !IsInsideOutline(outline, behind))
        return false;
    // The first place along the facing past which the point is outside again.
    std::vector<double> ts;
    QVGeCurveSegment seg;
    for (int k = 0; k < outline.TotalSegments(); ++k)
        if (outline.Nth(k, seg) == RTNORM) ray_hits(seg, c.x, c.y, dx, dy, ts);
    std::sort(ts.begin(), ts.end());
    for (double t : ts) {
        const TADSGePoint3d moved(c.x + (t + offset) * dx, c.y + (t + offset) * dy, test.z);
        if (!IsInsideOutline(outline, moved)) {
            out = moved;
            return true;
        }
    }
    return false;
}
}  // namespace

TADSGePoint3d ClearOfOwnBuilding(const TWinSunlightInfo& window, const TADSGePoint3d& test,
                                 const TDPtrList<TSunBuilding>& buildings, double offset) {
    // One walk down the list (a walk by index would start again from an end at every building).
    TADSGePoint3d out;
    bool moved = false;
    buildings.ForEachItem([&](const TSunBuilding* b) {
        if (!moved && b) moved = clear_of(*b, window, test, offset, out);
    });
    return moved ? out : test;
}

TADSGePoint3d ClearOfOwnBuilding(const TWinSunlightInfo& window, const TADSGePoint3d& test,
                                 const std::vector<const TSunBuilding*>& buildings, double offset) {
    TADSGePoint3d out;
    for (const TSunBuilding* b : buildings)
        if (clear_of(*b, window, test, offset, out)) return out;
    return test;
}

}  // namespace insolar::core
