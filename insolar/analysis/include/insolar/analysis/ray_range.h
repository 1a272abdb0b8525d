#pragma once
// Sun rays at a point and building outlines: TPosSunRay (host rays from a point toward the sun, one
// a time step, with their clock labels and sun data), TRay2Time (the clock time at which sunlight
// travels along a picked plan direction) and TBudLine (the plan outlines of buildings).
#include "nexcore/ge_point.h"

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


namespace insolar::analysis {

/// Attaches the sun-ray pairs of a moment to an entity in the drawing: "日照时刻" (the clock of
/// `minute`), "高度角" and "方位角" (the angles in radians, as SunAngleText writes them).
void WriteSunRayData(AcDbEntity& entity, double minute, double altitude, double azimuth);

/// The clock minute at which the light of `param`'s samples (with the sun up) travels in the plan
/// direction `angle` (radians, 0 to 2π): between the two samples whose light directions bracket it
/// most closely (the largest direction not above it and the smallest above it), linearly in the
/// angle. False when either side has no sample or the step does not move on.
bool RayDirectionMinute(const TSunAnaParam& param, double angle, double& minute);

}  // namespace insolar::analysis
