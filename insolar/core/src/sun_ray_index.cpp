// The plan grid of the sun-ray pre-selection: each item is filed in every cell its plan box (plus a
// margin) covers; a query walks the cells under the part of the ray that lies between the lowest
// bottom and the highest top of all boxes, row by row.
#include "insolar/core/sun_ray_index.h"

#include "insolar/core/sun_building.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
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

// A fan grows the boxes by this many index margins, and counts a point this close to a box in plan
// as within it.
constexpr double kFanMargins = 10;
// The box test runs the sun ray to a far point at this scale of the light vector, from the point
// itself: the direction it tests is off the light's by the point's coordinates over this length.
constexpr double kFarScale = 1e15;
// Rounding and the far point's offset stay far below these slacks of the pseudo-angle and slope.
constexpr double kAngleSlack = 1e-9, kSlopeSlack = 1e-9;
// Steps whose light has less plan run or rise than these (of a unit vector) are not filed: their
// direction round the horizon or their slope is too uncertain.
constexpr double kLeastRun = 1e-3, kLeastRise = 1e-4;
// The steps in use bound their items by two half-planes when their directions span less pseudo-angle
// than this (about 160°), with a slack of this many angle slacks and radians more.
constexpr double kConeSpan = 1.8, kConeSlacks = 10, kConeSlack = 1e-6;
// The wedge a fan walks is cut into sectors of at most this angle (radians); steps in use turning
// further than kWedgeSpan round the horizon are walked over the square round the point instead. The
// sectors' corners lie this much (relative) farther out than the farthest run they hold.
constexpr double kSectorAngle = 0.2, kWedgeSpan = 4.5, kWedgeSlack = 1e-9;
// An item whose plan box spans this much pseudo-angle (about 135°) seen from the point is met at
// every step.
constexpr double kWideSpan = 1.5;

// A pseudo-angle of the plan direction (x, y): 0 to 4 round the full turn, counter-clockwise from
// +x, rising with the true angle, and 2 apart for opposite directions.
double pseudo_angle(double x, double y) {
    double a;
    if (y >= 0) a = x >= 0 ? y / (x + y) : 1 - x / (y - x);
    else a = x < 0 ? 2 - y / (-x - y) : 3 + x / (x - y);
    return a >= 4 ? a - 4 : a;
}

// `a` taken into (-2, 2].
double wrap_half(double a) {
    if (a > 2) return a - 4;
    if (a <= -2) return a + 4;
    return a;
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

    scale_ = scale;
    margin_ = kRelativeMargin * (scale + 1);
    grown_.resize(boxes.size());
    for (int i = 0; i < item_count_; ++i) {
        const RayIndexBox& b = boxes[i];
        grown_[i] = {{b.min.x - margin_, b.min.y - margin_, b.min.z - margin_},
                     {b.max.x + margin_, b.max.y + margin_, b.max.z + margin_}};
    }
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
    Segment part{{start.x, start.y, start.z}, {wx, wy, wz}, t_lo, t_hi, {}};
    for (int a = 0; a < 3; ++a) part.inv[a] = part.w[a] != 0 ? 1 / part.w[a] : 0;
    out.erase(std::remove_if(out.begin(), out.end(), [&](int item) { return !may_meet(item, part); }), out.end());
}

void SunRayIndex::items_at(double x, double y, std::vector<int>& out) const {
    out.assign(always_.begin(), always_.end());
    if (nx_ == 0) return;
    const double m = margin_;
    if (x < x0_ - m || y < y0_ - m || x > x0_ + cx_ * nx_ + m || y > y0_ + cy_ * ny_ + m) return;
    // Every item is filed in each cell its grown box covers, so the cell under the point has them all.
    const int cell_no = cell_of(y, y0_, cy_, ny_) * nx_ + cell_of(x, x0_, cx_, nx_);
    for (int e = cell_start_[cell_no]; e < cell_start_[cell_no + 1]; ++e) {
        const int i = cell_items_[e];
        const RayIndexBox& b = boxes_[i];
        if (x >= b.min.x - m && x <= b.max.x + m && y >= b.min.y - m && y <= b.max.y + m) out.push_back(i);
    }
    if (!always_.empty()) std::sort(out.begin(), out.end());
}

