#pragma once
// The time-step walks of windows and points split from their set-up, so that a run over many
// windows does the set-up (which reads the drawing and the settings) on the calling thread and
// the walks on workers, and computes the sun of each step once for all of them.
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_ray_index.h"
#include "insolar/core/time_list.h"
#include "platform/host/gegeom.h"

#include <memory>
#include <vector>

class TSunStdSet;

namespace insolar::core_detail {

/// The sun of every step of a period, in the order the walks form the step minutes.
class StepSuns {
public:
    explicit StepSuns(const TSunAnaParam& param);
    /// The light at minute `t` (from the table when `t` is one of its steps); false when the sun
    /// is at or below the horizon.
    bool at(double t, TADSGePoint3d& light) const;
    /// The number of the table step at minute `t`, -1 when `t` is none of them.
    int step_of(double t) const;
    /// Step k's light, when `up(k)`.
    bool up(int k) const { return steps_[k].up; }
    const TADSGePoint3d& light(int k) const { return steps_[k].light; }
    /// The lights of all steps in order (a step's whose sun is down is not to be used).
    const TADSGePoint3d* lights() const { return lights_.data(); }
    double minute(int k) const { return steps_[k].minute; }
    int size() const { return static_cast<int>(steps_.size()); }
    /// The steps' rays for the ray fans of test points.
    const insolar::core::FanSteps& fan() const { return *fan_; }

private:
    struct Step {
        double minute;
        bool up;
        TADSGePoint3d light;
    };
    TSunAnaParam param_;
    std::vector<Step> steps_;
    std::vector<TADSGePoint3d> lights_;
    std::unique_ptr<insolar::core::FanSteps> fan_;
};

/// What the steps of one window test.
struct WindowRays {
    TADSGePoint3d first, second;   // test point, or the two side points of a full-window test
    bool full = false;
    AcGeVector3d normal;           // outward facade normal in plan
    bool in_facing = false;        // orientation rule: periods are cut to `facing`
    TTimeSeg facing;
    bool in_range = false;         // no step past the end minute (LastStep::kInRange)
};

/// The test point and side points of a window, and its width within the limits of `rules`, for a
/// drawing whose millimetre settings are `unit` drawing units: what GetTestPoint, GetSidePoints
/// and GetEffectiveWidth answer with the current standard and the drawing's unit, without reading
/// either, so that workers may call them.
TADSGePoint3d window_test_point(const TWinSunlightInfo& window, double unit);
double window_effective_width(const TWinSunlightInfo& window, const TSunStdSet& rules, double unit);
void window_side_points(const TWinSunlightInfo& window, const TSunStdSet& rules, double unit, TADSGePoint3d& first,
                        TADSGePoint3d& second);

/// Sets up `out` for `window` in a drawing of unit `unit` (as window_test_point); false when the
/// window has no facing window under the orientation rule, so nothing can be lit. With `site`, a
/// single test point that falls inside the window's own building among them is moved out of it
/// (insolar::core::ClearOfOwnBuilding).
bool window_rays(const TWinSunlightInfo& window, const TSunStdSet& rules, double unit, WindowRays& out,
                 const TDPtrList<TSunBuilding>* site = nullptr);
/// window_rays with `model`'s buildings as the site, looked up through its ray index when it has one.
bool window_rays_in(const TWinSunlightInfo& window, const TSunStdSet& rules, double unit, WindowRays& out,
                    TSunBuildingEx& model);

/// Appends the lit periods of a window whose steps are usable, a step being shaded when `blocked`
/// says so for a test point. `suns` may be null.
void walk_window_by(const TSunAnaParam& param, const TSunStdSet& rules, const WindowRays& rays, const StepSuns* suns,
                    const RayBlockTest& blocked, TTimeList& out);

/// walk_window_by against the buildings and obstructions of `model`. `use`, when given with
/// `suns`, is what facade_steps marks for the window's facade.
void walk_window(TSunBuildingEx& model, const TSunAnaParam& param, const TSunStdSet& rules, const WindowRays& rays,
                 TWinSunlightInfo& window, const StepSuns* suns, TTimeList& out,
                 const std::vector<char>* use = nullptr);

/// The outward normal in plan of the facade `window` stands on (WindowRays::normal).
AcGeVector3d facade_normal(const TWinSunlightInfo& window);

/// Marks in `use` the steps of `suns` at which a facade of outward normal `normal` may be lit under
/// `rules`: the sun up and in front of it.
void facade_steps(const StepSuns& suns, const AcGeVector3d& normal, const TSunStdSet& rules, std::vector<char>& use);

/// Prepares ray fan 0 of `model` once for the test points of `rays[0 .. count)`, windows of one
/// facade side of the building `window` stands on (one name, one facing), whose lit steps are
/// `use` (facade_steps). False, with nothing prepared, when the model has no fans to use.
bool prepare_side_fan(TSunBuildingEx& model, const StepSuns& suns, const std::vector<char>& use,
                      const WindowRays* rays, int count, TWinSunlightInfo& window);

/// walk_window for one window of a side whose fan prepare_side_fan has prepared, `use` its steps.
void walk_window_on_side(TSunBuildingEx& model, const TSunAnaParam& param, const TSunStdSet& rules,
                         const WindowRays& rays, TWinSunlightInfo& window, const StepSuns& suns,
                         const std::vector<char>& use, TTimeList& out);

/// Appends the lit periods of an oriented point for usable steps. `suns` may be null.
void walk_point(TSunBuildingEx& model, const TSunAnaParam& param, const TSunStdSet& rules,
                const TADSGePointDir2d& pointDir, const StepSuns* suns, TTimeList& out);

}  // namespace insolar::core_detail
