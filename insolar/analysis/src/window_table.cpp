// TWinSunAna: the window sunlight table. Every window is sampled over the day against the
// cumulative groups of buildings (own group, own plus the next, ...) or against one selection of
// obstructions; the table shows its lit periods and its total or longest effective sunlight per
// group, coloured where the window misses the minimum, and stacks of equal windows fold into one
// row with a floor (or position) range.
#include "insolar/analysis/window_table.h"

#include "insolar/analysis/reference_note.h"

#include "insolar_items.h"

#include "insolar/core/elapsed_time.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/parallel_periods.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/time_list.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/core/result_table.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/table_dialogs.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/sheet.h"
#include "nexcore/text_utils.h"

#include "platform/host/aced.h"
#include "platform/host/ssget.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"

#include <chrono>
#include <cmath>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr int kMaxGroups = 63;
constexpr double kValueTol = 1e-6;
constexpr const wchar_t* kPlainGroup = L"日照时间";

using Windows = std::vector<std::unique_ptr<TWinSunlightInfo>>;
using Models = std::vector<std::unique_ptr<TSunBuildingEx>>;

double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// What the parameter dialogs return.
struct Params {
    double longitude = 0, latitude = 0, declination = 0, time_equation = 0;
    int start = 0, end = 0, step = 1, orientation = 0, sort = 0;
    double min_hours = 2.0;
    bool no_grouping = false;
};

std::wstring xdata_string(const resbuf* rb) {
    return rb && rb->restype == 1000 && rb->resval.rstring ? std::wstring(rb->resval.rstring) : std::wstring();
}

bool same_name(const std::wstring& a, const std::wstring& b) { return CString(a.c_str()).CompareNoCase(b.c_str()) == 0; }

/// Reads the windows of `set` in selection order; `building` and `group` receive the first
/// non-empty names met, and the result is true while every window with names agrees with them.
bool read_windows(TPickEntSet& set, Windows& windows, std::wstring& building, std::wstring& group) {
    bool one_group = true;
    for (int i = 0; i < set.Length(); ++i) {
        TEntitySet entity = set[i];
        if (resbuf* xdata = entity.GetXData(insolar::analysis::kInsolarApp)) {
            const resbuf* first = xdata->rbnext;
            if (first && first->restype == 1000) {
                std::wstring name = xdata_string(first), grp = xdata_string(first->rbnext);
                if (!name.empty()) {
                    if (building.empty()) building = name;
                    else if (!same_name(building, name)) one_group = false;
                }
                if (!grp.empty()) {
                    if (group.empty()) group = grp;
                    else if (!same_name(group, grp)) one_group = false;
                }
            }
            acutRelRb(xdata);
        }
        windows.push_back(std::make_unique<TWinSunlightInfo>(entity, 1));
    }
    return one_group && !group.empty();
}

/// The clock text "HH:MM" of `minutes`.
CString clock_text(double minutes) { return CDegree(minutes / 60.0).FormatTime(false); }

/// Hours of a clock text.
double hours_of(const wchar_t* text) { return CDegree(text).GetValue(); }

/// A model that lends the buildings and obstructions of models 0..last (owning nothing): the
/// obstructions of the cumulative groups.
std::unique_ptr<TSunBuildingEx> cumulative_model(Models& models, int last) {
    auto merged = std::make_unique<TSunBuildingEx>(false);
    for (int m = 0; m <= last; ++m) {
        for (int i = 0; i < models[m]->Buildings.Length(); ++i) merged->Buildings.Append(models[m]->Buildings[i]);
        for (int i = 0; i < models[m]->Sources.Length(); ++i) merged->Sources.Append(models[m]->Sources[i]);
    }
    merged->CalcExtents();
    return merged;
}

