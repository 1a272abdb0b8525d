// Frames per second of the sun scene on a generated district of box buildings (four walls, some
// of them glass on the north, where the sun falls, and two roof triangles each on a jittered 25 m grid; canopy triangles for the
// rest), drawn offscreen at 400 x 300: the sun scene's whole frame, a plain frame of the same faces
// without the stencil passes, and the 3D simulation view's ground-shadow frame of the same boxes.
// Then the scene built from a drawing of slab buildings, against the model collection alone, at
// four sizes with the exponent of BuildScene's growth; then the same with half of them glass.
#include "bench_args.h"
#include "insolar/reflection/sun_render.h"
#include "insolar/reflection/sun_sample2.h"
#include "insolar/simulation/sun_sample.h"

#include "insolar/shell/sun_config.h"
#include "nexcore/drawing.h"
#include "platform/gl/wgl.h"
#include "nexcore/model_export.h"
#include "nexcore/object_ptr.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 400, kHeight = 300;
constexpr double kFrameBudget = 3.0;   // seconds of frames per measurement

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double frames_per_second(const std::function<void()>& draw) {
    int frames = 0;
    const auto start = Clock::now();
    do {
        draw();
        ++frames;
    } while (seconds_since(start) < kFrameBudget && frames < 500);
    return frames / seconds_since(start);
}

/// One box of the district: x, y, width, depth, height.
struct Box {
    double x, y, w, d, h;
};

/// The district of `faces` faces: one ground face, boxes of six faces, canopy triangles for the
/// rest; seeded, so both renderers get the same.
struct District {
    std::vector<Box> boxes;
    std::vector<std::array<TADSGePoint3d, 3>> canopies;
    double span = 0;
};

District make_district(int faces) {
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> size(6, 20), height(6, 90), jitter(-5, 5);
    District d;
    const int boxes = std::max(1, (faces - 1) / 6);
    const int side = static_cast<int>(std::ceil(std::sqrt(boxes)));
    for (int b = 0; b < boxes; ++b)
        d.boxes.push_back({(b % side) * 25 + jitter(rng), (b / side) * 25 + jitter(rng), size(rng), size(rng), height(rng)});
    for (int c = 1 + 6 * boxes; c < faces; ++c) {
        const double x = jitter(rng) * 20, y = jitter(rng) * 20, z = 3 + std::fabs(jitter(rng));
        d.canopies.push_back({TADSGePoint3d(x, y, z), TADSGePoint3d(x + 4, y, z), TADSGePoint3d(x, y + 3, z)});
    }
    d.span = side * 25.0;
    return d;
}

TRenderFace* face(const wchar_t* layer, std::initializer_list<TADSGePoint3d> corners) {
    QVGePFace3D p;
    for (const TADSGePoint3d& c : corners) p.AppendVertex(c);
    auto* f = new TRenderFace(p);
    f->SetLayerName(layer);
    return f;
}

/// The district as the sun scene's tree: every fourth building has a north facade of glass.
void fill_scene(const District& d, TSunRender& scene) {
    auto* node = new TRenderEntity();
    const double s = d.span;
    node->AddChild(face(kSceneGround, {{-s, -s, 0}, {2 * s, -s, 0}, {2 * s, 2 * s, 0}, {-s, 2 * s, 0}}));
    for (std::size_t i = 0; i < d.boxes.size(); ++i) {
        const Box& b = d.boxes[i];
        const double x0 = b.x, y0 = b.y, x1 = b.x + b.w, y1 = b.y + b.d, h = b.h;
        node->AddChild(face(kSceneWalls, {{x0, y0, 0}, {x1, y0, 0}, {x1, y0, h}, {x0, y0, h}}));
        node->AddChild(face(kSceneWalls, {{x1, y0, 0}, {x1, y1, 0}, {x1, y1, h}, {x1, y0, h}}));
        node->AddChild(face(i % 4 == 0 ? kSceneCurtainWalls : kSceneWalls, {{x1, y1, 0}, {x0, y1, 0}, {x0, y1, h}, {x1, y1, h}}));
        node->AddChild(face(kSceneWalls, {{x0, y1, 0}, {x0, y0, 0}, {x0, y0, h}, {x0, y1, h}}));
        node->AddChild(face(kSceneRoofs, {{x0, y0, h}, {x1, y0, h}, {x1, y1, h}}));
        node->AddChild(face(kSceneRoofs, {{x0, y0, h}, {x1, y1, h}, {x0, y1, h}}));
    }
    for (const auto& c : d.canopies) node->AddChild(face(kSceneBalconies, {c[0], c[1], c[2]}));
    scene.AddChild(node);
}

const AcGeVector3d kSun = AcGeVector3d(-0.4, -0.6, -0.7).normal();

