// The wall segment jig of curtain-wall drawing: its wrappers driven by scripts, its preview wall
// rebuilt from the jig's values, and the values typed into its grip dimensions, against geometry
// worked out here.
#include "insolar/reflection/wall_segment_jig.h"

#include "insolar/shell/sun_config.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/wall.h"

#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/gi.h"
#include "platform/host/dxf.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;

class Session {
public:
    // Members are built in declaration order, so the input and output streams exist before reader_
    // takes them, and scope_ is built only after reader_; reordering the fields would hand the
    // reader unconstructed streams. The script text is fed as the user's input, and every prompt
    // printed lands in out_.
    explicit Session(const std::string& script = "")
        : in_(script), reader_(in_, /*terminal=*/false, "test.scr", &out_), scope_(reader_),
          db_(std::make_unique<AcDbDatabase>()) {
        // Entity classes are registered before any wall is created, and db_ already exists here
        // because member initializers run before the constructor body, so it can become the
        // working database.
        VskSubExport::RegisterClassId();
        VskSubExport::RegisterEntityClasses();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        VskGeLib::SetDistSnap(VskGeLib::_distSnap);
        // A 20-pixel pick box is also what the cadhost script sets first, so in-process and
        // cadhost runs pick with the same box.
        SetSysVarInt(L"PICKBOX", 20);
    }
    // The destructor body runs before db_ is destroyed, so the host drops its working-database
    // pointer while the database is still alive.
    ~Session() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    // Holds everything printed so far, prompts included; the tests stream it after failed
    // expectations and count prompts in it.
    std::string printed() const { return out_.str(); }
    AcDbDatabase* db() const { return db_.get(); }
    // Adds a straight wall from a to b to this session's model space and returns its id; the tests
    // use it as the only wall that picks can snap to.
    AcDbObjectId Wall(const AcGePoint3d& a, const AcGePoint3d& b) {
        return VskExport::AddToModelSpace(new TDbWall(a, b, 0), 1, db_.get());
    }

private:
    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
    std::unique_ptr<AcDbDatabase> db_;
};

// Each axis gets its own EXPECT_NEAR, so a failure names the coordinate that drifted rather than
// stopping at the first one.
void ExpectNear(const AcGePoint3d& got, const AcGePoint3d& want, double tol = 1e-7) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

/// A jig whose preview wall exists (a drag ended by Enter made it), set up for `state`.
struct PreparedJig {
    // The one-line script "\n" lets DoDrag end on Enter, which leaves a PreviewWall from start to
    // end that the tests reshape afterwards. State is set before DoDrag because the drag runs in
    // that state.
    explicit PreparedJig(int state, const AcGePoint3d& start, const AcGePoint3d& end) : session("\n") {
        jig.State = state;
        jig.StartPoint = start;
        jig.EndPoint = end;
        jig.DoDrag();
    }
    // session is declared before jig, so the database and reader exist when the jig is built and
    // are destroyed only after it.
    Session session;
    XDrawWallEdJig jig;
};

// --- Wrappers -----------------------------------------------------------------------------------

