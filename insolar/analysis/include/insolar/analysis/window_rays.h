#pragma once
// TWinSunRay: the sun rays that bound the effective sunlit periods of one window at a time.
#include "platform/mfc/afx.h"

namespace insolar::analysis {

/// "%d度%d分" of an angle in radians: whole degrees toward zero (within 1e-6 of a whole number
/// counts as it), then the remaining minutes unsigned and rounded half away from zero (60 of them
/// carry into the degrees); "-0度%d分" for a negative angle above -1 degree.
CString SunAngleText(double radians);

}  // namespace insolar::analysis

void TWinSunRay();
