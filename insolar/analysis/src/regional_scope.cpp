// The regional (Nanjing rule) range commands: the object range of subject buildings, the subject
// range of an object building, and the band that joins two numbers of the drawing.
#include "insolar/analysis/regional_scope.h"

#include "insolar/analysis/regional_range.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/current_space.h"
#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/resbuf_lists.h"

#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbents.h"
#include "platform/host/dbregion.h"
#include "platform/host/dwgview.h"
#include "platform/host/gegeom.h"
#include "platform/host/ssget.h"

#include <cmath>
#include <memory>

namespace insolar::analysis {
namespace {

/// Height above which a range's far edge moves no further (mm), and the band's width (mm).
constexpr double kHeightCapMm = 100000;
constexpr double kBandWidthMm = 200;

// Every length constant in these commands is in millimetres and is multiplied by this factor: 1 in
// a millimetre drawing, 0.001 in a metre drawing, so the 200 mm band becomes 0.2.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// Plan angle of a direction.
double plan_angle(const TADSGePoint3d& v) { return std::atan2(v.y, v.x); }

/// The point a text stands on: its alignment point, or its insertion point when it has none
/// (left-aligned texts keep no alignment point).
AcGePoint3d anchor_of(const AcDbText& text) {
    return text.isDefaultAlignment() ? text.position() : text.alignmentPoint();
}

}  // namespace

// The function-local static is returned by reference, so an assignment through it changes the
// union step for every later call of UniteRangeOutlines; the lambda reports success only on
// Acad::eOk.
UniteFunction& unite_function() {
    static UniteFunction f = [](AcDbRegion& into, AcDbRegion& other) {
        return into.booleanOper(AcDb::kBoolUnite, &other) == Acad::eOk;
    };
    return f;
}

// Null outlines and outlines that give no region are removed from the list. The rest are united
// into the first region. The result is 0 only when a union fails, and 1 otherwise, including when
// nothing was usable.
int UniteRangeOutlines(TDPtrList<QVGePoly2D>& outlines) {
    std::unique_ptr<AcDbRegion> united;
    // The index advances only when the outline is kept, because Remove shifts the next outline
    // into slot i.
    for (int i = 0; i < outlines.Length();) {
        std::unique_ptr<AcDbRegion> region(outlines[i] ? outlines[i]->AsRegion() : nullptr);
        if (!region) {
            outlines.Remove(i);
            continue;
        }
        ++i;
        if (!united) {
            united = std::move(region);
        } else if (!unite_function()(*united, *region)) {
            acutPrintf(L"\n阴影范围并集出错：请自己合并");
            // When a union fails, each outline still in the list is drawn as a polyline on the
            // shadow layer, and the partial union is dropped with its unique_ptr.
            for (int k = 0; k < outlines.Length(); ++k)
                if (outlines[k]) outlines[k]->Make(LAY_SUN_SHADOW);
            return 0;
        }
    }
    // No usable outline: nothing is drawn, yet the call still counts as done.
    if (!united) return 1;
    InitLayer(LAY_SUN_SHADOW, 1);
    united->setLayer(LAY_SUN_SHADOW);
    // Ownership passes to the drawing only once it accepts the region; otherwise the unique_ptr
    // deletes it.
    if (!VskExport::AddToModelSpace(united.get()).isNull()) united.release();
    return 1;
}

}  // namespace insolar::analysis

using namespace insolar::analysis;

