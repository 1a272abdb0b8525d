#pragma once
// What the commands that turn curves into slab buildings share: the drawing's unit scale, the
// upright test, the outline of a curve, the slab's orientation and the making of the slab.
#include "nexcore/ge_poly.h"

#include "platform/host/dbid.h"

class AcDbEntity;
class AcGeVector3d;
class TEntitySet;

namespace insolar::model {

/// 0.001 in a metre drawing, else 1: millimetre values times it are drawing units.
double unit_scale();

/// The least thickness (39) of an extruded curve that counts as a building: 10 mm in drawing units.
double min_building_thickness();

/// True when `normal` is +z within the host's global tolerance.
bool is_up(const AcGeVector3d& normal);

/// Turns `outline` so that its signed PathArea is not positive, as every slab building runs.
void orient_for_slab(QVGePoly2D& outline);

/// An outline that encloses nothing cannot be a building: fewer than two nodes (a circle has two,
/// joined by half arcs) or no area (a polyline drawn back and forth over itself).
bool encloses_area(const QVGePoly2D& outline);

/// The closed outline of a polyline or circle: straight from the entity (compressed, refused with
/// "\n发现自交的无效pline!" printed when it crosses itself), else through its circle; false to skip
/// the entity.
bool curve_outline(const AcDbEntity* entity, QVGePoly2D& outline);

/// Adds a new slab building of `outline` to the current space, on `layer` (null: the building layer
/// by name), with colour ByLayer when asked. With a `source`, the source's "_INSOLAR" data (building
/// name, group, attached window and floor) go with the new slab. The id, or null (the slab is freed).
AcDbObjectId add_slab(const QVGePoly2D& outline, double base, double height, AcDbObjectId layer,
                      bool by_layer_colour, const TEntitySet* source = nullptr);

/// Copies the "_INSOLAR" extended data of `from` onto the entity `to`; nothing when `from` has none.
void copy_sun_xdata(const TEntitySet& from, AcDbObjectId to);

}  // namespace insolar::model
