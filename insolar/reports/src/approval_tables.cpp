// TApproveTbl and TApproveTbl2: the window approval tables. Both ask the approval dialog and the
// table point, write the settings line there, then one window analysis sheet per analysed
// building, left to right; they differ in how they find the buildings, their windows and their
// obstructions (a relation table and the drawing's building groups, or three selections).
#include "insolar/reports/approval_tables.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/model_shadow.h"
#include "insolar/core/result_table.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/ucs_convert.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/table_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/sheet.h"
#include "nexcore/tdptrlist.h"
#include "nexcore/text_utils.h"

#include "platform/host/aced.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using insolar::reports::ApprovalJob;
using insolar::reports::ApprovalRun;
using Models = TDPtrList<TSunBuildingEx>;

constexpr double kTableGap = 10;   // paper units between two tables

double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// The sort of the dialog's order.
int (*window_order(int sort))(const TWinSunlightInfo*, const TWinSunlightInfo*) {
    switch (sort) {
    case 0: return TWinSunlightInfo::CompareFloorHouseholdWindow;
    case 1: return TWinSunlightInfo::CompareWindowFloorHousehold;
    default: return TWinSunlightInfo::CompareHouseholdWindowFloor;
    }
}

/// The approval dialog, the time steps, the table point and the settings line, in that order.
/// False when the user cancels or the steps are unusable (the message printed); then nothing is
/// written.
bool set_up(CSunTableDlg& dialog, ApprovalRun& run, TADSGePoint3d& at) {
    if (dialog.DoModal() != IDOK) return false;
    double hours = 0;
    int start = 0, end = 0, step = 0, orientation = 0, sort = 0;
    TSunAnaParam param;
    dialog.GetSunParams(param.Longitude, param.Latitude, param.Declination, param.TimeEquation, start, end, step,
                        orientation, sort, hours);
    param.StartMinute = start;
    param.EndMinute = end;
    param.Step = step;
    // A step of 0 or less would never end: refused before anything is written.
    Result<insolar::reports::SunSteps> suns = insolar::reports::MakeSunSteps(param);
    if (!suns) {
        acutPrintf(L"\n%ls", platform::win::widen(suns.error().message).c_str());
        return false;
    }
    const TSunStdSet& standard = *GetCurSunStd();
    run.suns = std::move(*suns);
    run.sample = insolar::reports::SampleRulesOf(standard, orientation != 0);
    run.sheet.in_facing = orientation != 0;
    run.sheet.use_total = standard.StatMethod == 0;
    run.sheet.sort_order = sort;
    run.sheet.colour.required = hours * 60.0;
    run.sheet.colour.tolerance = 0.1;
    run.sheet.colour.alarm = (TSunConfig::Flags & TSunConfig::kManagementAlarm) != 0;
    run.sheet.colour.alarm_minutes = TSunConfig::AlarmMinutes;
    run.skip_upper = CWinTableDlg::SkipUpper != 0;
    run.count_note = CSunTableDlg::CountFailing != 0;

    ads_point picked;
    if (acedGetPoint(nullptr, L"\n表格位置:", picked) != RTNORM) return false;
    at = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);
    InitTextStyle(8);
    insolar::core::AddSettingsLine(AcGePoint3d(at.x, at.y, at.z));
    return true;
}

