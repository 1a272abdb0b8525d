// Plotting sun cutters: 100 cutters with every contour level, 20 of them overlapping with their
// contours merged, against the plot of the same drawing's plain copy (the cutters exploded into
// lines and texts). The ratio says how much the cutters' recomputation on each draw costs.
//   bench_insolar_cutter [benchmark options]
#include "insolar/model/sun_cutter.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/drawing.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dxf.h"
#include "platform/host/plot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Builds a drawing of sun cutters and its plain copy, then plots both. build() must run first: it
// makes one standard current, registers the entity classes, fills g_cutters and derives g_plain by
// writing g_cutters as plain DXF text and reading it back, so both hold the same drawing. The
// benchmark bodies and seconds_of plot into one PNG in g_dir, overwritten on each run. main can
// resize the drawing from BENCH_CUTTERS before build() and prints a cutters-to-plain ratio after
// the registered benchmarks.
constexpr double kPi = 3.14159265358979323846;
// Not const, so main can set them from BENCH_CUTTERS before build(); the overlapping count stays a
// fifth of the cutters, as 20 of 100.
int kCutters = 100, kOverlapping = 20;

std::unique_ptr<AcDbDatabase> g_cutters, g_plain;
std::filesystem::path g_dir;

void build() {
    while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
    TSunStdSet standard;
    AddSunStd(&standard);
    TSunSettings::CurStdIndex = 0;
    VskSubExport::RegisterEntityClasses();
    if (!RegisterSunCutterClass(1)) std::abort();
    g_cutters = std::make_unique<AcDbDatabase>();
    // The working database is set before any cutter is added and stays set until main clears it at
    // the end.
    acdbHostApplicationServices()->setWorkingDatabase(g_cutters.get());
    for (int i = 0; i < kCutters; ++i) {
        // The first 20 stand 3 m apart on one row and overlap; the others 400 m apart on a grid.
        const bool overlapping = i < kOverlapping;
        // For i = 25: x = (25 % 10) * 400000 = 2,000,000 and y = (25 / 10) * 400000 = 800,000, so
        // that cutter stands at 2000 m, 800 m.
        const double x = overlapping ? i * 3000.0 : (i % 10) * 400000.0, y = overlapping ? 0 : (i / 10) * 400000.0;
        auto* c = new TDbSunCutter();
        c->SetSunParams(L"大寒", 1, 20, L"北京", 116.3, 39.95, -20.2, -0.18);
        QVGePoly2D line(0);
        line.AppendNode(TADSGePoint3d(x, y, 0));
        // The analysis line runs 12 m from the cutter's origin at 0.1 rad from the x axis.
        line.AppendNode(TADSGePoint3d(x + 12000 * std::cos(0.1), y + 12000 * std::sin(0.1), 0));
        c->SetAnalysisLine(line);
        c->SetTimeRange(480, 960);
        c->SetShowAllContours(true);
        // Only the overlapping cutters merge their contours.
        c->SetMergeContours(overlapping);
        if (VskExport::AddToModelSpace(c, 1, g_cutters.get()).isNull()) std::abort();
    }
    g_dir = std::filesystem::temp_directory_path() / "bench_insolar_cutter";
    std::filesystem::create_directories(g_dir);
    platform::host::DxfWriteOptions plain;
    plain.plain = true;
    // Plain output turns the cutters into lines and texts, so plotting g_plain does no cutter
    // recomputation.
    auto text = platform::host::write_dxf_text(*g_cutters, plain);
    if (!text) std::abort();
    auto back = platform::host::read_dxf_text(*text);
    if (!back) std::abort();
    g_plain = std::move(*back);
}

void plot(benchmark::State& state, AcDbDatabase& db) {
    const std::string png = (g_dir / "plot.png").string();
    for (auto _ : state) {
        auto r = platform::host::plot_model_space(db, png);
        if (!r) state.SkipWithError(r.error().message.c_str());
    }
}

void BM_PlotCutters(benchmark::State& state) { plot(state, *g_cutters); }
void BM_PlotPlainCopy(benchmark::State& state) { plot(state, *g_plain); }
BENCHMARK(BM_PlotCutters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotPlainCopy)->Unit(benchmark::kMillisecond);

double seconds_of(AcDbDatabase& db, int runs) {
    const std::string png = (g_dir / "plot.png").string();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        if (!platform::host::plot_model_space(db, png)) std::abort();
    // Average seconds per plot over `runs` plots; any failed plot aborts.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / runs;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* n = std::getenv("BENCH_CUTTERS")) {
        kCutters = std::atoi(n);
        kOverlapping = kCutters / 5;
    }
    build();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The cutters are timed over one plot and the plain copy over three, each as a per-plot
    // average.
    const double cutters = seconds_of(*g_cutters, 1), plain = seconds_of(*g_plain, 3);
    std::printf("plot of %d cutters %.3f s, of their plain copy %.3f s: ratio %.1f\n", kCutters, cutters, plain,
                cutters / plain);
    benchmark::Shutdown();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    return 0;
}
