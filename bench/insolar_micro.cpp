// The micro-region method of the equal-hour curves on the engine benchmark's district (大寒 at
// latitude 39.9, 8:00 to 16:00 at a six-minute step, hours at ground level, levels of 2 and 4
// hours) against the fitting method on the same district, step and levels with a 500 mm grid over
// the extents of every step's shadows. Prints both times and their ratio, the number of
// micro-regions, the wall time of each pass of the micro-region method and the share of the
// division of the plane (the arrangement of the shadow boundaries) in it, and the processor time
// of each method beside its wall time (a loaded machine stretches the wall time). Both methods run
// on --threads T threads (0, the default: one per core). With --dxf PREFIX the drawings of the last
// run are written to PREFIX-micro.dxf and PREFIX-fitting.dxf, to compare two builds' drawings.
// Exits 1 when either method draws nothing. The fastest of --repeat runs counts (default 1).
//   bench_insolar_micro [--buildings N] [--repeat R] [--threads T] [--dxf PREFIX]
#include "insolar_district.h"

#include "equal_hour_internal.h"
#include "step_shadows.h"

#include "insolar/analysis/grid_engine.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_model.h"

#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/memory_policy.h"
#include "platform/mfc/ui/script_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace insolar::analysis;

constexpr int kStep = 6;
constexpr double kGrid = 500;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// The entities in model space of `db`.
int entity_count(AcDbDatabase& db) {
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk || !space) return 0;
    int n = 0;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (space->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) ++n;
        delete it;
    }
    space->close();
    return n;
}

/// Processor seconds of the whole process (every thread) since `from`.
double cpu_since(std::clock_t from) { return static_cast<double>(std::clock() - from) / CLOCKS_PER_SEC; }

