#pragma once
// A plan grid over the boxes of an analysis model's buildings and obstructions, so that a sun ray
// is tested only against the items whose box it can meet. Built once per model and then only read:
// any number of threads may query one index at the same time.
#include "nexcore/ge_point.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <span>
#include <vector>

namespace insolar::core {

/// The boxes of the model's items in test order (buildings, then obstructions), each as min, max.
struct RayIndexBox {
    TADSGePoint3d min;
    TADSGePoint3d max;
};

class SunRayIndex {
public:
    /// Indexes `boxes`; an item whose box is open (an empty item's unbounded extents) is returned
    /// by every query.
    explicit SunRayIndex(const std::vector<RayIndexBox>& boxes);

    /// Replaces `out` with the ordinals, ascending, of the items whose box the segment
    /// `start` .. `end` may meet. Never misses an item whose closed box the segment meets (a margin
    /// covers rounding); may return a few more, which the caller's exact tests reject.
    void candidates(const TADSGePoint3d& start, const TADSGePoint3d& end, std::vector<int>& out) const;

    /// Replaces `out` with the ordinals, ascending, of the items whose box (grown by the margin) may
    /// hold the plan position (x, y) at some height; never leaves out an item whose closed box does.
    void items_at(double x, double y, std::vector<int>& out) const;

    int item_count() const { return item_count_; }

    /// The segment `start` .. `end` as the slab test takes it: its direction and the part of it
    /// between the lowest bottom and the highest top of the boxes; false when there is no such part.
    struct Segment {
        double o[3], w[3];
        double t_lo, t_hi;
        double inv[3];   // 1 / w, where w is not 0
    };
    bool segment(const TADSGePoint3d& start, const TADSGePoint3d& end, Segment& out) const {
        const double m = margin_;
        out = {{start.x, start.y, start.z}, {end.x - start.x, end.y - start.y, end.z - start.z}, 0, 1, {}};
        for (int a = 0; a < 3; ++a) out.inv[a] = out.w[a] != 0 ? 1 / out.w[a] : 0;
        if (nx_ == 0 || !(out.w[2] > 0)) return true;
        // By the reciprocal too: the heights are grown by the margin.
        out.t_lo = std::max(0.0, (zmin_ - m - start.z) * out.inv[2]);
        out.t_hi = std::min(1.0, (zmax_ + m - start.z) * out.inv[2]);
        return out.t_lo <= out.t_hi;
    }
    /// Whether the part `s` may meet item `item`'s box grown by the margin; never false when the
    /// segment meets the closed box.
    bool may_meet(int item, const Segment& s) const {
        if (open_[item]) return true;
        const GrownBox& b = grown_[item];
        double t0 = s.t_lo, t1 = s.t_hi;
        for (int a = 0; a < 3; ++a) {
            if (s.w[a] == 0) {
                if (s.o[a] < b.lo[a] || s.o[a] > b.hi[a]) return false;
                continue;
            }
            // By the reciprocal: off the quotient by an ulp or two of the distance, far below the margin.
            double u0 = (b.lo[a] - s.o[a]) * s.inv[a], u1 = (b.hi[a] - s.o[a]) * s.inv[a];
            if (u0 > u1) std::swap(u0, u1);
            t0 = std::max(t0, u0);
            t1 = std::min(t1, u1);
            if (t0 > t1) return false;
        }
        return true;
    }

    /// Whether may_meet(item, s) is false for every part s of a segment from `start` to an end
    /// whose coordinates lie within `end_lo` .. `end_hi` axis by axis: the item's grown box lies
    /// wholly beyond the start along an axis along which every such segment runs the other way.
    bool misses_every(int item, const TADSGePoint3d& start, const double* end_lo, const double* end_hi) const {
        if (open_[item]) return false;
        const GrownBox& b = grown_[item];
        const double o[3] = {start.x, start.y, start.z};
        // Beyond by more than this, the slab test's quotients cannot underflow to 0.
        constexpr double kClear = 1e-200;
        for (int a = 0; a < 3; ++a) {
            if (b.lo[a] - o[a] > kClear && end_hi[a] < o[a]) return true;
            if (b.hi[a] - o[a] < -kClear && end_lo[a] > o[a]) return true;
        }
        return false;
    }

private:
    friend class RayFan;
    static int cell_of(double v, double origin, double size, int count);

