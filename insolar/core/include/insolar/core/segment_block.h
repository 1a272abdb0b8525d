#pragma once
// Obstruction of a bounded segment, for light that travels between two points of the model (a
// reflection from a glass face to a point) rather than from a point to the sun: the extruded
// building and the face obstruction as items of the model's test.
#include "nexcore/ge_face.h"

class TSunBuilding;
class TShadowSource;

/// Whether the open segment `from` .. `to` passes through the inside of the building (its outline
/// extruded from the elevation by the height). Running along a side, the top or the bottom, or
/// ending on them, is not passing through. False for a building without outline or height.
bool SegmentCrossesBuilding(const TADSGePoint3d& from, const TADSGePoint3d& to, TSunBuilding& building);
/// Whether the segment `from` .. `to` meets one of the obstruction's faces (inside or on an edge)
/// strictly between its ends (more than VskGeLib::_DIST_SNAP from either). A face counts from both
/// sides; a face in the segment's own line of sight (parallel to it) does not block.
bool SegmentCrossesFaces(const TADSGePoint3d& from, const TADSGePoint3d& to, const TShadowSource& source);
/// Whether the segment `from` .. `to` may meet the box `min` .. `max` (closed; never false when it
/// does).
bool SegmentMeetsBox(const TADSGePoint3d& from, const TADSGePoint3d& to, const TADSGePoint3d& min,
                     const TADSGePoint3d& max);