FanSteps::FanSteps(const std::vector<TADSGePoint3d>& lights, const std::vector<char>& up)
    : angle_(lights.size(), 0), slope_(lights.size(), 0), ux_(lights.size(), 0), uy_(lights.size(), 0),
      filed_(lights.size(), 0), inverse_(3 * lights.size(), 0), light_(3 * lights.size(), 0) {
    static std::atomic<unsigned long long> serials{0};
    serial_ = ++serials;
    for (std::size_t k = 0; k < lights.size(); ++k) {
        if (!up[k]) continue;
        const TADSGePoint3d& l = lights[k];
        for (int a = 0; a < 3; ++a) {
            const double c = a == 0 ? l.x : a == 1 ? l.y : l.z;
            inverse_[3 * k + a] = c != 0 ? 1 / c : std::numeric_limits<double>::infinity();
            light_[3 * k + a] = c;
        }
        const double length = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
        const double run = std::hypot(l.x, l.y), rise = -l.z;
        if (!(run > kLeastRun * length && rise > kLeastRise * length)) continue;
        angle_[k] = pseudo_angle(-l.x, -l.y);
        slope_[k] = rise / run;
        ux_[k] = -l.x / run;
        uy_[k] = -l.y / run;
        filed_[k] = 1;
        least_run_ = std::min(least_run_, run / length);
        least_rise_ = std::min(least_rise_, rise / length);
        order_.push_back(static_cast<int>(k));
    }
    std::sort(order_.begin(), order_.end(), [&](int a, int b) { return angle_[a] < angle_[b]; });
    for (int k : order_) sorted_.push_back(angle_[k]);
}

