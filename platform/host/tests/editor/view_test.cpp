// The headless drawing view (fit, pixel mapping, windows) and nearest-point snaps, each checked
// against closed forms written here.
#include "../test_support.h"
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dwgview.h"
#include "platform/host/osnap.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/wnd.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::host::kViewHeight;
using platform::host::kViewWidth;

constexpr double kPi = 3.14159265358979323846;

// Model space takes ownership of `e`. Both objects are closed before returning, so the caller must
// not use `e` afterwards and works with the returned id instead.
AcDbObjectId add_to_model_space(AcDbDatabase& db, AcDbEntity* e) {
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    ms->appendAcDbEntity(id, e);
    e->close();
    ms->close();
    return id;
}

// A failed ASSERT inside this void helper returns only from the helper; the calling test goes on.
void set_point_var(const wchar_t* name, double x, double y) {
    resbuf rb{};
    rb.restype = RT3DPOINT;
    rb.resval.rpoint[0] = x;
    rb.resval.rpoint[1] = y;
    rb.resval.rpoint[2] = 0;
    ASSERT_EQ(acedSetVar(name, &rb), RTNORM);
}
void set_real_var(const wchar_t* name, double v) {
    resbuf rb{};
    rb.restype = RTREAL;
    rb.resval.rreal = v;
    ASSERT_EQ(acedSetVar(name, &rb), RTNORM);
}

// Maps through viewport 2, which the CVPORT test shows to be the current one. EXPECT keeps the
// test running, with a default point, if the mapping fails.
CPoint to_pixel(const AcGePoint3d& p) {
    CPoint px;
    EXPECT_TRUE(acedCoordFromWorldToPixel(2, p, px));
    return px;
}

