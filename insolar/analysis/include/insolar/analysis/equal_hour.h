#pragma once
// The equal-sunlight-hour curves TSunEqCurve: for a series of hour levels, the lines on the plan
// that part places with less sunlight than a level from places with at least that much. The
// fitting method traces them through the hour grid of the grid engine.
#include "nexcore/tdptrlist.h"

#include <string>

class AcDbObject;
class AcDbObjectId;
class QVObject;

/// The command: asks its dialog, the obstructions and (fitting) the window, then draws a curve per
/// level on LAY_SUN_SHADOW and the reference note. A cancel ends it silently.
void TSunEqCurve();

/// The comparison of ascending sorts of doubles: 1 when *a > *b, else -1 (equal values give -1).
int CompareDoubleAscending(const double* a, const double* b);

namespace insolar::analysis {

/// Most levels one run draws.
inline constexpr int kMaxEqualHourLevels = 16;

/// The hour levels of a series text: tokens between commas, each read whole as a number (hours,
/// or minutes when `minutes`); values not above 0.01 h or not below 10.01 h and values closer
/// than 0.05 h to one already taken are dropped; unreadable tokens count as 0 and drop too. An
/// empty text gives the one level 1. The levels come out ascending. False, when more than
/// kMaxEqualHourLevels values remain. `lowest` moves the lower bound (values must lie above it).
bool EqualHourLevels(const std::wstring& series, bool minutes, TDPtrList<double>& levels, double lowest = 0.01);

/// Attaches the result pair of a curve at `level` hours: "总有效日照" (rule 0) or "最长有效连照"
/// with the level's clock text ("02:00"). The object must be in the drawing.
void WriteEqualHourAttribute(AcDbObject& object, double level, int rule);

/// Adds one traced piece of the curve at `level` hours to model space on `layer`, in the level's
/// colour of the current standard and with the result pair of WriteEqualHourAttribute; with
/// `smooth` it becomes a spline-fit 2D polyline in the same place.
void AddEqualHourCurve(const QVObject& piece, double level, int rule, bool smooth, AcDbObjectId layer);

}  // namespace insolar::analysis
