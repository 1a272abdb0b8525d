// The pieces of a plan division: inside points of thin and concave polygons, shared and
// overlapping edges, outer boundaries among the regions found, repeated regions, and the edges
// of a host region.
#include "nexcore/ge_region.h"

#include "nexcore/ge_helpers.h"

#include "platform/host/dbregion.h"

#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
