#pragma once
// The shadows of the whole model on a horizontal plane, once per time step: the outlines, their
// boxes in the frame turned by the sun's azimuth (a cheap pre-test before the polygon test) and
// that turn. The grid engine and the micro-region method of the equal-hour curves share them.
#include "nexcore/ge_poly.h"
#include "nexcore/tdptrlist.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TShadowSource;

namespace insolar::analysis {

/// A prism that casts plan shadows: its outline (at elevation 0), base and height.
struct ShadowCaster {
    const QVGePoly2D* outline = nullptr;
    double base = 0, height = 0;
};

/// The sun's settings of a run: degrees.
struct SunPlace {
    double longitude = 0, latitude = 0, declination = 0;
};

/// The shadows of one time step.
struct StepShadows {
    double minute = 0;
    bool sun_up = false;
    std::vector<std::unique_ptr<QVGePoly2D>> outlines;                // casters first, then obstructions
    std::vector<std::pair<TADSGePoint3d, TADSGePoint3d>> boxes;       // in the turned frame
    std::vector<std::vector<TADSGePoint3d>> rings;                    // vertices of straight outlines, else empty
    double turn[16] = {};
    /// The turned boxes by the cells of a grid over their extents: the boxes of cell c are
    /// items[start[c]] .. items[start[c + 1] - 1], in outline order.
    struct BoxGrid {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0, cell_x = 1, cell_y = 1;
        int columns = 0, rows = 0;
        std::vector<int> start, items;
        /// The cell column and row of a turned coordinate (clamped, never decreasing).
        int Column(double x) const { return std::clamp(static_cast<int>(std::floor((x - x0) / cell_x)), 0, columns - 1); }
        int Row(double y) const { return std::clamp(static_cast<int>(std::floor((y - y0) / cell_y)), 0, rows - 1); }
    } grid;

    /// Finds the step's shadows on the plane at `height`: the sun's position at `minute`, each
    /// caster's and each obstruction's shadow (failed ones are left out) and their turned boxes.
    /// With the sun at or below the horizon the step has no outlines and sun_up is false. With
    /// `direct_hulls` the shadow of a caster with a convex outline of straight sides is the hull of
    /// its base's and top's shadows, made directly: the same region as the general search's, whose
    /// nodes may start elsewhere (drawings of the outlines want the search's).
    void Compute(double minute, const SunPlace& sun, const std::vector<ShadowCaster>& casters,
                 TDPtrList<TShadowSource>& obstructions, double height, bool direct_hulls = false);
    /// A copy with outlines of its own, for another thread: the tests move the outlines' cursors.
    StepShadows Copy() const;
    /// True when `point` is unlit at this step: the sun is down, or the point lies strictly inside
    /// an outline (a point on an outline is lit). With `prefilter` only outlines whose turned box
    /// holds the turned point strictly get the polygon test, and a straight outline whose edges all
    /// lie well beyond the distance precision from the point is decided by its crossing parity
    /// alone; without it every outline gets PtInPoly2D.
    bool Shades(const TADSGePoint3d& point, bool prefilter = true) const;

    /// A band of rows of a grid of nodes: node (i, j) at (x0 + j * spacing, y0 + i * spacing), j from
    /// 0 to columns, i from row0 to row1.
    struct NodeRows {
        double x0 = 0, y0 = 0, spacing = 1;
        int columns = 0, row0 = 0, row1 = -1;
    };
    /// Sets bit (i - row0) * (columns + 1) + j of `bits` for every node of `rows` that Shades finds
    /// unlit (with its pre-filters), leaving the other bits as they are. Each outline is filled row
    /// by row over the nodes under its box: a straight outline by the crossings of the row with its
    /// edges, the nodes near an edge and the outlines with arcs by the point test itself, so the
    /// answers are those of Shades node by node. The outlines' cursors move: one thread at a time.
    void ShadeRows(const NodeRows& rows, std::uint64_t* bits) const;

    /// The outlines' boxes in plan, widened by the margin of the parity test, and the outlines in
    /// order of their boxes' lower y.
    std::vector<std::pair<TADSGePoint3d, TADSGePoint3d>> plan_boxes;
    std::vector<int> by_low_y;
    double tallest_box = 0;
};

/// The shadows of every step of a run, in time order.
struct TStepShadowStore {
    std::vector<StepShadows> steps;
};

}  // namespace insolar::analysis
