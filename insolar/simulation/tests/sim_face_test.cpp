// The simulation face: construction and cache states, vertex setters and their refusals, point and
// face sides, the pair relation, the shadow matrix and volume, checked against closed forms; and
// seeded random faces for the symmetry of the pair relation and for the kernel's cut by a plane.
#include "insolar/simulation/sim_face.h"

#include "insolar/core/light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using P = TADSGePoint3d;

// Tolerance for values that come from exact arithmetic on small integers or from closed forms.
// Comparisons of float matrices or summed areas pass a looser tolerance explicitly.
constexpr double kExact = 1e-9;

// Compares each component on its own rather than the Euclidean distance, so x, y and z may each
// differ by up to `tol`. With the default 1e-9, (0,0,1) and (0,0,1+5e-10) still match.
bool same(const P& a, const P& b, double tol = kExact) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

/// A horizontal unit-free square of side `s` at height z, counter-clockwise seen from above.
X3DFaceEX square(double z, double s = 10, double x = 0, double y = 0) {
    // The corners run (x,y), (x+s,y), (x+s,y+s), (x,y+s), so the face's normal is +z. For example,
    // square(10) spans 0..10 in x and y at z = 10, and square(0, 100, -50, -50) is a 100 m ground
    // centred on the origin.
    return X3DFaceEX(P(x, y, z), P(x + s, y, z), P(x + s, y + s, z), P(x, y + s, z), /*cache=*/true);
}

/// Area of a face through its distinct corners (the shoelace sum in 3D).
double face_area(const QVGe3DFace& f) {
    // Distinct corners are collected with a 1e-12 tolerance. A triangle stored with a repeated
    // fourth vertex is then summed over its three real corners.
    std::vector<P> c;
    for (int i = 0; i < 4; ++i) {
        bool seen = false;
        for (const P& q : c) seen = seen || same(q, f.GetVertex(i), 1e-12);
        if (!seen) c.push_back(f.GetVertex(i));
    }
    // The sum of c_i × c_{(i+1)} around a planar polygon is twice its area times its unit normal,
    // whatever the origin. For the unit square at z = 0 the terms are 0, (0,0,1), (0,0,1), 0, so
    // the sum is (0,0,2) and the area is 1.
    P sum(0, 0, 0);
    for (std::size_t i = 0; i < c.size(); ++i) sum += CrossProduct(c[i], c[(i + 1) % c.size()]);
    return 0.5 * std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
}