class View : public ::testing::Test {
protected:
    // Each test gets a fresh database as the working one; TearDown clears the working database
    // before db_ is destroyed.
    void SetUp() override {
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    std::unique_ptr<AcDbDatabase> db_;
};

TEST_F(View, ExtentsOfWideAndTallDrawingsFillTheView) {
    struct Case {
        const char* name;
        AcGePoint3d lo, hi;
        bool wide;   // fills the width; else the height
    };
    const Case cases[] = {
        {"wide", {-500, 100, 0}, {9500, 2100, 0}, true},
        {"tall", {1000, -4000, 0}, {1800, 6000, 0}, false},
        {"same shape as the view", {0, 0, 0}, {160, 100, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp and TearDown are called per case so that each case measures a drawing holding only
        // its own two entities; the new SetUp replaces db_.
        SetUp();
        // A line along the diagonal and a circle inside: the extents are the line's corners.
        add_to_model_space(*db_, new AcDbLine(c.lo, c.hi));
        add_to_model_space(*db_, new AcDbCircle(c.lo + (c.hi - c.lo) * 0.5, AcGeVector3d::kZAxis, 1));
        platform::host::fit_view_to_drawing(*db_);
        CPoint lo = to_pixel(c.lo), hi = to_pixel(c.hi);
        double w = c.hi.x - c.lo.x, h = c.hi.y - c.lo.y;
        if (c.wide) {
            EXPECT_NEAR(lo.x, 0, 1);
            EXPECT_NEAR(hi.x, kViewWidth, 1);
            // Square pixels: the drawing's height in pixels is kViewWidth * h / w, centred
            // vertically. For the "wide" case, w = 10000 and h = 2000, so it takes a fifth of
            // kViewWidth in rows.
            double rows = h / (w / kViewWidth);   // square pixels
            EXPECT_NEAR(lo.y, (kViewHeight + rows) / 2, 1);
            EXPECT_NEAR(hi.y, (kViewHeight - rows) / 2, 1);
        } else {
            EXPECT_NEAR(lo.y, kViewHeight, 1);   // y grows downwards
            EXPECT_NEAR(hi.y, 0, 1);
            // The tall case mirrors this: the width in pixels is kViewHeight * w / h, centred
            // horizontally.
            double cols = w / (h / kViewHeight);
            EXPECT_NEAR(lo.x, (kViewWidth - cols) / 2, 1);
            EXPECT_NEAR(hi.x, (kViewWidth + cols) / 2, 1);
        }
        TearDown();
    }
}

// Both lines together span x 1000..3000 and y -500..9500. The drawing is tall, so its height of
// 10000 fills the view, and the centre is (2000,4500).
TEST_F(View, CadhostFitsTheDrawingItOpens) {
    // A tall drawing: lines spanning x 1000..3000 and y -500..9500.
    add_to_model_space(*db_, new AcDbLine(AcGePoint3d(1000, -500, 0), AcGePoint3d(3000, 2000, 0)));
    add_to_model_space(*db_, new AcDbLine(AcGePoint3d(2000, 9500, 0), AcGePoint3d(1500, 0, 0)));
    auto dir = host_test::temp_dir("view_fit");
    ASSERT_EQ(db_->saveAs((dir / "tall.dxf").wstring().c_str()), Acad::eOk);
    // Each variable name is followed by an empty answer, which keeps the value and leaves its
    // current value printed in angle brackets on the screen.
    host_test::write_file(dir / "run.scr", "VIEWSIZE\n\nVIEWCTR\n\n");
    auto r = platform::run_command("cd " + host_test::q(dir) + " && " CADHOST_PROGRAM " tall.dxf --script run.scr 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("VIEWSIZE <10000>"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("VIEWCTR <2000,4500,0>"), std::string::npos) << r.output;
}

TEST_F(View, WorldToPixelAndBackAgreeWithinHalfAPixel) {
    add_to_model_space(*db_, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3000, 1000, 0)));
    platform::host::fit_view_to_drawing(*db_);
    resbuf size{};
    ASSERT_EQ(acedGetVar(L"VIEWSIZE", &size), RTNORM);
    // VIEWSIZE is the view's height in drawing units, so this is the size of one pixel. The
    // 3000-by-1000 drawing fills the width, and equal results along both axes show that pixels are
    // square.
    double pixel = size.resval.rreal / kViewHeight;
    EXPECT_NEAR(pixel, 3000.0 / kViewWidth, 1e-12);
    // A fixed seed makes the 200 points the same on every run; they range beyond the drawing on
    // every side.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> x(-500, 3500), y(-800, 1800);
    for (int i = 0; i < 200; ++i) {
        AcGePoint3d p(x(rng), y(rng), 0);
        CPoint px = to_pixel(p);
        AcGePoint3d back;
        ASSERT_TRUE(acedCoordFromPixelToWorld(2, px, back));
        // Rounding to a whole pixel moves a point by at most half a pixel along each axis.
        EXPECT_LE(std::fabs(back.x - p.x), pixel / 2 + 1e-9);
        EXPECT_LE(std::fabs(back.y - p.y), pixel / 2 + 1e-9);
    }
    // Outside the view: outside the client area, not clamped to it.
    CPoint far = to_pixel(AcGePoint3d(-30000, 50000, 0));
    EXPECT_LT(far.x, -1000);
    EXPECT_LT(far.y, -1000);
}

TEST_F(View, FollowsViewCentreAndSizeAndOnlyTheCurrentViewport) {
    resbuf cv{};
    ASSERT_EQ(acedGetVar(L"CVPORT", &cv), RTNORM);
    EXPECT_EQ(cv.restype, RTSHORT);
    // The current viewport is number 2, the one to_pixel and every other mapping here use.
    EXPECT_EQ(cv.resval.rint, 2);
    set_point_var(L"VIEWCTR", 100, 200);
    set_real_var(L"VIEWSIZE", 500);   // half a unit a pixel
    CPoint centre = to_pixel(AcGePoint3d(100, 200, 0));
    EXPECT_EQ(centre.x, kViewWidth / 2);
    EXPECT_EQ(centre.y, kViewHeight / 2);
    // At half a unit a pixel, 400 units left and 250 units up from the centre are half the view's
    // width and height in pixels, which lands on pixel (0,0).
    CPoint corner = to_pixel(AcGePoint3d(100 - 400, 200 + 250, 0));
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
    CPoint untouched(7, 7);
    // A viewport that is not current is refused, and the output point keeps its previous value.
    EXPECT_FALSE(acedCoordFromWorldToPixel(3, AcGePoint3d(0, 0, 0), untouched));
    EXPECT_EQ(untouched, CPoint(7, 7));
}

TEST_F(View, ViewIsAFixedChildOfTheMainFrameAndScreenPointsAgree) {
    CWnd* view = acedGetAcadDwgView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(acedGetAcadFrame(), AfxGetMainWnd());
    EXPECT_EQ(view->GetParent(), acedGetAcadFrame());
    EXPECT_EQ(acedGetAcadDwgView(), view);
    CRect client;
    view->GetClientRect(&client);
    EXPECT_EQ(client.Width(), kViewWidth);
    EXPECT_EQ(client.Height(), kViewHeight);
    CRect frame_before;
    acedGetAcadFrame()->GetClientRect(&frame_before);
    // A window made in the frame does not grow it.
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), acedGetAcadFrame(), 0));
    CRect frame_after;
    acedGetAcadFrame()->GetClientRect(&frame_after);
    EXPECT_EQ(frame_after.Width(), frame_before.Width());
    EXPECT_EQ(frame_after.Height(), frame_before.Height());
    // The frame keeps its fixed width, ui::kMainFrameWidth.
    EXPECT_EQ(frame_after.Width(), ui::kMainFrameWidth);
    child.DestroyWindow();

    set_point_var(L"VIEWCTR", 0, 0);
    set_real_var(L"VIEWSIZE", 1000);
    CPoint px = to_pixel(AcGePoint3d(250, -125, 0));
    CPoint screen = px;
    view->ClientToScreen(&screen);
    CPoint in_frame = screen;
    acedGetAcadFrame()->ScreenToClient(&in_frame);
    // The view sits at (kViewLeft, kViewTop) in the frame's client area. Going to the screen and
    // back through the view returns the same pixel.
    EXPECT_EQ(in_frame.x, px.x + platform::host::kViewLeft);
    EXPECT_EQ(in_frame.y, px.y + platform::host::kViewTop);
    CPoint back = screen;
    view->ScreenToClient(&back);
    EXPECT_EQ(back, px);
}

