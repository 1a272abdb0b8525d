#pragma once
// What the reflection commands share: the parameters their dialogs return, the time loop over a
// span with its progress meter and user break, and the direction sunlight travels at a moment.
#include "nexcore/ge_point.h"

#include <functional>

class CDlgSunSetup;

namespace insolar::reflection {

/// The numbers a reflection command's dialog returns.
struct ReflectionParams {
    double longitude = 0;      // degrees, east positive
    double latitude = 0;       // degrees, north positive
    double declination = 0;    // degrees
    double time_equation = 0;  // hours
    int start = 0;             // minutes of the day
    int end = 0;
    int step = 0;              // minutes
    int orientation = 0;       // not used by the reflection commands
    double height = 0;         // analysis height, drawing units
};

/// Unit factor of the current drawing: 0.001 in a metre drawing, else 1.
double ReflectionUnitFactor();

/// The direction (unit vector) in which sunlight travels at `minute` of the day for the place and
/// date of `p`: down while the sun is up.
TADSGePoint3d ReflectionLightDirection(const ReflectionParams& p, double minute);

/// Runs `dialog` modally with the plug-in's resources current, its caption replaced by `caption`
/// when given and its standard labelled "分析标准:". True for OK.
bool RunReflectionDialog(CDlgSunSetup& dialog, const wchar_t* caption);

/// The colour index of moment `k` (from 0): k + 1 for the first 255 moments, after which the
/// colours start again at 1, so that every moment draws in a colour of the host's table.
int ReflectionMomentColour(int k);

enum class MomentsEnd {
    Done,      // every moment ran (none when the end lies before the start)
    Break,     // the user broke off; the status bar is restored
    BadStep,   // the step is 0 or less: "\n计算间隔必须大于0!" printed, no moment ran
};

/// Calls `moment(k, t, d)` for the moments t = start + k × step (minutes) while t − end ≤ 0.001,
/// with d the light direction at t. With `meter_title` a status-bar meter runs from 0 to
/// (end − start) / step, and before each moment the user break is asked first.
MomentsEnd RunReflectionMoments(const ReflectionParams& p, const wchar_t* meter_title,
                                const std::function<void(int k, double minute, const TADSGePoint3d& d)>& moment);

}  // namespace insolar::reflection
