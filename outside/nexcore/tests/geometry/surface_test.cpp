// Mirror operations of surfaces against constructions written here: mirrored directions and
// lines, the footprint of mirrored light on a plane (a parallelogram for a tilted rectangle), the
// shade of faces in it, vertical faces on lines and arcs, and the region lists' union and
// subtraction.
#include "nexcore/ge_face.h"
#include "nexcore/ge_region.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/dbregion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <memory>
#include <random>
#include <vector>

namespace {

struct V {
    double x, y, z;
    V operator+(const V& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V operator-(const V& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const V& o) const { return x * o.x + y * o.y + z * o.z; }
    V cross(const V& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double norm() const { return std::sqrt(dot(*this)); }
};
TADSGePoint3d P(const V& v) { return {v.x, v.y, v.z}; }
AcGeVector3d A(const V& v) { return {v.x, v.y, v.z}; }

QVGePFace3D face_of(const std::vector<V>& corners) {
    QVGePFace3D f;
    for (const V& c : corners) f.AppendVertex(P(c));
    return f;
}

double total_area(const TDPtrList<QVGeRegion2D>& regions) {
    double a = 0;
    for (int i = 0; i < regions.Length(); ++i) a += regions[i].Area();
    return a;
}

/// Extents of all outlines of the list.
void extents(const TDPtrList<QVGeRegion2D>& regions, double& x0, double& y0, double& x1, double& y1) {
    x0 = y0 = 1e300;
    x1 = y1 = -1e300;
    for (int i = 0; i < regions.Length(); ++i)
        for (int k = 0; k < regions[i].Loops().Length(); ++k) {
            const QVGePoly2D& loop = regions[i].Loops()[k];
            for (int n = 0; n < loop.Length(); ++n) {
                x0 = std::min(x0, loop[n].x);
                y0 = std::min(y0, loop[n].y);
                x1 = std::max(x1, loop[n].x);
                y1 = std::max(y1, loop[n].y);
            }
        }
}

/// Shoelace area of a plan polygon.
double shoelace(const std::vector<V>& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return std::fabs(a) / 2;
}

// The glass of the worked example: x 0..10 on y = 0, 30 high, facing -y.
const std::vector<V> kGlass = {{0, 0, 0}, {10, 0, 0}, {10, 0, 30}, {0, 0, 30}};
const V kLight = V{0, 1, -1} * (1 / std::sqrt(2.0));

TEST(SurfaceMirror, WorkedExampleOnTwoPlanes) {
    const QVGePFace3D glass = face_of(kGlass);
    EXPECT_NEAR(glass.GetNormal().y, -1, 1e-12);
    struct Case { double height, area, y0; };
    for (const Case c : {Case{0, 300, -30}, Case{10, 200, -20}, Case{29, 10, -1}}) {
        SCOPED_TRACE(c.height);
        TDPtrList<QVGeRegion2D> out(1);
        ASSERT_TRUE(glass.Reflect(A(kLight), c.height, out));
        EXPECT_NEAR(total_area(out), c.area, 1e-6);
        double x0, y0, x1, y1;
        extents(out, x0, y0, x1, y1);
        EXPECT_NEAR(x0, 0, 1e-9);
        EXPECT_NEAR(x1, 10, 1e-9);
        EXPECT_NEAR(y0, c.y0, 1e-9);
        EXPECT_NEAR(y1, 0, 1e-9);
        EXPECT_NEAR(out[0]->Loops()[0]->GetElevation(), c.height, 1e-12);
    }
    // Nothing above the plane, light from behind, light along the face, mirrored light rising.
    TDPtrList<QVGeRegion2D> none(1);
    EXPECT_FALSE(glass.Reflect(A(kLight), 30, none));
    EXPECT_FALSE(glass.Reflect(A(kLight), 45, none));
    EXPECT_FALSE(glass.Reflect(A(V{0, -1, -1}), 0, none));
    EXPECT_FALSE(glass.Reflect(A(V{1, 0, -1}), 0, none));
    const QVGePFace3D tilted_up = face_of({{0, 0, 0}, {10, 0, 0}, {10, -5, 30}, {0, -5, 30}});   // faces up and -y
    EXPECT_FALSE(tilted_up.Reflect(A(V{0, 0.1, -1}), 0, none));
    EXPECT_EQ(none.Length(), 0);
}

TEST(SurfaceMirror, ShadowInDirectLight) {
    // The glass casts its shadow behind it (+y): 30 deep on the ground, 20 on a plane at 10.
    const QVGePFace3D glass = face_of(kGlass);
    const QVGeAFace3D standing(QVGeCurveSegment({0, 0, 0}, {10, 0, 0}), 30);
    for (const QVGeSurface3D* s : {static_cast<const QVGeSurface3D*>(&glass), static_cast<const QVGeSurface3D*>(&standing)}) {
        TDPtrList<QVGeRegion2D> ground(1), high(1), none(1);
        ASSERT_TRUE(s->GetShadow(A(kLight), 0, ground, 1));
        EXPECT_NEAR(total_area(ground), 300, 1e-6);
        double x0, y0, x1, y1;
        extents(ground, x0, y0, x1, y1);
        EXPECT_NEAR(y0, 0, 1e-9);
        EXPECT_NEAR(y1, 30, 1e-9);
        ASSERT_TRUE(s->GetShadow(A(kLight), 10, high));
        EXPECT_NEAR(total_area(high), 200, 1e-6);
        // Light on its back: a shadow all the same, unless only lit faces cast one.
        EXPECT_TRUE(s->GetShadow(A(V{0, -1, -1}), 0, none));
        EXPECT_NEAR(total_area(none), 300, 1e-6);
        EXPECT_FALSE(s->GetShadow(A(V{0, -1, -1}), 0, none, 1));
        EXPECT_FALSE(s->GetShadow(A(V{0, 1, 0}), 0, none));   // level light reaches no plane
        EXPECT_FALSE(s->GetShadow(A(kLight), 31, none));     // nothing above the plane
    }
}

TEST(SurfaceMirror, MirroredDirectionAndAngle) {
    const QVGePFace3D glass = face_of(kGlass);
    AcGeVector3d r;
    ASSERT_TRUE(glass.Reflect(A(kLight), r));
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(r.z, -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(glass.GetAngle(A(kLight)), std::numbers::pi / 4, 1e-12);
    EXPECT_NEAR(glass.GetAngle(A(V{0, 1, 0})), 0, 1e-9);
    EXPECT_GT(glass.GetAngle(A(V{0, -1, -1})), std::numbers::pi / 2);
    EXPECT_FALSE(glass.Reflect(A(V{0, -1, -1}), r));
}

/// A rectangle with two level edges: bottom edge from b0 along u (level), tilted up along w.
struct Tilted {
    V b0, u, w;
    std::vector<V> corners() const { return {b0, b0 + u, b0 + u + w, b0 + w}; }
};

TEST(SurfaceMirror, SeededFootprintsAreTheParallelogramsProjectedHere) {
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> uni(0, 1);
    int reflected = 0;
    for (int k = 0; k < 100; ++k) {
        SCOPED_TRACE(k);
        // A face over a random plan direction, leaning back or forward a little, 5 to 40 high.
        const double heading = uni(rng) * 2 * std::numbers::pi, lean = (uni(rng) - 0.5) * 0.8;
        const double len = 2 + uni(rng) * 30, rise = 5 + uni(rng) * 35;
        const V u = V{std::cos(heading), std::sin(heading), 0} * len;
        const V out_dir = V{std::sin(heading), -std::cos(heading), 0};   // right of the run
        const V w = V{0, 0, rise} + out_dir * (std::tan(lean) * rise);
        const Tilted t{{uni(rng) * 100 - 50, uni(rng) * 100 - 50, uni(rng) * 10}, u, w};
        const QVGePFace3D face = face_of(t.corners());
        // A sun 5 to 80 degrees up from any side.
        const double alt = (5 + uni(rng) * 75) * std::numbers::pi / 180, az = uni(rng) * 2 * std::numbers::pi;
        const V d = {-std::cos(alt) * std::cos(az), -std::cos(alt) * std::sin(az), -std::sin(alt)};
        const V n = u.cross(w) * (1 / u.cross(w).norm());
        const double height = t.b0.z - 1 - uni(rng) * 3;   // below the face
        TDPtrList<QVGeRegion2D> out(1);
        const bool got = face.Reflect(A(d), height, out);
        const V r = d - n * (2 * d.dot(n));
        if (d.dot(n) >= 0 || r.z >= 0) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        ++reflected;
        std::vector<V> projected;
        for (const V& c : t.corners()) projected.push_back(c + r * ((height - c.z) / r.z));
        EXPECT_NEAR(total_area(out), shoelace(projected), 1e-6 * std::max(1.0, shoelace(projected)));
        ASSERT_EQ(out.Length(), 1);
        const QVGePoly2D& loop = *out[0]->Loops()[0];
        for (const V& q : projected) {
            double best = 1e300;
            for (int i = 0; i < loop.Length(); ++i) best = std::min(best, std::hypot(loop[i].x - q.x, loop[i].y - q.y));
            EXPECT_LT(best, 1e-6);
        }
    }
    EXPECT_GT(reflected, 20);
}

TEST(SurfaceMirror, SeededLinesMeetTheFaceAtTheMirrorPoint) {
    std::mt19937 rng(87);
    std::uniform_real_distribution<double> uni(0, 1);
    const V b0{3, -2, 1}, u{8, 6, 0}, w{1.2, -1.6, 20};   // leaning toward -y/+x a little
    const QVGePFace3D face = face_of({b0, b0 + u, b0 + u + w, b0 + w});
    const V n = u.cross(w) * (1 / u.cross(w).norm());
    for (int k = 0; k < 100; ++k) {
        SCOPED_TRACE(k);
        const V target = b0 + u * uni(rng) + w * uni(rng);
        const V start = target + n * (5 + uni(rng) * 20) + V{uni(rng) - 0.5, uni(rng) - 0.5, uni(rng) - 0.5} * 8;
        const V end = start + (target - start) * 2;
        QVGeLine reflected;
        ASSERT_TRUE(face.Reflect(QVGeLine(P(start), P(end)), reflected));
        const V d = (target - start) * (1 / (target - start).norm());
        const V r = d - n * (2 * d.dot(n));
        EXPECT_NEAR(reflected.StartPoint().Distance(P(target)), 0, 1e-7);
        const V far = target + r * (end - start).norm();
        EXPECT_NEAR(reflected.EndPoint().Distance(P(far)), 0, 1e-6);
        // The same line started past the face, or aimed beside it, misses.
        QVGeLine none;
        EXPECT_FALSE(face.Reflect(QVGeLine(P(target + d * 3), P(target + d * 6)), none));
        const V beside = b0 + u * 1.5 + w * 0.5;
        EXPECT_FALSE(face.Reflect(QVGeLine(P(beside + n * 10), P(beside - n * 10)), none));
    }
}

TEST(SurfaceMirror, ShadeCountsOnlyInFrontOfTheMirrorAndAboveThePlane) {
    const QVGePFace3D glass = face_of(kGlass);
    struct Case {
        const char* what;
        std::vector<V> face;
        double height, area;   // area of the shade on the plane
    };
    // The box of the worked example: x 0..10, y -15..-12, 5 high; its front face y = -12 and top.
    const Case cases[] = {
        {"front of the box", {{0, -12, 0}, {10, -12, 0}, {10, -12, 5}, {0, -12, 5}}, 0, 50},   // y -17..-12
        {"top of the box", {{0, -15, 5}, {10, -15, 5}, {10, -12, 5}, {0, -12, 5}}, 0, 30},      // y -20..-17
        {"box top above 2", {{0, -15, 5}, {10, -15, 5}, {10, -12, 5}, {0, -12, 5}}, 2, 30},
        {"front above 3", {{0, -12, 0}, {10, -12, 0}, {10, -12, 5}, {0, -12, 5}}, 3, 20},       // z 3..5
        {"in the glass plane", kGlass, 0, 0},
        {"behind the glass", {{0, 5, 0}, {10, 5, 0}, {10, 5, 5}, {0, 5, 5}}, 0, 0},
        {"below the plane", {{0, -12, 0}, {10, -12, 0}, {10, -12, 5}, {0, -12, 5}}, 6, 0},
        {"crossing the plane", {{0, -5, 0}, {0, 5, 0}, {0, 5, 10}, {0, -5, 10}}, 0, 0},            // edge-on to r
        {"half in front", {{0, 5, 4}, {10, 5, 4}, {10, -5, 4}, {0, -5, 4}}, 0, 50},                // y -9..-4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDPtrList<QVGeRegion2D> out(1);
        const int n = glass.Project(A(kLight), c.height, face_of(c.face), out);
        EXPECT_NEAR(total_area(out), c.area, 1e-4);   // the mirror plane itself is kept out by a hair
        EXPECT_EQ(n > 0, c.area > 0);
    }
    // Light from behind the glass: no mirrored light, no shade.
    TDPtrList<QVGeRegion2D> out(1);
    EXPECT_EQ(glass.Project(A(V{0, -1, -1}), 0, face_of(cases[0].face), out), 0);
}

// The glass of the worked example in light travelling +y 45 degrees down: the ray toward the sun
// from the glass point (x, 0, z) runs along (0, -1, 1), so a level canopy y -b..-a at height c
// shades the glass where z + a <= c <= z + b, and a fence at y = -f up to height g where z + f <= g;
// the mirrored light along (0, -1, -1) carries the glass point (x, 0, z) to (x, -(z - h)) on the
// plane z = h. Each shadow on the glass is taken out of that footprint; a shadow on the part of
// the glass below the plane takes nothing.
TEST(SurfaceMirror, LitReflectionLeavesOutTheShadowOnTheGlass) {
    const QVGePFace3D glass = face_of(kGlass);
    const QVGeAFace3D standing(QVGeCurveSegment({0, 0, 0}, {10, 0, 0}), 30);
    auto canopy = [](double x0, double x1, double a, double b, double c) {
        return std::vector<V>{{x0, -b, c}, {x1, -b, c}, {x1, -a, c}, {x0, -a, c}};
    };
    struct Case {
        const char* what;
        std::vector<std::vector<V>> shading;
        double height, clearance, area;
    };
    const Case cases[] = {
        {"no shading", {}, 0, 0, 300},
        {"canopy across the glass: z 15..18 shaded", {canopy(0, 10, 2, 5, 20)}, 0, 0, 300 - 30},
        {"the same on the plane at 10", {canopy(0, 10, 2, 5, 20)}, 10, 0, 200 - 30},
        {"its shadow z 3..6 lies below the plane at 10", {canopy(0, 10, 2, 5, 8)}, 10, 0, 200},
        {"canopy over half the width", {canopy(5, 15, 2, 5, 20)}, 0, 0, 300 - 15},
        {"canopy beside the glass", {canopy(11, 15, 2, 5, 20)}, 0, 0, 300},
        {"canopy through the glass plane: its front part, z 17..20", {canopy(0, 10, -3, 3, 20)}, 0, 0, 300 - 30},
        {"canopy behind the glass", {canopy(0, 10, -5, -2, 20)}, 0, 0, 300},
        {"canopy above the sun's reach of the glass top", {canopy(0, 10, 2, 5, 40)}, 0, 0, 300},
        {"fence 10 in front, 12 high: z 0..2", {{{0, -10, 0}, {10, -10, 0}, {10, -10, 12}, {0, -10, 12}}}, 0, 0, 280},
        {"thin canopy nearer than the clearance", {canopy(0, 10, 0.001, 0.004, 20)}, 0, 0.005, 300},
        {"the same with no clearance: z 19.996..19.999", {canopy(0, 10, 0.001, 0.004, 20)}, 0, 0, 300 - 0.03},
        {"two overlapping canopies: z 13..18", {canopy(0, 10, 2, 5, 20), canopy(0, 10, 2, 5, 18)}, 0, 0, 300 - 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDPtrList<QVGePFace3D> shading(1);
        for (const auto& f : c.shading) shading.Append(new QVGePFace3D(face_of(f)));
        for (const QVGeSurface3D* s : {static_cast<const QVGeSurface3D*>(&glass), static_cast<const QVGeSurface3D*>(&standing)}) {
            TDPtrList<QVGeRegion2D> out(1);
            ASSERT_TRUE(s->ReflectLit(A(kLight), c.height, shading, c.clearance, out));
            EXPECT_NEAR(total_area(out), c.area, 1e-4);   // the mirror plane itself is kept out by a hair
            double x0, y0, x1, y1;
            extents(out, x0, y0, x1, y1);
            EXPECT_NEAR(y0, c.height - 30, 1e-9) << "the glass top is lit in every case";
        }
    }
    // A canopy that takes all the light leaves nothing, yet the glass mirrors: true.
    TDPtrList<QVGePFace3D> all(1);
    all.Append(new QVGePFace3D(face_of(canopy(-5, 15, 0.5, 40, 31))));
    TDPtrList<QVGeRegion2D> out(1);
    EXPECT_TRUE(glass.ReflectLit(A(kLight), 0, all, 0, out));
    EXPECT_NEAR(total_area(out), 0, 1e-9);
    // Light on the back of the glass, or nothing of it above the plane: false, as Reflect.
    EXPECT_FALSE(glass.ReflectLit(A(V{0, -1, -1}), 0, all, 0, out));
    EXPECT_FALSE(glass.ReflectLit(A(kLight), 31, all, 0, out));
    EXPECT_EQ(out.Length(), 0);
}

// A glass leaning back (its top 10 behind its foot) faces south and up; low light from the south
// is mirrored upward and lights planes above the glass from the part of it below them: the
// footprint is that part projected along the mirrored direction, worked out here.
TEST(SurfaceMirror, RisingMirroredLightLightsPlanesAbove) {
    const V b0{0, 0, 0}, u{10, 0, 0}, w{0, 10, 30};
    const QVGePFace3D glass = face_of({b0, b0 + u, b0 + u + w, b0 + w});
    const V n = u.cross(w) * (1 / u.cross(w).norm());
    ASSERT_LT(n.y, 0);
    ASSERT_GT(n.z, 0);
    const V d = V{0, 1, -0.2} * (1 / V{0, 1, -0.2}.norm());
    const V r = d - n * (2 * d.dot(n));
    ASSERT_GT(r.z, 0) << "the fixture's light rises";
    struct Case {
        double height, part;   // the plane, and the share of the glass below it
    };
    for (const Case c : {Case{45, 1}, Case{30, 1}, Case{15, 0.5}, Case{3, 0.1}}) {
        SCOPED_TRACE(c.height);
        std::vector<V> plan;
        for (const V& q : {b0, b0 + u, b0 + u + w * c.part, b0 + w * c.part}) plan.push_back(q + r * ((c.height - q.z) / r.z));
        TDPtrList<QVGeRegion2D> out(1);
        ASSERT_TRUE(glass.Reflect(A(d), c.height, out));
        EXPECT_NEAR(total_area(out), shoelace(plan), 1e-6 * shoelace(plan));
        EXPECT_NEAR(out[0]->Loops()[0]->GetElevation(), c.height, 1e-12);
        double x0, y0, x1, y1;
        extents(out, x0, y0, x1, y1);
        double want_y0 = 1e300;
        for (const V& q : plan) want_y0 = std::min(want_y0, q.y);
        EXPECT_NEAR(y0, want_y0, 1e-9);
        // A level slab 5 below the plane, in front of the glass and in the light, shades its own
        // area (a level face keeps its area when projected onto a level plane); one above the
        // plane, or behind the glass, shades nothing.
        const double z = c.height - 5;
        const double front = -20;   // far enough in front of every point of the glass
        TDPtrList<QVGeRegion2D> shade(1);
        EXPECT_EQ(glass.Project(A(d), c.height, face_of({{0, front - 4, z}, {6, front - 4, z}, {6, front, z}, {0, front, z}}), shade), 1);
        EXPECT_NEAR(total_area(shade), 24, 1e-6);
        EXPECT_EQ(glass.Project(A(d), c.height, face_of({{0, front - 4, z + 10}, {6, front - 4, z + 10}, {6, front, z + 10}, {0, front, z + 10}}), shade), 0);
        EXPECT_EQ(glass.Project(A(d), c.height, face_of({{0, 40, z}, {6, 40, z}, {6, 44, z}, {0, 44, z}}), shade), 0);
    }
    // On the ground, below the whole glass, rising light lights nothing; level light nowhere.
    TDPtrList<QVGeRegion2D> none(1);
    EXPECT_FALSE(glass.Reflect(A(d), 0, none));
    EXPECT_FALSE(glass.Reflect(A(d), -10, none));
    const V level = V{0, 1, -0.75} * (1 / V{0, 1, -0.75}.norm());   // mirrored exactly level: r.z = 0
    const V rl = level - n * (2 * level.dot(n));
    EXPECT_NEAR(rl.z, 0, 1e-12);
    EXPECT_FALSE(glass.Reflect(A(level), 20, none));
    EXPECT_EQ(none.Length(), 0);
}

TEST(SurfaceMirror, VerticalFacesOnLinesAndArcs) {
    // Straight: one face, facing right of the run, the same footprint as the planar glass.
    const QVGeAFace3D straight(QVGeCurveSegment({0, 0, 0}, {10, 0, 0}), 30);
    TDPtrList<QVGePFace3D> pieces(1);
    ASSERT_EQ(straight.CreatePFace3D(pieces, 50), 1);
    EXPECT_NEAR(pieces[0]->GetNormal().y, -1, 1e-12);
    TDPtrList<QVGeRegion2D> out(1);
    ASSERT_TRUE(straight.Reflect(A(kLight), 0, out));
    EXPECT_NEAR(total_area(out), 300, 1e-6);

    // A quarter arc of radius 100 about the origin, counter-clockwise from (100, 0) at z = 2:
    // pieces with chords of at most the precision, corners on the circle, normals outward...
    const double prec = 7;
    const QVGeAFace3D arc(QVGeCurveSegment({100, 0, 2}, {0, 100, 2}, std::numbers::pi / 2), 12);
    TDPtrList<QVGePFace3D> arcs(1);
    const int count = arc.CreatePFace3D(arcs, prec);
    EXPECT_GE(count, static_cast<int>(std::ceil(100 * std::numbers::pi / 2 / prec)));
    EXPECT_EQ(count, arcs.Length());
    double swept = 0;
    for (int i = 0; i < arcs.Length(); ++i) {
        const QVGePFace3D& f = *arcs[i];
        ASSERT_EQ(f.VertexCount(), 4);
        const TADSGePoint3d s = f.GetVertex(0), e = f.GetVertex(1);
        EXPECT_NEAR(std::hypot(s.x, s.y), 100, 1e-9);
        EXPECT_NEAR(std::hypot(e.x, e.y), 100, 1e-9);
        EXPECT_LE(s.Distance2d(e), prec + 1e-9);
        EXPECT_NEAR(s.z, 2, 1e-12);
        EXPECT_NEAR(f.GetVertex(2).z, 14, 1e-12);
        // ... the right of a counter-clockwise run is outside the circle.
        const AcGeVector3d n = f.GetNormal();
        EXPECT_GT(n.x * (s.x + e.x) + n.y * (s.y + e.y), 0);
        swept += std::atan2(e.y, e.x) - std::atan2(s.y, s.x);
        if (i == 0) EXPECT_NEAR(s.Distance(TADSGePoint3d(100, 0, 2)), 0, 1e-9);
        if (i + 1 == arcs.Length()) EXPECT_NEAR(e.Distance(TADSGePoint3d(0, 100, 2)), 0, 1e-9);
    }
    EXPECT_NEAR(swept, std::numbers::pi / 2, 1e-9);
}

TEST(SurfaceMirror, VerticalFacesMirrorLinesAtTheTrueSurface) {
    // The incident line ends on the face; the mirrored line starts there, its direction the
    // incident one with the normal component turned over (law of reflection written out here).
    const double r = 100, z0 = 2, h = 12;
    const QVGeAFace3D ccw(QVGeCurveSegment({r, 0, z0}, {0, r, z0}, std::numbers::pi / 2), h);
    const QVGeAFace3D cw(QVGeCurveSegment({0, r, z0}, {r, 0, z0}, -std::numbers::pi / 2), h);
    const QVGeAFace3D straight(QVGeCurveSegment({0, 0, 0}, {10, 0, 0}), 30);
    const V d = V{-1, -0.5, -0.8} * (1 / V{-1, -0.5, -0.8}.norm());
    struct Case {
        const char* name;
        const QVGeAFace3D& face;
        V hit;       // a point of the face
        V normal;    // the reflecting side there, from the geometry above
        bool lit;    // whether d meets that side
    } cases[] = {
        // A point on the arc at 30°, at the top edge: outward normal on a counter-clockwise run...
        {"arc, outside, top edge", ccw, V{r * std::cos(0.5236), r * std::sin(0.5236), z0 + h},
         V{std::cos(0.5236), std::sin(0.5236), 0}, true},
        // ... inward on the same arc run clockwise: d leaves through the concave side's back.
        {"arc run clockwise", cw, V{r * std::cos(0.5236), r * std::sin(0.5236), z0 + h / 2},
         V{-std::cos(0.5236), -std::sin(0.5236), 0}, false},
        {"straight, its right side", straight, V{4, 0, 30}, V{0, -1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Normal and angle of incidence at the point.
        const AcGeVector3d n = c.face.GetNormal(P(c.hit));
        EXPECT_NEAR(n.x, c.normal.x, 1e-4);
        EXPECT_NEAR(n.y, c.normal.y, 1e-4);
        const V nn{n.x, n.y, n.z};
        EXPECT_NEAR(c.face.GetAngle(P(c.hit), A(d)), std::acos(-d.dot(nn)), 1e-12);
        QVGeLine mirrored;
        const bool ok = c.face.Reflect(QVGeLine(P(c.hit - d * 50), P(c.hit)), mirrored);
        ASSERT_EQ(ok, c.lit);
        if (!ok) continue;
        EXPECT_NEAR(mirrored.StartPoint().Distance(P(c.hit)), 0, 1e-9);
        const V want = d - nn * (2 * d.dot(nn));
        const AcGeVector3d got = mirrored.Direction();
        EXPECT_NEAR(got.x, want.x, 1e-9);
        EXPECT_NEAR(got.y, want.y, 1e-9);
        EXPECT_NEAR(got.z, want.z, 1e-9);
        EXPECT_NEAR(mirrored.GetLength(), 50, 1e-9);
    }
    // The straight face lit from the south (d . n < 0) mirrors; above its top, beside its ends or
    // ahead of nothing it does not.
    const V north{0, 1, -1};
    QVGeLine mirrored;
    ASSERT_TRUE(straight.Reflect(QVGeLine(P(V{4, -10, 40}), P(V{4, 10, 20})), mirrored));
    EXPECT_NEAR(mirrored.StartPoint().Distance(TADSGePoint3d(4, 0, 30)), 0, 1e-9);
    EXPECT_NEAR(mirrored.Direction().y, -north.y / north.norm(), 1e-12);
    EXPECT_FALSE(straight.Reflect(QVGeLine(P(V{4, -10, 45}), P(V{4, 10, 25})), mirrored)) << "above the top";
    EXPECT_FALSE(straight.Reflect(QVGeLine(P(V{12, -10, 20}), P(V{12, 10, 0})), mirrored)) << "past the end";
    EXPECT_FALSE(straight.Reflect(QVGeLine(P(V{4, 10, 20}), P(V{4, 20, 0})), mirrored)) << "behind the start";
    EXPECT_FALSE(straight.Reflect(QVGeLine(P(V{4, -10, 20}), P(V{4, -10, 0})), mirrored)) << "upright light";
}

TEST(CurveSegment, HitTestAndOffset) {
    // A line from (0,0) to (10,0), a counter-clockwise quarter arc of radius 10 about the origin
    // from (10,0) to (0,10), and the same arc run clockwise.
    const QVGeCurveSegment line({0, 0, 0}, {10, 0, 0});
    const QVGeCurveSegment ccw({10, 0, 0}, {0, 10, 0}, std::numbers::pi / 2);
    const QVGeCurveSegment cw({0, 10, 0}, {10, 0, 0}, -std::numbers::pi / 2);
    const double s45 = std::sqrt(0.5);
    struct Hit {
        const QVGeCurveSegment& seg;
        V p;
        double tol;
        int code;
    } hits[] = {
        {line, {5, 0.04, 0}, 0.05, 5},  {line, {5, 0.06, 0}, 0.05, 0},  {line, {10.04, 0, 0}, 0.05, 5},
        {line, {10.2, 0, 0}, 0.05, 0},  {line, {-0.2, 0, 0}, 0.05, 0},  {ccw, {10 * s45, 10 * s45, 0}, 0.01, 5},
        {cw, {10 * s45, 10 * s45, 0}, 0.01, 5}, {ccw, {-10 * s45, 10 * s45, 0}, 0.01, 0},
        {cw, {10 * s45, -10 * s45, 0}, 0.01, 0}, {ccw, {10.5 * s45, 10.5 * s45, 0}, 0.01, 0},
    };
    for (const Hit& h : hits) EXPECT_EQ(h.seg.HitTest2d(P(h.p), h.tol), h.code) << h.p.x << "," << h.p.y;

    // Offsets to the left of the run: a line moves up; the counter-clockwise arc shrinks, the
    // clockwise one grows; both keep their centre and included angle.
    QVGeCurveSegment moved = line;
    ASSERT_TRUE(moved.Offset(3));
    EXPECT_NEAR(moved.StartPoint().Distance(TADSGePoint3d(0, 3, 0)), 0, 1e-12);
    EXPECT_NEAR(moved.EndPoint().Distance(TADSGePoint3d(10, 3, 0)), 0, 1e-12);
    for (const auto& [seg, radius] : {std::pair{ccw, 7.0}, std::pair{cw, 13.0}}) {
        QVGeCurveSegment arc = seg;
        ASSERT_TRUE(arc.Offset(3));
        EXPECT_NEAR(arc.Radius(), radius, 1e-12);
        EXPECT_NEAR(arc.Center().Distance(TADSGePoint3d(0, 0, 0)), 0, 1e-9);
        EXPECT_NEAR(arc.GetArcAngle(), seg.GetArcAngle(), 1e-12);
        EXPECT_NEAR(std::hypot(arc.StartPoint().x, arc.StartPoint().y), radius, 1e-9);
        EXPECT_EQ(arc.HitTest2d(P(V{radius * s45, radius * s45, 0}), 1e-6), 5);
    }
    QVGeCurveSegment gone = ccw;
    EXPECT_FALSE(gone.Offset(10)) << "an arc shrunk to its centre";
    EXPECT_TRUE(gone == ccw);
}

QVGeRegion2D rect(double x0, double y0, double x1, double y1, double z = 0) {
    QVGePoly2D p(1);
    p.AppendNode({x0, y0, z});
    p.AppendNode({x1, y0, z});
    p.AppendNode({x1, y1, z});
    p.AppendNode({x0, y1, z});
    return QVGeRegion2D(p);
}

TEST(RegionLists, UnionAndSubtractKeepPartsAndHoles) {
    // Empty lists pass through both.
    TDPtrList<QVGeRegion2D> empty(1), a(1);
    EXPECT_EQ(VskSubExport::Union(empty), 0);
    a.Append(new QVGeRegion2D(rect(0, 0, 10, 10, 4)));
    EXPECT_EQ(VskSubExport::Subtract(a, empty), 1);
    EXPECT_EQ(VskSubExport::Subtract(empty, a), 0);
    EXPECT_NEAR(total_area(a), 100, 1e-9);

    // Two overlapping squares and a distant one: two parts.
    a.Append(new QVGeRegion2D(rect(5, 5, 15, 15, 4)));
    a.Append(new QVGeRegion2D(rect(100, 0, 101, 1, 4)));
    ASSERT_EQ(VskSubExport::Union(a), 2);
    EXPECT_NEAR(total_area(a), 175 + 1, 1e-9);
    EXPECT_NEAR(a[0]->Loops()[0]->GetElevation(), 4, 1e-12);

    // A hole cut from the middle of the first part, and an island left inside a frame.
    TDPtrList<QVGeRegion2D> cut(1);
    cut.Append(new QVGeRegion2D(rect(2, 2, 4, 4)));
    ASSERT_EQ(VskSubExport::Subtract(a, cut), 2);
    EXPECT_NEAR(total_area(a), 172, 1e-9);
    int holes = 0;
    for (int i = 0; i < a.Length(); ++i) holes += a[i]->GetHoleNum();
    EXPECT_EQ(holes, 1);

    TDPtrList<QVGeRegion2D> frame(1), window(1);
    frame.Append(new QVGeRegion2D(rect(0, 0, 30, 30)));
    window.Append(new QVGeRegion2D(rect(5, 5, 25, 25)));
    ASSERT_EQ(VskSubExport::Subtract(frame, window), 1);
    frame.Append(new QVGeRegion2D(rect(10, 10, 20, 20)));   // an island in the hole
    ASSERT_EQ(VskSubExport::Union(frame), 2);
    EXPECT_NEAR(total_area(frame), 900 - 400 + 100, 1e-9);
    QVGeRegion2D* ring = frame[0]->GetHoleNum() ? frame[0] : frame[1];
    ASSERT_EQ(ring->GetHoleNum(), 1);
    EXPECT_NEAR(ring->GetHole(0)->SignedArea(), -400, 1e-9);
    EXPECT_EQ(ring->GetHole(1), nullptr);
    EXPECT_NEAR(ring->GetOutline()->SignedArea(), 900, 1e-9);

    // As a host region: one face with its hole, at the elevation set.
    ring->SetElevation(0);
    std::unique_ptr<AcDbRegion> host(ring->AsRegion());
    ASSERT_NE(host, nullptr);
    double area = 0;
    host->getArea(area);
    EXPECT_NEAR(area, 500, 1e-9);
    ASSERT_EQ(host->host_faces().size(), 1u);
    EXPECT_EQ(host->host_faces()[0].holes.size(), 1u);
    EXPECT_EQ(QVGeRegion2D().AsRegion(), nullptr);
}

}  // namespace
