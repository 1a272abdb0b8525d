// The frame of the reflection commands: unit factor, light direction, dialog and time loop.
#include "insolar/reflection/reflection_frame.h"

#include "insolar/core/sun_position.h"
#include "insolar/shell/ui/sun_setup.h"

#include "nexcore/drawing.h"

#include "platform/host/aced.h"
#include "platform/mfc/afx.h"

#include <cmath>

namespace insolar::reflection {

namespace {
constexpr double kEndSlack = 0.001;   // minutes: the last moment may pass the end by this much
}

double ReflectionUnitFactor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

TADSGePoint3d ReflectionLightDirection(const ReflectionParams& p, double minute) {
    double altitude = 0, azimuth = 0;
    CalcSunPosition(p.longitude, p.latitude, p.declination, minute / 60, &altitude, &azimuth, nullptr);
    TADSGePoint3d d = SunLightVector(altitude, azimuth);
    const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (n > 0) d = TADSGePoint3d(d.x / n, d.y / n, d.z / n);
    return d;
}

bool RunReflectionDialog(CDlgSunSetup& dialog, const wchar_t* caption) {
    if (caption) dialog.Caption = caption;
    dialog.GlareVariant = 1;
    return dialog.DoModal() == IDOK;
}

int ReflectionMomentColour(int k) {
    constexpr int kColours = 255;   // indexes 1 to 255; 0 and 256 mean by block and by layer
    return (k % kColours + kColours) % kColours + 1;
}

MomentsEnd RunReflectionMoments(const ReflectionParams& p, const wchar_t* meter_title,
                                const std::function<void(int, double, const TADSGePoint3d&)>& moment) {
    // The meter divides by the step and the loop advances by it: a step that does not advance
    // would never end.
    if (p.step <= 0) {
        acutPrintf(L"\n计算间隔必须大于0!");
        return MomentsEnd::BadStep;
    }
    if (meter_title) acedSetStatusBarProgressMeter(meter_title, 0, (p.end - p.start) / p.step);
    int k = 0;
    for (double t = p.start; t - p.end <= kEndSlack; t += p.step, ++k) {
        if (meter_title) {
            if (acedUsrBrk()) {
                acedRestoreStatusBar();
                return MomentsEnd::Break;
            }
            acedSetStatusBarProgressMeterPos(k);
        }
        moment(k, t, ReflectionLightDirection(p, t));
    }
    if (meter_title) acedRestoreStatusBar();
    return MomentsEnd::Done;
}

}  // namespace insolar::reflection
