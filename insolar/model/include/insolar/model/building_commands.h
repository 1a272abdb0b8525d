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
