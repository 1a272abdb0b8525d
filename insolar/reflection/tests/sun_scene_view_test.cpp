// The sun scene's view: the scene built from a drawing that ezdxf writes (window rectangles of
// sunlight-window blocks, extruded buildings facing out, obstructions, layer mapping, the same
// scene from a millimetre and a metre drawing) and the camera moved through the driver as a user
// would (wheel, middle and left drags, arrow keys with modifiers, focus kept on the view).
#include "insolar/reflection/sun_sample2.h"
#include "insolar/reflection/sun_scene_dlg.h"
#include "sun_panel_fixture.h"

#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/ui_resources.h"
#include "platform/win/codepage.h"
#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/ge_face_plane.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"
#include "nexcore/selection.h"
#include "platform/gl/wgl.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using P = TADSGePoint3d;
constexpr double kPi = std::numbers::pi;

bool near(const P& a, const P& b, double tol) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

std::string str(const P& p) {
    std::ostringstream s;
    s << "(" << p.x << ", " << p.y << ", " << p.z << ")";
    return s.str();
}

/// A host session on a drawing: the working database, answers from a script, output collected.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        VskSubExport::RegisterClassId();
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        start("");
    }
    void TearDown() override {
        scope_.reset();
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    void start(const std::string& script) {
        scope_.reset();
        in_.clear();
        in_.str(script);
        reader_ = std::make_unique<ui::ScriptReader>(in_, /*terminal=*/false, "test.scr", &out_);
        scope_ = std::make_unique<ui::ReaderScope>(*reader_);
    }
    /// The test site in `unit` ("mm" or "m"), written by ezdxf, as the working drawing.
    void use_site(const std::string& unit, const std::string& kind = "") {
        const fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-sun-scene" /
                             (std::to_string(::getpid()) + "-" + unit + kind);
        fs::create_directories(dir);
        const fs::path file = dir / "site.dxf";
        const auto made = platform::run_command("/usr/bin/python3 " + std::string(SUITE_TEST_DATA_DIR) +
                                                "/sun_scene_site.py '" + file.string() + "' " + unit + " " + kind + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        auto db = platform::host::read_dxf_file(file.string());
        ASSERT_TRUE(db.has_value()) << db.error().message;
        db_ = std::move(*db);
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        if (!kind.empty()) return;
        // The second window block is hidden.
        const auto ids = entities();
        ASSERT_EQ(ids.size(), 7u);
        AcDbEntity* hidden = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(hidden, ids[5], AcDb::kForWrite), Acad::eOk);
        hidden->setVisibility(AcDb::kInvisible);
        hidden->close();
    }
    std::vector<AcDbObjectId> entities() {
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, db_->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        if (!ms) return {};
        auto ids = ms->host_entities();
        ms->close();
        return ids;
    }

    std::unique_ptr<AcDbDatabase> db_;
    std::istringstream in_;
    std::ostringstream out_;
    std::unique_ptr<ui::ScriptReader> reader_;
    std::unique_ptr<ui::ReaderScope> scope_;
};

std::vector<TRenderFace*> faces_of(TRenderEntity& node) {
    TRenderFaceList list;
    node.CollectAllFaces(list);
    std::vector<TRenderFace*> out;
    for (int i = 0; i < list.GetLength(); ++i) out.push_back(list.GetAt(i));
    return out;
}

P centroid(const QVGePFace3D& f) {
    P c(0, 0, 0);
    for (int i = 0; i < f.VertexCount(); ++i) {
        c.x += f.GetVertex(i).x / f.VertexCount();
        c.y += f.GetVertex(i).y / f.VertexCount();
        c.z += f.GetVertex(i).z / f.VertexCount();
    }
    return c;
}

double area(const QVGePFace3D& f) { return FaceNormal(f, /*normalize=*/false).length() / 2; }

