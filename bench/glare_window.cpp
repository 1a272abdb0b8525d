// Glare sampling as the single-window analysis runs it, on the engine benchmark's district (winter
// solstice, latitude 39.9, 9:00 to 15:00 at a ten-minute step): glass on the south facades of the
// first C buildings, W window sample points spread over a line south of the district facing north
// at several heights; every window is sampled against every wall. Window-steps per second with the
// ray box test on and off (the walls per window-step included). Exits 1 when the two answer
// differently. Then the multi-window loop: every window against all walls at once (the reflected
// light of the model), with the ray box test on and off. Each pass runs --repeat times (default
// 3); the fastest run counts.
//   bench_glare_window [--buildings N] [--walls C] [--windows W] [--repeat R]
#include "bench_args.h"
#include "insolar_district.h"

#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/reflection/glare_sampling.h"
#include "insolar/reflection/glass_type.h"
#include "insolar/reflection/glass_wall.h"
#include "insolar/reflection/light_sets.h"

#include "nexcore/kernel_globals.h"
#include "nexcore/selection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

int main(int argc, char** argv) {
    bench::DistrictSpec spec;
    spec.buildings = 36;
    spec.windows_per_building = 0;
    int walls = 8, windows = 40, repeat = 3;
    bench::read_count_pairs(argc, argv,
                            {{"--buildings", &spec.buildings}, {"--walls", &walls}, {"--windows", &windows}, {"--repeat", &repeat}});
    if (spec.buildings < 1 || walls < 0 || windows < 1 || repeat < 1) {
        std::fprintf(stderr, "usage: bench_glare_window [--buildings N] [--walls C] [--windows W] [--repeat R]\n");
        return 2;
    }
    VskGeLib::g_bFastCalMode = 1;
    bench::use_solar_time_standard();
    g_GlassTypeList.AddTail(new TGlassType(L"镀膜玻璃", 0.25, L""));

    TSunBuildingEx model(true);
    bench::make_district(spec, model);
    // Glass on the south facade of the first buildings (run west to east: the glass faces south).
    TDPtrList<TSunGlassWall> glass(1);
    walls = std::min(walls, model.Buildings.Length());
    for (int i = 0; i < walls; ++i) {
        const QVGePoly2D& outline = model.Buildings[i]->Outline;
        auto* wall = new TSunGlassWall(TEntitySet());
        wall->GlassType = L"镀膜玻璃";
        wall->AddFace(new QVGeAFace3D(QVGeCurveSegment(outline[0], outline[1]), model.Buildings[i]->Height));
        glass.Append(wall);
    }
    model.CalcExtents();

    // Window tops on a line 30 m south of the district, from 3 m to 30 m high.
    const double y = model.ExtMin.y - 30000;
    std::vector<TADSGePoint3d> tops;
    for (int w = 0; w < windows; ++w)
        tops.emplace_back(model.ExtMin.x + (model.ExtMax.x - model.ExtMin.x) * (w + 0.5) / windows, y,
                          3000 + 27000.0 * (w % 10) / 9);

    insolar::reflection::ReflectionParams p;
    p.longitude = 116.4;
    p.latitude = 39.9;
    p.declination = -23.45;
    p.start = 9 * 60;
    p.end = 15 * 60;
    p.step = 10;
    const double steps = (p.end - p.start) / p.step + 1;

    auto run = [&](std::vector<double>& answers) {
        answers.clear();
        for (const TADSGePoint3d& top : tops) {
            TDPtrList<TADSGePoint3d> points(1);
            points.Append(new TADSGePoint3d(top));
            for (int c = 0; c < glass.Length(); ++c) {
                TSunGlassWall& wall = *glass[c];
                TADSGePointList periods(1);
                TDualPtrList<double> values;
                CollectGlarePeriods(
                    p, points,
                    [&](TLights& light, double, const TADSGePoint3d& at) {
                        return light.GetWindowReflection(wall, model, at);
                    },
                    periods, values);
                for (int k = 0; k < periods.Length(); ++k) {
                    answers.push_back(periods[k]->x);
                    answers.push_back(periods[k]->y);
                }
                const TADSGePoint3d range = GlareLuminanceRange(values);
                answers.push_back(range.x);
                answers.push_back(range.y);
            }
        }
    };
    std::vector<double> boxed, unboxed;
    g_bRayBoxTest = 1;
    const double t_on = bench::best_of(repeat, [&] { run(boxed); });
    g_bRayBoxTest = 0;
    const double t_off = bench::best_of(repeat, [&] { run(unboxed); });

    const double window_steps = steps * static_cast<double>(tops.size());
    std::printf("district: %d buildings, %d glass walls, %zu windows, %.0f steps\n", model.Buildings.Length(),
                glass.Length(), tops.size(), steps);
    // Each answer list holds per window (and wall) its period ends, then the luminance range.
    auto lit = [](const std::vector<double>& a) {
        int n = 0;
        for (double v : a) n += v > 0;
        return n;
    };
    std::printf("CollectGlarePeriods, ray box test on: %.0f window-steps/s (%.3f s, %d non-zero answers)\n",
                window_steps / t_on, t_on, lit(boxed));
    std::printf("CollectGlarePeriods, ray box test off: %.0f window-steps/s (%.3f s)\n", window_steps / t_off, t_off);
    std::printf("ratio ray box test on/off: %.2f\n", t_off / t_on);

    // The multi-window loop: every window against all walls of the model at once.
    model.GlassWalls.AppendList(glass);
    auto run_all = [&](std::vector<double>& answers) {
        answers.clear();
        for (const TADSGePoint3d& top : tops) {
            TDPtrList<TADSGePoint3d> points(1);
            points.Append(new TADSGePoint3d(top));
            TADSGePointList periods(1);
            TDualPtrList<double> values;
            CollectGlarePeriods(
                p, points,
                [&](TLights& light, double, const TADSGePoint3d& at) { return light.GetReflectedLight(model, at); },
                periods, values);
            for (int k = 0; k < periods.Length(); ++k) {
                answers.push_back(periods[k]->x);
                answers.push_back(periods[k]->y);
            }
            const TADSGePoint3d range = GlareLuminanceRange(values);
            answers.push_back(range.x);
            answers.push_back(range.y);
        }
    };
    std::vector<double> all_boxed, all_unboxed;
    g_bRayBoxTest = 1;
    const double m_on = bench::best_of(repeat, [&] { run_all(all_boxed); });
    g_bRayBoxTest = 0;
    const double m_off = bench::best_of(repeat, [&] { run_all(all_unboxed); });
    std::printf("multi-window, ray box test on: %.0f window-steps/s (%.3f s, %d non-zero answers)\n",
                window_steps / m_on, m_on, lit(all_boxed));
    std::printf("multi-window, ray box test off: %.0f window-steps/s (%.3f s)\n", window_steps / m_off, m_off);
    std::printf("multi-window ratio ray box test on/off: %.2f\n", m_off / m_on);
    if (boxed != unboxed || all_boxed != all_unboxed) {
        std::fprintf(stderr, "the variants answer differently\n");
        return 1;
    }
    return 0;
}
