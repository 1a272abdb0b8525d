#pragma once
// The regional (Nanjing rule) range outlines: the object range of a subject building (north of it
// and beyond its east and west ends) and the subject range of an object building (south of it),
// built from the building's plan outline and the sun's plan directions at the start and end of
// the analysis period.
#include "nexcore/ge_poly.h"

namespace insolar::analysis {

/// How far a range reaches beyond a building's east and west ends: `ratio` times the height,
/// but at least `minimum` and, once the tested height reaches `maximum`, exactly `maximum`
/// (drawing units).
struct EndReach {
    double ratio = 0.5, minimum = 30000, maximum = 50000;
};

/// The object range of a subject building. `outline` is its closed plan outline (either turning
/// direction); `height` its top above the analysis plane (may be negative); `morning` and
/// `evening` the plan angles in which sunlight travels at the start and end minute; the north edge
/// lies `north_ratio` x min(height, `height_cap`) beyond the outline's north side. The walk along
/// the building's side keeps the arcs of its sides (a round building's range holds it whole).
/// Empty for an outline of fewer than three nodes, unless it has two joined by an arc (a circle).
QVGePoly2D ClientRangeOutline(const QVGePoly2D& outline, double height, double morning, double evening,
                              const EndReach& reach, double north_ratio, double height_cap);

/// The subject range of an object building: `high_rise` is the greatest height of the high-rise
/// neighbours; `to_sun_start` and `to_sun_end` the plan angles toward the sun at the start and end
/// minute; the south edge lies `south_ratio` x min(high_rise, `height_cap`) before the outline's
/// south side. The east-west reach takes its maximum when `high_rise` (not the reach) reaches it.
/// Arcs and outlines as for ClientRangeOutline.
QVGePoly2D SubjectRangeOutline(const QVGePoly2D& outline, double high_rise, double to_sun_start, double to_sun_end,
                               const EndReach& reach, double south_ratio, double height_cap);

}  // namespace insolar::analysis
