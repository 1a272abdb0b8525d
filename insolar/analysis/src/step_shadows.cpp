// The shadows of one time step and the point test against them.
#include "step_shadows.h"

#include "insolar/core/extrude_shadow.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_position.h"

#include "nexcore/ge_helpers.h"
#include "nexcore/kernel_globals.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace insolar::analysis {

namespace {
bool strictly_inside(const TADSGePoint3d& p, const TADSGePoint3d& lo, const TADSGePoint3d& hi) {
    return lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y;
}

/// `p` transformed by `m` as TADSGePoint3d::TransformAs does it, operation for operation (the same
/// results), without the call.
inline TADSGePoint3d turned_point(const TADSGePoint3d& p, const double m[16]) {
    double w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
    if (w == 0) w = 1;
    return {(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) / w, (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) / w,
            (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]) / w};
}

/// The vertices of a closed outline of straight edges in plan; empty when it has an arc or is open.
std::vector<TADSGePoint3d> straight_ring(const QVGePoly2D& outline) {
    std::vector<TADSGePoint3d> ring;
    if (!outline.IsClosed() || outline.Length() < 3) return ring;
    for (int i = 0; i < outline.Length(); ++i) {
        if (outline.GetArc(i) != 0) return {};
        ring.push_back(outline[i]);
    }
    return ring;
}

/// Inside (1) or outside (0) of `ring` in plan by the parity of its crossings with a ray, or -1 when
/// the point lies within `margin` of an edge: then only the exact test may decide.
int parity_inside(const TADSGePoint3d& p, const std::vector<TADSGePoint3d>& ring, double margin) {
    const double margin2 = margin * margin;
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const TADSGePoint3d &a = ring[j], &b = ring[i];
        const double ex = b.x - a.x, ey = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
        const double len2 = ex * ex + ey * ey;
        const double t = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.0, 1.0) : 0.0;
        const double dx = px - t * ex, dy = py - t * ey;
        if (dx * dx + dy * dy <= margin2) return -1;
        if ((a.y > p.y) != (b.y > p.y) && px < ex * py / ey) inside = !inside;
    }
    return inside ? 1 : 0;
}
/// parity_inside without its division for the edges that lie well beyond the margin of `p`: an
/// edge whose line is farther than `reach` (the margin and more than every rounding of either
/// test) cannot be within the margin, so only its crossing counts; at the first edge whose line
/// comes nearer, parity_inside itself answers. The same answers, with one division an edge fewer.
int parity_inside_far(const TADSGePoint3d& p, const std::vector<TADSGePoint3d>& ring, double margin, double reach) {
    const double reach2 = reach * reach;
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const TADSGePoint3d &a = ring[j], &b = ring[i];
        const double ex = b.x - a.x, ey = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
        const double cross = px * ey - py * ex;
        if (!(cross * cross > reach2 * (ex * ex + ey * ey))) return parity_inside(p, ring, margin);
        if ((a.y > p.y) != (b.y > p.y) && px < ex * py / ey) inside = !inside;
    }
    return inside ? 1 : 0;
}

