// Shadows of 3D faces: the sun-ray test (hand-picked cases and a ray-triangle closed form), the cut
// of a face at a height, and the projection along a direction onto a plane.
#include "insolar/core/face_shadow.h"

#include "nexcore/kernel_globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <random>

namespace {
// Builds a four-vertex face; a triangle is given by repeating its last vertex, as kTriangle and
// the random faces below do.
QVGe3DFace quad(TADSGePoint3d a, TADSGePoint3d b, TADSGePoint3d c, TADSGePoint3d d) { return QVGe3DFace(a, b, c, d); }
// Roof over the square 0..10 at height 10; counter-clockwise seen from above (normal up).
const QVGe3DFace kRoofUp = quad({0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10});
// The same square as kRoofUp listed clockwise seen from above, so its normal points down; the
// cases expect it never to shade, as a face turned away from the sun.
const QVGe3DFace kRoofDown = quad({0, 0, 10}, {0, 10, 10}, {10, 10, 10}, {10, 0, 10});
// Wall in the plane y = 20, x 0..10, z 0..10, facing south (normal -y).
const QVGe3DFace kWallSouth = quad({0, 20, 0}, {10, 20, 0}, {10, 20, 10}, {0, 20, 10});
// Wall in the plane x = 5 (normal +x): edge-on to a light travelling north.
const QVGe3DFace kWallEdgeOn = quad({5, 0, 0}, {5, 10, 0}, {5, 10, 10}, {5, 0, 10});
// The fourth vertex repeats the third, so this is the right triangle x >= 0, y >= 0, x + y <= 10
// at height 10.
const QVGe3DFace kTriangle = quad({0, 0, 10}, {10, 0, 10}, {0, 10, 10}, {0, 10, 10});

TEST(IsPointShadedByFaces, RayTowardsTheSun) {
    const double snap = VskGeLib::_DIST_SNAP;
    // Light travelling north and down, so the ray toward the sun from (x, y, 0) runs through (x, y
    // - s, s) and meets height 10 at (x, y - 10); from (5, 15, 0) it reaches (5, 5, 10) inside the
    // roof, from (5, 25, 0) it reaches (5, 15, 10) outside, and from (2, 12, 0) it reaches (2, 2,
    // 10), inside the triangle since 2 + 2 < 10.
    const TADSGePoint3d north(0, 1, -1);   // the sun due south at 45 degrees
    struct Case {
        const char* name;
        QVGe3DFace face;
        TADSGePoint3d point;
        int shaded;
    } cases[] = {
        {"under the roof's shadow", kRoofUp, {5, 15, 0}, 1},
        {"roof turned away from the sun", kRoofDown, {5, 15, 0}, 0},
        {"beyond the roof's shadow", kRoofUp, {5, 25, 0}, 0},
        {"on the shadow of the roof's edge", kRoofUp, {5, 10, 0}, 0},
        {"on the shadow of a side edge", kRoofUp, {0, 15, 0}, 0},
        {"point above the roof", kRoofUp, {5, 5, 12}, 0},
        {"roof less than one snap above", kRoofUp, {5, 5, 10 - 0.5 * snap}, 0},
        {"roof 1.5 snap above", kRoofUp, {5, 5, 10 - 1.5 * snap}, 1},
        {"north of a south-facing wall", kWallSouth, {5, 25, 0}, 1},
        {"south of it: the wall lies beyond", kWallSouth, {5, 15, 0}, 0},
        {"edge-on wall", kWallEdgeOn, {5, 15, 0}, 0},
        {"triangle, inside", kTriangle, {2, 12, 0}, 1},
        {"triangle, outside its hypotenuse", kTriangle, {7, 17, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<QVGe3DFace> faces;
        faces.Append(new QVGe3DFace(c.face));
        EXPECT_EQ(IsPointShadedByFaces(c.point, faces, north), c.shaded);
    }
    // An empty face list never shades.
    TDPtrList<QVGe3DFace> none;
    EXPECT_EQ(IsPointShadedByFaces(TADSGePoint3d(5, 15, 0), none, north), 0);
    TDPtrList<QVGe3DFace> several;
    several.Append(new QVGe3DFace(kRoofDown));
    several.Append(new QVGe3DFace(kWallEdgeOn));
    several.Append(new QVGe3DFace(kWallSouth));
    // The first two faces miss this point, so a 1 shows the faces after the first are tested as
    // well.
    EXPECT_EQ(IsPointShadedByFaces(TADSGePoint3d(5, 25, 0), several, north), 1) << "the last face shades";
}

// Moller-Trumbore: barycentric (u, v) and distance t of the ray o + t d against triangle abc.
bool ray_triangle(const AcGeVector3d& o, const AcGeVector3d& d, const AcGeVector3d& a, const AcGeVector3d& b,
                  const AcGeVector3d& c, double& u, double& v, double& t) {
    // Solves o + t d = a + u (b - a) + v (c - a); the hit lies inside the triangle when u > 0, v >
    // 0 and u + v < 1, which the caller checks.
    AcGeVector3d e1 = b - a, e2 = c - a, p = d.crossProduct(e2);
    double det = e1.dotProduct(p);
    // A near-zero determinant means the ray is parallel to the triangle's plane, and the case is
    // skipped.
    if (std::fabs(det) < 1e-12) return false;
    AcGeVector3d s = o - a, q = s.crossProduct(e1);
    u = s.dotProduct(p) / det;
    v = d.dotProduct(q) / det;
    t = e2.dotProduct(q) / det;
    return true;
}

TEST(IsPointShadedByFaces, AgreesWithARayTriangleIntersection) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    int compared = 0, shaded = 0;
    for (int k = 0; k < 3000; ++k) {
        // Triangle vertices lie 5 to 20 high, while test points (below) lie 0 to 8 high, so most
        // rays hit from below or beside.
        auto rnd = [&] { return TADSGePoint3d(20 * u(rng) - 10, 20 * u(rng) - 10, 5 + 15 * u(rng)); };
        TADSGePoint3d a = rnd(), b = rnd(), c = rnd();
        // Altitudes from 0.2 to 1.4 rad; the azimuth is measured from +x here, unlike light_of.
        double alt = 0.2 + 1.2 * u(rng), az = 2 * 3.141592653589793 * u(rng);
        AcGeVector3d light(std::cos(alt) * std::cos(az), std::cos(alt) * std::sin(az), -std::sin(alt));
        TADSGePoint3d p(30 * u(rng) - 15, 30 * u(rng) - 15, 8 * u(rng));
        QVGe3DFace face(a, b, c, c);
        AcGeVector3d n = face.GetNormal();
        double uu, vv, t;
        if (!ray_triangle(p.asVector(), -light, a.asVector(), b.asVector(), c.asVector(), uu, vv, t)) continue;
        // Leave out what tolerances decide: near edges, faces across the light, hits at the point.
        constexpr double m = 1e-3;
        // Hits within 1e-3 of an edge in barycentric terms, where the snap tolerance decides, are
        // not compared.
        if (std::fabs(uu) < m || std::fabs(vv) < m || std::fabs(1 - uu - vv) < m) continue;
        if (std::fabs(n.dotProduct(light)) < 1e-3 || std::fabs(t) < 1e-3) continue;
        double top = std::max({a.z, b.z, c.z});
        // A triangle whose top is within 1e-2 of the point's height is left out as well.
        if (std::fabs(top - p.z) < 1e-2) continue;
        // Shaded only when the hit is inside the triangle, ahead of the point, on a face whose
        // normal opposes the light, and the face rises above the point.
        int expected = uu > 0 && vv > 0 && uu + vv < 1 && t > 0 && n.dotProduct(light) < 0 && top > p.z ? 1 : 0;
        TDPtrList<QVGe3DFace> faces;
        faces.Append(new QVGe3DFace(face));
        ASSERT_EQ(IsPointShadedByFaces(p, faces, TADSGePoint3d(light.x, light.y, light.z)), expected) << "case " << k;
        ++compared;
        shaded += expected;
    }
    // Guards that the filters leave enough compared cases and a fair share of shaded ones.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(shaded, 30);
}

// Half the length of the summed cross products of consecutive vertices, the area of a planar
// polygon; a repeated vertex adds a zero cross product, so triangles work too.
double area_of(const QVGe3DFace& f) {
    AcGeVector3d sum(0, 0, 0);
    for (int i = 0; i < 4; ++i) sum += f.GetVertex(i).asVector().crossProduct(f.GetVertex((i + 1) % 4).asVector());
    return sum.length() / 2;
}

TEST(CutFaceAtHeight, KeepsWhatLiesAboveThePlane) {
    const double snap = VskGeLib::_DIST_SNAP;
    QVGe3DFace wall = kWallSouth;
    // A nonzero flag on the input shows that the appended pieces come out with flag 0.
    wall.SetFlag(5);
    struct Case {
        const char* name;
        double z0;
        int faces;       // -1: one or more pieces
        double area;     // of everything appended
    } cases[] = {
        {"plane at the top", 10, 0, 0},
        {"plane within snap below the top", 10 - 0.5 * snap, 0, 0},
        {"plane above the face", 12, 0, 0},
        {"plane at the bottom", 0, 1, 100},
        {"plane within snap above the bottom", 0.5 * snap, 1, 100},
        {"plane below the face", -3, 1, 100},
        {"plane through the face", 4, -1, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<QVGe3DFace> target;
        // The face already in the list must stay first; the pieces counted and measured are those
        // from index 1 on.
        target.Append(new QVGe3DFace(kRoofUp));   // already there: kept in front
        CutFaceAtHeight(target, wall, c.z0);
        int appended = target.Length() - 1;
        if (c.faces >= 0) EXPECT_EQ(appended, c.faces);
        else EXPECT_GE(appended, 1);
        double area = 0;
        for (int i = 1; i < target.Length(); ++i) {
            QVGe3DFace* f = target[i];
            EXPECT_EQ(f->GetFlag(), 0);
            // For planes below the wall the bound is its bottom, 0, hence the max.
            for (int k = 0; k < 4; ++k) EXPECT_GE(f->GetVertex(k).z, std::max(c.z0, 0.0) - snap);
            area += area_of(*f);
        }
        // The wall is 10 by 10, so area 100 when kept whole and 10 x (10 - 4) = 60 above a plane
        // at 4.
        EXPECT_NEAR(area, c.area, 1e-9);
    }
}

// Planes are given as a x + b y + c z + d = 0; for the oblique case, dropping from z = 7 to z = 2
// takes 5 steps of (1, 2, -1), giving (3 + 5, 4 + 10, 2) = (8, 14, 2).
TEST(MakeShadowProjectionMatrix, MovesPointsAlongTheDirectionOntoThePlane) {
    struct Case {
        const char* name;
        double plane[4];
        double direction[3];
        TADSGePoint3d point, expected;
    } cases[] = {
        {"vertical light on z = 2", {0, 0, 1, -2}, {0, 0, -1}, {3, 4, 7}, {3, 4, 2}},
        {"oblique light on z = 2", {0, 0, 1, -2}, {1, 2, -1}, {3, 4, 7}, {8, 14, 2}},
        {"point already on the plane", {0, 0, 1, -2}, {1, 2, -1}, {3, 4, 2}, {3, 4, 2}},
        {"tilted plane x + y + z = 3", {1, 1, 1, -3}, {0, 0, -1}, {1, 1, 5}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcGeMatrix3d m;
        ASSERT_EQ(MakeShadowProjectionMatrix(c.plane, c.direction, m), 1);
        TADSGePoint3d p = c.point;
        p.TransformBy(m);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12);
        EXPECT_NEAR(p.y, c.expected.y, 1e-12);
        EXPECT_NEAR(p.z, c.expected.z, 1e-12);
        // The bottom row stays affine: no perspective term and a unit last entry.
        EXPECT_EQ(m.entry[3][0], 0);
        EXPECT_EQ(m.entry[3][3], 1);
    }
    // A direction parallel to the plane has no projection: the call returns 0 and the matrix keeps
    // its old entry.
    AcGeMatrix3d untouched;
    untouched.entry[0][0] = 42;
    double ground[4] = {0, 0, 1, 0}, horizontal[3] = {1, 0, 0};
    EXPECT_EQ(MakeShadowProjectionMatrix(ground, horizontal, untouched), 0);
    EXPECT_EQ(untouched.entry[0][0], 42);
}
}  // namespace
