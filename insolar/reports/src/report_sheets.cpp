// The report sheet builders. The shading sheet decides each object against every candidate with
// the approval tables' shading rule; the window sheet fills the approval tables' window analysis
// sheet from a sampling walk of its own, in which a lit sample stands for a whole step and the
// first and last sample for half a step.
#include "insolar/reports/report_sheets.h"

#include "insolar/reports/approval_pass.h"
#include "insolar/reports/shading_rule.h"
#include "insolar/reports/window_sheet.h"

#include "insolar/core/result_table.h"
#include "insolar/core/shadow_range.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/table_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/sheet.h"
#include "nexcore/text_utils.h"

#include "platform/host/aced.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Models = TDPtrList<TSunBuildingEx>;

constexpr const wchar_t* kNoPlanRegion = L"无法创建投影区域，请检查模型!";
// The building sheet fills columns 0 to 3, so the shading column is added at index 4 after them.
// Both copy_picked_relation and BuildShadingRelationSheet write the names there.
constexpr int kShadingColumn = 4;
constexpr double kMinRun = 0.001;   // minutes: a shorter lit run is no period

// BuildBuildingSheet divides heights by 1000 times this factor. With a factor of 1, a difference
// of 12000 drawing units prints as 12.00; with 0.001 the divisor is 1, so a difference of 12
// prints as 12.00.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

// The comparison ignores case, so names that differ only in case count as the same building.
bool same_name(const wchar_t* a, const wchar_t* b) { return CString(a).CompareNoCase(b) == 0; }

// Copies the list's pointers in list order. The list keeps its own entries.
std::vector<TSunBuildingEx*> pointers(Models& models) {
    std::vector<TSunBuildingEx*> out;
    for (int i = 0; i < models.Length(); ++i) out.push_back(models[i]);
    return out;
}

/// Fills the shading column from the relation table the user picks. False (the message printed)
/// when nothing usable was picked.
bool copy_picked_relation(TDbSheet& sheet) {
    // Only entities of DXF type VSK_SHEET can be picked.
    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SHEET");
    TEntitySet picked;
    // Cancelling, or any other result than RTNORM, returns false without a message.
    if (SelectEntity(L"\n选择图中己有遮挡分析表<退出>:", picked, filter) != RTNORM) return false;
    TAcDbObjectPtr object(picked.Name());
    // A null object pointer and an entity that is not a TDbSheet both end here as nullptr.
    const TDbSheet* table = !object ? nullptr : TDbSheet::cast(object.get());
    if (!table) {
        // Read as an empty column, it would say that nothing shades any object.
        TWCString handle;
        // DXF group code 5 is the entity handle, which is printed so the user can find the entity.
        picked.GetData(5, handle);
        acutPrintf(L"\n选择的实体%ls(句柄%ls)不能作为遮挡分析表读取!", picked.GetType().c_str(), handle.c_str());
        return false;
    }
    // The picked table needs the same row count (one header row plus one row per object) and
    // exactly two columns: the name and the shading names.
    if (table->GetRowNum() != sheet.GetRowNum() || table->GetColumnNum() != 2) {
        acutPrintf(L"\n选择错误!遮挡分析表中的客体个数与己选择的客体数量不一致!");
        return false;
    }
    // Starts at 1 to skip the header row. Names are matched row by row, so the picked table must
    // list the objects in the same order. Rows copied before a mismatch stay filled, but the
    // caller drops the sheet when this returns false.
    for (int r = 1; r < sheet.GetRowNum(); ++r) {
        if (!same_name((*table)(r, 0).GetText(), sheet(r, 0).GetText())) {
            acutPrintf(L"\n选择错误!遮挡分析表中的客体名称必须与己选择的客体一致!");
            return false;
        }
        sheet(r, kShadingColumn).SetText((*table)(r, 1).GetText());
    }
    return true;
}

