#pragma once
// Commands that turn plain curves into the analysis's slab buildings: a closed outline on the
// building layer extruded from its base elevation by its height (both in drawing units).

/// Selects closed polylines, circles and slab buildings (pick-first honoured), asks one height and
/// one base elevation for all of them and makes each curve a slab building on the building layer
/// (the curve is erased), or, with config.ini's extruded-curve option, gives the curve that
/// elevation and thickness instead; slab buildings only get the new base, height and layer. The
/// height is remembered (in millimetres) for the next run while the plug-in is loaded. A model
/// farther than 2e7 drawing units from the origin, a cancelled selection or prompt change nothing.
void TPoly2Build();

/// Selects closed polylines and circles that carry their own thickness and elevation and makes
/// each one a slab building of that height and base (a curve without thickness takes its
/// elevation as its height at base 0), then reports how many were converted and how many failed.
void TConvertBuild();

/// Labels, at each point the user picks, the largest top elevation (the default), height or base
/// elevation, in metres ("%.3f"), of the buildings whose outline holds the point: slabs, and closed
/// polylines and circles thicker than 10 mm, on the building, balcony and roof layers. S opens the
/// label options; the mode is kept while the plug-in is loaded. A point outside every building
/// labels nothing; Enter ends. Without any building it says "\n请先绘制建筑模型!".
void TBudTopElev();

/// Makes slab buildings of the selected closed polylines and circles on the building layer that
/// are thicker than 10 mm, with their own elevation and thickness and "_INSOLAR" data; each source
/// is erased once its slab is in. Curves extruded along anything but +z, or crossing themselves,
/// are reported and left; the others are still converted.
void TPoly2Slab();

/// Turns the selected slab buildings on the building layer (thicker than 10 mm) back into closed
/// lightweight polylines with the same outline, elevation, thickness, layer and "_INSOLAR" data.
/// Each slab is erased only once its polyline is in the drawing.
void TSlab2Poly();

/// Puts the selected 3D models (slabs, extruded curves, balconies, roofs, landforms, solids,
/// polyface meshes; pick-first honoured) on the roof layer, where the analyses take them as
/// obstructions.
void TMakeRoof();

/// Puts the selected solids, landforms and polyface meshes on the ground layer, which the surface
/// analysis reads as the ground.
void TMakeGround();

/// Builds the analysis model of a building from the floor plans of a project file (.qpf) or a
/// floor table (.dbf): per floor a slab from the outer face of its walls, sunlight windows from its
/// openings, and copies of its roofs and balconies, as the options dialog chooses; runs of
/// identical floors are stacked. The user then drags the model into place (a cancelled drag, or a
/// plan that cannot be found or read, leaves the drawing as it was). Plans named NAME.dwg are read
/// from NAME.dxf beside them.
void TFloor2Build();
