// The grid sunlight engine on the engine benchmark's district: 大寒 at latitude 39.9, 8:00 to
// 16:00 at a step of --step minutes, hours at ground level over the district's extents with about
// --points nodes, no labels. Prints the grid, the seconds of the fastest of --repeat runs and
// "total: X s". With --check the run is compared node by node with the node-by-node loop on one
// thread (exit 1 when a node differs); with --dump FILE the district, the grid and each step's
// sun go to a text file for the numpy peer (bench/insolar_grid_numpy.py).
//   bench_insolar_grid [--buildings N] [--points P | --spacing MM] [--step MIN] [--threads T]
//                      [--repeat R] [--check] [--dump FILE]
#include "insolar_district.h"

#include "insolar/analysis/grid_engine.h"
#include "insolar/core/parallel_periods.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "platform/mfc/ui/script_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr double kLongitude = 116.4, kHeight = 0;

struct Outcome {
    double seconds = 1e300;
    TSqTable2<float> grid;
    int columns = 0, rows = 0;
};

struct Setup {
    double spacing = 0, declination = 0, latitude = 0;
    int start = 0, end = 0, step = 1;
};

void run(TSunBuildingEx& district, const Setup& s, bool fill, int threads, int repeat, Outcome& out) {
    insolar::analysis::detail::grid_scan_fill() = fill;
    insolar::analysis::detail::grid_threads() = threads;
    for (int r = 0; r < repeat; ++r) {
        TADSGePoint3d origin;
        auto t0 = std::chrono::steady_clock::now();
        bool ok = CalcMultiPointSunlight(district.Buildings, district.Sources, 0, s.spacing, kLongitude, s.latitude,
                                         s.declination, s.start, s.end, s.step, kHeight, 0, false, 1, out.columns,
                                         out.rows, origin, out.grid, AcDbObjectId::kNull, false, 0, district.ExtMin,
                                         district.ExtMax);
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok) {
            std::fprintf(stderr, "the engine refused the run\n");
            std::exit(1);
        }
        out.seconds = std::min(out.seconds, t);
    }
    insolar::analysis::detail::grid_scan_fill() = true;
    insolar::analysis::detail::grid_threads() = 0;
}

/// The district (corners, base, height), the grid and the light vector of each step, as text.
bool dump(const char* path, TSunBuildingEx& district, const Setup& s, const Outcome& out) {
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f, "grid %.17g %.17g %.17g %d %d\n", district.ExtMin.x, district.ExtMin.y, s.spacing, out.columns,
                 out.rows);
    for (int i = 0; i < district.Buildings.Length(); ++i) {
        TSunBuilding* b = district.Buildings[i];
        std::fprintf(f, "building %.17g %.17g %d", b->Elevation, b->Height, b->Outline.Length());
        for (int k = 0; k < b->Outline.Length(); ++k) std::fprintf(f, " %.17g %.17g", b->Outline[k]->x, b->Outline[k]->y);
        std::fprintf(f, "\n");
    }
    for (int minute = s.start; minute <= s.end; minute += s.step) {
        double altitude = 0, azimuth = 0, cot = 0;
        CalcSunPosition(kLongitude, s.latitude, s.declination, minute / 60.0, &altitude, &azimuth, &cot);
        std::fprintf(f, "sun %d %.17g %.17g %.17g\n", minute, std::cos(altitude) * std::sin(azimuth),
                     std::cos(altitude) * std::cos(azimuth), -std::sin(altitude));
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DistrictSpec spec;
    spec.windows_per_building = 0;
    double spacing = 0, points = 250000;
    int repeat = 1, threads = 0, step = 1;
    bool check = false;
    const char* dump_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto take = [&](const char* name) { return !std::strcmp(argv[i], name) && value && ++i; };
        if (take("--buildings")) spec.buildings = std::atoi(value);
        else if (take("--points")) points = std::atof(value), spacing = 0;
        else if (take("--spacing")) spacing = std::atof(value);
        else if (take("--step")) step = std::atoi(value);
        else if (take("--threads")) threads = std::atoi(value);
        else if (take("--repeat")) repeat = std::max(1, std::atoi(value));
        else if (take("--dump")) dump_path = value;
        else if (!std::strcmp(argv[i], "--check")) check = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_insolar_grid [--buildings N] [--points P | --spacing MM] [--step MIN] "
                         "[--threads T] [--repeat R] [--check] [--dump FILE]\n");
            return 2;
        }
    }
    if (spec.buildings < 1 || step < 1 || threads < 0 || !(points >= 1)) {
        std::fprintf(stderr, "counts and the step must be at least 1, threads at least 0\n");
        return 2;
    }
    bench::use_solar_time_standard();
    TSunBuildingEx district(true);
    bench::make_district(spec, district);
    const TSunAnaParam period = bench::district_period();
    Setup s;
    s.latitude = period.Latitude;
    s.declination = period.Declination;
    s.start = static_cast<int>(period.StartMinute);
    s.end = static_cast<int>(period.EndMinute);
    s.step = step;
    const double w = district.ExtMax.x - district.ExtMin.x, h = district.ExtMax.y - district.ExtMin.y;
    s.spacing = spacing > 0 ? spacing : std::sqrt(w * h / points);

    // The engine's messages go to a buffer; nothing to read, so no break.
    std::istringstream in;
    std::ostringstream messages;
    ui::ScriptReader reader(in, /*terminal=*/false, "bench", &messages);
    ui::ReaderScope scope(reader);

    Outcome fast;
    run(district, s, true, threads, repeat, fast);
    const double nodes = (fast.columns + 1.0) * (fast.rows + 1.0);
    const int steps = (s.end - s.start) / s.step + 1;
    std::printf("district: %d buildings, grid %d x %d = %.0f nodes every %.0f mm, %d steps, %d threads\n",
                district.Buildings.Length(), fast.columns + 1, fast.rows + 1, nodes, s.spacing, steps,
                insolar::core::EffectiveThreadCount(threads, static_cast<std::size_t>(std::max(steps, fast.rows + 1))));
    std::printf("filled rows: %.0f node-steps/s\n", nodes * steps / fast.seconds);
    std::printf("total: %.3f s\n", fast.seconds);
    if (dump_path && !dump(dump_path, district, s, fast)) {
        std::fprintf(stderr, "cannot write %s\n", dump_path);
        return 2;
    }
    if (check) {
        Outcome reference;
        run(district, s, false, 1, 1, reference);
        std::printf("node by node, one thread: %.3f s (%.1f x)\n", reference.seconds, reference.seconds / fast.seconds);
        for (int i = 0; i <= fast.rows; ++i)
            for (int j = 0; j <= fast.columns; ++j)
                if (std::memcmp(&(*fast.grid.GetRow(i))[j], &(*reference.grid.GetRow(i))[j], sizeof(float))) {
                    std::fprintf(stderr, "the two runs differ at row %d, column %d\n", i, j);
                    return 1;
                }
        std::printf("hours identical at every node\n");
    }
    return 0;
}
