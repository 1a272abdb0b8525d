// Iso-line tracing through a structured grid (marching squares), the cutting of polylines by a
// closed outline, and the conversions of the traced polylines. Tracing visits every cell once and
// joins the segments through the cell edges they cross, so it stays linear in the cells.
#include "nexcore/ge_fit.h"

#include "ge_internal.h"
#include "nexcore/ge_poly.h"
#include "nexcore/kernel_globals.h"

#include "platform/host/dbents.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

// ---- tracing ----

bool TPGeFitGraph::SetGrid(int rows, int columns, std::vector<AcGePoint3d> positions, std::vector<double> values) {
    paths_.Clear();
    points_.clear();
    triangles_.clear();
    const bool ok = rows >= 2 && columns >= 2 &&
                    positions.size() == static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) &&
                    values.size() == positions.size();
    rows_ = ok ? rows : 0;
    columns_ = ok ? columns : 0;
    positions_ = ok ? std::move(positions) : std::vector<AcGePoint3d>{};
    values_ = ok ? std::move(values) : std::vector<double>{};
    return ok;
}

namespace {

/// A crossing of the level on a cell edge, named by the edge: 2·node for the edge from the node to
/// its right neighbour, 2·node + 1 for the edge to the node above.
using EdgeId = std::int64_t;

struct Link {
    EdgeId to = -1;         // the crossing the segment leaving this one runs to; -1 none, -2 used
    bool incoming = false;  // a segment ends here
};

/// Joins the segments traced cell by cell (or triangle by triangle) into polylines through the
/// crossings they share. Each segment runs from one crossing to another with the high side on its
/// left, so a crossing has at most one segment leaving and one arriving.
class SegmentJoiner {
public:
    void link(EdgeId from, EdgeId to) {
        auto [it, fresh] = links_.try_emplace(from);
        if (fresh) order_.push_back(from);
        it->second.to = to;
        auto [jt, fresh_to] = links_.try_emplace(to);
        if (fresh_to) order_.push_back(to);
        jt->second.incoming = true;
    }
    /// Calls emit(points, closed) for every polyline: first the open ones, from the crossings no
    /// segment reaches (on the border), then the loops, each in the order its crossings were first
    /// met, so that the output does not depend on the hash table.
    template <class PointOf, class Emit>
    void join(PointOf point_of, Emit emit) {
        for (EdgeId start : order_) {
            Link& first = links_[start];
            if (first.incoming || first.to < 0) continue;
            std::vector<AcGePoint3d> pts{point_of(start)};
            for (EdgeId e = start; links_[e].to >= 0;) {
                const EdgeId next = links_[e].to;
                links_[e].to = -2;
                pts.push_back(point_of(next));
                e = next;
            }
            emit(std::move(pts), /*closed=*/false);
        }
        for (EdgeId start : order_) {
            if (links_[start].to < 0) continue;
            std::vector<AcGePoint3d> pts;
            for (EdgeId e = start; links_[e].to >= 0;) {
                pts.push_back(point_of(e));
                const EdgeId next = links_[e].to;
                links_[e].to = -2;
                e = next;
            }
            emit(std::move(pts), /*closed=*/true);
        }
    }

private:
    std::unordered_map<EdgeId, Link> links_;
    std::vector<EdgeId> order_;
};

/// Drops vertices that repeat their predecessor (and a closing vertex equal to the first).
void drop_repeats(std::vector<AcGePoint3d>& pts, bool closed) {
    const double zero = VskGeLib::g_distZero;
    std::vector<AcGePoint3d> out;
    out.reserve(pts.size());
    for (const AcGePoint3d& p : pts)
        if (out.empty() || std::hypot(p.x - out.back().x, p.y - out.back().y) > zero) out.push_back(p);
    if (closed)
        while (out.size() > 1 && std::hypot(out.front().x - out.back().x, out.front().y - out.back().y) <= zero)
            out.pop_back();
    pts = std::move(out);
}

}  // namespace

