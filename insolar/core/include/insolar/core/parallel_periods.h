#pragma once
// The window and point periods of a whole analysis model at once, spread over threads. The
// results are those of GetWindowSunPeriods / GetPointSunPeriods one by one, whatever the number
// of threads.
#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "platform/result.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace insolar::core {

/// Where a window's walk of the steps ends. The general loop goes on to the first step whose half
/// step reaches past the end minute, which may lie past it; the window table samples no step past
/// the end minute, so that a range that is not a whole number of steps ends half a step after its
/// last sample. Ranges of whole steps give the same periods either way.
enum class LastStep { kPastEnd, kInRange };

/// Sunlit periods of every window in `model.Windows`, one list per window in list order, under
/// the current standard. `threads` 0 uses one thread per core. Each thread reads its own copy of
/// the buildings and obstructions through a spatial index; the model itself is read only on the
/// calling thread, which must not change it or the current standard meanwhile. Fails, computing
/// nothing, when the step range is unusable (the message of CheckTimeSteps).
[[nodiscard]] Result<std::vector<TTimeList>> ComputeWindowPeriods(TSunBuildingEx& model, const TSunAnaParam& param,
                                                                  int threads, LastStep last = LastStep::kPastEnd);

/// The watcher of a long run, called on the calling thread with the number of windows finished so
/// far; it answers false to stop the run.
using RunWatch = std::function<bool(std::size_t done)>;

/// Receives the periods of window number `window` of `model.Windows` on the thread that computed
/// them (a worker or the calling thread), as soon as they are known; it may keep them (swap them
/// out). Threads call it for different windows at the same time: it may touch only what belongs
/// to that window, and must not use the host.
using WindowPeriodsTaker = std::function<void(std::size_t window, TTimeList& periods)>;

/// ComputeWindowPeriods for a run that must stay interruptible: `watch` is called on the calling
/// thread once before the workers start and then every few milliseconds while the run lasts
/// (between the calling thread's own windows, and while it waits for the workers), so that it may
/// use the host (user break, progress meter). Every window's periods go to `take`, once each;
/// they are those of ComputeWindowPeriods. True when every window was taken; false when `watch`
/// answered false, after which no thread takes a further window (some windows are then never
/// taken).
[[nodiscard]] Result<bool> ComputeWindowPeriodsWatched(TSunBuildingEx& model, const TSunAnaParam& param,
                                                       int threads, LastStep last, const RunWatch& watch,
                                                       const WindowPeriodsTaker& take);

/// Sunlit periods of every oriented point of `points` against `model`, one list per point; as
/// ComputeWindowPeriods.
[[nodiscard]] Result<std::vector<TTimeList>> ComputePointPeriods(TSunBuildingEx& model, const TSunAnaParam& param,
                                                                 const std::vector<TADSGePointDir2d>& points,
                                                                 int threads);

/// The number of threads a run with `requested` threads uses for `jobs` jobs: 0 asks for one per
/// core; never more than the jobs, never less than 1.
int EffectiveThreadCount(int requested, std::size_t jobs);

}  // namespace insolar::core