    int item_count_ = 0;
    std::vector<int> always_;             // open boxes
    std::vector<RayIndexBox> boxes_;
    struct GrownBox {
        double lo[3], hi[3];
    };
    std::vector<GrownBox> grown_;         // boxes_ grown by the margin
    std::vector<char> open_;              // 1: in always_
    double x0_ = 0, y0_ = 0;              // grid origin
    double cx_ = 1, cy_ = 1;              // cell size
    int nx_ = 0, ny_ = 0;
    double zmin_ = 0, zmax_ = 0;
    double margin_ = 0;
    double scale_ = 0;                    // largest coordinate magnitude of a bounded box
    std::vector<int> cell_start_;         // nx_*ny_ + 1 offsets into cell_items_
    std::vector<int> cell_items_;
};

/// The sun rays of a run's steps, for the ray fans of its test points: each step's light vector
/// (pointing down from the sun) with its direction round the horizon and its rise per unit of run.
/// Built once per run and then only read.
class FanSteps {
public:
    /// `lights[k]` is step k's light vector, used only where `up[k]` is set.
    FanSteps(const std::vector<TADSGePoint3d>& lights, const std::vector<char>& up);
    int size() const { return static_cast<int>(angle_.size()); }
    /// Whether a fan files candidates for step k: the sun is up and not so near the zenith or the
    /// horizon that its direction round the horizon says too little.
    bool filed(int k) const { return filed_[k] != 0; }
    /// The reciprocals of step k's light components (infinite for a component of 0), for a filed step.
    const double* inverse(int k) const { return inverse_.data() + 3 * static_cast<std::size_t>(k); }

private:
    friend class RayFan;
    unsigned long long serial_ = 0;   // tells the fans' per-use summaries of one set of steps from another's
    std::vector<double> angle_;    // pseudo-angle of the ray's plan direction, 0 to 4
    std::vector<double> slope_;    // rise of the ray per unit of plan run
    std::vector<double> ux_, uy_;  // unit plan direction of the ray
    std::vector<char> filed_;
    std::vector<double> inverse_;  // 3 per step
    std::vector<double> light_;    // 3 per step
    std::vector<int> order_;       // filed steps by angle_
    std::vector<double> sorted_;   // angle_ of order_
    double least_run_ = 1;         // the smallest plan run and rise of a filed step's light
    double least_rise_ = 1;
};

/// The items whose box a sun ray from one point may meet, filed per step: the rays of a test
/// point over a run turn round it, so rather than walking the grid once per step, the fan looks
/// once at the items within reach and files each under the steps whose direction round the
/// horizon falls within the item's plan box as seen from the point and whose sun is low enough to
/// pass under its top. Within reach means within the plan wedge the rays of the steps in use sweep
/// before they climb above the highest top. Never leaves out an item whose box (grown by a margin
/// above rounding) the ray meets, so the caller's exact tests give the answers of a full scan. One
/// fan per thread; a fan is rebuilt for every point and keeps its buffers, and what it works out
/// from the steps in use alone is kept while the steps and their marks stay the same.
class RayFan {
public:
    /// Files the items of `index` for the rays from `point` along every filed step of `steps`
    /// marked in `use`, leaving out items for which `skip` holds. With a `reach` (half sizes, all
    /// at least 0), the fan serves every point of the box `point` ± `reach`: a ray from such a
    /// point meets an item's box only if the ray from `point` meets that box grown by `reach`, so
    /// the fan files the grown boxes.
    void build(const SunRayIndex& index, const TADSGePoint3d& point, const FanSteps& steps,
               const std::vector<char>& use, const std::function<bool(int)>& skip,
               const TADSGePoint3d& reach = TADSGePoint3d(0, 0, 0));
    /// The items filed for every filed step marked in the fan's `use`, before those of each step.
    std::span<const int> near() const { return near_; }
    /// The least and the greatest of each component of the lights of the filed steps in use (the
    /// least above the greatest when there are none).
    const double* least_light() const { return summary_->least_light; }
    const double* most_light() const { return summary_->most_light; }
    /// The items filed for step k besides near(), in no particular order.
    std::span<const int> filed(int k) const {
        return {items_.data() + start_[k], static_cast<std::size_t>(start_[k + 1] - start_[k])};
    }

private:
    // What the fan works out from the steps in use alone.
    struct UseSummary {
        unsigned long long serial = 0;   // of the FanSteps; 0 for none yet
        std::vector<char> use;
        double least_slope = -1;         // -1: no filed step in use
        bool cone = false;               // the cone's bounding rays a and b (unit plan directions)
        double ax = 0, ay = 0, bx = 0, by = 0;
        std::vector<double> angle, slope;   // the filed steps in use by angle_, and their slopes
        std::vector<int> step;
        double least_light[3] = {0, 0, 0}, most_light[3] = {0, 0, 0};
        // A convex polygon round the origin that holds every plan run u / slope of a filed step in
        // use (u its unit plan direction): the wedge a ray climbs one unit of height in. Empty
        // when the steps turn too far round the horizon for a wedge to pay.
        std::vector<double> hull_x, hull_y;
    };
    /// The summary of `use`, worked out when none of the kept ones is of it.
    const UseSummary& summarise(const FanSteps& steps, const std::vector<char>& use);

    static constexpr std::size_t kSummaries = 8;   // kept at once: a run's facings
    std::vector<UseSummary> summaries_;
    const UseSummary* summary_ = nullptr;         // of the last build
    std::size_t next_summary_ = 0;                 // the one replaced next
    std::vector<int> start_;                  // steps + 1 offsets into items_
    std::vector<int> items_;
    std::vector<int> near_;                   // items met at every step
    std::vector<std::pair<int, int>> filed_;  // (step, item)
    std::vector<unsigned> seen_;              // visit marks of the grid walk
    unsigned visit_ = 0;
};

}  // namespace insolar::core
