// A window's test point kept out of its own building: the inside test of outlines with arcs (two
// vertices and points on chords included) against circle and half-plane geometry written here,
// chord windows of a round tower facing every way against an exact ray/cylinder test, and
// straight walls, neighbours and inward windows left bit for bit.
#include "insolar/core/window_clearance.h"

#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_date.h"

#include "model_fixtures.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"
#include "platform/host/dbents.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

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

// Outlines of two vertices with arcs on both sides: a circle (as CIRCLE makes it and as a polyline
// of two half arcs), a lens and a crescent, turned to several angles. A point exactly on the chord
// between the two vertices, where the outline's two arcs meet in the middle, is decided by the
// arcs: inside the circle and the lens, outside the crescent (the chord lies in its bite). Checked
// against circle geometry written here, on random points and on points of the chord itself.
TEST(WindowClearance, InsideTestOfTwoVertexOutlinesDecidesPointsOnTheChordByTheArcs) {
    // Before turning: vertices A (9, 0) and B (-9, 0); the side A -> B (bulge 1) passes north, the
    // side B -> A (bulge b) passes south when b > 0 and north when b < 0. For |b| < 1 the side
    // B -> A is an arc of sagitta 9 |b| and radius 9 (1 + b²) / (2 |b|).
    struct Shape {
        const char* name;
        double back;   // bulge of B -> A
    } shapes[] = {{"circle", 1}, {"lens", 0.3}, {"crescent", -0.3}};
    auto exact = [](double back, double x, double y) {
        const bool north_half = y > 0 && std::hypot(x, y) < 9;
        if (back == 1) return std::hypot(x, y) < 9;
        const double s = 9 * std::fabs(back), r = 9 * (1 + back * back) / (2 * std::fabs(back));
        if (back > 0) return north_half || (y <= 0 && std::hypot(x, y - (r - s)) < r);   // a cap south of the chord
        return north_half && !(std::hypot(x, y + (r - s)) < r);                         // a bite north of it
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-11, 11), along(-1, 1);
    for (double turn : {0.0, 90.0, 180.0, 270.0, 30.0, -63.7}) {
        const double c = std::cos(turn * kDeg), s = std::sin(turn * kDeg);
        const double cx = 1234.5, cy = -678.25;   // away from the origin
        auto world = [&](double x, double y) { return TADSGePoint3d(cx + c * x - s * y, cy + s * x + c * y, 0); };
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(testing::Message() << shape.name << " turned " << turn << "°");
            QVGePoly2D outline(1);
            outline.AppendNode(world(9, 0), 4 * std::atan(1.0));
            outline.AppendNode(world(-9, 0), 4 * std::atan(shape.back));
            for (int k = 0; k < 3000; ++k) {
                const double x = u(rng), y = u(rng);
                // Off the arcs: within rounding of a circle either answer may come.
                if (std::fabs(std::hypot(x, y) - 9) < 1e-9) continue;
                if (shape.back != 1) {
                    const double sg = 9 * std::fabs(shape.back), r = 9 * (1 + shape.back * shape.back) / (2 * std::fabs(shape.back));
                    if (std::fabs(std::hypot(x, y - (shape.back > 0 ? r - sg : sg - r)) - r) < 1e-9) continue;
                }
                ASSERT_EQ(insolar::core::IsInsideOutline(outline, world(x, y)), exact(shape.back, x, y)) << x << "," << y;
            }
            // On the chord: its inner points, and its line beyond the vertices.
            for (int k = 0; k < 200; ++k) {
                const double t = 8.999 * along(rng);
                EXPECT_EQ(insolar::core::IsInsideOutline(outline, world(t, 0)), shape.back > 0) << t;
            }
            for (double t : {-15.0, -9.5, 9.5, 40.0}) EXPECT_FALSE(insolar::core::IsInsideOutline(outline, world(t, 0))) << t;
        }
    }
    // The circle as the host's CIRCLE gives it, its dividing points east and west of the centre:
    // the centre and points of the dividing line inside, as for any other diameter.
    QVGePoly2D circle(1);
    QVGeCircle(TADSGePoint3d(500000, 3400000, 0), 9000).AsPoly2D(circle);
    ASSERT_EQ(circle.Length(), 2);
    for (double x : {-8999.0, -4000.0, 0.0, 31.5, 8968.695557, 8973.695557, 8994.9})
        EXPECT_TRUE(insolar::core::IsInsideOutline(circle, TADSGePoint3d(500000 + x, 3400000, 0))) << x;
    for (double x : {9005.0, 9000.001, -9000.001}) EXPECT_FALSE(insolar::core::IsInsideOutline(circle, TADSGePoint3d(500000 + x, 3400000, 0))) << x;
    EXPECT_TRUE(insolar::core::IsInsideOutline(circle, TADSGePoint3d(500000, 3400000 + 8999, 0)));
}