/// Stores `periods` as the window's period list and appends the group's three texts. The run's
/// threads call it for different windows at once: it reads the window, `periods`, `p` and the current standard
/// (which nothing changes meanwhile), and uses no host call.
void store_group(TWinSunlightInfo& w, const TTimeList& periods, const Params& p) {
    w.Periods.Reset();
    for (const TTimeSeg* s = periods.GetFirst(); s; s = periods.GetNext(s)) {
        const TTimeSeg& seg = *s;
        w.Periods.Append(new TADSGePoint3d(seg.Start, seg.End, 0));
    }
    const bool facing = p.orientation != 0;
    TWCString text;
    w.FormatSunPeriods(text, facing);
    const double total = facing ? w.GetTotalSunTimeInFacing() : w.GetTotalSunTime();
    const double longest = facing ? w.GetLongestSunTimeInFacing() : w.GetLongestSunTime();
    w.PeriodTexts.AddString(text);
    w.TotalTexts.AddString(clock_text(total));
    w.LongestTexts.AddString(clock_text(longest));
}

/// The periods of every window against every cumulative set of groups, on all cores. False when
/// the user breaks (or the run fails, with its message printed); the windows' texts are then
/// incomplete and must not be shown.
bool analyse_windows(Windows& windows, Models& models, int groups, const Params& p) {
    TSunAnaParam param;
    param.Longitude = p.longitude;
    param.Latitude = p.latitude;
    param.Declination = p.declination;
    param.TimeEquation = p.time_equation;
    param.StartMinute = p.start;
    param.EndMinute = p.end;
    param.Step = p.step;
    const int count = static_cast<int>(windows.size());
    // The meter counts windows: each group's pass over them moves it by 1 / groups of the way.
    acedSetStatusBarProgressMeter(L"窗日照分析", 0, count);
    for (int l = 0; l < groups; ++l) {
        std::unique_ptr<TSunBuildingEx> model = cumulative_model(models, l);
        for (int i = 0; i < count; ++i) model->Windows.Append(windows[i].get());
        // One run per group: its threads and their obstacle copies serve every window and store
        // each window's periods and texts as soon as they are known; this thread, one of them,
        // also watches for the user break and moves the meter.
        auto watch = [&](std::size_t done) {
            if (acedUsrBrk()) return false;
            acedSetStatusBarProgressMeterPos((l * count + static_cast<int>(done)) / groups);
            return true;
        };
        auto take = [&](std::size_t i, TTimeList& periods) { store_group(*windows[i], periods, p); };
        Result<bool> ran =
            insolar::core::ComputeWindowPeriodsWatched(*model, param, 0, insolar::core::LastStep::kInRange, watch, take);
        model->Windows.Reset();
        if (!ran || !*ran) {
            acedRestoreStatusBar();
            if (!ran) acutPrintf(L"\n%ls", platform::win::widen(ran.error().message).c_str());
            return false;
        }
    }
    acedRestoreStatusBar();
    return true;
}

const wchar_t* time_text(TWinSunlightInfo& w, int group, bool total) {
    return total ? w.TotalTexts[group] : w.LongestTexts[group];
}

