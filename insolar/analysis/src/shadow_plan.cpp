// The shadow outlines at given moments: per moment every body's shadow on the plane, united into
// one host region less the sections of the buildings the plane cuts, or, when the union fails,
// the outer outlines of all shadows as polylines; a clock label one text height beyond the far
// tip of the shadow, across the light; everything of one moment in one unnamed group.
#include "insolar/analysis/shadow_plan.h"
#include "outline_moments.h"

#include "insolar/core/extrude_shadow.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/sun_xdata.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_poly.h"
#include "nexcore/ge_region.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/dbregion.h"
#include "platform/host/dwgview.h"
#include "platform/mfc/ui/dialog.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

/// Ends the progress meter on every way out.
struct StatusBar {
    StatusBar(const wchar_t* label, int high) { acedSetStatusBarProgressMeter(label, 0, high); }
    ~StatusBar() { acedRestoreStatusBar(); }
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;
};

/// A building that reaches the plane: its outline (elevation 0), base and height.
struct Prism {
    QVGePoly2D outline;
    double base = 0, height = 0;
};

/// A copy of a host region (null when the host cannot copy it).
std::unique_ptr<AcDbRegion> copy_of(const AcDbRegion& region) {
    return std::unique_ptr<AcDbRegion>(dynamic_cast<AcDbRegion*>(region.clone()));
}

/// The sections of the buildings the plane cuts, united; null (with the warning printed) when an
/// outline gives no region or the union fails, and null silently when the plane cuts none.
std::unique_ptr<AcDbRegion> section_union(const std::vector<Prism>& prisms, double plane, bool& usable) {
    const double snap = VskGeLib::_DIST_SNAP;
    std::vector<std::unique_ptr<AcDbRegion>> regions;
    usable = true;
    for (const Prism& p : prisms) {
        if (!(p.base - snap < plane && plane < p.base + p.height)) continue;
        std::unique_ptr<AcDbRegion> region(p.outline.AsRegion());
        if (!region) {
            acutPrintf(L"\n 警告：建筑轮廓有错误，不能转化为Region!");
            usable = false;
            return nullptr;
        }
        regions.push_back(std::move(region));
    }
    std::unique_ptr<AcDbRegion> united;
    for (const auto& region : regions) {
        std::unique_ptr<AcDbRegion> clone = copy_of(*region);
        if (!clone) {
            usable = false;
            break;
        }
        if (!united) {
            united = std::move(clone);
            continue;
        }
        if (united->booleanOper(AcDb::kBoolUnite, clone.get()) != Acad::eOk) {
            usable = false;
            break;
        }
    }
    if (!usable) {
        acutPrintf(L"\n 警告：建筑轮廓有错误，不能合并为一个Region!");
        return nullptr;
    }
    return united;
}

/// Attaches "日照时刻" with `clock`; the entity is in the drawing and open.
void write_moment(AcDbEntity& entity, const wchar_t* clock) {
    TDPtrList<TObjInfoUnit> units;
    units.Append(new TObjInfoUnit(L"日照时刻", clock));
    WriteObjInfoUnits(entity, units);
}

/// Adds a shadow entity of step colour `colour` with the moment's data; deletes it when the
/// drawing does not take it.
void add_shadow(AcDbEntity* entity, AcDbObjectId layer, int colour, const wchar_t* clock) {
    entity->setLayer(layer);
    entity->setColorIndex(static_cast<std::int16_t>(colour));
    if (VskExport::AddToModelSpace(entity, /*close=*/0).isNull()) {
        delete entity;
        return;
    }
    write_moment(*entity, clock);
    entity->close();
}

/// The label's point: one text height beyond the far tip of the outlines seen along the light
/// (azimuth `azimuth`), at the middle of the vertices that make the tip.
TADSGePoint3d label_point(TDPtrList<QVGePoly2D>& outlines, double azimuth, double gap) {
    double turn[16], back[16];
    TADSGePoint3d(0, 0, 0).GetRotationMatrix(azimuth, turn);
    std::vector<TADSGePoint3d> turned;
    for (int i = 0; i < outlines.Length(); ++i) {
        const QVGePoly2D& outline = *outlines[i];
        for (int k = 0; k < outline.Length(); ++k) {
            const TADSGePoint3d& node = outline[k];
            turned.push_back(TADSGePoint3d(node.x, node.y, 0).TransformAs(turn));
        }
    }
    double top = -HUGE_VAL;
    for (const TADSGePoint3d& p : turned) top = std::max(top, p.y);
    double sum = 0;
    int n = 0;
    for (const TADSGePoint3d& p : turned)
        if (p.y >= top - VskGeLib::_DIST_SNAP) sum += p.x, ++n;
    TADSGePoint3d at(sum / n, top + gap, 0);
    if (!VskExport::ReverseMatrix3D(turn, back)) return at;
    return at.TransformAs(back);
}

}  // namespace