TEST_F(SessionTest, NodesOfModelEntities) {
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ezdxf";
    use_site("mm");
    const auto ids = entities();
    ASSERT_EQ(ids.size(), 7u);
    auto node = [&](int i) { return std::unique_ptr<TRenderEntity>(CSunSample2::MakeNode(TEntitySet(ids[i]), 1.0)); };

    {
        SCOPED_TRACE("window block rotated 90 degrees");
        auto n = node(0);
        ASSERT_TRUE(n);
        const auto f = faces_of(*n);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0]->GetLayerName(), kSceneWindows);
        const P want[] = {{200, 0, 0}, {200, 1500, 0}, {200, 1500, 1800}, {200, 0, 1800}};
        ASSERT_EQ(f[0]->Polygon().VertexCount(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(near(f[0]->Polygon().GetVertex(i), want[i], 1e-9)) << i << ": " << str(f[0]->Polygon().GetVertex(i));
    }
    // Extruded buildings: sides stand on the outline and face out, tops face up, bottoms down,
    // whichever way the outline runs; caps add up to the outline's area.
    struct Building { const char* what; int index; P centre; double base, top; const wchar_t* sides; const wchar_t* tops; };
    for (const Building& b : {Building{"slab, counter-clockwise", 1, {10000, 5000, 0}, 0, 30000, kSceneWalls, kSceneRoofs},
                              Building{"balcony, clockwise", 2, {50000, 5000, 0}, 3000, 4000, kSceneBalconies, kSceneBalconies}}) {
        SCOPED_TRACE(b.what);
        auto n = node(b.index);
        ASSERT_TRUE(n);
        int sides = 0, tops = 0, bottoms = 0;
        double top_area = 0, bottom_area = 0;
        for (TRenderFace* f : faces_of(*n)) {
            const AcGeVector3d normal = f->Normal();
            const P c = centroid(f->Polygon());
            if (std::fabs(normal.z) < 1e-9) {
                ++sides;
                EXPECT_EQ(f->GetLayerName(), b.sides);
                const AcGeVector3d out(c.x - b.centre.x, c.y - b.centre.y, 0);
                EXPECT_GT(normal.dotProduct(out), 0) << "side at " << str(c) << " faces in";
                EXPECT_NEAR(area(f->Polygon()), (std::fabs(out.x) > 1 ? 10000 : 20000) * (b.top - b.base), 1e-3);
            } else if (normal.z > 0) {
                ++tops;
                EXPECT_NEAR(c.z, b.top, 1e-9);
                EXPECT_EQ(f->GetLayerName(), b.tops);
                top_area += area(f->Polygon());
            } else {
                ++bottoms;
                EXPECT_NEAR(c.z, b.base, 1e-9);
                EXPECT_EQ(f->GetLayerName(), b.sides);
                bottom_area += area(f->Polygon());
            }
        }
        EXPECT_EQ(sides, 4);
        EXPECT_EQ(tops, 2);
        EXPECT_EQ(bottoms, 2);
        EXPECT_NEAR(top_area, 20000.0 * 10000, 1);
        EXPECT_NEAR(bottom_area, 20000.0 * 10000, 1);
    }
    // Not extruded buildings: they fall through to the obstruction reader. An open polyline has no
    // model and casts nothing there; a 3D face on a model layer casts both ways.
    EXPECT_FALSE(node(3)) << "an open polyline with thickness gives no face";
    {
        SCOPED_TRACE("3D face on another layer");
        auto n = node(4);
        ASSERT_TRUE(n);
        const auto f = faces_of(*n);
        ASSERT_EQ(f.size(), 2u);
        EXPECT_NEAR(f[0]->Normal().dotProduct(f[1]->Normal()), -1, 1e-12);
        for (TRenderFace* face : f) {
            EXPECT_EQ(face->GetLayerName(), kSceneRoofs);
            EXPECT_NEAR(area(face->Polygon()), 4000.0 * 4000, 1e-3);
            EXPECT_NEAR(centroid(face->Polygon()).z, 12000, 1e-9);
        }
    }
    EXPECT_FALSE(node(5)) << "an invisible window block gives nothing";
    {
        SCOPED_TRACE("curtain-wall glass");
        auto n = node(6);
        ASSERT_TRUE(n);
        const auto f = faces_of(*n);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0]->GetLayerName(), kSceneCurtainWalls);
        EXPECT_NEAR(f[0]->Normal().y, -1, 1e-12) << "it faces south";
    }
}

/// Layer name and corners of every face of the built scene, in scene units.
struct FaceRecord {
    std::wstring layer;
    std::vector<P> corners;
};

std::vector<FaceRecord> built_scene(CSunSample2& view) {
    view.BuildScene();
    std::vector<FaceRecord> out;
    for (TRenderFaceList* list : {&view.Scene.SceneFaces, &view.Scene.WindowFaces})
        for (int i = 0; i < list->GetLength(); ++i) {
            TRenderFace* f = list->GetAt(i);
            FaceRecord r{f->GetLayerName(), {}};
            for (int k = 0; k < f->Polygon().VertexCount(); ++k) r.corners.push_back(f->Polygon().GetVertex(k));
            out.push_back(std::move(r));
        }
    return out;
}

TEST_F(SessionTest, MillimetreAndMetreDrawingsGiveOneScene) {
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ezdxf";
    use_site("mm");
    CSunSample2 mm_view;
    const auto mm = built_scene(mm_view);
    EXPECT_DOUBLE_EQ(CSunSample2::SceneScale(), 0.001);
    use_site("m");
    CSunSample2 m_view;
    const auto m = built_scene(m_view);
    EXPECT_DOUBLE_EQ(CSunSample2::SceneScale(), 1.0);

    // Ground, 4 + 4 walls of the slab and the obstruction, 2 balcony sides... in the scene's order.
    ASSERT_EQ(mm.size(), m.size());
    ASSERT_GT(mm.size(), 10u);
    for (std::size_t i = 0; i < mm.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mm[i].layer, m[i].layer);
        ASSERT_EQ(mm[i].corners.size(), m[i].corners.size());
        for (std::size_t k = 0; k < mm[i].corners.size(); ++k)
            EXPECT_TRUE(near(mm[i].corners[k], m[i].corners[k], 1e-6 * std::max(1.0, std::fabs(mm[i].corners[k].x))))
                << str(mm[i].corners[k]) << " vs " << str(m[i].corners[k]);
    }
    // In metres: the ground disc of 10 km first, the window 0.2 m in front of its block, 1.5 x 1.8.
    EXPECT_EQ(mm[0].layer, kSceneGround);
    double rim = 0;
    for (const P& c : mm[0].corners) rim = std::max(rim, std::hypot(c.x - 30, c.y - 0));
    EXPECT_NEAR(rim, 10000, 100);
    // The glass on its own layer is in the scene too.
    ASSERT_EQ(mm_view.Scene.CurtainWallFaces.GetLength(), 1);
    EXPECT_NEAR(area(mm_view.Scene.CurtainWallFaces.GetAt(0)->Polygon()), 100, 1e-9);
    const FaceRecord& window = mm.back();
    EXPECT_EQ(window.layer, kSceneWindows);
    EXPECT_TRUE(near(window.corners[2], P(0.2, 1.5, 1.8), 1e-9)) << str(window.corners[2]);
    EXPECT_TRUE(near(mm_view.Scene.GetMaxPoint(), P(mm_view.Scene.GetMaxPoint().x, mm_view.Scene.GetMaxPoint().y, 30), 1e-9))
        << "the slab's top is the highest point: 30 m";
}

