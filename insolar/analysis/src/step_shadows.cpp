// The shadows of one time step and the point test against them.
#include "step_shadows.h"

#include "insolar/core/extrude_shadow.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_position.h"

#include "nexcore/ge_helpers.h"
#include "nexcore/kernel_globals.h"

#include <algorithm>
#include <cmath>

namespace insolar::analysis {

namespace {
bool strictly_inside(const TADSGePoint3d& p, const TADSGePoint3d& lo, const TADSGePoint3d& hi) {
    return lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y;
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

void StepShadows::Compute(double at, const SunPlace& sun, const std::vector<ShadowCaster>& casters,
                          TDPtrList<TShadowSource>& obstructions, double height) {
    minute = at;
    outlines.clear();
    boxes.clear();
    rings.clear();
    double altitude = 0, azimuth = 0, cot = 0;
    CalcSunPosition(sun.longitude, sun.latitude, sun.declination, minute / 60.0, &altitude, &azimuth, &cot);
    const double light[3] = {std::cos(altitude) * std::sin(azimuth), std::cos(altitude) * std::cos(azimuth),
                             -std::sin(altitude)};
    sun_up = light[2] < 0;
    TADSGePoint3d(0, 0, 0).GetRotationMatrix(azimuth, turn);
    if (!sun_up) return;   // unlit everywhere; no shadow to find
    for (const ShadowCaster& c : casters) {
        auto out = std::make_unique<QVGePoly2D>(1);
        if (GetOutlineShadow(*out, *c.outline, c.base, c.height, light, height)) outlines.push_back(std::move(out));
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
    }
    fill_grid(boxes, grid);
}

bool StepShadows::Shades(const TADSGePoint3d& point, bool prefilter) const {
    if (!sun_up) return true;
    if (!prefilter) {
        for (const auto& outline : outlines)
            if (PtInPoly2D(point, *outline) == 3) return true;
        return false;
    }
    const TADSGePoint3d turned = point.TransformAs(turn);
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
        const int quick = in_plan && !rings[m].empty() ? parity_inside(point, rings[m], margin) : -1;
        if (quick == 1 || (quick < 0 && PtInPoly2D(point, *outlines[m]) == 3)) return true;
    }
    return false;
}

}  // namespace insolar::analysis
