// Walls: side curves, projections and signed distances against offsets worked out here; relations
// to segments, division, free ends, elevation changes, flags; models with openings (areas by
// shapely, volumes by the divergence theorem); DXF round trips audited by ezdxf.
#include "nexcore/wall.h"
#include "nexcore/space_search.h"

#include "host_session.h"

#include "nexcore/ge_helpers.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"
#include "nexcore/selection.h"
#include "platform/run_command.h"

#include "platform/host/acstatus.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/resbuf.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTol = 1e-9;   // coordinates of a few thousand units, computed in closed form

// Registers the kernel's entity classes once, before the suite's first test, ahead of any wall or
// opening made below.
struct WallsTest : ::testing::Test {
    static void SetUpTestSuite() { VskSubExport::RegisterEntityClasses(); }
};

// Clears any leftover directory of this name under the build tree and makes it anew, so each run
// sees only the files it writes.
std::filesystem::path temp_dir(const std::string& name) {
    auto p = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "nexcore-walls" / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// True only when python3 exits 0 after importing the comma-separated modules, with its output
// thrown away. When it is false, the Python checks below are skipped, not failed.
bool have_python(const char* modules) {
    return std::system(("/usr/bin/python3 -c 'import " + std::string(modules) + "' >/dev/null 2>&1").c_str()) == 0;
}

// Compares each coordinate within kTol; z defaults to 0 for plan points.
void expect_point(const AcGePoint3d& got, double x, double y, double z = 0) {
    EXPECT_NEAR(got.x, x, kTol);
    EXPECT_NEAR(got.y, y, kTol);
    EXPECT_NEAR(got.z, z, kTol);
}

/// A point at `r` from the origin at `deg` degrees.
TADSGePoint3d polar(double r, double deg, double z = 0) {
    // Converts degrees to radians. polar(5000, 90) is (0, 5000) only up to the rounding of
    // cos(π/2), hence the tolerances below.
    return {r * std::cos(deg * kPi / 180), r * std::sin(deg * kPi / 180), z};
}

// Straight wall along +x and arc walls about the origin (radius 5000), both ways, widths 100 on
// side 0 (right of the run) and 300 on side 1 (left).
TWallData wall_on(const QVGeCurveSegment& base) {
    // No height is set here, so the wall keeps its default one, which the top side curves below
    // put 3000 above the base.
    TWallData w;
    w.SetBaseCurve(base);
    w.SetWidth(0, 100);
    w.SetWidth(1, 300);
    return w;
}

// Worked offsets: on the +x line, side 0 is at y = -100, side 1 at y = 300 and the centre at (300
// - 100) / 2 = 100. On the counter-clockwise arc of radius 5000 the left is inside, giving 5100,
// 4700 and 4900. The clockwise arc gives 4900, 5300 and 5100.
TEST_F(WallsTest, SideCurvesAndCentreLineLieAtTheSideWidths) {
    struct Case {
        const char* name;
        QVGeCurveSegment base;
        // Expected side 0, side 1 and centre: start, end, and for arcs the radius.
        TADSGePoint3d s0a, s0b, s1a, s1b, ca, cb;
        double r0, r1, rc;
    } cases[] = {
        {"line along +x", QVGeCurveSegment({0, 0, 600}, {4000, 0, 600}), {0, -100, 600}, {4000, -100, 600},
         {0, 300, 600}, {4000, 300, 600}, {0, 100, 600}, {4000, 100, 600}, 0, 0, 0},
        // Counter-clockwise: the left of the run is inside the circle.
        {"arc counter-clockwise", QVGeCurveSegment(polar(5000, 0, 600), polar(5000, 90, 600), kPi / 2),
         polar(5100, 0, 600), polar(5100, 90, 600), polar(4700, 0, 600), polar(4700, 90, 600), polar(4900, 0, 600),
         polar(4900, 90, 600), 5100, 4700, 4900},
        {"arc clockwise", QVGeCurveSegment(polar(5000, 90, 600), polar(5000, 0, 600), -kPi / 2), polar(4900, 90, 600),
         polar(4900, 0, 600), polar(5300, 90, 600), polar(5300, 0, 600), polar(5100, 90, 600), polar(5100, 0, 600),
         4900, 5300, 5100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWallData w = wall_on(c.base);
        QVGeCurveSegment s0, s1;
        // With no growth, at the bottom level and with side 1 running with the base, both side
        // curves sit at the base elevation 600.
        ASSERT_TRUE(w.GetSideCurve(s0, s1, 0.0, 0, true));
        expect_point(s0.StartPoint(), c.s0a.x, c.s0a.y, 600);
        expect_point(s0.EndPoint(), c.s0b.x, c.s0b.y, 600);
        expect_point(s1.StartPoint(), c.s1a.x, c.s1a.y, 600);
        expect_point(s1.EndPoint(), c.s1b.x, c.s1b.y, 600);
        QVGeCurveSegment centre = w.OffsetGeomCenter(0, 0);
        expect_point(centre.StartPoint(), c.ca.x, c.ca.y, 600);
        expect_point(centre.EndPoint(), c.cb.x, c.cb.y, 600);
        if (c.r0 > 0) {
            EXPECT_NEAR(s0.Radius(), c.r0, kTol);
            EXPECT_NEAR(s1.Radius(), c.r1, kTol);
            EXPECT_NEAR(centre.Radius(), c.rc, kTol);
            EXPECT_NEAR(s0.GetArcAngle(), c.base.GetArcAngle(), kTol);
        }
        // Each side lies at its width from the base, on its own side; the centre midway.
        EXPECT_NEAR(c.base.GetDist2Me(s0.MidPoint()), -100, 1e-6);
        EXPECT_NEAR(c.base.GetDist2Me(s1.MidPoint()), 300, 1e-6);
        EXPECT_EQ(c.base.OnWhichSide(s0.MidPoint()), 0);
        EXPECT_EQ(c.base.OnWhichSide(s1.MidPoint()), 1);
        // At the top, grown, and with side 1 running back.
        QVGeCurveSegment t0, t1;
        // Grown by 50 on each side and lifted to the top, the sides give -150 and 350 at z 600 +
        // 3000, and side 1 now starts by the base's end.
        ASSERT_TRUE(w.GetSideCurve(t0, t1, 50.0, 1, false));
        EXPECT_NEAR(t0.StartPoint().z, 600 + 3000, kTol);
        EXPECT_NEAR(c.base.GetDist2Me(t0.MidPoint()), -150, 1e-6);
        EXPECT_NEAR(c.base.GetDist2Me(t1.MidPoint()), 350, 1e-6);
        EXPECT_LT(t1.StartPoint().Distance2d(c.base.EndPoint()), t1.StartPoint().Distance2d(c.base.StartPoint()));
    }
    // An arc whose inside width reaches its centre has no side there.
    TWallData deep = wall_on(QVGeCurveSegment(polar(200, 0), polar(200, 90), kPi / 2));
    QVGeCurveSegment s0, s1;
    EXPECT_FALSE(deep.GetSideCurve(s0, s1));
    EXPECT_FALSE(deep.IsWallValid());
}

// Foot codes expected here: 3 inside the curve, 2 at an end, 4 on a line's extension, and 0 on an
// arc's circle outside its sweep. Every foot here takes the curve's elevation 600 while the points
// lie at 0, so projection works in plan.
TEST_F(WallsTest, ProjectionAndSignedDistanceOnLinesAndArcs) {
    const QVGeCurveSegment line({0, 0, 600}, {4000, 0, 600});
    const QVGeCurveSegment ccw(polar(5000, 0, 600), polar(5000, 90, 600), kPi / 2);
    const QVGeCurveSegment cw(polar(5000, 90, 600), polar(5000, 0, 600), -kPi / 2);
    const double c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
    struct Case {
        const char* name;
        const QVGeCurveSegment* curve;
        TADSGePoint3d point;
        int status;
        TADSGePoint3d foot;
        double dist;
        int on;   // PtOnCurveSegment of the foot
    } cases[] = {
        {"line, left", &line, {1000, 250, 0}, RTNORM, {1000, 0, 600}, 250, 3},
        {"line, right", &line, {1000, -80, 0}, RTNORM, {1000, 0, 600}, -80, 3},
        {"line, on it", &line, {4000, 0, 600}, RTNORM, {4000, 0, 600}, 0, 2},
        {"line, foot beyond the end", &line, {5000, 10, 0}, RTNORM, {5000, 0, 600}, 10, 4},
        {"line, foot before the start", &line, {-300, -7, 0}, RTNORM, {-300, 0, 600}, -7, 4},
        {"ccw arc, outside (right)", &ccw, {6000 * c30, 6000 * s30, 0}, RTNORM, {5000 * c30, 5000 * s30, 600}, -1000, 3},
        {"ccw arc, inside (left)", &ccw, {1000 * c30, 1000 * s30, 0}, RTNORM, {5000 * c30, 5000 * s30, 600}, 4000, 3},
        {"ccw arc, foot beyond the end", &ccw, {-4000, 3000, 0}, RTNORM, {-4000, 3000, 600}, 0, 0},
        {"cw arc, outside (left)", &cw, {6000 * c30, 6000 * s30, 0}, RTNORM, {5000 * c30, 5000 * s30, 600}, 1000, 3},
        {"ccw arc, at its centre", &ccw, {0, 0, 0}, RTERROR, {}, 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to (-1, -1, -1) so the check can show that a failed projection leaves the foot
        // unwritten.
        TADSGePoint3d foot(-1, -1, -1);
        // At the arc's centre, every point of the circle is equally near, so the projection fails.
        // The signed distance is still the radius, 5000, positive because the centre lies left of
        // a counter-clockwise run.
        ASSERT_EQ(c.curve->ProjectToMe(c.point, foot), c.status);
        EXPECT_NEAR(c.curve->GetDist2Me(c.point), c.dist, 1e-6);
        if (c.status != RTNORM) {
            expect_point(foot, -1, -1, -1);   // untouched
            continue;
        }
        expect_point(foot, c.foot.x, c.foot.y, c.foot.z);
        QVGeCurveSegment seg = *c.curve;
        EXPECT_EQ(PtOnCurveSegment(foot, seg), c.on);
    }
    // A line without length has no foot.
    TADSGePoint3d foot;
    // A segment of zero length gives RTERROR even for a point off it.
    EXPECT_EQ(QVGeCurveSegment({5, 5, 0}, {5, 5, 0}).ProjectToMe({0, 0, 0}, foot), RTERROR);
}

// Insert answers 1 for a new point strictly inside the segment, and -1 for a repeat, a point past
// the end or the start itself. AsPoly2D lists the start, the inserted points in order along the
// segment, then the end: 4000 and 2000 come out as 0, 2000, 4000, 6000 in an open polyline.
TEST_F(WallsTest, SortedVertexListCutsTheSegmentInOrder) {
    TSortedVertexList line({0, 0, 0}, {6000, 0, 0}, 0);
    EXPECT_EQ(line.Insert({4000, 0, 0}, 0), 1);
    EXPECT_EQ(line.Insert({2000, 0, 0}, 0), 1);
    EXPECT_EQ(line.Insert({2000, 0, 0}, 0), -1);   // already there
    EXPECT_EQ(line.Insert({7000, 0, 0}, 0), -1);   // beyond the end
    EXPECT_EQ(line.Insert({0, 0, 0}, 0), -1);      // the start itself
    QVGePoly2D cut;
    line.AsPoly2D(cut);
    ASSERT_EQ(cut.Length(), 4);
    EXPECT_FALSE(cut.IsClosed());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(cut[i]->x, 2000.0 * i, kTol);

    // A half circle cut at 60 and 120 degrees: three arcs of a third of it.
    TSortedVertexList arc(polar(5000, 0), polar(5000, 180), kPi);
    EXPECT_EQ(arc.Insert(polar(5000, 120), 0), 1);
    EXPECT_EQ(arc.Insert(polar(5000, 60), 0), 1);
    arc.AsPoly2D(cut);
    ASSERT_EQ(cut.TotalSegments(), 3);
    QVGeCurveSegment seg;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(cut.Nth(i, seg), RTNORM);
        EXPECT_NEAR(seg.GetArcAngle(), kPi / 3, kTol);
        EXPECT_NEAR(seg.Radius(), 5000, 1e-6);
        expect_point(seg.EndPoint(), polar(5000, 60.0 * (i + 1)).x, polar(5000, 60.0 * (i + 1)).y);
    }
}

/// A drawing with walls in model space, the working database of a scripted session.
struct WallDrawing {
    nexcore_test::ScriptedSession session{""};
    AcDbDatabase* db() { return session.db(); }
    // Entities given to add go into the session database's model space, which owns them from then
    // on, so nothing here deletes them.
    AcDbObjectId add(AcDbEntity* e) { return VskExport::AddToModelSpace(e, 1, db()); }
};

// Returns a heap wall 200 wide, 100 each side and 3000 high. The caller hands it to a drawing or
// wraps it in a unique_ptr.
TDbWall* straight_wall(double x0, double y0, double x1, double y1) {
    auto* w = new TDbWall(TADSGePoint3d(x0, y0, 0), TADSGePoint3d(x1, y1, 0), 0);
    w->SetWidth(0, 100);
    w->SetWidth(1, 100);
    w->SetHeight(3000);
    return w;
}

// Expected codes: 1 when the segment crosses or touches the base line, including a T on it and an
// L at its end. 2 when it crosses inside the opening (2750 is its middle, 2000 + 1500 / 2). 3 when
// it runs along the base or inside the body. 0 otherwise: a segment stopping at y = -50, inside
// the body but short of the base, counts as 0.
TEST_F(WallsTest, RelationOfSegmentsToAWall) {
    // A 6000 wall along +x, 200 wide, with a 1500 opening from 2000 to 3500.
    std::unique_ptr<TDbWall> wall(straight_wall(0, 0, 6000, 0));
    // Opening fields are offset, width, sill, height and kind, so this one spans 2000 to 3500
    // along the wall.
    wall->SetOpenings({{2000, 1500, 900, 1500, 0}});
    const QVGeCurveSegment arc_across(TADSGePoint3d(1000, -1000, 0), TADSGePoint3d(1000, 1000, 0), kPi / 2);
    struct Case {
        const char* name;
        QVGeCurveSegment seg;
        int relation;
    } cases[] = {
        {"crossing", QVGeCurveSegment({1000, -1000, 0}, {1000, 1000, 0}), 1},
        {"crossing at a slant", QVGeCurveSegment({4000, -1000, 0}, {5000, 1000, 0}), 1},
        {"ending on the base line (T)", QVGeCurveSegment({5000, 0, 0}, {5000, 3000, 0}), 1},
        {"starting at the wall's end (L)", QVGeCurveSegment({6000, 0, 0}, {6000, 3000, 0}), 1},
        {"arc crossing", arc_across, 1},
        {"through the opening", QVGeCurveSegment({2750, -1000, 0}, {2750, 1000, 0}), 2},
        {"on the base line", QVGeCurveSegment({500, 0, 0}, {1500, 0, 0}), 3},
        {"inside the body, along", QVGeCurveSegment({-500, 60, 0}, {800, 60, 0}), 3},
        {"beside the wall", QVGeCurveSegment({500, 1000, 0}, {1500, 1000, 0}), 0},
        {"on the base line's extension", QVGeCurveSegment({6000, 0, 0}, {7000, 0, 0}), 0},
        {"short of the base line", QVGeCurveSegment({1000, -1000, 0}, {1000, -50, 0}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wall->PosRelationWith(c.seg), c.relation);
    }
}

// Each faulty wall is still added, divided, modelled and exploded. None of these steps may fail,
// and no faulty wall may divide or report a relation.
TEST_F(WallsTest, FaultyWallsStayAsTheyAreAndAnswerNothing) {
    WallDrawing dwg;
    struct Case {
        const char* name;
        TDbWall* wall;
    } cases[] = {
        {"negative width", straight_wall(0, 0, 6000, 0)},
        {"opening beyond the end", straight_wall(0, 0, 6000, 0)},
        {"zero-length base", straight_wall(100, 100, 100, 100)},
    };
    cases[0].wall->SetWidth(0, -50);
    // 5000 + 1500 = 6500 runs past the 6000 wall's end.
    cases[1].wall->SetOpenings({{5000, 1500, 900, 1500, 0}});
    const QVGeCurveSegment across({1000, -1000, 0}, {1000, 1000, 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.wall->IsValid());
        EXPECT_EQ(c.wall->PosRelationWith(across), 0);
        TADSGePoint3d p1, p2;
        TPickEntSet made;
        AcDbObjectId id = dwg.add(c.wall);
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
        EXPECT_EQ(TDbWall::cast(e)->Divide(across, p1, p2, made), 0);
        AcDbVoidPtrArray faces, parts;
        TMasterProperties props;
        VskExport2::InitModel(props, e, nullptr, faces);   // draws what it can, without a fault
        EXPECT_EQ(e->explode(parts), Acad::eOk);
        // The faces and exploded parts belong to no drawing, so they are released here.
        VskExport::ReleaseEntSet(faces);
        VskExport::ReleaseEntSet(parts);
        e->close();
        EXPECT_EQ(made.Length(), 0);
    }
    // Filed and read back as they are.
    auto text = platform::host::write_dxf_text(*dwg.db());
    ASSERT_TRUE(text) << text.error().message;
    auto back = platform::host::read_dxf_text(*text);
    ASSERT_TRUE(back) << back.error().message;
    int walls = 0;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    for (AcDbObjectId id : ms->host_entities()) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
        if (auto* w = TDbWall::cast(e)) {
            ++walls;
            EXPECT_FALSE(w->IsValid());
        }
        e->close();
    }
    ms->close();
    EXPECT_EQ(walls, 3);
    // The negative width appears in the text as group 40 with value -50.0, so it is filed as
    // given.
    EXPECT_NE(text->find("\n 40\n-50.0\n"), std::string::npos);
}

/// The wall `id` opened for read, as a copy of its data.
TWallData wall_data(AcDbObjectId id) {
    AcDbEntity* e = nullptr;
    EXPECT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
    TWallData d = *TDbWall::cast(e);
    e->close();
    return d;
}

// Returns the first item after the application name when it is a string (group 1000), and an empty
// string otherwise. xData hands back a chain the caller frees, so it can still be read after close
// and is released with acutRelRb.
std::wstring xdata_text(AcDbObjectId id, const wchar_t* app) {
    AcDbEntity* e = nullptr;
    EXPECT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
    resbuf* rb = e->xData(app);
    e->close();
    std::wstring text = rb && rb->rbnext && rb->rbnext->restype == 1000 ? rb->rbnext->resval.rstring : L"";
    acutRelRb(rb);
    return text;
}

TEST_F(WallsTest, DivideKeepsHeightWidthsFlagsXdataAndOpeningsOfEachPart) {
    WallDrawing dwg;
    // The application name must be registered before setXData can attach data under it.
    acdbRegApp(L"WALL_TEST");
    // A straight 6000 wall with an opening in its second third, crossed at a third.
    TDbWall* straight = straight_wall(0, 0, 6000, 0);
    straight->SetWidth(1, 300);
    straight->SetHeight(2800);
    straight->SetFlagData(TWallData::kCurtainWall | TWallData::kEndFlag);
    straight->SetExternal(1, 1);
    // Openings at 500 (600 wide) and 4000 (1500 wide). The cut at 2000 falls between them, so each
    // part keeps one.
    straight->SetOpenings({{500, 600, 900, 1200, 0}, {4000, 1500, 900, 1500, 0}});
    // A non-ASCII string checks that wide text reaches the new part intact.
    resbuf* xd = acutBuildList(1001, L"WALL_TEST", 1000, L"普通玻璃", 0);
    ASSERT_EQ(straight->setXData(xd), Acad::eOk);
    acutRelRb(xd);
    AcDbObjectId id = dwg.add(straight);
    // An opening symbol of the second part follows it.
    auto* symbol = new TDbOpening();
    symbol->refObject = id;
    symbol->position.set(4750, 0, 900);
    AcDbObjectId symbol_id = dwg.add(symbol);

    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
    TADSGePoint3d p1, p2;
    TPickEntSet made;
    // Returns the number of new walls. The original keeps 0 to 2000, the wall in made takes 2000
    // to 6000, and p1 is the cut point.
    EXPECT_EQ(TDbWall::cast(e)->Divide(QVGeCurveSegment({2000, -1000, 0}, {2000, 1000, 0}), p1, p2, made), 1);
    e->close();
    expect_point(p1, 2000, 0);
    ASSERT_EQ(made.Length(), 1);
    AcDbObjectId second = made[0].ObjectId();
    TWallData a = wall_data(id), b = wall_data(second);
    EXPECT_NEAR(a.GetBaseCurve().GetLength() + b.GetBaseCurve().GetLength(), 6000, kTol);
    expect_point(a.GetBaseCurve().EndPoint(), 2000, 0);
    expect_point(b.GetBaseCurve().StartPoint(), 2000, 0);
    expect_point(b.GetBaseCurve().EndPoint(), 6000, 0);
    for (const TWallData* w : {&a, &b}) {
        EXPECT_EQ(w->GetHeight(), 2800);
        EXPECT_EQ(w->GetWidth(0), 100);
        EXPECT_EQ(w->GetWidth(1), 300);
        EXPECT_EQ(w->GetWallFlag(), TWallData::kCurtainWall | TWallData::kEndFlag);
        EXPECT_EQ(w->IsExternal(1), 1);
    }
    EXPECT_EQ(xdata_text(second, L"WALL_TEST"), L"普通玻璃");
    EXPECT_EQ(xdata_text(id, L"WALL_TEST"), L"普通玻璃");
    ASSERT_EQ(a.GetOpenings().size(), 1u);
    EXPECT_EQ(a.GetOpenings()[0].offset, 500);
    ASSERT_EQ(b.GetOpenings().size(), 1u);
    EXPECT_EQ(b.GetOpenings()[0].offset, 2000);   // 4000 from the old start
    EXPECT_EQ(b.GetOpenings()[0].width, 1500);
    ASSERT_EQ(acdbOpenAcDbEntity(e, symbol_id, AcDb::kForRead), Acad::eOk);
    // The symbol now refers to the part that holds its opening.
    EXPECT_EQ(TDbOpening::cast(e)->refObject, second);
    e->close();

    // An arc wall over a half circle, crossed twice by a line at y = 3000: three walls, cut at
    // 36.87 and 143.13 degrees (sin = 0.6), whose arcs add up to the half circle.
    auto* arc = new TDbWall(polar(5000, 0), polar(5000, 180), kPi);
    arc->SetHeight(3000);
    AcDbObjectId arc_id = dwg.add(arc);
    ASSERT_EQ(acdbOpenAcDbEntity(e, arc_id, AcDb::kForWrite), Acad::eOk);
    TPickEntSet arc_parts;
    // The line meets the circle where 5000 sin θ = 3000, so θ = asin 0.6 ≈ 0.6435 rad and π -
    // 0.6435. The original keeps the first arc and the two parts follow in order: 0.6435, ≈ 1.8546
    // and 0.6435, together π × 5000 ≈ 15708 long.
    EXPECT_EQ(TDbWall::cast(e)->Divide(QVGeCurveSegment({-6000, 3000, 0}, {6000, 3000, 0}), p1, p2, arc_parts), 2);
    e->close();
    ASSERT_EQ(arc_parts.Length(), 2);
    const double cut = std::asin(0.6);
    const double expected[] = {cut, kPi - 2 * cut, cut};
    AcDbObjectId ids[] = {arc_id, arc_parts[0].ObjectId(), arc_parts[1].ObjectId()};
    double total = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QVGeCurveSegment c = wall_data(ids[i]).GetBaseCurve();
        EXPECT_NEAR(c.GetArcAngle(), expected[i], 1e-9);
        EXPECT_NEAR(c.Radius(), 5000, 1e-6);
        total += c.GetLength();
    }
    EXPECT_NEAR(total, kPi * 5000, 1e-6);
    // A segment along the wall divides nothing.
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
    TPickEntSet none;
    // A segment lying on the base line crosses nothing, so Divide returns 0 and adds no wall.
    EXPECT_EQ(TDbWall::cast(e)->Divide(QVGeCurveSegment({100, 0, 0}, {900, 0, 0}), p1, p2, none), 0);
    e->close();
    EXPECT_EQ(none.Length(), 0);
}

// An end is free (1) unless another wall in the drawing meets it. a's end at 6000 meets L's start,
// and T's start meets a's base midway. a's start at 0 meets nothing, even though T touches a's
// body.
TEST_F(WallsTest, FreeEndsAtAFreeEndATJunctionAndAnLCorner) {
    WallDrawing dwg;
    AcDbObjectId a = dwg.add(straight_wall(0, 0, 6000, 0));        // the main wall
    AcDbObjectId t = dwg.add(straight_wall(3000, 0, 3000, 4000));  // T: starts on a's base
    AcDbObjectId l = dwg.add(straight_wall(6000, 0, 6000, 3000));  // L: starts at a's end
    AcDbObjectId f = dwg.add(straight_wall(0, 8000, 2000, 8000));  // alone
    struct Case {
        const char* name;
        AcDbObjectId id;
        int end, free;
    } cases[] = {
        {"main wall, start", a, 0, 1},
        {"main wall, end at the corner", a, 1, 0},
        {"T wall, start on the main wall", t, 0, 0},
        {"T wall, far end", t, 1, 1},
        {"L wall, corner end", l, 0, 0},
        {"L wall, far end", l, 1, 1},
        {"lone wall", f, 0, 1},
        {"lone wall, other end", f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, c.id, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(TDbWall::cast(e)->IsTermAt(c.end), c.free);
        e->close();
    }
    // Outside a drawing both ends are free.
    std::unique_ptr<TDbWall> loose(straight_wall(3000, 0, 3000, 4000));
    EXPECT_EQ(loose->IsTermAt(0), 1);
}

TEST_F(WallsTest, FlagsAndTheReversedBaseCurve) {
    TDbWall w(TADSGePoint3d(0, 0, 0), TADSGePoint3d(4000, 0, 0), 0);
    EXPECT_EQ(w.GetWallFlag(), 0);
    w.SetFlagData(TWallData::kEndFlag);
    // SetWallFlag keeps the end flag set earlier, while SetFlagData replaces every bit, as the
    // reset to kCurtainWall below shows.
    w.SetWallFlag(TWallData::kCurtainWall | TWallData::kReversed);   // the end flag stays
    EXPECT_EQ(w.GetWallFlag(), TWallData::kCurtainWall | TWallData::kReversed | TWallData::kEndFlag);
    // With kReversed, the run curve goes from the base's end to its start, while the base curve
    // stays as drawn.
    QVGeCurveSegment run = w.GetRunCurve();
    expect_point(run.StartPoint(), 4000, 0);
    expect_point(run.EndPoint(), 0, 0);
    expect_point(w.GetBaseCurve().StartPoint(), 0, 0);   // stored as drawn
    w.SetFlagData(TWallData::kCurtainWall);
    EXPECT_EQ(w.GetWallFlag(), TWallData::kCurtainWall);
    expect_point(w.GetRunCurve().StartPoint(), 0, 0);
    // Walls made while the kernel draws against the run carry the bit.
    {
        // The global is raised only inside this block. The wall made after the block carries no
        // bit, so the old value is back on leaving it.
        TPushValue<int> reversed(g_bRevWallFlag, 1);
        TDbWall arc(polar(5000, 90), polar(5000, 0), kPi / 2);
        EXPECT_EQ(arc.GetWallFlag(), TWallData::kReversed);
        expect_point(arc.GetRunCurve().StartPoint(), 5000, 0);
        // Reversing swaps the ends and negates the sweep, from π / 2 to -π / 2.
        EXPECT_NEAR(arc.GetRunCurve().GetArcAngle(), -kPi / 2, kTol);
    }
    EXPECT_EQ(TDbWall(TADSGePoint3d(0, 0, 0), TADSGePoint3d(1, 0, 0), 0).GetWallFlag(), 0);
    EXPECT_EQ(std::wstring(w.GetDefaultLayer()), L"WALL");
}

/// Sum over the faces of the signed volume each spans with the origin: the volume enclosed when
/// the faces close and face outwards.
double enclosed_volume(const AcDbVoidPtrArray& faces) {
    double v = 0;
    for (void* p : faces) {
        auto* f = AcDbFace::cast(static_cast<AcDbEntity*>(p));
        AcGePoint3d c[4];
        for (std::uint16_t k = 0; k < 4; ++k) f->getVertexAt(k, c[k]);
        // a · (b × d) / 6 is the signed volume of the tetrahedron with the origin, and the choice
        // of origin cancels over a closed surface. Each face is split along its 0–2 diagonal. A
        // triangle stored with its fourth vertex repeating the third adds a zero second term.
        auto tri = [](const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& d) {
            return (a.asVector().dotProduct(b.asVector().crossProduct(d.asVector()))) / 6;
        };
        v += tri(c[0], c[1], c[2]) + tri(c[0], c[2], c[3]);
    }
    return v;
}

// For each DXF named, keeps the 3D faces lying in one plane of constant y (rounded to 6 places).
// It drops repeated consecutive vertices so triangles stored as four corners stay valid, unions
// the faces per plane in x–z, and prints "y area" pairs by increasing y on one line.
const char* kSideAreas = R"PY(
import sys
import ezdxf
from shapely.geometry import Polygon
from shapely.ops import unary_union
for name in sys.argv[1:]:
    sides = {}
    for f in ezdxf.readfile(name).modelspace().query("3DFACE"):
        pts = [f.dxf.vtx0, f.dxf.vtx1, f.dxf.vtx2, f.dxf.vtx3]
        ys = {round(p[1], 6) for p in pts}
        if len(ys) != 1:
            continue
        ring = []
        for p in pts:
            if not ring or (p[0], p[2]) != ring[-1]:
                ring.append((p[0], p[2]))
        if len(ring) >= 3:
            sides.setdefault(ys.pop(), []).append(Polygon(ring))
    print(" ".join("%g %.3f" % (y, unary_union(sides[y]).area) for y in sorted(sides)))
)PY";

TEST_F(WallsTest, ModelOfAWallHasItsOpeningsCutThrough) {
    auto dir = temp_dir("model");
    std::ofstream(dir / "side_areas.py") << kSideAreas;
    // 4000 long along +x, 3000 high from 500, 200 wide; openings as (offset, width, sill, height).
    struct Case {
        const char* name;
        std::vector<TWallOpening> openings;
        double side_area;
    } cases[] = {
        {"no opening", {}, 12e6},
        {"window 1500 x 1500 in the middle", {{1250, 1500, 900, 1500, 0}}, 12e6 - 2.25e6},
        {"door to the floor and a window beside it", {{300, 1000, 0, 2100, 1}, {2000, 1500, 900, 1500, 0}},
         12e6 - 2.1e6 - 2.25e6},
        {"window up to the top at the end", {{3000, 1000, 1000, 2000, 0}}, 12e6 - 2e6},
    };
    std::string files, want;
    // Side areas are 4000 × 3000 = 12e6 less each opening: 1500 × 1500 = 2.25e6, a door of 1000 ×
    // 2100 = 2.1e6, and 1000 × 2000 = 2e6. That last window's sill 1000 plus height 2000 reaches
    // the top, and its offset 3000 plus width 1000 reaches the end.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        TDbWall wall(TADSGePoint3d(0, 0, 500), TADSGePoint3d(4000, 0, 500), 0);
        wall.SetHeight(3000);
        wall.SetOpenings(c.openings);
        TMasterProperties props;
        AcDbVoidPtrArray faces;
        ASSERT_GT(VskExport2::InitModel(props, &wall, nullptr, faces), 0);
        // The solid is the side area times the 200 thickness, e.g. 12e6 × 200 = 2.4e9 for the
        // plain wall, within 0.1 %.
        EXPECT_NEAR(enclosed_volume(faces), c.side_area * 200, 1e-3 * c.side_area);
        AcDbDatabase db;
        for (void* p : faces) VskExport::AddToModelSpace(static_cast<AcDbEntity*>(p), 1, &db);
        faces.removeAll();   // the drawing owns them now
        auto file = dir / ("faces" + std::to_string(i) + ".dxf");
        ASSERT_TRUE(platform::host::write_dxf_file(db, file.string()));
        files += " '" + file.string() + "'";
        char line[128];
        // Both sides, at y = -100 and 100, must show the same cut area, e.g. "-100 12000000.000
        // 100 12000000.000".
        std::snprintf(line, sizeof line, "-100 %.3f 100 %.3f\n", c.side_area, c.side_area);
        want += line;
    }
    if (have_python("ezdxf, shapely")) {
        // One run reads every file, so its output must be exactly the case lines in order, with
        // nothing on stderr, which is merged in.
        auto r = platform::run_command("/usr/bin/python3 '" + (dir / "side_areas.py").string() + "'" + files + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, want);   // one line per case, in order
    }
    // An arc wall with a window: closed and facing out; its volume is that of the chorded sector
    // less the window, within the chords' shortfall (5 degree chords lose under 0.2 %).
    TDbWall arc(polar(5000, 0), polar(5000, 90), kPi / 2);
    arc.SetHeight(3000);
    arc.SetOpenings({{3000, 1500, 900, 1500, 0}});
    TMasterProperties props;
    AcDbVoidPtrArray faces;
    ASSERT_GT(VskExport2::InitModel(props, &arc, nullptr, faces), 0);
    // The quarter annulus between radii 4900 and 5100 gives π / 4 × 2e6 × 3000 ≈ 4.712e9. The
    // window spans 1500 / 5000 = 0.3 rad at the base radius, an area of 0.3 / 2 × 2e6 = 3e5, times
    // its 1500 height: 4.5e8.
    const double sector = kPi / 4 * (5100.0 * 5100 - 4900.0 * 4900) * 3000;
    const double window = 1500.0 / 5000 / 2 * (5100.0 * 5100 - 4900.0 * 4900) * 1500;
    EXPECT_NEAR(enclosed_volume(faces), sector - window, 2e-3 * sector);
    VskExport::ReleaseEntSet(faces);
}