/// A plug-in entity that snaps through the hook: one point at its corner.
class HookedEntity : public AcDbEntity {
public:
    // The single point hooked_snap reports for this entity.
    AcGePoint3d corner;
};

// Ignores the mode, pick and transform; adds the corner only for HookedEntity and returns false,
// with no point, for any other entity.
bool hooked_snap(const AcDbEntity& e, AcDb::OsnapMode, const AcGePoint3d&, const AcGeMatrix3d&, AcGePoint3dArray& out) {
    auto* h = dynamic_cast<const HookedEntity*>(&e);
    if (!h) return false;
    out.append(h->corner);
    return true;
}

/// The nearest snap of `e` at `pick`, or nothing.
std::vector<AcGePoint3d> snaps(const AcDbEntity& e, const AcGePoint3d& pick, AcDb::OsnapMode mode = AcDb::kOsModeNear) {
    AcGePoint3dArray pts;
    AcDbIntArray ids;
    // Uses no selection mark, the origin as the last point and an identity view transform. Success
    // is expected even when no point comes back.
    EXPECT_EQ(e.getOsnapPoints(mode, 0, pick, AcGePoint3d::kOrigin, AcGeMatrix3d::kIdentity, pts, ids), Acad::eOk);
    std::vector<AcGePoint3d> out;
    for (int i = 0; i < pts.length(); ++i) out.push_back(pts[i]);
    return out;
}

