#pragma once
// The sampling pass of the approval tables: the sunlit periods of one window (or point) over the
// analysis period, sampled once per step against the obstructions that stand before
// construction and, in the same walk, against those added by it. A lit sample stands for the
// half step after it; runs start at the start minute and end there at the latest.
#include "insolar/core/sun_building.h"
#include "insolar/core/time_list.h"

#include <functional>
#include <span>
#include <vector>

class TSunBuildingEx;
class TSunStdSet;
class TWinSunlightInfo;

namespace insolar::reports {

/// The sun at every step of a period: t = start, start + step, ... while t - end <= 0.001.
/// Fails (the message of CheckTimeSteps) for a step of 0 or less or an end before the start.
struct SunSteps {
    struct Step {
        double minute;
        TADSGePoint3d light;  // direction sunlight travels (TSunAnaParam::GetSunVector)
    };
    double start = 0, end = 0, step = 0;
    std::vector<Step> steps;
};
[[nodiscard]] Result<SunSteps> MakeSunSteps(const TSunAnaParam& param);

/// What a sample tests.
struct SampleRules {
    bool full_window = false;  // the standard's full-window rule: both side points must see the sun
    int min_angle = 0;         // whole degrees: a ray closer to the facade plane is blocked
    bool in_facing = false;    // orientation mode: the minimum angle does not apply
};
SampleRules SampleRulesOf(const TSunStdSet& standard, bool in_facing);

/// Where a window is tested from: its test point, or its two side points under the full-window
/// rule, and its outward facade normal angle (radians).
struct SamplePoints {
    TADSGePoint3d first, second;
    bool two = false;
    double normal = 0;
    TWinSunlightInfo* window = nullptr;  // its own balconies never block it; may be null
};
SamplePoints WindowSamplePoints(TWinSunlightInfo& window, bool full_window);
/// The same, with a single test point that falls inside the window's own building among `own`
/// (the buildings of the window's model) moved out of it (insolar::core::ClearOfOwnBuilding).
SamplePoints WindowSamplePoints(TWinSunlightInfo& window, bool full_window, const TDPtrList<TSunBuilding>& own);

/// The walk every sampling pass shares: for each step k of `suns`, whether the sample is blocked
/// before construction and, when `two_states`, after it (see SamplePeriods), given to `each`.
void WalkSamples(const SunSteps& suns, const SamplePoints& points, const SampleRules& rules,
                 std::span<TSunBuildingEx* const> before, std::span<TSunBuildingEx* const> after, bool two_states,
                 const std::function<void(size_t k, double minute, bool before, bool after)>& each);

/// One walk over `suns` for the points: a sample is blocked when the sun is at or below the
/// horizon, behind the facade, (outside orientation mode) closer to the facade plane than the
/// minimum angle, or when a model of `before` blocks a ray; `after` (when `out_after` is given)
/// adds its models for the second state. The lit periods are appended to `out_before` and
/// `out_after`.
void SamplePeriods(const SunSteps& suns, const SamplePoints& points, const SampleRules& rules,
                   std::span<TSunBuildingEx* const> before, std::span<TSunBuildingEx* const> after,
                   std::vector<TTimeSeg>& out_before, std::vector<TTimeSeg>* out_after);

/// Makes `periods` the window's period list (x = start, y = end minute).
void SetWindowPeriods(TWinSunlightInfo& window, const std::vector<TTimeSeg>& periods);

}  // namespace insolar::reports
