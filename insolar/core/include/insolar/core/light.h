#pragma once
// Light objects: a light source or image point with a flag word and the tree of child lights its
// reflections make, the base of the ray objects and of the light sets of the reflection analyses;
// and the vector helpers of the light objects and the shadow simulation, on kernel points taken
// as vectors.
#include "nexcore/ge_face.h"
#include "nexcore/ge_point.h"
#include "nexcore/tdptrlist.h"
#include "nexcore/text_utils.h"

/// A light: its point (a position, or a direction for a ray), a flag word and the children that
/// reflecting it on faces makes, owned by it. Derived lights say what reaches a point and how
/// they reflect.
class TLight : public TWFlag, public TADSGePoint3d {
public:
    /// Flag bits: 1 a one-sided ray (a point behind its origin is not on it); 2 closed (reflecting
    /// clears the children and builds none).
    static constexpr std::uint32_t kOneSided = 1;
    static constexpr std::uint32_t kClosed = 2;

    /// Point (0, 0, 0), flags 0, no children.
    TLight() = default;
    /// `point` copied, flags 0, no children.
    explicit TLight(const TADSGePoint3d& point) : TADSGePoint3d(point) {}
    /// Deletes the children (and theirs in turn).
    virtual ~TLight() = default;
    TLight(const TLight&) = delete;
    TLight& operator=(const TLight&) = delete;

    /// Whether light of this object reaches `point`.
    virtual bool IsSegmentClear(const TADSGePoint3d& point) = 0;
    /// Rebuilds the children by reflecting this light on `faces`.
    virtual void ReflectOnFaces(TDPtrList<QVGePFace3D>& faces) = 0;

    void* Reserved = nullptr;    // kept zero
    TDPtrList<TLight> Children{1};
};

/// The cross product a × b = (a.y·b.z − a.z·b.y, a.z·b.x − a.x·b.z, a.x·b.y − a.y·b.x) as a new
/// point; zero for parallel vectors.
inline TADSGePoint3d CrossProduct(const TADSGePoint3d& a, const TADSGePoint3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
