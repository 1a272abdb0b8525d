// TReflectWinTbl: the building-window glare tables, one per named building of a relation table.
#include "insolar/reflection/glare_building_tables.h"

#include "insolar/reflection/curtain_wall_data.h"
#include "insolar/reflection/glare_sampling.h"
#include "insolar/reflection/glare_table.h"
#include "insolar/reflection/glare_table_dlg.h"
#include "insolar/reflection/glass_wall.h"
#include "insolar/reflection/light_sets.h"
#include "insolar/reflection/reflection_frame.h"

#include "insolar/core/elapsed_time.h"
#include "insolar/core/model_check.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/model_shadow.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/sheet.h"
#include "nexcore/text_utils.h"
#include "nexcore/wcstring.h"

#include "platform/host/aced.h"
#include "platform/host/dwgview.h"
#include "platform/win/codepage.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using insolar::reflection::GlarePeriod;
using insolar::reflection::GlareWindow;
using insolar::reflection::ReflectionParams;

// Group code 1001 names the extended-data application; appended to the curtain-wall filter, it
// limits the selection to walls that carry kCurtainWallApp data.
constexpr short kCodeXDataApp = 1001;
// Printed when the picked table yields no usable rows, including a table that has only its header
// row.
constexpr const wchar_t* kBadRelationTable = L"\n选择了不合适的主客体关系表!";

/// The model named `name` (label comparison), made with `group` when there is none yet.
TSunBuildingEx& model_named(TDPtrList<TSunBuildingEx>& models, const TWCString& name, const TWCString& group) {
    // Linear search; the first model whose label matches is returned and `group` is then ignored.
    // A wall of building "A" in group "G2" joins an existing "A" of group "G1", and that model
    // stays in "G1".
    for (int i = 0; i < models.Length(); ++i)
        if (VskExport::UCmpLabel(models[i]->Name, name) == 0) return *models[i];
    // A model is made only when no name matched; the list takes it by raw pointer.
    auto model = std::make_unique<TSunBuildingEx>(/*owns=*/true);
    model->Name = name;
    model->Group = group;
    // The reference is taken before release, so it still refers to the model after the list has
    // taken it over.
    TSunBuildingEx& made = *model;
    models.Append(model.release());
    return made;
}

/// The relation rows of the picked table (row 0 is its header): rows with a name only. None when
/// the entity is no table.
void read_relation_rows(const TEntitySet& picked, TDPtrList<TObjectSubjectRel>& rows) {
    // An entity that does not open, or is not a sheet, leaves `rows` untouched; the caller treats
    // an empty list as a wrong table.
    TAcDbObjectPtr object(picked.Name());
    const TDbSheet* table = object ? TDbSheet::cast(object.get()) : nullptr;
    if (!table) return;
    // Starts at 1 to skip the header. A row that fails to read, or has no object name, is freed by
    // its unique_ptr instead of being appended.
    for (int r = 1; r < table->GetRowNum(); ++r) {
        auto row = std::make_unique<TObjectSubjectRel>();
        if (ReadShadingTableRow(*row, *table, r) && !row->ObjectName.IsEmpty()) rows.Append(row.release());
    }
}

// Adapter for rows.Find: it compares a relation row's label with a model name.
int compare_relation_name(TObjectSubjectRel* row, const wchar_t* name) {
    return TObjectSubjectRel::CompareLabel(row, name);
}

// Used to sort the models by name, which sets the order in which the building tables are produced.
int compare_model_by_name(const TSunBuildingEx* a, const TSunBuildingEx* b) { return TSunBuildingEx::CompareName(a, b); }

int compare_group(const wchar_t* a, const wchar_t* b) { return VskExport::UCmpLabel(a, b); }

// A group counts as present when IndexOf finds it, with false passed as IndexOf's flag.
bool in_groups(TWCStringList& groups, const TWCString& group) { return groups.IndexOf(group.c_str(), false) >= 0; }

/// Drops from `model` every curtain wall whose number the relation row does not name (numbers
/// compared without regard to case). The walls stay their owners'. True when one is left.
bool keep_named_walls(TSunBuildingEx& model, TObjectSubjectRel& row) {
    // Runs backwards so Remove(i) does not shift walls that are still to be checked. With walls
    // W1, W2, W3 and Subjects {W2}: i=2 removes W3, i=1 keeps W2, and i=0 removes W1.
    for (int i = model.GlassWalls.Length() - 1; i >= 0; --i)
        if (row.Subjects.IndexOf(model.GlassWalls[i]->Number.c_str(), true) < 0) model.GlassWalls.Remove(i);
    return model.GlassWalls.Length() > 0;
}