TEST(DragWallNextPoint, StartsAtLastPointAndMapsTheEndOfTheDrag) {
    const double start[3] = {0, 0, 0};
    {
        // A pick within the snap distance of LASTPOINT changes nothing: the point stays LASTPOINT.
        Session s("1000.0001,1000\n");
        ASSERT_EQ(SetSysVarPoint(L"LASTPOINT", AcGePoint3d(1000, 1000, 0)), RTNORM);
        // This precondition keeps the case meaningful: the pick must lie within the snap distance
        // of LASTPOINT for the point to stay on LASTPOINT.
        ASSERT_LT(0.0001, VskGeLib::_DIST_SNAP);
        double end[3] = {-1, -1, -1};
        EXPECT_EQ(DragWallNextPoint(start, L"\n下一点:", end), RTNORM) << s.printed();
        EXPECT_EQ(end[0], 1000);
        EXPECT_EQ(end[1], 1000);
    }
    // keyword is the 1-based index into "Arc End Close Undo", so E gives 2 and Undo gives 4. On
    // Enter and cancel it keeps its sentinel of -7. In every case the end point and on_wall keep
    // their sentinels, so only a normal pick writes the point.
    struct Case { const char* name; const char* script; int rc; int keyword; };
    const Case cases[] = {
        {"keyword E", "@MOVE 300,300\nE\n", RTKWORD, 2},
        {"keyword U, full word", "Undo\n", RTKWORD, 4},
        {"Enter", "@MOVE 300,300\n\n", RTNONE, -7},
        {"cancel", "@MOVE 300,300\n@ESC\n", RTCAN, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.script);
        double end[3] = {-1, -2, -3};
        int keyword = -7, on_wall = -7;
        EXPECT_EQ(DragWallNextPoint(start, L"\n下一点[弧墙(A)/结束(E)/闭合(C)/回退(U)]:", end, L"Arc End Close Undo",
                                    &keyword, &on_wall),
                  c.rc)
            << s.printed();
        EXPECT_EQ(keyword, c.keyword);
        EXPECT_EQ(on_wall, -7);
        EXPECT_EQ(end[0], -1);
        EXPECT_EQ(end[1], -2);
        EXPECT_EQ(end[2], -3);
    }
    // On 5100 the on-wall flag follows the wall's base curve.
    struct Pick { const char* script; AcGePoint3d want; int on_wall; };
    // The wall runs from (0,0) to (10000,0) and the drag starts at (5000,3000). A pick at (9990,8)
    // is pulled to the end (10000,0), and (5000,95) is pulled to the perpendicular foot (5000,0).
    // The picks at (5000,30) and (5000,800) come back unchanged with on_wall 0.
    const Pick picks[] = {{"5000,30\n", {5000, 30, 0}, 0},      // inside the body, off the base curve
                          {"9990,8\n", {10000, 0, 0}, 1},       // a wall end
                          {"5000,95\n", {5000, 0, 0}, 1},       // straight below the start: the foot
                          {"5000,800\n", {5000, 800, 0}, 0}};
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.script);
        Session s(p.script);
        s.Wall(AcGePoint3d(0, 0, 0), AcGePoint3d(10000, 0, 0));
        const double from[3] = {5000, 3000, 0};
        double end[3] = {0, 0, 0};
        int on_wall = -7;
        ASSERT_EQ(DragWallNextPoint(from, L"\n下一点:", end, nullptr, nullptr, &on_wall), RTNORM) << s.printed();
        ExpectNear(AcGePoint3d(end[0], end[1], end[2]), p.want, 1e-6);
        EXPECT_EQ(on_wall, p.on_wall);
    }
}

TEST(DragArcThroughPoint, AsksAgainWhileThePickLiesOnTheChordsLine) {
    // The first two picks lie on the line through start and end, one beyond the end and one on the
    // chord, so both are refused. Only (5000,2500) is accepted.
    Session s("20000,0\n5000,0\n5000,2500\n");
    const double start[3] = {0, 0, 0}, end[3] = {10000, 0, 0};
    double arc[3] = {-1, -1, -1};
    EXPECT_EQ(DragArcThroughPoint(start, end, L"\n弧上一点:", arc), RTNORM) << s.printed();
    ExpectNear(AcGePoint3d(arc[0], arc[1], arc[2]), AcGePoint3d(5000, 2500, 0));
    size_t asked = 0;
    // Counts each occurrence of the prompt in the output: once for the first ask and once for each
    // refused pick, so three in all.
    for (size_t at = s.printed().find("弧上一点"); at != std::string::npos; at = s.printed().find("弧上一点", at + 1)) ++asked;
    EXPECT_EQ(asked, 3u);
}

