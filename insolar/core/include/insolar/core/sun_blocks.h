#pragma once
// Sunlight windows and analysis points in the drawing: references of the blocks "_SUNWD" and
// "_SUNPT" on the sunlight-window layer, inserted through the host's INSERT command (which finds
// the block in the drawing or loads "_SUNWD.dxf" / "_SUNPT.dxf" from the support path), and the
// layout of their two number texts on the window text layer.
//
// A window reference: insertion point = one end of the sill line, rotation = the sill direction
// (the window faces rotation - 90 degrees), X scale = width, Y scale = window thickness, Z scale =
// height; attributes "floor-window" then "window".
#include "nexcore/ge_point.h"
#include "nexcore/selection.h"

struct resbuf;

/// Inserts one "_SUNWD" reference at `insertionPoint` (WCS) with `rotation` (radians, WCS),
/// width `scale.x` and height `scale.z` (`scale.y` is not used: the thickness is the configured
/// window thickness), with the attributes "floorNo-windowNo" and windowNo. OSMODE, CMDECHO, ATTREQ
/// and CLAYER are held for the insertion and given back afterwards, also when it fails. The
/// host's status of the command: RTNORM when the reference was made (it is then the last entity).
int InsertSunWindowBlock(TADSGePoint3d insertionPoint, double rotation, TADSGePoint3d scale, int floorNo,
                         int windowNo);

/// The same for one "_SUNPT" reference at `point`: X and Y scale the window thickness, Z scale 1.
int InsertSunPointBlock(TADSGePoint3d point, double rotation, int floorNo, int windowNo);

/// Lays out the two attributes of a "_SUNWD" reference on the layer "<window layer>_TEXT": the
/// first upright in the window's plane at its middle, 0.6 of the window height high; the second
/// lying 2 print-scale units in front of it, 2.5 print-scale units high. With `xdata` the
/// reference's extended data are then replaced by that list (the caller keeps it); without, the
/// reference is regenerated. A reference whose next entity is no attribute is left unchanged.
void MoveWindowAttribsToTextLayer(TEntitySet insert, resbuf* xdata);

/// The same for a "_SUNPT" reference: the first text beside the point, 0.6 print-scale units
/// high, the second 1.5 print-scale units in front, 1 print-scale unit high.
void MovePointAttribsToTextLayer(TEntitySet insert, resbuf* xdata);

/// The name of the window text layer: "%s_TEXT" of the sunlight-window layer.
TWCString SunWindowTextLayer();