// Whether the point p (plan x, y, height z) beside a vertical cylinder of radius r about the origin,
// h high, sees the sun at minute t of solar time: the sun stands above the horizon and the ray
// toward it does not meet the cylinder's side below its top.
bool cylinder_sees(double px, double py, double pz, double r, double h, double latitude, double declination, int t) {
    const double w = (t / 60.0 - 12) * 15 * kDeg, phi = latitude * kDeg, d = declination * kDeg;
    const double sin_alt = std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(w);
    const double alt = std::asin(sin_alt);
    const double az = std::atan2(std::cos(d) * std::sin(w), (sin_alt * std::sin(phi) - std::sin(d)) / std::cos(phi));
    if (alt <= 0) return false;
    // Toward the sun in plan: azimuth from the south, west positive.
    const double dx = -std::sin(az), dy = -std::cos(az);
    const double b = px * dx + py * dy, c = px * px + py * py - r * r;
    if (b * b - c > 0) {
        const double t_in = -b - std::sqrt(b * b - c), t_out = -b + std::sqrt(b * b - c);
        const double enter = std::max(t_in, 0.0);
        // Inside the cylinder already (c < 0), or entering it ahead, below the top.
        if (t_out > 0 && (c < 0 || t_in > 0)) return !(pz + enter * std::tan(alt) < h);
    }
    return true;
}

