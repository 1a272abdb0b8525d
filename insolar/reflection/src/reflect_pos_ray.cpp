// TReflectPosRay: the rays of mirrored sunlight that reach one point, moment by moment.
#include "insolar/reflection/reflect_pos_ray.h"

#include "insolar/reflection/glass_type.h"
#include "insolar/reflection/glass_wall.h"
#include "insolar/reflection/light_sets.h"
#include "insolar/reflection/reflection_frame.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/sun_model.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_curve.h"
#include "nexcore/ge_face.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_point.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/driver.h"

#include <cmath>
#include <cstdint>

namespace {

using insolar::reflection::ReflectionParams;

constexpr double kTextDistance = 80;   // paper units from the glass toward the sun
constexpr double kTextHeight = 3.5;    // paper units
constexpr int kTextAlignment = 8;      // bottom centre
constexpr int kTextStyle = 8;

AcGeVector3d vec(const TADSGePoint3d& p) { return {p.x, p.y, p.z}; }

/// One found reflection: the ray toward the sun from `h`, the line from `h` to `p` and the text,
/// one group.
void draw_rays(const TADSGePoint3d& h, const TADSGePoint3d& p, const TADSGePoint3d& light, double minute,
               double luminance, int colour, AcDbObjectId layer, AcDbObjectId style) {
    const double pscale = DocGetPScale();
    TPickEntSet drawn;
    drawn.IncludeBegin();
    auto* ray = new AcDbRay();
    ray->setBasePoint(h);
    ray->setUnitDir(AcGeVector3d(-light.x, -light.y, -light.z).normal());
    auto* line = new AcDbLine(h, p);
    CString text;
    text.Format(L"时间：%s，反射光亮度： %d Cd/m2", static_cast<const wchar_t*>(CDegree(minute / 60).FormatTime(false)),
                static_cast<int>(luminance));
    TADSGePoint3d t = light;
    t *= -kTextDistance * pscale;
    t += h;
    auto* label = new TDbText();
    label->SetLocation(t);
    label->SetRotation(UprightTextAngle(acutAngle(TADSGePoint3d(0, 0, 0), light)));
    label->SetAlignment(kTextAlignment);
    label->SetStyleId(style);
    label->SetHeight(kTextHeight, /*scaled=*/1);
    label->SetText(text);
    for (AcDbEntity* e : {static_cast<AcDbEntity*>(ray), static_cast<AcDbEntity*>(line), static_cast<AcDbEntity*>(label)}) {
        e->setLayer(layer);
        e->setColorIndex(static_cast<std::int16_t>(colour));
        if (VskExport::AddToModelSpace(e).isNull()) delete e;
    }
    drawn.IncludeEnd();
    drawn.MakeUnnamedGroup();
}

}  // namespace

void TReflectPosRay() {
    TSunBuildingEx model(true);
    {
        TSunModelSelector selector(0);
        if (SelectCurtainWallsAndObstacles(selector, model.Buildings, model.Sources, model.GlassWalls,
                                           /*numbered_only=*/false) != RTNORM)
            return;
    }
    const double u = insolar::reflection::ReflectionUnitFactor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);

    // Each face moved off its glass along its normal, so that the glass does not shade its own light.
    TDPtrList<QVGePFace3D> faces(1);
    TDPtrList<TGlassType> types(0);
    GetGlassFacesWithType(model, faces, types);
    for (int k = 0; k < faces.Length(); ++k) {
        AcGeVector3d n = faces[k]->GetNormal();
        if (n.isZeroLength()) continue;
        AcGeMatrix3d shift;
        shift.setToTranslation(n.normal() * (SunWinOffset * u));
        faces[k]->TransformBy(shift);
    }

    ads_point picked;
    if (acedGetPoint(nullptr, L"\n选择分析点:", picked) != RTNORM) return;
    TADSGePoint3d p = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);

    TResourceScope resources;
    // The dialog shows the picked point's elevation as the analysis height.
    CDlgSunSetup::AnaHeight = p.z / u;
    COutlineDlg dialog(AfxGetMainWnd(), COutlineDlg::kTemplate);
    if (!insolar::reflection::RunReflectionDialog(dialog, L"定点光线")) return;
    ReflectionParams params;
    dialog.GetSunParams(params.longitude, params.latitude, params.declination, params.time_equation, params.start,
                        params.end, params.step, params.orientation, params.height);
    p.z = params.height;

    const AcDbObjectId style = InitTextStyle(kTextStyle);
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    bool found = false;
    (void)insolar::reflection::RunReflectionMoments(params, nullptr, [&](int k, double t, const TADSGePoint3d&) {
        TSunLight light(params.longitude, params.latitude, params.declination, params.time_equation, t);
        const TADSGePoint3d l(light.x, light.y, light.z);
        // No ray while the sun is down: its light would travel upward, from below the horizon.
        if (!(l.z < 0)) return;
        for (int f = 0; f < faces.Length(); ++f) {
            const QVGePFace3D& face = *faces[f];
            AcGeVector3d r;
            if (!face.Reflect(vec(l), r)) continue;
            QVGeLine mirrored;
            if (!face.Reflect(QVGeLine(p, TADSGePoint3d(p.x - r.x, p.y - r.y, p.z - r.z)), mirrored)) continue;
            const TADSGePoint3d h = mirrored.StartPoint();
            if (model.IsRayBlocked(h, l, nullptr) != 0) continue;
            // The reflected leg is the segment from the glass to the point: the ray on past the
            // glass would meet the glass's own building, an obstruction of the model.
            if (model.IsSegmentBlocked(p, h, nullptr) != 0) continue;
            found = true;
            const TGlassType* type = types[f];
            const double luminance = type ? type->GetReflectLuminance(face.GetAngle(vec(l))) : 0;
            draw_rays(h, p, l, t, luminance, insolar::reflection::ReflectionMomentColour(k), layer, style);
        }
    });
    if (!found) acutPrintf(L"\n未找到通过分析点的反射光线");
}
