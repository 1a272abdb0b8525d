// The face-pair matrix of the 3D simulation: the scene of a generated district of box buildings
// (slab walls and top triangles, some overlapping so that walls cross) is built, and the matrix is
// filled one receiving face at a time as the progress dialog fills it. The reference is the plain
// loop of the pair relation over every ordered pair; any entry that differs from its decision
// fails the run. Then the view, on a dialog's control, renders the district: frames per second
// in the ground-shadow and the all-shadows mode against a plain frame of the same faces without
// shadow passes; --png FILE writes one all-shadows frame of the first size.
#include "bench_args.h"
#include "insolar/simulation/sun_sample.h"

#include "insolar/shell/sun_config.h"
#include "nexcore/drawing.h"
#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"

#include <GL/gl.h>

#include <memory>
#include <sstream>
#include <string>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Fills the view's model lists with `faces` faces: the ground, boxes of four walls and two top
/// triangles on a jittered 25 m grid (neighbours may overlap), and canopy triangles for the rest;
/// seeded.
void make_district(CSunSample& view, int faces) {
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> size(6, 20), height(6, 90), jitter(-5, 5);
    const int boxes = std::max(1, (faces - 1) / 6);
    const int side = static_cast<int>(std::ceil(std::sqrt(boxes)));
    view.m_slabs.Reset();
    view.m_slabCaps.Reset();
    view.m_roofFaces.Reset();
    for (int b = 0; b < boxes; ++b) {
        const double x = (b % side) * 25 + jitter(rng), y = (b / side) * 25 + jitter(rng);
        const double w = size(rng), d = size(rng), h = height(rng);
        view.m_slabs.Append(new TDbSlab({{x, y, 0}, {x + w, y, 0}, {x + w, y + d, 0}, {x, y + d, 0}}, 0, h));
        view.m_slabCaps.Append(new QVGeTriangle({x, y, h}, {x + w, y, h}, {x + w, y + d, h}));
        view.m_slabCaps.Append(new QVGeTriangle({x, y, h}, {x + w, y + d, h}, {x, y + d, h}));
    }
    for (int c = 1 + 6 * boxes; c < faces; ++c) {
        const double x = jitter(rng) * 20, y = jitter(rng) * 20, z = 3 + std::fabs(jitter(rng));
        view.m_roofFaces.Append(new QVGe3DFace({x, y, z}, {x + 4, y, z}, {x, y + 3, z}, {x, y, z}));
    }
    const double span = side * 25.0;
    view.m_groundFace = QVGe3DFace({-span, -span, 0}, {2 * span, -span, 0}, {2 * span, 2 * span, 0}, {-span, 2 * span, 0});
}

constexpr UINT kViewDialog = 9501;
constexpr int kViewControl = 298, kFrameWidth = 640, kFrameHeight = 480;
constexpr double kFrameBudget = 3.0;   // seconds of frames per mode

/// A dialog holding the view on its control 298, as the simulation dialog does.
class ViewHolder : public CDialog {
public:
    ViewHolder() : CDialog(kViewDialog) {}
    CSunSample view;

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, kViewControl, view); }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        view.MoveWindow(0, 0, kFrameWidth, kFrameHeight, TRUE);
        return TRUE;
    }
};

ui::ResourceModule& view_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("bench_insolar_simulation");
        ui::DialogTemplate t;
        t.id = kViewDialog;
        t.caption = L"日照仿真";
        t.add_control(kViewControl, ui::ControlKind::Static, L"", SS_NOTIFY);
        m->add_dialog(std::move(t));
        return m;
    }();
    return *module;
}

/// Frames per second of `draw` (one frame, swapped into the window) over the time budget.
template <class Draw>
double frames_per_second(Draw draw) {
    int frames = 0;
    const auto start = Clock::now();
    do {
        draw();
        ++frames;
    } while (seconds_since(start) < kFrameBudget && frames < 500);
    return frames / seconds_since(start);
}

