// The pieces of a plan division: inside points of thin and concave polygons, shared and
// overlapping edges, outer boundaries among the regions found, repeated regions, and the edges
// of a host region.
#include "nexcore/ge_region.h"

#include "nexcore/ge_helpers.h"
#include "nexcore/guards.h"
#include "nexcore/network_threads.h"

#include "platform/host/dbregion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace {

QVGePoly2D polygon(std::initializer_list<std::pair<double, double>> pts) {
    QVGePoly2D p(1);
    for (auto [x, y] : pts) p.AppendNode(TADSGePoint3d(x, y, 0));
    return p;
}

TEST(GetInsidePoint, StrictlyInsideThinAndConcavePolygons) {
    struct Case {
        const char* name;
        QVGePoly2D poly;
    };
    const Case cases[] = {
        {"triangle", polygon({{0, 0}, {10, 0}, {0, 10}})},
        {"U shape, its centre of mass outside", polygon({{0, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 2}, {2, 2}, {2, 10}, {0, 10}})},
        {"sliver 0.01 thick, ten times the snap", polygon({{0, 0}, {100, 0.005}, {0, 0.01}})},
        {"slanted sliver", polygon({{0, 0}, {100, 100}, {100, 100.05}})},
        {"clockwise comb", polygon({{0, 0}, {0, 5}, {1, 5}, {1, 1}, {2, 1}, {2, 5}, {3, 5}, {3, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TADSGePoint3d p;
        ASSERT_TRUE(c.poly.GetInsidePoint(p));
        QVGePoly2D copy(c.poly);
        EXPECT_EQ(PtInPoly2D(p, copy), 3) << p.x << "," << p.y;
    }
    TADSGePoint3d p;
    EXPECT_FALSE(polygon({{0, 0}, {1, 1}, {2, 2}}).GetInsidePoint(p)) << "no area";
    QVGePoly2D open = polygon({{0, 0}, {10, 0}, {0, 10}});
    open.SetFlag(0);
    EXPECT_FALSE(open.GetInsidePoint(p)) << "open";
}

// Outlines with arcs: a circle as two nodes joined by two half arcs (its chords have no area), the
// same with a round hole of two nodes, and a strip whose side bulges inward so far that the middle
// of its chords lies outside it. Each point is strictly inside by the kernel's exact test.
TEST(GetInsidePoint, OutlinesWithArcsOfTwoNodesAndInwardBulges) {
    auto circle = [](double cx, double cy, double r, double arc) {
        QVGePoly2D c(1);
        c.AppendNode(TADSGePoint3d(cx + r, cy, 0), arc);
        c.AppendNode(TADSGePoint3d(cx - r, cy, 0), arc);
        return c;
    };
    const double pi = 3.14159265358979323846;
    struct Case {
        const char* name;
        QVGePoly2D outline;
        std::vector<QVGePoly2D> holes;
    };
    // The strip 0..10 x 0..2 whose south side bulges 1.5 inward (bulge 1.5 / 5): the middle of its
    // chords, (5, 1), lies in the bite.
    QVGePoly2D bitten(1);
    bitten.AppendNode(TADSGePoint3d(0, 0, 0), -4 * std::atan(0.3));
    bitten.AppendNode(TADSGePoint3d(10, 0, 0));
    bitten.AppendNode(TADSGePoint3d(10, 2, 0));
    bitten.AppendNode(TADSGePoint3d(0, 2, 0));
    const Case cases[] = {
        {"circle of two half arcs, far from the origin", circle(500000, 3400000, 9, pi), {}},
        {"the same, clockwise", circle(500000, 3400000, 9, -pi), {}},
        {"a ring: a round hole of two nodes", circle(0, 0, 9, pi), {circle(0.5, 0, 7, -pi)}},
        {"a strip bitten by an inward arc", bitten, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XBaseRegion region(c.outline);
        region.Holes = c.holes;
        TADSGePoint3d p;
        ASSERT_TRUE(region.GetInsidePoint(p));
        QVGePoly2D copy(c.outline);
        EXPECT_EQ(PtInPoly2D(p, copy), 3) << p.x << "," << p.y;
        for (QVGePoly2D hole : c.holes) EXPECT_EQ(PtInPoly2D(p, hole), 0) << p.x << "," << p.y;
        if (c.holes.empty()) {
            ASSERT_TRUE(c.outline.GetInsidePoint(p));
            EXPECT_EQ(PtInPoly2D(p, copy), 3) << p.x << "," << p.y;
        }
    }
    // Two nodes joined straight have no area.
    TADSGePoint3d p;
    EXPECT_FALSE(circle(0, 0, 9, 0).GetInsidePoint(p));
}

// A point of a region with holes lies outside them, also where a hole takes the middle that the
// outline alone would give.
TEST(GetInsidePoint, OutsideTheHolesOfARegion) {
    struct Case {
        const char* name;
        std::vector<QVGePoly2D> holes;
    };
    const Case cases[] = {
        {"a square hole in the middle", {polygon({{2, 2}, {8, 2}, {8, 8}, {2, 8}})}},
        {"two holes, clockwise and not", {polygon({{1, 1}, {1, 9}, {4.9, 9}, {4.9, 1}}),
                                          polygon({{5.1, 1}, {9, 1}, {9, 9}, {5.1, 9}})}},
        {"a triangle hole that nearly fills it", {polygon({{0.5, 0.2}, {9.8, 0.2}, {9.8, 9.5}})}},
    };
    const QVGePoly2D outline = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XBaseRegion region(outline);
        region.Holes = c.holes;
        TADSGePoint3d p;
        ASSERT_TRUE(region.GetInsidePoint(p));
        QVGePoly2D copy(outline);
        EXPECT_EQ(PtInPoly2D(p, copy), 3) << p.x << "," << p.y;
        for (QVGePoly2D hole : c.holes) EXPECT_EQ(PtInPoly2D(p, hole), 0) << p.x << "," << p.y;
    }
}

TEST(DivisionEdges, SharedEdgesGoAndOverlapsAreKeptOnce) {
    // Two squares side by side: the shared edge goes both times, the union's six edges remain.
    TDPtrList<QVGeCurveSegment> edges;
    VskExport2::ExplodePoly2D(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), edges);
    VskExport2::ExplodePoly2D(polygon({{10, 0}, {20, 0}, {20, 10}, {10, 10}}), edges);
    EXPECT_EQ(TdSpecialRemoveDupCurve(edges), 2);
    EXPECT_EQ(edges.Length(), 6);
    double length = 0;
    for (int i = 0; i < edges.Length(); ++i) length += edges[i]->GetLength();
    EXPECT_NEAR(length, 60, 1e-9);

    // Partly overlapping collinear pieces: 0-10 and 5-15 become 0-5, 5-10 and 10-15.
    TDPtrList<QVGeCurveSegment> lines;
    lines.Append(new QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(10, 0, 0)));
    lines.Append(new QVGeCurveSegment(TADSGePoint3d(15, 0, 0), TADSGePoint3d(5, 0, 0)));
    lines.Append(new QVGeCurveSegment(TADSGePoint3d(2, 3, 0), TADSGePoint3d(2, -3, 0)));   // crossing: not cut
    TDPtrList<QVGeCurveSegment> exact;
    for (int i = 0; i < lines.Length(); ++i) exact.Append(new QVGeCurveSegment(*lines[i]));
    EXPECT_EQ(TdRemoveDupCurves(exact, 0, 0), 0) << "exact repeats only";
    TdRemoveDupCurves(lines, 0, 1);
    ASSERT_EQ(lines.Length(), 4);
    double total = 0;
    for (int i = 0; i < lines.Length(); ++i) total += lines[i]->GetLength();
    EXPECT_NEAR(total, 15 + 6, 1e-9);
}

TEST(DivisionEdges, ExplodedPiecesRunNodeToNodeAndRepeatsLeaveTheRestInOrder) {
    // An outline with an arc and a hidden piece gives its pieces node to node, the closing one
    // only when it is closed.
    for (int flag : {1, 0}) {
        SCOPED_TRACE(flag ? "closed" : "open");
        QVGePoly2D outline(flag);
        outline.AppendNode(TADSGePoint3d(0, 0, 0), 0, 1);
        outline.AppendNode(TADSGePoint3d(10, 0, 0), std::numbers::pi / 2, 0);
        outline.AppendNode(TADSGePoint3d(10, 10, 0), 0, 1);
        outline.AppendNode(TADSGePoint3d(0, 10, 0), -0.5, 1);
        TDPtrList<QVGeCurveSegment> pieces;
        VskExport2::ExplodePoly2D(outline, pieces);
        const double xs[] = {0, 10, 10, 0}, ys[] = {0, 0, 10, 10}, arcs[] = {0, std::numbers::pi / 2, 0, -0.5};
        const int visible[] = {1, 0, 1, 1};
        ASSERT_EQ(pieces.Length(), flag ? 4 : 3);
        for (int i = 0; i < pieces.Length(); ++i) {
            const QVGeCurveSegment& s = *pieces[i];
            EXPECT_EQ(s.StartPoint().x, xs[i]);
            EXPECT_EQ(s.StartPoint().y, ys[i]);
            EXPECT_EQ(s.EndPoint().x, xs[(i + 1) % 4]);
            EXPECT_EQ(s.EndPoint().y, ys[(i + 1) % 4]);
            EXPECT_EQ(s.GetArcAngle(), arcs[i]);
            EXPECT_EQ(s.IsVisible(), visible[i]);
        }
    }

    // Repeats within the tolerance go both times, either way round; the other curves stay in
    // their order. A full circle among them comes back as its two halves.
    for (bool with_circle : {false, true}) {
        SCOPED_TRACE(with_circle ? "with a circle" : "straight and arcs");
        TDPtrList<QVGeCurveSegment> curves;
        curves.Append(new QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(10, 0, 0)));
        curves.Append(new QVGeCurveSegment(TADSGePoint3d(10, 0, 0), TADSGePoint3d(10, 10, 0), 1.0));
        curves.Append(new QVGeCurveSegment(TADSGePoint3d(10, 0, 0), TADSGePoint3d(5e-7, 0, 0)));   // the first, reversed
        curves.Append(new QVGeCurveSegment(TADSGePoint3d(10, 10, 0), TADSGePoint3d(0, 10, 0)));
        curves.Append(new QVGeCurveSegment(TADSGePoint3d(10, 0, 0), TADSGePoint3d(10, 10, 0), -1.0));   // other bulge
        curves.Append(new QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(10, 0.01, 0)));   // beyond the tolerance
        if (with_circle) curves.Append(new QVGeCurveSegment(QVGeCircle(TADSGePoint3d(50, 0, 0), 5)));
        EXPECT_EQ(TdSpecialRemoveDupCurve(curves), 2);
        ASSERT_EQ(curves.Length(), with_circle ? 6 : 4);
        EXPECT_EQ(curves[0]->GetArcAngle(), 1.0);
        EXPECT_EQ(curves[1]->StartPoint().x, 10);
        EXPECT_EQ(curves[1]->EndPoint().x, 0);
        EXPECT_EQ(curves[2]->GetArcAngle(), -1.0);
        EXPECT_EQ(curves[3]->EndPoint().y, 0.01);
        if (with_circle) {
            EXPECT_EQ(curves[4]->EndPoint().x, 45);
            EXPECT_EQ(curves[5]->EndPoint().x, 55);
            EXPECT_NEAR(curves[4]->GetArcAngle() + curves[5]->GetArcAngle(), 2 * std::numbers::pi, 1e-12);
        }
    }
}

