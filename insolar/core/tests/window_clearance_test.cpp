// A window's test point kept out of its own building: the inside test of outlines with arcs
// against circle and half-plane geometry written here, the chord window of a round tower against
// an exact ray/cylinder test, and straight walls, neighbours and inward windows left bit for bit.
#include "insolar/core/window_clearance.h"

#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_date.h"

#include "model_fixtures.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace {

using model_test::CurrentStandard;
using model_test::Drawing;
using model_test::Rules;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

/// A closed polyline on `dwg` through `points` with a bulge per vertex, `height` thick.
TEntitySet add_bulged(Drawing& dwg, const std::vector<std::array<double, 3>>& points, double height) {
    auto* pl = new AcDbPolyline;
    for (const auto& p : points) pl->addVertexAt(pl->numVerts(), AcGePoint2d(p[0], p[1]), p[2]);
    pl->setClosed(true);
    pl->setThickness(height);
    return dwg.add(pl);
}

/// A round tower of radius r about the origin (two half arcs), `height` high.
TSunBuilding* tower(Drawing& dwg, double r, double height) {
    auto* b = new TSunBuilding;
    b->InitFromEntity(add_bulged(dwg, {{-r, 0, 1}, {r, 0, 1}}, height), 0);
    return b;
}

bool same_bits(const TADSGePoint3d& a, const TADSGePoint3d& b) {
    return std::memcmp(&a.x, &b.x, sizeof(double)) == 0 && std::memcmp(&a.y, &b.y, sizeof(double)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(double)) == 0;
}

TEST(WindowClearance, InsideTestOfOutlinesWithArcs) {
    Drawing dwg;
    // A 30 x 12 block whose south side bulges 5 m out (bulge 1/3) and whose north side is pushed
    // 3 m in by an arc of radius (15² + 3²) / 6 = 39 about (15, 12 + 39 - 3).
    TSunBuilding block;
    block.InitFromEntity(add_bulged(dwg, {{0, 0, 1.0 / 3}, {30, 0, 0}, {30, 12, -0.2}, {0, 12, 0}}, 10), 0);
    TSunBuilding round;
    round.InitFromEntity(add_bulged(dwg, {{-9, 0, 1}, {9, 0, 1}}, 10), 0);
    // Independent answers: the south arc's circle has radius (15² + 5²) / 10 = 25 about (15, 20).
    auto in_block = [](double x, double y) {
        const bool box = x > 0 && x < 30 && y > 0 && y < 12;
        const bool south_cap = y <= 0 && std::hypot(x - 15, y - 20) < 25;
        const bool north_bite = std::hypot(x - 15, y - 48) < 39;
        return (box || south_cap) && !north_bite;
    };
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> ux(-5, 35), uy(-10, 15), ur(-12, 12);
    int inside = 0;
    for (int k = 0; k < 4000; ++k) {
        const double x = ux(rng), y = uy(rng);
        ASSERT_EQ(insolar::core::IsInsideOutline(block.Outline, TADSGePoint3d(x, y, 0)), in_block(x, y)) << x << "," << y;
        inside += in_block(x, y);
        const double a = ur(rng), b = ur(rng);
        if (std::fabs(std::hypot(a, b) - 9) > 1e-9)
            ASSERT_EQ(insolar::core::IsInsideOutline(round.Outline, TADSGePoint3d(a, b, 0)), std::hypot(a, b) < 9) << a << "," << b;
    }
    EXPECT_GT(inside, 500);
    // Degenerate outlines hold nothing.
    QVGePoly2D open;
    open.AppendNode(TADSGePoint3d(0, 0, 0));
    open.AppendNode(TADSGePoint3d(10, 0, 0));
    open.AppendNode(TADSGePoint3d(10, 10, 0));
    EXPECT_FALSE(insolar::core::IsInsideOutline(open, TADSGePoint3d(8, 2, 0)));
    EXPECT_FALSE(insolar::core::IsInsideOutline(QVGePoly2D(1), TADSGePoint3d(0, 0, 0)));
}

