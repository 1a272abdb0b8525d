#pragma once
// Point tests against lines, arcs and outlines, and angle helpers.
#include "nexcore/ge_poly.h"

/// Point against a closed outline with straight and arc edges: 0 outside, 3 inside, 5 on the outline.
/// Outlines of fewer than two segments give 0. Keeps no state of its own: threads may test at once,
/// each on its own outline (the outline's vertex cursor moves).
int PtInPoly2D(const TADSGePoint3d& point, QVGePoly2D& poly);
/// 0 off the line, 1 at start, 2 at end, 3 between the ends, 4 on the extension (tolerance _DIST_SNAP).
int PtOnLine(const TADSGePoint3d& point, const QVGeLine& line);
/// 0 off, 1 at start, 2 at end, 3 on the arc between its ends.
int PtOnArc(const TADSGePoint3d& point, const QVGeArc& arc);
/// PtOnLine for lines, PtOnArc for arcs; circles: 1 on, 3 inside, 0 outside.
int PtOnCurveSegment(const TADSGePoint3d& point, QVGeCurveSegment& seg);
/// Angle into [-1e-9, 2pi + 1e-9]; within 1e-9 of 2pi gives 0. NaN stays NaN, infinities give NaN.
double NormalizeAngle(double angle);
/// Angle into 0 or (g_angleZero, 2pi - g_angleZero); near whole turns give 0. NaN and infinities give NaN.
double NormalizeAngleTol(double angle);
/// Turns a text angle by pi when it would read upside down.
double UprightTextAngle(double angle);
