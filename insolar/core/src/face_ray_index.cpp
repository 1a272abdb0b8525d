// A bounding-volume tree over face boxes: halved at the median centre along the longest side of
// the boxes' centres, a few faces a leaf; a ray walks it with the slab test on widened boxes.
#include "insolar/core/face_ray_index.h"

#include "nexcore/kernel_globals.h"

#include <algorithm>
#include <cmath>

namespace insolar::core {

namespace {
constexpr int kLeafFaces = 4;
constexpr int kMaxDepth = 64;
// The exact face test decides within about 1e-9 of its coordinates' size (its dot tolerance and
// the rounding of its projection); boxes are widened far beyond that, and by the snap distance.
constexpr double kRelativeMargin = 1e-7;

double magnitude(const TADSGePoint3d& p) { return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}); }
}  // namespace

FaceRayIndex::FaceRayIndex(TDPtrList<QVGe3DFace>& faces) {
    for (int i = 0; i < faces.Length(); ++i) {
        const QVGe3DFace* f = faces[i];
        if (!f) continue;
        Box b;
        for (int a = 0; a < 3; ++a) b.lo[a] = HUGE_VAL, b.hi[a] = -HUGE_VAL;
        for (int k = 0; k < 4; ++k) {
            const TADSGePoint3d& v = f->GetVertex(k);
            const double c[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) b.lo[a] = std::min(b.lo[a], c[a]), b.hi[a] = std::max(b.hi[a], c[a]);
            scale_ = std::max(scale_, magnitude(v));
        }
        boxes_.push_back(b);
        faces_.push_back(i);
    }
    order_.resize(boxes_.size());
    for (std::size_t k = 0; k < order_.size(); ++k) order_[k] = static_cast<int>(k);
    if (!boxes_.empty()) {
        nodes_.reserve(2 * boxes_.size() / kLeafFaces + 2);
        nodes_.emplace_back();
        build(0, 0, static_cast<int>(boxes_.size()), 0);
    }
}

// Fills the node at index `at` for order_[first .. first + count) and, below it, its children.
void FaceRayIndex::build(int at, int first, int count, int depth) {
    Box box;
    double clo[3], chi[3];
    for (int a = 0; a < 3; ++a) box.lo[a] = clo[a] = HUGE_VAL, box.hi[a] = chi[a] = -HUGE_VAL;
    for (int k = first; k < first + count; ++k) {
        const Box& b = boxes_[static_cast<std::size_t>(order_[static_cast<std::size_t>(k)])];
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = std::min(box.lo[a], b.lo[a]);
            box.hi[a] = std::max(box.hi[a], b.hi[a]);
            const double c = (b.lo[a] + b.hi[a]) / 2;
            clo[a] = std::min(clo[a], c);
            chi[a] = std::max(chi[a], c);
        }
    }
    nodes_[static_cast<std::size_t>(at)].box = box;
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (chi[a] - clo[a] > chi[axis] - clo[axis]) axis = a;
    if (count <= kLeafFaces || depth >= kMaxDepth || !(chi[axis] > clo[axis])) {
        nodes_[static_cast<std::size_t>(at)].first = first;
        nodes_[static_cast<std::size_t>(at)].count = count;
        return;
    }
    // Halves by count around the median centre along the axis.
    const int half = count / 2;
    auto centre = [&](int k) {
        const Box& b = boxes_[static_cast<std::size_t>(k)];
        return b.lo[axis] + b.hi[axis];
    };
    std::nth_element(order_.begin() + first, order_.begin() + first + half, order_.begin() + first + count,
                     [&](int x, int y) { return centre(x) < centre(y); });
    const int children = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
    nodes_.emplace_back();
    nodes_[static_cast<std::size_t>(at)].first = children;
    nodes_[static_cast<std::size_t>(at)].count = 0;
    build(children, first, half, depth + 1);
    build(children + 1, first + half, count - half, depth + 1);
}

void FaceRayIndex::Candidates(const TADSGePoint3d& point, const double* light, std::vector<int>& out) const {
    out.clear();
    if (nodes_.empty()) return;
    const double p[3] = {point.x, point.y, point.z};
    const double d[3] = {-light[0], -light[1], -light[2]};   // toward the sun
    const double margin = kRelativeMargin * std::max(scale_, magnitude(point)) + VskGeLib::_DIST_SNAP;
    auto meets = [&](const Box& b) {
        double enter = 0, leave = HUGE_VAL;
        for (int a = 0; a < 3; ++a) {
            const double lo = b.lo[a] - margin, hi = b.hi[a] + margin;
            if (d[a] == 0) {
                if (p[a] < lo || p[a] > hi) return false;
                continue;
            }
            double t0 = (lo - p[a]) / d[a], t1 = (hi - p[a]) / d[a];
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
            if (enter > leave) return false;
        }
        return true;
    };
    int stack[2 * kMaxDepth + 4];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes_[static_cast<std::size_t>(stack[--top])];
        if (!meets(node.box)) continue;
        if (node.count > 0) {
            for (int k = node.first; k < node.first + node.count; ++k) {
                const int box = order_[static_cast<std::size_t>(k)];
                if (node.count == 1 || meets(boxes_[static_cast<std::size_t>(box)])) out.push_back(faces_[static_cast<std::size_t>(box)]);
            }
            continue;
        }
        stack[top++] = node.first;
        stack[top++] = node.first + 1;
    }
}

}  // namespace insolar::core