/// A closed 10 x 10 m square at (x, y) with thickness `h` on `layer`, in millimetres.
AcDbObjectId add_square(double x, double y, double h, const wchar_t* layer) {
    auto* pl = new AcDbPolyline();
    pl->addVertexAt(0, AcGePoint2d(x, y));
    pl->addVertexAt(1, AcGePoint2d(x + 10000, y));
    pl->addVertexAt(2, AcGePoint2d(x + 10000, y + 10000));
    pl->addVertexAt(3, AcGePoint2d(x, y + 10000));
    pl->setClosed(true);
    pl->setThickness(h);
    pl->setLayer(layer);
    return VskExport::AddToModelSpace(pl, 1);
}

// The curtain walls follow the models in the scene, each once, also one that the model filter
// takes too, and the ground lies under the middle of both.
TEST_F(SessionTest, CurtainWallsFollowTheModelsOnce) {
    InitLayer(LAY_SUN_BUILD, 1);
    InitLayer(LAY_CURTWALL, 1);
    const AcDbObjectId glass_west = add_square(-100000, 0, 20000, LAY_CURTWALL);
    const AcDbObjectId slab = add_square(0, 0, 30000, LAY_SUN_BUILD);
    auto* dormer = new TDbDormer();   // a model on any layer: on the glass layer it is both
    dormer->AddFace({AcGePoint3d(20000, 0, 0), AcGePoint3d(30000, 0, 0), AcGePoint3d(30000, 0, 5000),
                     AcGePoint3d(20000, 0, 5000)});
    dormer->setLayer(LAY_CURTWALL);
    const AcDbObjectId both = VskExport::AddToModelSpace(dormer, 1);
    const AcDbObjectId glass_east = add_square(200000, 0, 20000, LAY_CURTWALL);

    CSunSample2 view;
    view.BuildScene();
    std::vector<AcDbObjectId> order;
    for (TRenderObject* const* p = view.Scene.Children.GetFirst(); p; p = view.Scene.Children.GetNext(p))
        if ((*p)->Kind > 0) order.push_back(static_cast<TRenderEntity*>(*p)->EntityId);
    EXPECT_EQ(order, (std::vector<AcDbObjectId>{slab, both, glass_west, glass_east}));
    // Each glass square: four sides and two bottom triangles (its top is roof); the dormer's face
    // both ways.
    EXPECT_EQ(view.Scene.CurtainWallFaces.GetLength(), 2 * 6 + 2);
    // The ground disc's centre: the middle of x -100 m .. 210 m and of y 0 .. 10 m, in metres.
    const TRenderFace& ground = **view.Scene.SceneFaces.GetFirst();
    P centre(0, 0, 0);
    for (int i = 0; i < ground.Polygon().VertexCount(); ++i) {
        centre.x += ground.Polygon().GetVertex(i).x / ground.Polygon().VertexCount();
        centre.y += ground.Polygon().GetVertex(i).y / ground.Polygon().VertexCount();
    }
    EXPECT_NEAR(centre.x, 55, 1e-6);
    EXPECT_NEAR(centre.y, 5, 1e-6);
}

