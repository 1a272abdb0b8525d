// The approval tables' sampling pass on the generated district of bench_insolar_engine (大寒,
// 8:00 to 16:00 at a one-minute step, latitude 39.9, test points, minimum angle 0): windows×steps
// per second of the pass for one state and for two (the district before, and after with the same
// district added) and of the report window sheet's pass for two, beside the engine's
// ComputeWindowPeriods on one thread over the same windows;
// and points×floors×steps per second of the point pass with automatic floors (every window as a
// point, 3 m floors up to the district's top).
// Each loop runs --repeat times (default 3); the fastest run counts.
//   bench_insolar_approval [--buildings N] [--windows M per building] [--repeat R]
#include "insolar_district.h"

#include "insolar/core/parallel_periods.h"
#include "insolar/core/sun_model.h"
#include "insolar/reports/approval_pass.h"
#include "insolar/reports/approval_tables.h"
#include "insolar/reports/report_sheets.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// The fastest of `repeat` runs of `f`, seconds.
template <typename F>
double best_of(int repeat, F f) {
    double best = 1e300;
    for (int k = 0; k < repeat; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, seconds_since(t0));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DistrictArgs args;
    if (!bench::parse_district_args(argc, argv, /*threads=*/false, args)) return 2;
    const int repeat = args.repeat;
    bench::use_district_standard();
    const TSunAnaParam p = bench::district_period();

    TSunBuildingEx model(/*owns=*/true);
    bench::make_district(args.spec, model);
    const int windows = model.Windows.Length();
    Result<insolar::reports::SunSteps> suns = insolar::reports::MakeSunSteps(p);
    if (!suns) {
        std::fprintf(stderr, "%s\n", suns.error().message.c_str());
        return 1;
    }
    const double work = static_cast<double>(windows) * static_cast<double>(suns->steps.size());
    std::printf("district: %d buildings, %d windows, %zu steps (大寒 08:00-16:00, 1 min)\n", args.spec.buildings, windows,
                suns->steps.size());

    const double engine = best_of(repeat, [&] {
        auto periods = insolar::core::ComputeWindowPeriods(model, p, 1);
        if (!periods) std::exit(1);
    });

    model.BuildRayIndex();
    const insolar::reports::SampleRules sample = insolar::reports::SampleRulesOf(*GetCurSunStd(), /*in_facing=*/false);
    TSunBuildingEx* const before[] = {&model};
    TSunBuildingEx* const after[] = {&model};
    std::vector<TTimeSeg> out0, out1;
    auto pass = [&](bool two) {
        for (int i = 0; i < windows; ++i) {
            out0.clear();
            out1.clear();
            TWinSunlightInfo& w = *model.Windows[i];
            insolar::reports::SamplePeriods(*suns, insolar::reports::WindowSamplePoints(w, sample.full_window), sample,
                                            before, after, out0, two ? &out1 : nullptr);
        }
    };
    const double one = best_of(repeat, [&] { pass(false); });
    const double two = best_of(repeat, [&] { pass(true); });

    // The report window sheet's walk: the same samples, its own run bookkeeping.
    Result<insolar::reports::SunSteps> report_suns = insolar::reports::ReportSunSteps(p);
    if (!report_suns) return 1;
    const double report = best_of(repeat, [&] {
        for (int i = 0; i < windows; ++i) {
            out0.clear();
            out1.clear();
            TWinSunlightInfo& w = *model.Windows[i];
            insolar::reports::SampleReportPeriods(*report_suns,
                                                  insolar::reports::WindowSamplePoints(w, sample.full_window), sample,
                                                  before, after, out0, &out1);
        }
    });

    // Points with automatic floors: one test point, raised floor by floor.
    constexpr double kFloorHeight = 3000;
    const double top = TSunBuildingEx::GetTopElevation(model);
    long samples = 0;
    auto floors_pass = [&] {
        samples = 0;
        for (int i = 0; i < windows; ++i) {
            TWinSunlightInfo& w = *model.Windows[i];
            const int n = insolar::reports::FloorCount(top, w.Center.z, kFloorHeight).value_or(0);
            insolar::reports::SamplePoints points = insolar::reports::WindowSamplePoints(w, false);
            for (int v = 1; v <= n; ++v) {
                out0.clear();
                out1.clear();
                points.first = w.GetTestPoint();
                points.first.z += (v - 1) * kFloorHeight;
                insolar::reports::SamplePeriods(*suns, points, sample, before, after, out0, &out1);
                samples += static_cast<long>(suns->steps.size());
            }
        }
    };
    const double floors = best_of(repeat, floors_pass);

    std::printf("%-40s %10s %16s\n", "loop", "seconds", "windows×steps/s");
    auto print = [&](const char* name, double s) { std::printf("%-40s %10.3f %16.0f\n", name, s, work / s); };
    print("engine ComputeWindowPeriods, 1 thread", engine);
    print("approval pass, one state", one);
    print("approval pass, two states", two);
    print("report window sheet pass, two states", report);
    std::printf("%-40s %10.3f %16.0f   (points×floors×steps/s, %ld samples)\n", "point pass, floors, two states",
                floors, samples / floors, samples);
    std::printf("approval one state / engine: %.2f\n", engine / one);
    std::printf("approval two states / engine: %.2f\n", engine / two);
    std::printf("report pass / approval pass, two states: %.2f\n", two / report);
    std::printf("point pass with floors / window pass, two states: %.2f\n", (samples / floors) / (work / two));
    return 0;
}
