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

/// The outline's vertices at z 0, counter-clockwise.
std::vector<TADSGePoint3d> ccw_vertices(const QVGePoly2D& outline) {
    std::vector<TADSGePoint3d> v;
    for (int i = 0; i < outline.Length(); ++i) v.emplace_back(outline[i].x, outline[i].y, 0);
    if (outline.SignedArea() < 0) std::reverse(v.begin(), v.end());
    return v;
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

/// The vertex run from `first` to `last` (both included), counter-clockwise.
std::vector<TADSGePoint3d> run(const std::vector<TADSGePoint3d>& v, int first, int last) {
    const int n = static_cast<int>(v.size());
    std::vector<TADSGePoint3d> out{v[static_cast<size_t>(first)]};
    if (first == last) return out;
    for (int k = (first + 1) % n; k != last; k = (k + 1) % n) out.push_back(v[static_cast<size_t>(k)]);
    out.push_back(v[static_cast<size_t>(last)]);
    return out;
}

QVGePoly2D closed(const std::vector<TADSGePoint3d>& points) {
    QVGePoly2D out(1);
    for (const TADSGePoint3d& p : points) out.AppendNode(p);
    return out;
}

}  // namespace

QVGePoly2D ClientRangeOutline(const QVGePoly2D& outline, double height, double morning, double evening,
                              const EndReach& reach, double north_ratio, double height_cap) {
    const std::vector<TADSGePoint3d> v = ccw_vertices(outline);
    TADSGePoint3d lo, hi;
    if (v.size() < 3 || !outline.GetExtend(lo, hi)) return QVGePoly2D(1);
    const int i1 = nearest_vertex(v, TADSGePoint3d(lo.x, lo.y, 0), morning);
    const int i2 = nearest_vertex(v, TADSGePoint3d(hi.x, lo.y, 0), evening);
    std::vector<TADSGePoint3d> points = run(v, i1, i2);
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
    return closed(points);
}

QVGePoly2D SubjectRangeOutline(const QVGePoly2D& outline, double high_rise, double to_sun_start, double to_sun_end,
                               const EndReach& reach, double south_ratio, double height_cap) {
    const std::vector<TADSGePoint3d> v = ccw_vertices(outline);
    TADSGePoint3d lo, hi;
    if (v.size() < 3 || !outline.GetExtend(lo, hi)) return QVGePoly2D(1);
    const int j1 = nearest_vertex(v, TADSGePoint3d(lo.x, hi.y, 0), to_sun_end);
    const int j2 = nearest_vertex(v, TADSGePoint3d(hi.x, hi.y, 0), to_sun_start);
    std::vector<TADSGePoint3d> points = run(v, j2, j1);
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
    return closed(points);
}

}  // namespace insolar::analysis