/// Writes the working drawing to `path` as DXF at full precision; false when it cannot.
bool write_dxf(AcDbDatabase& db, const std::string& path) {
    const std::wstring wide(path.begin(), path.end());
    if (db.dxfOut(wide.c_str(), 16) == Acad::eOk) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The heap policy of cadhost, whose users run the method.
    platform::host::apply_memory_policy();
    // --dxf is this benchmark's own; the district's options go to their parser.
    std::string dxf;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dxf") && i + 1 < argc) dxf = argv[++i];
        else rest.push_back(argv[i]);
    }
    bench::DistrictArgs args;
    args.repeat = 1;
    if (!bench::parse_district_args(static_cast<int>(rest.size()), rest.data(), /*threads=*/true, args)) return 2;
    insolar::analysis::detail::grid_threads() = args.threads;
    bench::use_district_standard();
    VskSubExport::RegisterEntityClasses();
    TSunBuildingEx district(true);
    bench::make_district(args.spec, district);
    const TSunAnaParam period = bench::district_period();

    EqualHourSettings s;
    s.longitude = period.Longitude, s.latitude = period.Latitude, s.declination = period.Declination;
    s.start = static_cast<int>(period.StartMinute), s.end = static_cast<int>(period.EndMinute), s.step = kStep;
    s.grid_size = kGrid;
    TDPtrList<double> levels;
    levels.Append(new double(2));
    levels.Append(new double(4));

    // The plan outlines and (base, height) pairs that the command prepares for the method.
    TDPtrList<QVGePoly2D> outlines;
    TDPtrList<TADSGePoint3d> pairs;
    std::vector<ShadowCaster> casters;
    for (int i = 0; i < district.Buildings.Length(); ++i) {
        const TSunBuilding* b = district.Buildings[i];
        outlines.Append(new QVGePoly2D(b->Outline));
        pairs.Append(new TADSGePoint3d(b->Elevation, b->Height, 0));
        casters.push_back({outlines[i], b->Elevation, b->Height});
    }
    TDPtrList<TShadowSource> obstructions;

    // The fitting grid covers every step's shadows, as the micro-region curves do.
    std::pair<TADSGePoint3d, TADSGePoint3d> window(district.ExtMin, district.ExtMax);
    for (int t = s.start; t <= s.end; t += kStep) {
        StepShadows step;
        step.Compute(t, SunPlace{s.longitude, s.latitude, s.declination}, casters, obstructions, 0);
        for (const auto& outline : step.outlines) {
            TADSGePoint3d lo, hi;
            if (!outline->GetExtend(lo, hi)) continue;
            window.first.x = std::min(window.first.x, lo.x), window.first.y = std::min(window.first.y, lo.y);
            window.second.x = std::max(window.second.x, hi.x), window.second.y = std::max(window.second.y, hi.y);
        }
    }

    // As the command runs them: plan tests in the fast mode.
    TPushValue<int> fast(VskGeLib::g_bFastCalMode, 1);
    // The methods' messages go to a buffer; nothing to read, so no break.
    std::istringstream in;
    std::ostringstream messages;
    ui::ScriptReader reader(in, /*terminal=*/false, "bench", &messages);
    ui::ReaderScope scope(reader);

    double micro = 1e300, fitting = 1e300, micro_cpu = 1e300, fitting_cpu = 1e300;
    bool written = true;
    detail::MicroRegionTimes passes;
    int micro_entities = 0, fitting_entities = 0;
    for (int r = 0; r < args.repeat; ++r) {
        {
            auto db = std::make_unique<AcDbDatabase>();
            acdbHostApplicationServices()->setWorkingDatabase(db.get());
            const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
            const auto t0 = std::chrono::steady_clock::now();
            const std::clock_t c0 = std::clock();
            DrawMicroRegionCurves(levels, outlines, pairs, obstructions, s, layer);
            const double took = seconds_since(t0);
            micro_cpu = std::min(micro_cpu, cpu_since(c0));
            if (took < micro) micro = took, passes = detail::micro_region_times();
            micro_entities = entity_count(*db);
            if (!dxf.empty() && r + 1 == args.repeat) written = write_dxf(*db, dxf + "-micro.dxf") && written;
            acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        }
        {
            auto db = std::make_unique<AcDbDatabase>();
            acdbHostApplicationServices()->setWorkingDatabase(db.get());
            const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
            const auto t0 = std::chrono::steady_clock::now();
            const std::clock_t c0 = std::clock();
            FitEqualHourCurves(district.Buildings, obstructions, levels, s, layer, layer, &window);
            fitting = std::min(fitting, seconds_since(t0));
            fitting_cpu = std::min(fitting_cpu, cpu_since(c0));
            fitting_entities = entity_count(*db);
            if (!dxf.empty() && r + 1 == args.repeat) written = write_dxf(*db, dxf + "-fitting.dxf") && written;
            acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        }
    }

    const double w = window.second.x - window.first.x, h = window.second.y - window.first.y;
    std::printf("district: %d buildings; %.0f steps of %d minutes, levels 2 and 4 hours\n", district.Buildings.Length(),
                (s.end - s.start) / kStep + 1.0, kStep);
    std::printf("micro-region method: %.3f s (processor %.3f s), %d micro-regions, %d entities drawn\n", micro,
                micro_cpu, passes.micro_regions, micro_entities);
    const double total = passes.shadows + passes.division + passes.sunlight + passes.merge;
    std::printf("  shadows %.3f s, division %.3f s, sunlight %.3f s, merge %.3f s\n", passes.shadows,
                passes.division, passes.sunlight, passes.merge);
    std::printf("  share of the division (arrangement): %.1f %%\n", total > 0 ? 100 * passes.division / total : 0.0);
    std::printf("fitting method, grid %.0f mm over %.0f x %.0f m: %.3f s (processor %.3f s), %d entities drawn\n",
                kGrid, w / 1000, h / 1000, fitting, fitting_cpu, fitting_entities);
    std::printf("ratio (micro-region / fitting): %.2f\n", micro / fitting);
    if (!written) return 2;
    return micro_entities > 1 && fitting_entities > 1 ? 0 : 1;
}
