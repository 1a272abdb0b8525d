#pragma once
// The tables of the sunlight reports, built in memory for their caller (which places them in the
// drawing, writes them to Word or deletes them): the building list, the subject-object shading
// table of the object buildings, and one building's window analysis sheet as the reports show it.
#include "insolar/reports/approval_pass.h"

#include "nexcore/tdptrlist.h"

class TDbSheet;
struct TSunAnaParam;
class TSunBuildingEx;

/// A new table titled `title`: a row per building with its name and height in metres ("%.2f" of
/// top less base elevation) under the header "编号(名称)", "使用性质", "层数", "高度(米)"; the use
/// and floor columns stay empty, every column is 20 wide, texts are left-aligned and no location
/// is set. Never null.
TDbSheet* BuildBuildingSheet(TDPtrList<TSunBuildingEx>& buildings, const wchar_t* title);

/// A new table "主客体遮挡关系表": the building list of `objects` with the column
/// "对其产生遮挡的建筑编号" holding, for each object, the names (", " between) of the candidates
/// that shade it: the objects without the proposed mark, the existing, then the proposed
/// buildings, in label order, never the object itself (names compared ignoring case). Each pair is
/// decided by the configuration's shading rule at the candidate's base elevation. With the report
/// option to take the results already in the drawing, the column is copied from a picked relation
/// table instead, whose rows must name the objects in order. Null after a cancelled pick, a
/// picked table of the wrong shape, other names or no table at all (the message printed), or a
/// user break.
TDbSheet* BuildShadingRelationSheet(const TSunAnaParam& params, TDPtrList<TSunBuildingEx>& objects,
                                    TDPtrList<TSunBuildingEx>& existing, TDPtrList<TSunBuildingEx>& proposed);

/// A new, filled window analysis sheet of `building` (its windows sorted in `order`, at least
/// one): every window sampled once per step from the start minute cut to a whole minute, the
/// first and last sample counting half a step, against `standing` before construction and also
/// `added` after it (one state only for a building with the proposed mark); durations below
/// `minimum` minutes (compared exactly) coloured as the approval tables colour them; equal rows
/// merged and folded by `order` (0, 1 or 2), and with the window table option to skip satisfied
/// upper floors, removed. The current place "上海" measures periods in the facing's time window.
/// Null after a user break, or when the steps are unusable (the message printed).
TDbSheet* BuildReportWindowSheet(const TSunAnaParam& params, TSunBuildingEx& building,
                                 TDPtrList<TSunBuildingEx>& standing, TDPtrList<TSunBuildingEx>& added, int order,
                                 double minimum);

namespace insolar::reports {

/// The report's steps: whole minutes from the start minute cut to an integer while not past the
/// end minute (runs still start at the start minute itself). Fails as MakeSunSteps does.
[[nodiscard]] Result<SunSteps> ReportSunSteps(const TSunAnaParam& params);

/// The report's walk for one window: as SamplePeriods, but a lit sample stands for a whole step
/// (half a step at the start and the end minute), so a run is as long as the steps it covers, and
/// runs of 0.001 minute or less are dropped.
void SampleReportPeriods(const SunSteps& suns, const SamplePoints& points, const SampleRules& rules,
                         std::span<TSunBuildingEx* const> before, std::span<TSunBuildingEx* const> after,
                         std::vector<TTimeSeg>& out_before, std::vector<TTimeSeg>* out_after);

}  // namespace insolar::reports
