// The curtain-wall drawing panel driven as a user would, with what its buttons post read back by
// the prompt that would wait; and the small wall operations of curtain-wall drawing on drawings
// built in memory: openings expanded to their walls, crossings with axis lines, the shortest wall,
// and a wall refused where it would pass through an opening.
#include "insolar/reflection/curtain_wall_draw.h"
#include "insolar/reflection/glass_wall_draw_dlg.h"

#include "insolar/reflection/wall_snap.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/wall.h"
#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbmain.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

/// A scripted session on a fresh drawing (millimetres unless `insunits` says metres: 6).
struct Session {
    // Members are built in declaration order, so `in` and `out` exist before `reader` takes them;
    // the reader reads its lines from `in` and takes `out`, which tests search for messages.
    explicit Session(const std::string& script = "", int insunits = 4)
        : in(script), reader(in, /*terminal=*/false, "ops.scr", &out), scope(reader), db(std::make_unique<AcDbDatabase>()) {
        VskSubExport::RegisterEntityClasses();
        // 4 is millimetres and 6 metres; the shortest-wall test shows the unit turning 20 into
        // 0.02.
        db->setInsunits(static_cast<AcDb::UnitsValue>(insunits));
        // The new drawing becomes the working database, so `add`, selections and curtain-wall
        // calls all act on it.
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
    }
    // The destructor body runs before `db` is freed, so the working database is cleared before the
    // drawing it points to goes away.
    ~Session() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
    std::unique_ptr<AcDbDatabase> db;
};

/// Lines that stand for "nothing was posted": each read of the command line takes posted text
/// first, so a read that meets one of them found nothing posted.
std::string sentinels(int n) {
    std::string s;
    // One "-" line per read that is to find nothing; a posted value is read first and leaves the
    // sentinel for the next read.
    for (int i = 0; i < n; ++i) s += "-\n";
    return s;
}

/// What the command line reads next: "ESC" for a posted escape, the posted text trimmed, or "-"
/// when nothing was posted.
std::string next_read() {
    ACHAR text[256] = {};
    // A posted escape makes the read return RTCAN rather than text.
    const int rc = acedGetString(1, L"", text);
    if (rc == RTCAN) return "ESC";
    std::string s = platform::win::narrow(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog templates have to be in `resources_` before `Create`; `resources_` and
        // `scope_` are built with the fixture, before SetUp runs.
        add_glass_wall_draw_templates(resources_);
        panel_ = std::make_unique<CDrawGlassWallDlg>(nullptr);
        ASSERT_TRUE(panel_->Create(CDrawGlassWallDlg::IDD, nullptr));
    }
    void TearDown() override {
        if (panel_ && panel_->m_hWnd) panel_->DestroyWindow();
        panel_.reset();
    }
    void apply(const std::string& text) {
        ui::ScriptLine line;
        line.text = text;
        auto r = ui::apply_line(*panel_, line);
        ASSERT_TRUE(r) << r.error().message;
    }
    bool enabled(int id) { return panel_->GetDlgItem(id)->IsWindowEnabled() != FALSE; }

    // Forty sentinels are more than any panel test reads, so every read that meets no posted value
    // returns "-".
    Session session_{sentinels(40)};
    ui::ResourceModule resources_{"curtain-wall-panel-test"};
    ui::ResourceScope scope_{resources_};
    std::unique_ptr<CDrawGlassWallDlg> panel_;
};