int TPGeFitGraph::Fit(double level, double /*reserved*/) {
    if (!triangles_.empty()) return FitTriangles(level);
    if (rows_ < 2 || columns_ < 2) return 0;
    const std::int64_t C = columns_;
    const std::int64_t N = static_cast<std::int64_t>(rows_) * C;
    auto above = [&](std::int64_t node) { return values_[node] >= level; };
    auto valued = [&](std::int64_t node) { return !std::isnan(values_[node]); };
    // Cell corners counter-clockwise from the lower left, and the edge from corner k to corner
    // k + 1 with the node it starts from in the grid's own direction.
    SegmentJoiner joiner;
    // Ends of contours that run into nodes without value: ids from 2·N on, one per cell and
    // corner, each used by one segment only.
    std::unordered_map<EdgeId, AcGePoint3d> ends;
    auto link = [&](EdgeId from, EdgeId to) { joiner.link(from, to); };
    auto crossing_fraction = [&](std::int64_t p, std::int64_t q) {
        const double vp = values_[p], vq = values_[q];
        return vq != vp ? std::clamp((level - vp) / (vq - vp), 0.0, 1.0) : 0.5;
    };
    for (std::int64_t i = 0; i + 1 < rows_; ++i) {
        for (std::int64_t j = 0; j + 1 < C; ++j) {
            const std::int64_t a = i * C + j, b = a + 1, c = a + C + 1, d = a + C;
            const std::int64_t corner[4] = {a, b, c, d};
            // bottom a-b, right b-c, top c-d, left d-a
            const EdgeId edge[4] = {2 * a, 2 * b + 1, 2 * d, 2 * a + 1};
            const bool has[4] = {valued(a), valued(b), valued(c), valued(d)};
            if (!(has[0] && has[1] && has[2] && has[3])) {
                // Nodes without value (no ground there): the contour crosses only edges between
                // two valued nodes, and where the level parts the valued corners it runs on into
                // the corners without value and ends there, for the caller to cut.
                int ring[4], n = 0;
                for (int k = 0; k < 4; ++k)
                    if (has[k]) ring[n++] = k;
                if (n < 2) continue;
                EdgeId leaving = -1, entering = -1;
                for (int r = 0; r < n; ++r) {
                    const int k1 = ring[r], k2 = ring[(r + 1) % n];
                    const bool up1 = above(corner[k1]), up2 = above(corner[k2]);
                    if (up1 == up2) continue;
                    EdgeId id = edge[k1];
                    const int gap = (k2 - k1 + 4) % 4;   // corners from k1 to k2 going round
                    if (gap != 1) {
                        id = 2 * N + 4 * a + k1;
                        const int m1 = (k1 + 1) % 4;
                        AcGePoint3d at = positions_[corner[m1]];
                        if (gap == 3) {
                            // Two corners without value between: across from the crossing on the
                            // edge k2 -> k1, so that the contour runs straight through the cell.
                            const int m2 = (k1 + 2) % 4;
                            const double t = crossing_fraction(corner[k2], corner[k1]);
                            const AcGePoint3d& P = positions_[corner[m2]];
                            const AcGePoint3d& Q = positions_[corner[m1]];
                            at = AcGePoint3d(P.x + t * (Q.x - P.x), P.y + t * (Q.y - P.y), P.z);
                        }
                        ends.emplace(id, at);
                    }
                    (up1 ? leaving : entering) = id;
                }
                if (leaving >= 0 && entering >= 0) link(leaving, entering);
                continue;
            }
            const bool up[4] = {above(a), above(b), above(c), above(d)};
            if (up[0] == up[1] && up[1] == up[2] && up[2] == up[3]) continue;
            // Going round the cell, an edge "leaves" the high ground when its first corner is at
            // or above the level and its second below; segments run from a leaving edge to an
            // entering one, so the high side lies on their left.
            int leaving[2], entering[2], nl = 0, ne = 0;
            for (int k = 0; k < 4; ++k) {
                if (up[k] && !up[(k + 1) % 4]) leaving[nl++] = k;
                if (!up[k] && up[(k + 1) % 4]) entering[ne++] = k;
            }
            if (nl == 1) {
                link(edge[leaving[0]], edge[entering[0]]);
                continue;
            }
            // A saddle: the mean decides whether the high corners join through the cell centre.
            const double mean = (values_[a] + values_[b] + values_[c] + values_[d]) / 4;
            const bool joined = mean >= level;
            for (int k = 0; k < 2; ++k) {
                const int from = leaving[k];
                const int to = joined ? (from + 1) % 4 : (from + 3) % 4;
                link(edge[from], edge[to]);
            }
        }
    }

    auto point_of = [&](EdgeId e) {
        if (e >= 2 * N) return ends.at(e);
        const std::int64_t p = e / 2, q = (e % 2) ? p + C : p + 1;
        const double vp = values_[p], vq = values_[q];
        const double t = vq != vp ? std::clamp((level - vp) / (vq - vp), 0.0, 1.0) : 0.5;
        const AcGePoint3d& P = positions_[p];
        const AcGePoint3d& Q = positions_[q];
        return AcGePoint3d(P.x + t * (Q.x - P.x), P.y + t * (Q.y - P.y), P.z);
    };
    auto emit = [&](std::vector<AcGePoint3d> pts, bool closed) {
        drop_repeats(pts, closed);
        if (pts.size() < (closed ? 3u : 2u)) return;
        paths_.AddTail(new QVPLine2D(std::move(pts), closed));
    };
    const int before = paths_.GetLength();
    joiner.join(point_of, emit);
    return paths_.GetLength() - before;
}

