// Host geometry: ads point helpers, vectors, matrices and arrays.
#include "platform/host/gegeom.h"

#include "platform/host/acstatus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Absolute tolerance for the near-equality checks; the literal 1e-9 used further down has the same
// value.
constexpr double kTol = 1e-9;
constexpr double kPi = 3.14159265358979323846;

TEST(AdsPoints, AngleDistanceAndPolarAgree) {
    // Each case gives the expected angle from a to b in radians within 0..2π, measured in the XY
    // plane, and the full 3D distance; the south-west case expects 5π/4, not -3π/4.
    struct Case { const char* name; ads_point a, b; double angle, dist; };
    const Case cases[] = {
        {"same point", {1, 1, 0}, {1, 1, 0}, 0, 0},
        {"east", {0, 0, 0}, {2, 0, 0}, 0, 2},
        {"north", {0, 0, 0}, {0, 3, 0}, kPi / 2, 3},
        {"south-west wraps to 0..2pi", {0, 0, 0}, {-1, -1, 0}, 5 * kPi / 4, std::sqrt(2.0)},
        {"3D distance, planar angle", {0, 0, 0}, {3, 0, 4}, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(acutAngle(c.a, c.b), c.angle, kTol);
        EXPECT_NEAR(acutDistance(c.a, c.b), c.dist, kTol);
        ads_point p;
        // Polar gets the planar length rather than the case's distance: in the 3D case the
        // distance is 5 but hypot(3, 0) is 3, so the point lands on b's x and y at (3, 0) while z
        // comes from a.
        acutPolar(c.a, c.angle, std::hypot(c.b[0] - c.a[0], c.b[1] - c.a[1]), p);
        EXPECT_NEAR(p[0], c.b[0], 1e-9);
        EXPECT_NEAR(p[1], c.b[1], 1e-9);
        EXPECT_EQ(p[2], c.a[2]);   // polar keeps z
    }
    ads_point q = {1, 2, 3};
    // From (1, 2, 3) at angle 0 and length 1 the x coordinate becomes 1 + 1 = 2 even with input
    // and output the same array.
    acutPolar(q, 0, 1, q);   // result may alias the input
    EXPECT_NEAR(q[0], 2, kTol);
}

TEST(AdsPoints, Intersections) {
    // teston 1 asks for a point on both segments, 0 for one on the infinite lines; x and y are
    // checked only when rc is RTNORM.
    struct Case { const char* name; ads_point f1, t1, f2, t2; int teston; int rc; double x, y; };
    // Lines y = 0 and x = 3 meet at (3, 0), outside the first segment's 0..1, so only teston 0
    // finds it; the skew pair lies at z = 0 and z = 1, so even the infinite lines give RTNONE; a
    // shared endpoint counts as lying on both segments.
    const Case cases[] = {
        {"crossing segments", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, 1, RTNORM, 1, 1},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 0, RTNONE, 0, 0},
        {"lines meet beyond segments", {0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, 0, RTNORM, 3, 0},
        {"segments do not meet", {0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, 1, RTNONE, 0, 0},
        {"skew in 3D", {0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 2, 1}, 0, RTNONE, 0, 0},
        {"touching at an end", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 5, 0}, 1, RTNORM, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sentinel fill; the result is never compared when no intersection is expected.
        ads_point r = {-99, -99, -99};
        EXPECT_EQ(acdbInters(c.f1, c.t1, c.f2, c.t2, c.teston, r), c.rc);
        if (c.rc == RTNORM) {
            EXPECT_NEAR(r[0], c.x, 1e-9);
            EXPECT_NEAR(r[1], c.y, 1e-9);
        }
    }
}

TEST(Vectors, NormalizeAnglesAndRotation) {
    AcGeVector3d zero;
    zero.normalize();
    EXPECT_TRUE(zero.isZeroLength());   // stays zero rather than NaN
    AcGeVector3d v(3, 4, 0);
    v.normalize();
    EXPECT_NEAR(v.length(), 1, kTol);
    EXPECT_NEAR(AcGeVector3d::kXAxis.angleTo(AcGeVector3d::kYAxis), kPi / 2, kTol);
    // With a reference axis the angle runs counterclockwise about it, so -Y from X about Z is
    // 3π/2, where the unsigned angle on the line above is π/2.
    EXPECT_NEAR(AcGeVector3d::kXAxis.angleTo(-AcGeVector3d::kYAxis, AcGeVector3d::kZAxis), 3 * kPi / 2, kTol);
    AcGeVector3d r = AcGeVector3d::kXAxis;
    r.rotateBy(kPi / 2, AcGeVector3d::kZAxis);
    EXPECT_TRUE(r.isEqualTo(AcGeVector3d::kYAxis, AcGeTol()));
    // Opposite directions and different lengths still count as parallel.
    EXPECT_TRUE(AcGeVector3d(0, 0, 2).isParallelTo(AcGeVector3d(0, 0, -1)));
}

TEST(Matrices, ComposeInvertAndPlaneSystems) {
    // The rightmost factor applies first: (1, 0, 0) scaled by 2 is (2, 0, 0), turned a quarter
    // about Z is (0, 2, 0), moved 5 along x is (5, 2, 0).
    AcGeMatrix3d m = AcGeMatrix3d::translation(AcGeVector3d(5, 0, 0)) *
                     AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis) * AcGeMatrix3d::scaling(2);
    AcGePoint3d p(1, 0, 0);
    p.transformBy(m);
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(5, 2, 0)));
    p.transformBy(m.inverse());
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1, 0, 0)));
    // Rotation with one uniform scale keeps the axes orthogonal and equal in length, so scale()
    // reports the factor 2.
    EXPECT_TRUE(m.isUniScaledOrtho());
    EXPECT_NEAR(m.scale(), 2, kTol);

    // World-to-plane and back are inverse, and the plane normal maps to z.
    AcGeVector3d n(1, 1, 1);
    // n = (1, 1, 1) is not unit length; both matrices accept it as given.
    AcGeMatrix3d w2p = AcGeMatrix3d::worldToPlane(n), p2w = AcGeMatrix3d::planeToWorld(n);
    EXPECT_TRUE((w2p * p2w).isEqualTo(AcGeMatrix3d::kIdentity));
    // The unit normal (1, 1, 1)/√3 is what must land on the Z axis.
    AcGeVector3d nz = n.normal();
    nz.transformBy(w2p);
    EXPECT_TRUE(nz.isEqualTo(AcGeVector3d::kZAxis));

    AcGeMatrix3d mirror;
    // Plane x = 1, through (1, 0, 0) with normal X: x = 3 reflects to 2·1 − 3 = −1 with y kept,
    // and the reflection reverses orientation, hence the negative determinant.
    mirror.setToMirroring(AcGePoint3d(1, 0, 0), AcGeVector3d::kXAxis);
    AcGePoint3d q(3, 1, 0);
    q.transformBy(mirror);
    EXPECT_TRUE(q.isEqualTo(AcGePoint3d(-1, 1, 0)));
    EXPECT_LT(mirror.det(), 0);
}

