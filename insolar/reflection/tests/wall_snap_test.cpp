// Wall snapping of the curtain-wall jigs: the snap search over small drawings of walls and axis
// lines written here, the glyphs drawn into a recording viewport of known scale, the wall tests,
// the curve window pick, and the snapping point jig driven by scripts (in process and through
// cadhost with a probe plug-in).
#include "insolar/reflection/osnap_point_jig.h"
#include "insolar/reflection/wall_snap.h"

#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/wall.h"

#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dwgview.h"
#include "platform/host/dxf.h"
#include "platform/host/gi.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// kDeg turns degrees into radians, so 60 * kDeg is pi / 3. The cases below give their angles in
// degrees and scale them by it.
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

/// A scripted editor session on a fresh millimetre drawing with the kernel's classes.
class Session {
public:
    // Members are built in declaration order, so in_ and out_ exist before reader_ binds to them.
    // The script text is therefore in place before any jig reads from it, and printed() later
    // returns what the session wrote to out_.
    explicit Session(const std::string& script = "")
        : in_(script), reader_(in_, /*terminal=*/false, "test.scr", &out_), scope_(reader_),
          db_(std::make_unique<AcDbDatabase>()) {
        VskSubExport::RegisterClassId();
        VskSubExport::RegisterEntityClasses();
        // The snap search, the wall lookups and the jigs are handed no database, yet they find the
        // walls added through db(). The working database is how this drawing reaches them.
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        VskGeLib::SetDistSnap(VskGeLib::_distSnap);
        // Every session starts from a pick box of 20. A test that needs another box sets it after
        // construction.
        SetPickBox(20);
    }
    // This runs before db_ is destroyed, so the host does not keep a working database that has
    // already been freed.
    ~Session() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

    // The pick box counts millimetres of drawing. In a metre drawing, 20 gives an aperture of
    // 0.020 units, as ThePickBoxOfAMetreDrawingCountsMillimetres checks.
    static void SetPickBox(int units) { ASSERT_EQ(SetSysVarInt(L"PICKBOX", units), RTNORM); }
    std::string printed() const { return out_.str(); }
    AcDbDatabase* db() const { return db_.get(); }

    // `arc` is the signed sweep in radians, 0 for a straight wall. kPi gives a counter-clockwise
    // half circle from a to b, and -kPi / 2 a clockwise quarter. w0 is the width of side 0, right
    // of the run, and w1 that of side 1, left of it.
    AcDbObjectId Wall(const AcGePoint3d& a, const AcGePoint3d& b, double arc = 0, double w0 = 100, double w1 = 100) {
        auto* wall = new TDbWall(a, b, arc);
        wall->SetWidth(0, w0);
        wall->SetWidth(1, w1);
        return VskExport::AddToModelSpace(wall, 1, db_.get());
    }
    // Only curves on LAY_AXIS count as axis lines, both for the snap search and for a
    // layer-filtered window pick. InitLayer runs first so the layer exists in this drawing before
    // the curve is put on it.
    AcDbObjectId Axis(AcDbEntity* curve) {
        InitLayer(LAY_AXIS, 1, db_.get());
        curve->setLayer(LAY_AXIS);
        return VskExport::AddToModelSpace(curve, 1, db_.get());
    }
    // A straight axis line in plan, at z = 0 at both ends.
    AcDbObjectId AxisLine(double x0, double y0, double x1, double y1) {
        return Axis(new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0)));
    }

private:
    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
    // db_ is declared last, so it is destroyed first: after the destructor has cleared the working
    // database, and while the reader is still alive.
    std::unique_ptr<AcDbDatabase> db_;
};

// Coordinates are compared one by one, so a failure names the axis that is off. Exact geometry
// uses the default tolerance; cases that go through trigonometry pass 1e-6.
void ExpectNear(const AcGePoint3d& got, const AcGePoint3d& want, double tol = 1e-7) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// --- The snap search ----------------------------------------------------------------------------