/// The candidates that shade `object`, joined by ", ". False when the user breaks.
bool shading_names(TSunBuildingEx& object, const std::vector<TSunBuildingEx*>& candidates, const TSunAnaParam& p,
                   insolar::reports::ShadingRule rule, std::wstring& text) {
    // Minutes are cut to whole numbers for the range and shadow builders, so 480.5 becomes 480.
    const int start = static_cast<int>(p.StartMinute), end = static_cast<int>(p.EndMinute);
    CString label;
    label.Format(L"确定%ls遮挡主体", object.Name.c_str());
    // The meter runs from 0 to the number of candidates; its position is the index of the
    // candidate being tested.
    acedSetStatusBarProgressMeter(label, 0, static_cast<int>(candidates.size()));
    for (size_t k = 0; k < candidates.size(); ++k) {
        // On a break the status bar is restored first. Any names already in `text` are discarded,
        // because the caller returns nullptr.
        if (acedUsrBrk()) {
            acedRestoreStatusBar();
            return false;
        }
        acedSetStatusBarProgressMeterPos(static_cast<int>(k));
        TSunBuildingEx& c = *candidates[k];
        // Skips the object itself, matched by name.
        if (same_name(c.Name.c_str(), object.Name.c_str())) continue;
        // The candidate's base elevation is passed as the height to both tests.
        const double height = c.GetBaseElevation();
        // Each test is wrapped in a lambda so the rule decides which of them run at all.
        const bool shades = insolar::reports::SubjectShadesObject(
            rule,
            [&] {
                return object.BuildObjectRange(c, p.Longitude, p.Latitude, p.Declination, start, end, p.Step,
                                               height) == 1;
            },
            [&] {
                return object.BuildShadowOnModel(c, p.Longitude, p.Latitude, p.Declination, start, end, p.Step,
                                                 height) == 1;
            });
        if (!shades) continue;
        // Names follow the candidates' order, for example "A, B" when A and B both shade the
        // object.
        if (!text.empty()) text += L", ";
        text += c.Name.c_str();
    }
    acedRestoreStatusBar();
    return true;
}

/// One state's runs: a lit sample adds a step to the open run (half a step at the first and the
/// last minute); a blocked one closes it and opens the next half a step after itself.
struct HalfStepRuns {
    // [start, end] is the open run and `length` is its lit time in minutes. Finished runs are
    // appended to `*periods`.
    double start, end, length = 0;
    std::vector<TTimeSeg>* periods;
    void sample(bool blocked, size_t k, double t, const insolar::reports::SunSteps& suns) {
        if (blocked) {
            // A run of kMinRun or less is dropped rather than recorded.
            if (length > kMinRun) periods->push_back({start, end});
            length = 0;
            // The next run opens half a step past the blocked sample. With start 480, step 10 and
            // k 3, that is 480 + 30 + 5 = 515.
            start = end = suns.start + suns.step * static_cast<double>(k) + suns.step / 2;
            return;
        }
        // A sample exactly at the first or last minute adds half a step, so with step 10 it adds 5
        // and an inner sample adds 10. The match is an exact comparison of doubles.
        const double grow = t == suns.start || t == suns.end ? suns.step / 2 : suns.step;
        length += grow;
        end += grow;
    }
    // Records the run still open after the last sample, under the same kMinRun limit.
    void close() {
        if (length > kMinRun) periods->push_back({start, end});
    }
};

}  // namespace

namespace insolar::reports {

// Steps are made from the whole-minute start, so 480.5 gives steps from 480. Steps past EndMinute
// are then removed, and `start` is set back to 480.5 so the first run begins there. An error from
// MakeSunSteps is returned unchanged.
Result<SunSteps> ReportSunSteps(const TSunAnaParam& params) {
    TSunAnaParam whole = params;
    whole.StartMinute = std::trunc(params.StartMinute);
    Result<SunSteps> suns = MakeSunSteps(whole);
    if (!suns) return suns;
    while (!suns->steps.empty() && suns->steps.back().minute > params.EndMinute) suns->steps.pop_back();
    suns->start = params.StartMinute;
    return suns;
}

void SampleReportPeriods(const SunSteps& suns, const SamplePoints& points, const SampleRules& rules,
                         std::span<TSunBuildingEx* const> before, std::span<TSunBuildingEx* const> after,
                         std::vector<TTimeSeg>& out_before, std::vector<TTimeSeg>* out_after) {
    // Both runs start empty at suns.start. The second may hold a null periods pointer, but it is
    // only fed when out_after is set.
    HalfStepRuns runs[2] = {{suns.start, suns.start, 0, &out_before}, {suns.start, suns.start, 0, out_after}};
    // When out_after is null, the walk is told to skip the after state and only the before run is
    // fed. Periods are appended to the outputs, which are not cleared first.
    WalkSamples(suns, points, rules, before, after, out_after != nullptr,
                [&](size_t k, double t, bool blocked_before, bool blocked_after) {
                    runs[0].sample(blocked_before, k, t, suns);
                    if (out_after) runs[1].sample(blocked_after, k, t, suns);
                });
    runs[0].close();
    if (out_after) runs[1].close();
}

}  // namespace insolar::reports

