// The time-step loops of the window and point analyses: for every step of the analysis period,
// decide whether the window or point sees the sun, and collect the lit runs as periods. Also the
// totals and period texts that the window tables read from a window's stored periods.
#include "insolar/core/extrude_shadow.h"
#include "model_internal.h"
#include "period_walk_internal.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/time_list.h"
#include "insolar/core/window_clearance.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/text_utils.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kRadToDeg = 180.0 / kPi;
constexpr double kMinutesPerHour = 60.0;
constexpr double kMinuteTol = 1e-4;       // minutes of the day compare within this
constexpr double kRangeEndTol = 1e-3;     // a step this close past the end minute is still in range
constexpr double kFacingTextTol = 1e-5;   // a period must reach this far into the facing window
constexpr double kWholeDegreeTol = 1e-6;  // 14.9999995° counts as 15°
constexpr double kClipAll = 100000;       // a window wider than any day
constexpr double kLengthTol = 1e-6;       // period lengths (minutes) this close compare equal
constexpr double kFacingClipTol = 1e-3;   // a clipped period shorter than this (minutes) is dropped
constexpr double kSquareTol = 1e-9;       // a dot product within this of the sizes' product is square
enum { kEffectiveInFacing = 0, kEffectiveMinAngle = 1 };
enum { kSillMidpoint = 0, kFullWindow = 1 };

// The light vector of minute `t`; false when the sun is at or below the horizon, which never
// counts as lit (and the shadow tests would divide by the light's z).
bool sun_at(const TSunAnaParam& p, double t, TADSGePoint3d& light) {
    double h = 0, a = 0;
    CalcSunPosition(p.Longitude, p.Latitude, p.Declination, t / kMinutesPerHour, &h, &a, nullptr);
    if (!(h > 0)) return false;
    light = SunLightVector(h, a);
    return true;
}

// Refuses a step range that would never end; the message goes to the command line.
bool steps_usable(const TSunAnaParam& p) {
    Result<void> ok = CheckTimeSteps(p.StartMinute, p.EndMinute, p.Step);
    if (!ok) VskGeLib::adsout << L"\n" << platform::win::widen(ok.error().message);
    return ok.has_value();
}

// The facade and minimum-angle tests of one step: true when the sun lies behind the facade
// (normal `normal`) or, under the minimum-angle rule, too close to the wall plane.
bool outside_facade(const TADSGePoint3d& light, const AcGeVector3d& normal, const TSunStdSet& rules) {
    // Unless the minimum angle is above 0 (an angle at or below 90° never rounds to a negative
    // whole degree), only the angle's side of 90° counts, and the sign of the dot product tells it
    // unless the two vectors are too close to square for the angle's rounding.
    if (rules.EffectiveRule != kEffectiveMinAngle || rules.MinWallAngle <= 0) {
        const double dot = -(light.x * normal.x + light.y * normal.y + light.z * normal.z);
        const double size = (std::fabs(light.x) + std::fabs(light.y) + std::fabs(light.z)) *
                            (std::fabs(normal.x) + std::fabs(normal.y) + std::fabs(normal.z));
        if (dot > kSquareTol * size) return false;
        if (dot < -kSquareTol * size) return true;
    }
    const double theta = AcGeVector3d(-light.x, -light.y, -light.z).angleTo(normal);
    if (theta > kHalfPi) return true;
    if (rules.EffectiveRule == kEffectiveMinAngle &&
        TNumeric((kHalfPi - theta) * kRadToDeg, kWholeDegreeTol).AsInt() < rules.MinWallAngle)
        return true;
    return false;
}

