#pragma once
// Sun rays at a point and building outlines: TPosSunRay (host rays from a point toward the sun, one
// a time step, with their clock labels and sun data), TRay2Time (the clock time at which sunlight
// travels along a picked plan direction), TBudLine (the plan outlines of buildings), TSubScope
// (where a new building could shade the client buildings) and TObjScope (where the subjects'
// shadows sweep).
#include "nexcore/ge_point.h"

class QVGePoly2D;

class AcDbEntity;
struct TSunAnaParam;

/// Asks the point and the dialog, then per time step with the sun up a ray toward the sun and its
/// clock label on LAY_SUN_SHADOW, colours from 6 on. A cancel draws nothing.
void TPosSunRay();
/// Asks two points in the order the light travels and prints the clock time at which sunlight
/// travels that way in plan ("\n日照时刻: HH:MM"), or "\n未知时刻!"; "S" opens the settings.
void TRay2Time();
/// Draws the plan outlines of the selected buildings as polylines on LAY_SUN_SHADOW.
void TBudLine();
/// Asks its dialog and the subject buildings, then unites the ranges their shadows sweep over the
/// plane at the analysis height into one region on LAY_SUN_SHADOW (polylines when the union fails).
/// A cancel or a break draws nothing.
void TObjScope();
/// Asks the settings and the client buildings, then draws for each the plan range in which a new
/// building could shade it between the start and the end time, as a region on LAY_SUN_SHADOW (a
/// polyline when it gives none); with more than one drawn, asks whether to unite them (".UNION").
/// A cancel draws nothing; a radius of 0 (MainScopeRadius) neither.
void TSubScope();


namespace insolar::analysis {

/// Attaches the sun-ray pairs of a moment to an entity in the drawing: "日照时刻" (the clock of
/// `minute`), "高度角" and "方位角" (the angles in radians, as SunAngleText writes them).
void WriteSunRayData(AcDbEntity& entity, double minute, double altitude, double azimuth);

/// The clock minute at which the light of `param`'s samples (with the sun up) travels in the plan
/// direction `angle` (radians, 0 to 2π): between the two samples whose light directions bracket it
/// most closely (the largest direction not above it and the smallest above it), linearly in the
/// angle. False when either side has no sample or the step does not move on.
bool RayDirectionMinute(const TSunAnaParam& param, double angle, double& minute);

/// The subject range of one building outline: the plan area that a point moving from the building
/// toward the sun, up to `radius` away, sweeps for the sun directions from `to_sun_start` to
/// `to_sun_end` (plan angles of the vectors toward the sun at the start and the end time; the
/// directions in between run clockwise from start to end, as the sun does). The side lines leave
/// the building's vertices nearest the lines through its box corners in those directions; the far
/// edge runs round the box corners at `radius` (arcs) and along its sides where the sun passes
/// south, east, west or north; the building's own side away from the sun closes the outline.
/// Curved outlines are divided into chords of at most `chord` first. Closed, counter-clockwise,
/// at elevation 0; empty below three vertices.
QVGePoly2D SubjectScopeOutline(const QVGePoly2D& outline, double to_sun_start, double to_sun_end, double radius,
                               double chord);

}  // namespace insolar::analysis
