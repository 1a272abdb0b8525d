#pragma once
// The drawing view of the headless host: one window of a fixed client size (kViewWidth x
// kViewHeight pixels), a child of the main frame, showing model space from above with square
// pixels. Its centre and height in drawing units are the system variables VIEWCTR and VIEWSIZE:
// opening a drawing fits its extents into the view, and a command that sets them pans and zooms.
// Pixels count from the view's top-left corner, y growing downwards.
#include "platform/host/gegeom.h"

class AcDbDatabase;
class CPoint;
class CWnd;

namespace platform::host {
/// Client size of the drawing view in pixels.
inline constexpr int kViewWidth = 1600, kViewHeight = 1000;
/// Place of the view in the main frame's client area (pixels).
inline constexpr int kViewLeft = 20, kViewTop = 40;

/// Sets VIEWCTR and VIEWSIZE so that the extents of `db`'s model space fill the view (rays left
/// out, being endless); a drawing with nothing of any size keeps the view's height and is
/// centred on what it has. Called when a drawing opens.
void fit_view_to_drawing(AcDbDatabase& db);
/// When VIEWCTR or VIEWSIZE no longer hold what fit_view_to_drawing last set (a command or a
/// script panned or zoomed), the corners of the view's window in drawing units, and true.
bool view_changed_since_fit(AcGePoint3d& lower_left, AcGePoint3d& upper_right);
/// Pixels of the view in one drawing unit (its height in pixels over VIEWSIZE).
double view_pixels_per_unit();
/// Sends the user to the drawing: the drawing view takes the keyboard focus and the mouse
/// cursor moves to the centre of its window (screen coordinates).
void focus_drawing_view();
}  // namespace platform::host

/// The drawing view (created with the main frame's first use).
CWnd* acedGetAcadDwgView();
/// The host's main frame (AfxGetMainWnd).
CWnd* acedGetAcadFrame();
/// The client pixel of the view at world point `pt` (rounded to the nearest pixel). Points outside
/// the view give pixels outside its client area, never clamped. false, changing nothing, when
/// `windnum` is not the current viewport ("CVPORT").
bool acedCoordFromWorldToPixel(int windnum, const AcGePoint3d& pt, CPoint& result);
/// The world point (z 0) that maps to client pixel `pt` of the view; false as above.
bool acedCoordFromPixelToWorld(int windnum, const CPoint& pt, AcGePoint3d& result);
