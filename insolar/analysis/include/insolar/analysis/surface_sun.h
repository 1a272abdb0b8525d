#pragma once
// TSunSurface: sunlight hours on sloping ground or on the surfaces of buildings. The chosen
// surfaces are split into triangles no larger than the grid size; each triangle gets the hours at
// its test point and is drawn as a coloured face with its number, and equal-hour lines are traced
// over the triangles.
#include "nexcore/ge_point.h"

#include <string>

class QVGe3DFace;
class TSunBuildingEx;
class TTimeList;

/// The command: its dialog, the obstructions, the surfaces; then faces, numbers and lines on
/// LAY_SUN_SHADOW, and with a hand-placed grid the drag of the faces. A cancel writes nothing.
void TSunSurface();

namespace insolar::analysis {

/// Most equal-hour lines one surface run draws.
inline constexpr int kMaxSurfaceLevels = 16;

/// The sun settings of a surface run: degrees and minutes of the day.
struct SurfaceSun {
    double longitude = 120, latitude = 40, declination = 0;
    int start = 480, end = 960, step = 10;
    int rule = 0;   // non-zero: the longest continuous sunlight, else the total
};

/// Whether a face whose unit normal has the height `nz` is analysed: on buildings upward and
/// vertical faces (nz above −1e-6), on the ground upward faces only (nz above 1e-6).
bool SurfaceTakesFace(double nz, bool on_building);

/// The test point of a triangle (corners 0 to 2): on buildings its centroid moved `offset` along
/// its unit normal, on the ground its centroid raised by the larger of `height` and `offset`.
/// `normal` gets the unit normal.
TADSGePoint3d SurfaceTestPoint(const QVGe3DFace& triangle, bool on_building, double offset, double height,
                               TADSGePoint3d& normal);

/// The sunlit periods of `point` against the model (one ray test a step; a step with the sun at
/// or below the horizon is not lit) and the hours the rule counts. The steps must move on.
double SurfacePointHours(TSunBuildingEx& model, const SurfaceSun& sun, const TADSGePoint3d& point, TTimeList& list);

/// The number text of `hours`: the whole hours, with "+" when the rest is half an hour or more.
std::wstring SurfaceHourText(double hours);

}  // namespace insolar::analysis
