#pragma once
// The window approval tables TApproveTbl and TApproveTbl2: for each analysed building, the lit
// periods and effective sunlight of every window before and after the project, written as
// window analysis sheets side by side from a picked point under the settings line.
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

namespace insolar::reports {

/// One table to write: its model (named as its title and progress label show it; its windows
/// sorted) and the obstruction sets: `before` stands before and after construction, `after` is
/// added by it (unused for a proposed model).
struct ApprovalJob {
    TSunBuildingEx* model = nullptr;
    bool proposed = false;
    std::vector<TSunBuildingEx*> before, after;
};

/// The run's settings.
struct ApprovalRun {
    SunSteps suns;
    SampleRules sample;
    SheetRules sheet;
    bool skip_upper = false;
    bool count_note = false;
    bool approval_wording = true;   // TApproveTbl's wording of a one-state count note
};

/// Analyses and writes the tables of `jobs` left to right from `at` (moved past each written
/// table). `user_break` is asked once per window; a break deletes the table in progress and
/// returns false, tables already written stay.
bool WriteApprovalTables(std::span<ApprovalJob> jobs, const ApprovalRun& run, TADSGePoint3d& at,
                         const std::function<bool()>& user_break);

}  // namespace insolar::reports
