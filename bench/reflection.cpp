// Light sets on the engine benchmark's district (winter solstice, latitude 39.9, 9:00 to 15:00 at a
// ten-minute step) with glass on the south facades of the first C buildings: reflection regions at
// ground level per second; the point test over a G x G grid per second with the regions' box
// pre-test and without it (box lists dropped); the brightest reflected light at the same points
// per second with the ray box test and index on and off; the hour grid of the multi-point analysis
// (the run rule over every step at every point of the G x G grid) in points x steps per second,
// box pre-test on and off. Exits 1 when the variants answer differently. Each pass runs --repeat times (default 3); the fastest run counts.
//   bench_reflection [--buildings N] [--walls C] [--grid G] [--repeat R]
#include "bench_args.h"
#include "insolar_district.h"

#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/reflection/glass_type.h"
#include "insolar/reflection/glass_wall.h"
#include "insolar/reflection/light_sets.h"
#include "insolar/reflection/reflect_points.h"

#include "nexcore/kernel_globals.h"
#include "nexcore/selection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr double kLatitude = 39.9, kLongitude = 116.4, kDeclination = -23.45;
constexpr int kStart = 9 * 60, kEnd = 15 * 60, kStep = 10;

std::vector<TADSGePoint3d> grid(const TSunBuildingEx& model, int n) {
    std::vector<TADSGePoint3d> out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out.emplace_back(model.ExtMin.x + (model.ExtMax.x - model.ExtMin.x) * (i + 0.5) / n,
                             model.ExtMin.y + (model.ExtMax.y - model.ExtMin.y) * (j + 0.5) / n, 0);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DistrictSpec spec;
    spec.buildings = 36;
    spec.windows_per_building = 0;
    int walls = 8, side = 60, repeat = 3;
    bench::read_count_pairs(argc, argv,
                            {{"--buildings", &spec.buildings}, {"--walls", &walls}, {"--grid", &side}, {"--repeat", &repeat}});
    if (spec.buildings < 1 || walls < 0 || side < 1 || repeat < 1) {
        std::fprintf(stderr, "usage: bench_reflection [--buildings N] [--walls C] [--grid G] [--repeat R]\n");
        return 2;
    }
    VskGeLib::g_bFastCalMode = 1;
    bench::use_solar_time_standard();
    g_GlassTypeList.AddTail(new TGlassType(L"镀膜玻璃", 0.25, L""));

    TSunBuildingEx model(true);
    bench::make_district(spec, model);
    // Glass on the south facade of the first buildings (run west to east: the glass faces south).
    walls = std::min(walls, model.Buildings.Length());
    for (int i = 0; i < walls; ++i) {
        const QVGePoly2D& outline = model.Buildings[i]->Outline;
        auto* wall = new TSunGlassWall(TEntitySet());
        wall->GlassType = L"镀膜玻璃";
        wall->AddFace(new QVGeAFace3D(QVGeCurveSegment(outline[0], outline[1]), model.Buildings[i]->Height));
        model.GlassWalls.Append(wall);
    }
    model.CalcExtents();

    std::vector<std::unique_ptr<TSunLight>> lights;
    for (int m = kStart; m <= kEnd; m += kStep)
        lights.push_back(std::make_unique<TSunLight>(kLongitude, kLatitude, kDeclination, 0, m));
    const double steps = static_cast<double>(lights.size());

    // Reflection regions of every step.
    const double t_regions = bench::best_of(repeat, [&] {
        for (auto& l : lights) {
            l->Regions.Reset();
            l->ComputeReflectRegions(model, 0);
        }
    });
    int regions = 0;
    for (auto& l : lights) regions += l->Regions.Length();

    // The hour grid of the multi-point analysis over the district, boxes on; off further down.
    insolar::reflection::ReflectionParams params;
    params.longitude = kLongitude;
    params.latitude = kLatitude;
    params.declination = kDeclination;
    params.start = kStart;
    params.end = kEnd;
    params.step = kStep;
    insolar::reflection::ReflectGrid hour_grid;
    hour_grid.origin = TADSGePoint3d(model.ExtMin.x, model.ExtMin.y, 0);
    hour_grid.columns = hour_grid.rows = side - 1;
    hour_grid.size = std::max(model.ExtMax.x - model.ExtMin.x, model.ExtMax.y - model.ExtMin.y) / side;
    auto walk_hours = [&](std::vector<double>& hours) {
        hours.clear();
        insolar::reflection::WalkReflectGrid(
            hour_grid, params, lights, [](int) { return true; },
            [&](const TADSGePoint3d&, double h) { hours.push_back(h); });
    };
    std::vector<double> hours_boxed, hours_unboxed;
    const double t_grid_boxes = bench::best_of(repeat, [&] { walk_hours(hours_boxed); });

    // The point test with and without the boxes.
    const std::vector<TADSGePoint3d> points = grid(model, side);
    std::vector<char> with_boxes, without_boxes;
    const double t_boxes = bench::best_of(repeat, [&] {
        with_boxes.clear();
        for (auto& l : lights)
            for (const auto& p : points) with_boxes.push_back(l->IsPointLit(p));
    });
    for (auto& l : lights) l->BoxMin.Reset();   // lists that do not match turn the pre-test off
    const double t_no_boxes = bench::best_of(repeat, [&] {
        without_boxes.clear();
        for (auto& l : lights)
            for (const auto& p : points) without_boxes.push_back(l->IsPointLit(p));
    });
    int lit = 0;
    for (char c : with_boxes) lit += c;
    const double t_grid_no_boxes = bench::best_of(repeat, [&] { walk_hours(hours_unboxed); });

    // Reflected light at the same points, ray box test and index on and off.
    std::vector<double> indexed, scanned;
    g_bRayBoxTest = 1;
    model.BuildRayIndex();
    const double t_indexed = bench::best_of(repeat, [&] {
        indexed.clear();
        for (auto& l : lights)
            for (const auto& p : points) indexed.push_back(l->GetReflectedLight(model, p));
    });
    g_bRayBoxTest = 0;
    model.DropRayIndex();
    const double t_scanned = bench::best_of(repeat, [&] {
        scanned.clear();
        for (auto& l : lights)
            for (const auto& p : points) scanned.push_back(l->GetReflectedLight(model, p));
    });
    int reached = 0;
    for (double v : indexed) reached += v >= 0;

    const double tests = steps * static_cast<double>(points.size());
    const double asks = steps * static_cast<double>(points.size());
    std::printf("district: %d buildings, %d glass walls, %.0f steps, %zu grid points\n", model.Buildings.Length(), walls,
                steps, points.size());
    std::printf("ComputeReflectRegions: %.1f calls/s (%.3f s, %d regions)\n", steps / t_regions, t_regions, regions);
    std::printf("IsPointLit, box pre-test on: %.0f tests/s (%.3f s, %d lit)\n", tests / t_boxes, t_boxes, lit);
    std::printf("IsPointLit, box pre-test off: %.0f tests/s (%.3f s)\n", tests / t_no_boxes, t_no_boxes);
    const double grid_tests = steps * static_cast<double>(side) * side;
    std::printf("hour grid, box pre-test on: %.0f points x steps/s (%.3f s, %zu points reached)\n",
                grid_tests / t_grid_boxes, t_grid_boxes, hours_boxed.size());
    std::printf("hour grid, box pre-test off: %.0f points x steps/s (%.3f s)\n", grid_tests / t_grid_no_boxes,
                t_grid_no_boxes);
    std::printf("GetReflectedLight, ray box test and index on: %.0f calls/s (%.3f s, %d reached)\n", asks / t_indexed,
                t_indexed, reached);
    std::printf("GetReflectedLight, ray box test off: %.0f calls/s (%.3f s)\n", asks / t_scanned, t_scanned);
    std::printf("ratio box pre-test on/off: %.1f; hour grid on/off: %.1f; ray box test on/off: %.1f\n",
                t_no_boxes / t_boxes, t_grid_no_boxes / t_grid_boxes, t_scanned / t_indexed);
    if (with_boxes != without_boxes || hours_boxed != hours_unboxed || indexed != scanned) {
        std::fprintf(stderr, "the variants answer differently\n");
        return 1;
    }
    return 0;
}