void TShadow2d() {
    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> sources;
    TSunModelSelector selector(0);
    if (selector.SelectBuildings(buildings, sources, L"\n选择遮挡物:") != RTNORM) return;

    double longitude = 0, latitude = 0, declination = 0, time_equation = 0, plane = 0;
    int start = 0, end = 0, step = 0, orientation = 0;
    {
        TResourceScope resources;
        COutlineDlg dialog(acedGetAcadFrame());
        if (dialog.DoModal() != IDOK) return;
        dialog.GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation, plane);
    }
    if (!insolar::analysis::OutlineMoments(start, end, step)) return;

    const double snap = VskGeLib::_DIST_SNAP;
    std::vector<Prism> prisms;
    for (int i = 0; i < buildings.Length(); ++i) {
        TSunBuilding* b = buildings[i];
        if (!b || b->Outline.Length() < 2 || !b->Outline.IsClosed() || !(b->Height > snap)) continue;
        if (b->Elevation + b->Height < plane + snap) continue;
        Prism p;
        p.outline = b->Outline;
        p.outline.SetElevation(0);
        p.base = b->Elevation;
        p.height = b->Height;
        prisms.push_back(std::move(p));
    }
    bool sections_usable = true;
    const std::unique_ptr<AcDbRegion> sections = section_union(prisms, plane, sections_usable);

    const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * unit, SunAngPrec);
    TPushValue<int> fast(VskGeLib::g_bFastCalMode, 1);
    const AcDbObjectId style = InitTextStyle(8);
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    const double text_height = 700 * 5 * unit;

    StatusBar meter(L"阴影轮廓", end - start);
    for (int t = start, k = 0; t <= end; t += step, ++k) {
        if (acedUsrBrk()) return;
        acedSetStatusBarProgressMeterPos(t - start);
        double altitude = 0, azimuth = 0;
        CalcSunPosition(longitude, latitude, declination, t / 60.0, &altitude, &azimuth, nullptr);
        // With the sun at or below the horizon nothing casts: the step writes nothing.
        if (!(altitude > 0)) continue;
        const TADSGePoint3d light = SunLightVector(altitude, azimuth);
        const double v[3] = {light.x, light.y, light.z};

        TDPtrList<QVGePoly2D> shadows;
        for (const Prism& p : prisms) {
            auto shadow = std::make_unique<QVGePoly2D>();
            if (GetOutlineShadow(*shadow, p.outline, p.base, p.height, v, plane)) shadows.Append(shadow.release());
        }
        for (int i = 0; i < sources.Length(); ++i) {
            auto shadow = std::make_unique<QVGePoly2D>();
            if (sources[i] && sources[i]->GetShadow(*shadow, light, plane)) shadows.Append(shadow.release());
        }
        if (shadows.Length() == 0) continue;

        // The union of the shadows; the first failed union gives it up for this step.
        std::unique_ptr<AcDbRegion> united;
        bool union_usable = true;
        for (int i = 0; i < shadows.Length() && union_usable; ++i) {
            std::unique_ptr<AcDbRegion> region(shadows[i]->AsRegion());
            if (!region) continue;
            if (!united) {
                united = std::move(region);
                continue;
            }
            union_usable = united->booleanOper(AcDb::kBoolUnite, region.get()) == Acad::eOk;
        }

        // The outer outlines of all shadows: the polylines of a failed union, and the label's tip.
        TDPtrList<QVGeCurveSegment> curves;
        for (int i = 0; i < shadows.Length(); ++i) VskExport2::ExplodePoly2D(*shadows[i], curves);
        TdRemoveDupCurves(curves);
        VskExport2::IntersectCurves(curves, snap);
        TDPtrList<QVGePoly2D> merged;
        VskExport2::SearchOutRegions(curves, merged);

        const CString clock = CDegree(t / 60.0).FormatTime(false);
        const int colour = k + 1;
        TPickEntSet collected;
        collected.IncludeBegin();
        if (union_usable && united) {
            AcDbRegion* written = united.get();
            std::unique_ptr<AcDbRegion> difference;
            if (sections_usable && sections) {
                difference = copy_of(*united);
                std::unique_ptr<AcDbRegion> cut = copy_of(*sections);
                if (difference && cut && difference->booleanOper(AcDb::kBoolSubtract, cut.get()) == Acad::eOk)
                    written = difference.get();
            }
            std::unique_ptr<AcDbRegion>& owner = written == united.get() ? united : difference;
            add_shadow(owner.release(), layer, colour, clock.GetString());
        } else {
            for (int i = 0; i < merged.Length(); ++i) {
                auto pline = std::make_unique<AcDbPolyline>();
                if (!VskExport2::PolyConvert(*merged[i], pline.get())) continue;
                add_shadow(pline.release(), layer, colour, clock.GetString());
            }
        }
        bool any_node = false;
        for (int i = 0; i < merged.Length(); ++i) any_node = any_node || merged[i]->Length() > 0;
        if (any_node) {
            auto label = std::make_unique<TDbText>();
            label->SetLocation(label_point(merged, azimuth, text_height));
            label->SetStyleId(style);
            label->SetHeight(text_height, 0);
            label->SetAlignment(11);
            label->SetRotation(-azimuth);
            label->SetText(clock.GetString());
            label->setLayer(layer);
            label->setColorIndex(static_cast<std::int16_t>(colour));
            if (!VskExport::AddToModelSpace(label.get(), /*close=*/1).isNull()) label.release();
        }
        collected.IncludeEnd();
        collected.MakeUnnamedGroup();
    }
}
