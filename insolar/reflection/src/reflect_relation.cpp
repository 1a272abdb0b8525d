// TReflectSubObjTbl: every curtain wall gathers the plan regions its mirrored light reaches over
// the span (no obstructions cut them), flattened once; each object building's plan region is then
// intersected with each wall's regions.
#include "insolar/reflection/reflect_relation.h"

#include "insolar/reflection/glass_wall.h"
#include "insolar/reflection/reflection_frame.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/result_table.h"
#include "insolar/core/sun_model.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"
#include "nexcore/resource_scope.h"
#include "nexcore/sheet.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/aced.h"
#include "platform/host/dbregion.h"
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/driver.h"

#include <memory>
#include <string>

namespace {

// Resource identifier of the client-scope dialog that TReflectSubObjTbl opens.
constexpr UINT kDialogTemplate = 1131;
// Goes into the wall column of an object whose plan region could not be built, so that object
// still gets its row.
constexpr const wchar_t* kNoPlanRegion = L"无法创建投影区域，请检查模型!";

using insolar::reflection::MomentsEnd;
using insolar::reflection::ReflectionParams;

/// The empty relation table for `objects` object rows at `at`, with its title and header.
std::unique_ptr<TDbSheet> new_table(int objects, const AcGePoint3d& at) {
    // The sheet stays owned by the returned pointer until the host accepts it into model space.
    auto sheet = std::make_unique<TDbSheet>();
    // Paper sizes: the table prints at the drawing's scale, as every result table does.
    sheet->SetPScale(DocGetPScale());
    sheet->SetLocation(at);
    insolar::core::SetResultTitle(*sheet, L"主客体关系表");
    sheet->SetGridStyle(insolar::core::ResultCellStyle(AcDb::kTextLeft));
    sheet->SetRowHeight(7, 1);
    // One header row plus one row per object, in two columns: with 3 objects the sheet has 4 rows,
    // and the objects fill rows 1 to 3.
    sheet->InitSheet(objects + 1, 2, 7, 25);
    (*sheet)(0, 0).SetText(L"客体编号");
    sheet->GetColumn(0)->SetWidth(15);
    (*sheet)(0, 1).SetText(L"幕墙主体");
    sheet->GetColumn(1)->SetWidth(80);
    return sheet;
}

/// The numbers of the walls that reach `object`, joined by ", ". False when the user breaks.
bool reaching_walls(TSunBuildingEx& object, TDPtrList<TSunGlassWall>& walls, std::wstring& text) {
    CString title;
    title.Format(L"确定%s主体", object.Name.str().c_str());
    // The meter runs from 0 to the wall count, and it is moved to j before wall j is tested.
    acedSetStatusBarProgressMeter(title, 0, walls.Length());
    for (int j = 0; j < walls.Length(); ++j) {
        // A break restores the status bar before returning false, and the caller then drops the
        // whole table.
        if (acedUsrBrk()) {
            acedRestoreStatusBar();
            return false;
        }
        acedSetStatusBarProgressMeterPos(j);
        if (!WallReflectMeetsRegion(*walls[j], *object.PlanRegion)) continue;
        // The separator goes only between numbers: if walls 2 and 5 reach the object, the text is
        // "2, 5"; if none reach it, the text stays empty.
        if (!text.empty()) text += L", ";
        text += walls[j]->Number.str();
    }
    acedRestoreStatusBar();
    return true;
}

}  // namespace

// Returns true at the first region of the wall whose intersection with the plan is non-empty. Null
// regions are skipped, and a wall with no regions never reaches anything.
bool WallReflectMeetsRegion(const TSunGlassWall& wall, const AcDbRegion& plan) {
    auto& regions = const_cast<TDPtrList<AcDbRegion>&>(wall.RegionEntities);
    for (int i = 0; i < regions.Length(); ++i) {
        const AcDbRegion* r = regions[i];
        if (!r) continue;
        // booleanOper alters the regions it works on, so clones are intersected and the wall's and
        // object's regions stay intact for the next test. The owners free both clones on every
        // path.
        std::unique_ptr<AcRxObject> a_owner(plan.clone()), b_owner(r->clone());
        auto* a = AcDbRegion::cast(a_owner.get());
        auto* b = AcDbRegion::cast(b_owner.get());
        if (!a || !b) continue;
        // A failed operation and an empty result both count as no contact.
        if (a->booleanOper(AcDb::kBoolIntersect, b) == Acad::eOk && !a->isNull()) return true;
    }
    return false;
}