// Returns a new sheet for the caller to own. Row 0 is the header and each building gets a row, in
// list order.
TDbSheet* BuildBuildingSheet(TDPtrList<TSunBuildingEx>& buildings, const wchar_t* title) {
    const double f = unit_factor();
    auto* sheet = new TDbSheet;
    // Its sizes are paper sizes: in the drawing it prints at the drawing's scale.
    sheet->SetPScale(DocGetPScale());
    sheet->SetGridStyle(insolar::core::ResultCellStyle(AcDb::kTextLeft));
    sheet->SetRowHeight(7, 1);
    insolar::core::SetResultTitle(*sheet, title);
    const int n = buildings.Length();
    // n + 1 rows leave room for the header row.
    sheet->InitSheet(n + 1, 4, 7, 25);
    const wchar_t* header[4] = {L"编号(名称)", L"使用性质", L"层数", L"高度(米)"};
    for (int c = 0; c < 4; ++c) {
        (*sheet)(0, c).SetText(header[c]);
        sheet->GetColumn(c)->SetWidth(20);
    }
    for (int k = 0; k < n; ++k) {
        TSunBuildingEx& b = *buildings[k];
        CString height;
        height.Format(L"%.2f", (TSunBuildingEx::GetTopElevation(b) - b.GetBaseElevation()) / (1000 * f));
        (*sheet)(k + 1, 0).SetText(b.Name.c_str());
        (*sheet)(k + 1, 3).SetText(height);
        sheet->GetRow(k + 1)->SetRowHeightStyle(3);
        // Each data row's height is worked out again from its text.
        sheet->CalculateRowHeight(k + 1);
    }
    return sheet;
}

TDbSheet* BuildShadingRelationSheet(const TSunAnaParam& params, TDPtrList<TSunBuildingEx>& objects,
                                    TDPtrList<TSunBuildingEx>& existing, TDPtrList<TSunBuildingEx>& proposed) {
    g_bLimitObjScope = (TSunConfig::Flags & TSunConfig::kLimitObjectRangeOcclusion) ? 1 : 0;
    // g_bFastCalMode is held at 1 by the guard while the shading tests run.
    TPushValue<int> fast(VskGeLib::g_bFastCalMode, 1);
    acutPrintf(L"\n ");

    // Held by unique_ptr so that every nullptr return frees the sheet. It is released only on
    // success.
    std::unique_ptr<TDbSheet> sheet(BuildBuildingSheet(objects, L"主客体遮挡关系表"));
    TGridStyle left = sheet->GetGridStyle();
    left.SetHorMode(AcDb::kTextLeft);
    auto* column = new TSheetColumn(60);
    column->SetGridStyle(left);
    sheet->AddColumnAt(kShadingColumn, column);
    (*sheet)(0, kShadingColumn).SetText(L"对其产生遮挡的建筑编号");

    // With the UseExisting option, the column is copied from a picked table instead of being
    // computed.
    if (CSunReportDlg::UseExisting) return copy_picked_relation(*sheet) ? sheet.release() : nullptr;

    std::vector<TSunBuildingEx*> candidates;
    // Candidates are the objects whose Mark is 0, plus every existing and every proposed building.
    for (int i = 0; i < objects.Length(); ++i)
        if (objects[i]->Mark == 0) candidates.push_back(objects[i]);
    for (TSunBuildingEx* m : pointers(existing)) candidates.push_back(m);
    for (TSunBuildingEx* m : pointers(proposed)) candidates.push_back(m);
    // The sort is stable, so labels that compare equal keep their insertion order: objects, then
    // existing, then proposed. This is the order in which names appear in the column.
    std::stable_sort(candidates.begin(), candidates.end(), [](TSunBuildingEx* a, TSunBuildingEx* b) {
        return VskExport::UCmpLabel(a->Name.c_str(), b->Name.c_str()) < 0;
    });

    const bool advanced = (TSunConfig::Flags & TSunConfig::kAdvancedOcclusion) != 0;
    const auto rule = insolar::reports::ShadingRuleOf(advanced, g_bLimitObjScope != 0);
    for (int i = 0; i < objects.Length(); ++i) {
        TSunBuildingEx& object = *objects[i];
        std::wstring text;
        // If the plan region fails, that object gets the message instead of names. A user break
        // aborts the whole sheet.
        if (object.BuildPlanRegion() != 1) text = kNoPlanRegion;
        else if (!shading_names(object, candidates, params, rule, text)) return nullptr;
        // Row i + 1, because row 0 is the header.
        const int r = i + 1;
        (*sheet)(r, kShadingColumn).SetText(text.c_str());
        sheet->GetRow(r)->SetRowHeightStyle(3);
        sheet->CalculateRowHeight(r);
    }
    return sheet.release();
}

