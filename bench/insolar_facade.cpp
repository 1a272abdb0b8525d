// Facade lines' sampling on the engine benchmark's district (大寒, latitude 39.9, 8:00 to 16:00 at
// a one-minute step): every wall of the tallest building becomes a facade wall sampled every
// 1000 mm, and the sunlit periods of all samples are computed by the threaded ComputePointPeriods
// and by GetPointSunPeriods one sample after another. Prints samples x steps per second of both
// and their ratio; exits 1 when the two disagree. The fastest of --repeat runs counts.
//   bench_insolar_facade [--buildings N] [--threads T] [--repeat R]
#include "insolar_district.h"

#include "insolar/analysis/equal_hour_facade.h"
#include "insolar/core/parallel_periods.h"
#include "insolar/core/sun_model.h"

#include "nexcore/ge_poly.h"

#include "platform/host/acstatus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    bench::DistrictArgs args;
    if (!bench::parse_district_args(argc, argv, /*threads=*/true, args)) return 2;
    bench::use_district_standard();
    TSunBuildingEx district(true);
    bench::make_district(args.spec, district);
    const TSunAnaParam param = bench::district_period();

    TSunBuilding* tallest = nullptr;
    for (int i = 0; i < district.Buildings.Length(); ++i)
        if (!tallest || district.Buildings[i]->Height > tallest->Height) tallest = district.Buildings[i];
    if (!tallest) return 2;
    QVGePoly2D outline = tallest->Outline;
    if (outline.PathArea() > 0) outline.Reverse();
    std::vector<TADSGePointDir2d> samples;
    for (int k = 0; k < outline.TotalSegments(); ++k) {
        CSunSpreadWall wall;
        if (outline.Nth(k, wall.wall) != RTNORM) continue;
        wall.spacing = 1000;
        wall.base_elevation = tallest->Elevation;
        wall.height = tallest->Height;
        wall.origin = TADSGePoint3d(0, wall.base_elevation, 0);
        wall.BuildSampleGrid();
        for (int i = 0; i < wall.Rows(); ++i)
            for (int j = 0; j < wall.Columns(); ++j) samples.push_back(wall.samples[i][j]);
    }
    const double steps = (param.EndMinute - param.StartMinute) / param.Step + 1;

    double threaded = 1e300, single = 1e300;
    std::vector<TTimeList> fast, slow;
    for (int r = 0; r < args.repeat; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        auto result = insolar::core::ComputePointPeriods(district, param, samples, args.threads);
        threaded = std::min(threaded, seconds_since(t0));
        if (!result) {
            std::fprintf(stderr, "the threaded run failed\n");
            return 1;
        }
        fast = std::move(*result);
    }
    district.BuildRayIndex();
    for (int r = 0; r < args.repeat; ++r) {
        std::vector<TTimeList> lists(samples.size());
        auto t0 = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < samples.size(); ++i) district.GetPointSunPeriods(param, samples[i], lists[i]);
        single = std::min(single, seconds_since(t0));
        slow = std::move(lists);
    }
    std::printf("district: %d buildings; tallest %.0f mm high, %zu facade samples every 1000 mm, %.0f steps\n",
                district.Buildings.Length(), tallest->Height, samples.size(), steps);
    const double work = static_cast<double>(samples.size()) * steps;
    std::printf("threaded (%d threads): %.0f sample-steps/s (%.3f s)\n",
                insolar::core::EffectiveThreadCount(args.threads, samples.size()), work / threaded, threaded);
    std::printf("one by one: %.0f sample-steps/s (%.3f s)\n", work / single, single);
    std::printf("ratio: %.1f\n", single / threaded);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        CString a, b;
        fast[i].Format(a);
        slow[i].Format(b);
        if (a != b) {
            std::fprintf(stderr, "the two runs differ at sample %zu\n", i);
            return 1;
        }
    }
    return 0;
}
