#pragma once
// Keeps a window's test point out of the building the window stands on. A window laid as a chord
// across a curved wall has its centre inside the building, and a test point a few millimetres in
// front of that centre would be blocked by the wall it belongs to.
#include "nexcore/ge_point.h"
#include "nexcore/tdptrlist.h"

#include <vector>

class QVGePoly2D;
class TSunBuilding;
class TWinSunlightInfo;

namespace insolar::core {

/// True when `point` lies inside the closed outline `outline` (plan; arcs exact, an outline of two
/// nodes joined by two arcs, as a circle is, included). An arc's chord is no side: a point on it is
/// decided by the arcs alone. A point on the outline itself may count either way. False for an
/// open outline or one of fewer than two nodes. Outlines of straight sides answer as the plain
/// even-odd test of their sides, bit for bit.
bool IsInsideOutline(const QVGePoly2D& outline, const TADSGePoint3d& point);

/// The test point `test` of `window` (the point `offset` in front of its centre), moved out of the
/// building the window stands on: when it lies inside the outline of a building of `buildings`
/// that also holds the point `offset` behind the centre and whose height spans the window's sill,
/// it moves along the window's facing to where that outline is left, plus `offset`. Any other
/// point (on a straight wall the test point is already outside) is returned unchanged, bit for bit.
TADSGePoint3d ClearOfOwnBuilding(const TWinSunlightInfo& window, const TADSGePoint3d& test,
                                 const TDPtrList<TSunBuilding>& buildings, double offset);
/// The same over `buildings` in their order: a model's buildings, or those of them that may hold
/// the plan position of `test` (TSunBuildingEx::BuildingsAt), which gives the same point.
TADSGePoint3d ClearOfOwnBuilding(const TWinSunlightInfo& window, const TADSGePoint3d& test,
                                 const std::vector<const TSunBuilding*>& buildings, double offset);

}  // namespace insolar::core
