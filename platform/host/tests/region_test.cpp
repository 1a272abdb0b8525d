// Regions: booleans, areas, and the DXF round trip of their ACIS text.
#include "platform/host/dbregion.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<AcDbRegion> region_of(AcDbEntity* curve) {
    AcDbVoidPtrArray curves, regions;
    curves.append(curve);
    EXPECT_EQ(AcDbRegion::createFromCurves(curves, regions), Acad::eOk);
    delete curve;
    return std::unique_ptr<AcDbRegion>(regions.isEmpty() ? nullptr : static_cast<AcDbRegion*>(regions[0]));
}
std::unique_ptr<AcDbRegion> rectangle(double x0, double y0, double x1, double y1, double elevation = 0) {
    auto* pl = new AcDbPolyline();
    pl->addVertexAt(0, AcGePoint2d(x0, y0));
    pl->addVertexAt(1, AcGePoint2d(x1, y0));
    pl->addVertexAt(2, AcGePoint2d(x1, y1));
    pl->addVertexAt(3, AcGePoint2d(x0, y1));
    pl->setClosed(true);
    pl->setElevation(elevation);
    return region_of(pl);
}
double area(const AcDbRegion& r) {
    double a = -1;
    r.getArea(a);
    return a;
}

TEST(Region, BooleansGiveTheExpectedAreas) {
    struct Case { const char* name; AcDb::BoolOperType op; double expected; };
    // Two 10 x 10 squares overlapping in a 5 x 10 strip.
    const Case cases[] = {
        {"unite", AcDb::kBoolUnite, 150},
        {"intersect", AcDb::kBoolIntersect, 50},
        {"subtract", AcDb::kBoolSubtract, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = rectangle(0, 0, 10, 10), b = rectangle(5, 0, 15, 10);
        ASSERT_EQ(a->booleanOper(c.op, b.get()), Acad::eOk);
        EXPECT_NEAR(area(*a), c.expected, 1e-9);
        EXPECT_TRUE(b->isNull());   // the other region is used up
    }
    auto a = rectangle(0, 0, 1, 1), far = rectangle(5, 5, 6, 6);
    ASSERT_EQ(a->booleanOper(AcDb::kBoolIntersect, far.get()), Acad::eOk);
    EXPECT_TRUE(a->isNull());   // disjoint: nothing in common
    auto p = rectangle(0, 0, 1, 1), q = rectangle(0, 0, 1, 1, /*elevation=*/5);
    EXPECT_EQ(p->booleanOper(AcDb::kBoolUnite, q.get()), Acad::eInvalidInput);   // not coplanar
    EXPECT_FALSE(q->isNull());
}

TEST(Region, HoleSurvivesDxfRoundTrip) {
    auto outer = rectangle(0, 0, 100, 60);
    auto hole = region_of(new AcDbCircle(AcGePoint3d(50, 30, 0), AcGeVector3d::kZAxis, 10));
    ASSERT_TRUE(hole);
    EXPECT_NEAR(area(*hole), kPi * 100, 1e-9);   // exact arcs before any boolean
    ASSERT_EQ(outer->booleanOper(AcDb::kBoolSubtract, hole.get()), Acad::eOk);
    ASSERT_EQ(outer->host_faces().size(), 1u);
    ASSERT_EQ(outer->host_faces()[0].holes.size(), 1u);
    double expected = area(*outer);
    EXPECT_NEAR(expected, 6000 - kPi * 100, 1.0);   // the circle is flattened finely

    AcDbDatabase db;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbRegion* r = outer.release();
    ASSERT_EQ(ms->appendAcDbEntity(r), Acad::eOk);
    r->close();
    // A circular region keeps its arcs through the file.
    AcDbRegion* disc = region_of(new AcDbCircle(AcGePoint3d(200, 0, 0), AcGeVector3d::kZAxis, 5)).release();
    ASSERT_EQ(ms->appendAcDbEntity(disc), Acad::eOk);
    disc->close();
    ms->close();

    auto dir = host_test::temp_dir("region");
    ASSERT_TRUE(platform::host::write_dxf_file(db, (dir / "region.dxf").string()));
    auto back = platform::host::read_dxf_file((dir / "region.dxf").string());
    ASSERT_TRUE(back) << back.error().message;
    AcDbBlockTableRecord* bms = nullptr;
    ASSERT_EQ(acdbOpenObject(bms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(bms->host_entities().size(), 2u);
    AcDbRegion* got = nullptr;
    ASSERT_EQ(acdbOpenObject(got, bms->host_entities()[0], AcDb::kForRead), Acad::eOk);   // not kept as read
    ASSERT_EQ(got->host_faces().size(), 1u);
    EXPECT_EQ(got->host_faces()[0].holes.size(), 1u);
    EXPECT_NEAR(area(*got), expected, 1e-6);
    got->close();
    ASSERT_EQ(acdbOpenObject(got, bms->host_entities()[1], AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(area(*got), kPi * 25, 1e-9);
    got->close();
    bms->close();

    if (host_test::have_ezdxf()) {
        std::string msg;
        EXPECT_EQ(host_test::run_script("audit_dxf.py", host_test::q(dir / "region.dxf"), &msg), 0) << msg;
        EXPECT_EQ(host_test::run_script("region_faces.py", host_test::q(dir / "region.dxf"), &msg), 0) << msg;
        EXPECT_NE(msg.find("REGION faces=1 loops=2"), std::string::npos) << msg;
    }
}

// The same arc flattened in two operands (a disc less its own half, then the half united back)
// leaves no sliver: one face, no repeated vertex, the exact area within the flattening's error.
TEST(Region, AnArcSharedByBothOperandsLeavesOneCleanFace) {
    auto half_disc = [] {
        auto* pl = new AcDbPolyline();
        pl->addVertexAt(0, AcGePoint2d(-10, 0), 1);   // a half circle, then the diameter
        pl->addVertexAt(1, AcGePoint2d(10, 0), 0);
        pl->setClosed(true);
        return region_of(pl);
    };
    auto disc = region_of(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 10));
    auto half = half_disc();
    ASSERT_TRUE(disc && half);
    ASSERT_EQ(disc->booleanOper(AcDb::kBoolSubtract, half.get()), Acad::eOk);
    ASSERT_EQ(disc->host_faces().size(), 1u);
    EXPECT_TRUE(disc->host_faces()[0].holes.empty());
    EXPECT_NEAR(area(*disc), kPi * 50, 0.01);
    const auto& points = disc->host_faces()[0].outer.points;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j)
            EXPECT_GT(points[i].distanceTo(points[j]), 1e-9) << "vertices " << i << " and " << j;
    // Unite them back: one face, the whole disc.
    auto whole = half_disc();
    ASSERT_EQ(whole->booleanOper(AcDb::kBoolUnite, disc.get()), Acad::eOk);
    EXPECT_EQ(whole->host_faces().size(), 1u);
    EXPECT_TRUE(whole->host_faces()[0].holes.empty());
    EXPECT_NEAR(area(*whole), kPi * 100, 0.02);
}

// A loop's vertex within 1e-6 (the region's own tolerance) of the one before it is one point with
// it: it goes, with the short edge, and the vertices kept stay exactly where they were.
TEST(Region, VerticesCloserThanTheToleranceBecomeOne) {
    using Loop = AcDbRegion::Loop;
    const double bulge = std::tan(kPi / 4);   // a half circle
    struct Case {
        const char* name;
        Loop loop;
        std::vector<AcGePoint2d> kept;   // the outline left, from the first vertex on
        double area;                     // exact, of the outline given
    };
    const AcGePoint2d sw(0, 0), se(10, 0), ne(10, 10), nw(0, 10);
    const Case cases[] = {
        {"none too close", {{sw, se, ne, nw}, {0, 0, 0, 0}}, {sw, se, ne, nw}, 100},
        {"an edge of 1e-9 inside the loop", {{sw, se, {10, 1e-9}, ne, nw}, {0, 0, 0, 0, 0}}, {sw, se, ne, nw}, 100},
        {"a run of three within 1e-6 of the first", {{sw, se, {10, 6e-7}, {10, 9e-7}, ne, nw}, {0, 0, 0, 0, 0, 0}}, {sw, se, ne, nw}, 100},
        {"an edge of 1e-9 closing the loop", {{sw, se, ne, nw, {0, 1e-9}}, {0, 0, 0, 0, 0}}, {sw, se, ne, nw}, 100},
        {"an edge of 2e-6 stays", {{sw, se, {10, 2e-6}, ne, nw}, {0, 0, 0, 0, 0}}, {sw, se, {10, 2e-6}, ne, nw}, 100},
        // A half disc of radius 5 on (0, 0)-(10, 0): the arc runs on from the vertex kept.
        {"a short edge before an arc", {{sw, {1e-9, 0}, se}, {0, bulge, 0}}, {sw, se}, kPi * 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbRegion r;
        r.host_set(AcGeVector3d::kZAxis, 0, {AcDbRegion::Face{c.loop, {}}});
        ASSERT_EQ(r.host_faces().size(), 1u);
        const Loop& got = r.host_faces()[0].outer;
        ASSERT_EQ(got.points.size(), c.kept.size());
        for (std::size_t i = 0; i < got.points.size(); ++i) {
            EXPECT_EQ(got.points[i].x, c.kept[i].x) << "vertex " << i;
            EXPECT_EQ(got.points[i].y, c.kept[i].y) << "vertex " << i;
        }
        EXPECT_NEAR(area(r), c.area, 1e-6);
    }
    // A loop whose vertices all lie within the tolerance has no area left: a hole goes, and an
    // outline takes its face with it.
    const Loop speck{{{5, 5}, {5 + 4e-7, 5}, {5, 5 + 4e-7}}, {0, 0, 0}};
    AcDbRegion holed;
    holed.host_set(AcGeVector3d::kZAxis, 0, {AcDbRegion::Face{{{sw, se, ne, nw}, {0, 0, 0, 0}}, {speck}}});
    ASSERT_EQ(holed.host_faces().size(), 1u);
    EXPECT_TRUE(holed.host_faces()[0].holes.empty());
    AcDbRegion gone;
    gone.host_set(AcGeVector3d::kZAxis, 0, {AcDbRegion::Face{speck, {}}});
    EXPECT_TRUE(gone.isNull());
}

}  // namespace
