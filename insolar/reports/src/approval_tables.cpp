// TApproveTbl and TApproveTbl2: the window approval tables. Both ask the approval dialog and the
// table point, write the settings line there, then one window analysis sheet per analysed
// building, left to right; they differ in how they find the buildings, their windows and their
// obstructions (a relation table and the drawing's building groups, or three selections).
#include "insolar/reports/approval_tables.h"

#include "insolar/core/elapsed_time.h"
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

/// The run's settings from the dialog's values and the current standard. False when the time
/// steps are unusable (the message printed).
bool read_run(const TSunAnaParam& param, int orientation, int sort, double hours, ApprovalRun& run) {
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
    run.sheet.colour.alarm = (TSunConfig::Flags & TSunConfig::kManagementAlarm) != 0;
    run.sheet.colour.alarm_minutes = TSunConfig::AlarmMinutes;
    return true;
}

/// The table point and the settings line there. False when no point is given.
bool place_tables(TADSGePoint3d& at) {
    ads_point picked;
    if (acedGetPoint(nullptr, L"\n表格位置:", picked) != RTNORM) return false;
    at = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);
    InitTextStyle(8);
    insolar::core::AddSettingsLine(AcGePoint3d(at.x, at.y, at.z));
    return true;
}

/// Runs `dialog` (a window or point table dialog) and reads the run's settings from it. False
/// when the user cancels or the steps are unusable.
template <typename Dialog>
bool run_dialog(Dialog& dialog, ApprovalRun& run) {
    if (dialog.DoModal() != IDOK) return false;
    double hours = 0;
    int start = 0, end = 0, step = 0, orientation = 0, order = 0;
    TSunAnaParam param;
    dialog.GetSunParams(param.Longitude, param.Latitude, param.Declination, param.TimeEquation, start, end, step,
                        orientation, order, hours);
    param.StartMinute = start;
    param.EndMinute = end;
    param.Step = step;
    return read_run(param, orientation, order, hours, run);
}

/// The window approval dialog and the run's settings.
bool window_dialog(CSunTableDlg& dialog, ApprovalRun& run) {
    if (!run_dialog(dialog, run)) return false;
    run.sheet.colour.tolerance = 0.1;
    run.skip_upper = CWinTableDlg::SkipUpper != 0;
    run.count_note = CSunTableDlg::CountFailing != 0;
    return true;
}

/// The point table dialog and the run's settings; `tolerance` is the command's colour tolerance.
bool point_dialog(CSunPtTableDlg& dialog, ApprovalRun& run, double tolerance) {
    if (!run_dialog(dialog, run)) return false;
    dialog.GetFloorHeight(run.floor_height);
    run.points = true;
    run.sheet.colour.tolerance = tolerance;
    run.skip_upper = CSunPtTableDlg::SkipUpper != 0 && run.sheet.sort_order >= 2;
    return true;
}

/// Automatic floors are on for a floor height above this (drawing units).
constexpr double kFloorsOn = 1e-6;

/// Prints why a floor count was refused.
bool floors_usable(const Result<int>& n) {
    if (n) return true;
    acutPrintf(L"\n%ls", platform::win::widen(n.error().message).c_str());
    return false;
}

/// TSunPtTable's floor rows: every point's floor becomes 1, and `floors` gets the rows of each
/// point (a row per floor up to the model's top), in list order. False when a point would get
/// too many.
bool floor_rows(TSunBuildingEx& model, double height, std::vector<int>* floors) {
    const double top = TSunBuildingEx::GetTopElevation(model);
    for (int i = 0; i < model.Windows.Length(); ++i) {
        TWinSunlightInfo& w = *model.Windows[i];
        const Result<int> n = insolar::reports::FloorCount(top, w.Center.z, height);
        if (!floors_usable(n)) return false;
        w.FloorNo = 1;
        if (floors) floors->push_back(*n);
    }
    return true;
}

/// TSunPtTable2's floor records: above every point, a new point per floor up to the model's top.
/// False when a point would get too many (nothing added then).
bool floor_records(TSunBuildingEx& model, double height) {
    const double top = TSunBuildingEx::GetTopElevation(model);
    std::vector<int> counts;
    for (int i = 0; i < model.Windows.Length(); ++i) {
        const Result<int> n = insolar::reports::FloorCount(top, model.Windows[i]->Center.z, height);
        if (!floors_usable(n)) return false;
        counts.push_back(*n);
    }
    for (int i = 0; i < static_cast<int>(counts.size()); ++i) {
        const TWinSunlightInfo& w = *model.Windows[i];
        for (int k = 1; k < counts[i]; ++k) {
            auto* copy = new TWinSunlightInfo;
            copy->WindowNo = w.WindowNo;
            copy->Household = w.Household;
            copy->BuildingName = w.BuildingName;
            copy->Rotation = w.Rotation;
            copy->Width = w.Width;
            copy->Height = w.Height;
            copy->FloorNo = w.FloorNo + k;
            copy->Center = TADSGePoint3d(w.Center.x, w.Center.y, w.Center.z + k * height);
            model.Windows.Append(copy);
        }
    }
    return true;
}