// ---- scattered points ----

void TPGeFitGraph::AppendPoint(const TPGeDscPoint& point) {
    if (rows_ || columns_) {
        rows_ = columns_ = 0;
        positions_.clear();
        values_.clear();
    }
    triangles_.clear();
    points_.push_back(point);
}

int TPGeFitGraph::MakeTriangle() {
    triangles_.clear();
    // The distinct places, the first point of each.
    const double zero = VskGeLib::g_distZero;
    std::vector<int> kept;
    std::vector<double> xy;
    for (int i = 0; i < static_cast<int>(points_.size()); ++i) {
        const TPGeDscPoint& p = points_[static_cast<std::size_t>(i)];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.value)) continue;
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](int k) {
            const TPGeDscPoint& q = points_[static_cast<std::size_t>(k)];
            return std::hypot(p.x - q.x, p.y - q.y) <= zero;
        });
        if (seen) continue;
        kept.push_back(i);
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    if (kept.size() < 3) return 0;
    double minx = HUGE_VAL, miny = HUGE_VAL, maxx = -HUGE_VAL, maxy = -HUGE_VAL;
    for (std::size_t k = 0; k < xy.size(); k += 2) {
        minx = std::min(minx, xy[k]), maxx = std::max(maxx, xy[k]);
        miny = std::min(miny, xy[k + 1]), maxy = std::max(maxy, xy[k + 1]);
    }
    const double span = std::max(maxx - minx, maxy - miny);
    for (std::array<int, 3> t : nexcore::geo::DelaunayTriangles(xy)) {
        for (int& v : t) v = kept[static_cast<std::size_t>(v)];
        const TPGeDscPoint &a = points_[static_cast<std::size_t>(t[0])], &b = points_[static_cast<std::size_t>(t[1])],
                           &c = points_[static_cast<std::size_t>(t[2])];
        const double area2 = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Flat triangles of cocircular places have no inside to trace through.
        if (std::fabs(area2) <= 1e-12 * span * span) continue;
        if (area2 < 0) std::swap(t[1], t[2]);
        if (max_edge_ > 0 && (std::hypot(b.x - a.x, b.y - a.y) > max_edge_ || std::hypot(c.x - b.x, c.y - b.y) > max_edge_ ||
                              std::hypot(a.x - c.x, a.y - c.y) > max_edge_))
            continue;
        triangles_.push_back(t);
    }
    return static_cast<int>(triangles_.size());
}

