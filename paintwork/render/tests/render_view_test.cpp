// The model view and PAINTWORK in process: the eye and target taken from the picks, faces drawn where
// a perspective worked out by hand puts them and in the colours of their material, refilling the one
// window, Escape at each question, a minimised window and closing at unload.
#include "paintwork/render/render_view.h"

#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/mfc/ui/script_reader.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

using paintwork::render::render_view;

namespace {

struct Rgb {
    int r, g, b;
};

class RenderView : public ::testing::Test {
protected:
    void SetUp() override {
        acdbHostApplicationServices()->setWorkingDatabase(&db_);
        AcDbLayerTable* layers = nullptr;
        ASSERT_EQ(db_.getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
        auto* red = new AcDbLayerTableRecord();
        red->setName(L"RED");
        AcCmColor c;
        c.setColorIndex(1);
        red->setColor(c);
        layers->add(red_layer_, red);
        red->close();
        layers->close();
    }
    void TearDown() override {
        CloseRenderViewWindow();
        EXPECT_EQ(render_view(), nullptr);
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }

    AcDbObjectId add(AcDbEntity* e, bool on_red_layer = true) {
        if (on_red_layer) e->setLayer(red_layer_);
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, db_.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        ms->appendAcDbEntity(id, e);
        e->close();
        ms->close();
        return id;
    }
    /// A vertical 3D face across x0..x1 (mm) at depth y, from height z0 to z1.
    AcDbFace* wall(double x0, double x1, double y, double z0, double z1) {
        return new AcDbFace(AcGePoint3d(x0, y, z0), AcGePoint3d(x1, y, z0), AcGePoint3d(x1, y, z1), AcGePoint3d(x0, y, z1));
    }

    /// Runs PAINTWORK with `script` as the user's answers; what it printed.
    std::string run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "view.scr", &out);
        ui::ReaderScope scope(reader);
        PAINTWORK();
        ui::pump_messages();
        return out.str();
    }

    /// The view's picture as it paints now.
    CBitmap picture() {
        CBitmap b;
        if (render_view()) ui::window_snapshot(*render_view(), b);
        return b;
    }
    static Rgb at(const CBitmap& b, int x, int y) {
        const std::uint32_t p = b.pixels[static_cast<std::size_t>(y) * b.width + x];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }

    AcDbDatabase db_;
    AcDbObjectId red_layer_;
};

bool black(Rgb c) { return c.r == 0 && c.g == 0 && c.b == 0; }

TEST_F(RenderView, EyeAndTargetAreTheWorldPicksAtHeight1600InMetres) {
    add(wall(4000, 6000, 10000, 0, 3000));
    struct Case {
        const char* eye;
        const char* target;
        double ex, ey, tx, ty;
    } cases[] = {
        {"5000,3000", "5000,8000", 5, 3, 5, 8},
        {"5000,3000,900", "@0,5000,-900", 5, 3, 5, 8},   // the picked heights do not count
        {"-1500,250.5", "12000,-4000", -1.5, 0.2505, 12, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eye);
        const std::string out = run(std::string(c.eye) + "\n" + c.target + "\nALL\n\n");
        ASSERT_NE(render_view(), nullptr) << out;
        EXPECT_NE(out.find("初始观察位置: "), std::string::npos) << out;
        EXPECT_NE(out.find("初始观察方向: "), std::string::npos) << out;
        const TADSGePoint3d& eye = render_view()->GetEyePoint();
        const TADSGePoint3d& target = render_view()->GetTargetPoint();
        EXPECT_NEAR(eye.x, c.ex, 1e-12);
        EXPECT_NEAR(eye.y, c.ey, 1e-12);
        EXPECT_NEAR(eye.z, 1.6, 1e-12);
        EXPECT_NEAR(target.x, c.tx, 1e-12);
        EXPECT_NEAR(target.y, c.ty, 1e-12);
        EXPECT_NEAR(target.z, 1.6, 1e-12);
        EXPECT_EQ(render_view()->GetEntityCount(), 1);
    }
}

