// The time-step loop of the window analysis on a generated district (大寒, 8:00 to 16:00 at a
// one-minute step, true solar time at latitude 39.9): windows×steps per second of the one-by-one
// reference loop, of the threaded and indexed loop at one and at all threads, and of Embree
// casting the same rays (test point toward the sun, for the steps in which the sun is up and in
// front of the facade) as the bound we measure ourselves against: one by one, in packets of 16
// and as a stream, both coherent, on a device of as many threads, its scene build counted. Exits 1
// when the fast loop's periods differ from the reference.
// Each loop runs --repeat times (default 3); the fastest run counts. On large districts the full
// scan of the reference loop takes too long: --check-every K runs it on every K-th window only (its
// time scaled up to all windows), and --reference indexed gives it the model's ray index (the
// one-by-one indexed path, which never uses the fast loop's per-window fans).
//   bench_insolar_engine [--buildings N] [--windows M per building] [--threads T] [--repeat R]
//                        [--check-every K] [--reference full|indexed]
// The cases we measure: --buildings 64 --windows 16, --buildings 512 --windows 10, and the district
// of 50,000 windows: --buildings 5000 --windows 10 --threads 8 --check-every 50 --reference indexed.
#include "insolar_district.h"

#include "insolar/core/parallel_periods.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#ifdef BENCH_HAVE_EMBREE
#include "embree_scene.h"
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr double kLatitude = 39.9;
constexpr double kStartMinute = 480, kEndMinute = 960;
constexpr int kStep = 1;
constexpr double kMmPerMetre = 1000;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool same(TTimeList& a, TTimeList& b) {
    if (a.GetLength() != b.GetLength()) return false;
    for (const TTimeSeg *x = a.GetFirst(), *y = b.GetFirst(); x && y; x = a.GetNext(x), y = b.GetNext(y))
        if (x->Start != y->Start || x->End != y->End) return false;
    return true;
}

[[maybe_unused]] double lit_minutes(std::vector<TTimeList>& lists) {
    double sum = 0;
    for (TTimeList& l : lists)
        for (const TTimeSeg* s = l.GetFirst(); s; s = l.GetNext(s)) sum += s->End - s->Start;
    return sum;
}

struct Rate {
    const char* name;
    double seconds;
};

#ifdef BENCH_HAVE_EMBREE
// The rays the engine tests: from each window's test point toward the sun, for every step with
// the sun up and in front of the facade, in metres; a window's rays are neighbours, step by step.
std::vector<bench::Ray> engine_rays(TSunBuildingEx& model, const TSunAnaParam& p) {
    std::vector<TADSGePoint3d> lights;
    for (double t = p.StartMinute; t <= p.EndMinute; t += p.Step) {
        double h = 0, a = 0;
        CalcSunPosition(p.Longitude, p.Latitude, p.Declination, t / 60, &h, &a, nullptr);
        if (h > 0) lights.push_back(SunLightVector(h, a));
    }
    std::vector<bench::Ray> rays;
    rays.reserve(static_cast<std::size_t>(model.Windows.Length()) * lights.size());
    for (int i = 0; i < model.Windows.Length(); ++i) {
        const TWinSunlightInfo* w = model.Windows[i];
        const TADSGePoint3d o = w->GetTestPoint();
        const double n = w->Rotation - std::numbers::pi / 2;
        for (const TADSGePoint3d& l : lights) {
            if (-l.x * std::cos(n) - l.y * std::sin(n) <= 0) continue;   // behind the facade
            rays.push_back({{static_cast<float>(o.x / kMmPerMetre), static_cast<float>(o.y / kMmPerMetre),
                             static_cast<float>(o.z / kMmPerMetre)},
                            {static_cast<float>(-l.x), static_cast<float>(-l.y), static_cast<float>(-l.z)}});
        }
    }
    return rays;
}