int TPGeFitGraph::FitTriangles(double level) {
    const auto n = static_cast<EdgeId>(points_.size());
    // A crossing is named by the edge it lies on: lower point index · n + higher.
    auto edge_id = [n](int p, int q) { return static_cast<EdgeId>(std::min(p, q)) * n + std::max(p, q); };
    auto above = [&](int p) { return points_[static_cast<std::size_t>(p)].value >= level; };
    SegmentJoiner joiner;
    for (const std::array<int, 3>& t : triangles_) {
        const bool up[3] = {above(t[0]), above(t[1]), above(t[2])};
        if (up[0] == up[1] && up[1] == up[2]) continue;
        // Going round counter-clockwise, the segment runs from the edge that leaves the high
        // ground to the edge that enters it, the high side on its left.
        int leaving = -1, entering = -1;
        for (int k = 0; k < 3; ++k) {
            if (up[k] && !up[(k + 1) % 3]) leaving = k;
            if (!up[k] && up[(k + 1) % 3]) entering = k;
        }
        joiner.link(edge_id(t[leaving], t[(leaving + 1) % 3]), edge_id(t[entering], t[(entering + 1) % 3]));
    }
    auto point_of = [&](EdgeId e) {
        const TPGeDscPoint& P = points_[static_cast<std::size_t>(e / n)];
        const TPGeDscPoint& Q = points_[static_cast<std::size_t>(e % n)];
        const double t = Q.value != P.value ? std::clamp((level - P.value) / (Q.value - P.value), 0.0, 1.0) : 0.5;
        return AcGePoint3d(P.x + t * (Q.x - P.x), P.y + t * (Q.y - P.y), 0);
    };
    const int before = paths_.GetLength();
    joiner.join(point_of, [&](std::vector<AcGePoint3d> pts, bool closed) {
        drop_repeats(pts, closed);
        if (pts.size() >= (closed ? 3u : 2u)) paths_.AddTail(new QVPLine2D(std::move(pts), closed));
    });
    return paths_.GetLength() - before;
}

// ---- triangles in space ----

namespace {

/// Joins segments whose ends are named crossings into polylines without regard to their sense:
/// the triangles of a surface in space may run either way round, so a crossing may see two
/// segments leave it. Open polylines start at crossings with one segment (the border), then the
/// loops follow; both in the order the crossings were first met.
class UndirectedJoiner {
public:
    void link(EdgeId a, EdgeId b) {
        const int s = static_cast<int>(segments_.size());
        segments_.push_back({a, b});
        node(a).push_back(s);
        node(b).push_back(s);
    }
    template <class PointOf, class Emit>
    void join(PointOf point_of, Emit emit) {
        std::vector<char> used(segments_.size(), 0);
        auto walk = [&](EdgeId start, bool closed) {
            std::vector<AcGePoint3d> pts{point_of(start)};
            EdgeId at = start;
            while (true) {
                int next = -1;
                for (int s : ends_[at])
                    if (!used[static_cast<std::size_t>(s)]) {
                        next = s;
                        break;
                    }
                if (next < 0) break;
                used[static_cast<std::size_t>(next)] = 1;
                const auto& seg = segments_[static_cast<std::size_t>(next)];
                at = seg.first == at ? seg.second : seg.first;
                if (closed && at == start) break;
                pts.push_back(point_of(at));
            }
            emit(std::move(pts), closed && at == start);
        };
        for (EdgeId e : order_)
            if (ends_[e].size() % 2 == 1) {
                const bool free = std::any_of(ends_[e].begin(), ends_[e].end(),
                                              [&](int s) { return !used[static_cast<std::size_t>(s)]; });
                if (free) walk(e, false);
            }
        for (EdgeId e : order_)
            while (std::any_of(ends_[e].begin(), ends_[e].end(), [&](int s) { return !used[static_cast<std::size_t>(s)]; }))
                walk(e, true);
    }

private:
    std::vector<int>& node(EdgeId e) {
        auto [it, fresh] = ends_.try_emplace(e);
        if (fresh) order_.push_back(e);
        return it->second;
    }
    std::vector<std::pair<EdgeId, EdgeId>> segments_;
    std::unordered_map<EdgeId, std::vector<int>> ends_;
    std::vector<EdgeId> order_;
};

/// drop_repeats in space.
void drop_repeats_3d(std::vector<AcGePoint3d>& pts, bool closed) {
    const double zero = VskGeLib::g_distZero;
    auto apart = [&](const AcGePoint3d& p, const AcGePoint3d& q) {
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z)) > zero;
    };
    std::vector<AcGePoint3d> out;
    out.reserve(pts.size());
    for (const AcGePoint3d& p : pts)
        if (out.empty() || apart(p, out.back())) out.push_back(p);
    if (closed)
        while (out.size() > 1 && !apart(out.front(), out.back())) out.pop_back();
    pts = std::move(out);
}

}  // namespace

