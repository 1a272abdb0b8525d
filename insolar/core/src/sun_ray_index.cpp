// The plan grid of the sun-ray pre-selection: each item is filed in every cell its plan box (plus a
// margin) covers; a query walks the cells under the part of the ray that lies between the lowest
// bottom and the highest top of all boxes, row by row.
#include "insolar/core/sun_ray_index.h"

#include "insolar/core/sun_building.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace insolar::core {
namespace {
constexpr double kCellsPerItem = 4;       // grid cells per indexed item
constexpr int kMaxCellsPerAxis = 1024;
constexpr double kRelativeMargin = 1e-7;  // of the largest coordinate: far above rounding, far below geometry
constexpr double kOpenBox = kUnboundedExtent / 2;

bool is_open(const RayIndexBox& b) {
    const double c[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
    for (double v : c)
        if (!(std::fabs(v) < kOpenBox)) return true;
    return b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z;
}
}  // namespace

int SunRayIndex::cell_of(double v, double origin, double size, int count) {
    const double f = std::floor((v - origin) / size);
    if (!(f > 0)) return 0;
    return f >= count - 1 ? count - 1 : static_cast<int>(f);
}

SunRayIndex::SunRayIndex(const std::vector<RayIndexBox>& boxes) : item_count_(static_cast<int>(boxes.size())) {
    boxes_ = boxes;
    open_.assign(boxes.size(), 0);
    std::vector<int> bounded;
    double x1 = 0, y1 = 0, scale = 0;
    for (int i = 0; i < item_count_; ++i) {
        const RayIndexBox& b = boxes[i];
        if (is_open(b)) {
            always_.push_back(i);
            open_[i] = 1;
            continue;
        }
        if (bounded.empty()) {
            x0_ = b.min.x, y0_ = b.min.y, zmin_ = b.min.z;
            x1 = b.max.x, y1 = b.max.y, zmax_ = b.max.z;
        } else {
            x0_ = std::min(x0_, b.min.x), y0_ = std::min(y0_, b.min.y), zmin_ = std::min(zmin_, b.min.z);
            x1 = std::max(x1, b.max.x), y1 = std::max(y1, b.max.y), zmax_ = std::max(zmax_, b.max.z);
        }
        for (double v : {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z}) scale = std::max(scale, std::fabs(v));
        bounded.push_back(i);
    }
    if (bounded.empty()) return;

    margin_ = kRelativeMargin * (scale + 1);
    x0_ -= margin_, y0_ -= margin_, x1 += margin_, y1 += margin_;
    const double w = x1 - x0_, h = y1 - y0_;
    const double cell = std::sqrt(w * h / (kCellsPerItem * static_cast<double>(bounded.size())));
    auto count_for = [&](double extent) {
        const double n = cell > 0 ? std::ceil(extent / cell) : 1;
        return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxCellsPerAxis)));
    };
    nx_ = count_for(w);
    ny_ = count_for(h);
    cx_ = w / nx_;
    cy_ = h / ny_;

    // Two passes: count the entries of each cell, then fill them in item order.
    auto for_cells = [&](const RayIndexBox& b, auto&& visit) {
        const int c0 = cell_of(b.min.x - margin_, x0_, cx_, nx_), c1 = cell_of(b.max.x + margin_, x0_, cx_, nx_);
        const int r0 = cell_of(b.min.y - margin_, y0_, cy_, ny_), r1 = cell_of(b.max.y + margin_, y0_, cy_, ny_);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) visit(r * nx_ + c);
    };
    cell_start_.assign(static_cast<size_t>(nx_) * ny_ + 1, 0);
    for (int i : bounded) for_cells(boxes[i], [&](int cell_no) { ++cell_start_[cell_no + 1]; });
    for (size_t k = 1; k < cell_start_.size(); ++k) cell_start_[k] += cell_start_[k - 1];
    cell_items_.resize(cell_start_.back());
    std::vector<int> fill(cell_start_.begin(), cell_start_.end() - 1);
    for (int i : bounded) for_cells(boxes[i], [&](int cell_no) { cell_items_[fill[cell_no]++] = i; });
}

