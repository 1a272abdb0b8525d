#pragma once
// Sunlight extended data under the application "_INSOLAR": name/value pairs on result entities,
// the building name and group of building-model objects, and the object information that the
// hover query shows for any object.
//
// Layouts (group code, value):
//   result entity:        1001 "_INSOLAR", then 1000 name, 1000 value for each pair
//   building-model object: 1001 "_INSOLAR", 1000 building name, 1000 building group, further items
#include "nexcore/drawing.h"
#include "nexcore/selection.h"
#include "nexcore/tdptrlist.h"
#include "nexcore/wcstring.h"

class AcDbObject;
class QVGe3DFace;
class QVGePoly2D;
class TADSGePoint3d;

/// The registered application of every sunlight datum.
inline constexpr const wchar_t* kSunXDataApp = L"_INSOLAR";

/// Replaces the object's "_INSOLAR" data with the pairs of `units`, in list order. The object must
/// be open for write. An empty list leaves the object untouched and registers nothing.
void WriteObjInfoUnits(AcDbObject& object, TDPtrList<TObjInfoUnit>& units);

/// Copies the building name and group of a building-model object into `name` and `group`; each
/// stays as it was when the data lack it (or the entity cannot be opened). Consumes `entity`.
void ReadSunlightXData(TEntitySet entity, TWCString& name, TWCString& group);

/// Appends the displayable pairs of `object` to `units`: the floor, window and household numbers
/// of a window or point reference ("层号", "窗号", "分户号"), then for building-model objects
/// "建筑名" and "建筑分组" (empty when missing), then every (1000 name, 1000 value) pair of its
/// "_INSOLAR" data. Items that are not 1000 texts are passed over.
void CollectObjInfoUnits(AcDbObject& object, TDPtrList<TObjInfoUnit>& units);

/// Collects the objects of the whole drawing whose building name (the first "_INSOLAR" text) is
/// `name` (any letter case): outlines of extruded buildings go to `outlines` with one
/// (elevation, height, 0) point each in `pairs`, faces of every other object to `faces`.
/// 1 when the drawing could be searched, else 0.
int CollectNamedModel(const wchar_t* name, TDPtrList<QVGe3DFace>& faces, TDPtrList<QVGePoly2D>& outlines,
                      TDPtrList<TADSGePoint3d>& pairs);
