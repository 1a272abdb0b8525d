#pragma once
// Glare sampling: the runs of time steps in which sunlight reflected by curtain-wall glass reaches
// any of a window's sample points, and the distinct luminances that arrived. The single-window,
// multi-window and building glare analyses and the reflected-light point analyses sample this way;
// they differ only in what reaching a point means, which the caller supplies.
#include "insolar/reflection/reflection_frame.h"

#include "nexcore/ge_point.h"
#include "nexcore/tdualptrlist.h"

#include <functional>

class TLights;

/// The luminance (cd/m2) of the reflected sunlight that reaches `point` while `light` (the sunlight
/// of clock minute `minute`) shines: 0 or more when some reaches it, -1 when none does.
using GlareLuminance = std::function<double(TLights& light, double minute, const TADSGePoint3d& point)>;

/// Samples t = start, start + step, ... while t - end <= 0.001 minute, with the sunlight of the
/// place and date of `p` at t. A step is reached when the luminance at one of `points` is above
/// -1e-6; it stands for t - step/2 .. t + step/2, cut to start .. end, and consecutive reached
/// steps make one run. Appends each run as a point (start, end, 0) to `periods`, in time order,
/// and every distinct luminance that arrived to the ascending `values`. False, with nothing
/// appended, when the step is 0 or less (the walk would never end).
bool CollectGlarePeriods(const insolar::reflection::ReflectionParams& p, TDPtrList<TADSGePoint3d>& points,
                         const GlareLuminance& luminance, TADSGePointList& periods, TDualPtrList<double>& values);

/// The luminance at `point` at the k-th sample (k from 0, clock minute `minute`), for callers that
/// keep a light set per step themselves: 0 or more when reflected light reaches it, -1 when none.
using MomentLuminance = std::function<double(int k, double minute, const TADSGePoint3d& point)>;

/// The same walk with the caller's own light per step: no light set is built here.
bool CollectGlarePeriods(const insolar::reflection::ReflectionParams& p, TDPtrList<TADSGePoint3d>& points,
                         const MomentLuminance& luminance, TADSGePointList& periods, TDualPtrList<double>& values);

/// The range of the luminances `values` (ascending) as (minimum, maximum, 0): the first and last
/// value, both 0 without values.
TADSGePoint3d GlareLuminanceRange(const TDualPtrList<double>& values);