void TPGeFitGraph3D::AppendTriangle(const TPGeDscPoint3D& a, const TPGeDscPoint3D& b, const TPGeDscPoint3D& c) {
    corners_.push_back(a);
    corners_.push_back(b);
    corners_.push_back(c);
    welded_ = false;
}

const std::vector<TPGeDscPoint3D>& TPGeFitGraph3D::Vertices() {
    Weld();
    return vertices_;
}

void TPGeFitGraph3D::Weld() {
    if (welded_) return;
    welded_ = true;
    vertices_.clear();
    triangles_.clear();
    const double zero = VskGeLib::g_distZero > 0 ? VskGeLib::g_distZero : 1e-9;
    // Corners are filed by the cell of a grid of the tolerance's size; a match may lie in a
    // neighbouring cell.
    auto cell = [&](double v) { return static_cast<std::int64_t>(std::floor(v / zero)); };
    auto key = [](std::int64_t i, std::int64_t j, std::int64_t k) {
        return (i * 73856093) ^ (j * 19349663) ^ (k * 83492791);
    };
    std::unordered_multimap<std::int64_t, int> cells;
    std::vector<double> sums;
    std::vector<int> counts;
    auto find_or_add = [&](const TPGeDscPoint3D& p) {
        const std::int64_t ci = cell(p.x), cj = cell(p.y), ck = cell(p.z);
        for (std::int64_t di = -1; di <= 1; ++di)
            for (std::int64_t dj = -1; dj <= 1; ++dj)
                for (std::int64_t dk = -1; dk <= 1; ++dk) {
                    auto range = cells.equal_range(key(ci + di, cj + dj, ck + dk));
                    for (auto it = range.first; it != range.second; ++it) {
                        const TPGeDscPoint3D& q = vertices_[static_cast<std::size_t>(it->second)];
                        const double d = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                                   (p.z - q.z) * (p.z - q.z));
                        if (d <= zero) {
                            sums[static_cast<std::size_t>(it->second)] += p.value;
                            ++counts[static_cast<std::size_t>(it->second)];
                            return it->second;
                        }
                    }
                }
        const int index = static_cast<int>(vertices_.size());
        vertices_.push_back(p);
        sums.push_back(p.value);
        counts.push_back(1);
        cells.emplace(key(ci, cj, ck), index);
        return index;
    };
    for (std::size_t t = 0; t + 2 < corners_.size(); t += 3) {
        const TPGeDscPoint3D* c = &corners_[t];
        bool finite = true;
        for (int k = 0; k < 3; ++k)
            finite = finite && std::isfinite(c[k].x) && std::isfinite(c[k].y) && std::isfinite(c[k].z) &&
                     std::isfinite(c[k].value);
        if (!finite) continue;
        const std::array<int, 3> tri{find_or_add(c[0]), find_or_add(c[1]), find_or_add(c[2])};
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[2] == tri[0]) continue;
        triangles_.push_back(tri);
    }
    for (std::size_t i = 0; i < vertices_.size(); ++i) vertices_[i].value = sums[i] / counts[i];
}

