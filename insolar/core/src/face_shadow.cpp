// Shadows of 3D faces: the sun-ray test against faces, the cut of a face at a height, and the
// projection along the light onto a plane.
#include "insolar/core/face_shadow.h"

#include "nexcore/ge_helpers.h"
#include "nexcore/ge_poly.h"
#include "nexcore/kernel_globals.h"

#include <cmath>

namespace {
// Dot products within this of 0 count as "across the light" / "parallel".
constexpr double kDotTol = 1e-9;

double top_of(const QVGe3DFace& f) {
    return MaxOfDoubles(4, f.GetVertex(0).z, f.GetVertex(1).z, f.GetVertex(2).z, f.GetVertex(3).z);
}
}  // namespace

int IsPointShadedByFace(const TADSGePoint3d& point, const QVGe3DFace& face, const double* light) {
    const AcGeVector3d l(light[0], light[1], light[2]);
    if (point.z + VskGeLib::_DIST_SNAP > top_of(face)) return 0;
    AcGeVector3d n = face.GetNormal();
    if (n.dotProduct(l) > kDotTol) return 0;   // turned away from the sun
    TPlaneEquation plane;
    VskExport::GetPlaneEquation(face.GetVertex(0), n, plane);
    TADSGePoint3d at;
    if (!VskExport::LineIntersectWithPlaneB(point, l, plane, at)) return 0;
    if ((at - point).asVector().dotProduct(l) > kDotTol) return 0;   // met beyond the point
    // Seen along the light: the point against the face's outline in a plane across the light.
    AcGeMatrix3d m;
    m.setToIdentity();
    m.setToWorldToPlane(l);
    TADSGePoint3d seen = point;
    seen.TransformBy(m);
    seen.z = 0;   // the test is in plan; the kernel's boundary test measures in 3D
    QVGePoly3D poly(1);
    for (int k = 0; k < 4; ++k) poly.AppendNode(face.GetVertex(k), 0);
    poly.TransformBy(m);
    poly.SetElevation(0);
    poly.Compress(true);
    return PtInPoly2D(seen, poly) == 3 ? 1 : 0;
}

int IsPointShadedByFaces(const TADSGePoint3d& point, TDPtrList<QVGe3DFace>& faces, const double* light) {
    for (int i = 0; i < faces.Length(); ++i)
        if (faces[i] && IsPointShadedByFace(point, *faces[i], light)) return 1;
    return 0;
}

void CutFaceAtHeight(TDPtrList<QVGe3DFace>& target, const QVGe3DFace& face, double z0) {
    const double snap = VskGeLib::_DIST_SNAP;
    double zmax = top_of(face);
    double zmin = MinOfDoubles(4, face.GetVertex(0).z, face.GetVertex(1).z, face.GetVertex(2).z, face.GetVertex(3).z);
    if (std::fabs(zmax - z0) < snap || z0 > zmax) return;
    if (std::fabs(zmin - z0) < snap || z0 < zmin) {
        auto* copy = new QVGe3DFace(face);
        copy->SetFlag(0);
        target.Append(copy);
        return;
    }
    QVGePlane plane;
    plane.SetParaA(0);
    plane.SetParaB(0);
    plane.SetParaC(1);
    plane.SetParaD(-z0);
    TDPtrList<QVGe3DFace> above(/*own_items=*/1), below(/*own_items=*/1);
    face.SectByPlane(plane, above, below);
    for (int i = 0; i < above.Length(); ++i) above[i]->SetFlag(0);
    target.AppendList(above);
}

int MakeShadowProjectionMatrix(const double* plane, const double* direction, AcGeMatrix3d& matrix) {
    double dot = plane[0] * direction[0] + plane[1] * direction[1] + plane[2] * direction[2];
    if (std::fabs(dot) < kDotTol) return 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) matrix.entry[i][j] = (i == j ? 1.0 : 0.0) - direction[i] * plane[j] / dot;
    for (int j = 0; j < 4; ++j) matrix.entry[3][j] = j == 3 ? 1.0 : 0.0;
    return 1;
}
