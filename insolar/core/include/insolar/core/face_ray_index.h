#pragma once
// A tree of boxes over the faces of one obstruction, so that a sun ray is tested exactly only
// against the faces whose box it passes: a round building divided into a thousand chord faces
// meets a handful of them.
#include "nexcore/ge_face.h"
#include "nexcore/ge_point.h"
#include "nexcore/tdptrlist.h"

#include <vector>

namespace insolar::core {

class FaceRayIndex {
public:
    /// Indexes the faces of `faces` (read by index; null items are left out) as they are now: the
    /// index holds until a face is added, removed or moved.
    explicit FaceRayIndex(TDPtrList<QVGe3DFace>& faces);

    /// The numbers of the faces, in no particular order, whose box the ray from `point` toward the
    /// sun (against `light`, the way sunlight travels) may meet: every face whose box, widened by
    /// a margin far above the rounding of the exact test, the ray meets from `point` on. `out` is
    /// cleared first.
    void Candidates(const TADSGePoint3d& point, const double* light, std::vector<int>& out) const;

    /// The number of faces indexed.
    int Size() const { return static_cast<int>(boxes_.size()); }

private:
    struct Box {
        double lo[3], hi[3];
    };
    struct Node {
        Box box;
        int first = 0, count = 0;   // a leaf: order_[first .. first + count); else children first, first + 1
    };
    void build(int at, int first, int count, int depth);

    std::vector<Box> boxes_;     // per face number
    std::vector<int> faces_;     // the face number of each box
    std::vector<int> order_;     // box indexes, grouped by leaf
    std::vector<Node> nodes_;
    double scale_ = 0;           // the largest coordinate of the faces, in magnitude
};

}  // namespace insolar::core