TEST(FindWallSnapPoint, ChoosesTheSnapByItsOrderAndTheBasePoint) {
    // One wall on the x axis, 10 m long, 100 to either side; pick box 20. Expected points are
    // the geometry's own: ends, side lines, feet and crossings worked out here.
    const AcGePoint3d a(0, 0, 0), b(10000, 0, 0);
    // One snap case. `extra` adds axis curves, `base` is the optional base point handed to the
    // search, and `kind` and `want` are the expected result. `wall` set to false leaves the 10 m
    // wall out, and `pickbox` overrides the default 20.
    struct Case {
        const char* name;
        std::function<void(Session&)> extra;   // axis lines
        AcGePoint3d cursor;
        std::optional<AcGePoint3d> base;
        int kind;
        AcGePoint3d want;
        bool wall = true;
        int pickbox = 20;
    };
    // Example: base (3000, 2000), 4.9 degrees and y = 100 give x = 3000 + 1900 * tan(4.9°) ≈
    // 3162.9. That cursor is about 163 units from the foot (3000, 0).
    auto at_angle = [](const AcGePoint3d& base, double off_deg, double y) {
        // The cursor on the line y, `off_deg` right of straight down from `base`.
        return AcGePoint3d(base.x + (base.y - y) * std::tan(off_deg * kDeg), y, 0);
    };
    // The base sits 2000 straight above x = 3000, so the foot on the wall's base line is (3000,
    // 0).
    const AcGePoint3d high(3000, 2000, 0);
    // In the first case the axis crossing (10005, 5) is 4.2 from the cursor and the wall end 11.3,
    // yet the end wins. In the second the end line's point (10000, 15) is 12 away and the end
    // 19.2. The foot cases snap 163 units from the cursor, far outside a box of 20. So the foot is
    // chosen by the angle from straight down, switching between 4.9 and 5.1 degrees, not by
    // distance.
    const Case cases[] = {
        {"a wall end beats a nearer axis crossing",
         [](Session& s) { s.AxisLine(10005, -500, 10005, 500); s.AxisLine(9500, 5, 10500, 5); },
         AcGePoint3d(10008, 8, 0), std::nullopt, kSnapWallEnd, b},
        {"a wall end beats the nearer point of the wall's end line", nullptr, AcGePoint3d(10012, 15, 0), std::nullopt,
         kSnapWallEnd, b},
        {"on an axis line near a wall: the wall's nearest point",
         [](Session& s) { s.AxisLine(5000, -1000, 5000, 1000); },
         AcGePoint3d(5000, 110, 0), std::nullopt, kSnapWallNearest, AcGePoint3d(5000, 100, 0)},
        {"4.9 degrees off the foot: the foot", nullptr, at_angle(high, 4.9, 100), high, kSnapWallPerp,
         AcGePoint3d(3000, 0, 0)},
        {"5.1 degrees off the foot: the nearest point", nullptr, at_angle(high, 5.1, 100), high, kSnapWallNearest,
         at_angle(high, 5.1, 100)},
        {"6 degrees off the foot: the nearest point", nullptr, at_angle(high, 6, 100), high, kSnapWallNearest,
         at_angle(high, 6, 100)},
        {"6 degrees the other way", nullptr, at_angle(high, -6, 100), high, kSnapWallNearest,
         at_angle(high, -6, 100)},
        {"a foot beyond the wall's end stays nearest", nullptr, AcGePoint3d(9995, 100, 0),
         AcGePoint3d(10200, 3000, 0), kSnapWallNearest, AcGePoint3d(9995, 100, 0)},
        {"a base point on the wall never gives the foot", nullptr, AcGePoint3d(5003, 100, 0),
         AcGePoint3d(5000, 0, 0), kSnapWallNearest, AcGePoint3d(5003, 100, 0)},
        {"a pick box of 0 snaps nothing", nullptr, AcGePoint3d(10003, 3, 0), std::nullopt, kSnapNone,
         AcGePoint3d(10003, 3, 0), true, 0},
        {"nothing in the box", nullptr, AcGePoint3d(5000, 500, 0), std::nullopt, kSnapNone,
         AcGePoint3d(5000, 500, 0)},
        // Axis lines alone.
        {"two axis lines: their crossing",
         [](Session& s) { s.AxisLine(0, 1000, 2000, 1000); s.AxisLine(1000, 0, 1000, 2000); },
         AcGePoint3d(1008, 1006, 0), std::nullopt, kSnapAxisCross, AcGePoint3d(1000, 1000, 0), false},
        {"one axis line: its nearest point", [](Session& s) { s.AxisLine(0, 1000, 2000, 1000); },
         AcGePoint3d(700, 1012, 0), std::nullopt, kSnapAxisNearest, AcGePoint3d(700, 1000, 0), false},
        {"one axis line, from a base: the foot", [](Session& s) { s.AxisLine(0, 1000, 2000, 1000); },
         at_angle(AcGePoint3d(1200, 3000, 0), 3, 1012), AcGePoint3d(1200, 3000, 0), kSnapAxisPerp,
         AcGePoint3d(1200, 1000, 0), false},
        {"an axis circle: its nearest point",
         [](Session& s) { s.Axis(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 500)); },
         AcGePoint3d(0, 510, 0), std::nullopt, kSnapAxisNearest, AcGePoint3d(0, 500, 0), false},
        {"lines that meet far off do not pull the cursor out of the box",
         [](Session& s) { s.AxisLine(0, 1000, 2000, 1000); s.AxisLine(0, 1015, 2000, 995); },
         AcGePoint3d(500, 1003, 0), std::nullopt, kSnapAxisNearest, AcGePoint3d(500, 1000, 0), false},
        {"a line on another layer is no axis",
         [](Session& s) { VskExport::AddToModelSpace(new AcDbLine(AcGePoint3d(0, 1000, 0), AcGePoint3d(2000, 1000, 0)), 1, s.db()); },
         AcGePoint3d(700, 1012, 0), std::nullopt, kSnapNone, AcGePoint3d(700, 1012, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session per case keeps each drawing to its own wall and axes. Its pick box is
        // then set to the case's value.
        Session s;
        Session::SetPickBox(c.pickbox);
        if (c.wall) s.Wall(a, b);
        if (c.extra) c.extra(s);
        TADSGePoint3d p(c.cursor);
        // The base is copied out of the case so the search can be given a pointer. With no base
        // the pointer is null, and no foot is offered.
        TADSGePoint3d base = c.base.value_or(AcGePoint3d());
        // The search rewrites p in place and returns the kind. On kSnapNone the point stays at the
        // cursor, which is why those cases want the cursor back. In the far-lines case the second
        // line falls 0.01 per unit and meets y = 1000 at x = 1500, a thousand units from (500,
        // 1003). So the first line's nearest point, 3 away, is taken instead.
        EXPECT_EQ(FindWallSnapPoint(p, c.base ? &base : nullptr), c.kind);
        ExpectNear(p, c.want, 1e-6);
    }
}

TEST(FindWallSnapPoint, FindsArcWallsAndTheirFeet) {
    // A half-circle wall of radius 5000 about the origin, counter-clockwise from (5000, 0).
    Session s;
    // A sweep of kPi from (5000, 0) to (-5000, 0) runs counter-clockwise through (0, 5000), the
    // upper half circle.
    s.Wall(AcGePoint3d(5000, 0, 0), AcGePoint3d(-5000, 0, 0), kPi);
    // From the centre every foot is the point of the base curve along the cursor's direction.
    const TADSGePoint3d centre(0, 0, 0);
    const double outer = 5100;   // the left side of a counter-clockwise arc is inside: side 0 outside
    // The cursor on the outer side at 60 degrees, about (2550, 4416.7).
    TADSGePoint3d p(outer * std::cos(60 * kDeg), outer * std::sin(60 * kDeg), 0);
    EXPECT_EQ(FindWallSnapPoint(p, &centre), kSnapWallNearest) << "the centre projects nowhere";
    // From a point far out on the 60 degree ray the foot lies on that ray.
    const TADSGePoint3d far(20000 * std::cos(60 * kDeg), 20000 * std::sin(60 * kDeg), 0);
    p = TADSGePoint3d(outer * std::cos(61 * kDeg), outer * std::sin(61 * kDeg), 0);
    EXPECT_EQ(FindWallSnapPoint(p, &far), kSnapWallPerp);
    // The foot lands on the base curve at radius 5000, not on the outer side at 5100 where the
    // cursor is. Likewise the straight wall's foot is (3000, 0), on its run.
    ExpectNear(p, AcGePoint3d(5000 * std::cos(60 * kDeg), 5000 * std::sin(60 * kDeg), 0), 1e-6);
    // The arc's ends.
    p = TADSGePoint3d(-5010, 12, 0);
    EXPECT_EQ(FindWallSnapPoint(p, nullptr), kSnapWallEnd);
    ExpectNear(p, AcGePoint3d(-5000, 0, 0), 1e-6);
}

TEST(FindWallSnapPoint, ThePickBoxOfAMetreDrawingCountsMillimetres) {
    Session s;
    s.db()->setInsunits(AcDb::kUnitsMeters);
    Session::SetPickBox(20);
    EXPECT_NEAR(VskExport::GetApertureWcs(), 0.020, 1e-12);
    s.Wall(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 0, 0.1, 0.1);
    // The wall is 10 m long with 100 mm on each side. (10.008, 0.012) is 14.4 mm from its end,
    // inside the 20 mm box.
    TADSGePoint3d p(10.008, 0.012, 0);
    EXPECT_EQ(FindWallSnapPoint(p, nullptr), kSnapWallEnd);
    ExpectNear(p, AcGePoint3d(10, 0, 0), 1e-9);
    p = TADSGePoint3d(10.05, 0.05, 0);   // 50 mm off: outside a 20 mm box
    EXPECT_EQ(FindWallSnapPoint(p, nullptr), kSnapNone);
}

TEST(SnapKindToMarker, GivesTheObjectSnapBitsOfEachKind) {
    // Kind 1, a wall end, maps to the square 1, and kind 2, an axis crossing, to the cross 32.
    // Kinds 3 and 4 map to the hourglass 512, and kinds 5 and 6 to the foot sign 128; the cadhost
    // run prints the same pairs. Kind 0, and any kind outside 0 to 6, gives 0.
    const int want[] = {0, 1, 32, 512, 512, 128, 128};
    for (int k = 0; k <= 6; ++k) EXPECT_EQ(SnapKindToMarker(k), want[k]) << k;
    EXPECT_EQ(SnapKindToMarker(7), 0);
    EXPECT_EQ(SnapKindToMarker(-1), 0);
}

// --- Glyphs -------------------------------------------------------------------------------------

struct Seg {
    AcGePoint3d a, b;
};

/// Distance of `p` from the infinite line of `s` in plan, signed: positive on the left.
double SideDistance(const Seg& s, const AcGePoint3d& p) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, len = std::hypot(dx, dy);
    return (dx * (p.y - s.a.y) - dy * (p.x - s.a.x)) / len;
}
/// Position of the foot of `p` along `s` (0 at a, its length at b).
double Along(const Seg& s, const AcGePoint3d& p) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, len = std::hypot(dx, dy);
    return (dx * (p.x - s.a.x) + dy * (p.y - s.a.y)) / len;
}