/// The frames of one district: plain, ground shadows, all shadows.
void render(int faces, const char* png) {
    auto db = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
    std::istringstream in("\n");   // the model pick: every model of the (empty) drawing
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "bench.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(view_resources());
    ViewHolder holder;
    if (!holder.Create(kViewDialog) || !holder.view.HasContext()) {
        std::printf("faces %6d  no rendering context: frames not measured\n", faces);
        return;
    }
    CSunSample& view = holder.view;
    make_district(view, faces);
    view.BuildScene();
    view.m_extMin = view.m_groundFace.GetVertex(0);
    view.m_extMax = view.m_groundFace.GetVertex(2);
    view.m_extMax.z = 90;
    view.m_extMin.x /= 3, view.m_extMin.y /= 3, view.m_extMax.x /= 2, view.m_extMax.y /= 2;
    view.FitView();
    TADSGePoint3d sun(-0.4, 0.6, -0.7);
    view.SetSunVector(sun);
    CClientDC dc(&view);
    const int n = view.m_faceCount;
    const double plain = frames_per_second([&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        view.SetupLights(false);
        for (int i = 0; i < n; ++i) view.m_faces[i].Draw(view.m_materials);
        SwapBuffers(dc.GetSafeHdc());
    });
    auto frame = [&] {
        view.Render();
        SwapBuffers(dc.GetSafeHdc());
    };
    view.SetAllShadows(false);
    const double ground = frames_per_second(frame);
    TSunConfig::SimMaxFaces = std::max(TSunConfig::SimMaxFaces, n);
    view.CheckFaceLimit();
    for (int i = 0; i < n; ++i) view.ComputeFacePairRow(i);
    view.SetAllShadows(true);
    const double all = frames_per_second(frame);
    std::printf("faces %6d  %dx%d frames per second: plain %.1f  ground shadows %.1f (%.2f of plain)  all shadows %.2f "
                "(%.3f of plain)\n",
                n, kFrameWidth, kFrameHeight, plain, ground, ground / plain, all, all / plain);
    if (png) {
        view.InvalidateRect(nullptr, TRUE);
        ui::pump_messages();
        CBitmap shot;
        ui::window_snapshot(view, shot);
        if (!ui::gdi::write_png(shot, png)) std::printf("cannot write %s\n", png);
    }
    holder.DestroyWindow();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

/// One run at `faces`; false when the matrix differs from the reference.
bool run(int faces) {
    CSunSample view;
    TSunConfig::SimMaxFaces = faces * 2 + 100;
    const auto build_start = Clock::now();
    make_district(view, faces);
    view.BuildScene();
    const double build_s = seconds_since(build_start);
    const int n = view.m_faceCount;
    if (!view.CheckFaceLimit()) {
        std::printf("faces %d: the matrix could not be made\n", n);
        return false;
    }

    const auto matrix_start = Clock::now();
    for (int i = 0; i < n; ++i) view.ComputeFacePairRow(i);
    const double matrix_s = seconds_since(matrix_start);

    // The reference: the relation of every ordered pair, the ground never shading.
    std::vector<unsigned char> reference(static_cast<std::size_t>(n) * n, 0);
    const auto reference_start = Clock::now();
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (i != j) reference[static_cast<std::size_t>(j) * n + i] = FacePairRelation(view.m_faces[j], view.m_faces[i]) == kPairCanShade;
    const double reference_s = seconds_since(reference_start);

    long long differences = 0, yes = 0, pieces = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const unsigned char e = view.PairEntry(j, i);
            yes += e == 1;
            if (e != reference[static_cast<std::size_t>(j) * n + i]) {
                if (differences < 5) std::printf("  entry (%d, %d) is %d, the relation decides %d\n", j, i, e, reference[static_cast<std::size_t>(j) * n + i]);
                ++differences;
            }
        }
    for (int i = 0; i < n; ++i)
        if (!view.m_cutPieces.IsNullAt(i)) pieces += view.m_cutPieces.GetRow(i)->GetLength();
    const double bytes = static_cast<double>(n) * n;
    std::printf("faces %6d  scene %.3f s  matrix %.3f s  reference %.3f s  ratio %.2f  matrix bytes %.0f (%.1f MB)  "
                "shading pairs %lld  pieces %lld  differences %lld\n",
                n, build_s, matrix_s, reference_s, reference_s > 0 ? matrix_s / reference_s : 0.0, bytes, bytes / 1e6, yes,
                pieces, differences);
    return differences == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {1000, 5000};
    const char* png = nullptr;
    int faces = 0;
    if (!bench::read_view_options(argc, argv, png, {{"--faces", &faces, 2}},
                                  "usage: bench_insolar_simulation [--faces N] [--png FILE]"))
        return 2;
    if (faces) sizes = {faces};
    bool ok = true;
    for (int n : sizes) ok = run(n) && ok;
    VskSubExport::RegisterClassId();
    for (std::size_t i = 0; i < sizes.size(); ++i) render(sizes[i], i == 0 ? png : nullptr);
    return ok ? 0 : 1;
}
