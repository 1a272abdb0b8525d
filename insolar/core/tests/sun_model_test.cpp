// The analysis model: its box pre-test, the obstruction test with its exclusions for a window's
// own balconies and attached parts, extents, and the model as planar faces.
#include "insolar/core/sun_model.h"

#include "model_fixtures.h"
#include "nexcore/guards.h"
#include "shadow_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {
using model_test::CurrentStandard;
// Used for azimuths and for the quarter turns that give a light component of 0.
constexpr double kPi = 3.14159265358979323846;

// The light travelling opposite to `toward_sun`, normalised.
TADSGePoint3d light_from(double x, double y, double z) {
    // Dividing by the length makes the light a unit vector: toward-sun (0, -1, 1) becomes light
    // (0, 0.7071, -0.7071).
    const double n = std::hypot(x, y, z);
    return {-x / n, -y / n, -z / n};
}

// Builds an axis-aligned rectangular block. UpdateExtents runs last, so the extents come from the
// outline, elevation and height set just above it.
TSunBuilding* box_building(double x0, double y0, double x1, double y1, double elevation, double height,
                           const wchar_t* name = L"") {
    auto* b = new TSunBuilding;
    b->Outline = shadow_test::outline_of({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    b->Elevation = elevation;
    b->Height = height;
    b->Name = name;
    b->UpdateExtents();
    return b;
}

// With the box test on, SegmentHitsBox returns 1 only when the ray from the point toward the sun
// can reach the box. For example, in "passes over it" the toward-sun direction is (0, 1, 2) from
// (5, -5, 5): the ray reaches y = 0 at z = 15, above the top at 10, so it misses. The open box of
// ±kUnboundedExtent accepts a ray heading away.
TEST(SegmentHitsBox, ClipsTheSunRayInThreeProjections) {
    const TADSGePoint3d lo(0, 0, 0), hi(10, 10, 10);
    struct Case {
        const char* name;
        TADSGePoint3d point, light, min, max;
        int hits;
    } cases[] = {
        {"through the box", {5, -5, 5}, light_from(0, 1, 0.1), lo, hi, 1},
        {"starting inside", {5, 5, 5}, light_from(1, 0, 1), lo, hi, 1},
        {"away from the box", {5, -5, 5}, light_from(0, -1, 0.1), lo, hi, 0},
        {"passes beside it in plan", {20, -5, 5}, light_from(0, 1, 0.1), lo, hi, 0},
        {"passes over it: plan crosses, elevation does not", {5, -5, 5}, light_from(0, 1, 2), lo, hi, 0},
        {"above it, plan inside", {5, 5, 20}, light_from(1, 0, 0.1), lo, hi, 0},
        {"open box admits everything", {5, -5, 5}, light_from(0, -1, 0.1),
         {-kUnboundedExtent, -kUnboundedExtent, -kUnboundedExtent}, {kUnboundedExtent, kUnboundedExtent, kUnboundedExtent}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPushValue<int> on(g_bRayBoxTest, 1);
        EXPECT_EQ(SegmentHitsBox(c.point, c.light, c.min, c.max), c.hits);
        TPushValue<int> off(g_bRayBoxTest, 0);
        // With the switch off there is no culling, so every case answers 1, even rays that point
        // away from the box.
        EXPECT_EQ(SegmentHitsBox(c.point, c.light, c.min, c.max), 1) << "switched off: no culling";
    }
}

// The sure box test against the box test itself: wherever it answers true the box test answers 1.
// Rays aimed at the box's faces, edges and corners and moved off them by tiny amounts either way,
// at ordinary and at survey coordinates, with light components of 0 among them.
TEST(RayBoxSureTest, SureOnlyWhereTheBoxTestPasses) {
    // The box test must be on, so that SegmentHitsBox does the real clip that the sure test is
    // checked against.
    TPushValue<int> on(g_bRayBoxTest, 1);
    // A fixed seed makes every run draw the same rays.
    std::mt19937 rng(3);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    // The offsets move the boxes to survey-sized coordinates, where rounding near faces matters
    // most.
    for (double offset : {0.0, -3e5, 4.2e9}) {
        SCOPED_TRACE(offset);
        int sure = 0, hits = 0;
        for (int i = 0; i < 40000; ++i) {
            const TADSGePoint3d lo(offset + uni(-1e5, 1e5), offset + uni(-1e5, 1e5), uni(0, 3000));
            const TADSGePoint3d hi(lo.x + uni(1000, 45000), lo.y + uni(1000, 20000), lo.z + uni(1000, 100000));
            double altitude = uni(0.02, 1.5), azimuth = uni(-kPi, kPi);
            // Every seventh ray gets an azimuth that is a multiple of π/2. Because cos(π/2) is not
            // exactly 0 in floating point, the component is then also zeroed by hand.
            if (i % 7 == 0) azimuth = kPi / 2 * (i % 4);   // a light component of 0
            // Negating the toward-sun direction gives the light. With an altitude of 0.02 to 1.5
            // radians, z is always negative.
            TADSGePoint3d light(-std::cos(altitude) * std::cos(azimuth), -std::cos(altitude) * std::sin(azimuth),
                                -std::sin(altitude));
            if (i % 7 == 0) (i % 2 ? light.x : light.y) = 0;
            // A point of a face, an edge or a corner (each coordinate at the box's side or inside),
            // nudged by a few units of its last place or not at all, then back along the ray.
            double at[3];
            const double l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
            for (int a = 0; a < 3; ++a) {
                const int pick = static_cast<int>(uni(0, 3));
                at[a] = pick == 0 ? l[a] : pick == 1 ? h[a] : uni(l[a], h[a]);
                // (i % 3 - 1) is -1, 0 or +1; times up to 8 × |value| × 1.2e-16, this moves a
                // coordinate by a few units of its last place, either way or not at all.
                at[a] += (i % 3 - 1) * uni(0, 8) * std::fabs(at[a]) * 1.2e-16;
            }
            const double back = uni(0, 2e5);
            // Moving along the light puts the point downstream of the chosen spot, so the ray from
            // the point back toward the sun passes that spot.
            const TADSGePoint3d p(at[0] + light.x * back, at[1] + light.y * back, at[2] + light.z * back);
            // The reciprocals are handed to holds; a zero component gets INFINITY instead of a
            // division by zero.
            const double inverse[3] = {light.x != 0 ? 1 / light.x : INFINITY, light.y != 0 ? 1 / light.y : INFINITY,
                                       light.z != 0 ? 1 / light.z : INFINITY};
            // The largest magnitude among the point and both corners is the coordinate scale given
            // to prepare.
            const double scale = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), std::fabs(lo.x),
                                           std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x), std::fabs(hi.y),
                                           std::fabs(hi.z)});
            RayBoxSureTest test;
            test.prepare(p, lo, hi, scale);
            const int exact = SegmentHitsBox(p, light, lo, hi);
            hits += exact;
            // When the sure test declines, nothing is required of this ray. Only when it holds
            // must the exact test report a hit.
            if (!test.holds(light, inverse)) continue;
            ++sure;
            ASSERT_EQ(exact, 1) << "point (" << p.x << ", " << p.y << ", " << p.z << ")";
        }
        // The sure test must answer for more than a quarter of the hits, so a test that never
        // holds cannot pass.
        EXPECT_GT(sure, hits / 4) << "the sure test answers for rays through the box";
    }
}

