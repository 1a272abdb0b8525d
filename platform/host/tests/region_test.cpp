// Regions: booleans, areas, and the DXF round trip of their ACIS text.
#include "platform/host/dbregion.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/strfmt.h"

#include "stripe_regions.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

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

// Uniting many at once answers for each region as uniting it alone would: regions of another plane
// are refused and left, a coplanar one facing the other way is taken, an empty first region takes
// the plane of the first it meets, and a hole of one that another fills is filled.
TEST(Region, UnitingManyAtOnceAnswersForEachRegion) {
    using Make = std::function<std::unique_ptr<AcDbRegion>()>;
    auto square = [](double x0, double y0, double x1, double y1, double elevation = 0) -> Make {
        return [=] { return rectangle(x0, y0, x1, y1, elevation); };
    };
    auto facing_down = [](double half) -> Make {   // centred on the origin, so its corners do not
        return [=] {                               // depend on the turned axes
            auto* pl = new AcDbPolyline();
            pl->addVertexAt(0, AcGePoint2d(-half, -half));
            pl->addVertexAt(1, AcGePoint2d(half, -half));
            pl->addVertexAt(2, AcGePoint2d(half, half));
            pl->addVertexAt(3, AcGePoint2d(-half, half));
            pl->setClosed(true);
            pl->setNormal(-AcGeVector3d::kZAxis);
            return region_of(pl);
        };
    };
    auto disc = [](double x) -> Make {
        return [=] { return region_of(new AcDbCircle(AcGePoint3d(x, 0, 0), AcGeVector3d::kZAxis, 1)); };
    };
    auto donut = [] {
        auto r = rectangle(0, 0, 30, 30);
        auto hole = rectangle(10, 10, 20, 20);
        EXPECT_EQ(r->booleanOper(AcDb::kBoolSubtract, hole.get()), Acad::eOk);
        return r;
    };
    auto empty = [] { return std::make_unique<AcDbRegion>(); };
    // Two unit discs one radius apart overlap in a lens of 2 pi / 3 - sqrt(3) / 2.
    const double lens = 2 * kPi / 3 - std::sqrt(3.0) / 2;
    constexpr Acad::ErrorStatus ok = Acad::eOk, refused = Acad::eInvalidInput;
    struct Case {
        const char* name;
        std::vector<Make> regions;   // the first is the one the others go into
        std::vector<Acad::ErrorStatus> status;
        double area, elevation, tol;
        std::size_t faces = 1;   // without holes
    };
    const Case cases[] = {
        {"three squares in a row", {square(0, 0, 10, 10), square(5, 0, 15, 10), square(10, 0, 20, 10)}, {ok, ok}, 200, 0, 1e-9},
        {"unit squares meeting edge to edge", {square(0, 0, 1, 1), square(1, 0, 2, 1), square(0, 1, 1, 2), square(1, 1, 2, 2)},
         {ok, ok, ok}, 4, 0, 1e-12},
        {"one 5 above is left", {square(0, 0, 10, 10), square(5, 0, 15, 10), square(0, 0, 10, 10, 5), square(10, 0, 20, 10)},
         {ok, refused, ok}, 200, 0, 1e-9},
        {"one facing down in the plane", {square(0, 0, 10, 10), facing_down(5), square(5, 0, 15, 10)}, {ok, ok}, 225, 0, 1e-9},
        {"an empty first takes the plane of the next", {empty, square(0, 0, 10, 10, 5), square(5, 0, 15, 10), square(5, 0, 15, 10, 5)},
         {ok, refused, ok}, 150, 5, 1e-9},
        {"a hole another fills", {square(50, 0, 60, 10), donut, square(10, 10, 20, 20)}, {ok, ok}, 1000, 0, 1e-9, 2},
        // Arcs flattened to a millionth of the 5 wide span: the area within its perimeter times that.
        {"four discs in a row", {disc(0), disc(1), disc(2), disc(3)}, {ok, ok, ok}, 4 * kPi - 3 * lens, 0, 1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<AcDbRegion>> regions;
        for (const Make& make : c.regions) regions.push_back(make());
        std::vector<AcDbRegion*> others;
        std::vector<double> before;
        for (std::size_t i = 1; i < regions.size(); ++i) {
            others.push_back(regions[i].get());
            before.push_back(area(*regions[i]));
        }
        EXPECT_EQ(regions[0]->host_unite(others), c.status);
        EXPECT_NEAR(area(*regions[0]), c.area, c.tol);
        EXPECT_NEAR(regions[0]->elevation(), c.elevation, 1e-12);
        for (std::size_t i = 0; i < others.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.status[i] == Acad::eOk) EXPECT_TRUE(others[i]->isNull());   // used up
            else EXPECT_EQ(area(*others[i]), before[i]);                      // left as it was
        }
        EXPECT_EQ(regions[0]->host_faces().size(), c.faces);
        for (const AcDbRegion::Face& f : regions[0]->host_faces()) EXPECT_TRUE(f.holes.empty());
    }
}

