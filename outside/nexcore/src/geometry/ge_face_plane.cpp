// Planarity, normal and in-plane outline of a polygon face.
#include "nexcore/ge_face_plane.h"

#include "nexcore/kernel_globals.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kRelativeTol = 1e-9;
}  // namespace

// Newell's method: each edge adds its cross terms, with the last vertex wrapping to the first, so
// the sum points along the face normal by the outline's winding and is twice its projected area
// long.
AcGeVector3d FaceNormal(const QVGePFace3D& face, bool normalize) {
    AcGeVector3d n;
    const int count = face.VertexCount();
    for (int i = 0; i < count; ++i) {
        const TADSGePoint3d &a = face.GetVertex(i), &b = face.GetVertex((i + 1) % count);
        n += AcGeVector3d((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    if (!normalize) return n;
    const double len = n.length();
    // A zero-length sum (collinear or coincident vertices) returns the default vector rather than
    // dividing by zero.
    return len > 0 ? n / len : AcGeVector3d();
}

bool IsPlanear(const QVGePFace3D& face, double tolerance) {
    const int count = face.VertexCount();
    if (count < 3) return false;
    const AcGeVector3d n = FaceNormal(face, true);
    if (n.isZeroLength()) return false;
    TADSGePoint3d lo, hi, centre(0, 0, 0);
    face.GetExtend(lo, hi);
    for (int i = 0; i < count; ++i) centre += face.GetVertex(i);
    centre /= count;
    const double size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    // The largest of three limits applies; with kRelativeTol a face 1000 units across allows 1e-6.
    const double tol = std::max({tolerance, VskGeLib::g_distZero, kRelativeTol * size});
    for (int i = 0; i < count; ++i) {
        const TADSGePoint3d& p = face.GetVertex(i);
        // Distance of each vertex from the plane through the vertices' mean, along the unit
        // normal.
        if (std::fabs((p.x - centre.x) * n.x + (p.y - centre.y) * n.y + (p.z - centre.z) * n.z) > tol) return false;
    }
    return true;
}

void WcsToPlane(const QVGePFace3D& face, QVGePoly2D& out) {
    out.Reset();
    out.SetFlag(1);
    const AcGeVector3d n = FaceNormal(face, true);
    // A degenerate face leaves the outline reset and without nodes.
    if (n.isZeroLength()) return;
    AcGeMatrix3d m;
    m.setToWorldToPlane(n);
    for (int i = 0; i < face.VertexCount(); ++i) {
        TADSGePoint3d p = face.GetVertex(i);
        p.TransformBy(m);
        // Each node is added with arc value 0.
        out.AppendNode(p, 0);
    }
}
