// The face index of an obstruction against the full scan of its faces and against an exact
// ray-cylinder test: round buildings divided into chord faces, in millimetre, metre and survey
// coordinates, tall and low, with rays from their own walls and from around them.
#include "insolar/core/face_ray_index.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/shell/sun_config.h"

#include "model_fixtures.h"
#include "nexcore/guards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {
using model_test::CurrentStandard;
using model_test::Drawing;

constexpr double kPi = 3.14159265358979323846;

/// A vertical cylinder: centre, radius, base and height.
struct Cylinder {
    double cx, cy, r, base, height;
};

/// A round building as the drawing gives a CIRCLE: two half circles (nodes carry the arc angle).
void round_building(const Cylinder& c, TSunBuilding& b) {
    b.Outline = QVGePoly2D(1);
    b.Outline.AppendNode(TADSGePoint3d(c.cx - c.r, c.cy, 0), kPi);
    b.Outline.AppendNode(TADSGePoint3d(c.cx + c.r, c.cy, 0), kPi);
    b.Elevation = c.base;
    b.Height = c.height;
    b.UpdateExtents();
}

/// The exact answer: 1 when the ray from `p` toward the sun (against `light`) passes through the
/// cylinder's wall, 0 when it misses it; -1 when it passes within `band` of its surface, where a
/// body of chord faces and the round one may differ, or leaves through the roof.
int exact_cylinder(const Cylinder& c, const TADSGePoint3d& p, const TADSGePoint3d& light, double band) {
    // Plan: p + s (dx, dy), s >= 0, toward the sun.
    const double dx = -light.x, dy = -light.y, dz = -light.z;
    const double ox = p.x - c.cx, oy = p.y - c.cy;
    const double a = dx * dx + dy * dy, b = ox * dx + oy * dy;
    const double horizontal = std::sqrt(a);
    // The plan line's least distance from the axis.
    const double along = -b / a;
    const double cx = ox + along * dx, cy = oy + along * dy;
    const double miss = std::hypot(cx, cy);
    if (std::fabs(miss - c.r) < band) return -1;
    if (miss > c.r || along < 0) return 0;   // the plan line misses, or the circle lies behind
    const double half = std::sqrt(c.r * c.r - miss * miss) / horizontal;
    const double s0 = std::max(0.0, along - half), s1 = along + half;
    // Heights of the ray where it is inside the circle in plan.
    const double z0 = p.z + s0 * dz, z1 = p.z + s1 * dz;
    const double top = c.base + c.height;
    if (std::fabs(z0 - top) < band * 20 || std::fabs(z1 - top) < band * 20) return -1;
    const double lo = std::min(z0, z1), hi = std::max(z0, z1);
    // A ray that leaves through the roof meets its triangles, a fan of slivers that the face test
    // may pass between: there the full scan alone is the reference.
    if (hi > top && lo < top) return -1;
    return hi > c.base && lo < top ? 1 : 0;
}

TADSGePoint3d light_of(double altitude, double azimuth) {
    return {std::cos(altitude) * std::sin(azimuth), std::cos(altitude) * std::cos(azimuth), -std::sin(altitude)};
}

class FaceRayIndexTest : public ::testing::Test {
protected:
    CurrentStandard standard_;
    Drawing dwg_;
};

