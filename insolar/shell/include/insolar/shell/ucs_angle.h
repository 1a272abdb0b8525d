#pragma once
// Directions given in the current user coordinate system, as plan angles in the world system.

/// The plan angle (radians, 0 to 2π, as acutAngle measures it from the origin) of the direction
/// `angle` (radians) of the current UCS after conversion to the WCS. With 0 it is the direction of
/// the UCS x axis, which texts placed "horizontally" for the user add to their rotation.
double AngleOfUnitVector(double angle);
