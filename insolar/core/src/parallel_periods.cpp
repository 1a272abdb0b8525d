// Window and point periods over threads. The item lists of a model move their cursors when read,
// so no two threads share one: each worker gets its own copy of the buildings and obstructions
// with its own spatial index, and takes windows or points by number from a shared counter. Each
// result depends on its window alone, so the thread count never changes an answer. In a watched
// run the calling thread, between its own windows and while it waits for the others, polls the
// watch, which may use the host and stop the counter.
#include "insolar/core/parallel_periods.h"

#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "model_internal.h"
#include "period_walk_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace insolar::core {
namespace {
using core_detail::StepSuns;

std::unique_ptr<TSunBuilding> copy_of(const TSunBuilding& b) {
    auto c = std::make_unique<TSunBuilding>();
    c->Outline = b.Outline;
    c->Elevation = b.Elevation;
    c->Height = b.Height;
    c->Name = b.Name;
    c->Group = b.Group;
    c->Handle = b.Handle;
    c->Balcony = b.Balcony;
    c->AttachWindow = b.AttachWindow;
    c->AttachFloor = b.AttachFloor;
    c->ExtMin = b.ExtMin;
    c->ExtMax = b.ExtMax;
    return c;
}

std::unique_ptr<TShadowSource> copy_of(const TShadowSource& s) {
    auto c = std::make_unique<TShadowSource>();
    s.ForEachItem([&](const QVGe3DFace* face) { c->Append(new QVGe3DFace(*face)); });
    c->Name = s.Name;
    c->Group = s.Group;
    c->Handle = s.Handle;
    c->Balcony = s.Balcony;
    c->ExtMin = s.ExtMin;
    c->ExtMax = s.ExtMax;
    return c;
}

// The obstacles of a model by pointer, with its extents: read on the calling thread, since reads of
// the item lists move their cursors; the items themselves are then only read through const access.
struct Obstacles {
    std::vector<const TSunBuilding*> buildings;
    std::vector<const TShadowSource*> sources;
    TADSGePoint3d ext_min, ext_max;
};

Obstacles obstacles_of(TSunBuildingEx& model) {
    Obstacles o;
    for (int i = 0; i < model.Buildings.Length(); ++i) o.buildings.push_back(model.Buildings[i]);
    for (int i = 0; i < model.Sources.Length(); ++i) o.sources.push_back(model.Sources[i]);
    o.ext_min = model.ExtMin;
    o.ext_max = model.ExtMax;
    return o;
}

// A worker's own model: copies of the obstacles with the same extents, indexed. Made on the worker's
// thread, so that the workers copy at the same time.
std::unique_ptr<TSunBuildingEx> obstacle_copy(const Obstacles& o) {
    auto c = std::make_unique<TSunBuildingEx>(/*owns=*/true);
    for (const TSunBuilding* b : o.buildings) c->Buildings.Append(copy_of(*b).release());
    for (const TShadowSource* s : o.sources) c->Sources.Append(copy_of(*s).release());
    c->ExtMin = o.ext_min;
    c->ExtMax = o.ext_max;
    c->BuildRayIndex();
    return c;
}

// How often a watched run calls its watch.
constexpr std::chrono::milliseconds kWatchInterval{20};

// Runs job(model, i) for i in 0..count-1 on `threads` threads, the calling thread one of them,
// each with its own model copy made once for the whole run. A job answers how many items (windows,
// points) it finished, the count the watch is given. A watch is called on the calling thread
// between its jobs and, once it has no more, while it waits for the others (see
// ComputeWindowPeriodsWatched). False when the watch stopped the run.
template <typename Job>
Result<bool> run_jobs(TSunBuildingEx& model, std::size_t count, int threads, const Job& job,
                      const RunWatch* watch = nullptr) {
    if (watch && !(*watch)(0)) return false;
    const int n = EffectiveThreadCount(threads, count);
    const Obstacles obstacles = obstacles_of(model);
    std::atomic<std::size_t> next{0}, done{0};
    std::mutex failure_lock;
    std::string failure;
    bool stopped = false;
    std::exception_ptr watch_failure;   // thrown on once the workers are joined
    // Calls the watch (on the calling thread); a false answer or an exception stops the run: every
    // thread finishes the job in hand and takes no other.
    auto call_watch = [&] {
        if (!watch || stopped) return;
        bool go = false;
        try {
            go = (*watch)(done.load());
        } catch (...) {
            watch_failure = std::current_exception();
        }
        if (!go) {
            stopped = true;
            next = count;
        }
    };
    auto watched = std::chrono::steady_clock::now();
    auto watch_between_jobs = [&] {
        if (!watch || std::chrono::steady_clock::now() - watched < kWatchInterval) return;
        call_watch();
        watched = std::chrono::steady_clock::now();
    };
    auto work = [&](const auto& between_jobs) {
        try {
            std::unique_ptr<TSunBuildingEx> own = obstacle_copy(obstacles);
            for (std::size_t i = next++; i < count; i = next++) {
                done += job(*own, i);
                between_jobs();
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> hold(failure_lock);
            if (failure.empty()) failure = e.what();
            next = count;
        }
    };
    std::mutex running_lock;
    std::condition_variable finished;
    int running = n - 1;
    std::vector<std::thread> workers;
    for (int k = 1; k < n; ++k)
        workers.emplace_back([&] {
            work([] {});
            std::lock_guard<std::mutex> hold(running_lock);
            if (--running == 0) finished.notify_one();
        });
    work(watch_between_jobs);
    if (watch) {
        std::unique_lock<std::mutex> hold(running_lock);
        while (!finished.wait_for(hold, kWatchInterval, [&] { return running == 0; })) {
            hold.unlock();
            call_watch();
            hold.lock();
        }
    }
    for (std::thread& t : workers) t.join();
    if (watch_failure) std::rethrow_exception(watch_failure);
    if (!failure.empty()) return platform::fail("日照时段计算失败：" + failure);
    return !stopped;
}

// How far apart in plan, in millimetres along each axis, the windows of one side fan may lie:
// the fan files every item the rays from any point of their box may meet, so a larger box files
// more. A facade whose windows span no more than kSideSpan shares one fan whatever its height;
// a longer one is cut into cells of kSideCell from its first corner.
constexpr double kSideSpan = 60000;
constexpr double kSideCell = 40000;

// The windows in groups that share a ray fan: one building name, one facing, within kSideSpan
// or within one cell of kSideCell; each group in list order.
std::vector<std::vector<std::size_t>> facade_sides(const std::vector<TWinSunlightInfo*>& windows, double unit) {
    struct Key {
        std::wstring name;
        double rotation;
        auto operator<=>(const Key&) const = default;
    };
    std::map<Key, std::size_t> facade_of;
    std::vector<std::vector<std::size_t>> facades, sides;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const TWinSunlightInfo& w = *windows[i];
        if (std::isnan(w.Rotation)) {   // no order to file it by: a side of its own
            sides.push_back({i});
            continue;
        }
        auto [it, added] = facade_of.try_emplace(Key{w.BuildingName.c_str(), w.Rotation}, facades.size());
        if (added) facades.emplace_back();
        facades[it->second].push_back(i);
    }
    const double span = kSideSpan * unit, cell = kSideCell * unit;
    for (std::vector<std::size_t>& facade : facades) {
        double lo[2] = {windows[facade[0]]->Center.x, windows[facade[0]]->Center.y}, hi[2] = {lo[0], lo[1]};
        for (std::size_t i : facade) {
            const double at[2] = {windows[i]->Center.x, windows[i]->Center.y};
            for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], at[a]), hi[a] = std::max(hi[a], at[a]);
        }
        if (hi[0] - lo[0] <= span && hi[1] - lo[1] <= span) {
            sides.push_back(std::move(facade));
            continue;
        }
        std::map<std::pair<long long, long long>, std::size_t> side_of;
        for (std::size_t i : facade) {
            const double at[2] = {windows[i]->Center.x, windows[i]->Center.y};
            long long key[2] = {0, 0};
            for (int a = 0; a < 2; ++a) {
                const double c = std::floor((at[a] - lo[a]) / cell);
                key[a] = std::isfinite(c) && std::fabs(c) < 1e15 ? static_cast<long long>(c) : 0;
            }
            auto [it, added] = side_of.try_emplace(std::pair{key[0], key[1]}, sides.size());
            if (added) sides.emplace_back();
            sides[it->second].push_back(i);
        }
    }
    return sides;
}