// Each selected building or roof becomes a body with a top level, and the range is computed from
// the top minus the dialog's height. A top of 30000 with a height of 1500 gives 28500. The ranges
// are then united into one shadow-layer region.
void TNJClientScope() {
    const double f = unit_factor();
    TPushPrec precision(SunDistPrec * f, SunAngPrec);
    TSunAnaParam param;
    double height = 0;
    {
        // The resource scope covers only the dialog, not the selection that follows.
        TResourceScope resources;
        CNJClientScopeDlg dialog(acedGetAcadFrame());
        if (dialog.DoModal() != IDOK) return;
        int start = 0, end = 0, step = 0, orientation = 0;
        dialog.GetSunParams(param.Longitude, param.Latitude, param.Declination, param.TimeEquation, start, end, step,
                            orientation, height);
        param.StartMinute = start;
        param.EndMinute = end;
        param.Step = step;
    }
    // The morning and evening directions are the plan angles of the sun vectors at the start and
    // end minutes.
    const double morning = plan_angle(param.GetSunVector(param.StartMinute));
    const double evening = plan_angle(param.GetSunVector(param.EndMinute));

    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> sources;
    TSunModelSelector selector(0);
    if (selector.SelectBuildings(buildings, sources, L"\n选择主体:") != RTNORM) return;
    struct Body {
        const QVGePoly2D* outline;
        double top;
    };
    std::vector<Body> bodies;
    // The roofs vector owns the roof outlines, so the bodies' pointers into it stay valid until
    // the ranges are built.
    std::vector<std::unique_ptr<QVGePoly2D>> roofs;
    for (int i = 0; i < buildings.Length(); ++i)
        if (TSunBuilding* b = buildings[i]) bodies.push_back({&b->Outline, b->Elevation + b->Height});
    for (int i = 0; i < sources.Length(); ++i) {
        TShadowSource* s = sources[i];
        if (!s) continue;
        auto roof = std::make_unique<QVGePoly2D>(1);
        if (!s->GetPlanOutline(*roof)) {
            acutPrintf(L"\n警告：不能搜索出选定的屋顶轮廓!");
            continue;
        }
        bodies.push_back({roof.get(), s->GetMaxZ()});
        roofs.push_back(std::move(roof));
    }
    // The minimum and maximum reach are lengths and are scaled; the ratio is not.
    const EndReach reach{SunNJKtWERatio, SunNJKtWEMinScope * f, SunNJKtWEMaxScope * f};
    TDPtrList<QVGePoly2D> ranges;
    for (const Body& b : bodies)
        ranges.Append(new QVGePoly2D(ClientRangeOutline(*b.outline, b.top - height, morning, evening, reach,
                                                        CNJClientScopeDlg::NorthRatio, kHeightCapMm * f)));
    // The return value is ignored: a failed union has already drawn the outlines as polylines.
    UniteRangeOutlines(ranges);
}

void TNJShadowScope() {
    const double f = unit_factor();
    TPushPrec precision(SunDistPrec * f, SunAngPrec);
    TSunAnaParam param;
    {
        TResourceScope resources;
        CNJShadowScopeDlg dialog(acedGetAcadFrame());
        if (dialog.DoModal() != IDOK) return;
        int start = 0, end = 0, step = 0, orientation = 0;
        dialog.GetSunParams(param.Longitude, param.Latitude, param.Declination, param.TimeEquation, start, end, step,
                            orientation);
        param.StartMinute = start;
        param.EndMinute = end;
        param.Step = step;
    }
    // The dialog value times 1000 is in millimetres, and f turns it into drawing units: 24 gives
    // 24000 in a millimetre drawing and 24 in a metre drawing.
    const double high_rise = CNJShadowScopeDlg::MaxHighRise * 1000 * f;
    TSunBuildingEx model(/*owns=*/true);
    TSunModelSelector selector(0);
    if (selector.SelectBuildings(model.Buildings, model.Sources, L"\n选择客体建筑:") != RTNORM) return;
    TDPtrList<QVGePoly2D> outlines;
    // Only the first outline found is used for the range.
    if (!TSunBuildingEx::GetPlanOutlines(model, outlines) || outlines.Length() == 0 || !outlines[0]) {
        acutPrintf(L"\n无法搜索出客体建筑外包轮廓!");
        return;
    }
    const TADSGePoint3d start_light = param.GetSunVector(param.StartMinute);
    const TADSGePoint3d end_light = param.GetSunVector(param.EndMinute);
    // The light vectors are negated to give the plan directions towards the sun, not the
    // directions of the shadows.
    const double to_sun_start = plan_angle(TADSGePoint3d(-start_light.x, -start_light.y, 0));
    const double to_sun_end = plan_angle(TADSGePoint3d(-end_light.x, -end_light.y, 0));
    const EndReach reach{SunNJZtWERatio, SunNJZtWEMinScope * f, SunNJZtWEMaxScope * f};
    const QVGePoly2D range = SubjectRangeOutline(*outlines[0], high_rise, to_sun_start, to_sun_end, reach,
                                                 CNJShadowScopeDlg::SouthRatio, kHeightCapMm * f);
    std::unique_ptr<AcDbRegion> region(range.AsRegion());
    // When the range gives no region, it is drawn as a polyline on the shadow layer instead.
    if (!region) {
        range.Make(LAY_SUN_SHADOW);
        return;
    }
    InitLayer(LAY_SUN_SHADOW, 1);
    region->setLayer(LAY_SUN_SHADOW);
    if (!VskExport::AddToModelSpace(region.get()).isNull()) region.release();
}

