// Sun rays from a point, the time of a light direction, and building outlines.
#include "insolar/analysis/ray_range.h"
#include "outline_moments.h"

#include "insolar/analysis/window_rays.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/settings_runs.h"
#include "insolar/core/shadow_range.h"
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
#include "nexcore/ge_curve.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/dbregion.h"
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

namespace {

constexpr double kPi = 3.14159265358979323846;
/// Angles closer than this are one direction: a side line along an axis takes the corner on the
/// inside of the sweep, and an arc of a whole turn by rounding is no arc.
constexpr double kAngleTol = 1e-9;

TADSGePoint3d flat(const TADSGePoint3d& p) { return TADSGePoint3d(p.x, p.y, 0); }

/// The corner of the box lo..hi farthest out in plan direction `angle`.
TADSGePoint3d box_corner(const TADSGePoint3d& lo, const TADSGePoint3d& hi, double angle) {
    return TADSGePoint3d(std::cos(angle) >= 0 ? hi.x : lo.x, std::sin(angle) >= 0 ? hi.y : lo.y, 0);
}

double plan_angle(const TADSGePoint3d& from, const TADSGePoint3d& to) {
    return NormalizeAngle(std::atan2(to.y - from.y, to.x - from.x));
}

/// Index of the vertex nearest the infinite line through `at` in direction `angle`; the first of
/// equals.
int nearest_vertex(const QVGePoly2D& outline, const TADSGePoint3d& at, double angle) {
    const QVGeLine line(at, angle);
    int best = 0;
    double best_d = flat(outline[0]).Distance(line);
    for (int i = 1; i < outline.Length(); ++i) {
        const double d = flat(outline[i]).Distance(line);
        if (d < best_d) best_d = d, best = i;
    }
    return best;
}

/// The point `radius` from `corner` in direction `angle`, moved square onto the side line through
/// `side` in that direction when that line crosses the circle of `radius` about the corner.
TADSGePoint3d reach_point(const TADSGePoint3d& corner, double angle, double radius, const TADSGePoint3d& side) {
    const ads_point c{corner.x, corner.y, 0};
    ads_point r{};
    acutPolar(c, angle, radius, r);
    TADSGePoint3d p(r[0], r[1], 0);
    const QVGeLine line(side, angle);
    TADSGePoint3d a, b;
    if (line.Intersection(QVGeCircle(corner, radius), a, b) == 2) p = flat(line.NearPoint(p));
    return p;
}

}  // namespace

QVGePoly2D SubjectScopeOutline(const QVGePoly2D& outline, double to_sun_start, double to_sun_end, double radius,
                               double chord) {
    QVGePoly2D o = outline.HasArcSegment() && chord > 0 ? outline.Disperse1(chord) : outline;
    o.SetFlag(1);
    o.Compress();
    TADSGePoint3d lo, hi;
    if (o.Length() < 3 || !o.GetExtend(lo, hi)) return QVGePoly2D(1);
    // The walk along the side away from the sun needs one direction round the building.
    if (o.SignedArea() < 0) o.Reverse();
    lo = flat(lo), hi = flat(hi);
    const double as = NormalizeAngle(to_sun_end), ae = NormalizeAngle(to_sun_start);
    const double span = NormalizeAngle(ae - as);   // counter-clockwise from the end to the start

    // The side lines: at the end direction past the corner to its right, at the start direction
    // past the corner to its left (the upper corners while the sun passes south).
    const int iv = nearest_vertex(o, box_corner(lo, hi, as - kPi / 2), as);
    const int iu = nearest_vertex(o, box_corner(lo, hi, ae + kPi / 2), ae);
    const QVGePoly2D& walk = o;
    const TADSGePoint3d V = flat(walk[iv]), U = flat(walk[iu]);

    // The far edge: about the box corner farthest out in each direction, straight along the box's
    // side where the direction passes an axis.
    struct Reach {
        TADSGePoint3d at, centre;
    };
    std::vector<Reach> reach;
    const TADSGePoint3d first = box_corner(lo, hi, as + kAngleTol);
    reach.push_back({reach_point(first, as, radius, V), first});
    const double quarter = kPi / 2;
    for (int k = 1; k <= 4; ++k) {
        const double axis = (std::floor(as / quarter) + k) * quarter;
        const double off = axis - as;
        if (off >= span - kAngleTol) break;
        if (off <= kAngleTol) continue;
        for (double side : {-kAngleTol, kAngleTol}) {
            const TADSGePoint3d c = box_corner(lo, hi, axis + side);
            reach.push_back({TADSGePoint3d(c.x + radius * std::cos(axis), c.y + radius * std::sin(axis), 0), c});
        }
    }
    const TADSGePoint3d last = box_corner(lo, hi, ae - kAngleTol);
    reach.push_back({reach_point(last, ae, radius, U), last});

    QVGePoly2D range(1);
    range.AppendNode(V);
    for (size_t i = 0; i < reach.size(); ++i) {
        double arc = 0;
        if (i + 1 < reach.size() && reach[i].centre == reach[i + 1].centre) {
            arc = NormalizeAngle(plan_angle(reach[i].centre, reach[i + 1].at) - plan_angle(reach[i].centre, reach[i].at));
            if (arc > 2 * kPi - kAngleTol) arc = 0;
        }
        range.AppendNode(reach[i].at, arc);
    }
    if (iu != iv) {
        // The building's own side from U round to V, with its arcs.
        const int n = o.Length();
        for (int k = iu; k != iv; k = (k + 1) % n) range.AppendNode(flat(walk[k]), o.GetArc(k));
    }
    return range;
}

}  // namespace insolar::analysis

