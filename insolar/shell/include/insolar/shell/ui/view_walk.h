#pragma once
// Walking a camera through a model view with the mouse and the arrow keys, shared by the 3D views
// of the simulation and of the sun scene. A camera is its eye, the target it looks at and the
// scene's up axis; each move changes eye and target in place.
#include "nexcore/ge_point.h"
#include "platform/host/gegeom.h"
#include "platform/win/win_types.h"

/// Direction in plan of the line from `from` to `to` (radians); 0 when they are closer in plan
/// than VskGeLib::_DIST_SNAP.
double PlanAngle(TADSGePoint3d from, TADSGePoint3d to);
/// Elevation of the line from `from` to `to` (radians, up positive); 0 for coincident points,
/// ±π/2 for a vertical line.
double ElevationAngle(TADSGePoint3d from, TADSGePoint3d to);

namespace view_walk {

inline constexpr double kWheelStep = 10;       // scene units per wheel message
inline constexpr int kDragThreshold = 10;      // pixels before a drag applies
inline constexpr double kPanPerPixel = 0.25;   // scene units

/// One wheel message: eye and target move `kWheelStep` along the view direction, forward for a
/// positive `delta`.
void Wheel(TADSGePoint3d& eye, TADSGePoint3d& target, short delta);
/// A middle-button drag of (`dx`, `dy`) pixels, `dx` to the left and `dy` downwards: eye and target
/// shift in the view plane, sideways and along the screen's up.
void Pan(TADSGePoint3d& eye, TADSGePoint3d& target, const AcGeVector3d& up, double dx, double dy);
/// A left-button drag: the view direction tilts by `pitch` about the screen's right axis, then
/// turns by `yaw` about the tilted up axis; the eye stays. False, with nothing moved, when the
/// view runs along the up axis.
bool Turn(TADSGePoint3d& eye, TADSGePoint3d& target, const AcGeVector3d& up, double pitch, double yaw);
/// An arrow key pressed `repeat` times: left and right step sideways (Shift turns by the walking
/// angle, Ctrl by a right angle), up and down step forward and back (Ctrl raises and lowers,
/// Shift tilts, stopping short of straight up or down). Steps are the walking settings.
void Key(TADSGePoint3d& eye, TADSGePoint3d& target, UINT key, UINT repeat, bool shift, bool ctrl);

}  // namespace view_walk