std::vector<bench::Triangle> district_triangles(TSunBuildingEx& model) {
    std::vector<bench::Triangle> out;
    for (int i = 0; i < model.Buildings.Length(); ++i) {
        TSunBuilding* b = model.Buildings[i];
        std::array<std::array<double, 2>, 4> corners{};
        for (int k = 0; k < 4; ++k) corners[k] = {b->Outline[k]->x / kMmPerMetre, b->Outline[k]->y / kMmPerMetre};
        bench::add_box(out, corners, b->Elevation / kMmPerMetre, (b->Elevation + b->Height) / kMmPerMetre);
    }
    return out;
}

enum class Cast { kSingle, kPackets, kStream };

// Casts every ray on `threads` threads, which take blocks of rays from a shared counter; returns
// how many reached the sun.
long cast_all(const bench::EmbreeScene& scene, const std::vector<bench::Ray>& rays, int threads, Cast how) {
    constexpr std::size_t kBlock = 4096;   // rays a thread takes at once, whole packets
    std::atomic<long> open{0};
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        long n = 0;
        for (std::size_t from = next.fetch_add(kBlock); from < rays.size(); from = next.fetch_add(kBlock)) {
            const std::size_t count = std::min(kBlock, rays.size() - from);
            switch (how) {
            case Cast::kSingle: n += scene.count_open_single(rays.data() + from, count); break;
            case Cast::kPackets: n += scene.count_open_packets(rays.data() + from, count); break;
            case Cast::kStream: n += scene.count_open_stream(rays.data() + from, count); break;
            }
        }
        open += n;
    };
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; ++k) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return open;
}
#endif
}  // namespace