/// Builds the table of the analysed windows at `at`.
TDbSheet* build_sheet(Windows& windows, TWCStringList& groups, const Params& p, bool grouped,
                      const std::wstring& building, bool total, const AcGePoint3d& at, double u) {
    const int n = groups.Length(), k = static_cast<int>(windows.size());
    const int o = p.orientation ? 1 : 0;
    const int columns = 3 + 2 * n + o, rows = k + 2;
    auto* sheet = new TDbSheet;
    sheet->SetLocation(at);
    const TGridStyle style = insolar::core::ResultCellStyle(AcDb::kTextMid);

    CString title;
    if (grouped) title.Format(L"%ls楼窗日照分析表", building.c_str());
    else title = L"窗日照分析表";
    insolar::core::SetResultTitle(*sheet, title);
    sheet->SetGridStyle(style);
    sheet->SetRowHeight(7, 1);
    sheet->InitSheet(rows, columns, 7, 25);

    auto cell = [&](int r, int c) -> TGridCell& { return (*sheet)(r, c); };
    const bool by_floor = p.sort == 0;
    cell(0, 0).SetText(by_floor ? L"层号" : L"窗位");
    sheet->MergeCells(0, 0, 1, 0);
    sheet->GetColumn(0)->SetWidth(10);
    cell(0, 1).SetText(by_floor ? L"窗位" : L"层数");
    sheet->MergeCells(0, 1, 1, 1);
    sheet->GetColumn(1)->SetWidth(15);
    cell(0, 2).SetText(L"窗台高(米)");
    sheet->MergeCells(0, 2, 1, 2);
    std::wstring joined;
    for (int g = 0; g < n; ++g) {
        if (g) joined += L"+";
        joined += groups[g];
        cell(0, 2 * g + 3).SetText(joined.c_str());
        sheet->MergeCells(0, 2 * g + 3, 0, 2 * g + 4);
        cell(1, 2 * g + 3).SetText(kPlainGroup);
        cell(1, 2 * g + 4).SetText(total ? L"总有效日照" : L"最长有效连照");
    }
    if (o) {
        cell(0, 2 * n + 3).SetText(L"有效朝向");
        sheet->MergeCells(0, 2 * n + 3, 1, 2 * n + 3);
    }

    const bool alarm = (TSunConfig::Flags & TSunConfig::kManagementAlarm) != 0;
    const double m = p.min_hours;
    int run_first = 2;
    for (int i = 0; i < k; ++i) {
        TWinSunlightInfo& w = *windows[i];
        const int r = i + 2;
        sheet->GetRow(r)->SetRowHeightStyle(3);
        const int key = by_floor ? w.FloorNo : w.WindowNo, other = by_floor ? w.WindowNo : w.FloorNo;
        CString text;
        text.Format(L"%d", key);
        cell(r, 0).SetText(text);
        text.Format(L"%d", other);
        cell(r, 1).SetText(text);
        text.Format(L"%.2f", w.Center.z / u / 1000.0);
        cell(r, 2).SetText(text);
        for (int g = 0; g < n; ++g) {
            cell(r, 2 * g + 3).SetText(w.PeriodTexts[g]);
            cell(r, 2 * g + 4).SetText(time_text(w, g, total));
            const double v = hours_of(time_text(w, g, total));
            int colour = 0;
            if (m > v && m - v >= kValueTol) {
                const double prev = g == 0 ? v : hours_of(time_text(w, g - 1, total));
                const int left = cell(r, 2 * g + 2).GetGridStyle().GetTextColor();
                if (prev > v && prev - v >= kValueTol) colour = left + 1;
                else if (std::fabs(v - prev) < kValueTol && left != 0) colour = left;
                else colour = 1;
            } else if (alarm) {
                const double q = m + TSunConfig::AlarmMinutes / 60.0;
                if (q > v && q - v >= VskGeLib::_DIST_SNAP) colour = 3;
            }
            if (colour) {
                TGridStyle coloured = style;
                coloured.SetTextColor(colour);
                cell(r, 2 * g + 3).SetGridStyle(coloured);
                cell(r, 2 * g + 4).SetGridStyle(coloured);
            }
        }
        if (o) cell(r, 2 * n + 3).SetText(FormatFacingLabel(NormalizeAngle(w.Rotation) * kRadToDeg, 1));
        if (i > 0) {
            const TWinSunlightInfo& before = *windows[i - 1];
            if ((by_floor ? before.FloorNo : before.WindowNo) != key) {
                if (r - 1 > run_first) sheet->MergeCells(run_first, 0, r - 1, 0);
                run_first = r;
            }
        }
    }
    if (k > 0 && rows - 1 > run_first) sheet->MergeCells(run_first, 0, rows - 1, 0);

    // Stacks of windows with equal results become one row with the range of their numbers; the
    // rows folded away go at the end, all at once.
    std::vector<int> folded;
    for (int e = 2, f = 3; f < sheet->GetRowNum();) {
        bool same = std::wcscmp(cell(e, 0).GetText(), cell(f, 0).GetText()) == 0;
        for (int c = 3; same && c < columns; ++c) same = std::wcscmp(cell(e, c).GetText(), cell(f, c).GetText()) == 0;
        if (!same) {
            e = f++;
            continue;
        }
        double low = 0, high = 0;
        ParseTimeRange(cell(e, 1).GetText(), low, high);
        cell(e, 1).SetText(FormatValueRange(low, std::wcstod(cell(f, 1).GetText(), nullptr), true));
        ParseTimeRange(cell(e, 2).GetText(), low, high);
        cell(e, 2).SetText(FormatValueRange(low, std::wcstod(cell(f, 2).GetText(), nullptr), false));
        folded.push_back(f++);
    }
    sheet->RemoveRows(std::move(folded));
    if (o) {
        const int col = 2 * n + 3, last = sheet->GetRowNum() - 1;
        int e = 2;
        for (int f = 3; f <= last + 1; ++f) {
            if (f <= last && std::wcscmp(cell(e, col).GetText(), cell(f, col).GetText()) == 0) continue;
            if (f - 1 > e) sheet->MergeCells(e, col, f - 1, col);
            e = f;
        }
    }
    sheet->CalculateRowHeight(0, sheet->GetRowNum() - 1);
    return sheet;
}