TEST(NearestSnap, EachKindAgainstItsClosedForm) {
    // The drawing spans about 100 units: results must hold within 1e-9 of that.
    constexpr double kTol = 1e-9 * 100;
    auto bulged_lw = [] {
        // (0,0) to (10,0) with bulge 1: the half circle below, centre (5,0), radius 5.
        auto* pl = new AcDbPolyline(3);
        pl->addVertexAt(0, AcGePoint2d(0, 0), 1.0);
        pl->addVertexAt(1, AcGePoint2d(10, 0));
        pl->addVertexAt(2, AcGePoint2d(10, 20));
        return pl;
    };
    // The 7.0 argument is the elevation, so every snap on it has z = 7: picking (11,8) gives
    // (8,4,7) on the upper half circle.
    auto bulged_2d = [] {
        AcGePoint3dArray v;
        v.append(AcGePoint3d(0, 0, 0));
        v.append(AcGePoint3d(10, 0, 0));
        AcGeDoubleArray b;
        b.append(-1.0);   // clockwise: the half circle above
        b.append(0.0);
        return new AcDb2dPolyline(AcDb::k2dSimplePoly, v, 7.0, false, 0, 0, &b);
    };
    auto ray = [] {
        auto* r = new AcDbRay;
        r->setBasePoint(AcGePoint3d(0, 0, 0));
        r->setUnitDir(AcGeVector3d(1, 1, 0));
        return r;
    };
    auto aligned_text = [] {
        auto* t = new AcDbText(AcGePoint3d(1, 2, 0), L"2h");
        t->setHorizontalMode(AcDb::kTextCenter);
        t->setAlignmentPoint(AcGePoint3d(4, 2, 0));
        return t;
    };
    // Offsets a pick by (√2,−√2) from (80,80), which is at right angles to the ray's (1,1)
    // direction, so it projects back to (80,80).
    const double r2 = std::sqrt(2.0);
    struct Case {
        const char* name;
        std::function<AcDbEntity*()> make;
        AcGePoint3d pick;
        AcGePoint3d expected;
    };
    // The snap is the nearest point measured in plan. The sloping line from (0,0,0) to (10,10,10),
    // picked at (0,10,0), gives (5,5) with the line's z there, 5; a full 3D projection would give
    // (10/3,10/3,10/3). Arcs and circles scale the pick from the centre: (9,12) is 15 from the
    // origin and becomes (6,8) on radius 10. (-5,-6) lies outside the arc's angles, and (10,0) is
    // nearer to it than (0,10). On the bulged polyline, (11,-8) is (6,-8) from centre (5,0), so it
    // scales to (8,-4).
    const Case cases[] = {
        {"beside a line", [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)); }, {5, 3, 0}, {5, 0, 0}},
        {"beyond a line's end", [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)); }, {14, 2, 0}, {10, 0, 0}},
        {"sloping line keeps its height", [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 10, 10)); },
         {0, 10, 0}, {5, 5, 5}},
        // Arc of radius 10 about the origin from 0 to 90 degrees.
        {"outside an arc", [] { return new AcDbArc(AcGePoint3d(0, 0, 0), 10, 0, kPi / 2); }, {9, 12, 0}, {6, 8, 0}},
        {"far side of an arc: nearer end", [] { return new AcDbArc(AcGePoint3d(0, 0, 0), 10, 0, kPi / 2); },
         {-5, -6, 0}, {10, 0, 0}},
        {"arc across angle 0", [] { return new AcDbArc(AcGePoint3d(0, 0, 0), 10, 1.5 * kPi, 0.5 * kPi); },
         {3, -4, 0}, {6, -8, 0}},
        {"inside a circle", [] { return new AcDbCircle(AcGePoint3d(50, 50, 0), AcGeVector3d::kZAxis, 10); },
         {53, 54, 0}, {56, 58, 0}},
        {"near a bulged segment", bulged_lw, {11, -8, 0}, {8, -4, 0}},
        {"near a straight segment after it", bulged_lw, {13, 12, 0}, {10, 12, 0}},
        {"old-style polyline, clockwise bulge", bulged_2d, {11, 8, 0}, {8, 4, 7}},
        {"behind a ray's start", ray, {-3, -1, 0}, {0, 0, 0}},
        {"beside a ray", ray, {3, 1, 0}, {2, 2, 0}},
        {"far along a ray", ray, {80 + r2, 80 - r2, 0}, {80, 80, 0}},
        {"left-aligned text", [] { return new AcDbText(AcGePoint3d(1, 2, 0), L"2h"); }, {30, 30, 0}, {1, 2, 0}},
        {"aligned text", aligned_text, {30, 30, 0}, {4, 2, 0}},
        {"insert", [] { return new AcDbBlockReference(AcGePoint3d(7, 8, 0), AcDbObjectId::kNull); }, {0, 0, 0}, {7, 8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AcDbEntity> e(c.make());
        auto got = snaps(*e, c.pick);
        // Near mode gives exactly one point for each of these entities.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0].x, c.expected.x, kTol);
        EXPECT_NEAR(got[0].y, c.expected.y, kTol);
        EXPECT_NEAR(got[0].z, c.expected.z, kTol);
    }
}

TEST(NearestSnap, OtherModesAndEntitiesThatCannotSnapGiveNothing) {
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    // The test expects no point for End mode on a line, none for a face, and none for a polyline
    // with no vertices.
    EXPECT_TRUE(snaps(line, AcGePoint3d(5, 1, 0), AcDb::kOsModeEnd).empty());
    AcDbFace face(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0));
    EXPECT_TRUE(snaps(face, AcGePoint3d(5, 1, 0)).empty());
    AcDbPolyline empty;
    EXPECT_TRUE(snaps(empty, AcGePoint3d(5, 1, 0)).empty());
    HookedEntity plugin;
    plugin.corner = AcGePoint3d(3, 4, 5);
    EXPECT_TRUE(snaps(plugin, AcGePoint3d(0, 0, 0)).empty());   // no hook yet
    // The hook is global, so it is removed again before any check that could stop the test and
    // leave it set for later tests.
    platform::host::set_osnap_hook(hooked_snap);
    auto got = snaps(plugin, AcGePoint3d(0, 0, 0));
    platform::host::set_osnap_hook(nullptr);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], AcGePoint3d(3, 4, 5));
    // With the hook gone, the face still yields nothing.
    EXPECT_TRUE(snaps(face, AcGePoint3d(5, 1, 0)).empty());
}

}  // namespace
