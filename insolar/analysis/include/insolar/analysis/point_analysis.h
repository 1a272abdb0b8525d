#pragma once
// The multi-point analysis TSunMPoint: the grid engine over a window or closed outline of the
// plan, coloured hour labels on every node and the reference note below the grid.

/// The command: selects the model, asks the parameters and the window, writes the labels and the
/// note. A cancel, an invalid outline, refused input or a break while shadows are found writes
/// nothing.
void TSunMPoint();

// The single-point analysis TSunSPoint: the sunlight periods and hours of picked points (a
// message box and a marker each) or of the point under the cursor (a tip window).
#include "nexcore/ge_point.h"
#include "nexcore/ge_poly.h"
#include "nexcore/tdptrlist.h"

#include <string>

class QVGe3DFace;
class TObjInfoUnit;
class TShadowSource;
class TSunBuilding;
class TTimeList;

/// The command: selects the model, asks the settings, then queries points in point mode or
/// dynamic mode (D switches, E changes the test height) until another input ends it. The mode
/// is kept for the next run; the first run after loading starts in dynamic mode.
void TSunSPoint();

namespace insolar::analysis {

/// What a single-point run tests against: the building outlines that cast shadows (closed, at
/// least 2 vertices, higher than the snap distance) at elevation 0 with their (base, height)
/// pairs, and every face of every obstruction (not owned).
struct SinglePointModel {
    TDPtrList<QVGePoly2D> outlines{1};
    TDPtrList<TADSGePoint3d> pairs{1};
    TDPtrList<QVGe3DFace> faces{0};
    SinglePointModel(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& obstructions);
};

/// The sun settings of a run: degrees and minutes of the day.
struct SinglePointSun {
    double longitude = 120, latitude = 40, declination = 0;
    int start = 480, end = 960, step = 10;
};

/// The sunlit periods of `point` (WCS) into `list`: a step is lit when the sun is above the
/// horizon and neither a building nor an obstruction shades the point. The step range must have
/// passed CheckTimeSteps.
void SinglePointPeriods(SinglePointModel& model, const SinglePointSun& sun, const TADSGePoint3d& point,
                        TTimeList& list);

/// The result text: "最长有效连照：HH:MM；总有效日照：HH:MM", then "; 日照时段：" and every period as
/// "HH:MM～HH:MM；" when there are any.
std::wstring SinglePointText(TTimeList& list);

/// The three rows of the tip: "最长有效连照", "总有效日照" and "日照时段" (each period
/// "HH:MM～HH:MM ").
void SinglePointTipRows(TTimeList& list, TDPtrList<TObjInfoUnit>& rows);

/// The query mode kept between runs: true for the dynamic query.
bool& single_point_dynamic_mode();

}  // namespace insolar::analysis