/// Writes the settings line above `at`, the note below the table, and the table.
void write_output(TDbSheet* sheet, const AcGePoint3d& at) {
    // Heights are paper heights: every part prints at the drawing's scale.
    const double pscale = DocGetPScale();
    sheet->SetPScale(pscale);
    insolar::core::AddSettingsLine(at);

    AcGePoint3d lo, hi;
    if (sheet->GetExtents2d(lo, hi)) {
        // The width in millimetres of the drawing, as in millimetre drawings, so that a metre
        // drawing wraps the note as they do.
        insolar::analysis::AddReferenceNote(AcGePoint3d(lo.x, lo.y, 0), 1, std::fabs(hi.x - lo.x) / unit_factor());
    } else {
        insolar::analysis::AddReferenceNote(at, 1, 0);
    }
    if (sheet->AddToMSpace(1).isNull()) delete sheet;
}

}  // namespace

CString FormatValueRange(double low, double high, bool whole) {
    CString out;
    if (whole) {
        const long lo = std::lround(low), hi = std::lround(high);
        if (std::fabs(low - high) <= kValueTol) out.Format(L"%ld", lo);
        else out.Format(L"%ld～%ld", lo, hi);
    } else {
        if (std::fabs(low - high) <= kValueTol) out.Format(L"%.2f", low);
        else out.Format(L"%.2f～%.2f", low, high);
    }
    return out;
}

void ParseTimeRange(const CString& text, double& low, double& high) {
    const wchar_t* s = text.GetString();
    const wchar_t* sep = std::wcsstr(s, L"～");
    if (!sep) {
        low = high = std::wcstod(s, nullptr);
        return;
    }
    low = std::wcstod(std::wstring(s, sep).c_str(), nullptr);
    high = std::wcstod(sep + 1, nullptr);
}

int CompareByFloor(const TWinSunlightInfo* a, const TWinSunlightInfo* b) {
    if (a->FloorNo != b->FloorNo) return a->FloorNo < b->FloorNo ? -1 : 1;
    if (a->WindowNo != b->WindowNo) return a->WindowNo < b->WindowNo ? -1 : 1;
    return 0;
}