/// The sun scene's frames: whole and plain.
void sun_scene(const District& d, const char* png, double& whole, double& plain, int& faces) {
    CWnd wnd;
    if (!wnd.CreateEx(0, L"SunScene", L"", WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0)) return;
    ui::pump_messages();
    CClientDC dc(&wnd);
    TSunRender scene;
    fill_scene(d, scene);
    scene.SunDirection = kSun;
    const double s = d.span;
    scene.Eye = TADSGePoint3d(-0.4 * s, -0.6 * s, 0.9 * s);
    scene.Target = TADSGePoint3d(0.5 * s, 0.5 * s, 0);
    if (!scene.CreateContext(dc.GetSafeHdc())) return;
    scene.SetCamera(0, 0, kWidth, kHeight);
    scene.CreateLayers();
    scene.CollectCurtainWallFaces();
    scene.CollectWindowFaces();
    scene.CollectSceneFaces();
    faces = scene.SceneFaces.GetLength() + scene.WindowFaces.GetLength();
    whole = frames_per_second([&] {
        scene.Render();
        SwapBuffers(dc.GetSafeHdc());
    });
    plain = frames_per_second([&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        scene.SetLights();
        for (TRenderFace* const* p = scene.SceneFaces.GetFirst(); p; p = scene.SceneFaces.GetNext(p)) {
            TRenderFace& f = **p;
            if (TRenderLayer* layer = scene.FindLayer(f.GetOwnLayerName())) layer->Apply();
            f.Draw(scene);
        }
        glFlush();
        SwapBuffers(dc.GetSafeHdc());
    });
    if (png) {
        scene.Render();
        SwapBuffers(dc.GetSafeHdc());
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap shot;
        shot.CreateCompatibleBitmap(&dc, kWidth, kHeight);
        CBitmap* old = memory.SelectObject(&shot);
        memory.BitBlt(0, 0, kWidth, kHeight, &dc, 0, 0, SRCCOPY);
        memory.SelectObject(old);
        if (!ui::gdi::write_png(shot, png)) std::printf("cannot write %s\n", png);
    }
    scene.ReleaseContext();
    wnd.DestroyWindow();
}

constexpr UINT kViewDialog = 9502;
constexpr int kViewControl = 298;

/// A dialog holding the simulation view on its control 298, as the simulation dialog does.
class ViewHolder : public CDialog {
public:
    ViewHolder() : CDialog(kViewDialog) {}
    CSunSample view;

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, kViewControl, view); }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        view.MoveWindow(0, 0, kWidth, kHeight, TRUE);
        return TRUE;
    }
};

ui::ResourceModule& view_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("bench_sun_scene");
        ui::DialogTemplate t;
        t.id = kViewDialog;
        t.caption = L"日照仿真";
        t.add_control(kViewControl, ui::ControlKind::Static, L"", SS_NOTIFY);
        m->add_dialog(std::move(t));
        return m;
    }();
    return *module;
}