void SunRayIndex::candidates(const TADSGePoint3d& start, const TADSGePoint3d& end, std::vector<int>& out) const {
    out.assign(always_.begin(), always_.end());
    if (nx_ == 0) return;
    const double m = margin_;
    const double wx = end.x - start.x, wy = end.y - start.y, wz = end.z - start.z;
    if (!(wz > 0)) {   // not a ray toward a sun above the horizon: no pre-selection
        out.resize(item_count_);
        for (int i = 0; i < item_count_; ++i) out[i] = i;
        return;
    }
    // The part of the segment within the height range of the boxes, in plan.
    const double t_lo = std::max(0.0, (zmin_ - m - start.z) / wz);
    const double t_hi = std::min(1.0, (zmax_ + m - start.z) / wz);
    if (t_lo > t_hi) return;
    const double ax = start.x + wx * t_lo, ay = start.y + wy * t_lo;
    const double bx = start.x + wx * t_hi, by = start.y + wy * t_hi;
    const double ylo = std::min(ay, by) - m, yhi = std::max(ay, by) + m;
    if (yhi < y0_ || ylo > y0_ + cy_ * ny_) return;
    const double x_end = x0_ + cx_ * nx_;
    const size_t fixed = out.size();
    const int r0 = cell_of(ylo, y0_, cy_, ny_), r1 = cell_of(yhi, y0_, cy_, ny_);
    for (int r = r0; r <= r1; ++r) {
        const double band_lo = std::max(ylo, y0_ + r * cy_ - m), band_hi = std::min(yhi, y0_ + (r + 1) * cy_ + m);
        double xl = std::min(ax, bx), xh = std::max(ax, bx);
        if (by != ay) {
            const double s1 = std::clamp((band_lo - ay) / (by - ay), 0.0, 1.0);
            const double s2 = std::clamp((band_hi - ay) / (by - ay), 0.0, 1.0);
            const double x1 = ax + (bx - ax) * s1, x2 = ax + (bx - ax) * s2;
            xl = std::min(x1, x2);
            xh = std::max(x1, x2);
        }
        xl -= m;
        xh += m;
        if (xh < x0_ || xl > x_end) continue;
        const int c0 = cell_of(xl, x0_, cx_, nx_), c1 = cell_of(xh, x0_, cx_, nx_);
        for (int c = c0; c <= c1; ++c) {
            const int cell_no = r * nx_ + c;
            out.insert(out.end(), cell_items_.begin() + cell_start_[cell_no],
                       cell_items_.begin() + cell_start_[cell_no + 1]);
        }
    }
    if (out.size() == fixed) return;
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // The slab test of the segment part against each box grown by the margin: cheaper than the
    // caller's box test and never stricter.
    const double o[3] = {start.x, start.y, start.z}, w[3] = {wx, wy, wz};
    auto may_meet = [&](int item) {
        if (open_[item]) return true;
        const RayIndexBox& b = boxes_[item];
        const double lo[3] = {b.min.x - m, b.min.y - m, b.min.z - m}, hi[3] = {b.max.x + m, b.max.y + m, b.max.z + m};
        double t0 = t_lo, t1 = t_hi;
        for (int a = 0; a < 3; ++a) {
            if (w[a] == 0) {
                if (o[a] < lo[a] || o[a] > hi[a]) return false;
                continue;
            }
            double u0 = (lo[a] - o[a]) / w[a], u1 = (hi[a] - o[a]) / w[a];
            if (u0 > u1) std::swap(u0, u1);
            t0 = std::max(t0, u0);
            t1 = std::min(t1, u1);
            if (t0 > t1) return false;
        }
        return true;
    };
    out.erase(std::remove_if(out.begin(), out.end(), [&](int item) { return !may_meet(item); }), out.end());
}

}  // namespace insolar::core