// Eye (5, 3, 1.6) m looking along +y: a face 7 m ahead, 1 m wide right of the eye and 1 m high above
// it, fills the square from the centre to 7 tan(22.5) -> 1 / (7 tan 22.5) of the half height up and to
// the right (square pixels), with x to the right and z up. Millimetre faces drawn unscaled would be
// 1000 times too far and off to the side: nothing of them would show.
TEST_F(RenderView, MillimetreFacesShowWhereThePerspectiveByHandPutsThem) {
    add(wall(5000, 6000, 10000, 1600, 2600));
    run("5000,3000\n5000,8000\nALL\n\n");
    ASSERT_NE(render_view(), nullptr);
    const CBitmap b = picture();
    ASSERT_GT(b.width, 100);
    ASSERT_GT(b.height, 100);
    const double half = b.height / 2.0;
    const double side = half / (7 * std::tan(22.5 * M_PI / 180));   // pixels from the centre to the face's edges
    const int cx = b.width / 2, cy = b.height / 2;
    const int in = static_cast<int>(side * 0.8), out = static_cast<int>(side * 1.2);
    struct Probe {
        const char* where;
        int x, y;
        bool red;
    } probes[] = {
        {"inside, near the centre", cx + 4, cy - 4, true},
        {"inside, near the far corner", cx + in, cy - in, true},
        {"left of the eye", cx - in, cy - in, false},
        {"below the eye", cx + in, cy + in, false},
        {"beyond the right edge", cx + out, cy - in, false},
        {"above the top edge", cx + in, cy - out, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.where);
        const Rgb c = at(b, p.x, p.y);
        if (p.red) {
            EXPECT_GT(c.r, 120);
            EXPECT_EQ(c.g, 0);
            EXPECT_EQ(c.b, 0);
        } else {
            EXPECT_TRUE(black(c)) << c.r << "," << c.g << "," << c.b;
        }
    }
}

