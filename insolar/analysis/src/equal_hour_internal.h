#pragma once
// What the equal-hour command hands its methods: the settings of its dialog and the micro-region
// method's entry.
#include "nexcore/ge_poly.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/dbid.h"
#include "platform/mfc/afx.h"

class TShadowSource;

namespace insolar::analysis {

/// What the dialog gave.
struct EqualHourSettings {
    double longitude = 0, latitude = 0, declination = 0, time_equation = 0;
    int start = 0, end = 0, step = 0, orientation = 0;
    CString series;
    double height = 0, grid_size = 0;
    int rule = 0, label_step = 1;
    bool minutes = false, facade = false, micro_region = false, smooth = false, number_grid = false;
};

/// The micro-region method: the plane divided by the boundaries of every step's shadows, the
/// sunlight of one inside point per division, and per level the divisions below it merged into
/// closed polylines on `layer` (one unnamed group a level), then the time taken and the note at
/// the origin. One level equal to the whole period draws the union of the shadows instead, and no
/// note. `outlines` (at elevation 0) and `pairs` (base, height) describe the buildings that reach
/// the plane. A break ends it keeping what was written.
void DrawMicroRegionCurves(TDPtrList<double>& levels, TDPtrList<QVGePoly2D>& outlines,
                           TDPtrList<TADSGePoint3d>& pairs, TDPtrList<TShadowSource>& obstructions,
                           const EqualHourSettings& s, AcDbObjectId layer);

}  // namespace insolar::analysis
