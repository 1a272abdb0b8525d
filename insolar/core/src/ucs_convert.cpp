// World to object and user coordinate conversions through the host's acedTrans.
#include "insolar/core/ucs_convert.h"

#include "platform/host/aced.h"
#include "platform/host/resbuf.h"

#include <cmath>

// Converts a world point into the object coordinate system whose extrusion direction is `normal`.
// acedTrans reads a 3D-point result buffer as that direction. A nonzero `displacement` converts a
// vector rather than a position. If the call fails, a default-constructed point comes back.
TADSGePoint3d WcsToOcs(TADSGePoint3d point, TADSGePoint3d normal, int displacement) {
    resbuf from{};
    from.restype = RTSHORT;
    from.resval.rint = 0;   // the world system
    resbuf to{};
    to.restype = RT3DPOINT;
    to.resval.rpoint[0] = normal.x;
    to.resval.rpoint[1] = normal.y;
    to.resval.rpoint[2] = normal.z;
    TADSGePoint3d out;
    if (acedTrans(point, &from, &to, displacement, out) != RTNORM) return TADSGePoint3d();
    return out;
}

// The unit direction at `angle` is converted as a displacement, so the UCS origin does not shift
// it. acutAngle then measures that direction's angle from `origin`.
double WcsAngleToUcs(double angle) {
    TADSGePoint3d direction = WcsToUcs(TADSGePoint3d(std::cos(angle), std::sin(angle), 0), /*displacement=*/1);
    TADSGePoint3d origin;
    return acutAngle(origin, direction);
}
