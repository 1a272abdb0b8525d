// Light objects: the ray's point test and its nearest and farthest hits on faces.
#include "insolar/core/light.h"

#include "nexcore/ge_curve.h"
#include "nexcore/ge_face.h"

namespace {

double dot(const TADSGePoint3d& a, const TADSGePoint3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

/// How far off the ray's line a point may lie (length of the cross product of unit vectors).
constexpr double kOffLine = 1e-6;
/// How far behind along the direction a point counts as behind, for the point test ...
constexpr double kBehindPoint = 1e-6;
/// ... and for face hits.
constexpr double kBehindHit = 1e-9;

}  // namespace

bool TLightLine::GetReflectionPoint(TADSGePoint3d& point) const {
    if (m_children.Length() == 0) return false;
    const auto* first = dynamic_cast<const TLightLine*>(&m_children[0]);
    if (!first) return false;
    point = first->GetOrigin();
    return true;
}

bool TLightLine::IsSegmentClear(const TADSGePoint3d& point) const {
    const TADSGePoint3d& d = *this;
    TADSGePoint3d v = point - m_origin;
    v.Normalize();
    if (CrossProduct(v, d).asVector().length() > kOffLine) return false;
    if (Is(kOneSided) && dot(v, d) < -kBehindPoint) return false;
    TADSGePoint3d end;
    if (GetReflectionPoint(end)) {
        TADSGePoint3d w = point - end;
        w.Normalize();
        if (dot(w, d) > kBehindPoint) return false;
    }
    return true;
}

void TLightLine::ReflectOnFaces(TDPtrList<QVGePFace3D>&, int) { m_children.Reset(); }

bool TLightLine::IntersectFaces(const TDPtrList<QVGePFace3D>& faces, TADSGePoint3d& nearest, TADSGePoint3d& farthest) const {
    const TADSGePoint3d& d = *this;
    const QVGeLine line(m_origin, m_origin + d);
    bool found = false;
    for (int i = 0; i < faces.Length(); ++i) {
        TADSGePoint3d hit;
        if (!faces[i].Intersect(line, hit)) continue;
        // A zero difference (a hit at the origin, or on the current nearest or farthest point)
        // normalises to zero: its dot product is 0, so it counts as lying there.
        TADSGePoint3d v = hit - m_origin;
        if (dot(v.Normalize(), d) < -kBehindHit) continue;
        if (!found) {
            nearest = farthest = hit;
        } else {
            TADSGePoint3d w = farthest - hit;
            if (dot(w.Normalize(), d) < -kBehindHit) farthest = hit;
            w = hit - nearest;
            if (dot(w.Normalize(), d) < -kBehindHit) nearest = hit;
        }
        found = true;
    }
    return found;
}
