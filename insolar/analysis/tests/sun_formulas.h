#pragma once
// The sun's position by the standard formulas and the lit time behind a long wall, written here
// independently of the engine; free of the engine's headers so that tests of cadhost runs use
// them too.
#include <algorithm>
#include <cmath>

namespace analysis_test {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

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
