// One recomputation of every sample of a valid-sunlight building on the engine benchmark's
// district (winter solstice, latitude 39.9, 9:00 to 15:00 at a ten-minute step, analysis plane at
// 3 m): every building is both an obstruction (its shadow precomputed) and a subject sampled every
// 2 m along its outline. Samples x steps per second with the rotated-box pre-test of the shadows,
// against the same recomputation testing every shadow exactly, and their ratio. Exits 1 when the
// two give different values. Each run is repeated --repeat times (default 3); the fastest counts.
// Then one step of the building sunlight jig: four buildings of the district moved as the subject,
// every sample along the others recomputed in the plan drawing, as a ratio to the precomputation
// of the shadows that the command does once before the jig.
//   bench_insolar_validsun [--buildings N] [--repeat R]
#include "insolar_district.h"

#include "insolar/core/sun_model.h"
#include "insolar/model/valid_sunlight.h"

#include "nexcore/entity_base.h"
#include "nexcore/model_export.h"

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

    // The jig: samples along every building but the first four, which are the subject, moved 6 m
    // south; the shadows of the others precomputed once.
    constexpr int kMoved = 4;
    if (district.Buildings.Length() <= kMoved) return 0;
    TDbValidSunlight jig(steps);
    jig.StartMinute = kStart;
    jig.EndMinute = kEnd;
    jig.Step = kStep;
    jig.Longitude = kLongitude;
    jig.Latitude = kLatitude;
    jig.Declination = kDeclination;
    jig.AnaHeight = kHeight;
    jig.SampleDist = 2000;
    jig.MoveSubject = 1;
    TDPtrList<TSunBuilding> fixed(0);
    for (int i = kMoved; i < district.Buildings.Length(); ++i) fixed.Append(district.Buildings[i]);
    double precompute = 1e300;
    for (int r = 0; r < repeat; ++r) {
        for (auto& list : jig.Shadows) list.Reset();
        for (auto& list : jig.ShadowBoxes) list.Reset();
        const auto t0 = std::chrono::steady_clock::now();
        if (!insolar::model::precompute_valid_sun_shadows(jig, fixed, none, /*meter=*/false)) return 1;
        precompute = std::min(precompute, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    for (int i = kMoved; i < district.Buildings.Length(); ++i) {
        const TSunBuilding* b = district.Buildings[i];
        jig.AddSubject(b->Outline, b->Elevation, b->Height);
    }
    jig.SampleOwnOutlines();
    jig.Outlines.Reset();
    jig.Extrusions.Reset();
    for (int i = 0; i < kMoved; ++i) {
        const TSunBuilding* b = district.Buildings[i];
        jig.AddSubject(b->Outline, b->Elevation, b->Height);
    }
    jig.MoveMatrix.setToTranslation(AcGeVector3d(0, -6000, 0));
    double step = 1e300;
    for (int r = 0; r < repeat; ++r) {
        AcDbVoidPtrArray scratch;
        QVGiExplodeDraw stream(scratch);
        jig.RecomputeAlways = 1;
        const auto t0 = std::chrono::steady_clock::now();
        jig.ExplodeOrDraw2d(stream);
        step = std::min(step, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        VskExport::ReleaseEntSet(scratch);
    }
    std::printf("jig step: %d moved buildings, %d samples recomputed: %.3f s; shadow precomputation %.3f s; "
                "ratio %.2f\n", kMoved, jig.Samples.Length(), step, precompute, step / precompute);
    return 0;
}