void insolar::analysis::WriteSunRayData(AcDbEntity& entity, double minute, double altitude, double azimuth) {
    TDPtrList<TObjInfoUnit> units;
    units.Append(new TObjInfoUnit(L"日照时刻", CDegree(minute / 60).FormatTime(false).GetString()));
    units.Append(new TObjInfoUnit(L"高度角", insolar::analysis::SunAngleText(altitude).GetString()));
    units.Append(new TObjInfoUnit(L"方位角", insolar::analysis::SunAngleText(azimuth).GetString()));
    WriteObjInfoUnits(entity, units);
}

namespace {
CString clock_of(double minute) { return CDegree(minute / 60).FormatTime(false); }
}  // namespace

void TPosSunRay() {
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TADSGePoint3d P;
    if (!insolar::analysis::PickAnalysisPoint(P)) return;

    TSunAnaParam param;
    int start = 0, end = 0, step = 0, orientation = 0;
    double height = 0;
    {
        // The height field opens at the point's height.
        CPosLightDlg dialog(acedGetAcadFrame());
        dialog.Caption = L"定点光线";
        if (!insolar::analysis::RunOutlineDialog(dialog, P.z, param, start, end, step, orientation, height)) return;
    }
    if (!insolar::analysis::OutlineMoments(start, end, step)) return;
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
        insolar::analysis::WriteSunRayData(*added, t, altitude, azimuth);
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


void TObjScope() {
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TSunAnaParam param;
    double plane = 0;
    {
        TResourceScope resources;
        CClientScopeDlg dialog(acedGetAcadFrame(), CSinglePointDlg::kTemplate);
        dialog.Caption = L"遮挡范围";
        if (dialog.DoModal() != IDOK) return;
        int start = 0, end = 0, step = 0, orientation = 0;
        dialog.GetSunParams(param.Longitude, param.Latitude, param.Declination, param.TimeEquation, start, end, step,
                            orientation, plane);
        param.StartMinute = start, param.EndMinute = end, param.Step = step;
    }
    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> sources;
    {
        TSunModelSelector selector(0);
        if (selector.SelectBuildings(buildings, sources, L"\n选择主体:") != RTNORM) return;
    }
    // Obstructions count as prisms of their plan outline from their lowest to their highest face.
    for (int i = 0; i < sources.Length(); ++i) {
        auto b = std::make_unique<TSunBuilding>();
        if (!sources[i]->GetPlanOutline(b->Outline)) {
            acutPrintf(L"\n警告：不能搜索出选定的屋顶轮廓!");
            continue;
        }
        b->Elevation = sources[i]->GetMinZ();
        b->Height = sources[i]->GetMaxZ() - b->Elevation;
        buildings.Append(b.release());
    }
    TPushValue<unsigned char> limit(g_bLimitObjScope,
                                    (TSunConfig::Flags & TSunConfig::kLimitObjectRange) ? 1 : 0);
    TDPtrList<QVGePoly2D> ranges;
    {
        acedSetStatusBarProgressMeter(L"正在计算客体范围...", 0, buildings.Length());
        for (int i = 0; i < buildings.Length(); ++i) {
            if (acedUsrBrk()) {
                acedRestoreStatusBar();
                return;
            }
            acedSetStatusBarProgressMeterPos(i);
            TSunBuilding& b = *buildings[i];
            const double top = b.Elevation + b.Height;
            // A building that does not rise above the plane casts nothing on it.
            if (!(top - plane > VskGeLib::_DIST_SNAP)) continue;
            b.Elevation = plane;
            b.Height = top - plane;
            b.Outline = b.Outline.Disperse1(SunDivPrec * u);
            b.UpdateExtents();
            auto range = std::make_unique<QVGePoly2D>();
            if (param.GetBuildingShadow(b, plane, *range))
                ranges.Append(range.release());
            else
                acutPrintf(L"\n警告：一建筑的客体范围求解失败!");
        }
        acedRestoreStatusBar();
    }

    // Made when missing, so that the range is never lost for want of its layer.
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    std::unique_ptr<AcDbRegion> united;
    bool failed = false;
    for (int i = 0; i < ranges.Length() && !failed;) {
        ranges[i]->SetElevation(0);
        std::unique_ptr<AcDbRegion> region(ranges[i]->AsRegion());
        if (!region) {
            // A range that makes no region is left out; the others are still united.
            ranges.Remove(i);
            continue;
        }
        if (!united) united = std::move(region);
        else failed = united->booleanOper(AcDb::kBoolUnite, region.get()) != Acad::eOk;
        ++i;
    }
    if (failed) {
        acutPrintf(L"\n阴影范围合并出错：请手工合并! ");
        for (int i = 0; i < ranges.Length(); ++i) ranges[i]->Make(LAY_SUN_SHADOW);
        return;
    }
    if (!united) return;
    united->setLayer(layer);
    if (!VskExport::AddToModelSpace(united.get(), /*close=*/1).isNull()) united.release();
}

void TSubScope() {
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TSunAnaParam param;
    int start = 0, end = 0, step = 0;
    if (!RunSunSetupDialog(&param.Longitude, &param.Latitude, &param.Declination, &param.TimeEquation, &start, &end,
                           &step, L"主体范围"))
        return;
    param.StartMinute = start, param.EndMinute = end, param.Step = step;
    TSunBuildingEx model(/*owns=*/true);
    {
        TSunModelSelector selector(0);
        if (selector.SelectBuildings(model.Buildings, model.Sources, L"\n选择客体建筑:") != RTNORM) return;
    }
    TDPtrList<QVGePoly2D> outlines;
    if (TSunBuildingEx::GetPlanOutlines(model, outlines) != 1) {
        acutPrintf(L"\n无法搜索出客体建筑外包轮廓!");
        return;
    }
    const double radius = MainScopeRadius * u;
    if (radius < VskGeLib::_DIST_SNAP) return;
    TADSGePoint3d J, K;
    param.GetToSunVector(J, start);
    param.GetToSunVector(K, end);
    const ads_point origin{0, 0, 0}, j{J.x, J.y, 0}, k{K.x, K.y, 0};
    const double to_sun_start = acutAngle(origin, j), to_sun_end = acutAngle(origin, k);

    // Made when missing, so that the ranges are never lost for want of their layer.
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    TPickEntSet drawn;
    drawn.IncludeBegin();
    for (int i = 0; i < outlines.Length(); ++i) {
        const QVGePoly2D range =
            insolar::analysis::SubjectScopeOutline(*outlines[i], to_sun_start, to_sun_end, radius, SunDivPrec * u);
        std::unique_ptr<AcDbRegion> region(range.AsRegion());
        if (!region) {
            range.Make(LAY_SUN_SHADOW);
            continue;
        }
        region->setLayer(layer);
        if (!VskExport::AddToModelSpace(region.get(), /*close=*/1).isNull()) region.release();
    }
    drawn.IncludeEnd();
    if (drawn.Length() < 2) return;
    // The answer stays for the next run while the plug-in is loaded.
    static int unite = 1;
    const int answer = VskExport::YesNoQuestion(L"\n是否进行主体范围合并", unite);
    if (answer == RTCAN) return;
    unite = answer;
    if (answer != 1) return;
    ads_name set = {drawn.Name()[0], drawn.Name()[1]};
    acedCommand(RTSTR, L".UNION", RTPICKS, set, RTSTR, L"", 0);
}
