// The height search of TSunCut: 200 slab outlines of 8 corners under the surfaces of 10 sun
// cutters (their faces collected as the command collects them), with the plan-box pre-filter of
// faces per edge and without. Both must find the same heights; the filter's gain is printed.
//   bench_insolar_suncut [benchmark options]
#include "insolar/core/shadow_source.h"
#include "insolar/model/sun_cut.h"
#include "insolar/model/sun_cutter.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/drawing.h"

#include "platform/host/dbdatabase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Ten cutters 40 m apart span x from 0 to 372000; 200 outlines on rows of 20 make 10 rows of
// buildings.
constexpr int kCutters = 10, kBuildings = 200;

// All three globals are filled once by build() and then only read: g_db stays the working
// database, g_faces collects the faces of every cutter, and g_outlines is walked by every
// heights() call.
std::unique_ptr<AcDbDatabase> g_db;
TShadowSource g_faces;
std::vector<QVGePoly2D> g_outlines;

// The standard list is emptied before one set is added, so that index 0 names that set; the
// classes are registered before the database exists, and the run aborts if the cutter class can't
// be registered.
void build() {
    while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
    TSunStdSet standard;
    AddSunStd(&standard);
    TSunSettings::CurStdIndex = 0;
    VskSubExport::RegisterEntityClasses();
    if (!RegisterSunCutterClass(1)) std::abort();
    g_db = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(g_db.get());
    for (int i = 0; i < kCutters; ++i) {
        // Windows 40 m apart on one east-west row, facing south.
        auto* c = new TDbSunCutter();
        c->SetSunParams(L"大寒", 1, 20, L"北京", 116.3, 39.95, -20.2, -0.18);
        QVGePoly2D line(0);
        // The analysis line runs west for 12 m: for i = 1 it goes from x 52000 to x 40000.
        line.AppendNode(TADSGePoint3d(i * 40000.0 + 12000, 0, 0));
        line.AppendNode(TADSGePoint3d(i * 40000.0, 0, 0));
        c->SetAnalysisLine(line);
        c->SetTimeRange(660, 780);
        // A null id aborts the run, because the cutter must be in model space before its faces are
        // collected.
        const AcDbObjectId id = VskExport::AddToModelSpace(c, 1, g_db.get());
        if (id.isNull()) std::abort();
        // Every cutter appends to the one g_faces, so a single TCutSurface spans all ten.
        insolar::model::CollectCutterFaces(id, g_faces);
    }
    // Octagons 15 m across south of the row, on a 20 m grid.
    for (int i = 0; i < kBuildings; ++i) {
        // Columns repeat every 20 buildings and rows step 20 m south from y -15000: i = 23 gives
        // cx 60000 and cy -35000.
        const double cx = (i % 20) * 20000.0, cy = -15000.0 - (i / 20) * 20000.0;
        QVGePoly2D outline(1);
        for (int k = 0; k < 8; ++k)
            outline.AppendNode(TADSGePoint3d(cx + 7500 * std::cos(k * 0.785398), cy + 7500 * std::sin(k * 0.785398), 0));
        g_outlines.push_back(outline);
    }
}

// Each outline yields its height, or -1 when LowestHeight returns false, in the order of
// g_outlines, so main can compare two runs index by index.
std::vector<double> heights(bool filter) {
    const insolar::model::TCutSurface surface(g_faces, filter);
    std::vector<double> out;
    for (const QVGePoly2D& o : g_outlines) {
        double h = 1e9;
        out.push_back(surface.LowestHeight(o, 0, h) ? h : -1);
    }
    return out;
}

void BM_Cut(benchmark::State& state) {
    const bool filter = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(heights(filter));
    // kIsIterationInvariantRate multiplies the 200 buildings by the iterations and divides by the
    // time, so the counter reads buildings per second.
    state.counters["buildings/s"] = benchmark::Counter(kBuildings, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Cut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The mean time of one heights() call, taken outside the benchmark library so that main can print
// its own ratio.
double seconds(bool filter, int runs) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) benchmark::DoNotOptimize(heights(filter));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / runs;
}

}  // namespace

int main(int argc, char** argv) {
    build();
    std::printf("faces: %d\n", g_faces.Length());
    // Both result lists are built before any timing, and the doubles are compared exactly, so any
    // difference stops the program with exit code 1.
    const std::vector<double> plain = heights(false), filtered = heights(true);
    int found = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != filtered[i]) {
            std::printf("building %zu: %g without the filter, %g with it\n", i, plain[i], filtered[i]);
            return 1;
        }
        found += plain[i] >= 0;
    }
    std::printf("heights identical with and without the filter (%d of %d buildings under a surface)\n", found, kBuildings);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A ratio above 1 means the filter is faster: a = 0.02 s and b = 0.005 s print 10000 and 40000
    // buildings per second, with ratio 4.0.
    const double a = seconds(false, 3), b = seconds(true, 3);
    std::printf("buildings per second: %.0f without the filter, %.0f with it (ratio %.1f)\n", kBuildings / a,
                kBuildings / b, a / b);
    return 0;
}
