// Sun rays from a point, the time of a light direction, and building outlines.
#include "insolar/analysis/ray_range.h"

#include "insolar/analysis/window_rays.h"

#include "insolar/core/light.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/settings_runs.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/sun_xdata.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/ui/analysis_dialogs.h"
#include "insolar/shell/ui/sun_setup.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_face.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/dwgview.h"
#include "platform/host/gegeom.h"
#include "platform/mfc/ui/dialog.h"

#include <cmath>
#include <memory>
#include <vector>

namespace insolar::analysis {

bool RayDirectionMinute(const TSunAnaParam& param, double angle, double& minute) {
    if (!(param.Step > 0)) return false;
    bool has_upper = false, has_lower = false;
    double upper_a = 0, upper_t = 0, lower_a = 0, lower_t = 0;
    const ads_point origin{0, 0, 0};
    for (double t = param.StartMinute; t <= param.EndMinute + 1e-4; t += param.Step) {
        const TADSGePoint3d light = param.GetSunVector(t);
        // Only daylight has a direction: a sun at or below the horizon answers nothing.
        if (!(light.z < 0)) continue;
        const ads_point l{light.x, light.y, 0};
        const double a = acutAngle(origin, l);
        if (a > angle) {
            if (!has_upper || a < upper_a) upper_a = a, upper_t = t, has_upper = true;
        } else if (!has_lower || a > lower_a) {
            lower_a = a, lower_t = t, has_lower = true;
        }
    }
    if (!has_upper || !has_lower) return false;
    minute = lower_t + (upper_t - lower_t) / (upper_a - lower_a) * (angle - lower_a);
    return true;
}

}  // namespace insolar::analysis

namespace {

CString clock_of(double minute) { return CDegree(minute / 60).FormatTime(false); }

/// Attaches the sun-ray pairs of `minute`: its clock, the sun's altitude and azimuth.
void write_sun_ray(AcDbEntity& entity, double minute, double altitude, double azimuth) {
    TDPtrList<TObjInfoUnit> units;
    units.Append(new TObjInfoUnit(L"日照时刻", clock_of(minute).GetString()));
    units.Append(new TObjInfoUnit(L"高度角", insolar::analysis::SunAngleText(altitude).GetString()));
    units.Append(new TObjInfoUnit(L"方位角", insolar::analysis::SunAngleText(azimuth).GetString()));
    WriteObjInfoUnits(entity, units);
}

}  // namespace

void TPosSunRay() {
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    ads_point picked{};
    if (acedGetPoint(nullptr, L"\n选择分析点:", picked) != RTNORM) return;
    TADSGePoint3d P = UcsToWcs(TADSGePoint3d(picked), 0);

    TSunAnaParam param;
    int start = 0, end = 0, step = 0, orientation = 0;
    double height = 0;
    {
        TResourceScope resources;
        // The height field opens at the point's height.
        CDlgSunSetup::AnaHeight = P.z / u;
        CPosLightDlg dialog(acedGetAcadFrame());
        dialog.Caption = L"定点光线";
        if (dialog.DoModal() != IDOK) return;
        dialog.GetSunParams(param.Longitude, param.Latitude, param.Declination, param.TimeEquation, start, end, step,
                            orientation, height);
    }
    // One moment is one ray whatever the interval; several need an interval that moves on.
    if (!COutlineDlg::MultiMoments) {
        end = start;
        step = 1;
    } else if (step <= 0) {
        acutPrintf(L"\n计算间隔须大于0!");
        return;
    }
    P.z = height;
    param.StartMinute = start, param.EndMinute = end, param.Step = step;

    const AcDbObjectId style = InitTextStyle(8);
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    const double ps = DocGetPScale();
    int colour = 6;
    for (double t = start; t <= end + 1e-4; t += step, ++colour) {
        TADSGePoint3d V;
        param.GetToSunVector(V, t);
        // No ray toward a sun at or below the horizon.
        if (!(V.z > 0)) continue;
        auto ray = std::make_unique<AcDbRay>();
        ray->setBasePoint(P);
        ray->setUnitDir(AcGeVector3d(V.x, V.y, V.z));
        const ads_point origin{0, 0, 0}, dir{V.x, V.y, 0};
        auto label = std::make_unique<TDbText>();
        label->SetLocation(P + TADSGePoint3d(V.x * 35 * ps, V.y * 35 * ps, V.z * 35 * ps));
        label->SetRotation(UprightTextAngle(acutAngle(origin, dir)));
        label->SetAlignment(8);
        label->SetStyleId(style);
        label->SetHeight(3.5, 1);
        label->SetText(clock_of(t).GetString());
        for (AcDbEntity* e : {static_cast<AcDbEntity*>(ray.get()), static_cast<AcDbEntity*>(label.get())}) {
            e->setLayer(layer);
            e->setColorIndex(static_cast<std::int16_t>(colour));
        }
        double altitude = 0, azimuth = 0;
        CalcSunPosition(param.Longitude, param.Latitude, param.Declination, t / 60, &altitude, &azimuth, nullptr);
        if (VskExport::AddToModelSpace(ray.get(), /*close=*/0).isNull()) continue;
        AcDbRay* added = ray.release();
        write_sun_ray(*added, t, altitude, azimuth);
        added->close();
        if (!VskExport::AddToModelSpace(label.get(), /*close=*/1).isNull()) label.release();
    }
}

