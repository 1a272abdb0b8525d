#pragma once
// TNJTimeCurve: the sunlight control lines of the regional (Nanjing) rules: over a window of the
// site, the curves where the total effective sunlight reaches its threshold (yellow) and where the
// longest continuous sunlight reaches its own (red), cut off the building outlines.

void TNJTimeCurve();

namespace insolar::analysis {
/// A control line's threshold in hours: `value` itself, or `value` / 60 when `minutes`.
double NJThresholdHours(double value, bool minutes);
}  // namespace insolar::analysis
