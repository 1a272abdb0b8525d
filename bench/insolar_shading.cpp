// Subject-object shading decisions on the engine benchmark's district (winter solstice, latitude
// 39.9, 9:00 to 15:00 at a ten-minute step, shadows at ground level), decided by the range test
// as the relation table does with advanced shading analysis: decisions per second when every
// subject keeps its range region from the first object that tests it (as the table command
// keeps its subject models), against a reference that rebuilds each subject's range for every
// pair. Exits 1 when the two disagree on any pair.
// Each pass runs --repeat times (default 3); the fastest run counts.
//   bench_insolar_shading [--buildings N] [--repeat R]
#include "insolar_district.h"

#include "insolar/core/sun_model.h"
#include "insolar/reports/shading_rule.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "nexcore/kernel_globals.h"

#include "platform/host/dbregion.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kLongitude = 116.4, kLatitude = 39.9, kDeclination = -23.45, kHeight = 0;
constexpr int kStart = 9 * 60, kEnd = 15 * 60, kStep = 10;

using Models = std::vector<std::unique_ptr<TSunBuildingEx>>;

/// One non-owning model per building of `district`, named after its index.
Models split(TSunBuildingEx& district) {
    Models out;
    for (int i = 0; i < district.Buildings.Length(); ++i) {
        auto m = std::make_unique<TSunBuildingEx>(false);
        m->Buildings.Append(district.Buildings[i]);
        m->Name = std::to_wstring(i).c_str();
        m->CalcExtents();
        m->BuildPlanRegion();
        out.push_back(std::move(m));
    }
    return out;
}

void drop_ranges(Models& models) {
    for (auto& m : models) {
        delete m->ObjectRange;
        m->ObjectRange = nullptr;
    }
}

/// Decides every ordered pair; `rebuild` drops the subject's range before each decision.
std::vector<char> decide_all(Models& models, bool rebuild) {
    const auto rule = insolar::reports::ShadingRuleOf(true, false);
    std::vector<char> answers;
    for (auto& object : models)
        for (auto& subject : models) {
            if (object == subject) continue;
            if (rebuild) {
                delete subject->ObjectRange;
                subject->ObjectRange = nullptr;
            }
            answers.push_back(insolar::reports::SubjectShadesObject(
                rule,
                [&] {
                    return object->BuildObjectRange(*subject, kLongitude, kLatitude, kDeclination, kStart, kEnd, kStep,
                                                    kHeight) == 1;
                },
                [] { return false; }));
        }
    return answers;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DistrictSpec spec;
    spec.buildings = 36;
    spec.windows_per_building = 0;
    int repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--buildings")) spec.buildings = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--repeat")) repeat = std::atoi(argv[i + 1]);
    }
    VskGeLib::g_bFastCalMode = 1;
    bench::use_solar_time_standard();
    TSunBuildingEx district(true);
    bench::make_district(spec, district);
    Models models = split(district);
    const double pairs = static_cast<double>(models.size()) * (models.size() - 1);

    double best_cached = 1e300, best_reference = 1e300;
    std::vector<char> cached, reference;
    for (int r = 0; r < repeat; ++r) {
        drop_ranges(models);
        auto t0 = std::chrono::steady_clock::now();
        cached = decide_all(models, false);
        best_cached = std::min(best_cached, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        t0 = std::chrono::steady_clock::now();
        reference = decide_all(models, true);
        best_reference =
            std::min(best_reference, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    drop_ranges(models);
    int shading = 0;
    for (char a : cached) shading += a;
    std::printf("district: %zu buildings, %.0f pairs, %d shading pairs\n", models.size(), pairs, shading);
    std::printf("ranges kept between objects: %.0f decisions/s (%.3f s)\n", pairs / best_cached, best_cached);
    std::printf("range rebuilt for every pair: %.0f decisions/s (%.3f s)\n", pairs / best_reference, best_reference);
    std::printf("ratio: %.1f\n", best_reference / best_cached);
    if (cached != reference) {
        std::fprintf(stderr, "the cached and rebuilt ranges decide differently\n");
        return 1;
    }
    return 0;
}