// Round buildings, drawn as a CIRCLE and as a closed polyline of two half arcs, in millimetre
// and metre drawings: caps and sides are chord polygons inside the circle, within 1 % of pi r^2
// and 2 pi r, the caps on the sides' chords (they used to follow the kernel's circle deviation of
// 0.5 drawing units: 0.5 m in a metre drawing, 94.5 % of the disc).
TEST_F(SessionTest, RoundBuildingsAsCircleOrTwoArcsInEitherUnit) {
    constexpr double kRadiusM = 9, kHeightM = 30;
    for (const bool metres : {false, true}) {
        SCOPED_TRACE(metres ? "metres" : "millimetres");
        for (const bool arcs : {false, true}) {
            SCOPED_TRACE(arcs ? "two half arcs" : "CIRCLE");
            db_ = std::make_unique<AcDbDatabase>();
            db_->setInsunits(metres ? AcDb::kUnitsMeters : AcDb::kUnitsMillimeters);
            acdbHostApplicationServices()->setWorkingDatabase(db_.get());
            InitLayer(LAY_SUN_BUILD, 1);
            const double u = metres ? 1 : 1000, r = kRadiusM * u, x = 50 * u, y = 20 * u;
            AcDbEntity* tower = nullptr;
            if (arcs) {
                auto* pl = new AcDbPolyline();
                pl->addVertexAt(0, AcGePoint2d(x - r, y), 1);
                pl->addVertexAt(1, AcGePoint2d(x + r, y), 1);
                pl->setClosed(true);
                pl->setThickness(kHeightM * u);
                tower = pl;
            } else {
                auto* circle = new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, r);
                circle->setThickness(kHeightM * u);
                tower = circle;
            }
            tower->setLayer(LAY_SUN_BUILD);
            VskExport::AddToModelSpace(tower, 1);
            CSunSample2 view;
            view.BuildScene();
            // Scene units are metres whatever the drawing's.
            double top = 0, bottom = 0, rim = 0;
            int sides = 0;
            for (TRenderFace* const* p = view.Scene.SceneFaces.GetNext(view.Scene.SceneFaces.GetFirst()); p;
                 p = view.Scene.SceneFaces.GetNext(p)) {
                const QVGePFace3D& f = (*p)->Polygon();
                const AcGeVector3d n = (*p)->Normal();
                for (int i = 0; i < f.VertexCount(); ++i) {
                    const TADSGePoint3d& c = f.GetVertex(i);
                    EXPECT_LE(std::hypot(c.x - 50, c.y - 20), kRadiusM * (1 + 1e-9)) << "a corner outside the circle";
                    EXPECT_TRUE(std::fabs(c.z) < 1e-9 || std::fabs(c.z - kHeightM) < 1e-9) << c.z;
                }
                if (n.z > 0.5) top += area(f);
                else if (n.z < -0.5) bottom += area(f);
                else {
                    ++sides;
                    rim += std::hypot(f.GetVertex(1).x - f.GetVertex(0).x, f.GetVertex(1).y - f.GetVertex(0).y);
                    const P c = centroid(f);
                    EXPECT_GT(n.x * (c.x - 50) + n.y * (c.y - 20), 0) << "a side facing in";
                }
            }
            const double disc = std::numbers::pi * kRadiusM * kRadiusM;
            EXPECT_GT(sides, 16);
            EXPECT_LE(top, disc);
            EXPECT_GT(top, disc * 0.99);
            EXPECT_NEAR(bottom, top, 1e-6 * disc);
            EXPECT_LE(rim, 2 * std::numbers::pi * kRadiusM);
            EXPECT_GT(rim, 2 * std::numbers::pi * kRadiusM * 0.99);
            // Each cap is the polygon of the sides' bases: the shoelace area of the rim's chords.
            double chords = 0;
            for (TRenderFace* const* p = view.Scene.SceneFaces.GetFirst(); p; p = view.Scene.SceneFaces.GetNext(p)) {
                const QVGePFace3D& f = (*p)->Polygon();
                if (std::fabs((*p)->Normal().z) > 0.5 || f.VertexCount() != 4) continue;
                // A side runs from its base's first corner to its second, counter-clockwise round the tower.
                const TADSGePoint3d& a = f.GetVertex(0);
                const TADSGePoint3d& b = f.GetVertex(1);
                chords += ((a.x - 50) * (b.y - 20) - (b.x - 50) * (a.y - 20)) / 2;
            }
            EXPECT_NEAR(top, chords, 1e-6 * disc);
        }
    }
}

// --- The view in a dialog, through the driver -------------------------------------------------------------

constexpr UINT kHolderDialog = 9601;
constexpr int kView = 298, kEdit = 1001, kWidth = 400, kHeight = 300;

class Holder : public CDialog {
public:
    Holder() : CDialog(kHolderDialog) {}
    CSunSample2 view;
    std::function<void(Holder&)> on_init;
    bool focus_on_view_at_close = false;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, kView, view);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        view.MoveWindow(4, 4, kWidth, kHeight, TRUE);
        if (on_init) on_init(*this);
        return TRUE;
    }
    void OnCancel() override {
        focus_on_view_at_close = view.m_hWnd && ::GetFocus() == view.m_hWnd;
        CDialog::OnCancel();
    }
};

ui::ResourceModule& resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("sun_scene_view_test");
        ui::DialogTemplate t;
        t.id = kHolderDialog;
        t.caption = L"日照仿真";
        t.add_control(kEdit, ui::ControlKind::Edit, L"");
        t.add_control(kView, ui::ControlKind::Static, L"", SS_NOTIFY);
        t.add_control(IDCANCEL, ui::ControlKind::Button, L"关闭");
        m->add_dialog(std::move(t));
        return m;
    }();
    return *module;
}

class NavigationTest : public SessionTest {
protected:
    /// The holder dialog with the camera at eye → target, then `lines` and Cancel.
    std::pair<P, P> run(const P& eye, const P& target, const std::string& lines, bool* focus_on_view = nullptr) {
        ui::ResourceScope templates(resources());
        Holder holder;
        holder.on_init = [&](Holder& h) {
            h.view.SetEyeAndTarget(eye, target);
            h.view.UpdateView();
        };
        start(lines + "@CANCEL\n");
        holder.DoModal();
        EXPECT_EQ(reader_->failure(), "") << out_.str();
        if (focus_on_view) *focus_on_view = holder.focus_on_view_at_close;
        return {holder.view.Scene.Eye, holder.view.Scene.Target};
    }
};

