// The multi-point analysis command over the grid engine.
#include "insolar/analysis/point_analysis.h"

#include "insolar/analysis/grid_engine.h"
#include "insolar/analysis/reference_note.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/resource_scope.h"

#include "platform/host/dwgview.h"
#include "platform/mfc/ui/dialog.h"

void TSunMPoint() {
    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> sources;
    TSunModelSelector selector(0);
    if (selector.SelectBuildings(buildings, sources, L"\n选择遮挡物:") != RTNORM) return;

    double longitude = 0, latitude = 0, declination = 0, time_equation = 0, grid_size = 0, height = 0;
    int start = 0, end = 0, step = 0, orientation = 0, rule = 0, detail = 0;
    {
        TResourceScope resources;
        CMultiPointDlg dialog(acedGetAcadFrame());
        if (dialog.DoModal() != IDOK) return;
        dialog.GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation, grid_size,
                            height, rule, detail);
    }

    TSqTable2<float> grid;
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    TPushValue<int> polygon(insolar::analysis::grid_polygon_switch(), 1);
    int columns = 0, rows = 0;
    TADSGePoint3d origin;
    if (!CalcMultiPointSunlight(buildings, sources, rule, grid_size, longitude, latitude, declination, start, end, step,
                                height, /*writeLabels=*/1, /*compact=*/false, /*interval=*/1, columns, rows, origin,
                                grid, layer, /*askWindow=*/true, detail, TADSGePoint3d(0, 0, 0), TADSGePoint3d(0, 0, 0)))
        return;
    const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    insolar::analysis::AddReferenceNote(AcGePoint3d(origin.x, origin.y - 500 * unit, 0), 1, 100);
}