// The periods of model.Windows, each into (*out)[i] when `out` is given and then to `take` when
// that is; false when `watch` stopped the run.
Result<bool> window_periods(TSunBuildingEx& model, const TSunAnaParam& param, int threads, LastStep last,
                            const RunWatch* watch, std::vector<TTimeList>* out, const WindowPeriodsTaker* take) {
    Result<void> steps = CheckTimeSteps(param.StartMinute, param.EndMinute, param.Step);
    if (!steps) return platform::Unexpected(steps.error());
    const TSunStdSet& rules = *GetCurSunStd();

    // Read on this thread: the window list (its reads move its cursor) and the drawing's unit. The
    // workers set up each window's rays from these alone.
    std::vector<TWinSunlightInfo*> windows;
    windows.reserve(static_cast<std::size_t>(model.Windows.Length()));
    for (int i = 0; i < model.Windows.Length(); ++i) windows.push_back(model.Windows[i]);
    if (out) out->resize(windows.size());
    const double unit = core_detail::unit_factor();
    const bool in_range = last == LastStep::kInRange;
    const StepSuns suns(param);
    const std::vector<std::vector<std::size_t>> sides = facade_sides(windows, unit);
    // The steps at which each facing of a shared fan may be lit, once per facing.
    std::map<double, std::vector<char>> facing_steps;
    for (const std::vector<std::size_t>& side : sides) {
        const TWinSunlightInfo& w = *windows[side[0]];
        if (!std::isnan(w.Rotation) && !facing_steps.contains(w.Rotation))
            core_detail::facade_steps(suns, core_detail::facade_normal(w), rules, facing_steps[w.Rotation]);
    }
    // A window's periods: computed into (*out)[i], or into a list of its own when there is no
    // `out` (a list allocates even when empty: only when needed), then given to `take`.
    auto finish = [&](std::size_t i, TTimeList* periods) {
        if (take) (*take)(i, *periods);
    };
    auto walk = [&](TSunBuildingEx& own, std::size_t i) {
        std::optional<TTimeList> own_list;
        TTimeList& periods = out ? (*out)[i] : own_list.emplace();
        core_detail::WindowRays rays;
        if (core_detail::window_rays_in(*windows[i], rules, unit, rays, own)) {
            rays.in_range = in_range;
            const auto facing = facing_steps.find(windows[i]->Rotation);
            core_detail::walk_window(own, param, rules, rays, *windows[i], &suns, periods,
                                     facing == facing_steps.end() ? nullptr : &facing->second);
        }
        finish(i, &periods);
    };
    // The windows of one side against one fan: their rays, the side's fan over all their test
    // points, then each window's steps.
    auto walk_side = [&](TSunBuildingEx& own, const std::vector<std::size_t>& side) {
        if (side.size() == 1) return walk(own, side[0]);
        thread_local std::vector<core_detail::WindowRays> rays;
        thread_local std::vector<std::size_t> lit;   // the windows that may be lit
        rays.clear();
        lit.clear();
        for (std::size_t i : side) {
            core_detail::WindowRays r;
            if (!core_detail::window_rays_in(*windows[i], rules, unit, r, own)) continue;
            r.in_range = in_range;
            rays.push_back(r);
            lit.push_back(i);
        }
        bool fan = false;
        const std::vector<char>& use = facing_steps.at(windows[side[0]]->Rotation);
        if (!lit.empty()) {
            fan = core_detail::prepare_side_fan(own, suns, use, rays.data(), static_cast<int>(rays.size()),
                                                *windows[lit[0]]);
        }
        std::size_t next_lit = 0;
        for (std::size_t i : side) {
            std::optional<TTimeList> own_list;
            TTimeList& periods = out ? (*out)[i] : own_list.emplace();
            if (next_lit < lit.size() && lit[next_lit] == i) {
                const core_detail::WindowRays& r = rays[next_lit++];
                if (fan) core_detail::walk_window_on_side(own, param, rules, r, *windows[i], suns, use, periods);
                else core_detail::walk_window(own, param, rules, r, *windows[i], &suns, periods, &use);
            }
            finish(i, &periods);
        }
    };
    return run_jobs(
        model, sides.size(), threads,
        [&](TSunBuildingEx& own, std::size_t k) {
            walk_side(own, sides[k]);
            return sides[k].size();
        },
        watch);
}
}  // namespace