TEST(DivisionRegions, OuterBoundariesAndRepeats) {
    // Two squares sharing an edge: two regions and one outer boundary.
    TDPtrList<QVGeCurveSegment> edges;
    VskExport2::ExplodePoly2D(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), edges);
    VskExport2::ExplodePoly2D(polygon({{10, 0}, {20, 0}, {20, 10}, {10, 10}}), edges);
    TdRemoveDupCurves(edges, 0, 1);
    TSearchRegionFromCurve search(/*with_outer=*/true);
    search.InitStart(edges);
    TDPtrList<QVGeRegion> found;
    while (QVGeRegion* r = search.SearchRegions()) found.Append(r);
    ASSERT_EQ(found.Length(), 3);
    std::vector<int> outside;
    ASSERT_EQ(GetOutsideRegions1(found, outside), 1);
    EXPECT_NEAR(found[outside[0]]->Area(), -200, 1e-9);

    // A square given three times, from other starts and the other way round, stays once.
    TDPtrList<QVGeRegion> regions;
    regions.Append(new QVGeRegion(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}})));
    regions.Append(new QVGeRegion(polygon({{10, 10}, {0, 10}, {0, 0}, {10, 0}})));
    regions.Append(new QVGeRegion(polygon({{0, 10}, {10, 10}, {10, 0}, {0, 0}})));
    regions.Append(new QVGeRegion(polygon({{0, 0}, {11, 0}, {10, 10}, {0, 10}})));
    EXPECT_EQ(RemoveDupRegions(regions), 2);
    EXPECT_EQ(regions.Length(), 2);
}

