#pragma once
// The start shared by the commands that analyse one picked point with an outline dialog (shadow
// poles, fixed-point rays) and the moments such a dialog gives (also the shadow plan's).
#include "nexcore/ge_point.h"

class COutlineDlg;
struct TSunAnaParam;

namespace insolar::analysis {

/// Asks "\n选择分析点:"; the pick taken from the UCS into the WCS. False for anything but a point.
bool PickAnalysisPoint(TADSGePoint3d& point);

/// Opens `dialog` with the plug-in's resources current and its height field at `height`; on OK
/// reads its sun into `param` (longitude, latitude, declination, time equation) with the start,
/// end, step, orientation and the dialog's height. False when it is cancelled.
bool RunOutlineDialog(COutlineDlg& dialog, double height, TSunAnaParam& param, int& start, int& end, int& step,
                      int& orientation, double& value);

/// The moments of an outline dialog: one moment is one sample whatever the interval (end = start,
/// step 1); several need an interval that moves on, or a loop over them would never end: false,
/// printing "\n计算间隔须大于0!", for a step below 1.
bool OutlineMoments(int start, int& end, int& step);

}  // namespace insolar::analysis
