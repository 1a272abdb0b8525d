#pragma once
// Zooming the drawing view by its corners: the view is the host's VIEWCTR (centre) and VIEWSIZE
// (height in drawing units) over a window of a fixed aspect. Commands save the corners, zoom to
// what they show the user, and zoom back.
#include "platform/host/gegeom.h"

namespace VskExport {
/// The lower-left and upper-right corners (world, z 0) of what the drawing view shows now.
void GetScreenCorner(AcGePoint3d& lower_left, AcGePoint3d& upper_right);
/// Centres the view on the box of the two corners (in either order) and makes it just large
/// enough to show the box whole. A box without extent only pans. Corners that GetScreenCorner
/// handed out give back the exact view they were read from, so a zoom away and back leaves
/// VIEWCTR and VIEWSIZE bit for bit as they were. RTNORM; RTERROR (the view unchanged) for a
/// corner that is not finite or when the host refuses the values.
int ArxZoom(const AcGePoint3d& lower_left, const AcGePoint3d& upper_right);
}  // namespace VskExport
