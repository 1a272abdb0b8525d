#pragma once
// A plan grid over the boxes of an analysis model's buildings and obstructions, so that a sun ray
// is tested only against the items whose box it can meet. Built once per model and then only read:
// any number of threads may query one index at the same time.
#include "nexcore/ge_point.h"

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

    int item_count() const { return item_count_; }

private:
    static int cell_of(double v, double origin, double size, int count);

    int item_count_ = 0;
    std::vector<int> always_;             // open boxes
    std::vector<RayIndexBox> boxes_;
    std::vector<char> open_;              // 1: in always_
    double x0_ = 0, y0_ = 0;              // grid origin
    double cx_ = 1, cy_ = 1;              // cell size
    int nx_ = 0, ny_ = 0;
    double zmin_ = 0, zmax_ = 0;
    double margin_ = 0;
    std::vector<int> cell_start_;         // nx_*ny_ + 1 offsets into cell_items_
    std::vector<int> cell_items_;
};

}  // namespace insolar::core
