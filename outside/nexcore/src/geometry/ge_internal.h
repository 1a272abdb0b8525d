#pragma once
// Small plan-geometry helpers shared by the kernel's geometry files.
#include "nexcore/ge_point.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

class QVGePoly2D;

namespace nexcore::geo {
constexpr double kTwoPi = 2 * std::numbers::pi;

inline double cross2d(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }
/// Angle in [0, 2pi) of the plan vector from a to b.
inline double plan_angle(const AcGePoint3d& a, const AcGePoint3d& b) {
    double t = std::atan2(b.y - a.y, b.x - a.x);
    return t < 0 ? t + kTwoPi : t;
}
/// x reduced into [0, 2pi).
inline double wrap_2pi(double x) {
    double r = std::fmod(x, kTwoPi);
    if (r < 0) r += kTwoPi;
    return r >= kTwoPi ? 0 : r;
}
inline double plan_dist(const AcGePoint3d& a, const AcGePoint3d& b) { return std::hypot(b.x - a.x, b.y - a.y); }
/// Number of chords for a sweep of `sweep` radians at radius r with the given chord deviation.
int chord_count(double radius, double sweep, double deviation);
/// A point strictly inside the first closed outline of `rings` and outside the others (its holes),
/// as QVGePoly2D::GetInsidePoint finds it. False for an open first outline or one without area.
bool inside_point(const std::vector<const QVGePoly2D*>& rings, TADSGePoint3d& point);
/// The Delaunay triangles of the plan points xy (x0, y0, x1, y1, ...), as point indexes in any
/// orientation (Qhull). Points repeating an earlier one are left out of every triangle; fewer
/// than three points, or points all on one line, give none.
std::vector<std::array<int, 3>> DelaunayTriangles(const std::vector<double>& xy);
}  // namespace nexcore::geo