// Sets the elevation absolutely to 1000, then relatively by -300 to 700, then back to 0. Each
// time, the wall, its opening and the symbol referring to it must move together, while a symbol of
// no wall stays at 900.
TEST_F(WallsTest, ChangeElevationMovesTheOpeningsWithTheWall) {
    WallDrawing dwg;
    TDbWall* wall = straight_wall(0, 0, 4000, 0);
    wall->SetOpenings({{1250, 1500, 900, 1500, 0}});
    AcDbObjectId id = dwg.add(wall);
    auto* symbol = new TDbOpening();
    symbol->refObject = id;
    symbol->position.set(2000, 0, 900);
    AcDbObjectId symbol_id = dwg.add(symbol);
    auto* other = new TDbOpening();   // of no wall
    other->position.set(2000, 500, 900);
    AcDbObjectId other_id = dwg.add(other);

    // bottom is the lowest first vertex of any face. The sill is the lowest horizontal face above
    // it whose first vertex lies between x 1000 and 3000, around the opening's 1250 to 2750. 1e300
    // remains when nothing qualifies, which fails the check.
    auto lowest_reveal = [](const AcDbEntity* e) {
        // The sill of the window: the lowest face lying across the wall above its bottom.
        TMasterProperties props;
        AcDbVoidPtrArray faces;
        VskExport2::InitModel(props, e, nullptr, faces);
        std::vector<double> levels;   // heights of the horizontal faces under the window's span
        double bottom = 1e300;
        for (void* p : faces) {
            auto* f = AcDbFace::cast(static_cast<AcDbEntity*>(p));
            AcGePoint3d c[4];
            for (std::uint16_t k = 0; k < 4; ++k) f->getVertexAt(k, c[k]);
            bottom = std::min(bottom, c[0].z);
            // Horizontal is judged by the first three vertices alone. The top face is also
            // horizontal but lies 3000 up, so the minimum picks the sill.
            if (c[0].z == c[1].z && c[1].z == c[2].z && c[0].x > 1000 && c[0].x < 3000) levels.push_back(c[0].z);
        }
        double sill = 1e300;
        for (double z : levels)
            if (z > bottom) sill = std::min(sill, z);
        VskExport::ReleaseEntSet(faces);
        return std::pair{bottom, sill};
    };
    struct Step {
        double z;
        int relative;
        double elevation;
    } steps[] = {{1000, 0, 1000}, {-300, 1, 700}, {0, 0, 0}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.elevation);
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
        TDbWall::cast(e)->ChangeElevation(st.z, st.relative);
        e->close();
        ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
        EXPECT_DOUBLE_EQ(TDbWall::cast(e)->GetElevation(), st.elevation);
        EXPECT_DOUBLE_EQ(TDbWall::cast(e)->GetBaseCurve().EndPoint().z, st.elevation);
        auto [bottom, sill] = lowest_reveal(e);
        EXPECT_DOUBLE_EQ(bottom, st.elevation);
        EXPECT_DOUBLE_EQ(sill, st.elevation + 900);
        e->close();
        ASSERT_EQ(acdbOpenAcDbEntity(e, symbol_id, AcDb::kForRead), Acad::eOk);
        EXPECT_DOUBLE_EQ(TDbOpening::cast(e)->position.z, st.elevation + 900);
        e->close();
    }
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, other_id, AcDb::kForRead), Acad::eOk);
    // 900 is the symbol's own position, untouched because it refers to no wall.
    EXPECT_DOUBLE_EQ(TDbOpening::cast(e)->position.z, 900);
    e->close();
}