int TPGeFitGraph3D::Fit(double level, double /*reserved*/) {
    Weld();
    const auto n = static_cast<EdgeId>(vertices_.size());
    auto edge_id = [n](int p, int q) { return static_cast<EdgeId>(std::min(p, q)) * n + std::max(p, q); };
    auto above = [&](int p) { return vertices_[static_cast<std::size_t>(p)].value >= level; };
    UndirectedJoiner joiner;
    for (const std::array<int, 3>& t : triangles_) {
        const bool up[3] = {above(t[0]), above(t[1]), above(t[2])};
        if (up[0] == up[1] && up[1] == up[2]) continue;
        EdgeId crossed[2];
        int m = 0;
        for (int k = 0; k < 3; ++k)
            if (up[k] != up[(k + 1) % 3]) crossed[m++] = edge_id(t[k], t[(k + 1) % 3]);
        joiner.link(crossed[0], crossed[1]);
    }
    auto point_of = [&](EdgeId e) {
        const TPGeDscPoint3D& P = vertices_[static_cast<std::size_t>(e / n)];
        const TPGeDscPoint3D& Q = vertices_[static_cast<std::size_t>(e % n)];
        const double t = Q.value != P.value ? std::clamp((level - P.value) / (Q.value - P.value), 0.0, 1.0) : 0.5;
        return AcGePoint3d(P.x + t * (Q.x - P.x), P.y + t * (Q.y - P.y), P.z + t * (Q.z - P.z));
    };
    const std::size_t before = paths_.size();
    joiner.join(point_of, [&](std::vector<AcGePoint3d> pts, bool closed) {
        drop_repeats_3d(pts, closed);
        if (pts.size() >= (closed ? 3u : 2u)) paths_.push_back(std::make_unique<TPGeFitPath3D>(std::move(pts), closed));
    });
    return static_cast<int>(paths_.size() - before);
}

int TPGeFitGraph::CreateCurve(QVObjectList& out) const {
    int n = 0;
    for (QVObject* const* item = paths_.GetFirst(); item; item = paths_.GetNext(item)) {
        if (QVObject* path = *item) {
            out.AddTail(path->Clone());
            ++n;
        }
    }
    return n;
}

// ---- cutting by an outline ----

namespace {

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

/// Even-odd test of a point against a closed outline.
bool inside_outline(const std::vector<AcGePoint3d>& poly, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, k = poly.size() - 1; i < poly.size(); k = i++) {
        const AcGePoint3d& p = poly[i];
        const AcGePoint3d& q = poly[k];
        if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) in = !in;
    }
    return in;
}

double distance_to_outline(const std::vector<AcGePoint3d>& poly, double x, double y) {
    double best = HUGE_VAL;
    for (std::size_t i = 0, k = poly.size() - 1; i < poly.size(); k = i++) {
        const double ex = poly[i].x - poly[k].x, ey = poly[i].y - poly[k].y;
        const double len2 = ex * ex + ey * ey;
        double t = len2 > 0 ? ((x - poly[k].x) * ex + (y - poly[k].y) * ey) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(x - (poly[k].x + t * ex), y - (poly[k].y + t * ey)));
    }
    return best;
}

