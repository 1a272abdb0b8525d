// The envelope search on a generated district (大寒, 8:00 to 16:00 at a one-minute step, true solar
// time at latitude 39.9): the district's buildings stand, their windows are protected, and a 70 m
// square lot south of them, cut into 5 m units (196) up to 100 m high, is searched. Times the
// initialisation pass and ten generations, and compares the evaluations per second of the search
// (cached shadows) with the same evaluations casting every unit's shade afresh with
// TSunBuilding::GetWindowShadePeriods. Exits 1 when the two evaluations disagree.
//   bench_insolar_envelope [--buildings N] [--windows M per building] [--repeat R]
// The case we quote: the default district of 4 buildings with 10 windows each (40 windows).
#include "insolar_district.h"

#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/optimisation/shape.h"
#include "insolar/optimisation/shaper.h"
#include "nexcore/entity_base.h"
#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/script_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

/// The lit minutes of every window under `shape`, its units' shades cast afresh.
std::vector<double> afresh(TShaper& s, TShape& shape) {
    std::vector<double> out;
    const std::int32_t units = shape.GetLength();
    for (std::int32_t j = 0; j < s.m_windows.GetLength(); ++j) {
        TTimeList shadows;
        for (std::int32_t i = 0; i < units; ++i) {
            TSunBuilding b;
            b.Outline = s.m_unitModel.Buildings[i]->Outline;
            b.Elevation = s.m_unitGroups[i].m_baseElevation;
            b.Height = shape.Gene(i).Height();
            TTimeList one;
            b.GetWindowShadePeriods(s.m_param, *s.m_windows[j], one);
            shadows.Merge(one);
        }
        TTimeList lit(s.BaseSunlight(j));
        lit.Subtract(shadows);
        out.push_back(TShaper::Measure(lit));
    }
    return out;
}

/// The same through the cache.
std::vector<double> cached(TShaper& s, TShape& shape) {
    std::vector<double> out;
    for (std::int32_t j = 0; j < s.m_windows.GetLength(); ++j) {
        TTimeList shadows;
        shape.CollectShadows(j, shadows);
        TTimeList lit(s.BaseSunlight(j));
        lit.Subtract(shadows);
        out.push_back(TShaper::Measure(lit));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DistrictArgs args;
    args.spec.buildings = 4;
    args.spec.windows_per_building = 10;
    if (!bench::parse_district_args(argc, argv, /*threads=*/false, args)) return 2;
    bench::use_district_standard();

    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "bench", &out);
    ui::ReaderScope scope(reader);
    VskSubExport::RegisterEntityClasses();
    AcDbDatabase db;
    acdbHostApplicationServices()->setWorkingDatabase(&db);

    double best_search = 1e300, best_eval = 1e300, best_fresh = 1e300;
    long long evaluations = 0;
    int windows = 0, units = 0;
    for (int r = 0; r < args.repeat; ++r) {
        TSunBuildingEx district(true);
        bench::make_district(args.spec, district);
        TShaper s;
        s.m_param = bench::district_period();
        s.m_floorHeight = 3000;
        s.m_defaultMinutes = 120;
        s.m_budget = 10000000;
        s.SetMaxNum(200);
        s.SetMutationRatio(100);
        s.m_allowWorsening = 0;
        // The district's windows move into the search; its buildings are the existing ones.
        district.Windows.owns = 0;
        for (int k = 0; k < district.Windows.Length(); ++k) s.m_windows.AddTail(district.Windows[k]);
        district.Windows.Reset();
        district.Windows.owns = 1;
        s.CalcExistingShade(district);
        s.m_siteArea = 70000.0 * 70000.0;
        TDPtrList<TSunBuilding> lot;
        auto* site = new TSunBuilding;
        site->Outline = QVGePoly2D(1);
        for (auto [x, y] : {std::pair{0.0, -80000.0}, {70000.0, -80000.0}, {70000.0, -10000.0}, {0.0, -10000.0}})
            site->Outline.AppendNode(TADSGePoint3d(x, y, 0), 0);
        site->Height = 100000;
        lot.Append(site);
        if (!s.InitUnits(lot, 5000)) return 1;
        windows = s.m_windows.GetLength();
        units = s.m_unitGroups.GetLength();

        const auto t0 = Clock::now();
        long long evals = 0;
        s.Evolve();
        evals += s.GetLength();
        for (int g = 0; g < 10; ++g) {
            evals += s.ChildrenPerGeneration();
            s.Evolve();
        }
        best_search = std::min(best_search, seconds_since(t0));
        evaluations = evals;

        // Evaluations alone, cached and afresh, on the final population.
        const int sample = std::min<std::int32_t>(s.GetLength(), 20);
        auto t1 = Clock::now();
        for (int k = 0; k < sample; ++k) static_cast<TShape*>(s[k])->Evaluate();
        best_eval = std::min(best_eval, seconds_since(t1) / sample);
        t1 = Clock::now();
        std::vector<std::vector<double>> slow;
        for (int k = 0; k < sample; ++k) slow.push_back(afresh(s, *static_cast<TShape*>(s[k])));
        best_fresh = std::min(best_fresh, seconds_since(t1) / sample);
        for (int k = 0; k < sample; ++k) {
            const std::vector<double> fast = cached(s, *static_cast<TShape*>(s[k]));
            for (std::size_t j = 0; j < fast.size(); ++j)
                if (std::abs(fast[j] - slow[static_cast<std::size_t>(k)][j]) > 1e-9) {
                    std::fprintf(stderr, "candidate %d window %zu: cached %.6f, afresh %.6f minutes\n", k, j, fast[j],
                                 slow[static_cast<std::size_t>(k)][j]);
                    return 1;
                }
        }
    }
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    std::printf("envelope search: %d windows, %d units, initialisation and 10 generations: %.3f s (%lld evaluations)\n",
                windows, units, best_search, evaluations);
    std::printf("evaluations per second: cached %.1f, afresh %.2f, ratio %.0f\n", 1 / best_eval, 1 / best_fresh,
                best_fresh / best_eval);
    return 0;
}