void TRay2Time() {
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TResourceScope resources;
    CDlgSunSetup setup(acedGetAcadFrame());
    TSunAnaParam param;
    auto read = [&] {
        int start = 0, end = 0, step = 0, orientation = 0;
        setup.GetSunParams(param.Longitude, param.Latitude, param.Declination, param.TimeEquation, start, end, step,
                           orientation);
        param.StartMinute = start, param.EndMinute = end, param.Step = step;
    };
    read();
    acutPrintf(L"\n按光线入射方向顺序点取两点!");
    ads_point first{};
    while (true) {
        VskExport::InitGetBegin(0, L"S");
        const int rc = acedGetPoint(nullptr, L"\n第一点或 [设置(S)]<退出>:", first);
        VskExport::InitLocalMsg(0);
        if (rc == RTKWORD) {
            if (setup.DoModal() == IDOK) read();
            continue;
        }
        if (rc != RTNORM) return;
        break;
    }
    ads_point second{};
    if (acedGetPoint(first, L"\n第二点<退出>:", second) != RTNORM) return;
    const TADSGePoint3d a = UcsToWcs(TADSGePoint3d(first), 0), b = UcsToWcs(TADSGePoint3d(second), 0);
    double minute = 0;
    if (insolar::analysis::RayDirectionMinute(param, acutAngle(a, b), minute))
        acutPrintf(L"\n日照时刻: %ls", clock_of(minute).GetString());
    else
        acutPrintf(L"\n未知时刻!");
}

void TBudLine() {
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    InitLayer(LAY_SUN_SHADOW, 1);
    TSunBuildingEx model(/*owns=*/true);
    TSunModelSelector selector(0);
    if (selector.SelectBuildings(model.Buildings, model.Sources, L"\n选择建筑:") != RTNORM) return;
    TDPtrList<QVGePoly2D> outlines;
    if (TSunBuildingEx::GetPlanOutlines(model, outlines) != 1) {
        acutPrintf(L"\n发生错误!");
        return;
    }
    for (int i = 0; i < outlines.Length(); ++i) outlines[i]->Make(LAY_SUN_SHADOW);
}