TEST_F(NavigationTest, WheelDragsAndKeys) {
    const P eye(0, -50, 0), target(0, 0, 0);
    const double step = g_nWalkDistStep / 1000.0, yaw = kPi / 80;
    const double pitch = 10.0 / kHeight * kPi / 2;
    struct Case { const char* line; P eye, target; };
    const Case cases[] = {
        {"@298:wheel=120\n", {0, -40, 0}, {0, 10, 0}},
        {"@298:wheel=-480\n", {0, -60, 0}, {0, -10, 0}},   // one message, one step
        {"@298:mdrag=100,100,109,100\n", eye, target},
        {"@298:mdrag=100,100,110,100\n", {-2.5, -50, 0}, {-2.5, 0, 0}},   // the scene follows the cursor
        {"@298:mdrag=100,100,100,90\n", {0, -50, -2.5}, {0, 0, -2.5}},
        {"@298:ldrag=100,100,109,109\n", eye, target},
        // 10 pixels of 400 across: pi/80 about the up axis, the target one unit ahead.
        {"@298:ldrag=100,100,110,100\n", eye, {-std::sin(yaw), -50 + std::cos(yaw), 0}},
        {"@298:ldrag=100,100,100,110\n", eye, {0, -50 + std::cos(pitch), -std::sin(pitch)}},
        {"@298:key=Left,3\n", {-3 * step, -50, 0}, {-3 * step, 0, 0}},
        {"@298:key=Ctrl+Left,3\n", eye, {-50, -50, 0}},   // a quarter turn, once
        {"@298:key=Right\n", {step, -50, 0}, {step, 0, 0}},
        {"@298:key=Up,2\n", {0, -50 + 2 * step, 0}, {0, 2 * step, 0}},
        {"@298:key=Ctrl+Down\n", {0, -50, -step}, {0, 0, -step}},
        {"@298:key=Shift+Right\n", eye, {50 * std::sin(g_nWalkAngleStep), -50 + 50 * std::cos(g_nWalkAngleStep), 0}},
        {"@298:key=Shift+Up,30\n", eye, {0, 0, 50 * std::tan(89 * kPi / 180)}},   // stops short of straight up
        {"@298:key=A\n", eye, target},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto [e, t] = run(eye, target, c.line);
        EXPECT_TRUE(near(e, c.eye, 1e-6)) << "eye " << str(e);
        EXPECT_TRUE(near(t, c.target, 1e-6)) << "target " << str(t);
    }
    // After any turn the target is one unit ahead of the eye.
    for (const char* line : {"@298:ldrag=50,50,130,170\n", "@298:ldrag=300,200,10,20\n@298:ldrag=10,10,60,60\n"}) {
        SCOPED_TRACE(line);
        const auto [e, t] = run(P(3, 4, 5), P(30, 40, 0), line);
        EXPECT_NEAR(e.Distance(t), 1, 1e-9);
    }
}

TEST_F(NavigationTest, LookingStraightDownTurnsNothingButTheWheelMoves) {
    const P eye(0, 0, 50), target(0, 0, 0);
    auto [e, t] = run(eye, target, "@298:ldrag=100,100,200,100\n@298:ldrag=100,100,100,200\n");
    EXPECT_TRUE(near(e, eye, 1e-12));
    EXPECT_TRUE(near(t, target, 1e-12));
    std::tie(e, t) = run(eye, target, "@298:wheel=120\n");
    EXPECT_TRUE(near(e, P(0, 0, 40), 1e-9)) << str(e);
    EXPECT_TRUE(near(t, P(0, 0, -10), 1e-9)) << str(t);
}

TEST_F(NavigationTest, ArrowKeysOnTheViewKeepTheFocus) {
    const P eye(0, -50, 0), target(0, 0, 0);
    bool on_view = false;
    // A click gives the view the focus; the arrows then move the camera, never the focus.
    const auto [e, t] = run(eye, target, "@298:ldrag=5,5,6,6\n@298:key=Down\n@298:key=Right\n@298:key=Up\n", &on_view);
    EXPECT_TRUE(on_view);
    const double step = g_nWalkDistStep / 1000.0;   // down, right, up: one step to the right
    EXPECT_TRUE(near(e, P(step, -50, 0), 1e-9)) << str(e);
    EXPECT_TRUE(near(t, P(step, 0, 0), 1e-9)) << str(t);
}

// --- The dialog and its command -----------------------------------------------------------------------------

ui::ResourceModule& dialog_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("sun_scene_dlg_test");
        add_sun_scene_templates(*m);
        insolar::shell::add_place_templates(*m);
        return m;
    }();
    return *module;
}

class SunSceneDialogTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        sun_panel_test::use_test_standard();
        templates_ = std::make_unique<ui::ResourceScope>(dialog_resources());
    }
    void TearDown() override {
        if (CSunRender2::s_open) CSunRender2::s_open->DestroyWindow();
        templates_.reset();
        SessionTest::TearDown();
    }
    CSunRender2& open() {
        auto* d = new CSunRender2(nullptr);
        CSunRender2::s_open = d;
        EXPECT_TRUE(d->Create(CSunRender2::IDD, nullptr));
        d->ShowWindow(SW_SHOWNORMAL);
        return *d;
    }
    /// Panel lines one by one, as the command prompt gives them; fails the test on a refusal.
    void lines(const std::string& text) {
        start(text);
        sun_panel_test::offer_lines(*reader_);
    }
    static std::string text_of(CWnd& w) { return sun_panel_test::text_of(w); }
    int count(const std::string& what) const { return sun_panel_test::count_in(out_.str(), what); }
    std::unique_ptr<ui::ResourceScope> templates_;
};

TEST_F(SunSceneDialogTest, AFreshDialogShowsTheDay) {
    CSunRender2& d = open();
    EXPECT_EQ(text_of(d.StartEdit), "09:00");
    EXPECT_EQ(text_of(d.m_current), "11:00");
    EXPECT_EQ(text_of(d.EndEdit), "15:00");
    EXPECT_EQ(d.m_timeSlider.GetRangeMin(), 540);
    EXPECT_EQ(d.m_timeSlider.GetRangeMax(), 900);
    EXPECT_EQ(d.m_timeSlider.GetPos(), 660);
    EXPECT_EQ(d.m_heightSlider.GetRangeMax(), 100000);
    EXPECT_EQ(text_of(*d.GetDlgItem(CSunRender2::kStep)), "3");
    EXPECT_EQ(d.IsDlgButtonChecked(CSunRender2::kGround), BST_CHECKED);
    EXPECT_EQ(d.IsDlgButtonChecked(CSunRender2::kRoofs), BST_CHECKED);
    EXPECT_EQ(d.IsDlgButtonChecked(CSunRender2::kBalconies), BST_CHECKED);
    EXPECT_EQ(d.m_view.GetRender(), &d.m_view.Scene);
    EXPECT_NE(d.m_view.Scene.Context, nullptr);
    EXPECT_EQ(d.m_view.Scene.SceneFaces.GetLength(), 1) << "an empty drawing: the ground alone";
    EXPECT_LT(d.m_view.Scene.SunDirection.z, 0) << "11:00 in winter: the sun is up";
}