TEST(DragArcRadius, GivesTheRadiusOnlyOnANormalEnd) {
    // The chord from (0,0) to (6000,8000) is 10000 long, so a radius must exceed 5000; 7000 is
    // accepted and returned as typed.
    const double start[3] = {0, 0, 0}, end[3] = {6000, 8000, 0};
    {
        Session s("7000\n");
        double r = -1;
        EXPECT_EQ(DragArcRadius(start, end, L"\n半径:", &r), RTNORM) << s.printed();
        EXPECT_DOUBLE_EQ(r, 7000);
    }
    {
        Session s("@ESC\n");
        double r = -1;
        EXPECT_EQ(DragArcRadius(start, end, L"\n半径:", &r), RTCAN);
        EXPECT_EQ(r, -1);
    }
    {
        // A drag followed by Enter ends with RTNONE and, like cancel, leaves the radius untouched.
        Session s("@MOVE 0,6000\n\n");
        double r = -1;
        EXPECT_EQ(DragArcRadius(start, end, L"\n半径:", &r), RTNONE);
        EXPECT_EQ(r, -1);
    }
}

TEST(DragArcEndPoint, EndsAnArcThroughTheKnownPoint) {
    // The circle through (0,0) and (5000,5000) with centre (5000,0) has radius 5000, and the pick
    // (10000,0) lies on it, so the end comes back exactly as picked.
    Session s("@MOVE 9000,1000\n10000,0\n");
    const double start[3] = {0, 0, 0}, through[3] = {5000, 5000, 0};
    double end[3] = {-1, -1, -1};
    EXPECT_EQ(DragArcEndPoint(start, through, L"\n终点:", end), RTNORM) << s.printed();
    ExpectNear(AcGePoint3d(end[0], end[1], end[2]), AcGePoint3d(10000, 0, 0));
}

// --- The preview wall ---------------------------------------------------------------------------