void TWinSunAna() {
    const double u = unit_factor();
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    TPushPrec precision(SunDistPrec * u, SunAngPrec);

    acedSSSetFirst(nullptr, nullptr);
    TRBList filter;
    filter.Append(RTDXF0, L"INSERT").Append(8, LAY_SUN_WINDOW).Append(2, L"_SUNWD");
    TPickEntSet set;
    if (SelectEntities(L"\n选择待分析的日照窗:", set, filter) != RTNORM) return;

    Windows windows;
    std::wstring building, group;
    bool grouped = read_windows(set, windows, building, group);

    TWCStringList groups;
    Params p;
    int statistics = 0;
    bool advanced_shown = false;
    if (grouped) {
        groups.AddString(group.c_str());
        CString caption;
        caption.Format(L"窗日照表(对%ls组%ls的窗进行高级分析)", group.c_str(), building.c_str());
        TResourceScope resources;
        CSunAdvanceDlg dialog(caption, &groups, AfxGetMainWnd());
        if (dialog.DoModal() != IDOK) return;
        advanced_shown = true;
        statistics = GetCurSunStd()->StatMethod;
        dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step,
                            p.orientation, p.sort, p.min_hours, p.no_grouping);
        if (p.no_grouping) {
            groups.Reset();
            grouped = false;
        }
    }
    if (groups.Length() > kMaxGroups) {
        acutPrintf(L"\n超出最大组数!");
        return;
    }

    Models models;
    for (int i = 0; i <= kMaxGroups; ++i) models.push_back(std::make_unique<TSunBuildingEx>(true));
    // The windows are in the selections too; as obstacles they would only cost time.
    TSunModelSelector selector(TSunModelSelector::kReadXData | TSunModelSelector::kNoSunBlocks);
    for (int g = 0; g < groups.Length(); ++g)
        if (selector.SelectGroup(groups[g], models[g]->Buildings, models[g]->Sources) != RTNORM) return;
    if (groups.Length() == 0) {
        groups.AddString(kPlainGroup);
        if (selector.SelectBuildings(models[0]->Buildings, models[0]->Sources, L"\n选择遮挡物:") != RTNORM) return;
    }
    for (int g = 0; g < groups.Length(); ++g) models[g]->CalcExtents();

    if (!advanced_shown) {
        TResourceScope resources;
        CWinTableDlg dialog(AfxGetMainWnd());
        if (dialog.DoModal() != IDOK) return;
        statistics = GetCurSunStd()->StatMethod;
        dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step,
                            p.orientation, p.sort, p.min_hours);
    }
    // A step range that would never end is refused before anything is computed.
    if (Result<void> steps = CheckTimeSteps(p.start, p.end, p.step); !steps) {
        acutPrintf(L"\n%ls", platform::win::widen(steps.error().message).c_str());
        return;
    }

    ads_point picked;
    if (acedGetPoint(nullptr, L"\n表格位置:", picked) != RTNORM) return;
    const TADSGePoint3d at = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);

    const auto started = std::chrono::steady_clock::now();
    const int n = groups.Length();
    if (!analyse_windows(windows, models, n, p)) return;

    const bool total = statistics == 0;
    if (CWinTableDlg::FailOnly) {
        for (int i = static_cast<int>(windows.size()) - 1; i >= 0; --i) {
            const double v = hours_of(time_text(*windows[i], n - 1, total));
            if (!(p.min_hours > v && p.min_hours - v >= kValueTol)) windows.erase(windows.begin() + i);
        }
    }
    auto compare = p.sort == 0 ? CompareByFloor : TWinSunlightInfo::CompareWindowFloorHousehold;
    std::stable_sort(windows.begin(), windows.end(),
                     [&](const auto& a, const auto& b) { return compare(a.get(), b.get()) < 0; });

    acutPrintf(L"\n共耗时%ld秒；", insolar::core::RoundedSeconds(std::chrono::steady_clock::now() - started));

    InitTextStyle(8);
    TDbSheet* sheet = build_sheet(windows, groups, p, grouped, building, total, AcGePoint3d(at.x, at.y, at.z), u);
    write_output(sheet, AcGePoint3d(at.x, at.y, at.z));
}