/// Fills `grid` with `boxes`: about two cells a box along each side of a square grid.
void fill_grid(const std::vector<std::pair<TADSGePoint3d, TADSGePoint3d>>& boxes, StepShadows::BoxGrid& grid) {
    grid = {};
    if (boxes.empty()) return;
    TADSGePoint3d lo = boxes[0].first, hi = boxes[0].second;
    for (const auto& [a, b] : boxes) {
        lo.x = std::min(lo.x, a.x), lo.y = std::min(lo.y, a.y);
        hi.x = std::max(hi.x, b.x), hi.y = std::max(hi.y, b.y);
    }
    const int side = std::clamp(static_cast<int>(2 * std::sqrt(static_cast<double>(boxes.size()))), 1, 256);
    grid.x0 = lo.x, grid.y0 = lo.y, grid.x1 = hi.x, grid.y1 = hi.y, grid.columns = side, grid.rows = side;
    grid.cell_x = std::max((hi.x - lo.x) / side, 1e-9), grid.cell_y = std::max((hi.y - lo.y) / side, 1e-9);
    auto column = [&](double x) { return grid.Column(x); };
    auto row = [&](double y) { return grid.Row(y); };
    std::vector<int> count(static_cast<std::size_t>(side * side) + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t m = 0; m < boxes.size(); ++m)
            for (int r = row(boxes[m].first.y); r <= row(boxes[m].second.y); ++r)
                for (int c = column(boxes[m].first.x); c <= column(boxes[m].second.x); ++c) {
                    const std::size_t cell = static_cast<std::size_t>(r * side + c);
                    if (pass == 0) ++count[cell + 1];
                    else grid.items[static_cast<std::size_t>(count[cell]++)] = static_cast<int>(m);
                }
        if (pass == 0) {
            for (std::size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
            grid.start = count;
            grid.items.resize(static_cast<std::size_t>(count.back()));
        }
    }
}
}  // namespace

