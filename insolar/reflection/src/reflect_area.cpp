// TReflectArea: the regions curtain walls mirror sunlight onto at each moment of a span, one
// coloured, labelled anonymous group per moment on the shadow layer.
#include "insolar/reflection/reflect_area.h"

#include "insolar/reflection/glass_wall.h"
#include "insolar/reflection/reflection_frame.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/sun_xdata.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_point.h"
#include "nexcore/ge_poly.h"
#include "nexcore/ge_region.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/aced.h"
#include "platform/host/dbregion.h"
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/driver.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

using insolar::reflection::MomentsEnd;
using insolar::reflection::ReflectionParams;

constexpr double kLabelHeight = 3500;   // mm; also the label's distance below the lowest edge
constexpr int kLabelAlignment = 11;     // the baseline's middle on the label point
constexpr int kTextStyle = 8;           // the kernel's standard text style

/// Where the label of a moment goes: below the lowest edge of its regions as seen turned by the
/// sun's azimuth. False when the regions have no vertex.
bool label_point(TDPtrList<QVGeRegion2D>& regions, double azimuth, double below, TADSGePoint3d& at) {
    double turn[16];
    TADSGePoint3d(0, 0, 0).GetRotationMatrix(azimuth, turn);
    const double snap = VskGeLib::_DIST_SNAP;
    double y_min = 0, x_sum = 0;
    int n = 0;
    for (int i = 0; i < regions.Length(); ++i) {
        QVGeRegion2D* region = regions[i];
        if (!region) continue;
        for (int o = 0; o < region->GetOutlineNum(); ++o) {
            const QVGePoly2D* outline = region->GetOutline(o);
            if (!outline) continue;
            for (int v = 0; v < outline->Length(); ++v) {
                const TADSGePoint3d q = (*outline)[v].TransformAs(turn);
                if (n == 0) {
                    y_min = q.y, x_sum = q.x, n = 1;
                } else if (std::fabs(q.y - y_min) < snap) {
                    x_sum += q.x, ++n;
                } else if (q.y < y_min) {
                    y_min = q.y, x_sum = q.x, n = 1;
                }
            }
        }
    }
    if (n == 0) return false;
    double back[16];
    if (!VskExport::ReverseMatrix3D(turn, back)) return false;
    at = TADSGePoint3d(x_sum / n, y_min - below, 0).TransformAs(back);
    return true;
}

/// Draws one moment: its regions, each with the moment's time, and its label.
void draw_moment(TDPtrList<QVGeRegion2D>& regions, int colour, double minute, double azimuth, double u,
                 AcDbObjectId layer, AcDbObjectId style) {
    const CString time = CDegree(minute / 60).FormatTime(false);
    int added = 0;
    for (int i = 0; i < regions.Length(); ++i) {
        AcDbRegion* region = regions[i] ? regions[i]->AsRegion() : nullptr;
        if (!region) continue;
        region->setColorIndex(static_cast<std::int16_t>(colour), /*doSubents=*/true);
        region->setLayer(layer, /*doSubents=*/true);
        if (VskExport::AddToModelSpace(region, /*close=*/0).isNull()) {
            delete region;
            continue;
        }
        TDPtrList<TObjInfoUnit> units;
        units.Append(new TObjInfoUnit(L"日照时刻", time));
        WriteObjInfoUnits(*region, units);
        region->close();
        ++added;
    }
    // A moment whose regions gave nothing to draw gets no label either.
    if (added == 0) return;
    TADSGePoint3d at;
    if (!label_point(regions, azimuth, kLabelHeight * u, at)) return;
    auto* label = new TDbText();
    label->SetLocation(at);
    label->SetStyleId(style);
    label->setLayer(layer);
    label->setColorIndex(static_cast<std::int16_t>(colour));
    label->SetHeight(kLabelHeight * u, /*scaled=*/0);
    label->SetAlignment(kLabelAlignment);
    label->SetRotation((std::numbers::pi / 2 - azimuth) - std::numbers::pi / 2);
    label->SetText(time);
    if (VskExport::AddToModelSpace(label).isNull()) delete label;
}

}  // namespace

void TReflectArea() {
    TSunBuildingEx model(true);
    {
        TSunModelSelector selector(0);
        if (SelectCurtainWallsAndObstacles(selector, model.Buildings, model.Sources, model.GlassWalls,
                                           /*numbered_only=*/false) != RTNORM)
            return;
    }
    TResourceScope resources;
    COutlineDlg dialog(AfxGetMainWnd(), COutlineDlg::kTemplate);
    if (!insolar::reflection::RunReflectionDialog(dialog, L"反射范围")) return;
    ReflectionParams p;
    dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step,
                        p.orientation, p.height);

    const double u = insolar::reflection::ReflectionUnitFactor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    const AcDbObjectId style = InitTextStyle(kTextStyle);
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    // A break leaves the moments drawn so far: each is complete with its group.
    (void)insolar::reflection::RunReflectionMoments(p, L"反射区域", [&](int k, double t, const TADSGePoint3d& d) {
        TDPtrList<QVGeRegion2D> regions(1);
        GetReflectRegions(model, d, p.height, regions);
        if (regions.Length() == 0) return;
        double altitude = 0, azimuth = 0;
        CalcSunPosition(p.longitude, p.latitude, p.declination, t / 60, &altitude, &azimuth, nullptr);
        TPickEntSet drawn;
        drawn.IncludeBegin();
        draw_moment(regions, insolar::reflection::ReflectionMomentColour(k), t, azimuth, u, layer, style);
        drawn.IncludeEnd();
        drawn.MakeUnnamedGroup();
    });
}