TEST_F(PanelTest, ModeButtonsPostWhatTheWaitingPromptTakes) {
    struct Case {
        const char* name;
        int mode;          // before the click
        BOOL segment_jig;  // a straight or rectangle prompt waits
        const char* button;
        int new_mode;
        const char* posted;   // "-" nothing
        BOOL cancel_ends;     // CancelEndsCommand afterwards
    };
    const Case cases[] = {
        {"active mode button", 0, TRUE, "@1151=32791", 0, "-", TRUE},
        {"arc at the straight prompt", 0, TRUE, "@1151=32785", 1, "A", TRUE},
        {"straight at the rectangle prompt", 2, TRUE, "@1151=32791", 0, "L", TRUE},
        {"rectangle at the straight prompt", 0, TRUE, "@1151=32789", 2, "E", TRUE},
        {"rectangle during the arc prompts", 1, FALSE, "@1151=32789", 2, "-", TRUE},
        {"rectangle while an outline is asked for", 3, FALSE, "@1151=32789", 2, "ESC", FALSE},
        {"straight while an outline is asked for", 3, FALSE, "@1151=32791", 0, "ESC", FALSE},
        {"outline at the straight prompt", 0, TRUE, "@1151=32792", 3, "ESC", FALSE},
        {"outline during the arc prompts", 1, FALSE, "@1151=32792", 3, "ESC", FALSE},
        {"outline in outline mode", 3, FALSE, "@1151=32792", 3, "-", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is pushed into the controls with UpdateData(FALSE) first, so the click starts
        // from that mode.
        panel_->DrawMode = c.mode;
        panel_->UpdateData(FALSE);
        // These two flags are set after UpdateData; each case then expects a specific
        // CancelEndsCommand value afterwards.
        panel_->SegmentJigActive = c.segment_jig;
        panel_->CancelEndsCommand = TRUE;
        apply(c.button);
        EXPECT_EQ(panel_->DrawMode, c.new_mode);
        // One read shows what the click posted: a keyword, an escape, or "-" for nothing.
        EXPECT_EQ(next_read(), c.posted);
        EXPECT_EQ(panel_->CancelEndsCommand, c.cancel_ends);
        // The toolbar shows the mode.
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(panel_->Toolbar().IsButtonChecked(static_cast<int>(CDrawGlassWallDlg::kModeButtons[m])) != FALSE,
                      m == c.new_mode)
                << m;
    }
    // Leaving outline mode never leaves a keyword for the outline selection.
    panel_->DrawMode = 0;
    // Straight mode with a segment prompt waiting: choosing outline must clear SegmentJigActive
    // and post an escape.
    panel_->SegmentJigActive = TRUE;
    apply("@1151=32792");
    EXPECT_EQ(panel_->SegmentJigActive, FALSE);
    EXPECT_EQ(next_read(), "ESC");
    // From outline mode the rectangle button posts an escape again, as in the table's outline-mode
    // rows.
    apply("@1151=32789");
    EXPECT_EQ(next_read(), "ESC");
}

TEST_F(PanelTest, AutoHeightOnlyInOutlineModeAndItLocksBothEdits) {
    // The auto-height check is enabled only in mode 3; for modes 0 to 2 it stays disabled.
    for (int mode = 0; mode < 4; ++mode) {
        panel_->DrawMode = mode;
        panel_->UpdateData(FALSE);
        EXPECT_EQ(enabled(CDrawGlassWallDlg::kAutoHeightCheck), mode == 3) << mode;
    }
    // Each click on the check flips AutoHeight; when on, both the height and the base-elevation
    // edits are disabled, and the second click enables them again.
    apply("@1307");
    EXPECT_TRUE(panel_->AutoHeight);
    EXPECT_FALSE(enabled(CDrawGlassWallDlg::kHeightEdit));
    EXPECT_FALSE(enabled(CDrawGlassWallDlg::kBaseElevEdit));
    apply("@1307");
    EXPECT_FALSE(panel_->AutoHeight);
    EXPECT_TRUE(enabled(CDrawGlassWallDlg::kHeightEdit));
    EXPECT_TRUE(enabled(CDrawGlassWallDlg::kBaseElevEdit));
}

TEST_F(PanelTest, TextsThatAreNoNumberGiveZeroAndTheCloseBoxEndsTwoPrompts) {
    // A height that is not a number reads back as 0, while 1500 in the base-elevation edit reads
    // back as 1500.
    apply("@1048=abc");
    apply("@1047=1500");
    EXPECT_DOUBLE_EQ(panel_->GetHeight(), 0);
    EXPECT_DOUBLE_EQ(panel_->GetBaseElevation(), 1500);
    apply("@1048=24000");
    EXPECT_EQ(ui::toolbar_tip(panel_->Toolbar(), CDrawGlassWallDlg::kArcButton), L"绘制弧墙");
    EXPECT_EQ(ui::toolbar_tip(panel_->Toolbar(), CDrawGlassWallDlg::kOutlineButton), L"选择已有平板建筑绘制");
    // Button 32790 flips the global auto-snap between 0 and 1; a second click restores the value
    // saved here, so the test leaves it as found.
    const int snap = g_bWallAutoSnap;
    apply("@1151=32790");
    EXPECT_EQ(g_bWallAutoSnap, snap ? 0 : 1);
    apply("@1151=32790");
    EXPECT_EQ(g_bWallAutoSnap, snap);
    // Closing the panel posts two escapes and no more: the third read meets a sentinel.
    apply("@CLOSE");
    EXPECT_EQ(next_read(), "ESC");
    EXPECT_EQ(next_read(), "ESC");
    EXPECT_EQ(next_read(), "-");
}

/// Adds `e` to model space and closes it; its id.
AcDbObjectId add(AcDbEntity* e) {
    // Kernel entities go in through AddToMSpace; any other entity is appended to the model-space
    // record, and both record and entity are closed so later opens succeed.
    TDbEntity* kernel = TDbEntity::cast(e);
    AcDbObjectId id;
    if (kernel) {
        id = kernel->AddToMSpace(1);
    } else {
        AcDbBlockTableRecord* ms = nullptr;
        acdbOpenObject(ms, acdbHostApplicationServices()->workingDatabase()->modelSpaceId(), AcDb::kForWrite);
        ms->appendAcDbEntity(id, e);
        ms->close();
        e->close();
    }
    return id;
}

int wall_count() {
    TPickEntSet all;
    TRBList filter;
    // Group 0 is the entity type, so the "X" selection keeps only walls; a failed selection counts
    // as zero walls.
    filter.Append(0, L"VSK_WALL");
    return all.Get(L"X", nullptr, nullptr, filter) == RTNORM ? all.Length() : 0;
}

TEST(CurtainWallOps, ShortestWallFollowsTheDrawingsUnit) {
    {
        Session s;
        // With millimetres the shortest wall is 20.
        EXPECT_DOUBLE_EQ(GetMinWallLength(), 20);
    }
    {
        // In metres the same length is 0.02; one sentinel is enough for this session.
        Session s(sentinels(1), 6);
        EXPECT_DOUBLE_EQ(GetMinWallLength(), 0.02);
    }
    // With no working database the shortest wall falls back to the millimetre value of 20.
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    EXPECT_DOUBLE_EQ(GetMinWallLength(), 20);
}

TEST(CurtainWallOps, OpeningsGiveWayToTheirWalls) {
    Session s;
    const AcDbObjectId wall = add(new TDbWall(TADSGePoint3d(0, 0, 0), TADSGePoint3d(10000, 0, 0), 0));
    auto* opening = new TDbOpening();
    opening->refObject = wall;
    opening->position = AcGePoint3d(3000, 0, 0);
    const AcDbObjectId hole = add(opening);
    auto* orphan = new TDbOpening();
    orphan->position = AcGePoint3d(20000, 0, 0);
    const AcDbObjectId lone = add(orphan);
    const AcDbObjectId line = add(new AcDbLine(AcGePoint3d(0, 5000, 0), AcGePoint3d(1000, 5000, 0)));

    // The set holds an opening on the wall, a plain line and an opening with no `refObject`.
    TPickEntSet set;
    set += TEntitySet(hole);
    set += TEntitySet(line);
    set += TEntitySet(lone);
    ExpandOpeningSelection(set);
    std::vector<AcDbObjectId> ids;
    for (int i = 0; i < set.Length(); ++i) ids.push_back(set[i].ObjectId());
    // The opening tied to the wall is replaced by that wall, the orphan opening is dropped and the
    // line stays; the wall comes after the line.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], line);
    EXPECT_EQ(ids[1], wall);
    TPickEntSet empty;
    // An empty selection stays empty.
    ExpandOpeningSelection(empty);
    EXPECT_EQ(empty.Length(), 0);
}

TEST(CurtainWallOps, AxisCrossings) {
    Session s;
    // The axis layer is created so `setLayer` can put entities on it.
    InitLayer(LAY_AXIS, 1);
    auto axis = [](AcDbEntity* e) {
        e->setLayer(LAY_AXIS);
        return add(e);
    };
    axis(new AcDbLine(AcGePoint3d(0, -5000, 0), AcGePoint3d(0, 5000, 0)));
    axis(new AcDbCircle(AcGePoint3d(20000, 0, 0), AcGeVector3d(0, 0, 1), 3000));
    // A line at x = 10000 that is not on the axis layer; the "no axis in the window" case shows it
    // is ignored.
    add(new AcDbLine(AcGePoint3d(10000, -5000, 0), AcGePoint3d(10000, 5000, 0)));   // not an axis
    axis(new AcDbLine(AcGePoint3d(-5000, 40000, 0), AcGePoint3d(5000, 40000, 0)));
    axis(new AcDbLine(AcGePoint3d(2000, 35000, 0), AcGePoint3d(2000, 45000, 0)));
    struct Case {
        const char* name;
        TADSGePoint3d a, b, c1, c2;
        int rc;
        TADSGePoint3d at;
    };
    const Case cases[] = {
        // The segment stops 1000 short of the axis: taken as a line, it still meets it.
        {"one axis line", {-3000, 1000, 0}, {-1000, 1000, 0}, {-100, -100, 0}, {100, 100, 0}, RTNORM, {0, 1000, 0}},
        {"one axis circle", {0, 0, 0}, {10, 0, 0}, {16000, -1000, 0}, {18000, 1000, 0}, RTNORM, {17000, 0, 0}},
        {"two axis lines cross each other", {0, 0, 0}, {10, 0, 0}, {-1000, 39000, 0}, {3000, 41000, 0}, RTNORM,
         {2000, 40000, 0}},
        {"no axis in the window", {0, 0, 0}, {10, 0, 0}, {9000, -100, 0}, {11000, 100, 0}, RTERROR, {}},
        {"parallel to the axis", {1000, 0, 0}, {1000, 10, 0}, {-100, -100, 0}, {100, 100, 0}, RTERROR, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `at` starts at -1 so a result that was never written would fail the comparison.
        TADSGePoint3d at(-1, -1, -1);
        // Example: the circle at (20000, 0) with radius 3000 meets the x-axis at 17000 and 23000;
        // the window from 16000 to 18000 holds only 17000.
        EXPECT_EQ(PickAxisIntersection(QVGeCurveSegment(c.a, c.b), c.c1, c.c2, at), c.rc);
        // Failing cases promise no point, so only RTNORM cases check `at`.
        if (c.rc != RTNORM) continue;
        EXPECT_NEAR(at.x, c.at.x, 1e-6);
        EXPECT_NEAR(at.y, c.at.y, 1e-6);
    }
}

TEST(CurtainWallOps, AWallThroughAnOpeningChangesNothing) {
    Session s;
    auto* wall = new TDbWall(TADSGePoint3d(0, 0, 0), TADSGePoint3d(10000, 0, 0), 0);
    TWallOpening window;
    // The window spans 2000 to 3000 along the wall, so a crossing at x = 2500 falls inside it.
    window.offset = 2000;
    window.width = 1000;
    window.height = 1500;
    wall->SetOpenings({window});
    const AcDbObjectId id = add(wall);
    // A curtain wall crossing the window is refused with RTERROR and a message, and the drawing
    // keeps its single wall.
    EXPECT_EQ(CreateCurtainWalls(QVGeCurveSegment(TADSGePoint3d(2500, -3000, 0), TADSGePoint3d(2500, 3000, 0)), 3000, 0,
                                 0, L"普通玻璃"),
              RTERROR);
    EXPECT_NE(s.out.str().find("墙体不能穿越已经存在的门窗!"), std::string::npos) << s.out.str();
    EXPECT_EQ(wall_count(), 1);
    TDbWall* back = nullptr;
    ASSERT_EQ(acdbOpenObject(back, id, AcDb::kForRead), Acad::eOk);
    // The existing wall still runs the full 10000: it was not divided.
    EXPECT_NEAR(back->GetBaseCurve().GetLength(), 10000, 1e-9);
    back->close();
    // Beside the opening the same wall is crossed and divided.
    EXPECT_EQ(CreateCurtainWalls(QVGeCurveSegment(TADSGePoint3d(6000, -3000, 0), TADSGePoint3d(6000, 3000, 0)), 3000, 0,
                                 0, L"普通玻璃"),
              RTNORM);
    // At x = 6000, clear of the window, the count goes from one wall to four.
    EXPECT_EQ(wall_count(), 4);
    // Shorter than the shortest wall: nothing, silently.
    EXPECT_EQ(CreateCurtainWalls(QVGeCurveSegment(TADSGePoint3d(0, 9000, 0), TADSGePoint3d(19, 9000, 0)), 3000, 0, 0,
                                 L"普通玻璃"),
              RTERROR);
    // A run 19 long is below the shortest wall of 20, so nothing is added and the count stays at
    // four.
    EXPECT_EQ(wall_count(), 4);
}

TEST(CurtainWallOps, AReversedThreePointArcLeavesTheKernelFlagAsItWas) {
    // The script starts at 0,0, takes the arc keyword, gives the end 6000,0 and then 3000,2000,
    // and ends with two empty answers.
    Session s("0,0\nA\n6000,0\n3000,2000\n\n\n");
    // The flag is set to 0 first so any change left by the arc drawing shows.
    g_bRevWallFlag = 0;
    EXPECT_EQ(DrawCurtainWallLoop(nullptr), RTNORM) << s.out.str();
    EXPECT_EQ(g_bRevWallFlag, 0);
    TPickEntSet all;
    TRBList filter;
    filter.Append(0, L"VSK_WALL");
    ASSERT_EQ(all.Get(L"X", nullptr, nullptr, filter), RTNORM) << s.out.str();
    ASSERT_EQ(all.Length(), 1);
    TDbWall* wall = nullptr;
    ASSERT_EQ(acdbOpenObject(wall, all[0].ObjectId(), AcDb::kForRead), Acad::eOk);
    // The stored wall flag is checked against this exact value.
    EXPECT_EQ(wall->GetWallFlag(), 0x802);
    wall->close();
}

}  // namespace