/// The shadow of a prism with a convex outline of straight sides: the convex hull of its base's and
/// its top's shadows, counter-clockwise without collinear nodes. False, with nothing made, when the
/// outline is not such or the prism casts no shadow; then only the general search may answer.
bool convex_prism_shadow(QVGePoly2D& out, const QVGePoly2D& outline, double base, double height,
                         const double* light, double plane) {
    const int n = outline.Length();
    if (n < 3 || !outline.IsClosed()) return false;
    int turn_sign = 0;
    for (int i = 0; i < n; ++i) {
        if (outline.GetArc(i) != 0) return false;
        const TADSGePoint3d &a = outline[i], &b = outline[(i + 1) % n], &c = outline[(i + 2) % n];
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (sign != 0 && turn_sign != 0 && sign != turn_sign) return false;
        if (sign != 0) turn_sign = sign;
    }
    if (turn_sign == 0) return false;
    QVGePoly2D top(1), bottom(1);
    double scaled[3] = {light[0], light[1], light[2]};
    if (!ProjectOutlineShadow(top, bottom, outline, base, height, scaled, plane)) return false;
    std::vector<std::pair<double, double>> points;
    for (const QVGePoly2D* p : {&bottom, &top})
        for (int i = 0; i < p->Length(); ++i) points.emplace_back((*p)[i].x, (*p)[i].y);
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return false;
    auto cross = [](const std::pair<double, double>& o, const std::pair<double, double>& a,
                    const std::pair<double, double>& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    if (hull.size() < 3) return false;
    out.Reset();
    for (const auto& [x, y] : hull) out.AppendNode(TADSGePoint3d(x, y, 0), 0);
    out.SetFlag(1);
    return true;
}

void StepShadows::Compute(double at, const SunPlace& sun, const std::vector<ShadowCaster>& casters,
                          TDPtrList<TShadowSource>& obstructions, double height, bool direct_hulls) {
    minute = at;
    outlines.clear();
    boxes.clear();
    rings.clear();
    plan_boxes.clear();
    by_low_y.clear();
    tallest_box = 0;
    double altitude = 0, azimuth = 0, cot = 0;
    CalcSunPosition(sun.longitude, sun.latitude, sun.declination, minute / 60.0, &altitude, &azimuth, &cot);
    const double light[3] = {std::cos(altitude) * std::sin(azimuth), std::cos(altitude) * std::cos(azimuth),
                             -std::sin(altitude)};
    sun_up = light[2] < 0;
    TADSGePoint3d(0, 0, 0).GetRotationMatrix(azimuth, turn);
    if (!sun_up) return;   // unlit everywhere; no shadow to find
    for (const ShadowCaster& c : casters) {
        auto out = std::make_unique<QVGePoly2D>(1);
        if ((direct_hulls && convex_prism_shadow(*out, *c.outline, c.base, c.height, light, height)) ||
            GetOutlineShadow(*out, *c.outline, c.base, c.height, light, height))
            outlines.push_back(std::move(out));
    }
    const TADSGePoint3d light_vector(light[0], light[1], light[2]);
    for (int o = 0; o < obstructions.Length(); ++o) {
        TShadowSource* source = obstructions[o];
        auto out = std::make_unique<QVGePoly2D>(1);
        if (source && source->GetShadow(*out, light_vector, height)) outlines.push_back(std::move(out));
    }
    for (const auto& outline : outlines) {
        QVGePoly2D turned(*outline);
        turned.TransUCS(turn);
        TADSGePoint3d lo, hi;
        if (!turned.GetExtend(lo, hi)) lo = hi = TADSGePoint3d(0, 0, 0);
        boxes.emplace_back(lo, hi);
        rings.push_back(straight_ring(*outline));
        TADSGePoint3d plan_lo, plan_hi;
        if (!outline->GetExtend(plan_lo, plan_hi)) plan_lo = plan_hi = TADSGePoint3d(0, 0, 0);
        plan_boxes.emplace_back(plan_lo, plan_hi);
        tallest_box = std::max(tallest_box, plan_hi.y - plan_lo.y);
    }
    fill_grid(boxes, grid);
    by_low_y.resize(outlines.size());
    for (std::size_t m = 0; m < by_low_y.size(); ++m) by_low_y[m] = static_cast<int>(m);
    std::stable_sort(by_low_y.begin(), by_low_y.end(),
                     [&](int a, int b) { return plan_boxes[a].first.y < plan_boxes[b].first.y; });
}

StepShadows StepShadows::Copy() const {
    StepShadows c;
    c.minute = minute;
    c.sun_up = sun_up;
    c.outlines.reserve(outlines.size());
    for (const auto& outline : outlines) c.outlines.push_back(std::make_unique<QVGePoly2D>(*outline));
    c.boxes = boxes;
    c.rings = rings;
    std::copy(std::begin(turn), std::end(turn), std::begin(c.turn));
    c.grid = grid;
    c.plan_boxes = plan_boxes;
    c.by_low_y = by_low_y;
    c.tallest_box = tallest_box;
    return c;
}

bool StepShadows::Shades(const TADSGePoint3d& point, bool prefilter) const {
    if (!sun_up) return true;
    if (!prefilter) {
        for (const auto& outline : outlines)
            if (PtInPoly2D(point, *outline) == 3) return true;
        return false;
    }
    const TADSGePoint3d turned = turned_point(point, turn);
    // Beyond a few distance precisions from every edge the exact test can only agree with the parity.
    const double margin = 4 * VskGeLib::_DIST_SNAP;
    const bool in_plan = VskGeLib::g_bFastCalMode != 0;
    // Only the boxes of the turned point's cell can hold it.
    if (grid.columns == 0 || !(turned.x > grid.x0 && turned.x < grid.x1 && turned.y > grid.y0 && turned.y < grid.y1))
        return false;
    const std::size_t cell = static_cast<std::size_t>(grid.Row(turned.y)) * static_cast<std::size_t>(grid.columns) +
                             static_cast<std::size_t>(grid.Column(turned.x));
    for (int at = grid.start[cell]; at < grid.start[cell + 1]; ++at) {
        const std::size_t m = static_cast<std::size_t>(grid.items[static_cast<std::size_t>(at)]);
        if (!strictly_inside(turned, boxes[m].first, boxes[m].second)) continue;
        int quick = -1;
        if (in_plan && !rings[m].empty()) {
            const TADSGePoint3d &lo = plan_boxes[m].first, &hi = plan_boxes[m].second;
            const double scale = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(hi.x), std::fabs(hi.y),
                                           std::fabs(point.x), std::fabs(point.y), 1.0});
            quick = parity_inside_far(point, rings[m], margin, margin * 1.01 + scale * 1e-9);
        }
        if (quick == 1 || (quick < 0 && PtInPoly2D(point, *outlines[m]) == 3)) return true;
    }
    return false;
}

