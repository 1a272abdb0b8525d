#pragma once
// Coordinate conversions used when sunlight window blocks and their texts are placed: world to
// an entity's object system, and world angles to the current user system.
#include "nexcore/ge_point.h"

/// `point` (a vector when `displacement` is non-zero) from the world system to the object system
/// whose extrusion direction is `normal` (the host's arbitrary-axis rule). A zero normal gives
/// the origin, as a failed host conversion does.
TADSGePoint3d WcsToOcs(TADSGePoint3d point, TADSGePoint3d normal, int displacement);

/// The angle (radians) in the current user system of the direction whose world angle is `angle`;
/// in [0, 2pi) as the host's acutAngle gives it.
double WcsAngleToUcs(double angle);