// Walks the steps of `p` and emits the runs of steps for which `lit(t)` holds: each lit step
// stands for half a step either side of it, the first run starting no earlier than the start
// minute and the last cut at the end minute. `strict_last` emits the last run only when it is
// longer than the tolerance (windows) rather than longer than 0 (points). The walk goes on to the
// first step whose half step reaches past the end minute, which may lie past it; `in_range`
// samples no step past the end minute (within kRangeEndTol), as the window table does.
template <class Lit, class Emit>
void walk_steps(const TSunAnaParam& p, const Lit& lit, const Emit& emit, bool strict_last, bool in_range = false) {
    const double step = p.Step;
    const double end = p.EndMinute;
    double t = p.StartMinute, run_start = t, run_end = t;
    for (;;) {
        if (in_range && t - end > kRangeEndTol) {
            if (run_end > run_start + (strict_last ? kMinuteTol : 0.0)) emit(run_start, run_end);
            return;
        }
        if (!lit(t)) {
            if (run_end > run_start + kMinuteTol) emit(run_start, run_end);
            run_start = run_end = t + step / 2;
            if (t + step / 2 > end + kMinuteTol) return;
        } else {
            run_end = t + step / 2;
            if (run_end > end + kMinuteTol) {
                run_end = end;
                if (run_end > run_start + (strict_last ? kMinuteTol : 0.0)) emit(run_start, run_end);
                return;
            }
        }
        t += step;
    }
}

// Appends start .. end, cut to the facing window under the orientation rule.
void append_period(TTimeList& out, double start, double end, const TTimeSeg* facing) {
    TTimeSeg seg{start, end};
    if (!facing) {
        out.AddTail(seg);
        return;
    }
    TTimeSeg cut;
    if (TTimeSeg::Intersect(seg, *facing, cut)) out.AddTail(cut);
}

TTimeSeg facing_minutes(double facingAngle) {
    const TADSGePoint3d w = GetFacingTimeWindow(facingAngle);
    return {w.x * kMinutesPerHour, w.y * kMinutesPerHour};
}
}  // namespace

