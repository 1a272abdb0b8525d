// Obstruction of bounded segments: seeded segments against an L-shaped and a round building and a
// standing face, checked by sampling each segment against closed forms of the solids written here;
// the model's test with and without the box tests and the ray index.
#include "insolar/core/segment_block.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>

namespace {

/// A solid known in closed form: `inside` for a point, with `margin` added (positive) or taken
/// (negative) all round.
struct Solid {
    const char* name;
    std::function<bool(const TADSGePoint3d&, double)> inside;
};

/// -1 when the segment surely stays out of the solid, 1 when it surely passes through, 0 when the
/// samples come too near its surface to tell.
int sampled(const Solid& solid, const TADSGePoint3d& a, const TADSGePoint3d& b, double margin) {
    bool deep = false, near = false;
    const int n = 4000;
    for (int i = 1; i < n; ++i) {
        const double t = double(i) / n;
        const TADSGePoint3d p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
        deep |= solid.inside(p, -margin);
        near |= solid.inside(p, margin);
    }
    return deep ? 1 : (near ? 0 : -1);
}

TSunBuilding* building(const std::vector<TADSGePoint3d>& pts, const std::vector<double>& arcs, double elevation,
                       double height) {
    auto* b = new TSunBuilding();
    for (std::size_t i = 0; i < pts.size(); ++i) b->Outline.AppendNode(pts[i], arcs.empty() ? 0 : arcs[i]);
    b->Outline.SetFlag(1);
    b->Elevation = elevation;
    b->Height = height;
    b->UpdateExtents();
    return b;
}

TEST(SegmentBlockTest, SeededSegmentsAgainstClosedForms) {
    // An L: x 0..20, y 0..6 joined with x 0..6, y 0..20, from 3 up to 15. A round tower of radius
    // 5 about (40, 10), 0 to 25 (two half-circle arcs).
    std::unique_ptr<TSunBuilding> ell(building({{0, 0}, {20, 0}, {20, 6}, {6, 6}, {6, 20}, {0, 20}}, {}, 3, 12));
    std::unique_ptr<TSunBuilding> tower(building({{35, 10}, {45, 10}}, {std::numbers::pi, std::numbers::pi}, 0, 25));
    const Solid ell_solid{"L", [](const TADSGePoint3d& p, double m) {
                              const bool z = p.z > 3 - m && p.z < 15 + m;
                              const bool a = p.x > -m && p.x < 20 + m && p.y > -m && p.y < 6 + m;
                              const bool b = p.x > -m && p.x < 6 + m && p.y > -m && p.y < 20 + m;
                              return z && (a || b);
                          }};
    const Solid tower_solid{"tower", [](const TADSGePoint3d& p, double m) {
                                return p.z > -m && p.z < 25 + m && std::hypot(p.x - 40, p.y - 10) < 5 + m;
                            }};
    std::mt19937 rng(61);
    std::uniform_real_distribution<double> ux(-5, 50), uy(-5, 25), uz(-2, 28);
    int through[2] = {0, 0}, clear[2] = {0, 0};
    for (int i = 0; i < 3000; ++i) {
        const TADSGePoint3d a(ux(rng), uy(rng), uz(rng)), b(ux(rng), uy(rng), uz(rng));
        if (ell_solid.inside(a, 1e-3) || ell_solid.inside(b, 1e-3) || tower_solid.inside(a, 0.05) ||
            tower_solid.inside(b, 0.05))
            continue;   // the ends stand outside
        // The round tower's outline is divided by the kernel into chords: a margin covers them.
        const struct { TSunBuilding* b; const Solid* s; double margin; } items[] = {
            {ell.get(), &ell_solid, 1e-3}, {tower.get(), &tower_solid, 0.05}};
        for (int k = 0; k < 2; ++k) {
            const int want = sampled(*items[k].s, a, b, items[k].margin);
            if (want == 0) continue;
            const bool got = SegmentCrossesBuilding(a, b, *items[k].b);
            EXPECT_EQ(got, want == 1) << items[k].s->name << " (" << a.x << ", " << a.y << ", " << a.z << ") .. (" << b.x
                                      << ", " << b.y << ", " << b.z << ")";
            (got ? through : clear)[k]++;
        }
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_GT(through[k], 200);
        EXPECT_GT(clear[k], 200);
    }
}

TEST(SegmentBlockTest, EdgeCasesOfBuildingsAndFaces) {
    std::unique_ptr<TSunBuilding> cube(building({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}, 0, 10));
    TShadowSource wall;   // the plane y = 0, x 0..10, z 0..10, facing -y
    wall.Append(new QVGe3DFace({0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}));
    wall.UpdateExtents();
    struct Case {
        const char* what;
        TADSGePoint3d a, b;
        bool cube, wall;
    };
    const Case cases[] = {
        {"straight through", {-5, 5, 5}, {15, 5, 5}, true, false},
        {"across the wall's plane, both ways", {5, -5, 5}, {5, 5, 5}, true, true},
        {"the other way round", {5, 5, 5}, {5, -5, 5}, true, true},
        {"ends before the wall", {5, -10, 5}, {5, -0.01, 5}, false, false},
        {"starts on the front face and the wall (within the snap distance)", {5, 0.0005, 5}, {5, -10, 5}, false, false},
        {"starts inside, a little behind the wall", {5, 0.01, 5}, {5, -10, 5}, true, true},
        {"over the roof", {-5, 5, 10.5}, {15, 5, 10.5}, false, false},
        {"along the roof", {-5, 5, 10}, {15, 5, 10}, false, false},
        {"down through the roof", {5, 5, 20}, {5, 5, 5}, true, false},
        {"along a side face (grazing the wall's edge)", {0, -5, 5}, {0, 15, 5}, false, true},
        {"in the wall's plane, along the front face", {-5, 0, 5}, {15, 0, 5}, false, false},
        {"vertical, inside the plan", {5, 5, -5}, {5, 5, 20}, true, false},
        {"vertical, outside", {15, 5, -5}, {15, 5, 20}, false, false},
        {"no length, inside", {5, 5, 5}, {5, 5, 5}, true, false},
        {"past a corner", {-1, 9, 5}, {1, 11, 5}, false, false},
        {"cutting a corner", {-1, 9, 5}, {2, 11, 5}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SegmentCrossesBuilding(c.a, c.b, *cube), c.cube);
        EXPECT_EQ(SegmentCrossesFaces(c.a, c.b, wall), c.wall);
    }
    // A building without height or outline blocks nothing.
    TSunBuilding empty;
    EXPECT_FALSE(SegmentCrossesBuilding({-5, 5, 5}, {15, 5, 5}, empty));
}

TEST(SegmentBlockTest, ModelAnswersAlikeWithAndWithoutBoxTestsAndIndex) {
    // A row of towers and standing faces; seeded segments among them.
    TSunBuildingEx model(true);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(0, 200), size(3, 15), high(5, 60);
    for (int i = 0; i < 30; ++i) {
        const double x = pos(rng), y = pos(rng), w = size(rng), d = size(rng);
        model.Buildings.Append(building({{x, y}, {x + w, y}, {x + w, y + d}, {x, y + d}}, {}, 0, high(rng)));
    }
    for (int i = 0; i < 10; ++i) {
        auto* s = new TShadowSource();
        const double x = pos(rng), y = pos(rng), h = high(rng);
        s->Append(new QVGe3DFace({x, y, 0}, {x + 10, y + 3, 0}, {x + 10, y + 3, h}, {x, y, h}));
        s->UpdateExtents();
        model.Sources.Append(s);
    }
    model.CalcExtents();
    std::uniform_real_distribution<double> end(-20, 220), up(0, 70);
    std::vector<std::pair<TADSGePoint3d, TADSGePoint3d>> segments;
    for (int i = 0; i < 2000; ++i) segments.emplace_back(TADSGePoint3d(end(rng), end(rng), up(rng)), TADSGePoint3d(end(rng), end(rng), up(rng)));
    std::vector<int> full;
    g_bRayBoxTest = 0;
    int blocked = 0;
    for (auto& [a, b] : segments) {
        full.push_back(model.IsSegmentBlocked(a, b, nullptr));
        blocked += full.back() != 0;
    }
    EXPECT_GT(blocked, 200);
    EXPECT_LT(blocked, 1800);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "box tests" : "ray index");
        g_bRayBoxTest = 1;
        if (mode == 2) model.BuildRayIndex();
        for (std::size_t i = 0; i < segments.size(); ++i)
            EXPECT_EQ(model.IsSegmentBlocked(segments[i].first, segments[i].second, nullptr), full[i]) << i;
    }
    g_bRayBoxTest = 0;
    model.DropRayIndex();
}

}  // namespace
