// The shadows of one time step and the point test against them.
#include "step_shadows.h"

#include "insolar/core/extrude_shadow.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_position.h"

#include "nexcore/ge_helpers.h"

#include <cmath>

namespace insolar::analysis {

namespace {
bool strictly_inside(const TADSGePoint3d& p, const TADSGePoint3d& lo, const TADSGePoint3d& hi) {
    return lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y;
}
}  // namespace

void StepShadows::Compute(double at, const SunPlace& sun, const std::vector<ShadowCaster>& casters,
                          TDPtrList<TShadowSource>& obstructions, double height) {
    minute = at;
    outlines.clear();
    boxes.clear();
    double altitude = 0, azimuth = 0, cot = 0;
    CalcSunPosition(sun.longitude, sun.latitude, sun.declination, minute / 60.0, &altitude, &azimuth, &cot);
    const double light[3] = {std::cos(altitude) * std::sin(azimuth), std::cos(altitude) * std::cos(azimuth),
                             -std::sin(altitude)};
    sun_up = light[2] < 0;
    TADSGePoint3d(0, 0, 0).GetRotationMatrix(azimuth, turn);
    if (!sun_up) return;   // unlit everywhere; no shadow to find
    for (const ShadowCaster& c : casters) {
        auto out = std::make_unique<QVGePoly2D>(1);
        if (GetOutlineShadow(*out, *c.outline, c.base, c.height, light, height)) outlines.push_back(std::move(out));
    }
    const TADSGePoint3d light_vector(light[0], light[1], light[2]);
    for (int o = 0; o < obstructions.Length(); ++o) {
        TShadowSource* source = obstructions[o];
        auto out = std::make_unique<QVGePoly2D>(1);
        if (source && source->GetShadow(*out, light_vector, height)) outlines.push_back(std::move(out));
    }
    for (const auto& outline : outlines) {
        QVGePoly2D turned(*outline);
        turned.TransUCS(turn);
        TADSGePoint3d lo, hi;
        if (!turned.GetExtend(lo, hi)) lo = hi = TADSGePoint3d(0, 0, 0);
        boxes.emplace_back(lo, hi);
    }
}

bool StepShadows::Shades(const TADSGePoint3d& point, bool prefilter) const {
    if (!sun_up) return true;
    const TADSGePoint3d turned = prefilter ? point.TransformAs(turn) : point;
    for (std::size_t m = 0; m < outlines.size(); ++m)
        if ((!prefilter || strictly_inside(turned, boxes[m].first, boxes[m].second)) &&
            PtInPoly2D(point, *outlines[m]) == 3)
            return true;
    return false;
}

}  // namespace insolar::analysis