namespace insolar::core_detail {

StepSuns::StepSuns(const TSunAnaParam& param) : param_(param) {
    // The same sums as walk_steps, so the minutes compare equal; one step past the end is the
    // furthest a walk goes.
    if (CheckTimeSteps(param.StartMinute, param.EndMinute, param.Step))
        for (double t = param.StartMinute; t <= param.EndMinute + param.Step; t += param.Step) {
            Step s{t, false, {}};
            s.up = sun_at(param, t, s.light);
            steps_.push_back(s);
        }
    std::vector<char> up;
    for (const Step& s : steps_) {
        lights_.push_back(s.light);
        up.push_back(s.up ? 1 : 0);
    }
    fan_ = std::make_unique<insolar::core::FanSteps>(lights_, up);
}

int StepSuns::step_of(double t) const {
    const double k = std::round((t - param_.StartMinute) / param_.Step);
    if (k >= 0 && k < static_cast<double>(steps_.size()) && steps_[static_cast<size_t>(k)].minute == t)
        return static_cast<int>(k);
    return -1;
}

bool StepSuns::at(double t, TADSGePoint3d& light) const {
    const int k = step_of(t);
    if (k < 0) return sun_at(param_, t, light);
    const Step& s = steps_[k];
    if (s.up) light = s.light;
    return s.up;
}

bool window_rays(const TWinSunlightInfo& window, const TSunStdSet& rules, double unit, WindowRays& out,
                 const TDPtrList<TSunBuilding>* site) {
    out.in_facing = rules.EffectiveRule == kEffectiveInFacing;
    if (out.in_facing && !window.GetFacingPeriod(out.facing)) return false;
    out.first = window_test_point(window, unit);
    out.full = rules.WinMethod == kFullWindow;
    if (out.full) window_side_points(window, rules, unit, out.first, out.second);
    else if (site) out.first = insolar::core::ClearOfOwnBuilding(window, out.first, *site, SunWinOffset * unit);
    out.normal = facade_normal(window);
    return true;
}

AcGeVector3d facade_normal(const TWinSunlightInfo& window) {
    const double n = NormalizeAngle(window.Rotation - kHalfPi);
    return AcGeVector3d(std::cos(n), std::sin(n), 0);
}

bool window_rays_in(const TWinSunlightInfo& window, const TSunStdSet& rules, double unit, WindowRays& out,
                    TSunBuildingEx& model) {
    const std::vector<const TSunBuilding*>* near = model.BuildingsAt(window_test_point(window, unit));
    if (!near) return window_rays(window, rules, unit, out, &model.Buildings);
    if (!window_rays(window, rules, unit, out)) return false;
    if (!out.full) out.first = insolar::core::ClearOfOwnBuilding(window, out.first, *near, SunWinOffset * unit);
    return true;
}

void walk_window_by(const TSunAnaParam& param, const TSunStdSet& rules, const WindowRays& rays, const StepSuns* suns,
                    const RayBlockTest& blocked, TTimeList& out) {
    auto lit = [&](double t) {
        TADSGePoint3d light;
        if (!(suns ? suns->at(t, light) : sun_at(param, t, light))) return false;
        if (outside_facade(light, rays.normal, rules)) return false;
        if (blocked(rays.first, light)) return false;
        return !(rays.full && blocked(rays.second, light));
    };
    auto emit = [&](double s, double e) { append_period(out, s, e, rays.in_facing ? &rays.facing : nullptr); };
    walk_steps(param, lit, emit, /*strict_last=*/true, rays.in_range);
}

namespace {
// walk_steps over the table's steps, each lit where it is in `use` and not `shaded`: the same
// steps, sums and runs, without looking each minute up. False, with nothing emitted, when the walk
// would go past the table's last step (it never does: the table holds one step past the end).
bool walk_table(const TSunAnaParam& p, const StepSuns& suns, const std::vector<char>& use,
                const std::vector<char>& shaded, const std::function<void(double, double)>& emit, bool strict_last,
                bool in_range) {
    const double step = p.Step, end = p.EndMinute;
    const int n = suns.size();
    // walk_steps stops at the first step past the end minute (in_range) or whose half step reaches
    // past it; both only grow with the minute, so the last step tells whether the walk stops within.
    auto stops = [&](double t) { return (in_range && t - end > kRangeEndTol) || t + step / 2 > end + kMinuteTol; };
    if (n == 0 || !stops(suns.minute(n - 1)) || suns.minute(0) != p.StartMinute) return false;
    // The step at which the walk stops: the first that `stops`, found from the back.
    int last = n - 1;
    while (last > 0 && stops(suns.minute(last - 1))) --last;
    double run_start = p.StartMinute, run_end = run_start;
    const char* in_use = use.data();
    const char* dark = shaded.data();
    // Up to it neither test of walk_steps that ends the walk holds, so a lit step only moves the
    // run's end and a dark one closes the run and starts the next half a step on.
    for (int k = 0; k < last; ++k) {
        if (in_use[k] && !dark[k]) {
            run_end = suns.minute(k) + step / 2;
            continue;
        }
        if (run_end > run_start + kMinuteTol) emit(run_start, run_end);
        run_start = run_end = suns.minute(k) + step / 2;
    }
    const double t = suns.minute(last);
    if (in_range && t - end > kRangeEndTol) {
        if (run_end > run_start + (strict_last ? kMinuteTol : 0.0)) emit(run_start, run_end);
        return true;
    }
    // Its half step reaches past the end minute: a dark step closes the run, a lit one cuts it there.
    if (!in_use[last] || dark[last]) {
        if (run_end > run_start + kMinuteTol) emit(run_start, run_end);
        return true;
    }
    run_end = end;
    if (run_end > run_start + (strict_last ? kMinuteTol : 0.0)) emit(run_start, run_end);
    return true;
}
}  // namespace

// The walk of a window or point over a step table with a ray fan per test point: the facade test
// of each step once, then each point's fan files the items its rays may meet. The answers are
// those of the model's IsRayBlocked. False, with nothing walked, when the model has no fans to use.
// With `side_use`, the model's fan 0 is a side's (prepare_side_fan), for every point, and
// `side_use` its steps. Otherwise `facing_use`, when given, is what facade_steps marks for `normal`.
bool walk_fans(TSunBuildingEx& model, const TSunAnaParam& param, const TSunStdSet& rules, const StepSuns& suns,
               const TADSGePoint3d* points, int count, const AcGeVector3d& normal, TWinSunlightInfo* window,
               const std::function<void(double, double)>& emit, bool strict_last, bool in_range,
               const std::vector<char>* side_use = nullptr, const std::vector<char>* facing_use = nullptr) {
    thread_local std::vector<char> own_use;
    if (!side_use) {
        if (!facing_use) facade_steps(suns, normal, rules, own_use);
        for (int j = 0; j < count; ++j)
            if (!model.PrepareRayFan(j, points[j], suns.fan(), facing_use ? *facing_use : own_use, window))
                return false;
    }
    const std::vector<char>& use = side_use ? *side_use : facing_use ? *facing_use : own_use;
    const int slots[2] = {0, side_use ? 0 : 1};
    // Every table step in use at once, point by point: the first point's shaded steps, then the
    // second point's among those the first leaves lit.
    thread_local std::vector<char> shaded, second_use, second_shaded;
    model.FanRaysBlocked(slots[0], points[0], suns.lights(), use, window, shaded);
    if (count > 1) {
        second_use.assign(use.begin(), use.end());
        for (std::size_t k = 0; k < second_use.size(); ++k) second_use[k] = second_use[k] && !shaded[k];
        model.FanRaysBlocked(slots[1], points[1], suns.lights(), second_use, window, second_shaded);
        for (std::size_t k = 0; k < shaded.size(); ++k) shaded[k] = shaded[k] || second_shaded[k];
    }
    if (walk_table(param, suns, use, shaded, emit, strict_last, in_range)) return true;
    int next = 0;   // the walk takes the table's steps in turn
    auto lit = [&](double t) {
        const int k = next < suns.size() && suns.minute(next) == t ? next : suns.step_of(t);
        next = k + 1;
        if (k < 0) {   // not a table step: the general test
            TADSGePoint3d light;
            if (!suns.at(t, light) || outside_facade(light, normal, rules)) return false;
            for (int j = 0; j < count; ++j)
                if (model.IsRayBlocked(points[j], light, window)) return false;
            return true;
        }
        return use[k] && !shaded[k];
    };
    walk_steps(param, lit, emit, strict_last, in_range);
    return true;
}

void facade_steps(const StepSuns& suns, const AcGeVector3d& normal, const TSunStdSet& rules, std::vector<char>& use) {
    use.assign(suns.size(), 0);
    for (int k = 0; k < suns.size(); ++k) use[k] = suns.up(k) && !outside_facade(suns.light(k), normal, rules);
}

bool prepare_side_fan(TSunBuildingEx& model, const StepSuns& suns, const std::vector<char>& use,
                      const WindowRays* rays, int count, TWinSunlightInfo& window) {
    if (count < 1) return false;
    TADSGePoint3d lo = rays[0].first, hi = rays[0].first;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < (rays[i].full ? 2 : 1); ++j) {
            const TADSGePoint3d& p = j ? rays[i].second : rays[i].first;
            lo = MinPoint(lo, p);
            hi = MaxPoint(hi, p);
        }
    const TADSGePoint3d center((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    // The half sizes, rounded up so that the box surely holds every point.
    auto half = [](double a, double b, double c) {
        return std::nextafter(std::max(b - c, c - a), std::numeric_limits<double>::infinity());
    };
    const TADSGePoint3d reach(half(lo.x, hi.x, center.x), half(lo.y, hi.y, center.y), half(lo.z, hi.z, center.z));
    return model.PrepareSharedRayFan(0, center, reach, suns.fan(), use, &window);
}

void walk_window_on_side(TSunBuildingEx& model, const TSunAnaParam& param, const TSunStdSet& rules,
                         const WindowRays& rays, TWinSunlightInfo& window, const StepSuns& suns,
                         const std::vector<char>& use, TTimeList& out) {
    const TADSGePoint3d points[2] = {rays.first, rays.second};
    auto emit = [&](double s, double e) { append_period(out, s, e, rays.in_facing ? &rays.facing : nullptr); };
    walk_fans(model, param, rules, suns, points, rays.full ? 2 : 1, rays.normal, &window, emit,
              /*strict_last=*/true, rays.in_range, &use);
}

void walk_window(TSunBuildingEx& model, const TSunAnaParam& param, const TSunStdSet& rules, const WindowRays& rays,
                 TWinSunlightInfo& window, const StepSuns* suns, TTimeList& out, const std::vector<char>* use) {
    if (suns) {
        const TADSGePoint3d points[2] = {rays.first, rays.second};
        auto emit = [&](double s, double e) { append_period(out, s, e, rays.in_facing ? &rays.facing : nullptr); };
        if (walk_fans(model, param, rules, *suns, points, rays.full ? 2 : 1, rays.normal, &window, emit,
                      /*strict_last=*/true, rays.in_range, nullptr, use))
            return;
    }
    walk_window_by(param, rules, rays, suns,
                   [&](const TADSGePoint3d& point, const TADSGePoint3d& light) {
                       return model.IsRayBlocked(point, light, &window) != 0;
                   },
                   out);
}

void walk_point(TSunBuildingEx& model, const TSunAnaParam& param, const TSunStdSet& rules,
                const TADSGePointDir2d& pointDir, const StepSuns* suns, TTimeList& out) {
    const double d = pointDir.GetAngle();
    const TTimeSeg facing = facing_minutes(d);
    const bool in_facing = rules.EffectiveRule == kEffectiveInFacing;
    if (in_facing && !(facing.End - facing.Start > 0)) return;
    const TADSGePoint3d point = pointDir.GetPoint();
    const AcGeVector3d normal(std::cos(d), std::sin(d), 0);
    auto emit = [&](double s, double e) { append_period(out, s, e, in_facing ? &facing : nullptr); };
    if (suns && walk_fans(model, param, rules, *suns, &point, 1, normal, nullptr, emit, /*strict_last=*/false,
                          /*in_range=*/false))
        return;
    auto lit = [&](double t) {
        TADSGePoint3d light;
        if (!(suns ? suns->at(t, light) : sun_at(param, t, light))) return false;
        if (outside_facade(light, normal, rules)) return false;
        return !model.IsRayBlocked(point, light, nullptr);
    };
    walk_steps(param, lit, emit, /*strict_last=*/false);
}

}  // namespace insolar::core_detail

void TSunBuildingEx::GetWindowSunPeriods(const TSunAnaParam& param, TWinSunlightInfo& window, TTimeList& out) {
    const TSunStdSet& rules = *GetCurSunStd();
    insolar::core_detail::WindowRays rays;
    if (!insolar::core_detail::window_rays_in(window, rules, insolar::core_detail::unit_factor(), rays, *this))
        return;
    if (!steps_usable(param)) return;
    insolar::core_detail::walk_window(*this, param, rules, rays, window, /*suns=*/nullptr, out);
}

Result<void> GetWindowSunPeriodsBy(const TSunAnaParam& param, const TWinSunlightInfo& window, bool single,
                                   const RayBlockTest& blocked, TTimeList& out, const TDPtrList<TSunBuilding>* site) {
    Result<void> ok = CheckTimeSteps(param.StartMinute, param.EndMinute, param.Step);
    if (!ok) return ok;
    TSunStdSet rules = *GetCurSunStd();
    // A single test point is the test point itself, whatever the standard's window rule.
    if (single) rules.WinMethod = kSillMidpoint;
    insolar::core_detail::WindowRays rays;
    if (!insolar::core_detail::window_rays(window, rules, insolar::core_detail::unit_factor(), rays, site)) return {};
    rays.in_range = true;
    insolar::core_detail::walk_window_by(param, rules, rays, /*suns=*/nullptr, blocked, out);
    return {};
}

void TWinSunlightInfo::CopyPeriods(TDPtrList<TADSGePoint3d>& out) const {
    for (int i = 0; i < Periods.Length(); ++i) out.Append(new TADSGePoint3d(Periods[i]));
}

void TWinSunlightInfo::GetPeriodsInFacing(TDPtrList<TADSGePoint3d>& out) const {
    TTimeSeg f;
    GetFacingPeriod(f);
    for (int i = 0; i < Periods.Length(); ++i) {
        const TADSGePoint3d& p = Periods[i];
        const double s = std::max(p.x, f.Start), e = std::min(p.y, f.End);
        if (e - s > kFacingClipTol) out.Append(new TADSGePoint3d(s, e, 0));
    }
}

void TWinSunlightInfo::GetLongestPeriodsInFacing(TDPtrList<TADSGePoint3d>& out) {
    TTimeSeg f;
    GetFacingPeriod(f);
    TTimeList l;
    l.InitClipped(Periods, f.Start, f.End);
    l.GetLongestSegments(out);
}

int ComparePeriodLength(const TADSGePoint3d* a, const TADSGePoint3d* b) {
    const double la = a->y - a->x, lb = b->y - b->x;
    if (std::fabs(la - lb) < kLengthTol) return 0;
    return la > lb ? -1 : 1;
}

void TSunBuildingEx::GetPointSunPeriods(const TSunAnaParam& param, TADSGePointDir2d pointDir, TTimeList& out) {
    const TSunStdSet& rules = *GetCurSunStd();
    const TTimeSeg facing = facing_minutes(pointDir.GetAngle());
    if (rules.EffectiveRule == kEffectiveInFacing && !(facing.End - facing.Start > 0)) return;
    if (!steps_usable(param)) return;
    insolar::core_detail::walk_point(*this, param, rules, pointDir, /*suns=*/nullptr, out);
}

bool TSunBuilding::GetWindowShadePeriods(const TSunAnaParam& param, TWinSunlightInfo& window, TTimeList& out) {
    if (steps_usable(param)) {
        TADSGePoint3d first = window.GetTestPoint(), second;
        const bool full = GetCurSunStd()->WinMethod == kFullWindow;
        if (full) window.GetSidePoints(first, second);
        auto shades = [&](double t) {
            TADSGePoint3d light;
            if (!sun_at(param, t, light)) return false;   // no sun, no shadow
            if (IsPointInBuildingShadow(first, Outline, Elevation, Height, light)) return true;
            return full && IsPointInBuildingShadow(second, Outline, Elevation, Height, light) != 0;
        };
        auto emit = [&](double s, double e) { out.AddTail(TTimeSeg{s, e}); };
        walk_steps(param, shades, emit, /*strict_last=*/true);
    }
    return !out.IsEmpty();
}

bool TWinSunlightInfo::GetFacingPeriod(TTimeSeg& out) const {
    out = facing_minutes(NormalizeAngle(Rotation - kHalfPi));
    return out.End - out.Start > 0;
}

double TWinSunlightInfo::GetTotalSunTime() {
    TTimeList l;
    l.InitClipped(Periods, 0, kClipAll);
    return l.GetTotalEffective();
}

double TWinSunlightInfo::GetLongestSunTime() {
    TTimeList l;
    l.InitClipped(Periods, 0, kClipAll);
    return l.GetLongestEffective();
}

double TWinSunlightInfo::GetTotalSunTimeInFacing() {
    TTimeSeg f;
    GetFacingPeriod(f);
    TTimeList l;
    l.InitClipped(Periods, f.Start, f.End);
    return l.GetTotalEffective();
}

double TWinSunlightInfo::GetLongestSunTimeInFacing() {
    TTimeSeg f;
    GetFacingPeriod(f);
    TTimeList l;
    l.InitClipped(Periods, f.Start, f.End);
    return l.GetLongestEffective();
}

void TWinSunlightInfo::FormatSunPeriods(TWCString& out, bool inFacing) {
    TTimeSeg f;
    GetFacingPeriod(f);
    std::wstring text;
    for (int i = 0; i < Periods.Length(); ++i) {
        const TADSGePoint3d* p = Periods[i];
        double s = p->x, e = p->y;
        if (inFacing) {
            if (f.Start + kFacingTextTol > e || s > f.End - kFacingTextTol) continue;
            s = std::max(f.Start, s);
            e = std::min(f.End, e);
        }
        if (!text.empty()) text += L"\r\n";
        text += CDegree(s / kMinutesPerHour).FormatTime(false).GetString();
        text += L'～';
        text += CDegree(e / kMinutesPerHour).FormatTime(false).GetString();
    }
    out = text.empty() ? L"0" : text.c_str();
}