TEST_F(SunSceneDialogTest, BadTimesStopTheAnimationAndChangeNothing) {
    CSunRender2& d = open();
    lines("@1074=09:30\n@1093\n");   // the focus goes to a button: the end applies
    EXPECT_EQ(d.m_timeSlider.GetRangeMax(), 570);
    EXPECT_EQ(text_of(d.m_current), "09:30") << "the current time moves into the range";
    lines("@1075=09:10\n@1093\n@1094\n");
    ASSERT_TRUE(d.m_playing);
    lines("@1073=10:00\n@1093\n");
    EXPECT_EQ(count("无效的开始时间"), 1) << out_.str();
    EXPECT_FALSE(d.m_playing) << "the animation stops";
    EXPECT_EQ(d.m_timeSlider.GetRangeMin(), 540) << "the range as it was";
    EXPECT_EQ(d.m_timeSlider.GetRangeMax(), 570);
    lines("@1073=09:00\n@1075=16:00\n@1093\n");
    EXPECT_EQ(count("无效的当前时间"), 1) << out_.str();
}

TEST_F(SunSceneDialogTest, ShadowHeightUpToOneHundredKilometres) {
    CSunRender2& d = open();
    lines("@1077=100000.5\n@1093\n");
    EXPECT_EQ(count("无效的阴影高度"), 1) << out_.str();
    EXPECT_EQ(d.m_view.Scene.ShadowHeight, 0);
    lines("@1077=100000\n@1093\n");
    EXPECT_EQ(count("无效的阴影高度"), 1) << out_.str();
    EXPECT_EQ(d.m_view.Scene.ShadowHeight, 100000);
    EXPECT_EQ(d.m_heightSlider.GetPos(), 100000);
    lines("@1077=12.5\n@WAIT 200\n");   // the watcher applies it silently
    EXPECT_EQ(d.m_view.Scene.ShadowHeight, 12.5);
    EXPECT_EQ(d.m_heightSlider.GetPos(), 13);
}

TEST_F(SunSceneDialogTest, TheAnimationStopsAtTheEndTime) {
    CSunRender2& d = open();
    lines("@1075=14:58\n@1093\n@1094\n");
    ASSERT_TRUE(d.m_playing);
    const double before = d.m_view.Scene.SunDirection.x;
    lines("@WAIT 1000\n");
    EXPECT_EQ(text_of(d.m_current), "15:00");
    EXPECT_FALSE(d.m_playing);
    EXPECT_NE(d.m_view.Scene.SunDirection.x, before) << "the sun moved";
    lines("@WAIT 1000\n");
    EXPECT_EQ(text_of(d.m_current), "15:00");
}

TEST_F(SunSceneDialogTest, PlaceDatabaseCancelledKeepsTheCity) {
    if (TSunSettings::CityList.IsEmpty()) TSunSettings::CityList.AddTail(new CCity(L"北京"));
    CSunRender2& d = open();
    const int last = d.PlaceCombo.GetCount() - 1;
    ASSERT_GT(last, 0);
    CString item;
    d.PlaceCombo.GetLBText(last, item);
    lines("@1007=" + platform::win::narrow(static_cast<const wchar_t*>(item)) + "\n@CANCEL\n");
    EXPECT_EQ(text_of(d.PlaceCombo), "北京");
    EXPECT_EQ(TSunSettings::CurCity, CString(L"北京"));
}

TEST_F(SunSceneDialogTest, ATermSetsTheDateInTheAnalysisYear) {
    CSunRender2& d = open();
    TSunSettings::AnaDate = TSunDate(2031, 3, 1);
    lines("@1009=夏至\n");
    EXPECT_EQ(TSunSettings::AnaDate.Year, 2031);
    EXPECT_EQ(TSunSettings::AnaDate.Month, 6);
    SYSTEMTIME st{};
    d.DatePicker.GetTime(&st);
    EXPECT_EQ(st.wYear, 2031);
    EXPECT_EQ(st.wMonth, 6);
    EXPECT_EQ(st.wDay, TSunSettings::AnaDate.Day);
}

TEST_F(SunSceneDialogTest, EnterKeepsTheDialogAndEscapeClosesIt) {
    for (const char* control : {"1075", "1077", "298"}) {
        SCOPED_TRACE(control);
        open();
        lines(std::string("@") + control + ":key=Enter\n");
        ASSERT_NE(CSunRender2::s_open, nullptr);
        lines(std::string("@") + control + ":key=Escape\n");
        EXPECT_EQ(CSunRender2::s_open, nullptr);
    }
}

