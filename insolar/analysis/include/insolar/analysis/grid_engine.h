#pragma once
// The grid sunlight engine: sunlight hours of a square grid of nodes on a horizontal plane, from
// the shadows that buildings and obstructions cast at each time step. Used by the multi-point
// analysis, the equal-hour curves and the regional time curve.
#include "nexcore/ge_point.h"
#include "nexcore/tdptrlist.h"
#include "nexcore/tsqptable.h"

#include "platform/host/dbid.h"

#include <string>
#include <vector>

class TShadowSource;
class TSunBuilding;
class TTimeList;

/// Largest number of grid nodes a run accepts: more is refused before anything is allocated.
inline constexpr double kMaxGridNodes = 1e7;

/// Computes the sunlight hours of every node of a grid and, when asked, writes a coloured label
/// per node. Arguments in order:
///  buildings, obstructions  the model (read only)
///  rule                     0 total effective sunlight, else longest continuous effective sunlight
///  spacing                  node spacing (drawing units)
///  longitude, latitude, declination  degrees
///  start, end, step         minutes of the day
///  height                   elevation of the analysis plane
///  writeLabels              non-zero: a text per labelled node on `layer`
///  compact                  clock labels at 0.1 x spacing instead of centred hour labels
///  interval                 nodes whose row and column are multiples of it are labelled
///  columns, rows, origin    out: cells in x and y and the lower-left corner
///  grid                     out: rows + 1 by columns + 1 hours (0 outside the clip or in a building)
///  layer                    layer of the labels
///  askWindow                ask the window (and, while the polygon switch is on, offer a closed
///                           outline); else corner1 and corner2 are the window
///  detailed                 non-zero: detailed clock labels "2:30"
/// Returns true when the grid was computed; false when a prompt was cancelled, the outline was
/// invalid, the user broke off (while the shadows or the nodes were computed: no labels are
/// written and the table is not to be used), or the input was refused (a step
/// of 0 or less, an end before the start, a spacing of 0 or less, more than kMaxGridNodes nodes),
/// each with its message. A step whose sun is at or below the horizon leaves every node unlit.
bool CalcMultiPointSunlight(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& obstructions, int rule,
                            double spacing, double longitude, double latitude, double declination, int start, int end,
                            int step, double height, int writeLabels, bool compact, int interval, int& columns,
                            int& rows, TADSGePoint3d& origin, TSqTable2<float>& grid, AcDbObjectId layer,
                            bool askWindow, int detailed, TADSGePoint3d corner1, TADSGePoint3d corner2);

namespace insolar::analysis {
/// Non-zero while the window prompt of the grid engine offers a closed outline ("P").
int& grid_polygon_switch();

/// The text of a grid label and its size factors (times the spacing for the height).
struct GridLabel {
    std::wstring text;
    double height_factor = 0.8;
    double width_factor = 1.0;
};
/// The label of `hours`: plain ("2", "2+" from half an hour on), detailed ("2:30") or, compact,
/// the full clock text ("02:30") at 0.1 of the spacing.
GridLabel grid_label(double hours, bool detailed, bool compact);
/// The full clock text of `hours` ("02:30").
std::wstring clock_text(double hours);

/// Marks the nodes of the grid CalcMultiPointSunlight laid out (rows + 1 by columns + 1 from
/// `origin`, `spacing` apart, row by row) that stand on the footprint of a building reaching the
/// analysis plane at `height`: the nodes that engine leaves at 0 because there is no ground.
std::vector<char> GridFootprintNodes(TDPtrList<TSunBuilding>& buildings, double spacing, double height,
                                     const TADSGePoint3d& origin, int columns, int rows);

/// Joins the lit time steps of one point, given in time order, into periods: a lit step stands
/// for half a step on either side, the first period starts no earlier than `start` and none
/// passes `end`; consecutive lit steps join.
class LitPeriods {
public:
    LitPeriods(double start, double end, int step);
    void Add(double minute, bool shaded);
    /// Ends the walk and makes `list` the periods clipped to start .. end.
    void Finish(TTimeList& list);

private:
    double start_, end_;
    int step_;
    double run_start_, run_end_;
    TDPtrList<TADSGePoint3d> periods_{1};
};

namespace detail {
/// For the benchmark's reference loop: false makes the engine test every node against every
/// building and shadow outline exactly, without their boxes. The results are the same.
bool& grid_prefilters();
/// For the benchmark and the tests: false runs the node-by-node loop on the calling thread instead
/// of filling each step's shadows into the rows on every core. The results are the same.
bool& grid_scan_fill();
/// The threads of a filled run: 0 (the default) is one per core.
int& grid_threads();
}  // namespace detail
}  // namespace insolar::analysis