TEST(Arrays, FindInsertAndGrowth) {
    AcArray<AcGePoint3d> a;
    EXPECT_EQ(a.length(), 0);
    // Default grow length; two appends to the empty array allocate one block of that many slots.
    EXPECT_EQ(a.growLength(), 8);
    a.append(AcGePoint3d(1, 0, 0));
    a.append(AcGePoint3d(2, 0, 0));
    EXPECT_EQ(a.physicalLength(), 8);   // first growth by the grow length
    // After both inserts the x values are 0, 1, 2, 9.
    a.insertAt(0, AcGePoint3d(0, 0, 0));
    a.insertAt(a.length(), AcGePoint3d(9, 0, 0));   // insert at the end appends
    std::int32_t idx = -1;
    EXPECT_TRUE(a.find(AcGePoint3d(2, 0, 0), idx, 0));
    EXPECT_EQ(idx, 2);
    // x = 0 sits at index 0, before the start index 1, so it is not found.
    EXPECT_FALSE(a.find(AcGePoint3d(0, 0, 0), idx, 1));   // search starts at the given index
    // Removing index 0 shifts the rest down to x = 1, 2, 9.
    a.removeAt(0);
    EXPECT_EQ(a.length(), 3);
    EXPECT_TRUE(a.first().isEqualTo(AcGePoint3d(1, 0, 0)));
}

}  // namespace
