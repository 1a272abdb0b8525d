#pragma once
// Selection filters that say which drawing objects belong to the building model: extruded
// buildings, balconies, roofs, terrain, 3D faces and meshes, dormers and the sunlight window and
// point blocks. Each builder returns a new result-buffer chain that the caller frees (wrap it in
// a TRBList).
#include "nexcore/resbuf_lists.h"
#include "nexcore/tdptrlist.h"

/// The building-model filter: (-4 "<OR") of eleven (-4 "<AND") groups (-4 "OR>"):
///  1 VSK_SLAB on the building, balcony and roof layers;
///  2 closed (70 = 1) POLYLINE and LWPOLYLINE there, thicker (39) than 10 mm;
///  3 CIRCLE there, thicker than 10 mm;
///  4 VSK_BALCONY on the balcony and roof layers;
///  5 the roof entities, 3DSOLID and VSK_LANDFORM on the roof layer;
///  6 polyface meshes (POLYLINE, 70 = 64) on "3D_*" layers and the roof layer;
///  7 3DSOLID and VSK_LANDFORM on the ground layer;  8 polyface meshes on the ground layer;
///  9 3DFACE on "3D_*" layers;  10 VSK_DORMER anywhere;
/// 11 INSERT of "_SUNWD" or "_SUNPT" on the sunlight-window layer.
/// 10 mm is 0.01 in a metre drawing. Flags must equal their value (a closed polyline with
/// linetype generation, 70 = 129, is not taken).
resbuf* BuildSunModelFilter();

/// Appends twelve plain filters (no logical operators, no thickness tests), one per kind, to
/// `filters`, which owns them: VSK_SLAB, closed POLYLINE, closed LWPOLYLINE and CIRCLE on the
/// building, balcony and roof layers; VSK_BALCONY on the balcony and roof layers; the roof
/// entities on the roof layer; 3DSOLID and VSK_LANDFORM each on the roof and ground layers;
/// polyface meshes on "3D_*", roof and ground layers; 3DFACE on "3D_*"; VSK_DORMER; the window
/// and point blocks on the sunlight-window layer.
void BuildSunModelFilterList(TDPtrList<TRBList>& filters);

/// Obstacle faces of the 3D simulation: polyface meshes and 3DFACE on "3D_*" layers, VSK_DORMER.
resbuf* BuildObstacleFaceFilter();

/// Terrain: 3DSOLID and VSK_LANDFORM, and polyface meshes, on the ground layer.
resbuf* BuildGroundFilter();

/// Model objects that carry "_INSOLAR" extended data: the groups of BuildSunModelFilter inside
/// (-4 "<AND") (1001 "_INSOLAR") ... (-4 "AND>").
resbuf* BuildSunGroupFilter();
