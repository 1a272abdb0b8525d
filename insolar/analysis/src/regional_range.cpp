// The regional range outlines: a walk along the building's side between the vertices nearest the
// two sun lines, out to the east and west reach, and round by the far edge.
#include "insolar/analysis/regional_range.h"

#include "nexcore/ge_curve.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace insolar::analysis {
namespace {

/// Below this a sun line's cosine counts as zero: the line runs north-south.
constexpr double kVerticalCosine = 1e-9;

/// The outline's vertices at z 0, counter-clockwise, and the arc value of the side from each to the
/// next in that order.
struct Ring {
    std::vector<TADSGePoint3d> v;
    std::vector<double> arcs;
};
Ring ccw_ring(const QVGePoly2D& outline) {
    QVGePoly2D o(outline);
    if (o.SignedArea() < 0) o.Reverse();
    const QVGePoly2D& walked = o;
    Ring ring;
    for (int i = 0; i < walked.Length(); ++i) {
        ring.v.emplace_back(walked[i].x, walked[i].y, 0);
        ring.arcs.push_back(walked.GetArc(i));
    }
    return ring;
}

/// Whether the outline may have a range: three vertices, or two joined by an arc (a circle is two
/// half arcs).
bool encloses(const QVGePoly2D& outline) {
    return outline.Length() >= 3 || (outline.Length() == 2 && outline.HasArcSegment());
}

/// Index of the vertex nearest the infinite line through `at` in plan direction `angle`; the
/// first of equals.
int nearest_vertex(const std::vector<TADSGePoint3d>& v, const TADSGePoint3d& at, double angle) {
    const QVGeLine line(at, angle);
    int best = 0;
    double best_d = v[0].Distance(line);
    for (int i = 1; i < static_cast<int>(v.size()); ++i) {
        const double d = v[static_cast<size_t>(i)].Distance(line);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

/// Where the line from `from` in direction `angle` meets the vertical line x = `x`; for a line
/// running north-south, the point of that vertical at `from`'s y.
TADSGePoint3d at_x(const TADSGePoint3d& from, double angle, double x) {
    const double c = std::cos(angle);
    if (std::fabs(c) < kVerticalCosine) return TADSGePoint3d(x, from.y, 0);
    return TADSGePoint3d(x, from.y + (x - from.x) * std::sin(angle) / c, 0);
}

/// The vertex run from `first` to `last` (both included), counter-clockwise, with the arcs of its
/// sides in `arcs` (one a vertex: that of the side to the next vertex of the run; 0 for the last).
std::vector<TADSGePoint3d> run(const Ring& ring, int first, int last, std::vector<double>& arcs) {
    const std::vector<TADSGePoint3d>& v = ring.v;
    const int n = static_cast<int>(v.size());
    std::vector<TADSGePoint3d> out{v[static_cast<size_t>(first)]};
    arcs.assign(1, 0.0);
    if (first == last) return out;
    for (int k = (first + 1) % n;; k = (k + 1) % n) {
        arcs.back() = ring.arcs[static_cast<size_t>((k + n - 1) % n)];
        out.push_back(v[static_cast<size_t>(k)]);
        arcs.push_back(0.0);
        if (k == last) break;
    }
    return out;
}

/// The closed outline through `points`; the first `arcs.size()` of them start sides of those arcs,
/// the others straight sides.
QVGePoly2D closed(const std::vector<TADSGePoint3d>& points, const std::vector<double>& arcs) {
    QVGePoly2D out(1);
    for (std::size_t k = 0; k < points.size(); ++k) out.AppendNode(points[k], k < arcs.size() ? arcs[k] : 0.0);
    return out;
}

}  // namespace

QVGePoly2D ClientRangeOutline(const QVGePoly2D& outline, double height, double morning, double evening,
                              const EndReach& reach, double north_ratio, double height_cap) {
    const Ring ring = ccw_ring(outline);
    const std::vector<TADSGePoint3d>& v = ring.v;
    TADSGePoint3d lo, hi;
    if (!encloses(outline) || !outline.GetExtend(lo, hi)) return QVGePoly2D(1);
    const int i1 = nearest_vertex(v, TADSGePoint3d(lo.x, lo.y, 0), morning);
    const int i2 = nearest_vertex(v, TADSGePoint3d(hi.x, lo.y, 0), evening);
    std::vector<double> arcs;
    std::vector<TADSGePoint3d> points = run(ring, i1, i2, arcs);
    double e = height * reach.ratio;
    if (e < reach.minimum) e = reach.minimum;
    else if (e >= reach.maximum) e = reach.maximum;
    const TADSGePoint3d w = at_x(v[static_cast<size_t>(i1)], morning, lo.x - e);
    const TADSGePoint3d east = at_x(v[static_cast<size_t>(i2)], evening, hi.x + e);
    // The north edge, kept above the ends of the sun lines and the walked side: a low building
    // whose sun lines climb steeply would otherwise cross its own range.
    double north = hi.y + std::min(height, height_cap) * north_ratio;
    for (const TADSGePoint3d& p : points) north = std::max(north, p.y);
    north = std::max({north, w.y, east.y});
    points.push_back(east);
    points.emplace_back(east.x, north, 0);
    points.emplace_back(w.x, north, 0);
    points.push_back(w);
    return closed(points, arcs);
}

QVGePoly2D SubjectRangeOutline(const QVGePoly2D& outline, double high_rise, double to_sun_start, double to_sun_end,
                               const EndReach& reach, double south_ratio, double height_cap) {
    const Ring ring = ccw_ring(outline);
    const std::vector<TADSGePoint3d>& v = ring.v;
    TADSGePoint3d lo, hi;
    if (!encloses(outline) || !outline.GetExtend(lo, hi)) return QVGePoly2D(1);
    const int j1 = nearest_vertex(v, TADSGePoint3d(lo.x, hi.y, 0), to_sun_end);
    const int j2 = nearest_vertex(v, TADSGePoint3d(hi.x, hi.y, 0), to_sun_start);
    std::vector<double> arcs;
    std::vector<TADSGePoint3d> points = run(ring, j2, j1, arcs);
    double e = high_rise * reach.ratio;
    if (e < reach.minimum) e = reach.minimum;
    else if (high_rise >= reach.maximum) e = reach.maximum;
    const TADSGePoint3d d = at_x(v[static_cast<size_t>(j1)], to_sun_end, lo.x - e);
    const TADSGePoint3d f = at_x(v[static_cast<size_t>(j2)], to_sun_start, hi.x + e);
    double south = lo.y - std::min(high_rise, height_cap) * south_ratio;
    for (const TADSGePoint3d& p : points) south = std::min(south, p.y);
    south = std::min({south, d.y, f.y});
    points.push_back(d);
    points.emplace_back(d.x, south, 0);
    points.emplace_back(f.x, south, 0);
    points.push_back(f);
    return closed(points, arcs);
}

}  // namespace insolar::analysis
