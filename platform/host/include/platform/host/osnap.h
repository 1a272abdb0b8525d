#pragma once
// Nearest-point object snaps (AcDb::kOsModeNear). The headless view looks down the world Z axis,
// so "nearest" is measured in XY; the snap point keeps the height of the curve at that place.
//   lines, rays, arcs, circles    the nearest point of the curve (a ray from its base point on)
//   polylines (light and 2D/3D)   the nearest point of any segment, arcs of bulges included
//   texts                         the alignment point (the insertion point when left-aligned)
//   inserts, points, mtexts       the insertion point
// Entities of plug-ins answer through the hook their library installs.
#include "platform/host/dbmain.h"

namespace platform::host {

/// The point of segment `a`-`b` nearest `pick` in XY; `a` for a segment without length in XY.
AcGePoint3d nearest_on_segment(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& pick);
/// The point of the arc about `center` (radius `radius`, from angle `start` sweeping `sweep`
/// radians, negative clockwise) in the plane of `normal` nearest `pick` seen along that normal.
/// A sweep of 2 pi or more is the whole circle.
AcGePoint3d nearest_on_arc(const AcGePoint3d& center, double radius, double start, double sweep, const AcGePoint3d& pick,
                           const AcGeVector3d& normal = AcGeVector3d::kZAxis);
/// The point of the bulged segment `p0`-`p1` (bulge as in polylines) nearest `pick`; both ends
/// lie in the plane of `normal`.
AcGePoint3d nearest_on_bulge(const AcGePoint3d& p0, const AcGePoint3d& p1, double bulge, const AcGePoint3d& pick,
                             const AcGeVector3d& normal = AcGeVector3d::kZAxis);

/// Answers the snap points of entities the host does not know (a kernel's custom entities);
/// true when it took the entity, having appended its points.
using OsnapHook = bool (*)(const AcDbEntity& entity, AcDb::OsnapMode mode, const AcGePoint3d& pick,
                           const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints);
/// Installs `hook` (null removes it); one hook serves the process.
void set_osnap_hook(OsnapHook hook);

}  // namespace platform::host