TEST(DivisionRegions, HostRegionEdgesWithTheirHoles) {
    std::unique_ptr<AcDbRegion> outer(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).AsRegion());
    std::unique_ptr<AcDbRegion> hole(polygon({{4, 4}, {6, 4}, {6, 6}, {4, 6}}).AsRegion());
    ASSERT_EQ(outer->booleanOper(AcDb::kBoolSubtract, hole.get()), Acad::eOk);
    TDPtrList<QVGeCurveSegment> edges;
    EXPECT_EQ(VskExport2::Region2Curves(*outer, edges), 8);
    double length = 0;
    for (int i = 0; i < edges.Length(); ++i) length += edges[i]->GetLength();
    EXPECT_NEAR(length, 48, 1e-9);
}

// The micro-region division of a curved block's shadows: lines leave its arc tangentially where the
// shadow's sides touch it, and run on to where they touch it again. Here an arc A-B closed by its
// chord, given whole and again cut at the touching points G1..Gn (as two steps' outlines give it),
// and from each Gi the tangent to Xi, where it meets the tangent at B, then on along that tangent to
// B. The faces are the circular segment and the crescents between neighbouring tangents, whose
// areas follow from the tangents' half angles: the cusp between the tangents at G and B over an arc
// of angle b has r^2 (tan(b/2) - b/2). Seeded random circles far from the origin, up to 100 m wide,
// so that the touching points carry the rounding of real drawings.
TEST(DivisionRegions, TangentContactsOnArcsKeepEveryFace) {
    std::mt19937_64 rng(68);
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(rng() >> 11) * 0x1.0p-53;
    };
    auto on_circle = [](const TADSGePoint3d& c, double r, double a) {
        return TADSGePoint3d(c.x + r * std::cos(a), c.y + r * std::sin(a), 0);
    };
    for (int n = 0; n < 200; ++n) {
        const TADSGePoint3d c(uniform(-2e5, 2e5), uniform(-2e5, 2e5), 0);
        const double r = uniform(2e3, 5e4), theta = uniform(0.4, 2.6), a0 = uniform(0, 2 * std::numbers::pi);
        const int touches = 1 + n % 3;
        std::vector<double> at;   // angles of G1..Gn, farthest from B first
        for (int i = 0; i < touches; ++i) at.push_back(a0 + theta * uniform(0.1, 0.9));
        std::sort(at.begin(), at.end());
        SCOPED_TRACE("case " + std::to_string(n) + ": r " + std::to_string(r) + ", " + std::to_string(touches) + " touches");
        const double b_angle = a0 + theta;
        const TADSGePoint3d a = on_circle(c, r, a0), b = on_circle(c, r, b_angle);
        TDPtrList<QVGeCurveSegment> pool;
        pool.Append(new QVGeCurveSegment(a, b, theta));
        pool.Append(new QVGeCurveSegment(b, a, 0));
        double from = a0;
        std::vector<double> expected = {r * r / 2 * (theta - std::sin(theta))};
        double inner = 0;
        for (auto g = at.rbegin(); g != at.rend(); ++g) {   // nearest to B first
            const double half = (b_angle - *g) / 2;
            const double cusp = r * r * (std::tan(half) - half);
            expected.push_back(cusp - inner);
            inner = cusp;
        }
        for (double g_angle : at) {
            const TADSGePoint3d g = on_circle(c, r, g_angle);
            const double half = (b_angle - g_angle) / 2;
            const TADSGePoint3d x = on_circle(c, r / std::cos(half), g_angle + half);
            pool.Append(new QVGeCurveSegment(on_circle(c, r, from), g, g_angle - from));
            pool.Append(new QVGeCurveSegment(g, x, 0));
            pool.Append(new QVGeCurveSegment(x, b, 0));
            from = g_angle;
        }
        pool.Append(new QVGeCurveSegment(on_circle(c, r, from), b, b_angle - from));
        TdRemoveDupCurves(pool, /*drop_short=*/0, /*overlaps=*/1);
        TSearchRegionFromCurve search(/*with_outer=*/true);
        search.InitStart(pool);
        std::vector<double> bounded;
        double outer = 0;
        int outers = 0;
        while (QVGeRegion* found = search.SearchRegions()) {
            std::unique_ptr<QVGeRegion> region(found);
            if (region->Area() < 0) outer += region->Area(), ++outers;
            else bounded.push_back(region->Area());
        }
        std::sort(expected.begin(), expected.end());
        std::sort(bounded.begin(), bounded.end());
        const double scale = r * r * 1e-9;
        ASSERT_EQ(bounded.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(bounded[i], expected[i], scale) << i;
        EXPECT_EQ(outers, 1);
        double total = 0;
        for (double e : expected) total += e;
        EXPECT_NEAR(outer, -total, scale);
    }
}

