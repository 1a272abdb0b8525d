#pragma once
// What a planar face needs of its polygon: the unit normal, whether its corners lie in one plane,
// and the polygon carried into that plane, where its area is measured.
#include "nexcore/ge_face.h"

/// The polygon's normal by Newell's method: with `normalize` a unit vector (zero for a degenerate
/// polygon), else twice the polygon's vector area.
AcGeVector3d FaceNormal(const QVGePFace3D& face, bool normalize);
/// Whether every corner lies within `tolerance` (at least VskGeLib::g_distZero, and 1e-9 of the
/// polygon's size) of the plane through its centre with its normal. False for fewer than three
/// corners or no normal.
bool IsPlanear(const QVGePFace3D& face, double tolerance = 0);
/// The corners in the polygon's own plane: x and y along the plane, z the height above it (0 for a
/// planar polygon), as a closed outline. Empty for a polygon without normal.
void WcsToPlane(const QVGePFace3D& face, QVGePoly2D& out);