void TLightCone() {
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    ads_point picked{};
    if (acedGetPoint(nullptr, L"\n选择分析点:", picked) != RTNORM) return;
    TADSGePoint3d P = UcsToWcs(TADSGePoint3d(picked), 0);

    TSunAnaParam param;
    int start = 0, end = 0, step = 0;
    double height = 0;
    if (!RunPointSetupDialog(&param.Longitude, &param.Latitude, &param.Declination, &param.TimeEquation, &start, &end,
                             &step, &height, L"光线圆锥"))
        return;
    if (step < 1) step = 1;
    P.z = height;
    param.StartMinute = start, param.EndMinute = end, param.Step = step;

    // An empty selection leaves every ray clear; an escape ends the command.
    TSunBuildingEx model(/*owns=*/true);
    {
        TSunModelSelector selector(0);
        if (selector.SelectBuildings(model.Buildings, model.Sources, L"\n选择遮挡物<取消>:") == RTCAN) return;
    }
    TDPtrList<QVGePFace3D> faces;
    model.GetObstacleFaces(faces);
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);

    // The radius reaches past every building corner south of the point.
    const double snap = VskGeLib::_DIST_SNAP;
    double radius = 0;
    bool inside = false;
    for (int i = 0; i < model.Buildings.Length(); ++i) {
        TSunBuilding* b = model.Buildings[i];
        if (!b || b->Outline.Length() < 2 || !b->Outline.IsClosed() || !(b->Height > snap)) continue;
        QVGePoly2D outline(b->Outline);
        outline.SetElevation(0);
        const QVGePoly2D& nodes = outline;
        for (int k = 0; k < nodes.Length(); ++k) {
            const TADSGePoint3d& v = nodes[k];
            if (v.y < P.y) radius = std::max(radius, P.Distance(TADSGePoint3d(v.x, v.y, v.z)));
        }
        if (!inside && b->Elevation <= height && height < b->Elevation + b->Height)
            inside = PtInPoly2D(TADSGePoint3d(P.x, P.y, 0), outline) != 0;
    }
    radius = radius < 1e-6 ? 100000 * u : radius + 5000 * u;

    struct Sample {
        double minute;
        TADSGePoint3d tip, nearest, farthest;
        bool blocked;
    };
    std::vector<Sample> samples;
    for (double t = start; t <= end; t += step) {
        TADSGePoint3d V;
        param.GetToSunVector(V, t);
        // A sun at or below the horizon, or straight overhead, gives no ray of the cone.
        const double plan = std::hypot(V.x, V.y);
        if (!(V.z > 0) || !(plan > 1e-12)) continue;
        Sample s{t, P + TADSGePoint3d(V.x * radius / plan, V.y * radius / plan, V.z * radius / plan), {0, 0, 0},
                 {0, 0, 0}, false};
        TLightLine line(V, P);
        s.blocked = line.IntersectFaces(faces, s.nearest, s.farthest);
        if (inside) s.nearest = P;
        samples.push_back(s);
    }

    auto add_line = [&](const TADSGePoint3d& a, const TADSGePoint3d& b, int colour, const Sample& s) {
        auto line = std::make_unique<AcDbLine>(AcGePoint3d(a), AcGePoint3d(b));
        line->setLayer(layer);
        line->setColorIndex(static_cast<std::int16_t>(colour));
        if (VskExport::AddToModelSpace(line.get(), /*close=*/0).isNull()) return;
        AcDbLine* added = line.release();
        double altitude = 0, azimuth = 0;
        CalcSunPosition(param.Longitude, param.Latitude, param.Declination, s.minute / 60, &altitude, &azimuth, nullptr);
        write_sun_ray(*added, s.minute, altitude, azimuth);
        added->close();
    };
    TPickEntSet fan;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const Sample& s = samples[k];
        if (s.blocked) {
            add_line(s.farthest, s.tip, 1, s);
            if (s.nearest.Distance(P) > 1e-6) add_line(P, s.nearest, 1, s);
        } else {
            add_line(P, s.tip, 2, s);
        }
        if (k + 1 == samples.size()) continue;
        const Sample& next = samples[k + 1];
        auto face = std::make_unique<AcDbFace>(P, s.tip, next.tip, false, true, false, false);
        face->setLayer(layer);
        face->setColorIndex(static_cast<std::int16_t>(s.blocked || next.blocked ? 1 : 2));
        fan.IncludeBegin();
        if (!VskExport::AddToModelSpace(face.get(), /*close=*/1).isNull()) face.release();
        fan.IncludeEnd();
    }
    fan.MakeUnnamedGroup();
}