const RayFan::UseSummary& RayFan::summarise(const FanSteps& steps, const std::vector<char>& use) {
    for (const UseSummary& kept : summaries_)
        if (kept.serial == steps.serial_ && kept.use == use) return kept;
    UseSummary* slot = nullptr;
    summaries_.reserve(kSummaries);   // the kept ones stay where they are
    if (summaries_.size() < kSummaries) {
        slot = &summaries_.emplace_back();
    } else {
        slot = &summaries_[next_summary_];
        next_summary_ = (next_summary_ + 1) % kSummaries;
    }
    UseSummary& u = *slot;
    u.serial = steps.serial_;
    u.use = use;
    u.least_slope = -1;
    u.cone = false;
    u.angle.clear();
    u.slope.clear();
    u.step.clear();
    u.hull_x.clear();
    u.hull_y.clear();
    for (int a = 0; a < 3; ++a) {
        u.least_light[a] = std::numeric_limits<double>::infinity();
        u.most_light[a] = -std::numeric_limits<double>::infinity();
    }
    for (std::size_t j = 0; j < steps.order_.size(); ++j) {
        const int k = steps.order_[j];
        if (!use[k]) continue;
        u.angle.push_back(steps.sorted_[j]);
        u.slope.push_back(steps.slope_[k]);
        u.step.push_back(k);
        for (int a = 0; a < 3; ++a) {
            u.least_light[a] = std::min(u.least_light[a], steps.light_[3 * k + a]);
            u.most_light[a] = std::max(u.most_light[a], steps.light_[3 * k + a]);
        }
        if (u.least_slope < 0 || steps.slope_[k] < u.least_slope) u.least_slope = steps.slope_[k];
    }
    const int n = static_cast<int>(u.step.size());
    if (n == 0) return u;

    // The cone of the directions of the steps in use: the arc round the horizon outside the
    // largest gap between them, bounded by the rays a (clockwise end) and b, when it is narrow
    // enough for two half-planes to bound it.
    int a = -1, b = -1;
    double gap = -1;
    for (int j = 1; j < n; ++j)
        if (u.angle[j] - u.angle[j - 1] > gap) gap = u.angle[j] - u.angle[j - 1], a = j, b = j - 1;
    if (u.angle[0] + 4 - u.angle[n - 1] > gap) gap = u.angle[0] + 4 - u.angle[n - 1], a = 0, b = n - 1;
    u.cone = 4 - gap < kConeSpan;
    if (u.cone) {
        u.ax = steps.ux_[u.step[a]], u.ay = steps.uy_[u.step[a]];
        u.bx = steps.ux_[u.step[b]], u.by = steps.uy_[u.step[b]];
    }

    // The wedge: the directions from the clockwise end of the cone round to its other end, cut
    // into sectors of at most kSectorAngle; the plan runs of one sector lie within the triangle of
    // the origin and the sector's two bounding rays, as long as the farthest run of the sector
    // measured along its middle. Their corners' hull holds every run.
    const double turn = 2 * std::numbers::pi;
    const double from = std::atan2(steps.uy_[u.step[a]], steps.ux_[u.step[a]]);
    std::vector<double> along(n);   // anticlockwise from `from`, 0 .. turn
    double span = 0;
    for (int j = 0; j < n; ++j) {
        double d = std::atan2(steps.uy_[u.step[j]], steps.ux_[u.step[j]]) - from;
        while (d < 0) d += turn;
        while (d >= turn) d -= turn;
        along[j] = d;
        span = std::max(span, d);
    }
    if (!(span <= kWedgeSpan)) return u;
    const int sectors = std::max(1, static_cast<int>(std::ceil(span / kSectorAngle)));
    const double width = span / sectors;
    std::vector<double> farthest(sectors, 0);
    for (int j = 0; j < n; ++j) {
        // All in one sector when the steps share one direction (no width to divide by).
        const double place = width > 0 ? std::min(along[j] / width, sectors - 1.0) : 0.0;
        const int s = static_cast<int>(place);
        farthest[s] = std::max(farthest[s], 1 / u.slope[j]);
    }
    std::vector<std::pair<double, double>> corners{{0.0, 0.0}};
    const double widen = (1 + kWedgeSlack) / std::cos(width / 2);
    for (int s = 0; s < sectors; ++s) {
        if (farthest[s] == 0) continue;
        for (int e = 0; e < 2; ++e) {
            const double angle = from + (s + e) * width;
            corners.emplace_back(farthest[s] * widen * std::cos(angle), farthest[s] * widen * std::sin(angle));
        }
    }
    // Andrew's monotone chain, anticlockwise.
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    std::vector<std::pair<double, double>> hull(2 * corners.size());
    auto turns_left = [](const std::pair<double, double>& o, const std::pair<double, double>& p,
                         const std::pair<double, double>& q) {
        return (p.first - o.first) * (q.second - o.second) - (p.second - o.second) * (q.first - o.first) > 0;
    };
    std::size_t h = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        while (h >= 2 && !turns_left(hull[h - 2], hull[h - 1], corners[i])) --h;
        hull[h++] = corners[i];
    }
    for (std::size_t i = corners.size() - 1, lower = h + 1; i-- > 0;) {
        while (h >= lower && !turns_left(hull[h - 2], hull[h - 1], corners[i])) --h;
        hull[h++] = corners[i];
    }
    if (h > 1) --h;   // the last repeats the first
    for (std::size_t i = 0; i < h; ++i) {
        u.hull_x.push_back(hull[i].first);
        u.hull_y.push_back(hull[i].second);
    }
    return u;
}