/// One phase of one window: the periods in which reflected light of `model` reaches one of the
/// window's sample points, their total as the window's rules count it, the luminance range.
void sample_phase(const ReflectionParams& p, TWinSunlightInfo& info, TDPtrList<TADSGePoint3d>& points,
                  TSunBuildingEx& model, insolar::reflection::GlarePhase& phase) {
    // Each run holds a period as x = start and y = end, in the analysis time units.
    TADSGePointList runs(1);
    TDualPtrList<double> values;
    // A point's luminance is the light that the walls left in `model` reflect to it, so the walls
    // a row does not name add nothing.
    CollectGlarePeriods(
        p, points,
        [&](TLights& light, double, const TADSGePoint3d& point) { return light.GetReflectedLight(model, point); },
        runs, values);
    for (int k = 0; k < runs.Length(); ++k) phase.periods.push_back({runs[k]->x, runs[k]->y});
    // The values are kept sorted, so the range is their first and last entries; it is (0, 0) when
    // no light arrived.
    const TADSGePoint3d range = GlareLuminanceRange(values);
    phase.luminance_min = range.x;
    phase.luminance_max = range.y;
    // The total is derived from the periods, not counted from the steps, so a window's own rules
    // decide how much of each period counts.
    phase.total = insolar::reflection::GlareInfluenceMinutes(info, phase.periods);
}

}  // namespace

// Returns the number of walls with at least one face. Walls without faces are freed here, and
// walls without a building name go to `unnamed`. Returns 0 when the selection fails.
int AddCurtainWallsToModels(TDPtrList<TSunBuildingEx>& models, TDPtrList<TSunGlassWall>& unnamed) {
    TRBList filter(BuildCurtainWallFilter());
    filter.Append(kCodeXDataApp, kCurtainWallApp);
    TPickEntSet set;
    // Mode L"X" with the filter; anything but RTNORM adds nothing.
    if (set.Get(L"X", nullptr, nullptr, filter) != RTNORM) return 0;
    int kept = 0;
    for (int i = 0; i < set.Length(); ++i) {
        auto wall = std::make_unique<TSunGlassWall>(set[i]);
        if (wall->Faces.Length() == 0) continue;
        ++kept;
        if (wall->BuildingName.IsEmpty()) {
            unnamed.Append(wall.release());
            continue;
        }
        TSunBuildingEx& model = model_named(models, wall->BuildingName, wall->GroupName);
        model.GlassWalls.Append(wall.release());
    }
    return kept;
}