/// Analyses `job`'s windows into a new table; null after a break (nothing kept) or without
/// windows.
std::unique_ptr<TDbSheet> analyse(ApprovalJob& job, const ApprovalRun& run, const TADSGePoint3d& at,
                                  const std::function<bool()>& user_break, bool& broke) {
    TSunBuildingEx& model = *job.model;
    std::unique_ptr<TDbSheet> sheet(BuildWindowSheet(model, at, job.proposed, run.sheet.sort_order,
                                                     run.sheet.use_total ? 1 : 0));
    if (!sheet) return nullptr;
    const int h = job.proposed ? 1 : 2;
    CString label;
    label.Format(L"%ls窗分析", model.Name.c_str());
    const int n = model.Windows.Length();
    acedSetStatusBarProgressMeter(label, 0, n);
    std::vector<TTimeSeg> before, after;
    for (int i = 0; i < n; ++i) {
        if (user_break()) {
            acedRestoreStatusBar();
            broke = true;
            return nullptr;
        }
        acedSetStatusBarProgressMeterPos(i);
        TWinSunlightInfo& w = *model.Windows[i];
        insolar::reports::FillWindowLabels(*sheet, h + i, w, run.sheet);
        const insolar::reports::SamplePoints points = insolar::reports::WindowSamplePoints(w, run.sample.full_window);
        before.clear();
        after.clear();
        insolar::reports::SamplePeriods(run.suns, points, run.sample, job.before, job.after, before,
                                        job.proposed ? nullptr : &after);
        insolar::reports::SetWindowPeriods(w, before);
        insolar::reports::FillStateCells(*sheet, h + i, 0, w, run.sheet);
        if (!job.proposed) {
            insolar::reports::SetWindowPeriods(w, after);
            insolar::reports::FillStateCells(*sheet, h + i, 1, w, run.sheet);
        }
    }
    acedRestoreStatusBar();
    insolar::reports::FoldRows(*sheet, {.header_rows = h, .sort_order = run.sheet.sort_order,
                                        .skip_upper = run.skip_upper && run.sheet.sort_order == 2});
    return sheet;
}

bool in_list(TWCStringList& list, const wchar_t* name) { return list.IndexOf(name) >= 0; }

/// The model named `name`, or null.
TSunBuildingEx* find_model(Models& models, const wchar_t* name) {
    return models.Find(name, TSunBuildingEx::CompareLabel);
}

/// Spatial indexes make the many ray tests of a table cheaper; the answers stay the same.
void index_models(Models& models) {
    for (int i = 0; i < models.Length(); ++i) models[i]->BuildRayIndex();
}

}  // namespace

namespace insolar::reports {

bool WriteApprovalTables(std::span<ApprovalJob> jobs, const ApprovalRun& run, TADSGePoint3d& at,
                         const std::function<bool()>& user_break) {
    const double pscale = DocGetPScale();
    for (ApprovalJob& job : jobs) {
        bool broke = false;
        std::unique_ptr<TDbSheet> sheet = analyse(job, run, at, user_break, broke);
        if (broke) return false;
        if (!sheet) continue;
        at.x += sheet->GetSheetWidth(0) + kTableGap * pscale;
        sheet->CalculateRowHeight(0, sheet->GetRowNum() - 1);
        if (run.count_note) {
            const SheetCounts counts = CountWindows(*sheet, run.sheet.sort_order == 0 || run.sheet.sort_order == 1
                                                                ? run.sheet.sort_order
                                                                : 2);
            AddCountNote(*sheet, CountNoteText(counts, !job.proposed, run.approval_wording));
        }
        if (!sheet->AddToMSpace(1).isNull()) sheet.release();
    }
    return true;
}

}  // namespace insolar::reports