TEST_F(SunSceneDialogTest, TheCommandPlacesTheEyeAtEyeHeightInMetres) {
    struct Case { const char* unit; const char* points; };
    for (const Case c : {Case{"mm", "10000,5000,0\n20000,5000,0\n"}, Case{"m", "10,5,0\n20,5,0\n"}}) {
        SCOPED_TRACE(c.unit);
        if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ezdxf";
        use_site(c.unit);
        start(c.points);
        TSunScene();
        ASSERT_NE(CSunRender2::s_open, nullptr) << out_.str();
        CSunRender2& d = *CSunRender2::s_open;
        EXPECT_TRUE(near(d.m_view.Scene.Eye, P(10, 5, 1.8), 1e-9)) << str(d.m_view.Scene.Eye);
        EXPECT_TRUE(near(d.m_view.Scene.Target, P(20, 5, 0), 1e-9)) << str(d.m_view.Scene.Target);
        // A second call only focuses the open dialog: it asks nothing.
        start("");
        const std::size_t before = out_.str().size();
        TSunScene();
        EXPECT_EQ(CSunRender2::s_open, &d);
        EXPECT_EQ(out_.str().find("初始观察位置", before), std::string::npos) << out_.str();
        d.DestroyWindow();
        EXPECT_EQ(CSunRender2::s_open, nullptr);
    }
    // A cancelled prompt opens nothing.
    start("\n");
    TSunScene();
    EXPECT_EQ(CSunRender2::s_open, nullptr);
}

