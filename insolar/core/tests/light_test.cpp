// Light rays against faces: nearest and farthest hits along the ray checked against the ray
// parameter of each face's plane worked out here, the point test on the ray, and the cross product.
#include "insolar/core/light.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "nexcore/ge_face.h"

namespace {

/// A square of side 2·half in the plane x = c, centred on (c, y, z).
QVGePFace3D* square_at_x(double c, double y = 0, double z = 0, double half = 1) {
    // Corners are appended in order round the square, (y−, z−), (y+, z−), (y+, z+), (y−, z+), so
    // the outline is a simple quadrilateral and not a crossed one. The face is made with new; the
    // last test holds it in a unique_ptr.
    auto* f = new QVGePFace3D;
    f->AppendVertex({c, y - half, z - half});
    f->AppendVertex({c, y + half, z - half});
    f->AppendVertex({c, y + half, z + half});
    f->AppendVertex({c, y - half, z + half});
    return f;
}

// Checks each coordinate separately. The default tolerance suits hits that are exact; the random
// test passes 1e-7.
void expect_near(const TADSGePoint3d& a, const TADSGePoint3d& b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(LightLine, NearestAndFarthestHitsAlongTheRay) {
    struct Case {
        const char* name;
        std::vector<double> planes;  // x of each face, in list order
        bool found;
        double nearest, farthest;
    } cases[] = {
        {"no faces", {}, false, 0, 0},
        {"one hit is both", {4}, true, 4, 4},
        {"two hits, far one first", {5, 2}, true, 2, 5},
        {"two hits, near one first", {2, 5}, true, 2, 5},
        {"behind the origin only", {-3, -1}, false, 0, 0},
        {"behind ignored whatever its distance", {-0.5, 7, 3}, true, 3, 7},
        {"a hit at the origin counts", {6, 0}, true, 0, 6},
        {"the same place twice", {3, 3, 3}, true, 3, 3},
        {"three hits", {4, 9, 1}, true, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<QVGePFace3D> faces;
        for (double x : c.planes) faces.Append(square_at_x(x));
        // The constructor takes the direction first and the origin second, as at the random test.
        // This ray starts at the origin and runs along +x, so a square centred on the axis at x is
        // hit at (x, 0, 0), and x is also its ray parameter.
        TLightLine ray(TADSGePoint3d(1, 0, 0), TADSGePoint3d(0, 0, 0));
        // Two distinct sentinels let the not-found branch show that both outputs are left
        // untouched.
        TADSGePoint3d nearest(-99, -99, -99), farthest(-98, -98, -98);
        EXPECT_EQ(ray.IntersectFaces(faces, nearest, farthest), c.found);
        if (c.found) {
            expect_near(nearest, {c.nearest, 0, 0});
            expect_near(farthest, {c.farthest, 0, 0});
        } else {
            expect_near(nearest, {-99, -99, -99});   // left as the caller set them
            expect_near(farthest, {-98, -98, -98});
        }
    }
}

TEST(LightLine, RandomRaysAgreeWithTheRayParameterOfEachPlane) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(-1, 1);
    int checked = 0;
    for (int trial = 0; trial < 300; ++trial) {
        TADSGePoint3d origin(u(rng) * 50, u(rng) * 50, u(rng) * 50);
        // x is ±1 and y, z are at most 0.3 before normalizing. The length is at most about 1.086,
        // so |d.x| stays at least about 0.92 and the division by d.x below stays bounded.
        TADSGePoint3d d(u(rng) >= 0 ? 1 : -1, u(rng) * 0.3, u(rng) * 0.3);
        d.Normalize();
        // Faces across the ray's line at random x, some centred on it, some beside it.
        TDPtrList<QVGePFace3D> faces;
        // worst stays at −1e300 only when no centred face lies ahead of the origin, and the found
        // check relies on that.
        double best = 1e300, worst = -1e300;
        for (int k = 0; k < 6; ++k) {
            const double x = origin.x + u(rng) * 80;
            const double t = (x - origin.x) / d.x;  // where the ray's line crosses the plane
            const TADSGePoint3d on = origin + TADSGePoint3d(d.x * t, d.y * t, d.z * t);
            // A face beside the line is moved 30 in y, so its span of ±1 misses the line. A
            // centred face is moved at most 0.5, which stays inside ±1, so the line hits it.
            const bool beside = u(rng) > 0.5;
            faces.Append(square_at_x(x, on.y + (beside ? 30 : u(rng) * 0.5), on.z, /*half=*/1));
            // Faces with t < 0 lie behind the origin and are left out of the expected range. t = 0
            // still counts, as in the table case of a hit at the origin.
            if (!beside && t >= 0) {
                best = std::min(best, t);
                worst = std::max(worst, t);
            }
        }
        TLightLine ray(d, origin);
        TADSGePoint3d nearest, farthest;
        const bool found = ray.IntersectFaces(faces, nearest, farthest);
        ASSERT_EQ(found, worst > -1e300) << trial;
        if (!found) continue;
        auto at = [&](double t) { return origin + TADSGePoint3d(d.x * t, d.y * t, d.z * t); };
        expect_near(nearest, at(best), 1e-7);
        expect_near(farthest, at(worst), 1e-7);
        ++checked;
    }
    // Each face is centred about three times in four and ahead about half the time. With six
    // faces, roughly 94% of trials expect a hit, so this bound shows that most trials compared
    // points and did not skip.
    EXPECT_GT(checked, 200);
}

TEST(LightLine, PointTestAlongTheRayAndBeyondItsReflection) {
    TLightLine ray(TADSGePoint3d(0, 0, 1), TADSGePoint3d(1, 2, 3));
    struct Case {
        const char* name;
        TADSGePoint3d point;
        bool one_sided;
        bool with_child;
        bool clear;
    } cases[] = {
        {"ahead on the line", {1, 2, 10}, false, false, true},
        {"the origin itself", {1, 2, 3}, false, false, true},
        {"off the line", {1, 2.1, 10}, false, false, false},
        {"behind, two-sided", {1, 2, -5}, false, false, true},
        {"behind, one-sided", {1, 2, -5}, true, false, false},
        {"before the reflection point", {1, 2, 6}, false, true, true},
        {"beyond the reflection point", {1, 2, 10}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh ray is built for each case, so the one-sided flag and the appended child don't
        // carry into later cases.
        TLightLine r(TADSGePoint3d(0, 0, 1), TADSGePoint3d(1, 2, 3));
        if (c.one_sided) r.Set(TLight::kOneSided);
        // The child starts at (1, 2, 8) on the parent's line, and that start serves as the
        // reflection point. z = 6 lies before it and z = 10 beyond it.
        if (c.with_child) r.GetChildren().Append(new TLightLine(TADSGePoint3d(1, 0, 0), TADSGePoint3d(1, 2, 8)));
        EXPECT_EQ(r.IsSegmentClear(c.point), c.clear);
        // e is preset so the check can see that GetReflectionPoint leaves it unchanged when there
        // is no child.
        TADSGePoint3d e(7, 7, 7);
        EXPECT_EQ(r.GetReflectionPoint(e), c.with_child);
        if (c.with_child) expect_near(e, {1, 2, 8});
        else expect_near(e, {7, 7, 7});
        TDPtrList<QVGePFace3D> none;
        r.ReflectOnFaces(none);
        // The expected count is zero even in the cases where a child was appended above, so
        // reflecting against an empty face list leaves the ray with no children.
        EXPECT_EQ(r.GetChildren().Length(), 0);
    }
    // The ray made before the loop is never changed, so its origin is still the second constructor
    // argument.
    expect_near(ray.GetOrigin(), {1, 2, 3});
}

TEST(LightLine, CrossProductAndNormalize) {
    // The order is right-handed: x × y gives +z and y × x gives −z. Parallel vectors such as
    // (2,4,6) and (1,2,3) give zero.
    expect_near(CrossProduct({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    expect_near(CrossProduct({0, 1, 0}, {1, 0, 0}), {0, 0, -1});
    expect_near(CrossProduct({2, 4, 6}, {1, 2, 3}), {0, 0, 0});
    TADSGePoint3d v(3, 0, 4);
    expect_near(v.Normalize(), {0.6, 0, 0.8});
    TADSGePoint3d zero(0, 0, 0);
    expect_near(zero.Normalize(), {0, 0, 0});   // no direction: stays zero, never NaN
}

// QVGeLine is taken as an unbounded line here. The first line starts at x = 5 and heads +x, yet it
// meets the plane x = 2 behind its start. The corner (2, 1, 1) counts as on the face, y = 1.5 lies
// outside the half-width of 1, and a line whose two points are equal yields no hit.
TEST(LightLine, FaceIntersectTakesTheWholeLineAndRefusesAPoint) {
    std::unique_ptr<QVGePFace3D> f(square_at_x(2));
    TADSGePoint3d hit;
    EXPECT_TRUE(f->Intersect(QVGeLine({5, 0.5, 0.5}, {6, 0.5, 0.5}), hit)) << "behind the start counts";
    expect_near(hit, {2, 0.5, 0.5});
    EXPECT_TRUE(f->Intersect(QVGeLine({0, 1, 1}, {1, 1, 1}), hit)) << "a corner is on the face";
    EXPECT_FALSE(f->Intersect(QVGeLine({0, 1.5, 0}, {1, 1.5, 0}), hit));
    EXPECT_FALSE(f->Intersect(QVGeLine({0, 0, 0}, {0, 0, 0}), hit));
    EXPECT_FALSE(f->Intersect(QVGeLine({0, 0, 0}, {0, 1, 0}), hit)) << "parallel to the face";
}

}  // namespace