void TReflectWinTbl() {
    // The ray-box test flag and the precision are pushed for the whole command, and the precision
    // distance is scaled by the unit factor.
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    const double u = insolar::reflection::ReflectionUnitFactor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);

    // The relation table.
    TDPtrList<TObjectSubjectRel> rows(1);
    {
        TRBList filter;
        filter.Append(RTDXF0, L"VSK_SHEET");
        TEntitySet picked;
        // Cancelling or an empty pick ends the command.
        if (picked.FilterSelect(L"\n选择主客体关系表<退出>:", filter) != RTNORM) return;
        read_relation_rows(picked, rows);
    }
    if (rows.Length() == 0) {
        acutPrintf(L"%ls", kBadRelationTable);
        return;
    }

    // One model per building name, with its curtain walls; walls without a building name stand
    // for the present state and light every building.
    TDPtrList<TSunBuildingEx> models(1);
    TDPtrList<TSunGlassWall> unnamed_walls(1);
    {
        TSunModelSelector selector(TSunModelSelector::kSelectAll);
        const int status = selector.SelectAllBuildingGroups(models);
        // RTERROR does not stop the command, so the curtain walls alone can still make models; any
        // other status except RTNORM returns.
        if (status != RTNORM && status != RTERROR) return;
        AddCurtainWallsToModels(models, unnamed_walls);
        // Nothing to analyse when there are neither buildings nor named walls.
        if (models.Length() == 0) return;
        // Extents are computed after the walls are attached, so they cover them.
        for (int i = 0; i < models.Length(); ++i) models[i]->CalcExtents();
    }
    models.QuickSort(compare_model_by_name);

    // Existing and proposed groups: the last group (in label order) starts as proposed.
    TWCStringList existing, proposed;
    // Collects each distinct group once.
    for (int i = 0; i < models.Length(); ++i)
        if (!in_groups(existing, models[i]->Group)) existing.AddString(models[i]->Group.c_str());
    existing.QuickSort(compare_group);
    // With groups {A, B, C} in label order, existing becomes {A, B} and proposed {C}. With a
    // single group nothing is proposed, and the analysis has one phase.
    if (existing.Length() > 1) {
        proposed.AddString(existing[existing.Length() - 1]);
        existing.Remove(existing.Length() - 1);
    }

    TResourceScope resources;
    // The dialog gets both lists by pointer; the proposed list as it stands after the dialog
    // decides `two_phases` and which phase each building gets.
    CRefReportTableDlg dialog(&existing, &proposed, acedGetAcadFrame());
    dialog.GlareVariant = 1;
    if (dialog.DoModal() != IDOK) return;
    ReflectionParams p;
    int order = 0;
    double limit_hours = 0;
    dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step,
                        p.orientation, order, limit_hours);
    // Window totals are in minutes, so the limit from the dialog, given in hours, is converted
    // once. For example, 2 hours gives 120.
    const double limit_minutes = limit_hours * 60;
    // The time range and step are checked before any point is asked for; an invalid range prints
    // its message and ends the command.
    if (Result<void> steps = CheckTimeSteps(p.start, p.end, p.step); !steps) {
        acutPrintf(L"\n%ls", platform::win::widen(steps.error().message).c_str());
        return;
    }

    ads_point picked_at;
    if (acedGetPoint(nullptr, L"\n表格位置:", picked_at) != RTNORM) return;
    // The picked point is in the UCS. Tables and the note are placed in world coordinates.
    const TADSGePoint3d w = UcsToWcs(TADSGePoint3d(picked_at[0], picked_at[1], picked_at[2]), 0);
    AcGePoint3d at(w.x, w.y, w.z);

    // The note is added once, before any building table.
    insolar::reflection::AddGlareNote(at);
    const auto started = std::chrono::steady_clock::now();
    const bool two_phases = proposed.Length() > 0;

    for (int m = 0; m < models.Length(); ++m) {
        TSunBuildingEx& model = *models[m];
        // A proposed building has no present state, so its phase 0 is skipped further down.
        const bool model_proposed = in_groups(proposed, model.Group);
        TObjectSubjectRel* row = rows.Find(model.Name.c_str(), compare_relation_name);
        if (!row) continue;
        // Buildings without a relation row, or whose windows CollectWindows rejects, get no table.
        if (!TSunBuildingEx::CollectWindows(model, row)) continue;
        // Order 0 sorts by floor, household, window; 1 by window, floor, household; any other
        // value by household, window, floor.
        switch (order) {
            case 0: model.Windows.QuickSort(TWinSunlightInfo::CompareFloorHouseholdWindow); break;
            case 1: model.Windows.QuickSort(TWinSunlightInfo::CompareWindowFloorHousehold); break;
            default: model.Windows.QuickSort(TWinSunlightInfo::CompareHouseholdWindowFloor); break;
        }
        // A one-phase table is asked for when no group is proposed.
        auto table = insolar::reflection::BuildReflectionTable(model.Name.c_str(), model.Windows.Length(), at,
                                                                !two_phases, order);
        if (!table) continue;

        // The present state and the whole site, with only the walls the row names.
        TSunBuildingEx before(/*owns=*/false), after(/*owns=*/false);
        // `after` holds every model, the analysed one included; `before` holds only the models
        // that are not proposed.
        for (int k = 0; k < models.Length(); ++k) {
            after.Append(*models[k]);
            if (!in_groups(proposed, models[k]->Group)) before.Append(*models[k]);
        }
        // Walls without a building name light both phases.
        for (int k = 0; k < unnamed_walls.Length(); ++k) {
            after.GlassWalls.Append(unnamed_walls[k]);
            before.GlassWalls.Append(unnamed_walls[k]);
        }
        // Both phases keep only the walls the row names. When neither phase keeps one, the
        // building is skipped and its table is freed.
        const bool before_lit = keep_named_walls(before, *row);
        const bool after_lit = keep_named_walls(after, *row);
        if (!before_lit && !after_lit) continue;
        // Extents are recomputed because the wall lists have just shrunk.
        before.CalcExtents();
        after.CalcExtents();

        const int count = model.Windows.Length();
        const std::wstring meter = std::wstring(model.Name.c_str()) + L"窗分析";
        acedSetStatusBarProgressMeter(meter.c_str(), 0, count);
        for (int k = 0; k < count; ++k) {
            // A user break ends the whole command; tables already added to the drawing stay, and
            // the elapsed time is not printed.
            if (acedUsrBrk()) {
                acedRestoreStatusBar();
                return;   // the table being built goes with `table`; earlier ones stay
            }
            acedSetStatusBarProgressMeterPos(k);
            TWinSunlightInfo& info = *model.Windows[k];
            TDPtrList<TADSGePoint3d> points(1);
            // Each window is sampled at its own points, with raise set to true.
            info.GetSamplePoints(points, /*raise=*/true);
            GlareWindow window;
            window.floor = info.FloorNo;
            window.window = info.WindowNo;
            window.household = static_cast<const wchar_t*>(info.Household);
            window.top_height = insolar::reflection::GlareTopHeight(info.Center.z, info.Height);
            // Phase 0 is the present state and phase 1 the whole site; each phase samples the same
            // points.
            if (!model_proposed) sample_phase(p, info, points, before, window.phases[0]);
            if (two_phases) sample_phase(p, info, points, after, window.phases[1]);
            // Totals are compared with the limit in minutes.
            table->WriteWindow(k, window, limit_minutes);
        }
        acedRestoreStatusBar();
        table->Finish(at);
        // The statistics line is added only when g_bRefCountWindows is set.
        if (g_bRefCountWindows) table->AddStatisticsLine();
        // The sheet leaves the table object here and is handed to AddGlareTable.
        insolar::reflection::AddGlareTable(table->ReleaseSheet());
    }
    // The time covers sampling and table building for all buildings, from the first table on.
    acutPrintf(L"\n共耗时%ld秒；", insolar::core::RoundedSeconds(std::chrono::steady_clock::now() - started));
}