// A south-facing window of building A at the origin, floor 5, window 3, with a part 10 m south.
TEST(SunBuildingEx, OwnBalconiesAndAttachedPartsAreSkipped) {
    // The point (0, -5, 1000) looks south at 45° toward the block from y -10000 to -12000. It
    // meets the block about 10 m up, well under the 30 m top, so the block shades the point unless
    // a rule skips it. A balcony of the window's own building is skipped when the flag is set,
    // with names compared without case; an attached part is skipped for its window number on its
    // floor or, with floor 0, on any floor. Neither rule applies without a window or without a
    // building name.
    CurrentStandard standard;
    const TADSGePoint3d from_south = light_from(0, -1, 1);
    struct Case {
        const char* name;
        int ignore_own_balconies;
        const wchar_t* part_building;
        int balcony, attach_window, attach_floor;
        const wchar_t* window_building;
        bool with_window, blocked;
    } cases[] = {
        {"plain part shades", 1, L"A", 0, 0, 0, L"A", true, true},
        {"own balcony, flag set", 1, L"A", 1, 0, 0, L"A", true, false},
        {"own balcony, names differ in case", 1, L"a", 1, 0, 0, L"A", true, false},
        {"own balcony, flag clear", 0, L"A", 1, 0, 0, L"A", true, true},
        {"balcony of another building", 1, L"B", 1, 0, 0, L"A", true, true},
        {"window without building name", 1, L"A", 1, 0, 0, L"", true, true},
        {"point analysis: no window", 1, L"A", 1, 0, 0, L"A", false, true},
        {"attached to window 3 on every floor", 1, L"A", 0, 3, 0, L"A", true, false},
        {"attached to window 3 on floor 5", 1, L"A", 0, 3, 5, L"A", true, false},
        {"attached to window 3 on floor 6", 1, L"A", 0, 3, 6, L"A", true, true},
        {"attached to window 4", 1, L"A", 0, 4, 0, L"A", true, true},
        {"attached, window of another building", 1, L"A", 0, 3, 0, L"B", true, true},
        {"attached, window without building name", 1, L"A", 0, 3, 0, L"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the configuration flags to just kIgnoreOwnBalconies or to nothing, for this case.
        TPushValue<int> flags(TSunConfig::Flags, c.ignore_own_balconies ? TSunConfig::kIgnoreOwnBalconies : 0);
        TWinSunlightInfo window;
        window.FloorNo = 5;
        window.WindowNo = 3;
        window.BuildingName = c.window_building;
        TWinSunlightInfo* w = c.with_window ? &window : nullptr;

        // Passing true makes the model own its items, as the borrowing test shows by contrast, so
        // the part is deleted with as_building.
        TSunBuildingEx as_building(true);
        TSunBuilding* part = box_building(-5000, -12000, 5000, -10000, 0, 30000, c.part_building);
        part->Balcony = c.balcony;
        part->AttachWindow = c.attach_window;
        part->AttachFloor = c.attach_floor;
        as_building.Buildings.Append(part);
        // Extents are computed after the part is added, so they include it.
        as_building.CalcExtents();
        EXPECT_EQ(as_building.IsRayBlocked({0, -5, 1000}, from_south, w) != 0, c.blocked) << "as a building";

        // As an obstruction of faces the balcony rule holds too; attachment does not apply.
        TSunBuildingEx as_faces(true);
        // A separate shadow source built from the part's outline: the same shape given to the
        // model as faces.
        auto* src = new TShadowSource;
        src->InitFromOutline(*part);
        as_faces.Sources.Append(src);
        as_faces.CalcExtents();
        // As faces, the expected answer is blocked unless the part is a balcony that was skipped
        // as a building. The attachment cases therefore expect a block here.
        const bool skipped_as_balcony = c.balcony && c.blocked == false;
        EXPECT_EQ(as_faces.IsRayBlocked({1, -5, 1000}, from_south, w) != 0, !skipped_as_balcony) << "as faces";
    }
}

// An empty model blocks nothing. With two blocks and a wall, each random ray must get the same
// answer with the box test off under the open box and with it on after CalcExtents.
TEST(SunBuildingEx, BoxTestChangesNoAnswer) {
    CurrentStandard standard;
    TSunBuildingEx model(true);
    EXPECT_EQ(model.IsRayBlocked({0, 0, 0}, light_from(0, -1, 1), nullptr), 0) << "an empty model";
    model.Buildings.Append(box_building(0, 0, 10000, 8000, 0, 30000));
    model.Buildings.Append(box_building(20000, -30000, 26000, -20000, 3000, 9000));
    auto* wall = new TShadowSource;
    // A vertical face in the plane y = -10000, 15 m wide and 20 m tall.
    wall->Append(new QVGe3DFace({-20000, -10000, 0}, {-5000, -10000, 0}, {-5000, -10000, 20000}, {-20000, -10000, 20000}));
    wall->UpdateExtents();
    model.Sources.Append(wall);

    std::mt19937 rng(42);
    // Toward-sun z from 0.05 to 1 keeps every light descending.
    std::uniform_real_distribution<double> coord(-40000, 40000), height(0, 25000), dir(-1, 1), up(0.05, 1);
    int blocked = 0;
    for (int i = 0; i < 2000; ++i) {
        const TADSGePoint3d p(coord(rng), coord(rng), height(rng));
        const TADSGePoint3d l = light_from(dir(rng), dir(rng), up(rng));
        TPushValue<int> off(g_bRayBoxTest, 0);
        const int open = model.IsRayBlocked(p, l, nullptr);   // extents never computed: open box
        // Called under the same conditions as the line above, so equal results show that a call
        // does not change the answer.
        const int exact = model.IsRayBlocked(p, l, nullptr);
        model.CalcExtents();
        TPushValue<int> on(g_bRayBoxTest, 1);
        const int boxed = model.IsRayBlocked(p, l, nullptr);
        ASSERT_EQ(open != 0, boxed != 0) << "ray " << i;
        ASSERT_EQ(exact, open);
        blocked += open != 0;
        // Reopening the box after each ray means the next ray's first two calls again run without
        // culling.
        model.ExtMin = TADSGePoint3d(-kUnboundedExtent, -kUnboundedExtent, -kUnboundedExtent);
        model.ExtMax = TADSGePoint3d(kUnboundedExtent, kUnboundedExtent, kUnboundedExtent);
    }
    // Between 100 and 1899 of the 2000 rays must be blocked, so both answers are exercised.
    EXPECT_GT(blocked, 100) << "the sample must exercise both answers";
    EXPECT_LT(blocked, 1900);
}

// An empty model keeps the open box. Then a 10 m by 8 m block, a round building and a wall set the
// extents. The faces are counted at two chord lengths.
TEST(SunBuildingEx, ExtentsAndPlanarFaces) {
    CurrentStandard standard;
    TSunBuildingEx model(true);
    model.CalcExtents();
    EXPECT_EQ(model.ExtMin.x, -kUnboundedExtent) << "no items: the open box stays";
    model.Buildings.Append(box_building(0, 0, 10000, 8000, 600, 3000));
    auto* round = new TSunBuilding;
    // Two nodes at x ±2000 with arc segments and the closed flag; the expected extents show a
    // round outline of radius 2000 about the origin.
    round->Outline.AppendNode({-2000, 0, 0}, 3.14159265358979323846);
    round->Outline.AppendNode({2000, 0, 0}, 3.14159265358979323846);
    round->Outline.SetFlag(1);
    round->Height = 5000;
    round->UpdateExtents();
    model.Buildings.Append(round);
    auto* wall = new TShadowSource;
    wall->Append(new QVGe3DFace({0, -10000, 0}, {5000, -10000, 0}, {5000, -10000, 20000}, {0, -10000, 20000}));
    wall->UpdateExtents();
    model.Sources.Append(wall);
    model.CalcExtents();
    // x comes from the round building, y from the wall, and z from the items standing on the
    // ground.
    EXPECT_EQ(model.ExtMin, TADSGePoint3d(-2000, -10000, 0));
    // x and y come from the block, and z is the wall's 20 m top.
    EXPECT_EQ(model.ExtMax, TADSGePoint3d(10000, 8000, 20000));

    // Sets the chord length SunDivPrec for one call to GetObstacleFaces and returns how many faces
    // it gave.
    auto count_faces = [&](double chord) {
        TPushValue<double> prec(SunDivPrec, chord);
        TDPtrList<QVGePFace3D> faces(1);
        model.GetObstacleFaces(faces);
        return faces.Length();
    };
    const int coarse = count_faces(1000), fine = count_faces(100);
    // The box: 4 sides, bottom and top; the wall: 1 face; the circle: one side per chord.
    const double circumference = 2 * 3.14159265358979323846 * 2000;
    // 2π × 2000 ≈ 12566, so chords of 1000 give at least 12 sides plus 9 other faces, and chords
    // of 100 give at least 125 sides plus 9.
    EXPECT_GE(coarse, 6 + 1 + 2 + static_cast<int>(circumference / 1000));
    EXPECT_GE(fine, 6 + 1 + 2 + static_cast<int>(circumference / 100));

    TDPtrList<QVGePFace3D> faces(1);
    model.GetObstacleFaces(faces);
    // The block was appended first, so its faces come first, with the bottom at index 4 and the
    // top at index 5.
    const QVGePFace3D& bottom = *faces[4];
    const QVGePFace3D& top = *faces[5];
    EXPECT_NEAR(bottom.GetNormal().z, -1, 1e-12) << "the bottom looks down";
    EXPECT_NEAR(top.GetNormal().z, 1, 1e-12);
    // The top lies at elevation 600 plus height 3000.
    EXPECT_NEAR(top.GetVertex(0).z, 3600, 1e-12);
}

// A model built with false only borrows its items: deleting it leaves the building to its owner.
TEST(SunBuildingEx, BorrowingModelLeavesItemsToTheOwner) {
    auto owner = std::make_unique<TSunBuildingEx>(true);
    auto view = std::make_unique<TSunBuildingEx>(false);
    TSunBuilding* b = box_building(0, 0, 10, 10, 0, 10);
    owner->Buildings.Append(b);
    view->Buildings.Append(b);
    view.reset();
    EXPECT_EQ(owner->Buildings[0]->Height, 10) << "the view did not delete the building";
}

// Append adds the other model's buildings and sources in order, as shared pointers. It adds no
// windows, leaves the extents open, and adds nothing when a model is appended to itself. The
// gathering model borrows, so deleting it frees nothing.
TEST(SunBuildingEx, AppendSharesItemsInOrder) {
    auto first = std::make_unique<TSunBuildingEx>(true);
    auto second = std::make_unique<TSunBuildingEx>(true);
    first->Buildings.Append(box_building(0, 0, 10, 10, 0, 10));
    second->Buildings.Append(box_building(20, 0, 10, 10, 0, 20));
    second->Buildings.Append(box_building(40, 0, 10, 10, 0, 30));
    second->Sources.Append(new TShadowSource);
    second->Windows.Append(new TWinSunlightInfo);
    auto all = std::make_unique<TSunBuildingEx>(false);
    all->Append(*first);
    all->Append(*second);
    all->Append(*all);   // itself: nothing
    ASSERT_EQ(all->Buildings.Length(), 3);
    EXPECT_EQ(all->Buildings[0], first->Buildings[0]);
    EXPECT_EQ(all->Buildings[1], second->Buildings[0]);
    EXPECT_EQ(all->Buildings[2], second->Buildings[1]);
    ASSERT_EQ(all->Sources.Length(), 1);
    EXPECT_EQ(all->Sources[0], second->Sources[0]);
    EXPECT_EQ(all->Windows.Length(), 0);
    EXPECT_LT(all->ExtMin.x, -1e14);   // extents untouched
    all.reset();
    EXPECT_EQ(second->Buildings[1]->Height, 30) << "the gathering model deleted a shared building";
}
}  // namespace