void TApproveTbl() {
    const double u = unit_factor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TPushValue<int> box_test(g_bRayBoxTest, 1);

    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SHEET");
    TEntitySet picked;
    const int status = picked.FilterSelect(L"\n选择主客体关系表<不选择主客体关系表>:", filter);
    if (status == RTCAN) return;
    if (status != RTNORM) {
        TApproveTbl2();
        return;
    }

    Models models(/*own_items=*/1);
    TSunModelSelector selector(TSunModelSelector::kSelectAll);
    if (selector.SelectBuildingGroups(models, L"\n选择已命名建筑物:") != RTNORM) return;
    models.QuickSort(TSunBuildingEx::CompareName);

    // The relation rows; a picked table that is no relation table gives none.
    std::vector<std::unique_ptr<TObjectSubjectRel>> rows;
    {
        TAcDbObjectPtr object(picked.Name());
        const TDbSheet* table = TDbSheet::cast(object.get());
        if (!table) return;
        for (int r = 1; r < table->GetRowNum(); ++r) {
            auto row = std::make_unique<TObjectSubjectRel>();
            if (ReadShadingTableRow(*row, *table, r) && !row->ObjectName.IsEmpty()) rows.push_back(std::move(row));
        }
    }
    if (rows.empty()) return;

    // Existing and proposed groups: the last group (in label order) starts as proposed.
    TWCStringList existing, proposed;
    for (int i = 0; i < models.Length(); ++i)
        if (!in_list(existing, models[i]->Group.c_str())) existing.AddString(models[i]->Group.c_str());
    existing.QuickSort([](const wchar_t* a, const wchar_t* b) { return VskExport::UCmpLabel(a, b); });
    if (existing.Length() >= 2) {
        proposed.AddString(existing[existing.Length() - 1]);
        existing.Remove(existing.Length() - 1);
    }

    TResourceScope resources;
    CSunTableDlg dialog(0, &existing, &proposed, AfxGetMainWnd());
    ApprovalRun run;
    TADSGePoint3d at;
    if (!set_up(dialog, run, at)) return;
    const auto started = std::chrono::steady_clock::now();

    index_models(models);
    std::vector<ApprovalJob> jobs;
    for (int i = 0; i < models.Length(); ++i) {
        TSunBuildingEx& model = *models[i];
        ApprovalJob job;
        job.model = &model;
        job.proposed = in_list(proposed, model.Group.c_str());
        auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
            return TObjectSubjectRel::CompareLabel(r.get(), model.Name.c_str()) == 0;
        });
        if (row == rows.end()) continue;
        if (!TSunBuildingEx::CollectWindows(model, row->get())) continue;
        model.Windows.QuickSort(window_order(run.sheet.sort_order));
        job.before.push_back(&model);
        TWCStringList& names = (*row)->Subjects;
        for (int k = 0; k < names.Length(); ++k) {
            TSunBuildingEx* other = find_model(models, names[k]);
            if (!other) {
                acutPrintf(L"\n未发现建筑%ls", names[k]);
                continue;
            }
            if (!job.proposed && in_list(proposed, other->Group.c_str())) job.after.push_back(other);
            else job.before.push_back(other);
        }
        jobs.push_back(std::move(job));
    }
    if (!insolar::reports::WriteApprovalTables(jobs, run, at, [] { return acedUsrBrk() != 0; })) return;

    // Wall-clock time, in whole seconds.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    acutPrintf(L"\n共耗时%ld秒；", static_cast<long>(elapsed.count()));
}

void TApproveTbl2() {
    const double u = unit_factor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TPushValue<int> box_test(g_bRayBoxTest, 1);

    TSunModelSelector selector(TSunModelSelector::kReadXData);
    std::unique_ptr<TSunBuildingEx> planned(selector.SelectModel(L"请选择拟建建筑和拟建建筑需要分析的日照窗<退出>:"));
    if (!planned) return;
    planned->Name = L"拟建建筑";
    std::unique_ptr<TSunBuildingEx> standing(selector.SelectModel(L"请选择需要分析的已建建筑和日照窗:"));
    if (standing) standing->Name = L"已建建筑";
    std::unique_ptr<TSunBuildingEx> others(selector.SelectModel(L"请选择其它可能造成遮挡的已建建筑:"));

    TResourceScope resources;
    CSunTableDlg dialog(1, nullptr, nullptr, AfxGetMainWnd());
    ApprovalRun run;
    run.approval_wording = false;
    TADSGePoint3d at;
    if (!set_up(dialog, run, at)) return;

    std::vector<ApprovalJob> jobs;
    std::vector<TSunBuildingEx*> all;
    for (TSunBuildingEx* m : {standing.get(), others.get(), planned.get()}) {
        if (!m) continue;
        m->BuildRayIndex();
        all.push_back(m);
    }
    if (standing && standing->Windows.Length() > 0) {
        ApprovalJob job;
        job.model = standing.get();
        job.before = {standing.get()};
        if (others) job.before.push_back(others.get());
        job.after = {planned.get()};
        jobs.push_back(std::move(job));
    }
    ApprovalJob job;
    job.model = planned.get();
    job.proposed = true;
    job.before = all;
    jobs.push_back(std::move(job));
    for (ApprovalJob& j : jobs) j.model->Windows.QuickSort(window_order(run.sheet.sort_order));
    insolar::reports::WriteApprovalTables(jobs, run, at, [] { return acedUsrBrk() != 0; });
}
