// TReflectScope and TReflectScope2: the affected range of curtain-wall reflections over a span,
// on the shadow layer as host regions.
#include "insolar/reflection/reflect_scope.h"

#include "insolar/reflection/glass_wall.h"
#include "insolar/reflection/reflection_frame.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/sun_model.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/aced.h"
#include "platform/host/dbregion.h"
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/driver.h"

namespace {

constexpr UINT kDialogTemplate = 1080;

using insolar::reflection::MomentsEnd;
using insolar::reflection::ReflectionParams;

/// Selects the model and runs the dialog; false when the user leaves at either.
bool select_and_ask(TSunBuildingEx& model, CClientScopeDlg& dialog, const wchar_t* caption, ReflectionParams& p) {
    {
        TSunModelSelector selector(0);
        if (SelectCurtainWallsAndObstacles(selector, model.Buildings, model.Sources, model.GlassWalls,
                                           /*numbered_only=*/false) != RTNORM)
            return false;
    }
    if (!insolar::reflection::RunReflectionDialog(dialog, caption)) return false;
    dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step,
                        p.orientation, p.height);
    return true;
}

/// Adds every region of `regions` to model space on `layer` as a host region (those that give
/// none are skipped). The number added.
int draw_regions(TDPtrList<QVGeRegion2D>& regions, AcDbObjectId layer) {
    int added = 0;
    for (int i = 0; i < regions.Length(); ++i) {
        AcDbRegion* region = regions[i]->AsRegion();
        if (!region) continue;
        region->setLayer(layer);
        if (VskExport::AddToModelSpace(region, 1).isNull()) {
            delete region;
            continue;
        }
        ++added;
    }
    return added;
}

}  // namespace

void TReflectScope() {
    TSunBuildingEx model(true);
    TResourceScope resources;
    CClientScopeDlg dialog(AfxGetMainWnd(), kDialogTemplate);
    ReflectionParams p;
    if (!select_and_ask(model, dialog, L"影响范围", p)) return;

    const double u = insolar::reflection::ReflectionUnitFactor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    TDPtrList<QVGeRegion2D> regions(1);
    const MomentsEnd end = insolar::reflection::RunReflectionMoments(
        p, L"反射区域", [&](int, double, const TADSGePoint3d& d) { GetReflectRegions(model, d, p.height, regions); });
    if (end != MomentsEnd::Done) return;

    TPickEntSet drawn;
    drawn.IncludeBegin();
    const int added = draw_regions(regions, layer);
    drawn.IncludeEnd();
    // Nothing to unite: the host would be asked to unite an empty selection.
    if (added == 0) return;
    acedSetStatusBarProgressMeter(L"正在进行区域合并，请稍候.....", 0, 10);
    acedSetStatusBarProgressMeterPos(9);
    ads_name set = {drawn.Name()[0], drawn.Name()[1]};
    acedCommand(RTSTR, L".UNION", RTPICKS, set, RTSTR, L"", 0);
    acedRestoreStatusBar();
}

void TReflectScope2() {
    TSunBuildingEx model(true);
    TResourceScope resources;
    CClientScopeDlg dialog(AfxGetMainWnd(), kDialogTemplate);
    ReflectionParams p;
    // The caption stays the template's ("遮挡范围").
    if (!select_and_ask(model, dialog, nullptr, p)) return;

    const double u = insolar::reflection::ReflectionUnitFactor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TDPtrList<TADSGePoint3d> directions(1);
    if (insolar::reflection::RunReflectionMoments(p, nullptr, [&](int, double, const TADSGePoint3d& d) {
            directions.Append(new TADSGePoint3d(d));
        }) != MomentsEnd::Done)
        return;
    TDPtrList<QVGeRegion2D> regions(1);
    GetReflectRegionsOnPath(model, directions, p.height, regions);
    draw_regions(regions, InitLayer(LAY_SUN_SHADOW, 1));
}
