#pragma once
// What the equal-hour command hands its methods: the settings of its dialog and the micro-region
// method's entry.
#include "nexcore/ge_poly.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/dbid.h"
#include "platform/mfc/afx.h"

#include <utility>

class TShadowSource;
class TSunBuilding;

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

/// The fitting method: the hour grid of the grid engine over a window (asked when `window` is
/// null, else its two corners), a curve per level traced through it and cut off every footprint,
/// the number grid when asked, and the note at the grid's origin.
void FitEqualHourCurves(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& obstructions,
                        TDPtrList<double>& levels, const EqualHourSettings& s, AcDbObjectId curve_layer,
                        AcDbObjectId grid_layer, const std::pair<TADSGePoint3d, TADSGePoint3d>* window = nullptr);

namespace detail {
/// Where the last micro-region run spent its wall time (seconds), for the benchmark.
struct MicroRegionTimes {
    int micro_regions = 0;
    double shadows = 0, division = 0, sunlight = 0, merge = 0;
};
MicroRegionTimes& micro_region_times();
}  // namespace detail

}  // namespace insolar::analysis
