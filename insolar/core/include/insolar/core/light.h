#pragma once
// Light objects: a light source or image point with the lights that arise from it when it is
// reflected (TLight), and a ray from an origin along a direction (TLightLine) that finds its nearest
// and farthest hits on obstruction faces; with the vector helpers they share with the simulation.
#include <cstdint>

#include "nexcore/ge_point.h"
#include "nexcore/tdptrlist.h"
#include "nexcore/text_utils.h"

class QVGePFace3D;

/// The cross product a × b = (a.y·b.z − a.z·b.y, a.z·b.x − a.x·b.z, a.x·b.y − a.y·b.x) as a new
/// point; zero for parallel vectors.
inline TADSGePoint3d CrossProduct(const TADSGePoint3d& a, const TADSGePoint3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// A light: a point with a flag word and the child lights (images or rays) it owns.
class TLight : public TWFlag, public TADSGePoint3d {
public:
    /// Flags: a one-sided ray (nothing behind its origin is on it); closed (reflection builds no
    /// children).
    enum : std::uint32_t { kOneSided = 1, kClosed = 2 };

    TLight() : TLight(TADSGePoint3d(0, 0, 0)) {}
    explicit TLight(const TADSGePoint3d& point) : TWFlag(0), TADSGePoint3d(point) {}
    TLight(const TLight&) = delete;
    TLight& operator=(const TLight&) = delete;
    /// Deletes the children.
    virtual ~TLight() = default;

    /// Whether light of this object reaches `point`.
    virtual bool IsSegmentClear(const TADSGePoint3d& point) const = 0;
    /// Rebuilds the children by reflecting this light on `faces`; `extra` is not read.
    virtual void ReflectOnFaces(TDPtrList<QVGePFace3D>& faces, int extra = 0) = 0;

    TDPtrList<TLight>& GetChildren() { return m_children; }
    const TDPtrList<TLight>& GetChildren() const { return m_children; }

    void* Reserved = nullptr;   // kept zero

protected:
    TDPtrList<TLight> m_children{/*own_items=*/1};
};

/// A ray: the light's point is its direction (a unit vector toward the sun where it is used), and
/// it starts at an origin. Its children are the rays reflected from it; the first starts where
/// this ray ends.
class TLightLine : public TLight {
public:
    TLightLine(const TADSGePoint3d& direction, const TADSGePoint3d& origin) : TLight(direction), m_origin(origin) {}

    TADSGePoint3d GetOrigin() const { return m_origin; }
    /// The origin of the first child: false, leaving `point`, for a ray without children.
    bool GetReflectionPoint(TADSGePoint3d& point) const;
    /// Whether `point` lies on the ray: on its line (within 1e-6 of the direction), not behind the
    /// origin when the ray is one-sided, and not beyond the reflection point.
    bool IsSegmentClear(const TADSGePoint3d& point) const override;
    /// Empties the children and builds none.
    void ReflectOnFaces(TDPtrList<QVGePFace3D>& faces, int extra = 0) override;
    /// The nearest and farthest hits of the ray on `faces`, compared along the direction; hits
    /// behind the origin are ignored, a hit at the origin counts. False, leaving both outputs,
    /// when nothing is hit.
    bool IntersectFaces(const TDPtrList<QVGePFace3D>& faces, TADSGePoint3d& nearest, TADSGePoint3d& farthest) const;

private:
    TADSGePoint3d m_origin;
};