/// The strokes each mark's glyph is drawn with, for a square of edge `e` about `c`.
std::vector<std::vector<Seg>> GlyphStrokes(int bits, const AcGePoint3d& c, double e) {
    const double h = e / 2;
    const AcGePoint3d ll(c.x - h, c.y - h, c.z), lr(c.x + h, c.y - h, c.z), ur(c.x + h, c.y + h, c.z),
        ul(c.x - h, c.y + h, c.z), m1(c.x - h, c.y, c.z), m2(c.x, c.y - h, c.z);
    switch (bits) {
        case 1: return {{{ll, lr}, {lr, ur}, {ur, ul}, {ul, ll}}};
        case 32: return {{{ll, ur}}, {{lr, ul}}};
        case 128: return {{{ul, ll}, {ll, lr}}, {{m1, c}, {c, m2}}};
        case 512: return {{{ll, lr}, {lr, ul}, {ul, ur}, {ur, ll}}};
        default: return {};
    }
}

/// The segments of a recorded polyline.
std::vector<Seg> Segments(const platform::host::GiPrimitive& p) {
    std::vector<Seg> out;
    // n points give n - 1 segments. Writing the bound as i + 1 < size keeps an empty point list
    // from wrapping the unsigned index.
    for (size_t i = 0; i + 1 < p.points.size(); ++i) out.push_back({p.points[i], p.points[i + 1]});
    return out;
}

TEST(DrawOsnapMarker, DrawsEachGlyphAsPairsOfLinesTwoPixelWidthsApart) {
    Session s;
    const AcGePoint3d at(1234.5, -678.25, 0);
    for (double ppu : {0.05, 0.5, 4.0}) {   // a 20 km, a 2 km and a 250 m wide view
        // hypot(ppu, ppu) is ppu * sqrt 2, the pixel count across a unit square's diagonal. The
        // glyph edge is 16 of those pixels and the offset w one. At ppu 0.5 this gives n ≈ 0.707,
        // an edge of about 22.6 units and w ≈ 1.41.
        const double n = std::hypot(ppu, ppu);
        const double edge = 16 / n, w = 1 / n;
        // The four single glyph bits come first, then 0, 2, 33 and 1024, for which nothing may be
        // drawn.
        for (int bits : {1, 32, 128, 512, 0, 2, 33, 1024}) {
            SCOPED_TRACE("ppu " + std::to_string(ppu) + " bits " + std::to_string(bits));
            platform::host::GiRecorder rec(s.db());
            rec.set_pixels_per_unit(ppu);
            DrawOsnapMarker(&rec, TADSGePoint3d(at), bits);
            const auto strokes = GlyphStrokes(bits, at, edge);
            // Each stroke is drawn twice, so a glyph of k strokes records 2k primitives. The two
            // copies of stroke k sit at 2k and 2k + 1.
            ASSERT_EQ(rec.primitives().size(), 2 * strokes.size());
            for (size_t k = 0; k < strokes.size(); ++k) {
                for (int side = 0; side < 2; ++side) {
                    const auto& prim = rec.primitives()[2 * k + static_cast<size_t>(side)];
                    EXPECT_EQ(prim.color, 2);
                    std::vector<Seg> got = Segments(prim);
                    ASSERT_EQ(got.size(), strokes[k].size());
                    // The first copy lies w to the right of the stroke (a negative side distance)
                    // and the second w to the left. The two lines are thus 2w, two pixels, apart.
                    const double want_side = side == 0 ? -w : w;
                    for (size_t i = 0; i < got.size(); ++i) {
                        const Seg& e = strokes[k][i];
                        // Parallel to the stroke, w to one side of it...
                        EXPECT_NEAR(SideDistance(e, got[i].a), want_side, 1e-9 * edge);
                        EXPECT_NEAR(SideDistance(e, got[i].b), want_side, 1e-9 * edge);
                        // ...and as long as the stroke but for the joins (a miter reaches at most
                        // w / tan(22.5 degrees) past a corner of the glyphs).
                        const double len = std::hypot(e.b.x - e.a.x, e.b.y - e.a.y);
                        EXPECT_NEAR(Along(e, got[i].a), 0, 2.5 * w);
                        EXPECT_NEAR(Along(e, got[i].b), len, 2.5 * w);
                    }
                }
            }
        }
    }
}