void RayFan::build(const SunRayIndex& index, const TADSGePoint3d& point, const FanSteps& steps,
                   const std::vector<char>& use, const std::function<bool(int)>& skip, const TADSGePoint3d& reach) {
    const int step_count = steps.size();
    near_.clear();
    filed_.clear();
    const UseSummary& u = summarise(steps, use);
    summary_ = &u;
    const double least_slope = u.least_slope;

    if (least_slope >= 0) {
        for (int i : index.always_)
            if (!skip(i)) near_.push_back(i);
        const double scale = std::max({index.scale_, std::fabs(point.x) + reach.x, std::fabs(point.y) + reach.y,
                                       std::fabs(point.z) + reach.z});
        const double m = kFanMargins * index.margin_;
        const double angle_slack = kAngleSlack + 2 * scale / (kFarScale * steps.least_run_);
        const double slope_slack =
            kSlopeSlack + 4 * scale / kFarScale * (1 / steps.least_rise_ + 1 / steps.least_run_);
        const double px = point.x, py = point.y, pz = point.z;
        const bool cone = u.cone;
        const double ax = u.ax, ay = u.ay, bx = u.bx, by = u.by;
        const double cone_slack = kConeSlacks * angle_slack + kConeSlack;

        // Each item within reach once: its plan box from the point, then the steps it may meet.
        auto file = [&](int i) {
            const RayIndexBox& box = index.boxes_[i];
            const double top = box.max.z + m + reach.z;
            if (top < pz) return;   // the ray rises from above the box
            const double x0 = box.min.x - m - reach.x, x1 = box.max.x + m + reach.x;
            const double y0 = box.min.y - m - reach.y, y1 = box.max.y + m + reach.y;
            if (px >= x0 - m && px <= x1 + m && py >= y0 - m && py <= y1 + m) {
                if (!skip(i)) near_.push_back(i);
                return;
            }
            const double dx = std::max({x0 - px, px - x1, 0.0}), dy = std::max({y0 - py, py - y1, 0.0});
            const double highest = (top - pz) / std::sqrt(dx * dx + dy * dy) * (1 + slope_slack);
            if (highest < least_slope) return;
            if (cone) {   // wholly clockwise of a or wholly anticlockwise of b: met by no step in use
                bool before = true, after = true;
                for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
                    const double vx = x - px, vy = y - py, size = cone_slack * (std::fabs(vx) + std::fabs(vy));
                    before = before && ax * vy - ay * vx < -size;
                    after = after && bx * vy - by * vx > size;
                }
                if (before || after) return;
            }
            if (skip(i)) return;
            const double ref = pseudo_angle((x0 + x1) / 2 - px, (y0 + y1) / 2 - py);
            double lo = 0, hi = 0;
            for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
                const double d = wrap_half(pseudo_angle(x - px, y - py) - ref);
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
            if (hi - lo > kWideSpan) {
                near_.push_back(i);
                return;
            }
            double from = ref + lo - angle_slack;
            if (from < 0) from += 4;
            if (from >= 4) from -= 4;
            const double to = from + (hi - lo) + 2 * angle_slack;
            auto take = [&](double a, double b) {
                const double* angle = u.angle.data();
                const int count = static_cast<int>(u.angle.size());
                for (int j = static_cast<int>(std::lower_bound(angle, angle + count, a) - angle);
                     j < count && angle[j] <= b; ++j)
                    if (u.slope[j] <= highest) filed_.emplace_back(u.step[j], i);
            };
            take(from, to);
            if (to >= 4) take(0, to - 4);
        };

        if (index.nx_ > 0 && pz <= index.zmax_ + m + reach.z) {
            // How far in plan a ray climbs to the highest top, and the boxes' growth beyond it.
            const double climb = (index.zmax_ + m + reach.z - pz) / least_slope * (1 + slope_slack) + 4 * m;
            const double rise = (index.zmax_ + m + reach.z - pz) * (1 + slope_slack);   // the wedge's scale
            const double x_end = index.x0_ + index.cx_ * index.nx_, y_end = index.y0_ + index.cy_ * index.ny_;
            if (seen_.size() != static_cast<std::size_t>(index.item_count_) || ++visit_ == 0) {
                seen_.assign(index.item_count_, 0);
                visit_ = 1;
            }
            auto visit_cells = [&](int r, int c0, int c1) {
                for (int c = c0; c <= c1; ++c) {
                    const int cell_no = r * index.nx_ + c;
                    for (int e = index.cell_start_[cell_no]; e < index.cell_start_[cell_no + 1]; ++e) {
                        const int i = index.cell_items_[e];
                        if (seen_[i] == visit_) continue;
                        seen_[i] = visit_;
                        file(i);
                    }
                }
            };
            const int hull_count = static_cast<int>(u.hull_x.size());
            if (hull_count > 0) {
                // The rows of cells under the wedge the rays sweep until they climb above the highest
                // top, widened by the reach, by the rays' own slack round their directions and by the
                // margins: a point at which a ray meets a box lies in a cell of that box.
                const double slack = climb * (4 * angle_slack + kConeSlack) + 16 * m;
                const double wx = reach.x + slack, wy = reach.y + slack;
                double ylo = py + rise * u.hull_y[0], yhi = ylo;
                for (int j = 1; j < hull_count; ++j) {
                    ylo = std::min(ylo, py + rise * u.hull_y[j]);
                    yhi = std::max(yhi, py + rise * u.hull_y[j]);
                }
                ylo -= wy;
                yhi += wy;
                if (yhi >= index.y0_ && ylo <= y_end) {
                    const int r0 = SunRayIndex::cell_of(ylo, index.y0_, index.cy_, index.ny_);
                    const int r1 = SunRayIndex::cell_of(yhi, index.y0_, index.cy_, index.ny_);
                    const double inf = std::numeric_limits<double>::infinity();
                    for (int r = r0; r <= r1; ++r) {
                        // The row's band (unbounded beyond the grid's first and last rows, where
                        // cell_of clamps), grown by the margin and the widening in y.
                        const double lo = (r == 0 ? -inf : index.y0_ + r * index.cy_ - m) - wy;
                        const double hi = (r == index.ny_ - 1 ? inf : index.y0_ + (r + 1) * index.cy_ + m) + wy;
                        double xl = inf, xh = -inf;
                        for (int j = 0; j < hull_count; ++j) {
                            const int k = j + 1 < hull_count ? j + 1 : 0;
                            const double ax0 = px + rise * u.hull_x[j], ay0 = py + rise * u.hull_y[j];
                            const double bx0 = px + rise * u.hull_x[k], by0 = py + rise * u.hull_y[k];
                            if (std::max(ay0, by0) < lo || std::min(ay0, by0) > hi) continue;
                            double xa = ax0, xb = bx0;
                            if (ay0 != by0) {
                                const double t0 = std::clamp((lo - ay0) / (by0 - ay0), 0.0, 1.0);
                                const double t1 = std::clamp((hi - ay0) / (by0 - ay0), 0.0, 1.0);
                                xa = ax0 + (bx0 - ax0) * t0;
                                xb = ax0 + (bx0 - ax0) * t1;
                            }
                            xl = std::min({xl, xa, xb});
                            xh = std::max({xh, xa, xb});
                        }
                        xl -= wx;
                        xh += wx;
                        if (!(xl <= xh) || xh < index.x0_ || xl > x_end) continue;
                        visit_cells(r, SunRayIndex::cell_of(xl, index.x0_, index.cx_, index.nx_),
                                    SunRayIndex::cell_of(xh, index.x0_, index.cx_, index.nx_));
                    }
                }
            } else {
                const double rx = climb + reach.x, ry = climb + reach.y;
                if (px + rx >= index.x0_ && px - rx <= x_end && py + ry >= index.y0_ && py - ry <= y_end) {
                    const int c0 = SunRayIndex::cell_of(px - rx, index.x0_, index.cx_, index.nx_);
                    const int c1 = SunRayIndex::cell_of(px + rx, index.x0_, index.cx_, index.nx_);
                    const int r0 = SunRayIndex::cell_of(py - ry, index.y0_, index.cy_, index.ny_);
                    const int r1 = SunRayIndex::cell_of(py + ry, index.y0_, index.cy_, index.ny_);
                    for (int r = r0; r <= r1; ++r) visit_cells(r, c0, c1);
                }
            }
        }
    }

    // Per step, the filed items (the near ones are kept apart).
    start_.assign(static_cast<std::size_t>(step_count) + 1, 0);
    for (const auto& [k, i] : filed_) ++start_[k + 1];
    for (int k = 0; k < step_count; ++k) start_[k + 1] += start_[k];
    items_.resize(start_[step_count]);
    // Filled back to front through the ends, which leaves start_[k + 1] at the start of step k.
    for (auto it = filed_.rbegin(); it != filed_.rend(); ++it) items_[--start_[it->first + 1]] = it->second;
    start_.erase(start_.begin());
    start_.push_back(static_cast<int>(items_.size()));
}

}  // namespace insolar::core