// Lit minutes of the point p (plan x, y, height z) beside a vertical cylinder of radius r about the
// origin, h high, each lit step standing for half a step either side within start .. end: the ray
// toward the sun is blocked when it meets the cylinder's side below its top.
double cylinder_lit_minutes(double px, double py, double pz, double r, double h, double latitude, double declination,
                            int start, int end, int step) {
    double lit = 0;
    for (int t = start; t - end <= 0; t += step) {
        const double w = (t / 60.0 - 12) * 15 * kDeg, phi = latitude * kDeg, d = declination * kDeg;
        const double sin_alt = std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(w);
        const double alt = std::asin(sin_alt);
        const double az = std::atan2(std::cos(d) * std::sin(w), (sin_alt * std::sin(phi) - std::sin(d)) / std::cos(phi));
        if (alt <= 0) continue;
        // Toward the sun in plan: azimuth from the south, west positive.
        const double dx = -std::sin(az), dy = -std::cos(az);
        const double b = px * dx + py * dy, c = px * px + py * py - r * r;
        bool blocked = false;
        if (b * b - c > 0) {
            const double t_in = -b - std::sqrt(b * b - c), t_out = -b + std::sqrt(b * b - c);
            const double enter = std::max(t_in, 0.0);
            // Inside the cylinder already (c < 0), or entering it ahead, below the top.
            if (t_out > 0 && (c < 0 || t_in > 0)) blocked = pz + enter * std::tan(alt) < h;
        }
        if (!blocked) lit += std::min(t + step / 2.0, double(end)) - std::max(t - step / 2.0, double(start));
    }
    return lit;
}

// The chord window of a lone round tower (radius 9 m, a 1.5 m window facing south laid between
// two points of the circle, as TInsWin2p lays it): its centre is 31 mm inside the wall, and the test
// point 5 mm in front of it would be blocked all day by the tower itself. Moved out to the wall
// plus 5 mm it sees the sun of the exact cylinder test: all six hours.
TEST(WindowClearance, ChordWindowOfARoundTowerSeesTheSunOfTheExactCylinder) {
    CurrentStandard standard(Rules{.effective_rule = 1, .min_wall_angle = 0, .win_method = 0, .time_basis = 0});
    struct Case {
        const char* name;
        double unit;
        double latitude;
        int start, end;
    } cases[] = {
        {"millimetres, latitude 32, 冬至 9:00-15:00", 1, 32, 540, 900},
        {"metres, latitude 32, 冬至 9:00-15:00", 0.001, 32, 540, 900},
        {"millimetres, latitude 23, 冬至 8:00-16:00", 1, 23, 480, 960},
    };
    BuildSTermTables();
    double declination = 0;
    for (POSITION pos = g_STermTable.GetHeadPosition(); pos;) {
        const CSTerm* term = g_STermTable.GetNext(pos);
        if (term->Name == L"冬至") declination = term->Declination.GetValue();
    }
    ASSERT_LT(declination, -23);
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing dwg;
        if (c.unit < 1) dwg.db().setInsunits(AcDb::kUnitsMeters);
        const double u = c.unit, r = 9000 * u, half = 750 * u, sill = 1500 * u, h = 30000 * u;
        const double y = -std::sqrt(r * r - half * half);
        TWinSunlightInfo window(dwg.add_window({-half, y, sill}, 0, 2 * half, 1500 * u, {L"1-1"}), 0);
        ASSERT_NEAR(window.Center.y, y, 1e-9);
        ASSERT_NEAR(r + y, 31.30 * u, 0.01 * u) << "the chord's midpoint lies 31 mm inside the wall";

        TSunBuildingEx model(true);
        model.Buildings.Append(tower(dwg, r, h));
        model.CalcExtents();
        const TADSGePoint3d moved =
            insolar::core::ClearOfOwnBuilding(window, window.GetTestPoint(), model.Buildings, SunWinOffset * u);
        EXPECT_NEAR(moved.x, 0, 1e-9);
        EXPECT_NEAR(moved.y, -r - SunWinOffset * u, 1e-9 * (1 + r));
        EXPECT_EQ(moved.z, sill);

        TSunAnaParam p;
        p.Latitude = c.latitude;
        p.Longitude = 120;
        p.Declination = declination;
        p.StartMinute = c.start;
        p.EndMinute = c.end;
        p.Step = 10;
        TTimeList out;
        model.GetWindowSunPeriods(p, window, out);
        double engine = 0;
        for (const TTimeSeg* s = out.GetFirst(); s; s = out.GetNext(s)) engine += s->End - s->Start;
        const double exact = cylinder_lit_minutes(0, -r - SunWinOffset * u, sill, r, h, c.latitude, declination,
                                                  c.start, c.end, p.Step);
        EXPECT_NEAR(engine, exact, p.Step);
        EXPECT_GT(exact, c.end - c.start - 2 * p.Step) << "the south face of a lone tower sees nearly all day";

        // Through the ray index, as the threaded runs look the building up: the round tower is found
        // by its box (its arcs' extents) and the point moves the same; the periods stay.
        model.BuildRayIndex();
        const std::vector<const TSunBuilding*>* near = model.BuildingsAt(window.GetTestPoint());
        ASSERT_NE(near, nullptr);
        ASSERT_EQ(near->size(), 1u);
        EXPECT_TRUE(same_bits(
            insolar::core::ClearOfOwnBuilding(window, window.GetTestPoint(), *near, SunWinOffset * u), moved));
        TTimeList indexed;
        model.GetWindowSunPeriods(p, window, indexed);
        ASSERT_EQ(indexed.GetLength(), out.GetLength());
        for (int k = 0; k < out.GetLength(); ++k) {
            EXPECT_EQ(indexed.GetAt(k).Start, out.GetAt(k).Start);
            EXPECT_EQ(indexed.GetAt(k).End, out.GetAt(k).End);
        }
        model.DropRayIndex();
    }
}