TEST(WallSegmentPreview, HasSidesOfHalfTheWindowThicknessInTheDrawingsUnit) {
    struct Case { const char* name; bool metres; double thick; double side; };
    // Each side width is half of SunWinThick: 200 gives 100 in millimetres, or 0.1 in a drawing
    // whose units are metres. A configured 0 falls back to the same 100 as the default.
    const Case cases[] = {{"mm, default", false, 200, 100}, {"m, default", true, 200, 0.1},
                          {"mm, 300 configured", false, 300, 150}, {"not configured", false, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds SunWinThick at this case's value while the iteration runs.
        TPushValue<double> thick(TSunConfig::SunWinThick, c.thick);
        Session s("\n");
        if (c.metres) s.db()->setInsunits(AcDb::kUnitsMeters);
        XDrawWallEdJig jig;
        jig.StartPoint = TADSGePoint3d(0, 0, 0);
        // A 5 m wall in either unit, so only the unit changes between the mm and m cases.
        jig.EndPoint = TADSGePoint3d(c.metres ? 5 : 5000, 0, 0);
        jig.DoDrag();
        ASSERT_NE(jig.PreviewWall, nullptr);
        EXPECT_NEAR(jig.PreviewWall->GetWidth(0), c.side, 1e-12);
        EXPECT_NEAR(jig.PreviewWall->GetWidth(1), c.side, 1e-12);
        EXPECT_EQ(jig.PreviewWall->GetUsageFlag(), 2);
        EXPECT_EQ(jig.entity(), jig.PreviewWall);
        // Rebuilding the preview for a new end keeps the widths, so UpdateEntity does not
        // recompute them from the end point.
        jig.EndPoint = TADSGePoint3d(0, c.metres ? 4 : 4000, 0);
        EXPECT_EQ(jig.UpdateEntity(), 1);
        EXPECT_NEAR(jig.PreviewWall->GetWidth(0), c.side, 1e-12);
        EXPECT_EQ(jig.PreviewWall->GetWallFlag() & ~TWallData::kEndFlag, 0x800);
    }
}

TEST(WallSegmentPreview, FollowsTheStatesAndKeepsItsLastShapeOnBadGeometry) {
    const AcGePoint3d a(0, 0, 0), b(10000, 0, 0);
    {
        // A coincident end returns 0 and leaves the preview at its last good end b.
        PreparedJig p(XDrawWallEdJig::kNextPoint, a, b);
        p.jig.EndPoint = TADSGePoint3d(0, 0, 0);   // coincident
        EXPECT_EQ(p.jig.UpdateEntity(), 0);
        ExpectNear(p.jig.PreviewWall->GetBaseCurve().EndPoint(), b);
    }
    {
        // A point on the left of the chord: the arc runs counter-clockwise from the start.
        TPushValue<int> rev(g_bRevWallFlag, 1);
        PreparedJig p(XDrawWallEdJig::kArcPoint, a, b);
        // Centre (5000,0) and radius 5000 put this point on the half circle below the chord, so
        // the included angle is pi. The start stays at a, the reverse flag drops to 0, and the
        // marker sits on the picked point.
        p.jig.ArcPoint = TADSGePoint3d(5000, -5000, 0);   // half circle below the chord
        ASSERT_EQ(p.jig.UpdateEntity(), 1);
        const QVGeCurveSegment& c = p.jig.PreviewWall->GetBaseCurve();
        ExpectNear(c.StartPoint(), a);
        ExpectNear(c.EndPoint(), b);
        EXPECT_NEAR(c.GetArcAngle(), kPi, 1e-9);
        EXPECT_EQ(g_bRevWallFlag, 0);
        EXPECT_EQ(p.jig.PreviewWall->GetWallFlag() & ~TWallData::kEndFlag, 0x800);
        ExpectNear(p.jig.PreviewWall->MarkerPoint, AcGePoint3d(5000, -5000, 0));
        // Collinear and coincident arc points leave that arc.
        for (const TADSGePoint3d& bad : {TADSGePoint3d(20000, 0, 0), TADSGePoint3d(3000, 0, 0), TADSGePoint3d(0, 0, 0),
                                         TADSGePoint3d(10000, 0, 0)}) {
            p.jig.ArcPoint = bad;
            EXPECT_EQ(p.jig.UpdateEntity(), 0);
            EXPECT_NEAR(p.jig.PreviewWall->GetBaseCurve().GetArcAngle(), kPi, 1e-9);
        }
    }
    {
        // A point above the chord: the counter-clockwise arc runs from the end, backwards.
        TPushValue<int> rev(g_bRevWallFlag, 0);
        PreparedJig p(XDrawWallEdJig::kArcPoint, a, b);
        p.jig.ArcPoint = TADSGePoint3d(5000, 2000, 0);
        ASSERT_EQ(p.jig.UpdateEntity(), 1);
        const QVGeCurveSegment& c = p.jig.PreviewWall->GetBaseCurve();
        ExpectNear(c.StartPoint(), b);
        ExpectNear(c.EndPoint(), a);
        // Radius of the circle through (0,0), (5000,2000), (10000,0): (25e6 + r0^2) with r0 = 5250.
        EXPECT_NEAR(c.Radius(), 7250, 1e-6);
        EXPECT_EQ(g_bRevWallFlag, 1);
        // Reversing the run sets g_bRevWallFlag to 1 and adds bit 0x2 to the wall flag.
        EXPECT_EQ(p.jig.PreviewWall->GetWallFlag() & ~TWallData::kEndFlag, 0x802);
    }
    {
        // A radius: exactly half the chord shows no arc, a little more a nearly half circle.
        PreparedJig p(XDrawWallEdJig::kArcRadius, a, b);
        // A radius equal to half of the 10000 chord returns 0 and leaves the straight preview. A
        // radius just 0.5e-6 above it is refused too. Radius 10000 gives half angle
        // asin(5000/10000) = 30 degrees.
        p.jig.Radius = 5000;
        EXPECT_EQ(p.jig.UpdateEntity(), 0);
        EXPECT_TRUE(p.jig.PreviewWall->GetBaseCurve().Is(QVGeCurveSegment::kLine));
        p.jig.Radius = 5000 + 0.5e-6;
        EXPECT_EQ(p.jig.UpdateEntity(), 0);
        p.jig.Radius = 10000;
        ASSERT_EQ(p.jig.UpdateEntity(), 1);
        const QVGeCurveSegment& c = p.jig.PreviewWall->GetBaseCurve();
        EXPECT_NEAR(c.GetArcAngle(), 2 * std::asin(0.5), 1e-12);   // 60 degrees
        EXPECT_NEAR(c.Radius(), 10000, 1e-6);
        ExpectNear(c.StartPoint(), a);
    }
}

TEST(WallSegmentPreview, WithAutoSnapOffNeitherSnapsNorDrawsAMarker) {
    TPushValue<int> off(g_bWallAutoSnap, 0);
    // The pick (10008,7) lies near the wall end (10000,0), but with auto snap off the end keeps
    // the pick and SnapKind stays 0.
    Session s("@MOVE 10008,7\n10008,7\n");
    s.Wall(AcGePoint3d(0, 0, 0), AcGePoint3d(10000, 0, 0));
    XDrawWallEdJig jig;
    jig.StartPoint = TADSGePoint3d(5000, 3000, 0);
    jig.DoDrag();
    EXPECT_EQ(jig.GetResult(nullptr), RTNORM);
    EXPECT_EQ(jig.SnapKind, 0);
    ExpectNear(jig.EndPoint, AcGePoint3d(10008, 7, 0));
    // A plain copy of the preview wall's data is drawn next to the preview itself. Equal primitive
    // counts show the preview adds no marker primitives on top of the wall.
    platform::host::GiRecorder plain(s.db()), preview(s.db());
    preview.set_pixels_per_unit(1);
    TDbWall wall(jig.PreviewWall->GetData());
    plain.draw_entity(&wall);
    preview.draw_entity(jig.PreviewWall);
    EXPECT_EQ(preview.primitives().size(), plain.primitives().size());
}

// --- Grip dimensions ----------------------------------------------------------------------------

TEST(WallSegmentGrips, SetGripDimValueMovesTheSegmentAsTyped) {
    const AcGePoint3d a(1000, 1000, 0);
    struct Case {
        const char* name;
        AcGePoint3d end;
        int grip, dim;
        double value;
        int rc;
        AcGePoint3d want_end;   // the curve's end afterwards
        double want_arc;        // its included angle afterwards
    };
    const double s2 = std::sqrt(0.5);
    // The run is (3000,4000), 5000 long. A length of 2000 scales it by 0.4, giving (1000+1200,
    // 1000+1600) = (2200,2600). The two angle cases keep the 3000 length and put the end at pi/2
    // on the same side of the X axis as before, so a y just above 1000 turns up and a down-right
    // run turns down. Refused radii return 3, and an unknown grip or dimension returns 1.
    const Case cases[] = {
        {"length 0 changes nothing", {4000, 5000, 0}, 0, 0, 0, 0, {4000, 5000, 0}, 0},
        {"length 5000 along the segment", {4000, 5000, 0}, 0, 0, 5000, 0, {4000, 5000, 0}, 0},
        {"length 2000 along the segment", {4000, 5000, 0}, 0, 0, 2000, 0, {2200, 2600, 0}, 0},
        {"pi/2 turns a down-right segment straight down", {1000 + 3000 * s2, 1000 - 3000 * s2, 0}, 0, 1, kPi / 2, 0,
         {1000, -2000, 0}, 0},
        {"pi/2 turns a segment along +X straight up", {4000, 1000 + 1e-9, 0}, 0, 1, kPi / 2, 0, {1000, 4000, 0}, 0},
        {"a radius below half the chord is refused", {4000, 5000, 0}, 1, 0, 2499, 3, {4000, 5000, 0}, 0},
        {"a negative radius is refused", {4000, 5000, 0}, 1, 0, -3000, 3, {4000, 5000, 0}, 0},
        {"a radius of the chord: 60 degrees", {4000, 5000, 0}, 1, 0, 5000, 0, {4000, 5000, 0}, kPi / 3},
        {"an arc angle", {4000, 5000, 0}, 1, 1, kPi / 2, 0, {4000, 5000, 0}, kPi / 2},
        {"a negative arc angle comes into [0, 2pi]", {4000, 5000, 0}, 1, 1, -kPi / 2, 0, {4000, 5000, 0}, 1.5 * kPi},
        {"another grip", {4000, 5000, 0}, 2, 0, 5, 1, {4000, 5000, 0}, 0},
        {"another dimension", {4000, 5000, 0}, 0, 2, 5, 1, {4000, 5000, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedJig p(XDrawWallEdJig::kNextPoint, a, c.end);
        EXPECT_EQ(p.jig.SetGripDimValue(c.grip, c.dim, c.value), c.rc);
        const QVGeCurveSegment& curve = p.jig.PreviewWall->GetBaseCurve();
        ExpectNear(curve.StartPoint(), a, 1e-6);
        ExpectNear(curve.EndPoint(), c.want_end, 1e-6);
        EXPECT_NEAR(curve.GetArcAngle(), c.want_arc, 1e-9);
        // The jig's EndPoint is checked only when a positive length was applied; every case checks
        // the curve.
        if (c.grip == 0 && c.rc == 0 && c.value > 0) ExpectNear(p.jig.EndPoint, c.want_end, 1e-6);
        if (c.grip == 1 && c.rc == 0) {
            // ArcPoint is the arc's midpoint: on the chord's bisector, at the arc's sagitta.
            const double chord = 5000, r = chord / 2 / std::sin(c.want_arc / 2);
            const double sag = r - r * std::cos(c.want_arc / 2);
            // Counter-clockwise arcs bulge to the right of the run (3, 4)/5: normal (0.8, -0.6).
            ExpectNear(p.jig.ArcPoint, AcGePoint3d(2500 + 0.8 * sag, 3000 - 0.6 * sag, 0), 1e-6);
        }
    }
}

TEST(WallSegmentGrips, UpdateGripDimFillsLengthAngleAndRadius) {
    PreparedJig p(XDrawWallEdJig::kNextPoint, AcGePoint3d(1000, 1000, 0), AcGePoint3d(4000, 5000, 0));
    ASSERT_EQ(p.jig.UpdateGripDim(0, 0), 0);
    auto* len = dynamic_cast<TDbGripDistDim*>(p.jig.GetGripDim(0, 0));
    ASSERT_NE(len, nullptr);
    EXPECT_NEAR(len->GetValue(), 5000, 1e-9);
    EXPECT_EQ(len->GetOffset(), 5000);
    // The length dimension carries bit 0x20, and its offset equals the 5000 length.
    EXPECT_EQ(len->bitFlags() & 0x20, 0x20u);
    ASSERT_EQ(p.jig.UpdateGripDim(0, 1), 0);
    EXPECT_NEAR(p.jig.GetGripDim(0, 1)->GetValue(), std::atan2(4000, 3000), 1e-12);
    // A segment pointing down-left: its angle against +X is 180 + 45 degrees.
    p.jig.PreviewWall->SetBaseCurve(QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(-10, -10, 0)));
    ASSERT_EQ(p.jig.UpdateGripDim(0, 1), 0);
    // The angle is reported in [0, 2pi), not atan2's (-pi, pi]: a down-left run gives 1.25pi
    // rather than -0.75pi.
    EXPECT_NEAR(p.jig.GetGripDim(0, 1)->GetValue(), 1.25 * kPi, 1e-12);
    // An arc: the radius from the centre to the midpoint, the included angle.
    p.jig.PreviewWall->SetBaseCurve(QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(10000, 0, 0), kPi / 2));
    ASSERT_EQ(p.jig.UpdateGripDim(1, 0), 0);
    // A pi/2 arc on a 10000 chord has r = 5000 / sin(pi/4) = 5000 * sqrt(2) ≈ 7071. Its centre is
    // (5000,5000), and its midpoint is below the chord at (5000,-2071).
    const double r = 5000 * std::sqrt(2.0);
    EXPECT_NEAR(p.jig.GetGripDim(1, 0)->GetValue(), r, 1e-6);
    ExpectNear(p.jig.GetGripDim(1, 0)->GetPoint(0), AcGePoint3d(5000, 5000, 0), 1e-6);
    ExpectNear(p.jig.GetGripDim(1, 0)->GetPoint(1), AcGePoint3d(5000, 5000 - r, 0), 1e-6);
    ASSERT_EQ(p.jig.UpdateGripDim(1, 1), 0);
    EXPECT_NEAR(p.jig.GetGripDim(1, 1)->GetValue(), kPi / 2, 1e-12);
    // An unknown grip or dimension here returns 3, unlike SetGripDimValue, which returns 1 for the
    // same case.
    EXPECT_EQ(p.jig.UpdateGripDim(0, 2), 3);
    EXPECT_EQ(p.jig.UpdateGripDim(2, 0), 3);
}

TEST(WallSegmentGrips, TheHostsDimensionProtocolReachesTheGrips) {
    PreparedJig p(XDrawWallEdJig::kNextPoint, AcGePoint3d(0, 0, 0), AcGePoint3d(3000, 0, 0));
    // Grip 0 is current at the start: its length and angle.
    std::unique_ptr<AcDbDimDataPtrArray> dims(p.jig.dimData(1.0));
    ASSERT_NE(dims, nullptr);
    ASSERT_EQ(dims->length(), 2);
    EXPECT_EQ(p.jig.setDimValue((*dims)[0], 4500), Acad::eOk);
    ExpectNear(p.jig.EndPoint, AcGePoint3d(4500, 0, 0));
    // update() refreshes the grip dimensions, so the length reads the new 4500 afterwards.
    p.jig.update();
    EXPECT_NEAR(p.jig.GetGripDim(0, 0)->GetValue(), 4500, 1e-9);
    p.jig.SetCurGrip(1);
    std::unique_ptr<AcDbDimDataPtrArray> arc_dims(p.jig.dimData(1.0));
    ASSERT_NE(arc_dims, nullptr);
    EXPECT_EQ(p.jig.setDimValue((*arc_dims)[0], 100), Acad::eInvalidInput);   // cannot span 4500
    p.jig.SetCurGrip(-1);
    // With no current grip there are no dimensions, and a dimension the jig did not make is
    // answered with eNotApplicable.
    EXPECT_EQ(p.jig.dimData(1.0), nullptr);
    TDbGripDistDim stranger(0x20, true);
    EXPECT_EQ(p.jig.setDimValue(&stranger, 5), Acad::eNotApplicable);
}

TEST(GetSysVarPoint, ReadsPointsAndLeavesOthers) {
    Session s;
    ASSERT_EQ(SetSysVarPoint(L"LASTPOINT", AcGePoint3d(12.5, -3, 7)), RTNORM);
    AcGePoint3d p(1, 2, 3);
    // Only point variables are read. A string variable, an integer variable and an unknown name
    // all give RTERROR and leave p as it was.
    EXPECT_EQ(GetSysVarPoint(L"LASTPOINT", p), RTNORM);
    ExpectNear(p, AcGePoint3d(12.5, -3, 7));
    p.set(1, 2, 3);
    EXPECT_EQ(GetSysVarPoint(L"CLAYER", p), RTERROR);
    EXPECT_EQ(GetSysVarPoint(L"PICKBOX", p), RTERROR);
    EXPECT_EQ(GetSysVarPoint(L"NO_SUCH_VARIABLE", p), RTERROR);
    ExpectNear(p, AcGePoint3d(1, 2, 3));
}

// --- Through cadhost ----------------------------------------------------------------------------

TEST(WallSegmentInCadhost, ScriptsRunEachWrapper) {
    namespace fs = std::filesystem;
    // The scratch directory is emptied first so files from an earlier run cannot satisfy the
    // checks.
    const fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-scratch" / "wall_segment" / "wrappers";
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The session sits in its own scope so its database is released once site.dxf is written,
        // before cadhost opens the file.
        Session s;
        s.Wall(AcGePoint3d(0, 0, 0), AcGePoint3d(10000, 0, 0));
        ASSERT_TRUE(platform::host::write_dxf_file(*s.db(), (dir / "site.dxf").string()));
    }
    {
        // The stream closes at the end of its scope, flushing the script before cadhost reads it.
        // Every WSEGARC, WSEGEND and WSEGRADIUS command reads two points first. The radius 8000
        // exceeds half of the 10000 chord.
        std::ofstream f(dir / "run.scr");
        f << "PICKBOX\n20\n"
             "WSEGNEXT\n5000,3000\n@MOVE 9000,2000\n9992,9\n"        // snaps to the wall end
             "WSEGNEXT\n5000,3000\nE\n"                              // keyword 2
             "WSEGNEXT\n5000,3000\n@ESC\n"
             "WSEGARC\n0,5000\n10000,5000\n20000,5000\n5000,7000\n"   // on the line: asked again
             "WSEGEND\n0,5000\n5000,10000\n10000,5000\n"
             "WSEGRADIUS\n0,5000\n10000,5000\n@MOVE 3000,5000\n8000\n";
    }
    // Paths are wrapped in single quotes for the shell. The environment points cadhost's config
    // and registry into the scratch directory and its plugin path at the probe. timeout bounds the
    // run to 120 seconds, and 2>&1 puts stderr into the captured output.
    const std::string q = "'";
    const std::string cmd = "XDG_CONFIG_HOME=" + q + (dir / "config").string() + q + " CADHOST_REGISTRY=" + q +
                            (dir / "registry.reg").string() + q + " CADHOST_PLUGIN_PATH=" + q + WALL_SNAP_PROBE_DIR + q +
                            " timeout 120 " + std::string(SUITE_BINARY_DIR) +
                            "/bin/cadhost --load insolar_wall_snap_probe " + q + (dir / "site.dxf").string() + q +
                            " --script " + q + (dir / "run.scr").string() + q + " 2>&1";
    auto run = platform::run_command(cmd);
    ASSERT_EQ(run.status, 0) << run.output;
    // Each expectation is a substring match, so it can stop before trailing fields of the probe's
    // line, such as rev or onwall.
    auto has = [&](const std::string& line) {
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    };
    // The rc values are the ADS codes: 5100 is RTNORM, -5005 is RTKWORD and -5002 is RTCAN. On the
    // non-normal ends the end point keeps the probe's initial -1,-1,0 and on_wall keeps -1.
    has("WSEGNEXT rc=5100 kw=0 point=10000.0000,0.0000,0.0000 value=0.0000 onwall=1");
    has("WSEGNEXT rc=-5005 kw=2 point=-1.0000,-1.0000,0.0000 value=0.0000 onwall=-1");
    has("WSEGNEXT rc=-5002 kw=0 point=-1.0000,-1.0000,0.0000");
    has("WSEGARC rc=5100 kw=0 point=5000.0000,7000.0000,0.0000");
    has("WSEGEND rc=5100 kw=0 point=10000.0000,5000.0000,0.0000");
    has("WSEGRADIUS rc=5100 kw=0 point=0.0000,0.0000,0.0000 value=8000.0000");
}

}  // namespace