// Each case runs under SCOPED_TRACE so a failure names it. The general case is (2·6−3·5, 3·4−1·6,
// 1·5−2·4) = (−3, 6, −3). Parallel and opposite vectors give the zero vector.
TEST(CrossProduct, AxesAndParallelVectors) {
    struct Case {
        const char* name;
        P a, b, expected;
    } cases[] = {
        {"x by y is z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"y by x is -z", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"parallel", {1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
        {"opposite", {1, 2, 3}, {-1, -2, -3}, {0, 0, 0}},
        {"general", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(same(CrossProduct(c.a, c.b), c.expected));
    }
}

// The cases pin the refusal threshold between 1e-13, which is refused, and 1e-11, which is scaled
// to unit length. A refused vector is left as it was rather than zeroed, which the "below the
// tolerance stays" case checks.
TEST(NormalizeVector, ShortVectorsRefusedOthersScaled) {
    struct Case {
        const char* name;
        P v;
        bool ok;
        P expected;
    } cases[] = {
        {"zero", {0, 0, 0}, false, {0, 0, 0}},
        {"below the tolerance stays", {1e-13, 0, 0}, false, {1e-13, 0, 0}},
        {"unit stays", {0, 1, 0}, true, {0, 1, 0}},
        {"3-4-5", {3, 4, 0}, true, {0.6, 0.8, 0}},
        {"tiny but above", {0, 0, 1e-11}, true, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P v = c.v;
        EXPECT_EQ(NormalizeVector(v), c.ok);
        // A tight 1e-15 works because every expected result is either the untouched input or an
        // exact unit value such as (0.6, 0.8, 0).
        EXPECT_TRUE(same(v, c.expected, 1e-15));
    }
}

// Each case builds a face through a factory and checks four things: the vertex count, whether a
// normal cache exists, whether it holds a valid normal, and the material index, which stays −1
// unless set.
TEST(X3DFaceEX, ConstructorsSetCountCacheAndMaterial) {
    const P a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0);
    const P pts[4] = {a, b, c, d};
    X3DFaceEX source(a, b, c, d, /*cache=*/true);
    source.SetMaterialIndex(2);
    (void)source.GetFaceNormal();   // valid now
    X3DFaceEX uncached(a, b, c, /*cache=*/false);
    uncached.SetMaterialIndex(1);
    struct Case {
        const char* name;
        std::function<X3DFaceEX()> make;
        int count;
        bool cache, valid;
        int material;
    } cases[] = {
        // Default faces sit at the origin: no triangle to span.
        {"default with cache", [] { return X3DFaceEX(true); }, 3, true, false, -1},
        {"default without cache", [] { return X3DFaceEX(false); }, 3, false, false, -1},
        {"three points of an array", [&] { return X3DFaceEX(pts, 3, false); }, 3, false, false, -1},
        {"four points of an array", [&] { return X3DFaceEX(pts, 4, true); }, 4, true, false, -1},
        {"triangle", [&] { return X3DFaceEX(a, b, c, true); }, 3, true, false, -1},
        {"quadrilateral", [&] { return X3DFaceEX(a, b, c, d, false); }, 4, false, false, -1},
        {"copy of a valid cache", [&] { return X3DFaceEX(source); }, 4, true, true, 2},
        {"copy without cache", [&] { return X3DFaceEX(uncached); }, 3, false, false, 1},
        {"plain quadrilateral", [&] { return X3DFaceEX(QVGe3DFace(a, b, c, d)); }, 4, true, false, -1},
        {"plain triangle, repeat last", [&] { return X3DFaceEX(QVGe3DFace(a, b, c, c)); }, 3, true, false, -1},
        {"plain triangle, repeat first", [&] { return X3DFaceEX(QVGe3DFace(a, b, c, a)); }, 3, true, false, -1},
        {"plain triangle, repeat in the middle", [&] { return X3DFaceEX(QVGe3DFace(a, a, b, c)); }, 3, true, false, -1},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        const X3DFaceEX f = cs.make();
        EXPECT_EQ(f.GetVertexCount(), cs.count);
        EXPECT_EQ(f.HasNormalCache(), cs.cache);
        EXPECT_EQ(f.IsNormalValid(), cs.valid);
        EXPECT_EQ(f.GetMaterialIndex(), cs.material);
        // Slot 3 is read for every face. A quadrilateral answers its own fourth corner there; a
        // triangle answers vertex 0.
        EXPECT_TRUE(f.GetVertex(3) == f.GetVertex(cs.count == 3 ? 0 : 3));
        // The default faces are skipped because all their corners sit at the origin and span no
        // triangle.
        if (cs.count == 3 && std::string(cs.name).rfind("default", 0) != 0) {
            EXPECT_TRUE(f.GetVertex(3) == f.GetVertex(0)) << "a triangle repeats vertex 0";
            EXPECT_TRUE(f.IsTriangle(1));
            // The plain-face cases repeat the last, first or middle corner. Whichever is repeated,
            // vertices 0 to 2 must be three distinct points. The triangle a, b, c has area 0.5,
            // well above 0.1.
            EXPECT_GT(face_area(X3DFaceEX(f.GetVertex(0), f.GetVertex(1), f.GetVertex(2), false)), 0.1)
                << "vertices 0 to 2 span the triangle";
        }
    }
    // A copy of the cached square still answers the counter-clockwise normal +z.
    EXPECT_TRUE(same(X3DFaceEX(source).GetFaceNormal(), P(0, 0, 1)));
}

TEST(X3DFaceEX, AssignmentAndNormalCacheStates) {
    const P a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    // Without a cache the normal follows every vertex change at once.
    X3DFaceEX plain(a, b, c, /*cache=*/false);
    // Without a cache the normal comes from the corners each time: a, b, c turn counter-clockwise,
    // giving +z. IsNormalValid stays false because no cache exists to hold a value.
    EXPECT_TRUE(same(plain.GetFaceNormal(), P(0, 0, 1)));
    EXPECT_FALSE(plain.IsNormalValid());
    // Assigning a plain face gives it a cache.
    plain.Assign(QVGe3DFace(a, c, b, b));
    EXPECT_TRUE(plain.HasNormalCache());
    EXPECT_FALSE(plain.IsNormalValid());
    EXPECT_TRUE(same(plain.GetFaceNormal(), P(0, 0, -1)));
    EXPECT_TRUE(plain.IsNormalValid());

    // A cached normal is what the face answers until a vertex changes.
    X3DFaceEX cached(a, b, c, /*cache=*/true);
    // The set normal contradicts the corners, which shows that GetFaceNormal returns the cached
    // value without recomputing it.
    cached.SetCachedNormal(P(0, 0, -1));
    EXPECT_TRUE(same(cached.GetFaceNormal(), P(0, 0, -1))) << "the cache wins over the corners";
    // Moving vertex 1 to an equal point returns true and keeps the cache valid. Moving it to
    // (2,0,0) invalidates the cache, and the next call recomputes +z from a, (2,0,0), c.
    EXPECT_TRUE(cached.ChangeVertex(b, 1)) << "an equal point";
    EXPECT_TRUE(cached.IsNormalValid());
    EXPECT_TRUE(cached.ChangeVertex(P(2, 0, 0), 1));
    EXPECT_FALSE(cached.IsNormalValid());
    EXPECT_TRUE(same(cached.GetFaceNormal(), P(0, 0, 1)));

    // Assigning a face without cache drops the cache; switching it on again starts not valid.
    X3DFaceEX target(a, b, c, true);
    (void)target.GetFaceNormal();
    // Assigning from an uncached face removes the cache. Switching the cache back on does not
    // restore the old normal: it starts not valid.
    target.Assign(X3DFaceEX(a, c, b, false));
    EXPECT_FALSE(target.HasNormalCache());
    target.SetNormalCache(true);
    EXPECT_TRUE(target.HasNormalCache());
    EXPECT_FALSE(target.IsNormalValid());
    target.SetNormalCache(false);
    EXPECT_FALSE(target.HasNormalCache());

    // Pieces always cache, keep the parent index through copies, and take a given normal.
    ChildCutFace piece(QVGe3DFace(a, b, c, c));
    // A piece built from a plain face has parent index 0; a default piece has −1.
    EXPECT_EQ(piece.GetParentIndex(), 0);
    EXPECT_EQ(ChildCutFace().GetParentIndex(), -1);
    piece.SetParentIndex(7);
    piece.SetCachedNormal(P(0, 0, -1));
    // The copy keeps the parent index, the given normal −z and its validity.
    ChildCutFace copy(piece);
    EXPECT_EQ(copy.GetParentIndex(), 7);
    EXPECT_TRUE(copy.IsNormalValid());
    EXPECT_TRUE(same(copy.GetFaceNormal(), P(0, 0, -1)));
}

// Each case checks four things after one change: the return value, the count, the validity and
// vertices 0 and 3. Refused changes (count outside 3..4, fewer than three points, an index outside
// 0..count−1) leave the face and its valid cache untouched. Changing vertex 0 of a triangle also
// moves slot 3, which mirrors it.
TEST(X3DFaceEX, VertexSettersAndRefusals) {
    const P a(0, 0, 0), b(4, 0, 0), c(4, 3, 0), d(0, 3, 0), e(9, 9, 9);
    const P two[2] = {a, b};
    const P five[4] = {a, b, c, d};
    struct Case {
        const char* name;
        X3DFaceEX start;
        bool validate_first;   // ask for the normal before the change
        std::function<bool(X3DFaceEX&)> change;
        bool result;
        int count;
        bool valid;
        P v0, v3;
    } cases[] = {
        {"count 5 refused", X3DFaceEX(a, b, c, true), true, [](X3DFaceEX& f) { return f.SetVertexCount(5); }, false, 3, true, a, a},
        {"count 2 refused", X3DFaceEX(a, b, c, d, true), true, [](X3DFaceEX& f) { return f.SetVertexCount(2); }, false, 4, true, a, d},
        {"triangle to 4 invalidates", X3DFaceEX(a, b, c, true), true, [](X3DFaceEX& f) { return f.SetVertexCount(4); }, true, 4, false, a, a},
        {"quad to 3 keeps validity, closes", X3DFaceEX(a, b, c, d, true), true, [](X3DFaceEX& f) { return f.SetVertexCount(3); }, true, 3, true, a, a},
        {"two points refused", X3DFaceEX(a, b, c, true), true, [&](X3DFaceEX& f) { return f.SetVertices(two, 2); }, false, 3, true, a, a},
        {"four points", X3DFaceEX(a, b, c, true), true, [&](X3DFaceEX& f) { return f.SetVertices(five, 4); }, true, 4, false, a, d},
        {"change vertex -1 refused", X3DFaceEX(a, b, c, true), true, [&](X3DFaceEX& f) { return f.ChangeVertex(e, -1); }, false, 3, true, a, a},
        {"change vertex 3 of a triangle refused", X3DFaceEX(a, b, c, true), true, [&](X3DFaceEX& f) { return f.ChangeVertex(e, 3); }, false, 3, true, a, a},
        {"change vertex 0 of a triangle moves 3", X3DFaceEX(a, b, c, true), true, [&](X3DFaceEX& f) { return f.ChangeVertex(e, 0); }, true, 3, false, e, e},
        {"change vertex 0 of a quad leaves 3", X3DFaceEX(a, b, c, d, true), true, [&](X3DFaceEX& f) { return f.ChangeVertex(e, 0); }, true, 4, false, e, d},
        {"same point keeps validity", X3DFaceEX(a, b, c, true), true, [&](X3DFaceEX& f) { return f.ChangeVertex(a, 0); }, true, 3, true, a, a},
        {"set triangle", X3DFaceEX(a, b, c, d, true), true, [&](X3DFaceEX& f) { f.SetTriangle(e, b, c); return true; }, true, 3, false, e, e},
        {"set quad", X3DFaceEX(a, b, c, true), true, [&](X3DFaceEX& f) { f.SetQuad(d, c, b, a); return true; }, true, 4, false, d, a},
    };
    for (Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // Each case changes its own `start` face in place, which is why `cases` is not const.
        X3DFaceEX& f = cs.start;
        if (cs.validate_first) (void)f.GetFaceNormal();
        EXPECT_EQ(cs.change(f), cs.result);
        EXPECT_EQ(f.GetVertexCount(), cs.count);
        EXPECT_EQ(f.IsNormalValid(), cs.valid);
        EXPECT_TRUE(f.GetVertexCopy(0) == cs.v0);
        EXPECT_TRUE(f.GetVertexCopy(3) == cs.v3);
    }
}

TEST(X3DFaceEX, PointSides) {
    // A sloping face through (0,0,0) with normal (0, -1, 1)/√2 (the plane z = y).
    const X3DFaceEX f(P(0, 0, 0), P(5, 0, 0), P(5, 5, 5), P(0, 5, 5), true);
    const double r = 1 / std::sqrt(2.0);
    // ASSERT rather than EXPECT, because every expected side below depends on this normal's
    // direction.
    ASSERT_TRUE(same(f.GetFaceNormal(), P(0, -r, r)));
    struct Case {
        const char* name;
        P p;
        TFaceSide side;
        bool off;
    } cases[] = {
        {"vertex 0", {0, 0, 0}, SideOn, false},
        {"another vertex", {5, 5, 5}, SideOn, false},
        {"far on the plane", {1e6, 3e5, 3e5}, SideOn, false},
        {"one unit along the normal", {0, -r, r}, SideFront, true},
        {"one unit against it", {0, r, -r}, SideBack, true},
        {"above the slope", {2, 1, 4}, SideFront, true},
        {"below the slope", {2, 4, 1}, SideBack, true},
    };
    // The side follows the sign of the normal · p. For example, (2,1,4) gives (−1+4)/√2 > 0, which
    // is front, and (2,4,1) gives −3/√2, which is back. The point (1e6,3e5,3e5) gives 0 and stays
    // on the plane even at large coordinates.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.ClassifyPoint(c.p), c.side);
        EXPECT_EQ(f.IsOffPlane(c.p), c.off);
    }
    // The light vector is the direction light travels. With (0,0,−1) the dot product with the
    // normal is −1/√2, so the face is lit. (0,−1,0) gives +1/√2 and (1,0,0) gives 0; both are
    // unlit, so grazing light does not count.
    EXPECT_FALSE(f.IsLit(P(0, 0, -1), /*enabled=*/false));
    EXPECT_TRUE(f.IsLit(P(0, 0, -1), true)) << "light from above falls on a face facing up";
    EXPECT_FALSE(f.IsLit(P(0, -1, 0), true)) << "light running along the normal's side";
    EXPECT_FALSE(f.IsLit(P(1, 0, 0), true)) << "grazing light";
}

TEST(FacePairRelation, FaceSidesAndPairs) {
    // a.ClassifyFace(b) tells where a lies against b's plane. The roof at z = 10 is in front of
    // the ground's plane, whose normal is +z. The ground lies behind the roof's plane.
    const X3DFaceEX roof = square(10), ground = square(0, 100, -50, -50);
    const X3DFaceEX other_roof = square(10, 5, 20, 20);   // the same plane as `roof`
    // Two walls crossing each other at their middles: x = 5 and y = 5.
    const X3DFaceEX wall_x(P(5, 0, 0), P(5, 10, 0), P(5, 10, 10), P(5, 0, 10), true);
    const X3DFaceEX wall_y(P(0, 5, 0), P(10, 5, 0), P(10, 5, 10), P(0, 5, 10), true);
    // Two walls meeting at a right-angled corner (a building's corner).
    const X3DFaceEX south(P(0, 0, 0), P(10, 0, 0), P(10, 0, 3), P(0, 0, 3), true);
    const X3DFaceEX east(P(10, 0, 0), P(10, 10, 0), P(10, 10, 3), P(10, 0, 3), true);
    // A face sloping up through z = 12 (the plane z = y + 5) and a small square at z = 12 above its
    // low end: the slope crosses the square's plane, the square lies wholly in front of the slope.
    const X3DFaceEX tilted(P(0, 0, 5), P(10, 0, 5), P(10, 10, 15), P(0, 10, 15), true);
    // The slope's normal is (0,−1,1)/√2. The square at z = 12 gives z − y − 5 ≥ 5 over its area,
    // so it lies in front of the slope. The slope spans z 5..15, so it lies on both sides of z =
    // 12.
    const X3DFaceEX high = square(12, 2);
    struct Case {
        const char* name;
        const X3DFaceEX &a, &b;
        TFaceSide a_vs_b, b_vs_a;
        int relation, reverse;
    } cases[] = {
        {"roof over the ground", roof, ground, SideFront, SideBack, kPairCanShade, kPairCannotShade},
        {"coplanar", roof, other_roof, SideOn, SideOn, kPairCannotShade, kPairCannotShade},
        {"crossing walls", wall_x, wall_y, SideBoth, SideBoth, kPairCrossing, kPairCrossing},
        {"walls at a corner", south, east, SideBack, SideBack, kPairCannotShade, kPairCannotShade},
        {"slope through the plane of a square above it", tilted, high, SideBoth, SideFront, kPairCannotShade, kPairCanShade},
        {"ground under a slope", tilted, ground, SideFront, SideBoth, kPairCanShade, kPairCannotShade},
    };
    // In these cases FacePairRelation(a, b) is kPairCanShade when some of a lies in front of b and
    // some of b lies behind a. It is kPairCrossing when each face lies on both sides of the other.
    // Otherwise it is kPairCannotShade, which covers coplanar faces and corner walls that touch
    // only at an edge.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.ClassifyFace(c.b), c.a_vs_b);
        EXPECT_EQ(c.b.ClassifyFace(c.a), c.b_vs_a);
        EXPECT_EQ(c.a.IsNotBehind(c.b), c.a_vs_b != SideBack && c.a_vs_b != SideBoth);
        EXPECT_EQ(c.a.IsNotInFront(c.b), c.a_vs_b != SideFront && c.a_vs_b != SideBoth);
        EXPECT_EQ(FacePairRelation(c.a, c.b), c.relation);
        EXPECT_EQ(FacePairRelation(c.b, c.a), c.reverse);
    }
}