TDbSheet* BuildReportWindowSheet(const TSunAnaParam& params, TSunBuildingEx& building,
                                 TDPtrList<TSunBuildingEx>& standing, TDPtrList<TSunBuildingEx>& added, int order,
                                 double minimum) {
    // A step of 0 or less would never end.
    Result<insolar::reports::SunSteps> suns = insolar::reports::ReportSunSteps(params);
    // A failed step set, such as a step of 0 or less, is reported and no sheet is built.
    if (!suns) {
        acutPrintf(L"\n%ls", platform::win::widen(suns.error().message).c_str());
        return nullptr;
    }
    // The Shanghai choice selects the sampling rules and turns on rules.in_facing.
    const bool shanghai = TSunSettings::CurCity == L"上海";
    // A marked building has only the before state, so it gets one header row and one set of
    // periods.
    const bool single = building.Mark != 0;
    const TSunStdSet& standard = *GetCurSunStd();
    // StatMethod 0 selects the total rather than per-period durations in rules.use_total.
    const bool total = standard.StatMethod == 0;

    std::unique_ptr<TDbSheet> sheet(BuildWindowSheet(building, TADSGePoint3d(0, 0, 0), single, order, total));
    if (!sheet) return nullptr;
    // There is 1 header row with one state and 2 with two; window j goes in row h + j.
    const int h = single ? 1 : 2;

    const insolar::reports::SampleRules sample = insolar::reports::SampleRulesOf(standard, shanghai);
    insolar::reports::SheetRules rules;
    rules.colour = {.required = minimum,
                    .tolerance = 0,   // the report holds durations against the minimum exactly
                    .alarm = (TSunConfig::Flags & TSunConfig::kManagementAlarm) != 0,
                    .alarm_minutes = static_cast<double>(TSunConfig::AlarmMinutes)};
    rules.in_facing = shanghai;
    rules.use_total = total;
    rules.sort_order = order;
    // Standing buildings give the before state and added buildings the after state.
    const std::vector<TSunBuildingEx*> before = pointers(standing), after = pointers(added);

    CString label;
    label.Format(L"%ls窗分析", building.Name.c_str());
    const int n = building.Windows.Length();
    acedSetStatusBarProgressMeter(label, 0, n);
    for (int j = 0; j < n; ++j) {
        if (acedUsrBrk()) {
            acedRestoreStatusBar();
            return nullptr;
        }
        acedSetStatusBarProgressMeterPos(j);
        TWinSunlightInfo& w = *building.Windows[j];
        const int row = h + j;
        insolar::reports::FillWindowLabels(*sheet, row, w, rules);
        // Fresh for each window: index 0 is before and index 1 is after.
        std::vector<TTimeSeg> periods[2];
        insolar::reports::SampleReportPeriods(*suns, insolar::reports::WindowSamplePoints(w, sample.full_window, building.Buildings),
                                              sample, before, after, periods[0], single ? nullptr : &periods[1]);
        for (int state = 0; state < (single ? 1 : 2); ++state) {
            insolar::reports::SetWindowPeriods(w, periods[state]);
            insolar::reports::FillStateCells(*sheet, row, state, w, rules);
        }
    }
    acedRestoreStatusBar();
    // Rows are folded only after every window row has been filled. skip_upper applies only with
    // sort order 2 and the dialog's SkipUpper set.
    insolar::reports::FoldRows(*sheet, {.header_rows = h,
                                        .sort_order = order,
                                        .skip_upper = order == 2 && CWinTableDlg::SkipUpper != 0});
    return sheet.release();
}