/// Analyses `job`'s windows or points into a new table; null after a break (nothing kept) or
/// without windows.
std::unique_ptr<TDbSheet> analyse(ApprovalJob& job, const ApprovalRun& run, const TADSGePoint3d& at,
                                  const std::function<bool()>& user_break, bool& broke) {
    TSunBuildingEx& model = *job.model;
    const int n = model.Windows.Length();
    const bool rows_per_floor = run.points && run.floor_rows;
    int rows = 0;
    for (int f : job.floors) rows += f;
    const int use_total = run.sheet.use_total ? 1 : 0;
    std::unique_ptr<TDbSheet> sheet(
        run.points ? BuildLineSheet(model, at, job.proposed, run.sheet.sort_order, use_total, rows_per_floor, rows)
                   : BuildWindowSheet(model, at, job.proposed, run.sheet.sort_order, use_total));
    if (!sheet) return nullptr;
    const int h = job.proposed ? 1 : 2;
    CString label;
    if (run.points) label.Format(L"%ls点分析", job.proposed ? L"拟建建筑" : L"已建建筑");
    else label.Format(L"%ls窗分析", model.Name.c_str());
    acedSetStatusBarProgressMeter(label, 0, n);
    std::vector<TTimeSeg> before, after;
    int r = h;
    for (int i = 0; i < n; ++i) {
        if (user_break()) {
            acedRestoreStatusBar();
            broke = true;
            return nullptr;
        }
        acedSetStatusBarProgressMeterPos(i);
        TWinSunlightInfo& w = *model.Windows[i];
        const int floors = rows_per_floor ? job.floors[static_cast<size_t>(i)] : 1;
        for (int v = 1; v <= floors; ++v, ++r) {
            const double raise = rows_per_floor ? (v - 1) * run.floor_height : 0;
            insolar::reports::FillPointLabels(*sheet, r, w, run.sheet, rows_per_floor ? v : w.FloorNo, raise);
            insolar::reports::SamplePoints points = insolar::reports::WindowSamplePoints(w, run.sample.full_window, model.Buildings);
            if (run.points) {
                // Points are tested from their test point alone.
                points.first = w.GetTestPoint();
                points.first.z += raise;
                points.two = false;
            }
            before.clear();
            after.clear();
            insolar::reports::SamplePeriods(run.suns, points, run.sample, job.before, job.after, before,
                                            job.proposed ? nullptr : &after);
            insolar::reports::SetWindowPeriods(w, before);
            const double b = insolar::reports::FillStateCells(*sheet, r, 0, w, run.sheet);
            if (job.proposed) continue;
            insolar::reports::SetWindowPeriods(w, after);
            const double a = insolar::reports::FillStateCells(*sheet, r, 1, w, run.sheet);
            if (run.points) (*sheet)(r, 8).SetText(insolar::reports::WorseningText(b, a));
        }
    }
    acedRestoreStatusBar();
    const int columns = sheet->GetColumnNum();
    insolar::reports::FoldRows(*sheet, {.header_rows = h,
                                        .sort_order = std::min(run.sheet.sort_order, 2),
                                        .upper_column = run.points ? columns - 3 : -1,
                                        .skip_upper = run.skip_upper && run.sheet.sort_order >= 2});
    if (run.points && run.sheet.sort_order == 3) sheet->RemoveColumn(0);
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

namespace {

/// Which family of tables a command writes.
enum class Family { Windows, Points };

/// The relation-table path of TApproveTbl and TSunPtTable. False when no table was picked (the
/// caller runs its selection path); true otherwise, whatever happened.
bool relation_path(Family family) {
    const double u = unit_factor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TPushValue<int> box_test(g_bRayBoxTest, 1);

    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SHEET");
    TEntitySet picked;
    const int status = picked.FilterSelect(L"\n选择主客体关系表<不选择主客体关系表>:", filter);
    if (status == RTCAN) return true;
    if (status != RTNORM) return false;

    Models models(/*own_items=*/1);
    TSunModelSelector selector(TSunModelSelector::kSelectAll);
    if (selector.SelectBuildingGroups(models, L"\n选择已命名建筑物:") != RTNORM) return true;
    models.QuickSort(TSunBuildingEx::CompareName);

    // The relation rows; a picked table that is no relation table gives none.
    std::vector<std::unique_ptr<TObjectSubjectRel>> rows;
    {
        TAcDbObjectPtr object(picked.Name());
        const TDbSheet* table = TDbSheet::cast(object.get());
        if (!table) return true;
        for (int r = 1; r < table->GetRowNum(); ++r) {
            auto row = std::make_unique<TObjectSubjectRel>();
            if (ReadShadingTableRow(*row, *table, r) && !row->ObjectName.IsEmpty()) rows.push_back(std::move(row));
        }
    }
    if (rows.empty()) return true;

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
    ApprovalRun run;
    if (family == Family::Windows) {
        CSunTableDlg dialog(0, &existing, &proposed, AfxGetMainWnd());
        if (!window_dialog(dialog, run)) return true;
    } else {
        CSunPtTableDlg dialog(0, &existing, &proposed, AfxGetMainWnd());
        if (!point_dialog(dialog, run, /*tolerance=*/0.1)) return true;
        run.floor_rows = run.floor_height > kFloorsOn;
    }

    // The buildings, their windows and obstructions; points too tall for their floors refuse the
    // run before anything is written.
    std::vector<ApprovalJob> jobs;
    std::vector<std::wstring> missing;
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
        if (run.floor_rows && !floor_rows(model, run.floor_height, nullptr)) return true;
        model.Windows.QuickSort(window_order(run.sheet.sort_order));
        if (run.floor_rows) floor_rows(model, run.floor_height, &job.floors);
        job.before.push_back(&model);
        TWCStringList& names = (*row)->Subjects;
        for (int k = 0; k < names.Length(); ++k) {
            TSunBuildingEx* other = find_model(models, names[k]);
            if (!other) {
                missing.push_back(names[k]);
                continue;
            }
            if (!job.proposed && in_list(proposed, other->Group.c_str())) job.after.push_back(other);
            else job.before.push_back(other);
        }
        jobs.push_back(std::move(job));
    }
    TADSGePoint3d at;
    if (!place_tables(at)) return true;
    const auto started = std::chrono::steady_clock::now();
    for (const std::wstring& name : missing) acutPrintf(L"\n未发现建筑%ls", name.c_str());
    index_models(models);
    if (!insolar::reports::WriteApprovalTables(jobs, run, at, [] { return acedUsrBrk() != 0; })) return true;

    if (family == Family::Windows) {
        // Wall-clock time, rounded to whole seconds.
        acutPrintf(L"\n共耗时%ld秒；", insolar::core::RoundedSeconds(std::chrono::steady_clock::now() - started));
    }
    return true;
}

/// The selection path of TApproveTbl2 and TSunPtTable2.
void selection_path(Family family) {
    const double u = unit_factor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TPushValue<int> box_test(g_bRayBoxTest, 1);

    const bool points = family == Family::Points;
    TSunModelSelector selector(TSunModelSelector::kReadXData);
    std::unique_ptr<TSunBuildingEx> planned(selector.SelectModel(
        points ? L"请选择拟建建筑和拟建建筑需要分析的日照点<退出>:" : L"请选择拟建建筑和拟建建筑需要分析的日照窗<退出>:"));
    if (!planned) return;
    planned->Name = L"拟建建筑";
    std::unique_ptr<TSunBuildingEx> standing(
        selector.SelectModel(points ? L"请选择需要分析的已建建筑和日照点:" : L"请选择需要分析的已建建筑和日照窗:"));
    if (standing) standing->Name = L"已建建筑";
    std::unique_ptr<TSunBuildingEx> others(selector.SelectModel(L"请选择其它可能造成遮挡的已建建筑:"));

    TResourceScope resources;
    ApprovalRun run;
    if (points) {
        CSunPtTableDlg dialog(1, nullptr, nullptr, AfxGetMainWnd());
        if (!point_dialog(dialog, run, /*tolerance=*/0)) return;
    } else {
        CSunTableDlg dialog(1, nullptr, nullptr, AfxGetMainWnd());
        if (!window_dialog(dialog, run)) return;
        run.approval_wording = false;
    }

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
    // Floor records first (a refused floor height writes nothing), then the order of the table.
    if (points && run.floor_height > kFloorsOn)
        for (ApprovalJob& j : jobs)
            if (!floor_records(*j.model, run.floor_height)) return;
    for (ApprovalJob& j : jobs) j.model->Windows.QuickSort(window_order(run.sheet.sort_order));

    TADSGePoint3d at;
    if (!place_tables(at)) return;
    insolar::reports::WriteApprovalTables(jobs, run, at, [] { return acedUsrBrk() != 0; });
}

}  // namespace

namespace insolar::reports {

Result<int> FloorCount(double top, double z, double height) {
    const double n = std::floor((top - z) / height);
    if (n > kMaxFloors) {
        CString message;
        message.Format(L"层高%g太小：分析点将分成%.0f层，超过%d层", height, n, kMaxFloors);
        return platform::fail(platform::win::narrow(message.GetString()));
    }
    return n > 0 ? static_cast<int>(n) : 0;
}

}  // namespace insolar::reports

void TApproveTbl() {
    if (!relation_path(Family::Windows)) TApproveTbl2();
}

void TApproveTbl2() { selection_path(Family::Windows); }

void TSunPtTable() {
    if (!relation_path(Family::Points)) TSunPtTable2();
}

void TSunPtTable2() { selection_path(Family::Points); }