int EffectiveThreadCount(int requested, std::size_t jobs) {
    std::size_t n = requested > 0 ? static_cast<std::size_t>(requested) : std::thread::hardware_concurrency();
    n = std::min(n, jobs);
    return static_cast<int>(std::max<std::size_t>(n, 1));
}

Result<std::vector<TTimeList>> ComputeWindowPeriods(TSunBuildingEx& model, const TSunAnaParam& param, int threads,
                                                    LastStep last) {
    std::vector<TTimeList> out;
    Result<bool> ran = window_periods(model, param, threads, last, nullptr, &out, nullptr);
    if (!ran) return platform::Unexpected(ran.error());
    return out;
}

Result<bool> ComputeWindowPeriodsWatched(TSunBuildingEx& model, const TSunAnaParam& param, int threads, LastStep last,
                                         const RunWatch& watch, const WindowPeriodsTaker& take) {
    return window_periods(model, param, threads, last, &watch, nullptr, &take);
}

Result<std::vector<TTimeList>> ComputePointPeriods(TSunBuildingEx& model, const TSunAnaParam& param,
                                                   const std::vector<TADSGePointDir2d>& points, int threads) {
    Result<void> steps = CheckTimeSteps(param.StartMinute, param.EndMinute, param.Step);
    if (!steps) return platform::Unexpected(steps.error());
    const TSunStdSet& rules = *GetCurSunStd();
    std::vector<TTimeList> out(points.size());
    const StepSuns suns(param);
    Result<bool> ran = run_jobs(model, points.size(), threads, [&](TSunBuildingEx& own, std::size_t i) {
        core_detail::walk_point(own, param, rules, points[i], &suns, out[i]);
        return std::size_t{1};
    });
    if (!ran) return platform::Unexpected(ran.error());
    return out;
}

}  // namespace insolar::core
