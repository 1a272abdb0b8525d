// The approval tables' sampling pass. The sun of each step is computed once per table; each
// window then walks the steps once for both states, since whatever blocks a ray before
// construction blocks it after construction too.
#include "insolar/reports/approval_pass.h"

#include "insolar/core/sun_model.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/core/window_clearance.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_std.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/text_utils.h"

#include "platform/host/gegeom.h"

#include <cmath>

namespace insolar::reports {
namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kEndTol = 0.001;         // a step this close past the end minute is still sampled
constexpr double kWholeDegreeTol = 1e-6;  // 14.9999995° counts as 15°
// The standard's WinMethod value that SampleRulesOf maps to the full-window rule.
enum { kFullWindow = 1 };

/// One state's run bookkeeping.
struct Runs {
    // Start and end of the open lit run; s == e means no run is open.
    double s, e;
    std::vector<TTimeSeg>* out;
    // Trace with start 480, end 500, step 10. Lit samples at 480, 490 and 500 extend e to 485,
    // 495, then fmin(505, 500) = 500, so one run 480..500. If 490 is blocked instead, 480..485 is
    // pushed, the run restarts empty at 495, and 500 gives 495..500.
    void sample(bool blocked, double t, const SunSteps& suns) {
        if (blocked) {
            if (s < e) out->push_back({s, e});
            s = e = t + suns.step / 2;
        } else {
            e = std::fmin(t + suns.step / 2, suns.end);
        }
    }
    // Pushes the run still open after the last sample, so a run lit to the end is kept.
    void close() {
        if (s < e) out->push_back({s, e});
    }
};

// True as soon as any model blocks the first point, or the second one under the full-window rule.
// The window itself is passed on to each ray test.
bool blocked_by(std::span<TSunBuildingEx* const> models, const SamplePoints& p, const TADSGePoint3d& light) {
    for (TSunBuildingEx* m : models) {
        if (m->IsRayBlocked(p.first, light, p.window)) return true;
        if (p.two && m->IsRayBlocked(p.second, light, p.window)) return true;
    }
    return false;
}

}  // namespace

Result<SunSteps> MakeSunSteps(const TSunAnaParam& param) {
    // The step list is built only after CheckTimeSteps accepts start, end and step, so a bad step
    // cannot loop endlessly.
    if (Result<void> ok = CheckTimeSteps(param.StartMinute, param.EndMinute, param.Step); !ok)
        return platform::Unexpected(ok.error());
    SunSteps suns;
    suns.start = param.StartMinute;
    suns.end = param.EndMinute;
    suns.step = param.Step;
    // With start 480, end 500 and step 7, the steps are 480, 487 and 494. 501 is 1 past the end,
    // beyond kEndTol, so it is not sampled.
    for (double t = suns.start; t - suns.end <= kEndTol; t += suns.step) suns.steps.push_back({t, param.GetSunVector(t)});
    return suns;
}

SampleRules SampleRulesOf(const TSunStdSet& standard, bool in_facing) {
    // The cast cuts the minimum wall angle to whole degrees toward zero.
    return {standard.WinMethod == kFullWindow, static_cast<int>(standard.MinWallAngle), in_facing};
}

SamplePoints WindowSamplePoints(TWinSunlightInfo& window, bool full_window) {
    SamplePoints p;
    p.window = &window;
    p.two = full_window;
    if (full_window) window.GetSidePoints(p.first, p.second);
    else p.first = window.GetTestPoint();
    // The facade normal is the window rotation turned back a quarter turn and normalized.
    p.normal = NormalizeAngle(window.Rotation - kHalfPi);
    return p;
}

SamplePoints WindowSamplePoints(TWinSunlightInfo& window, bool full_window, const TDPtrList<TSunBuilding>& own) {
    SamplePoints p = WindowSamplePoints(window, full_window);
    if (!full_window) {
        // SunWinOffset is scaled by 0.001 when DocGetCurMeterUnitDraw is true. Only the single
        // test point is moved; side points stay as given.
        const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
        p.first = insolar::core::ClearOfOwnBuilding(window, p.first, own, SunWinOffset * unit);
    }
    return p;
}

void WalkSamples(const SunSteps& suns, const SamplePoints& points, const SampleRules& rules,
                 std::span<TSunBuildingEx* const> before, std::span<TSunBuildingEx* const> after, bool two_states,
                 const std::function<void(size_t k, double minute, bool before, bool after)>& each) {
    // A horizontal unit vector, so theta measures the sun against the facade plane.
    const AcGeVector3d normal(std::cos(points.normal), std::sin(points.normal), 0);
    for (size_t k = 0; k < suns.steps.size(); ++k) {
        const TADSGePoint3d& light = suns.steps[k].light;
        // The sun at or below the horizon lights nothing (and its rays would run under the ground).
        bool blocked = !(light.z < 0);
        if (!blocked) {
            // theta is the angle between the direction toward the sun and the normal. Over 90°
            // means the sun is behind the facade; 90° − theta is its height above the facade
            // plane.
            const double theta = AcGeVector3d(-light.x, -light.y, -light.z).angleTo(normal);
            blocked = theta > kHalfPi ||
                      (!rules.in_facing &&
                       TNumeric((kHalfPi - theta) * kRadToDeg, kWholeDegreeTol).AsInt() < rules.min_angle);
        }
        // Obstructions are tested only when the geometric tests let the sample through.
        if (!blocked) blocked = blocked_by(before, points, light);
        // The after state reuses a before block through the short circuit, so `after` models are
        // tested only for samples lit before. Without two states it is always false.
        each(k, suns.steps[k].minute, blocked, two_states && (blocked || blocked_by(after, points, light)));
    }
}

void SamplePeriods(const SunSteps& suns, const SamplePoints& points, const SampleRules& rules,
                   std::span<TSunBuildingEx* const> before, std::span<TSunBuildingEx* const> after,
                   std::vector<TTimeSeg>& out_before, std::vector<TTimeSeg>* out_after) {
    // Both states start empty at the start minute. runs[1] may hold a null list, but it is touched
    // only when out_after is given.
    Runs runs[2] = {{suns.start, suns.start, &out_before}, {suns.start, suns.start, out_after}};
    WalkSamples(suns, points, rules, before, after, out_after != nullptr,
                [&](size_t, double minute, bool blocked_before, bool blocked_after) {
                    runs[0].sample(blocked_before, minute, suns);
                    if (out_after) runs[1].sample(blocked_after, minute, suns);
                });
    runs[0].close();
    if (out_after) runs[1].close();
}

void SetWindowPeriods(TWinSunlightInfo& window, const std::vector<TTimeSeg>& periods) {
    // The old period list is cleared first, so the window shows exactly `periods`.
    window.Periods.Reset();
    for (const TTimeSeg& p : periods) window.Periods.Append(new TADSGePoint3d(p.Start, p.End, 0));
}

}  // namespace insolar::reports