/// The parameters strictly inside (0, 1) where segment a-b meets the outline (crossings, touches
/// and the ends of pieces it runs along), ascending.
std::vector<double> cut_parameters(const std::vector<AcGePoint3d>& poly, const AcGePoint3d& a, const AcGePoint3d& b,
                                   double tol) {
    std::vector<double> ts;
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (!(len > tol)) return ts;
    auto add = [&](double t) {
        if (t * len > tol && (1 - t) * len > tol) ts.push_back(t);
    };
    for (std::size_t i = 0, k = poly.size() - 1; i < poly.size(); k = i++) {
        const AcGePoint3d& c = poly[k];
        const AcGePoint3d& d = poly[i];
        const double ex = d.x - c.x, ey = d.y - c.y;
        const double denom = cross(dx, dy, ex, ey);
        const double dc = cross(dx, dy, c.x - a.x, c.y - a.y) / len;   // distance of c from the line a-b
        const double dd = cross(dx, dy, d.x - a.x, d.y - a.y) / len;
        if (std::fabs(dc) <= tol && std::fabs(dd) <= tol) {
            // Along the line of a-b: the ends of the edge cut it.
            add(((c.x - a.x) * dx + (c.y - a.y) * dy) / (len * len));
            add(((d.x - a.x) * dx + (d.y - a.y) * dy) / (len * len));
            continue;
        }
        if (denom == 0) continue;
        const double t = cross(c.x - a.x, c.y - a.y, ex, ey) / denom;
        const double u = cross(c.x - a.x, c.y - a.y, dx, dy) / denom;
        const double elen = std::hypot(ex, ey);
        if (u * elen >= -tol && (u - 1) * elen <= tol) add(t);
    }
    std::sort(ts.begin(), ts.end());
    // A corner gives the same cut twice.
    ts.erase(std::unique(ts.begin(), ts.end(), [&](double u, double v) { return (v - u) * len <= tol; }), ts.end());
    return ts;
}

enum class Side { Inside, Outside, On };

}  // namespace

void QVObjectList::CutBy(const QVPLine2D& outline, QVObjectList& inside, QVObjectList& outside,
                         QVObjectList& on) const {
    std::vector<AcGePoint3d> poly = outline.Points();
    drop_repeats(poly, /*closed=*/true);
    const bool usable = outline.IsClosed() && poly.size() >= 3;
    const double tol = VskGeLib::g_distZero;
    double minx = HUGE_VAL, miny = HUGE_VAL, maxx = -HUGE_VAL, maxy = -HUGE_VAL;
    for (const AcGePoint3d& p : poly) {
        minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
    for (std::int32_t n = 0; n < GetLength(); ++n) {
        const auto* line = dynamic_cast<const QVPLine2D*>(GetAt(n));
        if (!line) continue;
        const std::vector<AcGePoint3d>& pts = line->Points();
        bool apart = !usable;
        if (!apart) {
            double lx = HUGE_VAL, ly = HUGE_VAL, hx = -HUGE_VAL, hy = -HUGE_VAL;
            for (const AcGePoint3d& p : pts) {
                lx = std::min(lx, p.x), hx = std::max(hx, p.x);
                ly = std::min(ly, p.y), hy = std::max(hy, p.y);
            }
            apart = hx < minx - tol || lx > maxx + tol || hy < miny - tol || ly > maxy + tol;
        }
        if (apart || pts.size() < 2) {
            outside.AddTail(line->Clone());
            continue;
        }
        // The pieces between cuts, each with its side.
        struct Piece {
            AcGePoint3d from, to;
            Side side;
        };
        std::vector<Piece> pieces;
        const std::size_t segments = line->IsClosed() ? pts.size() : pts.size() - 1;
        for (std::size_t s = 0; s < segments; ++s) {
            const AcGePoint3d& a = pts[s];
            const AcGePoint3d& b = pts[(s + 1) % pts.size()];
            std::vector<double> ts = cut_parameters(poly, a, b, tol);
            ts.insert(ts.begin(), 0.0);
            ts.push_back(1.0);
            for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
                const double t0 = ts[k], t1 = ts[k + 1], tm = (t0 + t1) / 2;
                auto at = [&](double t) { return AcGePoint3d(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z); };
                const AcGePoint3d mid = at(tm);
                Side side = distance_to_outline(poly, mid.x, mid.y) <= tol ? Side::On
                            : inside_outline(poly, mid.x, mid.y)            ? Side::Inside
                                                                            : Side::Outside;
                pieces.push_back({at(t0), at(t1), side});
            }
        }
        if (pieces.empty()) continue;
        auto target = [&](Side s) -> QVObjectList& {
            return s == Side::Inside ? inside : s == Side::Outside ? outside : on;
        };
        const bool one_side = std::all_of(pieces.begin(), pieces.end(),
                                          [&](const Piece& p) { return p.side == pieces.front().side; });
        if (one_side) {
            target(pieces.front().side).AddTail(line->Clone());
            continue;
        }
        // A closed polyline is opened where its side changes, so that no run wraps round.
        if (line->IsClosed()) {
            std::size_t first = 0;
            while (pieces[first].side == pieces.back().side) ++first;   // some piece differs
            std::rotate(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(first), pieces.end());
        }
        std::vector<AcGePoint3d> run{pieces.front().from};
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            run.push_back(pieces[k].to);
            if (k + 1 == pieces.size() || pieces[k + 1].side != pieces[k].side) {
                drop_repeats(run, /*closed=*/false);
                if (run.size() >= 2) target(pieces[k].side).AddTail(new QVPLine2D(run, false));
                run.assign(1, pieces[k].to);
            }
        }
    }
}