int main(int argc, char** argv) {
    // This benchmark's own options, the district's to the shared parser.
    int check_every = 1;
    bool indexed_reference = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && !std::strcmp(argv[i], "--check-every")) {
            check_every = std::atoi(argv[++i]);
        } else if (i + 1 < argc && !std::strcmp(argv[i], "--reference")) {
            const char* how = argv[++i];
            indexed_reference = !std::strcmp(how, "indexed");
            if (!indexed_reference && std::strcmp(how, "full")) {
                std::fprintf(stderr, "--reference is full or indexed\n");
                return 2;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (check_every < 1) {
        std::fprintf(stderr, "--check-every must be at least 1\n");
        return 2;
    }
    bench::DistrictArgs args;
    if (!bench::parse_district_args(static_cast<int>(rest.size()), rest.data(), /*threads=*/true, args)) return 2;
    const bench::DistrictSpec& spec = args.spec;
    const int threads = args.threads;
    const int repeat = args.repeat;

    // Minimum-angle rule at 0°, test point, true solar time.
    bench::use_district_standard();

    TSunAnaParam p;
    p.Latitude = kLatitude;
    p.Declination = bench::declination_of(L"大寒");
    p.StartMinute = kStartMinute;
    p.EndMinute = kEndMinute;
    p.Step = kStep;

    TSunBuildingEx model(/*owns=*/true);
    bench::make_district(spec, model);
    const int windows = model.Windows.Length();
    const int steps = static_cast<int>((kEndMinute - kStartMinute) / kStep) + 1;
    const int all = insolar::core::EffectiveThreadCount(threads, static_cast<std::size_t>(windows));
    const double work = static_cast<double>(windows) * steps;
    std::printf("district: %d buildings, %d windows, %d steps (大寒 08:00-16:00, 1 min), %u cores, %d threads\n",
                spec.buildings, windows, steps, std::thread::hardware_concurrency(), all);

    std::vector<Rate> rates;
    std::vector<TTimeList> reference;
    double best = 1e300;
    if (indexed_reference) model.BuildRayIndex();
    int checked = 0;
    for (int k = 0; k < repeat; ++k) {
        reference.assign(windows, TTimeList());
        checked = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < windows; i += check_every, ++checked)
            model.GetWindowSunPeriods(p, *model.Windows[i], reference[i]);
        best = std::min(best, seconds_since(t0));
    }
    model.DropRayIndex();
    if (check_every > 1 || indexed_reference)
        std::printf("reference loop: %s scan, %d of %d windows, time scaled to all\n",
                    indexed_reference ? "indexed" : "full", checked, windows);
    rates.push_back({"reference loop, 1 thread", best * windows / checked});

    bool identical = true;
    for (int n : {1, all}) {
        best = 1e300;
        for (int k = 0; k < repeat; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            auto fast = insolar::core::ComputeWindowPeriods(model, p, n);
            best = std::min(best, seconds_since(t0));
            if (!fast) {
                std::fprintf(stderr, "%s\n", fast.error().message.c_str());
                return 1;
            }
            for (int i = 0; i < windows; i += check_every) identical = identical && same((*fast)[i], reference[i]);
        }
        rates.push_back({n == 1 ? "optimised loop, 1 thread" : "optimised loop, all threads", best});
    }

    std::printf("%-32s %10s %16s\n", "loop", "seconds", "windows×steps/s");
    auto print = [&](const Rate& r) { std::printf("%-32s %10.3f %16.0f\n", r.name, r.seconds, work / r.seconds); };
    for (const Rate& r : rates) print(r);
    std::printf("optimised 1 thread / reference: %.2f\n", rates[0].seconds / rates[1].seconds);
    std::printf("optimised all threads / reference: %.2f\n", rates[0].seconds / rates[2].seconds);

#ifdef BENCH_HAVE_EMBREE
    // Embree on a device of as many threads as the loop it is set against: the scene build (its
    // triangles from the model, then the BVH) and each way of casting the rays, the fastest run of
    // each counting; the bound is the build plus the fastest cast.
    const std::vector<bench::Ray> rays = engine_rays(model, p);
    long open = 0, lit_by[3] = {0, 0, 0};
    for (int n : {1, all}) {
        const char* threads_text = n == 1 ? "1 thread" : "all threads";
        double build = 1e300, single = 1e300, packets = 1e300, stream = 1e300;
        for (int k = 0; k < repeat; ++k) {
            auto t0 = std::chrono::steady_clock::now();
            const bench::EmbreeScene scene(district_triangles(model), n);
            build = std::min(build, seconds_since(t0));
            for (auto [how, time] : {std::pair{Cast::kSingle, &single}, {Cast::kPackets, &packets},
                                     {Cast::kStream, &stream}}) {
                t0 = std::chrono::steady_clock::now();
                lit_by[static_cast<int>(how)] = cast_all(scene, rays, n, how);
                *time = std::min(*time, seconds_since(t0));
            }
        }
        open = lit_by[0];
        std::printf("Embree, %s: scene build %.3f s; rays one by one %.3f s, packets of 16 %.3f s, stream %.3f s\n",
                    threads_text, build, single, packets, stream);
        const double cast = std::min(packets, stream);
        const Rate bound{n == 1 ? "Embree coherent + build, 1 thr" : "Embree coherent + build, all", build + cast};
        print(bound);
        const double ours = n == 1 ? rates[1].seconds : rates[2].seconds;
        std::printf("optimised / Embree coherent, %s: %.2f with its scene build, %.2f without\n", threads_text,
                    ours / (build + cast), ours / cast);
    }
    // Single precision and each way's own triangle test: a few grazing rays may come out apart.
    if (lit_by[1] != open || lit_by[2] != open)
        std::printf("Embree's lit rays: one by one %ld, packets %ld, stream %ld\n", open, lit_by[1], lit_by[2]);
    if (check_every == 1)
        std::printf("rays cast: %zu; lit window-minutes: engine %.0f, Embree %ld\n", rays.size(),
                    lit_minutes(reference), open);
    else
        std::printf("rays cast: %zu; Embree lit rays %ld\n", rays.size(), open);
#else
    std::printf("Embree not built: no bound (install libembree-dev)\n");
#endif
    std::printf("optimised periods identical to the reference: %s\n", identical ? "yes" : "NO");
    return identical ? 0 : 1;
}