void StepShadows::ShadeRows(const NodeRows& rows, std::uint64_t* bits) const {
    if (rows.row1 < rows.row0 || rows.columns < 0) return;
    const std::size_t width = static_cast<std::size_t>(rows.columns) + 1;
    auto set = [&](int i, int j) {
        const std::size_t n = static_cast<std::size_t>(i - rows.row0) * width + static_cast<std::size_t>(j);
        bits[n >> 6] |= std::uint64_t{1} << (n & 63);
    };
    // Bits j0 .. j1 of row i.
    auto set_run = [&](int i, int j0, int j1) {
        std::size_t n = static_cast<std::size_t>(i - rows.row0) * width + static_cast<std::size_t>(j0);
        const std::size_t last = n + static_cast<std::size_t>(j1 - j0);
        while (n <= last) {
            const std::size_t word = n >> 6, bit = n & 63;
            const std::size_t count = std::min<std::size_t>(64 - bit, last - n + 1);
            const std::uint64_t mask = count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1) << bit;
            bits[word] |= mask;
            n += count;
        }
    };
    auto is_set = [&](int i, int j) {
        const std::size_t n = static_cast<std::size_t>(i - rows.row0) * width + static_cast<std::size_t>(j);
        return (bits[n >> 6] >> (n & 63)) & 1;
    };
    if (!sun_up) {
        for (int i = rows.row0; i <= rows.row1; ++i)
            for (int j = 0; j <= rows.columns; ++j) set(i, j);
        return;
    }
    const double margin = 4 * VskGeLib::_DIST_SNAP;
    const bool in_plan = VskGeLib::g_bFastCalMode != 0;
    auto node_x = [&](int j) { return rows.x0 + j * rows.spacing; };
    auto node_y = [&](int i) { return rows.y0 + i * rows.spacing; };
    // The first node at or after x, and the last at or before it, clamped to the columns; a node
    // just outside may be included (its test decides), never one inside left out.
    auto first_column = [&](double x) {
        const double j = std::ceil((x - rows.x0) / rows.spacing) - 1;
        return static_cast<int>(std::clamp(j, 0.0, static_cast<double>(rows.columns) + 1));
    };
    auto last_column = [&](double x) {
        const double j = std::floor((x - rows.x0) / rows.spacing) + 1;
        return static_cast<int>(std::clamp(j, -1.0, static_cast<double>(rows.columns)));
    };
    // The exact answer of Shades for one outline.
    auto exact = [&](std::size_t m, const TADSGePoint3d& point) {
        if (!strictly_inside(point.TransformAs(turn), boxes[m].first, boxes[m].second)) return false;
        const int quick = in_plan && !rings[m].empty() ? parity_inside(point, rings[m], margin) : -1;
        return quick == 1 || (quick < 0 && PtInPoly2D(point, *outlines[m]) == 3);
    };
    const double band_lo = std::min(node_y(rows.row0), node_y(rows.row1));
    const double band_hi = std::max(node_y(rows.row0), node_y(rows.row1));
    std::vector<double> crossings;
    std::vector<std::pair<double, double>> near;   // x ranges of the row within the margin of an edge
    std::vector<std::pair<int, int>> suspect;
    // The outlines whose boxes may reach the band: lower y at most the band's top, and no lower
    // than the tallest box below its bottom.
    auto first = std::lower_bound(by_low_y.begin(), by_low_y.end(), band_lo - tallest_box - 2 * margin - 1,
                                  [&](int m, double y) { return plan_boxes[m].first.y < y; });
    for (auto it = first; it != by_low_y.end(); ++it) {
        const std::size_t m = static_cast<std::size_t>(*it);
        const TADSGePoint3d& lo = plan_boxes[m].first;
        const TADSGePoint3d& hi = plan_boxes[m].second;
        const double scale = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(hi.x), std::fabs(hi.y), 1.0});
        // Wide enough for every rounding: the boxes and the parity margin only widen the nodes looked at.
        const double pad = margin * 1.01 + scale * 1e-9;
        if (lo.y - pad > band_hi) break;
        if (hi.y + pad < band_lo) continue;
        const int j0 = first_column(lo.x - pad), j1 = last_column(hi.x + pad);
        if (j0 > j1) continue;
        const std::vector<TADSGePoint3d>& ring = rings[m];
        const bool straight = in_plan && !ring.empty();
        for (int i = rows.row0; i <= rows.row1; ++i) {
            const double y = node_y(i);
            if (y < lo.y - pad || y > hi.y + pad) continue;
            if (!straight) {
                for (int j = j0; j <= j1; ++j)
                    if (!is_set(i, j) && exact(m, TADSGePoint3d(node_x(j), y, 0))) set(i, j);
                continue;
            }
            crossings.clear();
            near.clear();
            for (std::size_t e = 0, f = ring.size() - 1; e < ring.size(); f = e++) {
                const TADSGePoint3d &a = ring[f], &b = ring[e];
                const double ex = b.x - a.x, ey = b.y - a.y;
                if ((a.y > y) != (b.y > y)) crossings.push_back(a.x + ex * (y - a.y) / ey);
                if (y < std::min(a.y, b.y) - pad || y > std::max(a.y, b.y) + pad) continue;
                double t0 = 0, t1 = 1;
                if (ey != 0) {
                    t0 = std::clamp((y - pad - a.y) / ey, 0.0, 1.0);
                    t1 = std::clamp((y + pad - a.y) / ey, 0.0, 1.0);
                }
                const double xa = a.x + ex * t0, xb = a.x + ex * t1;
                near.emplace_back(std::min(xa, xb) - pad, std::max(xa, xb) + pad);
            }
            // The columns near an edge, as sorted disjoint runs: there only the point test decides.
            suspect.clear();
            for (const auto& [x_lo, x_hi] : near) {
                const int a = std::max(j0, first_column(x_lo)), b = std::min(j1, last_column(x_hi));
                if (a <= b) suspect.emplace_back(a, b);
            }
            if (crossings.size() % 2 != 0) suspect.assign(1, {j0, j1});
            std::sort(suspect.begin(), suspect.end());
            std::size_t runs = 0;
            for (const auto& run : suspect) {
                if (runs > 0 && run.first <= suspect[runs - 1].second + 1)
                    suspect[runs - 1].second = std::max(suspect[runs - 1].second, run.second);
                else
                    suspect[runs++] = run;
            }
            suspect.resize(runs);
            if (crossings.size() % 2 == 0) {
                std::sort(crossings.begin(), crossings.end());
                // Beyond the margin of every edge a node is inside exactly between the crossings
                // 2k and 2k + 1: the runs of such nodes are set a word at a time.
                for (std::size_t k = 0; k < crossings.size(); k += 2) {
                    int ja = std::max(j0, first_column(crossings[k]));
                    int jb = std::min(j1, last_column(crossings[k + 1]));
                    while (ja <= jb && !(node_x(ja) > crossings[k])) ++ja;
                    while (jb >= ja && !(node_x(jb) < crossings[k + 1])) --jb;
                    for (const auto& [sa, sb] : suspect) {
                        if (ja > jb) break;
                        if (sb < ja) continue;
                        if (sa > jb) break;
                        if (sa > ja) set_run(i, ja, sa - 1);
                        ja = std::max(ja, sb + 1);
                    }
                    if (ja <= jb) set_run(i, ja, jb);
                }
            }
            for (const auto& [sa, sb] : suspect)
                for (int j = sa; j <= sb; ++j)
                    if (!is_set(i, j) && exact(m, TADSGePoint3d(node_x(j), y, 0))) set(i, j);
        }
    }
}

}  // namespace insolar::analysis