TEST(DrawOsnapMarker, TakesItsScaleFromTheDrawingView) {
    Session s;
    resbuf size{};
    size.restype = RTREAL;
    size.resval.rreal = 4 * platform::host::kViewHeight;   // four units a pixel
    ASSERT_EQ(acedSetVar(L"VIEWSIZE", &size), RTNORM);
    platform::host::GiRecorder rec(s.db());
    AcGePoint2d px;
    // The recorder's viewport takes its scale from VIEWSIZE: four units a pixel reads back as 0.25
    // pixels along each axis of a unit square.
    rec.viewport().getNumPixelsInUnitSquare(AcGePoint3d(5, 5, 0), px);
    EXPECT_NEAR(px.x, 0.25, 1e-12);
    EXPECT_NEAR(px.y, 0.25, 1e-12);
    DrawOsnapMarker(&rec, TADSGePoint3d(0, 0, 0), 1);
    ASSERT_EQ(rec.primitives().size(), 2u);
    // Edge 16 / (0.25 * sqrt 2) = 45.25 units: the outer square reaches half of it plus w.
    const double edge = 16 / (0.25 * std::sqrt(2.0)), w = 1 / (0.25 * std::sqrt(2.0));
    // The square's outer copy lies w outside each edge, so the largest |x| of any recorded point
    // is 45.25 / 2 + 2.83 ≈ 25.46 units.
    double reach = 0;
    for (const auto& prim : rec.primitives())
        for (const auto& p : prim.points) reach = std::max(reach, std::fabs(p.x));
    EXPECT_NEAR(reach, edge / 2 + w, 1e-9);
}

TEST(OsnapEntities, DrawTheRectangleAlwaysAndTheGlyphOnlyWithAutoSnap) {
    Session s;
    for (int autosnap : {1, 0}) {
        SCOPED_TRACE("autosnap " + std::to_string(autosnap));
        // g_bWallAutoSnap takes this pass's value while the marker and the preview are drawn.
        TPushValue<int> hold(g_bWallAutoSnap, autosnap);
        XDbOsnapPoint marker;
        EXPECT_EQ(marker.isA(), AcDbEntity::desc());
        marker.Corner = TADSGePoint3d(0, 0, 0);
        marker.Point = TADSGePoint3d(100, 50, 0);
        marker.IsRect = 1;
        marker.MarkerBits = 32;
        platform::host::GiRecorder rec(s.db());
        rec.set_pixels_per_unit(1);
        rec.draw_entity(&marker);
        // The rectangle is always one closed polyline. The cross glyph 32 adds two strokes drawn
        // twice each, four more primitives, only with autosnap on.
        ASSERT_EQ(rec.primitives().size(), autosnap ? 5u : 1u);
        const auto& ring = rec.primitives().front().points;
        ASSERT_EQ(ring.size(), 5u);
        // The ring starts at Corner, runs along x to Point's x, up to Point, back along y, and
        // closes on Corner.
        const AcGePoint3d want[] = {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}, {0, 0, 0}};
        for (size_t i = 0; i < 5; ++i) ExpectNear(ring[i], want[i]);

        // The preview wall draws as a wall does, then its glyph.
        TDbWall plain(TADSGePoint3d(0, 0, 0), TADSGePoint3d(3000, 0, 0), 0);
        platform::host::GiRecorder plain_rec(s.db());
        plain_rec.draw_entity(&plain);
        TDbWallOsnapPoint preview;
        preview.SetData(plain.GetData());
        // The preview takes the data of the wall it stands for and reports TDbWall's class
        // descriptor as its own.
        EXPECT_EQ(preview.isA(), TDbWall::desc());
        preview.MarkerPoint = TADSGePoint3d(3000, 0, 0);
        preview.MarkerBits = 1;
        platform::host::GiRecorder wall_rec(s.db());
        wall_rec.set_pixels_per_unit(1);
        wall_rec.draw_entity(&preview);
        ASSERT_FALSE(plain_rec.primitives().empty());
        // Bit 1 is a single stroke, so with autosnap on the glyph adds exactly 2 primitives to the
        // wall's own.
        EXPECT_EQ(wall_rec.primitives().size(), plain_rec.primitives().size() + (autosnap ? 2 : 0));
    }
}

// --- Walls of the drawing -----------------------------------------------------------------------

TEST(IsPointOnWall, HoldsAtBothEndsAndBetweenButNotBeside) {
    Session s;
    // The cases sit at 0 or at 2 times this tolerance, so they hold for any positive value of it.
    const double snap = VskGeLib::_DIST_SNAP;
    ASSERT_GT(snap, 0);
    s.Wall(AcGePoint3d(0, 0, 0), AcGePoint3d(6000, 8000, 0));              // 10 m at 53 degrees
    // A clockwise quarter arc from (20000, 0) to (10000, 0): its centre lies above the chord.
    s.Wall(AcGePoint3d(20000, 0, 0), AcGePoint3d(10000, 0, 0), -kPi / 2);
    // The unit normal to the left of the run's direction (0.6, 0.8).
    const AcGeVector3d left(-0.8, 0.6, 0);
    const AcGePoint3d arc_centre(15000, 5000, 0);
    // A 10000 chord under a 90 degree sweep gives r = 5000 / sin 45° ≈ 7071. The arc's lowest
    // point is then (15000, 5000 - 7071) = (15000, -2071).
    const double r = 5000 * std::sqrt(2.0);
    const AcGePoint3d arc_mid(15000, 5000 - r, 0);
    struct Case { const char* name; AcGePoint3d p; bool on; };
    const Case cases[] = {
        {"start", {0, 0, 0}, true},
        {"end", {6000, 8000, 0}, true},
        {"between", {3000, 4000, 0}, true},
        {"2 x snap beside", AcGePoint3d(3000, 4000, 0) + left * (2 * snap), false},
        {"2 x snap before the start", AcGePoint3d(-0.6 * 2 * snap, -0.8 * 2 * snap, 0), false},
        {"arc start", {20000, 0, 0}, true},
        {"arc end", {10000, 0, 0}, true},
        {"arc middle", arc_mid, true},
        {"2 x snap outside the arc", arc_mid + AcGeVector3d(0, -2 * snap, 0), false},
        {"2 x snap inside the arc", arc_mid + AcGeVector3d(0, 2 * snap, 0), false},
        {"the arc's centre", arc_centre, false},
        {"on the wall's side", AcGePoint3d(3000, 4000, 0) + left * 100, false},
    };
    // Only the base curve counts: a point on the side line, 100 off the run, is not on the wall,
    // and neither is the arc's centre.
    for (const Case& c : cases) EXPECT_EQ(IsPointOnWall(TADSGePoint3d(c.p)), c.on) << c.name;
}

