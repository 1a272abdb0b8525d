// The radio pictures of the preview's shapes, drawn with 4 x 4 samples a pixel: a sphere with a
// diffuse and a specular term, and a cube whose three visible faces are projected in perspective,
// shaded by their normals and outlined.
#include "paintwork/library/shape_bitmaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace paintwork {

namespace {

constexpr int kSide = kShapeBitmapSide;
constexpr int kSamples = 4;  // per pixel side
constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec unit(Vec a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

struct Rgb {
    double r = 0, g = 0, b = 0;
};
constexpr Rgb kFace{192, 192, 192};  // the button face behind both pictures
constexpr Rgb kBody{110, 140, 200};
constexpr Rgb kEdge{40, 48, 64};

/// View space: x to the right, y up, z towards the viewer; the light comes from the upper left.
const Vec kLight = unit({-0.5, 0.6, 0.8});

Rgb lit(Rgb base, double diffuse, double specular) {
    auto channel = [&](double c) { return std::clamp(c * (0.3 + 0.7 * diffuse) + 255.0 * specular, 0.0, 255.0); };
    return {channel(base.r), channel(base.g), channel(base.b)};
}

/// Averages `colour_at` (the colour at a point in pixel units, y down) over each pixel's samples.
ui::BitmapTemplate draw(const std::function<Rgb(double x, double y)>& colour_at) {
    ui::BitmapTemplate b{kSide, kSide};
    b.pixels.reserve(kSide * kSide);
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px) {
            Rgb sum;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgb c = colour_at(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }
            constexpr double n = kSamples * kSamples;
            auto byte = [&](double v) { return static_cast<std::uint32_t>(std::lround(v / n)); };
            b.pixels.push_back(byte(sum.r) << 16 | byte(sum.g) << 8 | byte(sum.b));
        }
    return b;
}

struct Point2 {
    double x = 0, y = 0;
};

double cross(Point2 o, Point2 a, Point2 p) { return (a.x - o.x) * (p.y - o.y) - (a.y - o.y) * (p.x - o.x); }

double segment_distance(Point2 a, Point2 b, Point2 p) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

struct Face {
    std::array<Point2, 4> corners;  // projected, in order around the face
    Rgb colour;
};

}  // namespace

ui::BitmapTemplate sphere_bitmap() {
    const double centre = kSide / 2.0, radius = kSide / 2.0 - 3.0;
    return draw([&](double x, double y) {
        const double dx = (x - centre) / radius, dy = (centre - y) / radius;
        const double d2 = dx * dx + dy * dy;
        if (d2 > 1.0) return kFace;
        const Vec n{dx, dy, std::sqrt(1.0 - d2)};
        const double diffuse = std::max(0.0, dot(n, kLight));
        const Vec reflected = 2.0 * dot(n, kLight) * n - kLight;
        const double specular = 0.6 * std::pow(std::max(0.0, reflected.z), 20.0);
        return lit(kBody, diffuse, specular);
    });
}

ui::BitmapTemplate cube_bitmap() {
    // The unit cube turned 35 degrees about the vertical and tipped 25 degrees towards the viewer,
    // seen from 6 units away.
    const double yaw = -35.0 * kPi / 180.0, pitch = 25.0 * kPi / 180.0, eye = 6.0;
    auto turn = [&](Vec v) {
        const Vec a{v.x * std::cos(yaw) + v.z * std::sin(yaw), v.y, -v.x * std::sin(yaw) + v.z * std::cos(yaw)};
        return Vec{a.x, a.y * std::cos(pitch) - a.z * std::sin(pitch), a.y * std::sin(pitch) + a.z * std::cos(pitch)};
    };
    auto project = [&](Vec v) { return Point2{v.x / (eye - v.z), -v.y / (eye - v.z)}; };

    struct Solid {
        std::array<Vec, 4> corners;
        Vec normal;
    };
    std::vector<Solid> visible;
    for (int axis = 0; axis < 3; ++axis)
        for (double sign : {-1.0, 1.0}) {
            auto corner = [&](double u, double v) {
                double c[3];
                c[axis] = sign;
                c[(axis + 1) % 3] = u;
                c[(axis + 2) % 3] = v;
                return turn({c[0], c[1], c[2]});
            };
            double n[3] = {0, 0, 0};
            n[axis] = sign;
            const Vec normal = turn({n[0], n[1], n[2]});
            const Vec centre = sign * turn({axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0});
            if (dot(normal, Vec{0, 0, eye} - centre) <= 0) continue;  // faces away from the eye
            visible.push_back({{corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)}, normal});
        }

    // Fit the projected corners into the picture with a margin of 2 pixels, centred.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Solid& s : visible)
        for (const Vec& v : s.corners) {
            const Point2 p = project(v);
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    const double scale = (kSide - 4.0) / std::max(x1 - x0, y1 - y0);
    const double ox = (kSide - scale * (x1 - x0)) / 2 - scale * x0, oy = (kSide - scale * (y1 - y0)) / 2 - scale * y0;
    std::vector<Face> faces;
    for (const Solid& s : visible) {
        Face f;
        for (int i = 0; i < 4; ++i) {
            const Point2 p = project(s.corners[i]);
            f.corners[i] = {ox + scale * p.x, oy + scale * p.y};
        }
        f.colour = lit(kBody, std::max(0.0, dot(s.normal, kLight)), 0.0);
        faces.push_back(f);
    }

    return draw([&](double x, double y) {
        const Point2 p{x, y};
        for (const Face& f : faces) {
            bool left = false, right = false;
            double edge = 1e9;
            for (int i = 0; i < 4; ++i) {
                const Point2 a = f.corners[i], b = f.corners[(i + 1) % 4];
                const double c = cross(a, b, p);
                left = left || c < 0;
                right = right || c > 0;
                edge = std::min(edge, segment_distance(a, b, p));
            }
            if (left && right) continue;  // outside this face
            return edge < 0.6 ? kEdge : f.colour;
        }
        return kFace;
    });
}

void add_shape_bitmaps(ui::ResourceModule& module) {
    if (!module.bitmap(kSphereBitmap)) module.add_bitmap(kSphereBitmap, sphere_bitmap());
    if (!module.bitmap(kCubeBitmap)) module.add_bitmap(kCubeBitmap, cube_bitmap());
}

}  // namespace paintwork