// Many stripe regions united at once give what shapely gives for their union: the same area, the
// same outline and holes. Stripes of glass curving toward the light overlap their neighbours;
// curving away, they leave wedges between them; stripes of two moments cross and leave thousands
// of holes, some narrower than the width under which the boolean's cleaning closes gaps (2e-6 of
// the operands' span, twice): shapely's union is taken without those.
TEST(Region, ManyStripesUniteAsShapelyUnitesThem) {
    if (std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-shapely is missing";
    struct Light { double dx, dy, dz; };
    struct Case {
        const char* name;
        stripe_regions::ArcWall wall;
        std::vector<Light> lights;
    };
    // An arc of radius 20 m, 30 m high, in 80 pieces; light from the south-east and south-west.
    const stripe_regions::ArcWall toward{0, 0, 20, 0.35, 2.8, 30, 80, /*glass_inside=*/true};
    const stripe_regions::ArcWall away{0, 0, 20, 3.5, 5.9, 30, 80, /*glass_inside=*/false};
    const Light east{-0.4, 0.7, -0.5}, west{0.3, 0.8, -0.45};
    const Case cases[] = {
        {"toward the light, one moment", toward, {east}},
        {"toward the light, two moments crossing", toward, {east, west}},
        {"away from the light, two moments", away, {east, west}},
    };
    constexpr double kOutlineTol = 1e-9;   // m: rounding alone
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<AcDbRegion>> regions;
        for (const Light& l : c.lights)
            for (auto& r : stripe_regions::stripes(c.wall, l.dx, l.dy, l.dz)) regions.push_back(std::move(r));
        ASSERT_GT(regions.size(), 50u);
        double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
        std::ostringstream file;
        auto write = [&](const char* kind, const AcDbRegion::Loop& loop) {
            file << kind;
            for (const AcGePoint2d& p : loop.points) file << platform::strf(" %.17g %.17g", p.x, p.y);
            file << "\n";
        };
        for (const auto& r : regions) {
            write("IN", r->host_faces()[0].outer);
            for (const AcGePoint2d& p : r->host_faces()[0].outer.points)
                lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x), lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
        }
        const double cleaning = 1e-6 * std::max(hi[0] - lo[0], hi[1] - lo[1]);
        std::vector<AcDbRegion*> others;
        for (std::size_t i = 1; i < regions.size(); ++i) others.push_back(regions[i].get());
        const std::vector<Acad::ErrorStatus> status = regions[0]->host_unite(others);
        ASSERT_EQ(status.size(), others.size());
        for (std::size_t i = 0; i < others.size(); ++i) {
            EXPECT_EQ(status[i], Acad::eOk) << i;
            EXPECT_TRUE(others[i]->isNull()) << i;   // used up
        }
        for (const AcDbRegion::Face& f : regions[0]->host_faces()) {
            write("FACE", f.outer);
            for (const AcDbRegion::Loop& h : f.holes) write("HOLE", h);
        }
        const auto dir = host_test::temp_dir("region-stripes");
        host_test::write_file(dir / "loops.txt", file.str());
        std::string out;
        ASSERT_EQ(host_test::run_script("union_peer.py", host_test::q(dir / "loops.txt") + platform::strf(" --clean %.17g", cleaning), &out), 0) << out;
        // Rings are compared by where they run, not counted: holes that touch one another or the
        // outline at a point are one ring or two as each library files them.
        double expected = -1, symdiff = -1, hausdorff = -1;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            std::sscanf(line.c_str(), "UNION %*d %*d %lf", &expected);
            std::sscanf(line.c_str(), "SYMDIFF %lf", &symdiff);
            std::sscanf(line.c_str(), "HAUSDORFF %lf", &hausdorff);
        }
        ASSERT_GT(expected, 0) << out;
        EXPECT_NEAR(area(*regions[0]), expected, expected * 1e-9) << out;
        EXPECT_LE(symdiff, expected * 1e-9) << out;
        EXPECT_LE(hausdorff, kOutlineTol) << out;
    }
}

}  // namespace