TEST(FindWallAtPoint, FindsAWallInsideItsBodyOnly) {
    Session s;
    const double snap = VskGeLib::_DIST_SNAP;
    // Side 0 (right of the run) 100 wide, side 1 (left) 300 wide.
    const AcDbObjectId wall = s.Wall(AcGePoint3d(0, 0, 0), AcGePoint3d(4000, 0, 0), 0, 100, 300);
    struct Case { const char* name; AcGePoint3d p; bool found; };
    // The wall is found inside either side and a little beyond it: 9 snaps past side 1 still finds
    // it, 11 do not. A point 50 before the start, and the end point itself, find nothing.
    const Case cases[] = {
        {"on the base curve", {2000, 0, 0}, true},
        {"inside side 1", {2000, 250, 0}, true},
        {"inside side 0", {2000, -90, 0}, true},
        {"9 x snap beyond side 1", {2000, 300 + 9 * snap, 0}, true},
        {"11 x snap beyond side 1", {2000, 300 + 11 * snap, 0}, false},
        {"11 x snap beyond side 0", {2000, -100 - 11 * snap, 0}, false},
        {"beside the start", {-50, 0, 0}, false},
        {"at the end", {4000, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(FindWallAtPoint(TADSGePoint3d(c.p)) == wall, c.found) << c.name;

    // Hidden walls and walls on layers that are off are passed over.
    AcDbEntity* e = nullptr;
    // The wall is hidden first, so a lookup at the run's midpoint, which found it above, now finds
    // nothing.
    ASSERT_EQ(acdbOpenObject(e, wall, AcDb::kForWrite), Acad::eOk);
    e->setVisibility(AcDb::kInvisible);
    e->close();
    EXPECT_TRUE(FindWallAtPoint(TADSGePoint3d(2000, 0, 0)).isNull());
    ASSERT_EQ(acdbOpenObject(e, wall, AcDb::kForWrite), Acad::eOk);
    e->setVisibility(AcDb::kVisible);
    // The wall is made visible again and moved to a new layer that is on, and it is found.
    // Changing its layer alone does not hide it.
    InitLayer(L"OFFWALL", 1, s.db());
    e->setLayer(L"OFFWALL");
    e->close();
    EXPECT_EQ(FindWallAtPoint(TADSGePoint3d(2000, 0, 0)), wall);
    AcDbLayerTableRecord* layer = nullptr;
    // InitLayer's result is used as the layer record's id, opened here to switch the layer off.
    // After that the wall is passed over.
    ASSERT_EQ(acdbOpenObject(layer, InitLayer(L"OFFWALL", 0, s.db()), AcDb::kForWrite), Acad::eOk);
    layer->setIsOff(true);
    layer->close();
    EXPECT_TRUE(FindWallAtPoint(TADSGePoint3d(2000, 0, 0)).isNull());
}

TEST(SelectInWindow, TakesCurvesWhoseClosestPointToTheCentreLiesInside) {
    Session s;
    // Window (0,0)-(100,100), centre (50,50).
    const AcDbObjectId through = s.AxisLine(-100, 50, 200, 50);    // closest (50,50): inside
    const AcDbObjectId past = s.AxisLine(-100, 300, 300, 300);     // closest (50,300): outside
    // Every point of this circle is 30 from the window centre (50, 50), so its closest point lies
    // inside. Every point of the radius-80 circle has a coordinate past 0 or 100, so `big` stays
    // out.
    const AcDbObjectId circle = s.Axis(new AcDbCircle(AcGePoint3d(50, 50, 0), AcGeVector3d::kZAxis, 30));
    const AcDbObjectId big = s.Axis(new AcDbCircle(AcGePoint3d(50, 50, 0), AcGeVector3d::kZAxis, 80));
    auto* arc = new AcDbArc(AcGePoint3d(50, -20, 0), 60, 0, kPi);   // top (50,40): inside
    const AcDbObjectId arc_id = VskExport::AddToModelSpace(arc, 1, s.db());
    // The wall's closest point is (50, 90), inside the window. It is not put on LAY_AXIS, and
    // neither is the arc.
    const AcDbObjectId wall = s.Wall(AcGePoint3d(0, 90, 0), AcGePoint3d(100, 90, 0));
    // Sorting both lists compares the picks as sets, whatever order the selection holds them in.
    auto ids = [](const TPickEntSet& set) {
        std::vector<AcDbObjectId> out;
        for (int i = 0; i < set.Length(); ++i) out.push_back(set[i].ObjectId());
        std::sort(out.begin(), out.end());
        return out;
    };
    auto sorted = [](std::vector<AcDbObjectId> v) { std::sort(v.begin(), v.end()); return v; };
    {
        XCurvePickSet set;
        // The corners may come in either order: upper right first here, lower left first in the
        // next calls.
        EXPECT_EQ(set.SelectInWindow(TADSGePoint3d(100, 100, 0), TADSGePoint3d(0, 0, 0)), RTNORM);
        EXPECT_EQ(ids(set), sorted({through, circle, arc_id, wall}));
    }
    {
        XCurvePickSet set;
        // A layer filter keeps only the curves on LAY_AXIS, dropping the arc and the wall.
        set.LayerNames.AddString(LAY_AXIS);
        EXPECT_EQ(set.SelectInWindow(TADSGePoint3d(0, 0, 0), TADSGePoint3d(100, 100, 0)), RTNORM);
        EXPECT_EQ(ids(set), sorted({through, circle}));
    }
    {
        XCurvePickSet set;
        // A filter on DXF names. VSK_WALL is also the name the cadhost audit counts walls by.
        set.DxfNames.AddString(L"ARC");
        set.DxfNames.AddString(L"VSK_WALL");
        EXPECT_EQ(set.SelectInWindow(TADSGePoint3d(0, 0, 0), TADSGePoint3d(100, 100, 0)), RTNORM);
        EXPECT_EQ(ids(set), sorted({arc_id, wall}));
    }
    {
        XCurvePickSet set;
        // A window with nothing in it returns RTNONE and leaves the set empty.
        EXPECT_EQ(set.SelectInWindow(TADSGePoint3d(1000, 1000, 0), TADSGePoint3d(1100, 1100, 0)), RTNONE);
        EXPECT_EQ(set.Length(), 0);
    }
    (void)past;
    (void)big;
}

TEST(CurveClosestPoint, MatchesTheGeometryOfEachHostCurve) {
    const double r2 = std::sqrt(2.0);
    struct Case { const char* name; std::unique_ptr<AcDbCurve> curve; AcGePoint3d given, want; };
    std::vector<Case> cases;
    cases.push_back({"line, inside", std::make_unique<AcDbLine>(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)),
                     {4, 3, 0}, {4, 0, 0}});
    cases.push_back({"line, past the end (not extended)",
                     std::make_unique<AcDbLine>(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)), {14, 3, 0}, {10, 0, 0}});
    cases.push_back({"line in space", std::make_unique<AcDbLine>(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 10)),
                     {3, 4, 5}, {0, 0, 5}});
    // (4, 4) lies along (1, 1) from the centre (1, 1). The closest point is therefore the centre
    // plus 2 / sqrt 2 on each axis, 1 + √2.
    cases.push_back({"circle", std::make_unique<AcDbCircle>(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 2),
                     {4, 4, 0}, {1 + r2, 1 + r2, 0}});
    // (-3, -4) is 8.94 from the quarter arc's start (5, 0) and 9.49 from its end (0, 5), so the
    // start is closest.
    cases.push_back({"arc, off its sweep",
                     std::make_unique<AcDbArc>(AcGePoint3d(0, 0, 0), 5, 0, kPi / 2), {-3, -4, 0}, {5, 0, 0}});
    auto pl = std::make_unique<AcDbPolyline>();
    pl->addVertexAt(0, AcGePoint2d(0, 0), 1.0);   // a half circle of radius 5 about (5, 0), below
    pl->addVertexAt(1, AcGePoint2d(10, 0));
    pl->addVertexAt(2, AcGePoint2d(10, 10));
    // (5, -9) lies straight below the bulge's centre (5, 0), so its closest point is 5 down, at
    // (5, -5).
    cases.push_back({"polyline bulge", std::move(pl), {5, -9, 0}, {5, -5, 0}});
    auto pl2 = std::make_unique<AcDbPolyline>();
    pl2->addVertexAt(0, AcGePoint2d(0, 0));
    pl2->addVertexAt(1, AcGePoint2d(10, 0));
    pl2->addVertexAt(2, AcGePoint2d(10, 10));
    // (12, 7) is beside the second segment x = 10, so the foot is (10, 7).
    cases.push_back({"polyline straight", std::move(pl2), {12, 7, 0}, {10, 7, 0}});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        AcGePoint3d got;
        ASSERT_EQ(c.curve->getClosestPointTo(c.given, got), Acad::eOk);
        ExpectNear(got, c.want, 1e-9);
        // Every curve here answers the extended search with eNotImplementedYet.
        EXPECT_EQ(c.curve->getClosestPointTo(c.given, got, /*extend=*/true), Acad::eNotImplementedYet);
    }
    TDbWall wall(TADSGePoint3d(0, 0, 300), TADSGePoint3d(10, 0, 300), 0);
    AcGePoint3d got, start, end;
    // The wall sits at z = 300 while the given point is at z = 0. The closest point keeps the
    // wall's elevation, and so do the start and end points.
    ASSERT_EQ(wall.getClosestPointTo(AcGePoint3d(4, 7, 0), got), Acad::eOk);
    ExpectNear(got, AcGePoint3d(4, 0, 300));
    ASSERT_EQ(wall.getStartPoint(start), Acad::eOk);
    ASSERT_EQ(wall.getEndPoint(end), Acad::eOk);
    ExpectNear(start, AcGePoint3d(0, 0, 300));
    ExpectNear(end, AcGePoint3d(10, 0, 300));
}

