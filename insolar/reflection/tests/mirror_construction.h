#pragma once
// The mirror construction that the reflection tests check the engine against, written without the
// engine: sunlight along d, mirrored by a rectangle of glass, reaches P when P's mirror image in the
// glass plane lies on the line of the incident light through a point G of the glass, and neither
// the ray from G toward the sun nor the segment from P to G passes through a solid (a box, or an
// upright cylinder for a round building). Each test gives a margin: answers that a shift of that
// size could change are reported as too close to call.
#include <algorithm>
#include <cmath>
#include <vector>

namespace mirror_test {

struct Pt {
    double x = 0, y = 0, z = 0;
    Pt operator+(const Pt& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Pt operator-(const Pt& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Pt operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const Pt& o) const { return x * o.x + y * o.y + z * o.z; }
    Pt cross(const Pt& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double norm() const { return std::sqrt(dot(*this)); }
    Pt unit() const { return *this * (1 / norm()); }
};

/// The unit direction sunlight travels at `minute` of solar time, at `latitude` on a day of solar
/// declination `declination` (degrees).
inline Pt sun_direction(double minute, double latitude, double declination) {
    const double rad = 3.14159265358979323846 / 180, phi = latitude * rad, delta = declination * rad;
    const double omega = (minute / 60 - 12) * 15 * rad;
    const double up = std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(omega);
    const double east = -std::cos(delta) * std::sin(omega);
    const double north = std::cos(phi) * std::sin(delta) - std::sin(phi) * std::cos(delta) * std::cos(omega);
    return Pt{-east, -north, -up}.unit();
}

/// A box lo .. hi, or (round) an upright cylinder over the circle about (lo.x, lo.y) of radius
/// hi.x, from lo.z up to hi.z.
struct Solid {
    bool round;
    Pt lo, hi;
};

/// Whether the segment p .. q (the ray on past q with `ray`) passes through the solid: 1 when it
/// does more than `margin` inside it, 0 when it stays more than `margin` outside, -1 in between.
inline int segment_in_solid(const Pt& p, const Pt& q, const Solid& o, double margin, bool ray = false) {
    auto meets = [&](double grow) {
        double t0 = 0, t1 = ray ? 1e30 : 1;
        // The slabs: every axis of a box, the height of a cylinder.
        for (int k = 0; k < (o.round ? 1 : 3); ++k) {
            const int axis = o.round ? 2 : k;
            const double at = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
            const double w = (axis == 0 ? q.x : axis == 1 ? q.y : q.z) - at;
            const double lo = (axis == 0 ? o.lo.x : axis == 1 ? o.lo.y : o.lo.z) - grow;
            const double hi = (axis == 0 ? o.hi.x : axis == 1 ? o.hi.y : o.hi.z) + grow;
            if (std::fabs(w) < 1e-15) {
                if (at <= lo || at >= hi) return false;
                continue;
            }
            double ta = (lo - at) / w, tb = (hi - at) / w;
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        if (o.round) {
            // |p + t (q - p) - c| < R in plan.
            const double wx = q.x - p.x, wy = q.y - p.y, fx = p.x - o.lo.x, fy = p.y - o.lo.y, r = o.hi.x + grow;
            const double a = wx * wx + wy * wy, b = 2 * (fx * wx + fy * wy), c = fx * fx + fy * fy - r * r;
            if (a < 1e-30) {
                if (c >= 0) return false;
            } else {
                const double disc = b * b - 4 * a * c;
                if (disc <= 0) return false;
                t0 = std::max(t0, (-b - std::sqrt(disc)) / (2 * a));
                t1 = std::min(t1, (-b + std::sqrt(disc)) / (2 * a));
            }
        }
        return t1 > t0;
    };
    if (meets(-margin)) return 1;
    if (!meets(margin)) return 0;
    return -1;
}

/// Whether sunlight travelling along `d` (unit), mirrored by the glass rectangle b0, b0 + u,
/// b0 + u + w, b0 + w (u and w at right angles; its reflecting side the one n points to), reaches
/// `p` past the solids: 1 it does, 0 it does not, -1 too close to call (G within `margin` of the
/// glass's edge, or a leg within `margin` of a solid). P's mirror image P* = P - 2 (n.(P - b0)) n
/// lies on the incident line through G = P* - s d, s = -n.(P - b0) / n.d.
inline int mirror_construction(const Pt& p, const Pt& d, const Pt& b0, const Pt& u, const Pt& w,
                               const std::vector<Solid>& solids, double margin) {
    const Pt n = u.cross(w).unit();
    const double ahead = n.dot(p - b0), nd = n.dot(d);
    if (!(nd < 0)) return 0;
    if (std::fabs(ahead) < margin) return -1;
    if (ahead < 0) return 0;
    const Pt g = p - n * (2 * ahead) - d * (-ahead / nd);
    const double along_u = (g - b0).dot(u) / u.dot(u), along_w = (g - b0).dot(w) / w.dot(w);
    const double edge = std::min({along_u * u.norm(), (1 - along_u) * u.norm(), along_w * w.norm(),
                                  (1 - along_w) * w.norm()});
    if (std::fabs(edge) < margin) return -1;
    if (edge < 0) return 0;
    int answer = 1;
    for (const Solid& o : solids) {
        const int out_leg = segment_in_solid(p, g, o, margin);
        const int in_leg = segment_in_solid(g, g - d, o, margin, /*ray=*/true);
        if (out_leg == 1 || in_leg == 1) return 0;
        if (out_leg == -1 || in_leg == -1) answer = -1;
    }
    return answer;
}

}  // namespace mirror_test
