#pragma once
// Command-line input of a plan region (a rectangle by two corners or a polygon point by point)
// and of one distance with its current value as the default.
#include "nexcore/ge_poly.h"

/// Asks for a closed plan region. It starts in rectangle mode ("P" switches to polygon mode, "R"
/// back): two corners give a rectangle. In polygon mode each point extends the outline, "U"
/// takes the last point back, and Enter (or a point back on the first one followed by Enter)
/// closes it. Points closer than VskGeLib::_DIST_SNAP to the previous one are ignored.
/// Returns RTNORM with `result` the closed outline in WCS (a polygon's nodes run from the last
/// point entered to the first, all straight); RTCAN when cancelled; RTERROR when a polygon is
/// closed with fewer than three points; any other status of the first prompt (RTNONE: the user
/// left) or of the second corner unchanged. `result` is written only on RTNORM.
int InputPolygon(QVGePoly2D& result);

/// Prints `prompt` followed by "<" the current value (with the drawing's LUPREC decimals) ">:"
/// and reads a distance. Returns the host's status; `value` changes only on RTNORM.
int GetDistanceInput(const wchar_t* prompt, double* value);
