// TReflectMWin: the glare periods of many windows against every selected curtain wall.
#include "insolar/reflection/glare_multi_window.h"

#include "insolar/reflection/glare_sampling.h"
#include "insolar/reflection/glare_table.h"
#include "insolar/reflection/glare_table_dlg.h"
#include "insolar/reflection/glass_wall.h"
#include "insolar/reflection/light_sets.h"
#include "insolar/reflection/reflection_frame.h"

#include "insolar/analysis/window_table.h"
#include "insolar/core/elapsed_time.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dwgview.h"
#include "platform/host/ssget.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using insolar::reflection::GlarePeriod;
using insolar::reflection::GlareWindow;

// Example: with a 2-hour limit, a total shown as exactly 2 hours gives 0, which is not above 1e-6,
// so that window is dropped from an over-limit table.
constexpr double kOverLimitBy = 1e-6;   // hours: a total must exceed the limit by more

/// One analysed window: its record and the row the table shows.
struct Analysed {
    // Held by unique_ptr so the records stay in place while the vector grows, erases and sorts.
    std::unique_ptr<TWinSunlightInfo> info;
    GlareWindow row;
};

}  // namespace

void TReflectMWin() {
    using insolar::reflection::ReflectionParams;
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    const double u = insolar::reflection::ReflectionUnitFactor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);

    // Clears any preselection, so the window prompt below always selects afresh.
    acedSSSetFirst(nullptr, nullptr);
    TRBList filter;
    // Only inserts of the _SUNWD block on the sunlight-window layer are offered.
    filter.Append(RTDXF0, L"INSERT").Append(2, L"_SUNWD").Append(8, LAY_SUN_WINDOW);
    std::vector<Analysed> windows;
    {
        TPickEntSet picked;
        if (SelectEntities(L"\n选择待分析的日照窗:", picked, filter) != RTNORM) return;
        for (int i = 0; i < picked.Length(); ++i) {
            Analysed a;
            a.info = std::make_unique<TWinSunlightInfo>(picked[i], 1);
            windows.push_back(std::move(a));
        }
    }
    // Returns before the wall selection and the dialog when no window was picked.
    if (windows.empty()) return;

    TSunBuildingEx model(true);
    {
        TSunModelSelector selector(0);
        // numbered_only is false, so curtain walls without a number are also taken. Every window
        // is analysed against this one combined model.
        if (SelectCurtainWallsAndObstacles(selector, model.Buildings, model.Sources, model.GlassWalls,
                                           /*numbered_only=*/false) != RTNORM)
            return;
    }
    model.CalcExtents();

    TResourceScope resources;
    CRefTableDlg dialog(acedGetAcadFrame(), CRefTableDlg::kTemplate);
    dialog.Caption = L"多窗分析";
    dialog.GlareVariant = 1;
    if (dialog.DoModal() != IDOK) return;
    ReflectionParams p;
    // Stays 1 unless the dialog sets it; it chooses the sort below.
    int order = 1;
    double limit_hours = 0;
    dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step,
                        p.orientation, order, limit_hours);
    // An invalid time range prints its message and stops before the table position is asked for.
    if (Result<void> steps = CheckTimeSteps(p.start, p.end, p.step); !steps) {
        acutPrintf(L"\n%ls", platform::win::widen(steps.error().message).c_str());
        return;
    }

    ads_point picked_at;
    if (acedGetPoint(nullptr, L"\n表格位置:", picked_at) != RTNORM) return;
    const TADSGePoint3d w = UcsToWcs(TADSGePoint3d(picked_at[0], picked_at[1], picked_at[2]), 0);
    const AcGePoint3d at(w.x, w.y, w.z);

    const auto started = std::chrono::steady_clock::now();
    const int count = static_cast<int>(windows.size());
    acedSetStatusBarProgressMeter(L"多窗计算", 0, count);
    for (int i = 0; i < count; ++i) {
        // A break leaves the windows analysed so far unused: nothing is drawn and no time is
        // printed.
        if (acedUsrBrk()) {
            acedRestoreStatusBar();
            return;
        }
        acedSetStatusBarProgressMeterPos(i);
        TWinSunlightInfo& info = *windows[i].info;
        TDPtrList<TADSGePoint3d> points(1);
        info.GetSamplePoints(points, /*raise=*/true);
        TADSGePointList runs(1);
        TDualPtrList<double> values;
        // Unlike the building tables, all selected walls reflect to every window, and only phase 0
        // is filled.
        CollectGlarePeriods(
            p, points,
            [&](TLights& light, double, const TADSGePoint3d& point) { return light.GetReflectedLight(model, point); },
            runs, values);

        GlareWindow& row = windows[i].row;
        row.floor = info.FloorNo;
        row.window = info.WindowNo;
        row.household = static_cast<const wchar_t*>(info.Household);
        row.top_height = insolar::reflection::GlareTopHeight(info.Center.z, info.Height);
        std::vector<GlarePeriod>& periods = row.phases[0].periods;
        for (int k = 0; k < runs.Length(); ++k) periods.push_back({runs[k]->x, runs[k]->y});
        const TADSGePoint3d range = GlareLuminanceRange(values);
        row.phases[0].luminance_min = range.x;
        row.phases[0].luminance_max = range.y;
        // The total follows the window's own rules from the periods, in minutes.
        row.phases[0].total = insolar::reflection::GlareInfluenceMinutes(info, periods);
    }
    acedRestoreStatusBar();

    // The comparison goes through the total's text form, so a window is kept or dropped by the
    // rounded value its row shows, not by the raw minutes.
    if (g_bRefOnlyOverLimit) {
        // Over the limit as the table shows the total (whole minutes).
        std::erase_if(windows, [&](const Analysed& a) {
            const double hours = CDegree(insolar::reflection::GlareTotalText(a.row.phases[0].total).c_str()).GetValue();
            return !(hours - limit_hours > kOverLimitBy);
        });
    }
    // Order 0 sorts by floor; any other value by window, floor, household. stable_sort keeps the
    // selection order among windows that compare equal.
    auto compare = order == 0 ? CompareByFloor : TWinSunlightInfo::CompareWindowFloorHousehold;
    std::stable_sort(windows.begin(), windows.end(),
                     [&](const Analysed& a, const Analysed& b) { return compare(a.info.get(), b.info.get()) < 0; });
    // The time is printed before the table is built, so it covers sampling, filtering and sorting.
    acutPrintf(L"\n共耗时%ld秒；", insolar::core::RoundedSeconds(std::chrono::steady_clock::now() - started));

    std::vector<GlareWindow> rows;
    // Rows are copied in sorted order; an empty list still gets a note and a table.
    for (const Analysed& a : windows) rows.push_back(a.row);
    insolar::reflection::AddGlareNote(at);
    insolar::reflection::AddGlareTable(insolar::reflection::BuildMultiWindowTable(at, rows, order, limit_hours));
}
