// Glare sampling over the time steps of an analysis.
#include "insolar/reflection/glare_sampling.h"

#include "insolar/reflection/light_sets.h"

#include <memory>

namespace {
constexpr double kEndSlack = 0.001;     // minutes: the last step may pass the end by this much
constexpr double kReachedAbove = -1e-6; // luminance: -1 says no light arrived, 0 is light
}  // namespace

bool CollectGlarePeriods(const insolar::reflection::ReflectionParams& p, TDPtrList<TADSGePoint3d>& points,
                         const MomentLuminance& luminance, TADSGePointList& periods, TDualPtrList<double>& values) {
    if (p.step <= 0) return false;
    const double end = p.end, half = p.step / 2.0;
    double run_start = p.start, run_end = p.start;
    int k = 0;
    for (double t = p.start; t - end <= kEndSlack; t += p.step, ++k) {
        bool reached = false;
        for (int i = 0; i < points.Length(); ++i) {
            const double v = luminance(k, t, *points[i]);
            if (v > kReachedAbove) {
                reached = true;
                values.InsertSorted(v, false);
            }
        }
        if (reached) {
            // The run start stays: consecutive reached steps extend one run.
            run_end = t + half > end ? end : t + half;
        } else {
            if (run_start < run_end) periods.Append(new TADSGePoint3d(run_start, run_end, 0));
            run_start = run_end = t + half;
        }
    }
    if (run_start < run_end) periods.Append(new TADSGePoint3d(run_start, run_end, 0));
    return true;
}

bool CollectGlarePeriods(const insolar::reflection::ReflectionParams& p, TDPtrList<TADSGePoint3d>& points,
                         const GlareLuminance& luminance, TADSGePointList& periods, TDualPtrList<double>& values) {
    // One light set per step, built at its first point and freed when the next step begins.
    std::unique_ptr<TSunLight> light;
    int light_step = -1;
    return CollectGlarePeriods(
        p, points,
        MomentLuminance([&](int k, double t, const TADSGePoint3d& point) {
            if (k != light_step) {
                light.reset();
                light = std::make_unique<TSunLight>(p.longitude, p.latitude, p.declination, p.time_equation, t);
                light_step = k;
            }
            return luminance(*light, t, point);
        }),
        periods, values);
}

TADSGePoint3d GlareLuminanceRange(const TDualPtrList<double>& values) {
    const int n = values.GetLength();
    if (n == 0) return TADSGePoint3d(0, 0, 0);
    return TADSGePoint3d(values.GetAt(0), values.GetAt(n - 1), 0);
}
