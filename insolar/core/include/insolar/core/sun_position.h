#pragma once
// Where the sun stands for a place, a day and a time, and the fixed facing windows of the
// orientation rule. Called once per time step of every analysis: plain functions, no allocation.
#include "nexcore/ge_point.h"
#include "platform/mfc/afx.h"

/// Sun position at longitude, latitude and declination (degrees, east and north positive) and
/// `hours` of the day. The hours are true solar time when the current standard's TimeBasis is 0,
/// otherwise clock time of the 120° E meridian corrected by the longitude and the current date's
/// time equation. Writes the altitude (radians), the azimuth (radians from due south, positive
/// toward the west, in [-pi, pi]) and 1 / tan(altitude). When the sun is at the zenith or nadir
/// (|cos h| < 1e-9) the azimuth and cotangent are 0. Any output pointer may be null.
void CalcSunPosition(double longitude, double latitude, double declination, double hours,
                     double* altitude, double* azimuth, double* cotAltitude);

/// The direction in which sunlight travels for altitude `h` and azimuth `a` (radians):
/// (cos h cos b, cos h sin b, -sin h) with b = pi/2 - a.
TADSGePoint3d SunLightVector(double h, double a);

/// The effective time window (x = start hour, y = end hour) of a facade whose outward normal has
/// the plan angle `facingAngle` (radians); (0, 0, 0) when it faces north of the east-west line.
TADSGePoint3d GetFacingTimeWindow(double facingAngle);

/// The orientation text of orientation degree `degrees` (0 south, 90 east, 180 north, 270 west;
/// rounded half away from zero), e.g. "南偏东45度"; with withWindow != 0 a second line after
/// "\r\n" gives the effective window "(9:00～13:30)" or "无有效时段".
CString FormatFacingLabel(double degrees, int withWindow);

/// A stepped alternative to GetFacingTimeWindow: the first and last steps (x = start hour,
/// y = end hour) at which the sun's plan direction lies within the sector of half-width
/// pi/2 - minWallAngle around `facingAngle`. (0, 0, 0) when it never enters; a step of 0 or less
/// gives (0, 0, 0) rather than looping.
TADSGePoint3d GetSunSectorWindow(double facingAngle, double minWallAngle, double longitude,
                                 double latitude, double declination, double startMinute,
                                 double endMinute, double stepMinutes);
