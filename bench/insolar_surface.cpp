// Surface sunlight's loop on the engine benchmark's district (大寒, latitude 39.9, 8:00 to 16:00 at
// a one-minute step): the facades of the four tallest buildings are split into triangles of at
// most 3000 mm, as the surface analysis does on building surfaces, and every triangle's test point
// (its centroid moved SunWinOffset outward) gets its hours by the surface loop, one triangle after
// another; then the same points, each facing its wall, get their periods from the threaded
// ComputePointPeriods. Prints triangles x steps per second of both and their ratio. The fastest of
// --repeat runs counts.
//   bench_insolar_surface [--buildings N] [--threads T] [--repeat R]
#include "insolar_district.h"

#include "insolar/analysis/surface_sun.h"
#include "insolar/core/face_triangulate.h"
#include "insolar/core/parallel_periods.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_model.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/ge_face.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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
    district.BuildRayIndex();
    const TSunAnaParam param = bench::district_period();

    std::vector<TSunBuilding*> towers;
    for (int i = 0; i < district.Buildings.Length(); ++i) towers.push_back(district.Buildings[i]);
    std::sort(towers.begin(), towers.end(), [](TSunBuilding* a, TSunBuilding* b) { return a->Height > b->Height; });
    towers.resize(std::min<std::size_t>(towers.size(), 4));

    TDPtrList<QVGe3DFace> triangles;
    for (TSunBuilding* tower : towers) {
        TShadowSource body;
        body.InitFromOutline(*tower);
        for (int f = 0; f < body.Length(); ++f)
            if (std::fabs(body[f]->GetNormal().z) < 1e-6) SplitFaceToTriangles(*body[f], triangles, 3000);
    }
    std::vector<TADSGePoint3d> points;
    std::vector<TADSGePointDir2d> facing;
    for (int i = 0; i < triangles.Length(); ++i) {
        TADSGePoint3d normal;
        const TADSGePoint3d p =
            insolar::analysis::SurfaceTestPoint(*triangles[i], /*on_building=*/true, SunWinOffset, 0, normal);
        points.push_back(p);
        facing.emplace_back(p, std::atan2(normal.y, normal.x));
    }
    insolar::analysis::SurfaceSun sun;
    sun.longitude = param.Longitude, sun.latitude = param.Latitude, sun.declination = param.Declination;
    sun.start = static_cast<int>(param.StartMinute), sun.end = static_cast<int>(param.EndMinute), sun.step = param.Step;
    const double steps = (param.EndMinute - param.StartMinute) / param.Step + 1;

    double surface = 1e300, threaded = 1e300, lit_hours = 0;
    for (int r = 0; r < args.repeat; ++r) {
        lit_hours = 0;
        auto t0 = std::chrono::steady_clock::now();
        for (const TADSGePoint3d& p : points) {
            TTimeList list;
            lit_hours += insolar::analysis::SurfacePointHours(district, sun, p, list);
        }
        surface = std::min(surface, seconds_since(t0));
    }
    for (int r = 0; r < args.repeat; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        auto result = insolar::core::ComputePointPeriods(district, param, facing, args.threads);
        threaded = std::min(threaded, seconds_since(t0));
        if (!result) {
            std::fprintf(stderr, "the threaded run failed\n");
            return 1;
        }
    }
    const double work = static_cast<double>(points.size()) * steps;
    std::printf("district: %d buildings; facades of the %zu tallest as %zu triangles of at most 3000 mm, %.0f steps\n",
                district.Buildings.Length(), towers.size(), points.size(), steps);
    std::printf("surface loop (1 thread): %.0f triangle-steps/s (%.3f s; mean %.2f h)\n", work / surface, surface,
                points.empty() ? 0.0 : lit_hours / static_cast<double>(points.size()));
    std::printf("point periods (%d threads): %.0f triangle-steps/s (%.3f s)\n",
                insolar::core::EffectiveThreadCount(args.threads, points.size()), work / threaded, threaded);
    std::printf("ratio: %.2f\n", surface / threaded);
    return 0;
}