// The division of the plane by the shadows of a block whose south side is an arc drawn as 50 mm
// chords (30 x 12 m, bulging 5 m, 36 m high; latitude 23, declination -20.28°, 08:00 to 16:00 every
// 6 minutes) at the sunlight commands' distance tolerance of 0.05 mm: each step's outline is the
// outer outline of the top's shadow, the sunlit base edges and the lines joining them, simplified, as
// the shadow search builds it, and their edges divide the plane. Where a shadow's side leaves the chords almost
// tangentially it passes the next vertices about 0.05 mm away, and the searches move vertices by up
// to the tolerance; the faces must still tile the union of the step shadows, which Clipper's union
// of the same outlines measures by another route.
TEST(DivisionRegions, ShadowsLeavingChordsTangentiallyTileTheirUnion) {
    TPushPrec precision(/*dist_prec=*/0.05, /*angle_prec=*/1e-5);
    const double r = 25000, cy = 20000, half = std::asin(15000 / r);
    QVGePoly2D block(1);
    const int chords = static_cast<int>(std::ceil(2 * half * r / 50));
    for (int k = 0; k < chords; ++k) {
        const double a = -std::numbers::pi / 2 - half + 2 * half * k / chords;
        block.AppendNode(TADSGePoint3d(15000 + r * std::cos(a), cy + r * std::sin(a), 0));
    }
    block.AppendNode(TADSGePoint3d(30000, 0, 0));
    block.AppendNode(TADSGePoint3d(30000, 12000, 0));
    block.AppendNode(TADSGePoint3d(0, 12000, 0));
    const int n = block.Length();
    const double lat = 23 * std::numbers::pi / 180, decl = -20.283333 * std::numbers::pi / 180;
    TDPtrList<QVGeCurveSegment> pool;
    QVGeRegion2D united;
    for (int minute = 480; minute <= 960; minute += 6) {
        const double w = (minute / 60.0 - 12) * 15 * std::numbers::pi / 180;
        const double h = std::asin(std::sin(lat) * std::sin(decl) + std::cos(lat) * std::cos(decl) * std::cos(w));
        const double az = std::atan2(std::cos(decl) * std::sin(w) / std::cos(h),
                                     (std::sin(h) * std::sin(lat) - std::sin(decl)) / (std::cos(h) * std::cos(lat)));
        const double lx = std::sin(az) * 36000 / std::tan(h), ly = std::cos(az) * 36000 / std::tan(h);
        auto base = [&](int i) { return *block[(i % n + n) % n]; };
        auto top = [&](int i) { return base(i) + TADSGePoint3d(lx, ly, 0); };
        TDPtrList<QVGeCurveSegment> curves;
        bool first_away = false, prev_away = false;
        for (int i = 0; i < n; ++i) {
            curves.Append(new QVGeCurveSegment(top(i), top(i + 1), 0));
            const TADSGePoint3d a = base(i), b = base(i + 1);
            // An edge turned away from the sun (its outward normal along the light) adds nothing.
            const bool away = (b.y - a.y) * lx - (b.x - a.x) * ly > -1e-9 * std::hypot(b.x - a.x, b.y - a.y) * std::hypot(lx, ly);
            if (!away) curves.Append(new QVGeCurveSegment(a, b, 0));
            if (i == 0 || !prev_away || !away) curves.Append(new QVGeCurveSegment(base(i), top(i), 0));
            if (i == 0) first_away = away;
            prev_away = away;
        }
        if (!first_away || !prev_away) curves.Append(new QVGeCurveSegment(base(0), top(0), 0));
        TDPtrList<QVGePoly2D> outline;
        ASSERT_EQ(VskSubExport::SearchOutline(curves, outline), RTNORM) << minute;
        ASSERT_EQ(outline.Length(), 1) << minute;
        // Simplified as the shadow search leaves it: vertices within the tolerance of the line
        // through their neighbours go, so each step keeps its own subset of the chords' vertices.
        outline[0]->Compress(true);
        VskExport2::ExplodePoly2D(*outline[0], pool);
        united.Union(QVGeRegion2D(*outline[0]));
    }
    TdRemoveDupCurves(pool, /*drop_short=*/0, /*overlaps=*/1);
    TSearchRegionFromCurve search(/*with_outer=*/true);
    search.InitStart(pool);
    double bounded = 0, outer = 0;
    int faces = 0;
    while (QVGeRegion* found = search.SearchRegions()) {
        std::unique_ptr<QVGeRegion> region(found);
        (region->Area() < 0 ? outer : bounded) += region->Area();
        ++faces;
    }
    EXPECT_GT(faces, 1000);
    // The union's area up to the tolerance along the outlines (about 300 m of them).
    EXPECT_NEAR(bounded, united.Area(), 0.05 * 3e5) << "faces " << faces;
    EXPECT_NEAR(outer, -bounded, 1e-6 * bounded);
}