TEST(KernelCurveWall, JoinsModelSpaceOpenWhenAskedAndDrawsPerViewportAsInTheWorld) {
    Session s;
    auto* wall = new TDbWall(TADSGePoint3d(0, 0, 0), TADSGePoint3d(3000, 4000, 0), 0.6);
    // The wall casts to the kernel's curve entity class.
    ASSERT_NE(TDbCurveEntity::cast(wall), nullptr);
    // AddToMSpace(0) returns the new id while the wall is still open for write. SetHeight can
    // therefore still change it, and the caller closes it.
    const AcDbObjectId id = wall->AddToMSpace(0);
    ASSERT_FALSE(id.isNull());
    EXPECT_TRUE(wall->isWriteEnabled());   // left open for the caller
    wall->SetHeight(2500);
    EXPECT_EQ(wall->close(), Acad::eOk);
    AcDbEntity* e = nullptr;
    // Reopened for read, the height reads back 2500, so the change made while the wall was open
    // was kept.
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    EXPECT_DOUBLE_EQ(TDbWall::cast(e)->GetHeight(), 2500);
    // Per viewport the wall draws what it draws for the world.
    platform::host::GiRecorder world(s.db()), viewport(s.db());
    world.draw_entity(e);
    // viewportDraw on a second recorder must give as many primitives as the world draw, with
    // matching point counts.
    e->viewportDraw(&viewport);
    e->close();
    ASSERT_EQ(world.primitives().size(), viewport.primitives().size());
    ASSERT_FALSE(world.primitives().empty());
    for (size_t i = 0; i < world.primitives().size(); ++i)
        EXPECT_EQ(world.primitives()[i].points.size(), viewport.primitives()[i].points.size());
}

TEST(QVGeRectAngle, TellsInsideBorderAndOutside) {
    const QVGeRectAngle r(TADSGePoint3d(10, 10, 0), TADSGePoint3d(0, 0, 0));
    const double snap = VskGeLib::_DIST_SNAP;
    struct Case { AcGePoint3d p; int want; };
    // & gives 3 inside and 1 on the border, where half a snap outside still counts. 2 snaps
    // outside gives 0. z is ignored: (5, 5, 99) is inside.
    const Case cases[] = {{{5, 5, 0}, 3}, {{0, 5, 0}, 1}, {{10, 10, 0}, 1}, {{10 + snap / 2, 5, 0}, 1},
                          {{10 + 2 * snap, 5, 0}, 0}, {{-1, -1, 0}, 0}, {{5, 5, 99}, 3}};
    for (const Case& c : cases) EXPECT_EQ(r & TADSGePoint3d(c.p), c.want) << c.p.x << "," << c.p.y;
}

// --- The point jig ------------------------------------------------------------------------------

struct JigRun {
    int rc = 0;
    // -7 and (-1, -2, -3) are sentinels: an output the jig does not write keeps them, and the
    // tests check that.
    int keyword = -7;
    int on_wall = -7;
    double point[3] = {-1, -2, -3};
    // The report the jig left behind, read through LastOsnapDragReport once the drag has ended.
    XOsnapDragReport report;
    std::string printed;
};