TEST(X3DFaceEX, PlanesAgreeWithTheKernelPlane) {
    // The edges (3,0,0) and (0,0,6) give the cross product (0,−18,0), so the normal is −y.
    // A·x+B·y+C·z+D must vanish at y = 2, so D = 2.
    const X3DFaceEX f(P(1, 2, 3), P(4, 2, 3), P(4, 2, 9), true);   // the plane y = 2, normal -y
    const Plane p = f.GetPlane();
    EXPECT_NEAR(p.A, 0, kExact);
    EXPECT_NEAR(p.B, -1, kExact);
    EXPECT_NEAR(p.C, 0, kExact);
    EXPECT_NEAR(p.D, 2, kExact);
    double buffer[4];
    // The array overload writes A, B, C, D in that order. The kernel plane carries the same B and
    // D.
    f.GetPlane(buffer);
    EXPECT_EQ(Plane({buffer[0], buffer[1], buffer[2], buffer[3]}), p);
    QVGePlane k;
    f.GetKernelPlane(k);
    EXPECT_DOUBLE_EQ(k.GetParaB(), p.B);
    EXPECT_DOUBLE_EQ(k.GetParaD(), p.D);
}

/// A point multiplied by a column-major 4×4 matrix.
P apply(const float m[16], const P& p) {
    P out;
    // The matrix is column-major: row r takes m[r], m[4+r] and m[8+r], plus the translation in
    // m[12+r]. The w row is not used here because the test checks that it is 0, 0, 0, 1.
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
    return out;
}