// Glass that is no straight wall: a slab building moved to the curtain-wall layer (as
// MakeCurtainWallFromModel leaves it) and an arc curtain wall, beside a building (data/sun_scene_site.py
// "glass"). Both stand in the scene as glass: their upright faces add up to the slab's four sides
// and to the arc's chords (of SunDivPrec, 50 mm), and a frame at noon shows them as it shows a
// straight glass face, unlike the building.
TEST_F(SunSceneDialogTest, SlabAndArcCurtainWallsAreGlass) {
    if (std::system("/usr/bin/python3 -c 'import ezdxf, PIL' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ezdxf or Pillow";
    VskSubExport::RegisterEntityClasses();   // the walls, as the plug-in registers them
    use_site("mm", "glass");
    TSunSettings::AnaDate = TSunDate(2026, 12, 22);
    CSunRender2& d = open();
    double slab = 0, arc = 0, face = 0, other = 0;
    TRenderFaceList& glass = d.m_view.Scene.CurtainWallFaces;
    for (int i = 0; i < glass.GetLength(); ++i) {
        const QVGePFace3D& f = glass.GetAt(i)->Polygon();
        if (std::fabs(glass.GetAt(i)->Normal().z) > 1e-9) continue;   // the slab's top and bottom
        const P c = centroid(f);
        const bool on_arc = std::fabs(std::hypot(c.x, c.y - 30) - 10) < 0.01;
        (on_arc ? arc : c.x > 9 ? slab : c.y < -9 ? face : other) += area(f);
    }
    EXPECT_NEAR(slab, 2 * (20 + 10) * 20.0, 1e-6) << "the slab's four sides, 20 m high";
    const int chords = static_cast<int>(std::ceil(kPi * 10000 / 50));
    EXPECT_NEAR(arc, chords * 2 * 10 * std::sin(kPi / 2 / chords) * 20, 1e-3) << "the arc's chords, 20 m high";
    EXPECT_NEAR(face, 10 * 4.0, 1e-6) << "the straight glass face";
    EXPECT_EQ(other, 0) << "the building is no glass";

    d.m_view.SetEyeAndTarget(P(0, -90, 12), P(0, 20, 8));
    d.m_view.UpdateView();
    const fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-sun-scene" / std::to_string(::getpid());
    fs::create_directories(dir);
    const fs::path png = dir / "sun_scene_glass.png";
    lines("@1075=12:00\n@1093\n@298:snapshot=" + png.string() + "\n");
    ASSERT_TRUE(fs::exists(png));
    double projection[16], modelview[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The middle of the building's south side, of the slab's, of the arc's southmost part and of
    // the straight glass face.
    const P spots[] = {{-20, -0.01, 10}, {20, -0.01, 10}, {0, 19.99, 10}, {0, -10.01, 2}};
    std::string points;
    for (const P& p : spots) {
        double wx = 0, wy = 0, wz = 0;
        gluProject(p.x, p.y, p.z, modelview, projection, viewport, &wx, &wy, &wz);
        points += std::to_string(static_cast<int>(wx)) + "," + std::to_string(viewport[3] - 1 - static_cast<int>(wy)) + ";";
    }
    const auto read = platform::run_command(
        "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\na = Image.open(sys.argv[1]).convert('RGB')\n"
        "for p in sys.argv[2].strip(';').split(';'):\n    x, y = map(int, p.split(','))\n    print(*a.getpixel((x, y)))\" '" +
        png.string() + "' '" + points + "' 2>&1");
    ASSERT_EQ(read.status, 0) << read.output;
    std::istringstream in(read.output);
    int rgb[4][3] = {};
    for (auto& c : rgb) ASSERT_TRUE(in >> c[0] >> c[1] >> c[2]) << read.output;
    auto apart = [](const int* a, const int* b) { return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]); };
    const int *building = rgb[0], *straight = rgb[3];
    ASSERT_GT(apart(straight, building), 90) << "the fixture: glass and building apart: " << read.output;
    for (int k : {1, 2}) {
        SCOPED_TRACE(k == 1 ? "slab" : "arc");
        EXPECT_GT(apart(rgb[k], building), 90) << read.output;
        EXPECT_LT(apart(rgb[k], straight), 30) << read.output;
    }
}

/// The ground shadow of the 20 x 20 m, 60 m tower at the origin in light travelling along `sun`:
/// whether the ground point p lies in it (the hull of the foot and the top's projection).
bool in_tower_shadow(const AcGeVector3d& sun, double x, double y) {
    const double ox = -60 * sun.x / sun.z, oy = -60 * sun.y / sun.z;   // where the top lands
    // Sweep the square along the offset: p is inside when some t in [0, 1] puts p - t·o in the foot.
    for (int i = 0; i <= 1000; ++i) {
        const double t = i / 1000.0, px = x - t * ox, py = y - t * oy;
        if (std::fabs(px) <= 10 && std::fabs(py) <= 10) return true;
    }
    return false;
}

TEST_F(SunSceneDialogTest, FramesAtNineAndThreeDifferWhereTheShadowsDo) {
    if (std::system("/usr/bin/python3 -c 'import ezdxf, PIL' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ezdxf or Pillow";
    use_site("mm", "tower");
    TSunSettings::AnaDate = TSunDate(2026, 6, 21);
    CSunRender2& d = open();
    d.m_view.SetEyeAndTarget(P(0, -140, 160), P(0, 0, 0));
    d.m_view.UpdateView();
    const fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-sun-scene" / std::to_string(::getpid());
    fs::create_directories(dir);
    struct Frame { std::string time; AcGeVector3d sun; fs::path png; double projection[16], modelview[16]; GLint viewport[4]; };
    Frame frames[2] = {{"09:00", {}, dir / "sun_scene_0900.png", {}, {}, {}}, {"15:00", {}, dir / "sun_scene_1500.png", {}, {}, {}}};
    for (Frame& f : frames) {
        lines("@1075=" + f.time + "\n@1093\n@298:snapshot=" + f.png.string() + "\n");
        f.sun = d.m_view.Scene.SunDirection;
        ASSERT_LT(f.sun.z, -0.3) << f.time << ": the sun stands well up";
        glGetDoublev(GL_PROJECTION_MATRIX, f.projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, f.modelview);
        glGetIntegerv(GL_VIEWPORT, f.viewport);
        ASSERT_TRUE(fs::exists(f.png));
    }
    // The two suns stand on either side of south: the shadows fall north-west and north-east.
    EXPECT_LT(frames[0].sun.x, -0.1);
    EXPECT_GT(frames[1].sun.x, 0.1);
    // Ground points on a grid, kept 4 m from every shadow edge and off the tower's foot and walls.
    struct Sample { double x, y; bool shaded[2]; int px, row; };
    std::vector<Sample> samples;
    for (double x = -60; x <= 60; x += 5)
        for (double y = -30; y <= 80; y += 5) {
            if (std::fabs(x) <= 14 && std::fabs(y) <= 14) continue;
            if (y > 10 && std::fabs(x) < 14) continue;   // behind the tower, seen from the south
            Sample s{x, y, {}, 0, 0};
            bool clear = true;
            for (int k = 0; k < 2; ++k) {
                s.shaded[k] = in_tower_shadow(frames[k].sun, x, y);
                for (double dx : {-4.0, 0.0, 4.0})
                    for (double dy : {-4.0, 0.0, 4.0})
                        clear = clear && in_tower_shadow(frames[k].sun, x + dx, y + dy) == s.shaded[k];
            }
            if (!clear) continue;
            double wx = 0, wy = 0, wz = 0;
            gluProject(x, y, 0, frames[0].modelview, frames[0].projection, frames[0].viewport, &wx, &wy, &wz);
            s.px = static_cast<int>(wx);
            s.row = frames[0].viewport[3] - 1 - static_cast<int>(wy);
            if (s.px < 4 || s.row < 4 || s.px > frames[0].viewport[2] - 5 || s.row > frames[0].viewport[3] - 5) continue;
            samples.push_back(s);
        }
    std::string points;
    for (const Sample& s : samples) points += std::to_string(s.px) + "," + std::to_string(s.row) + ";";
    const auto read = platform::run_command(
        "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\na = Image.open(sys.argv[1]).convert('RGB')\n"
        "b = Image.open(sys.argv[2]).convert('RGB')\nfor p in sys.argv[3].strip(';').split(';'):\n"
        "    x, y = map(int, p.split(','))\n    print(sum(a.getpixel((x, y))), sum(b.getpixel((x, y))))\" '" +
        frames[0].png.string() + "' '" + frames[1].png.string() + "' '" + points + "' 2>&1");
    ASSERT_EQ(read.status, 0) << read.output;
    std::istringstream in(read.output);
    int both = 0, neither = 0, nine = 0, three = 0;
    for (const Sample& s : samples) {
        int a = 0, b = 0;
        ASSERT_TRUE(in >> a >> b) << read.output;
        SCOPED_TRACE(testing::Message() << "ground (" << s.x << ", " << s.y << ")");
        if (s.shaded[0] == s.shaded[1]) {
            EXPECT_NEAR(a, b, 30) << "the frames agree where both shade or both light";
            (s.shaded[0] ? both : neither)++;
        } else if (s.shaded[0]) {
            EXPECT_LT(a + 30, b) << "shaded at 09:00 only";
            ++nine;
        } else {
            EXPECT_LT(b + 30, a) << "shaded at 15:00 only";
            ++three;
        }
    }
    EXPECT_GT(neither, 5);
    EXPECT_GT(nine, 3);
    EXPECT_GT(three, 3);
}

}  // namespace