// The loop repeats until any prompt is not answered normally. Each pass picks a start text, finds
// a text near a picked end point, and draws a two-vertex band of constant width in the first
// text's colour and layer.
void TDrawPLine() {
    const double width = kBandWidthMm * unit_factor();
    for (;;) {
        ads_name picked{0, 0};
        ads_point at{0, 0, 0};
        if (acedEntSel(L"\n选择起点处数字<退出>: ", picked, at) != RTNORM) return;
        AcDbObjectId id;
        AcDbEntity* ent = nullptr;
        // A failed id lookup or open ends the command rather than asking again.
        if (acdbGetObjectId(id, picked) != Acad::eOk || acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return;
        const AcDbText* first = AcDbText::cast(ent);
        if (!first) {
            ent->close();
            acutPrintf(L"\n请选择数字!");
            continue;
        }
        const AcGePoint3d start = anchor_of(*first);
        const std::int16_t colour = first->colorIndex();
        const AcDbObjectId layer = first->layerId();
        AcDbExtents box;
        const bool has_box = first->getGeomExtents(box) == Acad::eOk;
        // The anchor, colour, layer and extents are copied before the entity is closed, so closing
        // it before the next prompt loses nothing.
        ent->close();
        // The end search box reaches 0.3 of the first text's extents on each side. A text 1000
        // wide and 350 tall gives a box from x−300 to x+300 and from y−105 to y+105 around the
        // picked point. Without extents the box shrinks to the point itself.
        const double dx = has_box ? 0.3 * (box.maxPoint().x - box.minPoint().x) : 0;
        const double dy = has_box ? 0.3 * (box.maxPoint().y - box.minPoint().y) : 0;
        AcGePoint3d end;
        for (;;) {
            const ads_point from{start.x, start.y, start.z};
            ads_point p{0, 0, 0};
            if (acedGetPoint(from, L"\n选择终点处数字<退出>: ", p) != RTNORM) return;
            const ads_point lo{p[0] - dx, p[1] - dy, 0}, hi{p[0] + dx, p[1] + dy, 0};
            TRBList filter;
            filter.Append(RTDXF0, L"TEXT");
            TPickEntSet found;
            AcDbText* text = nullptr;
            // The crossing selection is filtered to TEXT entities, and only the first one found is
            // used.
            if (found.Get(L"C", lo, hi, filter) == RTNORM && found.Length() > 0 &&
                acdbOpenObject(text, found[0].ObjectId(), AcDb::kForRead) == Acad::eOk) {
                end = anchor_of(*text);
                text->close();
                break;
            }
            acutPrintf(L"\n请选择数字!");
        }
        auto* band = new AcDbPolyline(2);
        band->addVertexAt(0, AcGePoint2d(start.x, start.y), 0, width, width);
        band->addVertexAt(1, AcGePoint2d(end.x, end.y), 0, width, width);
        band->setColorIndex(colour);
        band->setLayer(layer);
        // The band is deleted when the drawing does not take it.
        if (VskExport::AddToCurrentSpace(band).isNull()) delete band;
    }
}
