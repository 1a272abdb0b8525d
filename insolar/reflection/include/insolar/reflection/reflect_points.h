#pragma once
// Reflected sunlight at points: when, how long and how brightly the light mirrored by curtain
// walls reaches a point under the cursor or picked (TReflectSPoint), picked points with a note in
// the drawing (TReflectSPoint2), and a grid of hour numbers over a window (TReflectMPoint). All
// three turn per-step answers into periods with the glare sampling's run rule.
#include "insolar/reflection/reflection_frame.h"

#include "nexcore/ge_point.h"
#include "nexcore/tdualptrlist.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TLights;
class TSunLight;
class TSunStdSet;
class TTimeList;

/// Curtain walls and obstructions, "单点分析" (the span and the test height), then the query
/// loop: in dynamic mode the point under the cursor is analysed and its result shown in a tip
/// beside it (a pick marks it), in point-pick mode each picked point gets a message box and a
/// mark; "E" asks the height, "D" switches the mode. Marks go on the shadow layer.
void TReflectSPoint();
/// Curtain walls and obstructions, "多点分析" (span, grid size, height) and a window by two
/// corners: every grid point that mirrored light reaches gets its total influence hours as a
/// coloured number. A grid of more nodes than the grid engine takes is refused before anything is
/// computed; a break while the light sets are built draws nothing, during the grid it keeps the
/// rows done.
void TReflectMPoint();
/// Curtain walls and obstructions, "单点分析", then point after point with its height: a message
/// box with the totals and the periods, and a mark with that text (shown only on Yes).
void TReflectSPoint2();

namespace insolar::reflection {

/// Whether mirrored light reaches the point at the k-th moment (minute `minute`): its luminance,
/// 0 or more, or -1 when none does.
using PointReflection = std::function<double(int k, double minute)>;

/// The periods of reflected light at one point over the moments of `p`, by the glare sampling's
/// run rule, clipped to the span into `list`; every distinct luminance that arrived goes into
/// `luminances` (ascending) when given. False, with `list` emptied, when the step is 0 or less.
bool ReflectedPeriods(const ReflectionParams& p, const PointReflection& reflection, TTimeList& list,
                      TDualPtrList<double>* luminances = nullptr);

/// The clock text "hh:mm" of `minutes` (rounded to the minute).
std::wstring ReflectClock(double minutes);

/// The brightness text of ascending luminances: "" for none, "%d Cd/m2" for one, "%d～%d Cd/m2" of
/// the smallest and the largest for several (cut to whole numbers).
std::wstring ReflectBrightness(const TDualPtrList<double>& luminances);

/// The note of a picked point: "累计影响时间：hh:mm；最长连续影响时间：hh:mm", then, when there are
/// periods, "; 影响时段：" and every period as "hh:mm～hh:mm；".
std::wstring ReflectPointText(TTimeList& list);

/// The number a grid point shows for `hours` of influence: the whole hours (within 1e-6 of the
/// next counts as it), "+" when the rest is half an hour or more; height factor 0.8 of the grid
/// size, 0.5 with the "+".
struct ReflectHourNumber {
    std::wstring text;
    double height_factor = 0.8;
};
ReflectHourNumber MakeReflectHourNumber(double hours);

/// The colour of a grid number for `hours`: the colour table of `standard` (256, by layer, below
/// its first threshold or without a standard).
int ReflectHourColour(const TSunStdSet* standard, double hours);

/// The grid of a window: `columns` + 1 by `rows` + 1 points `size` apart from `origin` (the
/// window's lower-left corner), the counts the window's extent over the size rounded half away
/// from zero.
struct ReflectGrid {
    TADSGePoint3d origin;
    double size = 0;
    int columns = 0;
    int rows = 0;
};

/// Lays out the grid of the window `a`, `b` with spacing `size`. False, printing the grid engine's
/// "网格节点过多(…)" message, when it would hold more than kMaxGridNodes points or its counts do not
/// fit an int; false for a size that is not a positive number.
bool MakeReflectGrid(const TADSGePoint3d& a, const TADSGePoint3d& b, double size, ReflectGrid& grid);

/// Rows the grid walk lets pass between two break tests: rows / 100, at least 1.
int ReflectGridPollInterval(int rows);

/// Walks the grid row by row (j = 0 … rows, each row i = 0 … columns): before row j, when j is a
/// multiple of ReflectGridPollInterval, asks `poll(j)` and stops when it answers false. A point is
/// lit at moment k when `lights[k]` holds it (TLights::IsPointLit); `lit(point, hours)` gets every
/// point with periods and its total effective hours under the current standard. False when
/// stopped; the rows before stay walked.
bool WalkReflectGrid(const ReflectGrid& grid, const ReflectionParams& p, std::vector<std::unique_ptr<TSunLight>>& lights,
                     const std::function<bool(int row)>& poll,
                     const std::function<void(const TADSGePoint3d& point, double hours)>& lit);

}  // namespace insolar::reflection