// Points 5 mm off the wall all round (the surface analysis' test points), on the roof, and around
// the body; suns from all round at 3 to 80 degrees.
TEST_F(FaceRayIndexTest, AnswersAsTheFullScanAndTheExactCylinder) {
    struct Case {
        const char* name;
        Cylinder c;
        double unit;   // drawing units a millimetre
    };
    const Case cases[] = {
        {"6 m slab 30 m high", {0, 0, 6000, 0, 30000}, 1},
        {"24 m tower 80 m high on a 3 m podium", {-20000, 35000, 12000, 3000, 80000}, 1},
        {"metre drawing", {15, -7, 9, 0, 45}, 0.001},
        {"survey coordinates", {500000000, 3400000000, 9000, 0, 45000}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The analysis commands' tolerances, in the case's unit.
        TPushPrec precision(SunDistPrec * c.unit, SunAngPrec);
        TSunBuilding building;
        round_building(c.c, building);
        ASSERT_LT(building.Outline.PathArea(), 0);
        ASSERT_NEAR(building.ExtMax.y - building.ExtMin.y, 2 * c.c.r, 1e-6 * c.c.r);
        TShadowSource indexed, scanned;
        {
            // Chord faces of 50 mm, in the case's unit (the test's drawing is in millimetres).
            TPushValue<double> chord(SunDivPrec, 50 * c.unit);
            indexed.InitFromOutline(building);
            scanned.InitFromOutline(building);
        }
        ASSERT_GT(indexed.Length(), 1000);
        indexed.BuildFaceIndex();
        std::mt19937 rng(126);
        std::uniform_real_distribution<double> unit(0, 1);
        int agreed = 0, shaded = 0, differ = 0;
        const double offset = 5 * c.unit;
        for (int k = 0; k < 600; ++k) {
            const double angle = 2 * kPi * unit(rng);
            TADSGePoint3d p;
            switch (k % 3) {
            case 0:   // off the wall, at the middle of a chord or anywhere along it
                p = {c.c.cx + (c.c.r + offset) * std::cos(angle), c.c.cy + (c.c.r + offset) * std::sin(angle),
                     c.c.base + c.c.height * unit(rng)};
                break;
            case 1:   // around the body, up to its height
                p = {c.c.cx + c.c.r * (1.05 + 3 * unit(rng)) * std::cos(angle),
                     c.c.cy + c.c.r * (1.05 + 3 * unit(rng)) * std::sin(angle), c.c.base + c.c.height * 1.1 * unit(rng)};
                break;
            default:   // over the roof
                p = {c.c.cx + c.c.r * 0.9 * unit(rng) * std::cos(angle), c.c.cy + c.c.r * 0.9 * unit(rng) * std::sin(angle),
                     c.c.base + c.c.height + 100 * c.unit};
                break;
            }
            const TADSGePoint3d light = light_of((3 + 77 * unit(rng)) * kPi / 180, 2 * kPi * unit(rng));
            const int got = indexed.IsPointShaded(p, light);
            ASSERT_EQ(got, scanned.IsPointShaded(p, light)) << "ray " << k;
            // The chords lie within 0.05 mm of the circle: rays passing farther are decided alike.
            const int exact = exact_cylinder(c.c, p, light, 0.5 * c.unit);
            if (exact < 0) continue;
            ++agreed;
            shaded += exact;
            // A ray through the seam of two chord faces (within the snap distance of their edge,
            // seen along the light) is covered by neither: the full scan lets it through as well.
            differ += got != exact;
        }
        EXPECT_LE(differ, agreed / 100) << "rays decided otherwise than by the exact cylinder";
        EXPECT_GT(agreed, 500);
        EXPECT_GT(shaded, 80);
        EXPECT_LT(shaded, agreed - 80);
    }
}

// The index reaches every face, one of a few and one among thousands, and is dropped when the
// faces change.
TEST_F(FaceRayIndexTest, FindsEveryFaceAndIsDroppedWithChangedFaces) {
    TSunBuilding box;
    box.Outline = QVGePoly2D(1);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 10000.0}, {10000.0, 10000.0}, {10000.0, 0.0}})
        box.Outline.AppendNode(TADSGePoint3d(x, y, 0), 0);
    box.Height = 20000;
    box.UpdateExtents();
    TShadowSource source;
    source.InitFromOutline(box);
    insolar::core::FaceRayIndex index(source);
    EXPECT_EQ(index.Size(), source.Length());
    // From the middle of the box, a ray in any direction leaves through one face or two.
    const double light[3] = {0.3, 0.4, -std::sqrt(1 - 0.25)};
    std::vector<int> found;
    index.Candidates(TADSGePoint3d(5000, 5000, 10000), light, found);
    EXPECT_FALSE(found.empty());
    EXPECT_LE(found.size(), static_cast<std::size_t>(source.Length()));

    // South of the box at 2 m, the sun in the north at 45 degrees: the south wall shades.
    const TADSGePoint3d north_sun = light_of(kPi / 4, kPi);
    source.BuildFaceIndex();
    EXPECT_EQ(source.IsPointShaded({5000, -2000, 0}, north_sun), 1);
    EXPECT_EQ(source.IsPointShaded({5000, -30000, 0}, north_sun), 0);
    // Ten times larger: the old faces' index must not answer for the new ones.
    source.Scale(10);
    source.UpdateExtents();
    EXPECT_EQ(source.IsPointShaded({50000, -2000, 0}, north_sun), 1);
}

}  // namespace
