#pragma once
// The approval tables: TApproveTbl and TApproveTbl2 (windows) and TSunPtTable and TSunPtTable2
// (analysis points, floor by floor): for each analysed building, the lit periods and effective
// sunlight before and after the project, written as window or line analysis sheets side by side
// from a picked point under the settings line.
#include "insolar/reports/approval_pass.h"
#include "insolar/reports/window_sheet.h"

#include <functional>
#include <span>

/// From a subject-object relation table: every named building of the drawing that the table
/// lists is analysed against the buildings listed with it; existing and proposed by the building
/// groups split in the dialog. Without a table picked it runs TApproveTbl2.
void TApproveTbl();
/// From three selections: the proposed building with its windows, the existing buildings with
/// their windows, further existing obstructions.
void TApproveTbl2();
/// TApproveTbl's relation-table path for analysis points, in line analysis sheets; with automatic
/// floors each point gives a row per floor up to its building's top. Without a table picked it
/// runs TSunPtTable2.
void TSunPtTable();
/// TApproveTbl2's three selections for analysis points; automatic floors add a point record per
/// floor above each point up to its building's top.
void TSunPtTable2();

namespace insolar::reports {

/// One table to write: its model (named as its title shows it; its windows sorted) and the
/// obstruction sets: `before` stands before and after construction, `after` is added by it
/// (unused for a proposed model). With floor rows, `floors` holds the rows of each point.
struct ApprovalJob {
    TSunBuildingEx* model = nullptr;
    bool proposed = false;
    std::vector<TSunBuildingEx*> before, after;
    std::vector<int> floors;
};

/// The run's settings.
struct ApprovalRun {
    SunSteps suns;
    SampleRules sample;
    SheetRules sheet;
    bool skip_upper = false;
    bool count_note = false;
    bool approval_wording = true;   // TApproveTbl's wording of a one-state count note
    bool points = false;            // line sheets: one test point, "恶化时间", numbering 3 drops column 0
    bool floor_rows = false;        // automatic floors as rows (floor_height apart) of each point
    double floor_height = 0;        // drawing units
};

/// The floors of automatic floors for a point at elevation `z` under a building top `top` with
/// floors `height` apart: the whole part of (top - z) / height. Fails, naming the height, when a
/// point would get more than kMaxFloors floors.
inline constexpr int kMaxFloors = 1000;
[[nodiscard]] Result<int> FloorCount(double top, double z, double height);

/// Analyses and writes the tables of `jobs` left to right from `at` (moved past each written
/// table). `user_break` is asked once per window; a break deletes the table in progress and
/// returns false, tables already written stay.
bool WriteApprovalTables(std::span<ApprovalJob> jobs, const ApprovalRun& run, TADSGePoint3d& at,
                         const std::function<bool()>& user_break);

}  // namespace insolar::reports
