// One call of the threaded window-period routine on the buildings and windows of the end-to-end
// site (bench/insolar_site.py writes them): what the window table's analysis step is measured
// against. The rules, place and day are those the site's script chooses in the window table's
// dialog: the national standard (full window, total effective sunlight, no orientation rule,
// true solar time), Beijing, the winter solstice, 9:00 to 15:00 at a one-minute step.
//   bench_insolar_site_engine INPUT [--repeat R] [--threads T]
// INPUT lines: "B x0 y0 x1 y1 height" and "W x y z rotation width height" (insertion point,
// radians, the window block's X and Z scales), in millimetres. The first call of the process is
// reported apart (cold) from the median and best of the R calls after it (warm).
#include "insolar_district.h"

#include "insolar/core/parallel_periods.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr double kLatitude = 39.9;   // Beijing, 39°54'
constexpr double kStartMinute = 540, kEndMinute = 900;

bool read_site(const char* path, TSunBuildingEx& model) {
    std::ifstream in(path);
    if (!in) return false;
    int buildings = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        char kind = 0;
        s >> kind;
        if (kind == 'B') {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0, h = 0;
            if (!(s >> x0 >> y0 >> x1 >> y1 >> h)) return false;
            auto* b = new TSunBuilding;
            b->Outline = QVGePoly2D(1);
            for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x1, y1}, std::pair{x0, y1}})
                b->Outline.AppendNode(TADSGePoint3d(x, y, 0), 0);
            b->Height = h;
            wchar_t name[16];
            std::swprintf(name, 16, L"%d#", ++buildings);
            b->Name = name;
            b->UpdateExtents();
            model.Buildings.Append(b);
        } else if (kind == 'W') {
            double x = 0, y = 0, z = 0, r = 0, w = 0, h = 0;
            if (!(s >> x >> y >> z >> r >> w >> h)) return false;
            auto* win = new TWinSunlightInfo;
            win->Rotation = r;
            win->Center = TADSGePoint3d(x + w / 2 * std::cos(r), y + w / 2 * std::sin(r), z);
            win->Width = std::fabs(w);
            win->Height = std::fabs(h);
            model.Windows.Append(win);
        }
    }
    model.CalcExtents();
    return model.Buildings.Length() > 0 && model.Windows.Length() > 0;
}

void use_national_standard() {
    TSunStdSet rules;
    rules.Name = L"国家标准";
    rules.EffectiveRule = 1;
    rules.MinWallAngle = 0;
    rules.StatMethod = 0;
    bench::use_standard(rules);
    g_bRayBoxTest = 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INPUT [--repeat R] [--threads T]\n", argv[0]);
        return 2;
    }
    int repeat = 3, threads = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--threads")) threads = std::atoi(argv[i + 1]);
    }
    use_national_standard();
    TSunBuildingEx model(/*owns=*/true);
    if (!read_site(argv[1], model)) {
        std::fprintf(stderr, "cannot read the site %s\n", argv[1]);
        return 2;
    }
    TSunAnaParam p;
    p.Latitude = kLatitude;
    p.Declination = bench::declination_of(L"冬至");
    p.StartMinute = kStartMinute;
    p.EndMinute = kEndMinute;
    p.Step = 1;
    // The first call is cold, as the window table's is in a fresh cadhost: new threads, their
    // first allocations, pages touched for the first time. The `repeat` calls after it are warm.
    double first = 0;
    std::vector<double> runs;
    double lit = 0;
    for (int k = 0; k <= repeat; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        auto periods = insolar::core::ComputeWindowPeriods(model, p, threads, insolar::core::LastStep::kInRange);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (k == 0) first = took;
        else runs.push_back(took);
        if (!periods) {
            std::fprintf(stderr, "%s\n", periods.error().message.c_str());
            return 1;
        }
        lit = 0;
        for (TTimeList& l : *periods)
            for (const TTimeSeg* s = l.GetFirst(); s; s = l.GetNext(s)) lit += s->End - s->Start;
    }
    std::sort(runs.begin(), runs.end());
    std::printf("engine: one call on %d buildings, %d windows x %d steps, %d threads: median %.3f s, best %.3f s "
                "(%.0f lit window-minutes)\n",
                model.Buildings.Length(), model.Windows.Length(), static_cast<int>(kEndMinute - kStartMinute) + 1,
                insolar::core::EffectiveThreadCount(threads, model.Windows.Length()), runs[runs.size() / 2], runs[0],
                lit);
    std::printf("engine: first (cold) call %.1f ms, median of %d warm calls %.1f ms\n", first * 1000,
                static_cast<int>(runs.size()), runs[runs.size() / 2] * 1000);
    return 0;
}
