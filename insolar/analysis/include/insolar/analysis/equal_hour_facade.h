#pragma once
// Equal-sunlight-hour lines on facades: the walls the user picks are sampled on a square grid just
// outside them, the hours of every sample are traced into lines, and the lines are drawn on the
// real facades (3D polylines) and on an unfolded elevation of all picked walls side by side.
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"

#include "nexcore/ge_curve.h"
#include "nexcore/ge_point.h"
#include "nexcore/selection.h"
#include "nexcore/tsqptable.h"

#include <vector>

/// One picked wall segment: its place in the unfolded drawing, its sample grid and what it drew.
class CSunSpreadWall {
public:
    CSunSpreadWall() : results_(TPickEntSet::kAutoFree), windows_(TPickEntSet::kAutoFree) {}
    ~CSunSpreadWall() = default;
    CSunSpreadWall(const CSunSpreadWall&) = delete;
    CSunSpreadWall& operator=(const CSunSpreadWall&) = delete;

    double spacing = 0;                 // grid size, drawing units
    double base_elevation = 0, height = 0;
    TADSGePoint3d origin;               // lower-left corner in the unfolded drawing
    QVGeDirectionCurve wall;            // at elevation 0; the facade's outside is on its right
    TSqTable2<TADSGePoint3d> unfolded;  // nodes of the unfolded drawing, z the hours
    std::vector<std::vector<TADSGePointDir2d>> samples;   // same size: facade point and normal angle

    TPickEntSet& Results() { return results_; }
    TPickEntSet& Windows() { return windows_; }

    /// The outline (colour 41) and the windows in the unfolded drawing.
    void DrawUnfolded();
    /// One window block in the unfolded drawing, placed by its attribute tagged "LAYER"; false
    /// (nothing drawn) when the block has none.
    bool DrawWindow(const TEntitySet& block);
    /// Both grids: the nodes a spacing apart, the last row and column at the wall's top and end,
    /// the border nodes the snap distance inside.
    void BuildSampleGrid();
    /// The facade sample of an unfolded point: the wall point at x − origin.x, moved SunWinOffset
    /// outward, at height y, with the outward normal's angle.
    TADSGePointDir2d GetFacadePoint(const TADSGePoint3d& unfolded_point) const;
    /// The hours of every node and the lines of every level, unfolded and on the facade. `rule` 1
    /// counts the longest continuous sunlight, else the total.
    void DrawEqualHourLines(TSunBuildingEx& model, const TSunAnaParam& param, TDPtrList<double>& levels, int rule,
                            bool smooth);
    /// Interior grid lines and clock labels on every `label_step`-th node (below 1 taken as 1),
    /// unfolded and on the facade.
    void DrawNumberGrid(int label_step, int rule);

    int Rows() const { return static_cast<int>(samples.size()); }
    int Columns() const { return samples.empty() ? 0 : static_cast<int>(samples.front().size()); }

private:
    TPickEntSet results_;   // everything drawn on the real facade
    TPickEntSet windows_;   // the window blocks along the wall
};

/// The cell count along a side of `length` for grid size `spacing`: whole cells, one more when the
/// remainder is above a tenth of the spacing.
int FacadeCellCount(double length, double spacing);

/// The sample count of a wall of `length` and `height` for grid size `spacing`: (cells along + 1)
/// times (cells up + 1), 0 when either side has no cell. A real number, so that a tiny spacing
/// gives a huge count rather than an overflow.
double FacadeNodeCount(double length, double height, double spacing);

/// Lets the user pick walls or whole slab buildings and draws their equal-hour lines. The buildings
/// and obstructions are moved into the analysis model (the lists end empty). A spacing of 0 or less
/// is refused before the picking, and more than kMaxGridNodes samples over all picked walls after
/// it, each with its message and nothing drawn.
void DrawFacadeEqualHourLines(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& obstructions,
                              TDPtrList<double>& levels, const TSunAnaParam& param, double spacing, int rule,
                              bool smooth, bool number_grid, int label_step);