// Lit minutes of that point from start to end, each lit step standing for half a step either side
// within start .. end.
double cylinder_lit_minutes(double px, double py, double pz, double r, double h, double latitude, double declination,
                            int start, int end, int step) {
    double lit = 0;
    for (int t = start; t - end <= 0; t += step)
        if (cylinder_sees(px, py, pz, r, h, latitude, declination, t))
            lit += std::min(t + step / 2.0, double(end)) - std::max(t - step / 2.0, double(start));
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

/// The lit samples of `lit_at`(minute) from start to end by step, as runs (first sample, last
/// sample) in minutes.
template <class Lit>
std::vector<std::pair<int, int>> lit_runs(int start, int end, int step, const Lit& lit_at) {
    std::vector<std::pair<int, int>> runs;
    bool open = false;
    for (int t = start; t <= end; t += step) {
        if (!lit_at(t)) {
            open = false;
            continue;
        }
        if (open) runs.back().second = t;
        else runs.push_back({t, t});
        open = true;
    }
    return runs;
}

// Chord windows all round a lone round tower (radius 9 m, 45 m high, a CIRCLE: its two half arcs
// meet east and west of the centre), each 1.5 m wide, laid between two points of the circle as
// TInsWin2p lays them: facing east and west the window's centre and test point lie on the line
// between the two arcs' ends. Each window's periods, at a step of one minute, agree within one
// step with an exact ray test against the cylinder from the point of the wall at the window's
// facing: the sun is seen while the ray toward it leaves the cylinder. Millimetre and metre
// drawings alike.
TEST(WindowClearance, ChordWindowsFacingEveryWayRoundATowerSeeTheSunOfTheExactCylinder) {
    CurrentStandard standard(Rules{.effective_rule = 1, .min_wall_angle = 0, .win_method = 0, .time_basis = 0});
    BuildSTermTables();
    double declination = 0;
    for (POSITION pos = g_STermTable.GetHeadPosition(); pos;) {
        const CSTerm* term = g_STermTable.GetNext(pos);
        if (term->Name == L"冬至") declination = term->Declination.GetValue();
    }
    ASSERT_LT(declination, -23);
    constexpr double kLatitude = 32;
    constexpr int kStart = 540, kEnd = 900, kStep = 1;
    const double facings[] = {0, 0.5, -0.5, 15, 30, 45, 60, 89.5, 90, 135, 179.5, 180, 180.5, 200, 225, 247.5, 270, 292.5, 315, 337.5};
    for (double unit : {1.0, 0.001}) {
        SCOPED_TRACE(unit < 1 ? "metres" : "millimetres");
        Drawing dwg;
        if (unit < 1) dwg.db().setInsunits(AcDb::kUnitsMeters);
        const double r = 9000 * unit, half = 750 * unit, sill = 1500 * unit, h = 45000 * unit;
        const double d = std::sqrt(r * r - half * half);
        TSunBuildingEx model(true);
        auto* round = new TSunBuilding;
        {
            auto* circle = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, r);
            circle->setThickness(h);
            round->InitFromEntity(dwg.add(circle), 0);
        }
        ASSERT_EQ(round->Outline.Length(), 2);
        model.Buildings.Append(round);
        model.CalcExtents();
        int sunny = 0;
        for (double facing : facings) {
            SCOPED_TRACE(testing::Message() << "facing " << facing << "°");
            const double f = facing * kDeg, rotation = f + kPi / 2;
            // The chord's left end seen from outside, as the window's insertion point.
            const AcGePoint3d left(d * std::cos(f) - half * std::cos(rotation), d * std::sin(f) - half * std::sin(rotation), sill);
            TWinSunlightInfo window(dwg.add_window(left, rotation, 2 * half, 1500 * unit, {L"1-1"}), 0);
            ASSERT_NEAR(std::hypot(window.Center.x, window.Center.y), d, 1e-9 * r);
            TSunAnaParam p;
            p.Latitude = kLatitude;
            p.Longitude = 120;
            p.Declination = declination;
            p.StartMinute = kStart;
            p.EndMinute = kEnd;
            p.Step = kStep;
            TTimeList out;
            model.GetWindowSunPeriods(p, window, out);
            double engine = 0;
            for (const TTimeSeg* s = out.GetFirst(); s; s = out.GetNext(s)) engine += s->End - s->Start;
            // The wall's point at the facing, a hair outside the cylinder.
            const double wx = r * (1 + 1e-12) * std::cos(f), wy = r * (1 + 1e-12) * std::sin(f);
            const double exact = cylinder_lit_minutes(wx, wy, sill, r, h, kLatitude, declination, kStart, kEnd, kStep);
            EXPECT_NEAR(engine, exact, kStep);
            const auto runs = lit_runs(kStart, kEnd, kStep, [&](int t) {
                return cylinder_sees(wx, wy, sill, r, h, kLatitude, declination, t);
            });
            ASSERT_EQ(out.GetLength(), static_cast<int>(runs.size())) << engine << " against " << exact;
            for (int k = 0; k < out.GetLength(); ++k) {
                EXPECT_NEAR(out.GetAt(k).Start, runs[static_cast<std::size_t>(k)].first, kStep);
                EXPECT_NEAR(out.GetAt(k).End, runs[static_cast<std::size_t>(k)].second, kStep);
            }
            sunny += exact > 60;
        }
        // Most of the table sees the sun for an hour or more; north-facing windows none.
        EXPECT_GE(sunny, 12);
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
