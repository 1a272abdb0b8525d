// Directions of the current UCS in the world system.
#include "insolar/shell/ucs_angle.h"

#include "nexcore/ge_point.h"
#include "platform/host/gegeom.h"

#include <cmath>

double AngleOfUnitVector(double angle) {
    const TADSGePoint3d direction = UcsToWcs(TADSGePoint3d(std::cos(angle), std::sin(angle), 0.0), /*displacement=*/1);
    const TADSGePoint3d origin(0.0, 0.0, 0.0);
    return acutAngle(origin, direction);
}