void TReflectSubObjTbl() {
    const double u = insolar::reflection::ReflectionUnitFactor();
    // Precision follows the drawing unit: with a factor of 0.001 the distance precision shrinks a
    // thousandfold.
    TPushPrec precision(SunDistPrec * u, SunAngPrec);

    TSunBuildingEx subjects(true);
    TDPtrList<TSunBuildingEx> objects;
    {
        TSunModelSelector selector(0);
        // Only numbered walls are taken, since the table lists walls by their numbers.
        if (SelectCurtainWalls(selector, subjects.Buildings, subjects.Sources, subjects.GlassWalls,
                               /*numbered_only=*/true) != RTNORM)
            return;
        // Sorting the walls by number makes each row's list ascending, and sorting the objects by
        // name orders the rows.
        subjects.GlassWalls.QuickSort(TSunGlassWall::CompareNumber);
        if (selector.SelectBuildingGroups(objects, L"\n选择已命名的待分析客体建筑:") != RTNORM) return;
        objects.QuickSort(TSunBuildingEx::CompareName);
    }

    TResourceScope resources;
    CClientScopeDlg dialog(AfxGetMainWnd(), kDialogTemplate);
    if (!insolar::reflection::RunReflectionDialog(dialog, L"主客体分析")) return;
    ReflectionParams p;
    dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step,
                        p.orientation, p.height);

    ads_point picked;
    if (acedGetPoint(nullptr, L"\n表格位置:", picked) != RTNORM) return;
    const TADSGePoint3d at = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);
    // The table is built before the long computation. Any early return below deletes it through
    // its owner.
    std::unique_ptr<TDbSheet> sheet = new_table(objects.Length(), AcGePoint3d(at.x, at.y, at.z));

    TDPtrList<TSunGlassWall>& walls = subjects.GlassWalls;
    // At each moment, every wall adds its reflected region for that light direction at the
    // analysis height. A break or a bad step ends the command without a table.
    const MomentsEnd end = insolar::reflection::RunReflectionMoments(
        p, L"反射区域", [&](int, double, const TADSGePoint3d& d) {
            for (int j = 0; j < walls.Length(); ++j) GetGlassReflectRegion(*walls[j], d, p.height);
        });
    if (end != MomentsEnd::Done) return;
    // Flattening runs once, after every moment and before any object is tested against the walls.
    for (int j = 0; j < walls.Length(); ++j) FlattenReflectRegions(*walls[j]);

    for (int i = 0; i < objects.Length(); ++i) {
        TSunBuildingEx& object = *objects[i];
        std::wstring text;
        // The row is still written when the plan region fails. A user break returns, and the
        // sheet's owner deletes the unfinished table.
        if (object.BuildPlanRegion() != 1 || !object.PlanRegion) text = kNoPlanRegion;
        else if (!reaching_walls(object, walls, text)) return;
        // Row 0 is the header, so object i goes to row i + 1.
        const int r = i + 1;
        (*sheet)(r, 0).SetText(object.Name.str().c_str());
        (*sheet)(r, 1).SetText(text.c_str());
        sheet->GetRow(r)->SetRowHeightStyle(3);
        // The height is recomputed after both cells of the row have their text.
        sheet->CalculateRowHeight(r);
    }
    // Ownership passes to the host only if it accepted the sheet; otherwise the pointer deletes
    // it.
    if (!VskExport::AddToModelSpace(sheet.get(), 1).isNull()) sheet.release();
}