// A network large enough for the network threads (random lines and arcs, some repeated, some
// overlapping a collinear one): the curves after the split and the regions found, vertex by
// vertex, are the same on one, two and five threads.
TEST(DivisionRegions, NetworkThreadsGiveTheSameCurvesAndRegions) {
    auto make = [](TDPtrList<QVGeCurveSegment>& out) {
        std::mt19937 rng(73);
        std::uniform_real_distribution<double> at(0, 100000), turn(-2.0, 2.0);
        for (int i = 0; i < 2500; ++i) {
            const TADSGePoint3d a(at(rng), at(rng), 0);
            const TADSGePoint3d b(a.x + (at(rng) - 50000) / 8, a.y + (at(rng) - 50000) / 8, 0);
            out.Append(new QVGeCurveSegment(a, b, i % 7 == 0 ? turn(rng) : 0));
            if (i % 50 == 0 && i % 7 != 0) out.Append(new QVGeCurveSegment(b, a, 0));   // a repeat the other way
            if (i % 60 == 0 && i % 7 != 0) {   // a collinear overlap of its second half
                const double hx = (b.x - a.x) / 2, hy = (b.y - a.y) / 2;
                out.Append(new QVGeCurveSegment(TADSGePoint3d(a.x + hx, a.y + hy, 0), TADSGePoint3d(b.x + hx, b.y + hy, 0), 0));
            }
        }
    };
    struct Result {
        std::vector<std::pair<TADSGePoint3d, TADSGePoint3d>> split;
        std::vector<std::vector<TADSGePoint3d>> regions;
    };
    auto run = [&](int threads) {
        nexcore::geo::NetworkThreadsScope scope(threads);
        Result r;
        TDPtrList<QVGeCurveSegment> curves;
        make(curves);
        VskExport2::IntersectCurves(curves, 0);
        curves.ForEachItem([&](const QVGeCurveSegment* s) { r.split.emplace_back(s->StartPoint(), s->EndPoint()); });
        TDPtrList<QVGeCurveSegment> pool;
        make(pool);
        TdRemoveDupCurves(pool, /*drop_short=*/0, /*overlaps=*/1);
        TSearchRegionFromCurve search(/*with_outer=*/true);
        search.InitStart(pool);
        while (QVGeRegion* found = search.SearchRegions()) {
            std::unique_ptr<QVGeRegion> region(found);
            std::vector<TADSGePoint3d> ring;
            region->Outline().ForEachItem([&](const TADSGePoint3d* p) { ring.push_back(*p); });
            r.regions.push_back(std::move(ring));
        }
        return r;
    };
    const Result one = run(1);
    EXPECT_GT(one.split.size(), 8000u);
    EXPECT_GT(one.regions.size(), 1000u);
    auto same = [](const TADSGePoint3d& a, const TADSGePoint3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    for (int threads : {2, 5}) {
        SCOPED_TRACE(threads);
        const Result many = run(threads);
        ASSERT_EQ(many.split.size(), one.split.size());
        for (std::size_t i = 0; i < one.split.size(); ++i)
            ASSERT_TRUE(same(many.split[i].first, one.split[i].first) && same(many.split[i].second, one.split[i].second)) << i;
        ASSERT_EQ(many.regions.size(), one.regions.size());
        for (std::size_t i = 0; i < one.regions.size(); ++i) {
            ASSERT_EQ(many.regions[i].size(), one.regions[i].size()) << i;
            for (std::size_t k = 0; k < one.regions[i].size(); ++k) ASSERT_TRUE(same(many.regions[i][k], one.regions[i][k])) << i;
        }
    }
}

// Ends that nearly meet, snapped on the network threads: the cells are binned in strips side by
// side, so clusters that cross a strip's edge, and a chain of ends each within the tolerance of
// the next that runs across every strip, must come out as on one thread. Every end of the chain
// takes the chain's first point.
TEST(DivisionRegions, NearlyMeetingEndsSnapAlikeOnAnyThreads) {
    constexpr double kTol = 1.0;
    auto make = [](TDPtrList<QVGeCurveSegment>& out) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> jitter(-0.3, 0.3);
        // A grid of short lines between nodes 10 apart, each end placed near its node afresh.
        auto near = [&](double x, double y) { return TADSGePoint3d(x + jitter(rng), y + jitter(rng), 0); };
        for (int i = 0; i < 60; ++i)
            for (int j = 0; j < 60; ++j) {
                out.Append(new QVGeCurveSegment(near(10.0 * i, 10.0 * j), near(10.0 * i + 10, 10.0 * j)));
                out.Append(new QVGeCurveSegment(near(10.0 * i, 10.0 * j), near(10.0 * i, 10.0 * j + 10)));
            }
        // Upright lines 0.9 apart far above the grid: their lower ends form one chain.
        for (int i = 0; i < 1500; ++i)
            out.Append(new QVGeCurveSegment(TADSGePoint3d(0.9 * i, 5000, 0), TADSGePoint3d(0.9 * i + 0.25 * (i % 3), 5100 + 2.0 * i, 0)));
    };
    auto run = [&](int threads) {
        nexcore::geo::NetworkThreadsScope scope(threads);
        TDPtrList<QVGeCurveSegment> curves;
        make(curves);
        VskExport2::IntersectCurves(curves, kTol);
        std::vector<std::pair<TADSGePoint3d, TADSGePoint3d>> split;
        curves.ForEachItem([&](const QVGeCurveSegment* s) { split.emplace_back(s->StartPoint(), s->EndPoint()); });
        return split;
    };
    const auto one = run(1);
    ASSERT_GT(one.size(), 7000u);
    int chained = 0;
    for (const auto& [a, b] : one)
        for (const TADSGePoint3d& p : {a, b})
            if (p.y == 5000) {
                EXPECT_EQ(p.x, 0.0);
                ++chained;
            }
    EXPECT_GT(chained, 1000);
    auto same = [](const TADSGePoint3d& a, const TADSGePoint3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    for (int threads : {3, 8}) {
        SCOPED_TRACE(threads);
        const auto many = run(threads);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i)
            ASSERT_TRUE(same(many[i].first, one[i].first) && same(many[i].second, one[i].second)) << i;
    }
}

// An outline moved into another keeps its nodes, arcs and visibility and leaves the source empty.
TEST(DivisionRegions, MovedOutlinesKeepTheirNodes) {
    QVGePoly2D p(1);
    p.AppendNode(TADSGePoint3d(0, 0, 0), 0.5, 1);
    p.AppendNode(TADSGePoint3d(10, 0, 0), 0, 0);
    p.AppendNode(TADSGePoint3d(10, 10, 0), -0.25, 1);
    const QVGePoly2D copy(p);
    QVGePoly2D moved(std::move(p));
    QVGePoly2D assigned;
    assigned = std::move(moved);
    ASSERT_EQ(assigned.Length(), 3);
    EXPECT_TRUE(assigned.IsClosed());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(assigned[i]->x, copy[i].x);
        EXPECT_EQ(assigned.GetArc(i), copy.GetArc(i));
        EXPECT_EQ(assigned.GetVisible(i), copy.GetVisible(i));
    }
    EXPECT_EQ(moved.Length(), 0);
    EXPECT_EQ(p.Length(), 0);   // NOLINT: the moved-from outline is empty
    EXPECT_NEAR(assigned.SignedArea(), copy.SignedArea(), 1e-12);
}

}  // namespace