/// The 3D simulation view's ground-shadow frame of the same boxes; 0 without a context.
double simulation(const District& d) {
    ui::ResourceScope resources(view_resources());
    ViewHolder holder;
    if (!holder.Create(kViewDialog) || !holder.view.HasContext()) return 0;
    CSunSample& view = holder.view;
    view.m_slabs.Reset();
    view.m_slabCaps.Reset();
    view.m_roofFaces.Reset();
    for (const Box& b : d.boxes) {
        const double x0 = b.x, y0 = b.y, x1 = b.x + b.w, y1 = b.y + b.d, h = b.h;
        view.m_slabs.Append(new TDbSlab({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, 0, h));
        view.m_slabCaps.Append(new QVGeTriangle({x0, y0, h}, {x1, y0, h}, {x1, y1, h}));
        view.m_slabCaps.Append(new QVGeTriangle({x0, y0, h}, {x1, y1, h}, {x0, y1, h}));
    }
    for (const auto& c : d.canopies) view.m_roofFaces.Append(new QVGe3DFace(c[0], c[1], c[2], c[0]));
    const double s = d.span;
    view.m_groundFace = QVGe3DFace({-s, -s, 0}, {2 * s, -s, 0}, {2 * s, 2 * s, 0}, {-s, 2 * s, 0});
    view.BuildScene();
    view.m_extMin = TADSGePoint3d(-s / 3, -s / 3, 0);
    view.m_extMax = TADSGePoint3d(s, s, 90);
    view.FitView();
    TADSGePoint3d sun(kSun.x, kSun.y, kSun.z);
    view.SetSunVector(sun);
    view.SetAllShadows(false);
    CClientDC dc(&view);
    const double fps = frames_per_second([&] {
        view.Render();
        SwapBuffers(dc.GetSafeHdc());
    });
    holder.DestroyWindow();
    return fps;
}

/// A drawing of `count` slab buildings in millimetres: closed 4-sided polylines with thickness on
/// the building layer (with `glass`, every second one on the curtain-wall layer), on a jittered
/// 25 m grid; the working drawing while it lives.
std::unique_ptr<AcDbDatabase> drawing_district(int count, bool glass = false) {
    auto db = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
    AcDbLayerTable* layers = nullptr;
    if (db->getLayerTable(layers, AcDb::kForWrite) == Acad::eOk) {
        for (const wchar_t* name : {LAY_SUN_BUILD, LAY_CURTWALL}) {
            auto* layer = new AcDbLayerTableRecord();
            layer->setName(name);
            layers->add(layer);
            layer->close();
        }
        layers->close();
    }
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> size(6000, 20000), height(6000, 90000), jitter(-5000, 5000);
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return db;
    for (int b = 0; b < count; ++b) {
        const double x = (b % side) * 25000 + jitter(rng), y = (b / side) * 25000 + jitter(rng);
        const double w = size(rng), d = size(rng);
        auto* pl = new AcDbPolyline();
        pl->addVertexAt(0, AcGePoint2d(x, y));
        pl->addVertexAt(1, AcGePoint2d(x + w, y));
        pl->addVertexAt(2, AcGePoint2d(x + w, y + d));
        pl->addVertexAt(3, AcGePoint2d(x, y + d));
        pl->setClosed(true);
        pl->setThickness(height(rng));
        pl->setLayer(glass && b % 2 == 1 ? LAY_CURTWALL : LAY_SUN_BUILD);
        ms->appendAcDbEntity(pl);
        pl->close();
    }
    ms->close();
    return db;
}

/// BuildScene of the drawing district against the model collection alone on the same entities:
/// entities per second of each; gives BuildScene's seconds.
double build_scene_rate(int count, bool glass = false) {
    auto db = drawing_district(count, glass);
    CSunSample2 view;
    const auto start = Clock::now();
    view.BuildScene();
    const double build = seconds_since(start);
    const int nodes = view.Scene.Children.GetLength() - 1;   // less the ground

    AcDbBlockTableRecord* ms = nullptr;
    std::vector<AcDbObjectId> ids;
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) == Acad::eOk) {
        ids = ms->host_entities();
        ms->close();
    }
    const auto model_start = Clock::now();
    long faces = 0;
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
        TMasterProperties props;
        AcDbVoidPtrArray parts;
        faces += VskExport2::InitModel(props, e, nullptr, parts);
        VskExport::ReleaseEntSet(parts);
        e->close();
    }
    const double model = seconds_since(model_start);
    std::printf("%s %5d  BuildScene %.3f s (%.0f entities/s, %d nodes, %d scene faces)  InitModel alone %.3f s "
                "(%.0f entities/s, %ld faces)\n",
                glass ? "half glass" : "buildings", count, build, count / build, nodes, view.Scene.SceneFaces.GetLength(), model, ids.size() / model, faces);
    std::printf("%s %5d  BuildScene takes %.2f times the model collection's time\n", glass ? "half glass" : "buildings",
                count, build / model);
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    return build;
}

/// The exponent b of time = a * buildings^b, fitted by least squares on the logarithms.
double growth_exponent(const std::vector<int>& counts, const std::vector<double>& seconds) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = static_cast<double>(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double x = std::log(counts[i]), y = std::log(seconds[i]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {1000, 5000};
    int buildings = 0;   // 0: four sizes and the growth of BuildScene's time
    const char* png = nullptr;
    int faces = 0;
    if (!bench::read_view_options(argc, argv, png, {{"--faces", &faces, 7}, {"--buildings", &buildings, 1}},
                                  "usage: bench_sun_scene [--faces N] [--buildings N] [--png FILE]"))
        return 2;
    if (faces) sizes = {faces};
    bench::print_load();
    VskSubExport::RegisterClassId();
    auto db = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
    std::istringstream in("\n");   // the simulation view's model pick: every model of the empty drawing
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "bench.scr", &out);
    ui::ReaderScope scope(reader);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const District d = make_district(sizes[i]);
        double whole = 0, plain = 0;
        int faces = 0;
        sun_scene(d, i == 0 ? png : nullptr, whole, plain, faces);
        if (faces == 0) {
            std::printf("faces %6d  no rendering context: frames not measured\n", sizes[i]);
            continue;
        }
        const double sim = simulation(d);
        std::printf("faces %6d  %dx%d frames per second: sun scene %.1f  plain %.1f (scene %.2f of plain)  "
                    "simulation ground shadows %.1f (scene %.2f of it)\n",
                    faces, kWidth, kHeight, whole, plain, whole / plain, sim, sim > 0 ? whole / sim : 0.0);
    }
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    if (buildings > 0) {
        build_scene_rate(buildings);
        return 0;
    }
    // Four sizes: BuildScene's time should grow linearly with the buildings (exponent near 1).
    const std::vector<int> counts = {500, 1000, 2000, 4000};
    std::vector<double> seconds;
    for (int count : counts) seconds.push_back(build_scene_rate(count));
    std::printf("BuildScene time grows with buildings^%.2f (%d to %d buildings)\n", growth_exponent(counts, seconds),
                counts.front(), counts.back());
    // Half of them curtain walls, which the scene adds after the models, each once.
    seconds.clear();
    for (int count : counts) seconds.push_back(build_scene_rate(count, /*glass=*/true));
    std::printf("BuildScene time with half the buildings glass grows with buildings^%.2f\n",
                growth_exponent(counts, seconds));
    bench::print_load();
    return 0;
}