// Runs the suite's audit script on one file and returns its exit status, with stdout and stderr in
// out.
int audit(const std::filesystem::path& file, std::string& out) {
    auto r = platform::run_command("/usr/bin/python3 " + std::string(SUITE_TEST_DATA_DIR) + "/audit_kernel_dxf.py '" +
                                   file.string() + "' 2>&1");
    out = r.output;
    return r.status;
}

// The clockwise quarter arc at elevation 300 sets every field, including both opening kinds and a
// symbol referring to the wall, so each must come back equal after writing and reading the text.
TEST_F(WallsTest, EveryFieldSurvivesADxfRoundTripAndOldWallsReadAsHalves) {
    auto dir = temp_dir("roundtrip");
    WallDrawing dwg;
    auto* wall = new TDbWall(polar(5000, 90, 300), polar(5000, 0, 300), -kPi / 2);
    wall->SetWidth(0, 100);
    wall->SetWidth(1, 300);
    wall->SetHeight(2800);
    wall->SetFlagData(TWallData::kCurtainWall | TWallData::kReversed | TWallData::kEndFlag);
    wall->SetUsageFlag(2);
    wall->SetExternal(1);
    wall->SetExternal(0, 1);
    wall->SetOpenings({{1000, 1500, 900, 1500, 0}, {4000, 900, 0, 2100, 1}});
    const TWallData before = *wall;
    AcDbObjectId wall_id = dwg.add(wall);
    auto* symbol = new TDbOpening();
    symbol->refObject = wall_id;
    symbol->position.set(3000, 4000, 1200);
    symbol->angle = 0.7;
    symbol->width = 1500;
    symbol->height = 1500;
    symbol->depth = 400;
    symbol->kind = 1;
    dwg.add(symbol);

    auto text = platform::host::write_dxf_text(*dwg.db());
    ASSERT_TRUE(text) << text.error().message;
    auto back = platform::host::read_dxf_text(*text);
    ASSERT_TRUE(back) << back.error().message;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    std::vector<AcDbObjectId> ids = ms->host_entities();
    ms->close();
    // Model space must hold exactly the wall, then the symbol, in the order they were added.
    ASSERT_EQ(ids.size(), 2u);
    TWallData after = wall_data(ids[0]);
    EXPECT_TRUE(after.GetBaseCurve().StartPoint().isEqualTo(before.GetBaseCurve().StartPoint()));
    EXPECT_TRUE(after.GetBaseCurve().EndPoint().isEqualTo(before.GetBaseCurve().EndPoint()));
    EXPECT_NEAR(after.GetBaseCurve().GetArcAngle(), -kPi / 2, 1e-12);
    EXPECT_EQ(after.GetElevation(), 300);
    for (int side : {0, 1}) {
        EXPECT_EQ(after.GetWidth(side), before.GetWidth(side));
        EXPECT_EQ(after.IsExternal(side), before.IsExternal(side));
    }
    EXPECT_EQ(after.GetHeight(), 2800);
    EXPECT_EQ(after.GetWallFlag(), before.GetWallFlag());
    EXPECT_EQ(after.GetUsageFlag(), 2);
    EXPECT_EQ(after.IsExternal(), 1);
    EXPECT_EQ(after.GetOpenings(), before.GetOpenings());
    // With kReversed read back, the run of the arc from 90 to 0 degrees starts at its base end,
    // (5000, 0, 300).
    expect_point(after.GetRunCurve().StartPoint(), 5000, 0, 300);   // bit 2 read back
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, ids[1], AcDb::kForRead), Acad::eOk);
    const TDbOpening* op = TDbOpening::cast(e);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->refObject, ids[0]);   // the handle leads to the wall read back
    expect_point(op->position, 3000, 4000, 1200);
    EXPECT_EQ(op->angle, 0.7);
    EXPECT_EQ(op->width, 1500);
    EXPECT_EQ(op->depth, 400);
    EXPECT_EQ(op->kind, 1);
    e->close();
    // Casting a null object gives null.
    EXPECT_EQ(TDbOpening::cast(static_cast<AcRxObject*>(nullptr)), nullptr);

    // The copy for other programs: sides (the outer one in its colour), ends, openings and symbols
    // as plain entities.
    platform::host::DxfWriteOptions plain;
    plain.plain = true;
    ASSERT_TRUE(platform::host::write_dxf_file(**back, (dir / "plain.dxf").string(), plain));
    ASSERT_TRUE(platform::host::write_dxf_file(**back, (dir / "walls.dxf").string()));
    std::ifstream in(dir / "plain.dxf");
    std::string plain_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The plain file names none of the kernel's VSK_ classes and carries group 62 colour 4 for the
    // outer side.
    EXPECT_EQ(plain_text.find("VSK_"), std::string::npos);
    EXPECT_NE(plain_text.find("\n 62\n4\n"), std::string::npos);   // the outer side
    if (have_python("ezdxf")) {
        std::string out;
        EXPECT_EQ(audit(dir / "walls.dxf", out), 0) << out;
        // The audit must report VSK_WALL=1 and VSK_OPENING=1 for the full file, and ARC= for the
        // plain one.
        EXPECT_NE(out.find("VSK_WALL=1"), std::string::npos) << out;
        EXPECT_NE(out.find("VSK_OPENING=1"), std::string::npos) << out;
        EXPECT_EQ(audit(dir / "plain.dxf", out), 0) << out;
        EXPECT_NE(out.find("ARC="), std::string::npos) << out;
    }

    // A wall filed before side widths: one width, centred (made by dropping the newer fields from
    // a record of today and putting the whole width in group 40).
    auto* old_wall = new TDbWall(TADSGePoint3d(0, 0, 0), TADSGePoint3d(6000, 0, 0), 0);
    old_wall->SetWidth(0, 120);
    old_wall->SetWidth(1, 120);
    AcDbDatabase old_db;
    VskExport::AddToModelSpace(old_wall, 1, &old_db);
    auto old_text = platform::host::write_dxf_text(old_db);
    ASSERT_TRUE(old_text);
    std::string legacy = *old_text;
    // The newer groups 71, 141, 93 and 94 sit together in today's record. Cutting them down to one
    // newline keeps the lines around them paired as code and value, and group 40 then gets the
    // whole width of 240.
    const std::string newer = "\n 71\n1\n141\n120.0\n 93\n0\n 94\n0\n", width = "\n 40\n120.0\n";
    ASSERT_NE(legacy.find(newer), std::string::npos) << legacy;
    legacy.replace(legacy.find(newer), newer.size(), "\n");
    legacy.replace(legacy.find(width), width.size(), "\n 40\n240.0\n");
    auto old_back = platform::host::read_dxf_text(legacy);
    ASSERT_TRUE(old_back) << old_back.error().message;
    ASSERT_EQ(acdbOpenObject(ms, (*old_back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    ids = ms->host_entities();
    ms->close();
    ASSERT_EQ(ids.size(), 1u);
    TWallData old_data = wall_data(ids[0]);
    // The whole width is split evenly, 240 / 2 = 120 a side, and the newer fields read as zero.
    EXPECT_EQ(old_data.GetWidth(0), 120);
    EXPECT_EQ(old_data.GetWidth(1), 120);
    EXPECT_EQ(old_data.GetUsageFlag(), 0);
    EXPECT_EQ(old_data.IsExternal(0), 0);
}

}  // namespace

namespace {

// Openings as listed for building models: the kernel's kinds, the middle on the base curve at the
// sill, the run direction, the window part of a door with a window; read back after a DXF round
// trip, and in the order along the wall.
TEST_F(WallsTest, OpeningListsMapKindsAndSurviveFiling) {
    WallDrawing d;
    // An arc wall of radius 5000 from angle 0 to 90 degrees (counter-clockwise), elevation 300.
    auto* wall = new TDbWall(TADSGePoint3d(5000, 0, 300), TADSGePoint3d(0, 5000, 300), kPi / 2);
    TWallOpening door_window;
    door_window.offset = 3000;
    door_window.width = 1500;
    door_window.height = 2100;
    door_window.kind = TWallOpening::kDoorWindow;
    door_window.winOffset = 4200;
    door_window.winSill = 900;
    door_window.winHeight = 1200;
    // Fields in order are offset, width, sill, height and kind; kind 17 is outside the kernel's
    // kinds.
    TWallOpening bay{1000, 1200, 600, 1500, TWallOpening::kBayWindow};
    TWallOpening unknown{5000, 500, 0, 500, 17};
    wall->SetOpenings({door_window, bay, unknown});
    AcDbObjectId id = d.add(wall);
    auto text = platform::host::write_dxf_text(*d.db());
    ASSERT_TRUE(text);
    auto back = platform::host::read_dxf_text(*text);
    ASSERT_TRUE(back) << back.error().message;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    std::vector<AcDbObjectId> ids = ms->host_entities();
    ms->close();
    ASSERT_EQ(ids.size(), 1u);
    TDbWall* read = nullptr;
    ASSERT_EQ(acdbOpenObject(read, ids[0], AcDb::kForRead), Acad::eOk);
    // The full opening, window fields included, comes back first, in the order the openings were
    // set.
    EXPECT_EQ(read->GetOpenings()[0], door_window);
    std::vector<TOpeningData> list;
    EXPECT_EQ(read->GetOpenings(list, 0), 2);   // kind 17 is none the kernel knows
    read->close();
    (void)id;
    // Sorting along the wall puts the bay (from 1000) before the door with a window (from 3000).
    TWallData::SortOpening(list);
    ASSERT_EQ(list.size(), 2u);
    // On an arc of radius r a distance s along it is the angle s / r.
    const double r = 5000;
    auto on_arc = [&](double s, double z) { return AcGePoint3d(r * std::cos(s / r), r * std::sin(s / r), z); };
    EXPECT_EQ(list[0].kind, TOpeningData::kBayWindow);
    // The bay's middle is 1000 + 1200 / 2 = 1600 along the arc, at angle 0.32 rad. Its height is
    // the elevation 300 plus the sill 600.
    expect_point(list[0].position, on_arc(1600, 0).x, on_arc(1600, 0).y, 300 + 600);
    EXPECT_NEAR(list[0].angle, 1600 / r + kPi / 2, 1e-9);   // the tangent of a counter-clockwise arc
    EXPECT_EQ(list[1].kind, TOpeningData::kDoorWindow);
    EXPECT_DOUBLE_EQ(list[1].winHeight, 1200);
    // The window part sits at winOffset 4200 along the arc, raised by its sill 900. The opening's
    // own position is its middle, 3000 + 1500 / 2 = 3750, at the elevation 300.
    expect_point(list[1].GetWinPos(), on_arc(4200, 0).x, on_arc(4200, 0).y, 300 + 900);
    expect_point(list[1].position, on_arc(3750, 0).x, on_arc(3750, 0).y, 300);
}

// The space of walls: the outer face of four walls meeting at square corners is their base
// rectangle grown by the outer width; walls that close nothing give no space; a wall inside
// the building does not bound it.
TEST_F(WallsTest, SpaceSearchFindsTheOuterFaceOfClosedWalls) {
    struct Case {
        const char* name;
        std::vector<std::array<double, 4>> walls;
        bool space;
        std::size_t bounding;
    } cases[] = {
        {"three walls close nothing", {{0, 0, 8000, 0}, {8000, 0, 8000, 6000}, {8000, 6000, 0, 6000}}, false, 0},
        {"four walls", {{0, 0, 8000, 0}, {8000, 0, 8000, 6000}, {8000, 6000, 0, 6000}, {0, 6000, 0, 0}}, true, 4},
        {"four walls and one inside, ends in any direction",
         {{8000, 0, 0, 0}, {8000, 0, 8000, 6000}, {0, 6000, 8000, 6000}, {0, 6000, 0, 0}, {4000, 0, 4000, 6000}},
         true, 4},
    };
    // Walls are 100 each side around 8000 × 6000. The outer face is 8200 × 6200 = 50.84e6, with
    // corners 4100 and 3100 from the centre (4000, 3000), and the centre-line face is 8000 × 6000
    // = 48e6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallDrawing d;
        AcDbObjectIdArray ids;
        for (const auto& w : c.walls) ids.append(d.add(straight_wall(w[0], w[1], w[2], w[3])));
        TSearchSpaceFromWall search;
        search.InitStart(ids, AcDbObjectIdArray());
        TAecSpaceCell* cell = search.SearchSpaces();
        ASSERT_EQ(cell != nullptr, c.space);
        EXPECT_EQ(search.SearchSpaces(), nullptr);   // one space per search
        if (!cell) continue;
        // The wall at x = 4000 splits the inside but is not among the walls bounding the outer
        // face.
        EXPECT_EQ(cell->Walls.size(), c.bounding);
        QVGePoly2D outline;
        ASSERT_TRUE(cell->InternalPoly2D(outline, 0, 0));
        ASSERT_EQ(outline.Length(), 4);
        EXPECT_LT(outline.PathArea(), 0);   // counter-clockwise
        EXPECT_NEAR(-outline.PathArea(), 8200.0 * 6200.0, 1e-3);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(std::fabs(outline[i]->x - 4000), 4100, 1e-6);
            EXPECT_NEAR(std::fabs(outline[i]->y - 3000), 3100, 1e-6);
        }
        QVGePoly2D centre;
        ASSERT_TRUE(cell->CenterPoly2D(centre));
        EXPECT_NEAR(std::fabs(centre.PathArea()), 8000.0 * 6000.0, 1e-3);
    }
}

}  // namespace
