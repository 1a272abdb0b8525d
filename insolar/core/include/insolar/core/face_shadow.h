#pragma once
// Shadows of 3D faces, the parts of a model that are not prisms: whether a face hides the sun from
// a point, the part of a face above a test plane, and the projection along the light onto a plane.
#include "nexcore/ge_face.h"
#include "nexcore/ge_point.h"
#include "nexcore/tdptrlist.h"
#include "platform/host/gegeom.h"

/// 1 when some face of `faces` strictly covers `point` as seen along `light` (the way sunlight
/// travels) and lies between the point and the sun; else 0. Faces are one-sided: a face whose normal
/// points along the light by more than 1e-9 is passed over, as is a face whose highest corner is
/// not at least VskGeLib::_DIST_SNAP above the point. A point on the projected edge of a face is not
/// covered by it. The list is read by index (its cursor moves).
int IsPointShadedByFaces(const TADSGePoint3d& point, TDPtrList<QVGe3DFace>& faces, const double* light);

/// IsPointShadedByFaces for the one face `face`.
int IsPointShadedByFace(const TADSGePoint3d& point, const QVGe3DFace& face, const double* light);

/// Appends to `target` the part of `face` that lies above the plane z = z0: nothing when the face
/// lies at or below it (its top within VskGeLib::_DIST_SNAP of the plane counts as below), a copy of
/// the whole face when its bottom is at or above it, else the pieces of the face cut by the plane.
/// Appended faces are new, have flags 0 and belong to `target`.
void CutFaceAtHeight(TDPtrList<QVGe3DFace>& target, const QVGe3DFace& face, double z0);

/// The matrix that moves every point along `direction` onto the plane
/// plane[0]·x + plane[1]·y + plane[2]·z + plane[3] = 0: Q -> Q - v (p·Q + d) / (p·v).
/// Returns 1 with `matrix` filled; 0 with `matrix` untouched when the direction runs parallel to the
/// plane (|p·v| < 1e-9).
int MakeShadowProjectionMatrix(const double* plane, const double* direction, AcGeMatrix3d& matrix);