TEST(X3DFaceEX, ShadowMatrixMovesPointsAlongTheLightOntoThePlane) {
    const X3DFaceEX ground = square(0, 100, -50, -50);
    float m[16];
    // Filling the matrix with 42 exposes any write by the disabled call.
    for (float& v : m) v = 42;
    ground.GetShadowMatrix(m, P(0, 0, -1), /*enabled=*/false);
    for (float v : m) EXPECT_EQ(v, 42) << "disabled writes nothing";

    // A sloping receiver z = y + 1 and an oblique light; the closed form: p + t·dir with t chosen
    // so that the point meets the plane.
    const X3DFaceEX slope(P(0, 0, 1), P(5, 0, 1), P(5, 5, 6), P(0, 5, 6), true);
    const double s = 1 / std::sqrt(3.0);
    struct Case {
        const char* name;
        const X3DFaceEX& face;
        P dir, point;
    } cases[] = {
        {"straight down onto the ground", ground, {0, 0, -1}, {3, 4, 7}},
        {"a point on the plane stays", ground, {s, s, -s}, {3, 4, 0}},
        {"oblique onto the ground", ground, {s, s, -s}, {1, 2, 10}},
        {"oblique onto a slope", slope, {s, s, -s}, {2, 1, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.face.GetShadowMatrix(m, c.dir, true);
        const Plane pl = c.face.GetPlane();
        // Solving A(p+t·d)x + … + D = 0 gives t = −Evaluate(p)/(n·d). Straight down from (3,4,7)
        // onto z = 0 gives t = −7/−1 = 7, so the expected point is (3,4,0).
        const double t = -pl.Evaluate(c.point) / (pl.A * c.dir.x + pl.B * c.dir.y + pl.C * c.dir.z);
        const P expected = c.point + P(c.dir.x * t, c.dir.y * t, c.dir.z * t);
        // The looser 1e-4 allows for the float matrix entries.
        EXPECT_TRUE(same(apply(m, c.point), expected, 1e-4)) << apply(m, c.point).x << " " << expected.x;
        // A last row of 0,0,0,1 makes the projection affine, so no division by w is needed.
        EXPECT_EQ(m[3], 0);
        EXPECT_EQ(m[7], 0);
        EXPECT_EQ(m[11], 0);
        EXPECT_EQ(m[15], 1);
    }
}

TEST(IsFaceInVolume, EmptyListAndThePrismOverAFace) {
    TList<Plane> planes;
    // With no planes, every face counts as inside.
    EXPECT_TRUE(IsFaceInVolume(planes, square(0))) << "no plane rules anything out";

    // A 10 m square at height 10 lit straight down: its volume is the prism over the square.
    const X3DFaceEX caster = square(10);
    // The first plane is the caster's own plane; then comes one plane per edge, containing that
    // edge and the light direction. With light straight down these planes are the vertical walls
    // of the prism.
    caster.BuildShadowVolume(planes, P(0, 0, -1));
    ASSERT_EQ(planes.GetLength(), 5);
    EXPECT_EQ(planes.GetAt(0), caster.GetPlane());
    struct Case {
        const char* name;
        X3DFaceEX face;
        bool inside;
    } cases[] = {
        {"small square above, over the caster", square(12, 2, 4, 4), true},
        {"large square above, overlapping", square(12, 30, -10, -10), true},
        {"above but beside", square(12, 2, 20, 4), false},
        {"below the caster", square(5, 2, 4, 4), false},
        {"touching the caster's plane only", square(10, 2, 4, 4), false},
    };
    // Per these cases, a face counts as inside only when it lies strictly on the front side of the
    // caster's plane (z above 10) and overlaps the prism sideways. A face at z = 5, or one in the
    // plane z = 10, does not.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsFaceInVolume(planes, c.face), c.inside);
    }
    // Edge planes contain their edge and the light: every caster vertex is on each edge plane.
    for (int i = 1; i < 5; ++i) {
        const Plane& p = planes.GetAt(i);
        EXPECT_NEAR(p.Evaluate(caster.GetVertex(i - 1)), 0, kExact);
        EXPECT_NEAR(p.Evaluate(caster.GetVertex(i % 4)), 0, kExact);
    }
}

// --- seeded properties ---------------------------------------------------------------------------

/// A random planar face: a triangle or a convex quadrilateral (corners on a circle, in turn) on a
/// random plane, as walls, caps and model faces are.
X3DFaceEX random_face(std::mt19937& rng) {
    // u and v form an orthonormal pair spanning a random plane. The corners lie on a circle of
    // radius r at rising angles. Each step turns 0.2..1.4 rad, so four steps turn at most 5.6 rad,
    // which is less than 2π. The corners stay in order and the polygon stays convex.
    std::uniform_real_distribution<double> coord(-20, 20), radius(1, 15), turn(0.2, 1.4);
    const P centre(coord(rng), coord(rng), coord(rng));
    P u(coord(rng), coord(rng), coord(rng)), w(coord(rng), coord(rng), coord(rng));
    NormalizeVector(u);
    P v = CrossProduct(u, w);
    // If w is parallel to u, the cross product is too short and NormalizeVector refuses it, so u ×
    // z takes its place.
    if (!NormalizeVector(v)) v = CrossProduct(u, P(0, 0, 1)), NormalizeVector(v);
    const int count = std::uniform_int_distribution<int>(3, 4)(rng);
    P pts[4];
    double angle = 0;
    const double r = radius(rng);
    for (int i = 0; i < count; ++i) {
        angle += turn(rng);
        pts[i] = centre + P(u.x * r * std::cos(angle) + v.x * r * std::sin(angle),
                            u.y * r * std::cos(angle) + v.y * r * std::sin(angle),
                            u.z * r * std::cos(angle) + v.z * r * std::sin(angle));
    }
    return X3DFaceEX(pts, count, true);
}

TEST(FacePairRelation, SeededPairsAreConsistentBothWays) {
    // The fixed seed makes every run draw the same 4000 pairs.
    std::mt19937 rng(42);
    int seen[12] = {};
    for (int k = 0; k < 4000; ++k) {
        const X3DFaceEX a = random_face(rng), b = random_face(rng);
        const int ab = FacePairRelation(a, b), ba = FacePairRelation(b, a);
        // `seen` counts each relation value, indexed by that value.
        ++seen[ab];
        if (ab == kPairCanShade) {
            EXPECT_EQ(ba, kPairCannotShade) << "pair " << k;
        }
        if (ab == kPairCrossing) {
            EXPECT_EQ(ba, kPairCrossing) << "pair " << k;
        }
        // The meaning of 5 and 11 in closed form: vertex signs against each plane.
        auto signs = [](const X3DFaceEX& of, const X3DFaceEX& against, bool& pos, bool& neg) {
            const Plane p = against.GetPlane();
            pos = neg = false;
            for (int i = 0; i < of.GetVertexCount(); ++i) {
                const double e = p.Evaluate(of.GetVertex(i));
                pos = pos || e > 1e-6;
                neg = neg || e < -1e-6;
            }
        };
        bool a_pos, a_neg, b_pos, b_neg;
        signs(a, b, a_pos, a_neg);
        signs(b, a, b_pos, b_neg);
        if (ab == kPairCanShade) {
            EXPECT_TRUE(a_pos && b_neg) << "a partly in front of b, b partly behind a";
        }
        if (ab == kPairCrossing) {
            EXPECT_TRUE(a_pos && a_neg && b_pos && b_neg);
        }
    }
    // Each of the three relations must occur more than 100 times, so the per-relation checks above
    // are actually exercised.
    EXPECT_GT(seen[kPairCanShade], 100);
    EXPECT_GT(seen[kPairCannotShade], 100);
    EXPECT_GT(seen[kPairCrossing], 100);
}

TEST(SectByPlane, SeededPiecesLieOnTheirSideAndKeepTheArea) {
    // The fixed seed makes every run draw the same 1000 pairs. Each face is cut by the plane of an
    // unrelated random face.
    std::mt19937 rng(7);
    int cut = 0;
    for (int k = 0; k < 1000; ++k) {
        const X3DFaceEX face = random_face(rng), knife = random_face(rng);
        QVGePlane plane;
        knife.GetKernelPlane(plane);
        TDPtrList<QVGe3DFace> front, back;
        face.SectByPlane(plane, front, back);
        double area = 0;
        // Side 0 walks the front pieces and side 1 the back pieces. A vertex on the plane is
        // allowed in either list within 1e-9.
        for (int side = 0; side < 2; ++side) {
            TDPtrList<QVGe3DFace>& list = side == 0 ? front : back;
            for (int i = 0; i < list.Length(); ++i) {
                const QVGe3DFace& piece = *list[i];
                area += face_area(piece);
                for (int v = 0; v < 4; ++v) {
                    const double e = plane.Evaluate(piece.GetVertex(v));
                    if (side == 0) {
                        EXPECT_GE(e, -1e-9) << "front piece of pair " << k;
                    } else {
                        EXPECT_LE(e, 1e-9) << "back piece of pair " << k;
                    }
                }
            }
        }
        if (front.Length() && back.Length()) ++cut;
        // The pieces' areas must add up to the face's area, so no part is lost or counted twice.
        // max(1, area) turns the relative tolerance into an absolute 1e-7 for faces under one
        // square unit.
        EXPECT_NEAR(area, face_area(face), 1e-7 * std::max(1.0, face_area(face))) << "pair " << k;
        // When pieces fall on both sides, ClassifyFace against the knife must agree that the face
        // straddles its plane.
        if (front.Length() && back.Length()) {
            EXPECT_EQ(face.ClassifyFace(knife), SideBoth) << "pair " << k;
        }
    }
    // At least 100 of the 1000 pairs must really be cut, so the two-sided checks are exercised.
    EXPECT_GT(cut, 100);
}

}  // namespace
