#pragma once
// Zooming the drawing view by its corners: the view is the host's VIEWCTR (centre) and VIEWSIZE
// (height in drawing units) over a window of a fixed aspect. Commands save the corners, zoom to
// what they show the user, and zoom back.
#include "platform/host/gegeom.h"

class TPickEntSet;

namespace VskExport {
/// The lower-left and upper-right corners (world, z 0) of what the drawing view shows now.
void GetScreenCorner(AcGePoint3d& lower_left, AcGePoint3d& upper_right);
/// Centres the view on the box of the two corners (in either order) and makes it just large
/// enough to show the box whole. A box without extent only pans. Corners that GetScreenCorner
/// handed out give back the exact view they were read from, so a zoom away and back leaves
/// VIEWCTR and VIEWSIZE bit for bit as they were. RTNORM; RTERROR (the view unchanged) for a
/// corner that is not finite or when the host refuses the values.
int ArxZoom(const AcGePoint3d& lower_left, const AcGePoint3d& upper_right);
/// `pixels` of the drawing view in drawing units at the present zoom (VIEWSIZE over the view's
/// height in pixels); 0 for a view that cannot be read.
double PixelToWcs(double pixels);
/// Shows (`visible` true) or hides every entity of `set` that can be opened for write; the number
/// changed.
int MakeVisible(TPickEntSet& set, bool visible);
}  // namespace VskExport
