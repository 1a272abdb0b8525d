// The grid sunlight engine on the engine benchmark's district (winter solstice, latitude 39.9,
// 9:00 to 15:00 at a ten-minute step, hours at ground level, no labels): nodes x steps per second
// with the box pre-filters, against a reference run that tests every node against every building
// and shadow outline exactly, and their ratio. Exits 1 when the two grids differ.
// Each run is repeated --repeat times (default 3); the fastest counts.
//   bench_insolar_grid [--buildings N] [--spacing MM] [--repeat R]
#include "insolar_district.h"

#include "insolar/analysis/grid_engine.h"
#include "insolar/core/sun_model.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "platform/mfc/ui/script_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr double kLongitude = 116.4, kLatitude = 39.9, kDeclination = -23.45, kHeight = 0;
constexpr int kStart = 9 * 60, kEnd = 15 * 60, kStep = 10;

struct Outcome {
    double seconds = 1e300;
    TSqTable2<float> grid;
    int columns = 0, rows = 0;
};

void run(TSunBuildingEx& district, double spacing, bool prefilters, int repeat, Outcome& out) {
    insolar::analysis::detail::grid_prefilters() = prefilters;
    for (int r = 0; r < repeat; ++r) {
        TADSGePoint3d origin;
        auto t0 = std::chrono::steady_clock::now();
        bool ok = CalcMultiPointSunlight(district.Buildings, district.Sources, 0, spacing, kLongitude, kLatitude,
                                         kDeclination, kStart, kEnd, kStep, kHeight, 0, false, 1, out.columns, out.rows,
                                         origin, out.grid, AcDbObjectId::kNull, false, 0, district.ExtMin,
                                         district.ExtMax);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok) {
            std::fprintf(stderr, "the engine refused the run\n");
            std::exit(1);
        }
        out.seconds = std::min(out.seconds, s);
    }
    insolar::analysis::detail::grid_prefilters() = true;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DistrictSpec spec;
    spec.windows_per_building = 0;
    double spacing = 4000;
    int repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--buildings")) spec.buildings = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--spacing")) spacing = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[i + 1]));
    }
    bench::use_solar_time_standard();
    TSunBuildingEx district(true);
    bench::make_district(spec, district);

    // The engine's messages go to a buffer; nothing to read, so no break.
    std::istringstream in;
    std::ostringstream messages;
    ui::ScriptReader reader(in, /*terminal=*/false, "bench", &messages);
    ui::ReaderScope scope(reader);

    Outcome fast, reference;
    run(district, spacing, true, repeat, fast);
    run(district, spacing, false, repeat, reference);
    const double nodes = (fast.columns + 1.0) * (fast.rows + 1.0);
    const double steps = (kEnd - kStart) / kStep + 1;
    std::printf("district: %d buildings, grid %d x %d nodes every %.0f mm, %.0f steps\n", district.Buildings.Length(),
                fast.columns + 1, fast.rows + 1, spacing, steps);
    std::printf("with box pre-filters: %.0f node-steps/s (%.3f s)\n", nodes * steps / fast.seconds, fast.seconds);
    std::printf("every outline tested: %.0f node-steps/s (%.3f s)\n", nodes * steps / reference.seconds,
                reference.seconds);
    std::printf("ratio: %.1f\n", reference.seconds / fast.seconds);
    for (int i = 0; i <= fast.rows; ++i)
        for (int j = 0; j <= fast.columns; ++j)
            if ((*fast.grid.GetRow(i))[j] != (*reference.grid.GetRow(i))[j]) {
                std::fprintf(stderr, "the two runs differ at row %d, column %d\n", i, j);
                return 1;
            }
    return 0;
}
