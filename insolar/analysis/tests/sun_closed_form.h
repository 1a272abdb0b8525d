#pragma once
// Fixtures of the sunlight tests of this module: a box building and the sun's position by the
// standard formulas, written here independently of the engine.
#include "insolar/core/sun_building.h"

#include <algorithm>
#include <cmath>

namespace analysis_test {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

/// A closed rectangular building from (x0, y0) to (x1, y1), base `base`, height `height`.
inline TSunBuilding* box_building(double x0, double y0, double x1, double y1, double base, double height) {
    auto* b = new TSunBuilding;
    b->Outline.SetFlag(1);
    b->Outline.AppendNode(TADSGePoint3d(x0, y0, 0));
    b->Outline.AppendNode(TADSGePoint3d(x1, y0, 0));
    b->Outline.AppendNode(TADSGePoint3d(x1, y1, 0));
    b->Outline.AppendNode(TADSGePoint3d(x0, y1, 0));
    b->Elevation = base;
    b->Height = height;
    b->UpdateExtents();
    return b;
}

// Sun position of the standard formulas: altitude h and azimuth a from the south, positive west.
inline void sun_at(double latitude, double declination, double minute, double& h, double& a) {
    double w = 15 * (minute / 60 - 12) * kDeg, phi = latitude * kDeg, d = declination * kDeg;
    h = std::asin(std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(w));
    double sin_a = std::cos(d) * std::sin(w) / std::cos(h);
    double cos_a = (std::sin(h) * std::sin(phi) - std::sin(d)) / (std::cos(h) * std::cos(phi));
    a = std::atan2(sin_a, cos_a);
}

// Lit minutes of a point at distance D north of a long east-west wall of height H above the
// point: shaded while tan(h) < (H / D) cos(a), and always with the sun down; each lit step stands
// for half a step on either side, within the analysis period.
inline double lit_minutes_north_of_wall(double latitude, double declination, int start, int end, int step, double H,
                                        double D) {
    double lit = 0;
    for (int t = start; t <= end; t += step) {
        double h = 0, a = 0;
        sun_at(latitude, declination, t, h, a);
        bool shaded = h <= 0 || std::tan(h) < H / D * std::cos(a);
        if (!shaded) lit += std::min<double>(t + step / 2.0, end) - std::max<double>(t - step / 2.0, start);
    }
    return lit;
}

}  // namespace analysis_test