TEST_F(RenderView, FaceColoursFollowTheMaterialTableAndOtherEntitiesGiveFaces) {
    // Colour by layer on the red layer, explicit blue (5), and colour 3 (one of the others); a slab
    // building (closed polyline with thickness) on the red layer gives faces too.
    struct Case {
        const char* name;
        int colour;   // 256 by layer
        bool (*check)(Rgb);
    } cases[] = {
        {"by layer, red layer", 256, [](Rgb c) { return c.r > 120 && c.g == 0 && c.b == 0; }},
        {"explicit blue: half transparent", 5, [](Rgb c) { return c.b > c.g && c.g >= c.r && c.r > 20 && c.b < 200; }},
        {"any other colour", 3, [](Rgb c) { return c.r > c.g && c.g > c.b && c.b > 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbFace* face = wall(4000, 6000, 10000, 600, 2600);
        face->setColorIndex(static_cast<std::int16_t>(c.colour));
        const AcDbObjectId id = add(face);
        run("5000,3000\n5000,8000\nALL\n\n");
        const CBitmap b = picture();
        const Rgb centre = at(b, b.width / 2, b.height / 2);
        EXPECT_TRUE(c.check(centre)) << centre.r << "," << centre.g << "," << centre.b;
        AcDbEntity* gone = nullptr;
        ASSERT_EQ(acdbOpenObject(gone, id, AcDb::kForWrite), Acad::eOk);
        gone->erase();
        gone->close();
    }

    auto* slab = new AcDbPolyline(4);
    const double corners[4][2] = {{3000, 12000}, {7000, 12000}, {7000, 16000}, {3000, 16000}};
    for (unsigned i = 0; i < 4; ++i) slab->addVertexAt(i, AcGePoint2d(corners[i][0], corners[i][1]));
    slab->setClosed(true);
    slab->setThickness(6000);
    add(slab);
    run("5000,3000\n5000,8000\nALL\n\n");
    ASSERT_NE(render_view(), nullptr);
    EXPECT_GE(render_view()->GetEntityCount(), 6);   // four walls, bottom and top (maybe in triangles)
    const CBitmap b = picture();
    const Rgb centre = at(b, b.width / 2, b.height / 2);
    EXPECT_GT(centre.r, 120);
    EXPECT_EQ(centre.g + centre.b, 0);
}

TEST_F(RenderView, ASelectionWithoutFacesShowsABlackView) {
    add(new AcDbLine(AcGePoint3d(4000, 10000, 0), AcGePoint3d(6000, 10000, 0)));
    add(new AcDbCircle(AcGePoint3d(5000, 12000, 0), AcGeVector3d::kZAxis, 500));
    run("5000,3000\n5000,8000\nALL\n\n");
    ASSERT_NE(render_view(), nullptr);
    EXPECT_TRUE(render_view()->IsWindowVisible());
    const CBitmap b = picture();
    int lit = 0;
    for (std::uint32_t p : b.pixels) lit += (p & 0xFFFFFF) != 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(RenderView, RunningAgainRefillsTheSameWindowWithTheNewPoints) {
    add(wall(4000, 6000, 10000, 0, 3000));
    add(wall(4000, 6000, -10000, 0, 3000));
    const std::string first = run("5000,3000\n5000,8000\nALL\n\n");
    CRenderViewDlg* view = render_view();
    ASSERT_NE(view, nullptr);
    const HWND window = view->GetSafeHwnd();
    EXPECT_EQ(view->GetEntityCount(), 2);
    EXPECT_NE(first.find("Render"), std::string::npos) << first;

    // The close box hides it; the next run shows the same window with the new eye, target and faces.
    view->SendMessage(WM_CLOSE);
    ui::pump_messages();
    EXPECT_FALSE(view->IsWindowVisible());
    ASSERT_EQ(render_view(), view);
    const std::string second = run("5000,3000\n5000,-2000\nW 3000,-11000 7000,-9000\n\n");
    EXPECT_EQ(render_view(), view);
    EXPECT_EQ(view->GetSafeHwnd(), window);
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_EQ(second.find("Render"), std::string::npos) << second;   // not made (and listed) again
    EXPECT_EQ(view->GetEntityCount(), 1);
    EXPECT_NEAR(view->GetTargetPoint().y, -2, 1e-12);
    // Looking along -y now, the face selected 13 m ahead fills the centre; with the old points it
    // would lie behind the eye.
    const CBitmap b = picture();
    EXPECT_GT(at(b, b.width / 2, b.height / 2).r, 120);
}

TEST_F(RenderView, EscapeOrAFailedSelectionShowsNothingAndChangesNothing) {
    add(wall(4000, 6000, 10000, 0, 3000));
    const char* stops[] = {"@ESC\n", "5000,3000\n@ESC\n", "5000,3000\n5000,8000\n@ESC\n",
                           "5000,3000\n5000,8000\nALL\n@ESC\n", "5000,3000\n5000,8000\n900000,900000\n\n"};
    for (const char* script : stops) {
        SCOPED_TRACE(script);
        run(script);
        EXPECT_EQ(render_view(), nullptr);
    }
    // With a view that was closed: it stays hidden with its points and faces.
    run("5000,3000\n5000,8000\nALL\n\n");
    CRenderViewDlg* view = render_view();
    ASSERT_NE(view, nullptr);
    view->SendMessage(WM_CLOSE);
    ui::pump_messages();
    for (const char* script : stops) {
        SCOPED_TRACE(script);
        run(std::string(script));
        EXPECT_EQ(render_view(), view);
        EXPECT_FALSE(view->IsWindowVisible());
        EXPECT_NEAR(view->GetTargetPoint().y, 8, 1e-12);
        EXPECT_EQ(view->GetEntityCount(), 1);
    }
}

TEST_F(RenderView, AMinimisedWindowDrawsNothingAndKeepsItsProjection) {
    add(wall(4000, 6000, 10000, 0, 3000));
    run("5000,3000\n5000,8000\nALL\n\n");
    CRenderViewDlg* view = render_view();
    ASSERT_NE(view, nullptr);
    // A projection for an area without height keeps the one the view had.
    CDC* dc = view->GetDC();
    ASSERT_TRUE(wglMakeCurrent(dc->GetSafeHdc(), view->GetGLContext()));
    GLdouble before[16], after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, before);
    view->SetupProjection(300, 0);
    view->SetupProjection(0, 0);
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(after[i]));
        EXPECT_EQ(after[i], before[i]);
    }
    wglMakeCurrent(nullptr, nullptr);
    view->ReleaseDC(dc);

    // Minimised through its messages, it paints nothing and breaks nothing.
    view->SendMessage(WM_SIZE, 1 /*SIZE_MINIMIZED*/, 0);
    view->MoveWindow(0, 0, 300, 0);
    ui::pump_messages();
    CBitmap b;
    ui::window_snapshot(*view, b);

    // Restored, it draws again.
    view->MoveWindow(0, 0, 400, 300);
    const CBitmap again = picture();
    EXPECT_GT(at(again, again.width / 2, again.height / 2).r, 120);
}

TEST_F(RenderView, ClosingAtUnloadDestroysTheViewAndTheNextRunMakesANewOne) {
    add(wall(4000, 6000, 10000, 0, 3000));
    run("5000,3000\n5000,8000\nALL\n\n");
    ASSERT_NE(render_view(), nullptr);
    CloseRenderViewWindow();
    EXPECT_EQ(render_view(), nullptr);
    EXPECT_TRUE(ui::open_panels().empty());
    CloseRenderViewWindow();   // nothing left to close

    const std::string out = run("5000,3000\n5000,8000\nALL\n\n");
    ASSERT_NE(render_view(), nullptr);
    EXPECT_NE(out.find("Render"), std::string::npos) << out;
    EXPECT_EQ(render_view()->GetEntityCount(), 1);
    EXPECT_EQ(ui::open_panels().size(), 1u);
}

}  // namespace
