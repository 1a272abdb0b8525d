// One recomputation of every sample of a valid-sunlight building on the engine benchmark's
// district (winter solstice, latitude 39.9, 9:00 to 15:00 at a ten-minute step, analysis plane at
// 3 m): every building is both an obstruction (its shadow precomputed) and a subject sampled every
// 2 m along its outline. Samples x steps per second with the rotated-box pre-test of the shadows,
// against the same recomputation testing every shadow exactly, and their ratio. Exits 1 when the
// two give different values. Each run is repeated --repeat times (default 3); the fastest counts.
//   bench_insolar_validsun [--buildings N] [--repeat R]
#include "insolar_district.h"

#include "insolar/core/sun_model.h"
#include "insolar/model/valid_sunlight.h"

#include "platform/mfc/ui/script_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

constexpr double kLongitude = 116.4, kLatitude = 39.9, kDeclination = -23.45, kHeight = 3000;
constexpr int kStart = 9 * 60, kEnd = 15 * 60, kStep = 10;

double time_runs(TDbValidSunlight& e, bool pretest, int repeat, std::vector<double>& values) {
    insolar::model::detail::valid_sun_box_pretest() = pretest;
    double best = 1e300;
    for (int r = 0; r < repeat; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        e.Recompute();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    insolar::model::detail::valid_sun_box_pretest() = true;
    values.clear();
    for (int i = 0; i < e.Values.Length(); ++i) values.push_back(*e.Values[i]);
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DistrictSpec spec;
    spec.windows_per_building = 0;
    int repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--buildings")) spec.buildings = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[i + 1]));
    }
    bench::use_solar_time_standard();
    TSunBuildingEx district(true);
    bench::make_district(spec, district);

    std::istringstream in;
    std::ostringstream messages;
    ui::ScriptReader reader(in, /*terminal=*/false, "bench", &messages);
    ui::ReaderScope scope(reader);

    const int steps = (kEnd - kStart) / kStep + 1;
    TDbValidSunlight e(steps);
    e.StartMinute = kStart;
    e.EndMinute = kEnd;
    e.Step = kStep;
    e.Longitude = kLongitude;
    e.Latitude = kLatitude;
    e.Declination = kDeclination;
    e.AnaHeight = kHeight;
    e.SampleDist = 2000;
    TDPtrList<TShadowSource> none(1);
    if (!insolar::model::precompute_valid_sun_shadows(e, district.Buildings, none, /*meter=*/false)) return 1;
    for (int i = 0; i < district.Buildings.Length(); ++i) {
        const TSunBuilding* b = district.Buildings[i];
        e.AddSubject(b->Outline, b->Elevation, b->Height);
    }
    e.SampleOwnOutlines();

    std::vector<double> fast_values, exact_values;
    const double fast = time_runs(e, true, repeat, fast_values);
    const double exact = time_runs(e, false, repeat, exact_values);
    const double work = static_cast<double>(e.Samples.Length()) * steps;
    int shadows = 0;
    for (const auto& list : e.Shadows) shadows += list.Length();
    std::printf("district: %d buildings, %d samples, %d steps, %d shadows in all\n", district.Buildings.Length(),
                e.Samples.Length(), steps, shadows);
    std::printf("with the rotated-box pre-test: %.0f sample-steps/s (%.3f s)\n", work / fast, fast);
    std::printf("every shadow tested exactly:   %.0f sample-steps/s (%.3f s)\n", work / exact, exact);
    std::printf("ratio: %.1f\n", exact / fast);
    if (fast_values != exact_values) {
        std::fprintf(stderr, "the two runs differ\n");
        return 1;
    }
    return 0;
}