// ---- preparation and conversions ----

bool VskSubExport::PrepareFit(const TADSGePoint3d& origin, double size, int rows, int columns, TSqTable2<float>& table,
                              TPGeFitGraph& graph) {
    if (!(size > 0) || rows < 2 || columns < 2 || table.GetLength() < rows) return false;
    std::vector<AcGePoint3d> positions;
    std::vector<double> values;
    positions.reserve(static_cast<std::size_t>(rows) * columns);
    values.reserve(positions.capacity());
    for (int i = 0; i < rows; ++i) {
        TSqTable<float>* row = table.GetRow(i);
        if (!row || row->GetLength() < columns) return false;
        for (int j = 0; j < columns; ++j) {
            positions.emplace_back(origin.x + j * size, origin.y + i * size, origin.z);
            values.push_back((*row)[j]);
        }
    }
    return graph.SetGrid(rows, columns, std::move(positions), std::move(values));
}

bool VskSubExport::PrepareFit(TSqTable2<TADSGePoint3d>& points, TPGeFitGraph& graph) {
    const int rows = points.GetLength();
    int columns = rows ? INT32_MAX : 0;
    for (int i = 0; i < rows; ++i) columns = std::min(columns, points.GetRow(i) ? points.GetRow(i)->GetLength() : 0);
    if (rows < 2 || columns < 2) return false;
    std::vector<AcGePoint3d> positions;
    std::vector<double> values;
    for (int i = 0; i < rows; ++i) {
        TSqTable<TADSGePoint3d>& row = *points.GetRow(i);
        for (int j = 0; j < columns; ++j) {
            positions.emplace_back(row[j].x, row[j].y, 0);
            values.push_back(row[j].z);
        }
    }
    return graph.SetGrid(rows, columns, std::move(positions), std::move(values));
}

QVPLine2D* VskSubExport::QVGePoly2DToQVPLine2D(const QVGePoly2D& outline) {
    std::vector<AcGePoint3d> pts;
    pts.reserve(static_cast<std::size_t>(outline.Length()));
    for (int i = 0; i < outline.Length(); ++i)
        pts.emplace_back(outline[i].x, outline[i].y, outline[i].z);
    return new QVPLine2D(std::move(pts), outline.IsClosed());
}

AcDbEntity* VskSubExport::Obj2Entity(const QVObject& object) {
    const auto* line = dynamic_cast<const QVPLine2D*>(&object);
    if (!line || line->Points().size() < 2) return nullptr;
    auto* pline = new AcDbPolyline;
    unsigned int k = 0;
    for (const AcGePoint3d& p : line->Points()) pline->addVertexAt(k++, AcGePoint2d(p.x, p.y));
    pline->setElevation(line->Points().front().z);
    pline->setClosed(line->IsClosed());
    return pline;
}