// Each run gets a fresh session holding the script and one 10 m wall on the x axis. The report and
// the printed text are copied out before the session goes out of scope.
JigRun RunPoint(const std::string& script, const double* base, const wchar_t* keywords = nullptr) {
    Session s(script);
    s.Wall(AcGePoint3d(0, 0, 0), AcGePoint3d(10000, 0, 0));
    JigRun r;
    r.rc = DragOsnapPoint(base, L"\n请点取起点<退出>:", r.point, keywords, &r.keyword, &r.on_wall);
    r.report = LastOsnapDragReport();
    r.printed = s.printed();
    return r;
}

TEST(DragOsnapPoint, MapsTheEndOfTheDragAndLeavesThePointUnlessAPointCame) {
    struct Case { const char* name; const char* script; int rc; int keyword; };
    // Both R and the full word rect choose the single keyword Rect, reported as 1. Enter gives
    // RTNONE; @ESC and running out of script both give RTCAN. In every case the point and on_wall
    // keep their sentinels.
    const Case cases[] = {
        {"keyword R", "@MOVE 500,500\nR\n", RTKWORD, 1},
        {"keyword, full word", "rect\n", RTKWORD, 1},
        {"Enter", "@MOVE 500,500\n\n", RTNONE, -7},
        {"cancel", "@MOVE 9995,5\n@ESC\n", RTCAN, -7},
        {"end of script", "@MOVE 9995,5\n", RTCAN, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JigRun r = RunPoint(c.script, nullptr, L"Rect");
        EXPECT_EQ(r.rc, c.rc) << r.printed;
        EXPECT_EQ(r.keyword, c.keyword);
        EXPECT_EQ(r.on_wall, -7);
        EXPECT_EQ(r.point[0], -1);
        EXPECT_EQ(r.point[1], -2);
        EXPECT_EQ(r.point[2], -3);
        // The prompt is printed whatever the ending.
        EXPECT_NE(r.printed.find("请点取起点"), std::string::npos);
    }
}

TEST(DragOsnapPoint, APickAfterAMoveNearAWallEndGivesTheEnd) {
    const double base[3] = {0, 3000, 0};
    struct Case { const char* name; const char* script; const double* base; AcGePoint3d want; int kind; int on_wall; };
    // on_wall is 1 when the point lies on the wall's base curve (an end or a foot), and 0 for a
    // side point or a free one. In "pick alone", (9993, -9) is 11.4 from the end, inside the box
    // without a prior move.
    const Case cases[] = {
        {"move then pick in place", "@MOVE 10008,7\n10008,7\n", nullptr, {10000, 0, 0}, kSnapWallEnd, 1},
        {"pick alone", "9993,-9\n", nullptr, {10000, 0, 0}, kSnapWallEnd, 1},
        {"nearest on a side: not on the base curve", "@MOVE 4000,95\n4000,95\n", nullptr, {4000, 100, 0},
         kSnapWallNearest, 0},
        // Straight down from (4000, 3000) to the wall's side: with a base that is the foot.
        {"with a base: the foot", "4000,95\n", base, {4000, 0, 0}, kSnapWallPerp, 1},
        {"nothing near", "@MOVE 4000,900\n4000,900\n", nullptr, {4000, 900, 0}, kSnapNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The base of the foot case: straight above the cursor.
        double b[3] = {4000, 3000, 0};
        // Only whether a case has a base matters here: the base passed is always b, 3000 straight
        // above the cursor's x of 4000.
        JigRun r = RunPoint(c.script, c.base ? b : nullptr);
        ASSERT_EQ(r.rc, RTNORM) << r.printed;
        ExpectNear(AcGePoint3d(r.point[0], r.point[1], r.point[2]), c.want, 1e-6);
        EXPECT_EQ(r.report.SnapKind, c.kind);
        // The report's bits match its kind through SnapKindToMarker.
        EXPECT_EQ(r.report.MarkerBits, SnapKindToMarker(c.kind));
        EXPECT_EQ(r.report.IsRect, 0);
        EXPECT_EQ(r.on_wall, c.on_wall);
    }
}

TEST(DragOsnapPoint, WithoutABaseNeverSnapsToAFoot) {
    // Cursor straight below where a base would sit: with no base it stays the nearest point.
    JigRun r = RunPoint("@MOVE 4000,95\n4000,95\n", nullptr);
    ASSERT_EQ(r.rc, RTNORM);
    EXPECT_EQ(r.report.SnapKind, kSnapWallNearest);
    ExpectNear(AcGePoint3d(r.point[0], r.point[1], r.point[2]), AcGePoint3d(4000, 100, 0), 1e-6);
}

TEST(DragOsnapPoint, WithAutoSnapOffTakesTheCursorAsItIs) {
    // Autosnap is off while the jig runs. The pick 8 by 7 from the wall end comes back unchanged,
    // with kind and bits 0.
    TPushValue<int> off(g_bWallAutoSnap, 0);
    JigRun r = RunPoint("@MOVE 10008,7\n10008,7\n", nullptr);
    ASSERT_EQ(r.rc, RTNORM);
    EXPECT_EQ(r.report.SnapKind, 0);
    EXPECT_EQ(r.report.MarkerBits, 0);
    ExpectNear(AcGePoint3d(r.point[0], r.point[1], r.point[2]), AcGePoint3d(10008, 7, 0));
}

TEST(DragRectCorner, KeepsOrthoModeAndDrawsTheRectangleFromTheBase) {
    struct Case { const char* name; const char* script; int rc; };
    // The pick (10006, -8) is 10 from the wall end, so with ortho on or off it snaps to (10000,
    // 0). U chooses the keyword Undo.
    const Case cases[] = {
        {"pick", "@MOVE 500,400\n10006,-8\n", RTNORM},
        {"Enter", "@MOVE 500,400\n\n", RTNONE},
        {"cancel", "@ESC\n", RTCAN},
        {"keyword", "U\n", RTKWORD},
    };
    for (int ortho : {1, 0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " ortho " + std::to_string(ortho));
            Session s(c.script);
            s.Wall(AcGePoint3d(0, 0, 0), AcGePoint3d(10000, 0, 0));
            // This is set before the jig runs, so the check after it shows the jig leaves
            // ORTHOMODE as it found it.
            ASSERT_EQ(SetSysVarInt(L"ORTHOMODE", ortho), RTNORM);
            const double base[3] = {-500, -700, 0};
            double p[3] = {1, 2, 3};
            int keyword = 0;
            const int rc = DragRectCorner(base, L"\n另一角点:", p, L"Undo", &keyword);
            EXPECT_EQ(rc, c.rc) << s.printed();
            resbuf rb{};
            ASSERT_EQ(acedGetVar(L"ORTHOMODE", &rb), RTNORM);
            EXPECT_EQ(rb.resval.rint, ortho);
            const XOsnapDragReport& r = LastOsnapDragReport();
            // The report marks a rectangle drag anchored at the base corner, whatever the ending.
            EXPECT_EQ(r.IsRect, 1);
            ExpectNear(r.Corner, AcGePoint3d(-500, -700, 0));
            if (rc == RTNORM) {
                ExpectNear(AcGePoint3d(p[0], p[1], p[2]), AcGePoint3d(10000, 0, 0), 1e-6);
                EXPECT_EQ(r.SnapKind, kSnapWallEnd);
            } else {
                EXPECT_EQ(p[0], 1);
                EXPECT_EQ(p[1], 2);
                EXPECT_EQ(p[2], 3);
            }
            if (rc == RTKWORD) EXPECT_EQ(keyword, 1);
        }
    }
}

// --- Through cadhost ----------------------------------------------------------------------------

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// The directory under the build tree is wiped and recreated. Each run then starts empty, and
// leftovers of an earlier run cannot pass a check.
fs::path FreshDir(const std::string& name) {
    fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-scratch" / "wall_snap" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// An exit status of 0 from `import ezdxf` in python3 means the module is present. Its output is
// discarded.
bool HaveEzdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

TEST(WallSnapInCadhost, ScriptsDriveTheJigsEndToEnd) {
    const fs::path dir = FreshDir("end_to_end");
    {
        // The drawing is written in its own scope, so the session and its database are gone before
        // cadhost reads the file.
        Session s;
        s.Wall(AcGePoint3d(0, 0, 0), AcGePoint3d(10000, 0, 0));
        // A second wall leaves the first one's end, with a sweep of 0.5 radians.
        s.Wall(AcGePoint3d(10000, 0, 0), AcGePoint3d(10000, 6000, 0), 0.5);
        s.AxisLine(0, 3000, 12000, 3000);
        s.AxisLine(5000, -1000, 5000, 8000);
        ASSERT_TRUE(platform::host::write_dxf_file(*s.db(), (dir / "site.dxf").string()));
    }
    {
        std::ofstream f(dir / "run.scr");
        // Each WSNAP command runs one jig, and the probe plug-in prints one report line for it.
        // The crossing pick (5006, 3009) is 10.8 from (5000, 3000). The last pick (4000, -96) lies
        // 4 inside side 0's line y = -100.
        f << "PICKBOX\n20\n"
             "WSNAPPT\n@MOVE 10008,7\n10008,7\n"          // a wall end
             "WSNAPPT\n@MOVE 5006,3009\n5006,3009\n"      // the axis crossing
             "WSNAPPT\nR\n"                               // the keyword
             "WSNAPPT\n\n"                                // Enter
             "WSNAPFROM\n2000,3000\n2000,95\n"            // the foot below the base
             "ORTHOMODE\n1\n"
             "WSNAPRECT\n-500,-500\n@MOVE 300,300\n@ESC\n"
             "WSNAPRECT\n-500,-500\n4000,-96\n";
    }
    // XDG_CONFIG_HOME and CADHOST_REGISTRY point into the scratch directory, so cadhost keeps its
    // settings there. timeout bounds the run at 120 s, and 2>&1 puts errors into the captured
    // output.
    const std::string cmd = "XDG_CONFIG_HOME=" + Quote(dir / "config") + " CADHOST_REGISTRY=" +
                            Quote(dir / "registry.reg") + " CADHOST_PLUGIN_PATH=" + Quote(WALL_SNAP_PROBE_DIR) +
                            " timeout 120 " + std::string(SUITE_BINARY_DIR) + "/bin/cadhost --load insolar_wall_snap_probe " +
                            Quote(dir / "site.dxf") + " --script " + Quote(dir / "run.scr") + " --out " +
                            Quote(dir / "out.dxf") + " 2>&1";
    auto run = platform::run_command(cmd);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    auto has = [&](const std::string& line) { EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out; };
    // rc values are the host's result codes: 5100 is RTNORM, 5000 RTNONE, -5002 RTCAN and -5005
    // RTKWORD. Kind and bits pair as end 1 and 1, crossing 2 and 32, foot 5 and 128, side nearest
    // 3 and 512.
    has("WSNAPPT rc=5100 kw=0 point=10000.0000,0.0000,0.0000 onwall=1 kind=1 bits=1 rect=0");
    has("WSNAPPT rc=5100 kw=0 point=5000.0000,3000.0000,0.0000 onwall=0 kind=2 bits=32 rect=0");
    has("WSNAPPT rc=-5005 kw=1 point=-1.0000,-1.0000,0.0000 onwall=-1");
    has("WSNAPPT rc=5000 kw=0 point=-1.0000,-1.0000,0.0000 onwall=-1");
    has("WSNAPFROM rc=5100 kw=0 point=2000.0000,0.0000,0.0000 onwall=1 kind=5 bits=128 rect=0");
    // The cancelled rectangle still reports the cursor (300, 300) as marker and the base as
    // corner, with the ortho 1 set earlier in the script.
    has("WSNAPRECT rc=-5002 kw=0 point=-500.0000,-500.0000,0.0000 onwall=-1 kind=0 bits=0 rect=1 "
        "marker=300.0000,300.0000 corner=-500.0000,-500.0000 ortho=1");
    // Picked 4 units inside side 0, the corner snaps onto the side line at y = -100.
    has("WSNAPRECT rc=5100 kw=0 point=4000.0000,-100.0000,0.0000 onwall=-1 kind=3 bits=512 rect=1 "
        "marker=4000.0000,-100.0000 corner=-500.0000,-500.0000 ortho=1");

    // The walls, now curves, file as before: the saved drawing passes ezdxf's audit and keeps them.
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The audit prints the number of errors and of VSK_WALL entities in the drawing cadhost saved.
    // Both walls must survive the round trip.
    auto audit = platform::run_command(
        "/usr/bin/python3 -c \"import sys, ezdxf; d = ezdxf.readfile(sys.argv[1]); a = d.audit(); "
        "print('errors', len(a.errors)); print('walls', len(d.modelspace().query('VSK_WALL')))\" " +
        Quote(dir / "out.dxf") + " 2>&1");
    EXPECT_NE(audit.output.find("errors 0"), std::string::npos) << audit.output;
    EXPECT_NE(audit.output.find("walls 2"), std::string::npos) << audit.output;
}

}  // namespace