// Where the test point is already outside, or inside some other building, or the window faces
// into its own building, nothing moves: the same bits come back.
TEST(WindowClearance, StraightWallsNeighboursAndInwardWindowsKeepTheirPoint) {
    CurrentStandard standard(Rules{.effective_rule = 1, .min_wall_angle = 0, .win_method = 0, .time_basis = 0});
    Drawing dwg;
    TDPtrList<TSunBuilding> site;
    auto* slab = new TSunBuilding;   // 30 x 12 m, 18 m high
    slab->InitFromEntity(dwg.add_prism({{0, 0}, {30000, 0}, {30000, 12000}, {0, 12000}}, 0, 18000), 0);
    site.Append(slab);
    auto* neighbour = new TSunBuilding;   // abuts the slab's east wall
    neighbour->InitFromEntity(dwg.add_prism({{30000, 2000}, {40000, 2000}, {40000, 10000}, {30000, 10000}}, 0, 9000), 0);
    site.Append(neighbour);
    struct Case {
        const char* name;
        AcGePoint3d insertion;
        double rotation;
    } cases[] = {
        {"south wall", {3000, 0, 1500}, 0},
        {"north wall", {20000, 12000, 1500}, kPi},
        {"west wall", {0, 9000, 4500}, kPi / 2 * 3},
        {"east wall at an odd place", {30000, 1234.5678, 1500}, kPi / 2},
        {"east wall behind the neighbour: left in its shade", {30000, 4000, 1500}, kPi / 2},
        {"facing into the slab", {3000 + 1500, 0, 1500}, kPi},
        {"above the neighbour: not its window, left alone", {30000, 4000, 12000}, kPi / 2},
        {"in open ground", {-20000, -20000, 0}, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWinSunlightInfo window(dwg.add_window(c.insertion, c.rotation, 1500, 1500, {L"1-1"}), 0);
        const TADSGePoint3d test = window.GetTestPoint();
        EXPECT_TRUE(same_bits(insolar::core::ClearOfOwnBuilding(window, test, site, SunWinOffset), test));
    }
    // A window of the slab whose test point lies inside the neighbour stays shaded by it rather
    // than being pushed through it.
    TWinSunlightInfo behind(dwg.add_window({30000, 4000, 1500}, kPi / 2, 1500, 1500, {L"1-1"}), 0);
    EXPECT_TRUE(insolar::core::IsInsideOutline(neighbour->Outline, behind.GetTestPoint()));
}

}  // namespace
