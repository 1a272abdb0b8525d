// Slab buildings from closed polylines and circles: TPoly2Build with one height for the whole
// selection, TConvertBuild with each curve's own thickness and elevation.
#include "insolar/model/building_commands.h"

#include "model_limits.h"
#include "slab_making.h"

#include "insolar/core/pick_first.h"
#include "insolar/core/prompt_real.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_poly.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"

#include <cmath>

namespace {

using namespace insolar::model;

/// Height offered by TPoly2Build when the first selected entity has none: millimetres, shown and
/// used times the drawing's unit scale, kept while the plug-in is loaded.
double g_default_build_height_mm = 24000;

}  // namespace

// Each selected entity becomes or stays a building with the single base and height asked here.
// Slab entities only get new elevation (148), thickness (149) and the building layer. With
// UseExtrudedSlab set, curves stay curves with the new elevation and thickness (39). Otherwise
// each curve is replaced by a new slab and erased once that slab exists.
void TPoly2Build() {
    TPickEntSet set;
    TRBList filter;
    filter.Append(RTDXF0, L"POLYLINE,LWPOLYLINE,CIRCLE,VSK_SLAB");
    if (insolar::core::select_pick_first_or_ask(L"\n选择闭合的pline、圆或建筑轮廓:", set, filter) != RTNORM) return;
    if (insolar::model::model_beyond_coordinate_limit(set)) return;

    const double u = unit_scale();
    double height = 0, base = 0;
    {
        // The offered defaults come from the first picked entity only: codes 148 and 149 for a
        // slab, else the curve's 38 (elevation) and 39 (thickness); both start at 0 before the
        // read.
        TEntitySet first = set[0];
        bool slab = first.Is(L"VSK_SLAB");
        first.GetData(slab ? 148 : 38, base);
        first.GetData(slab ? 149 : 39, height);
    }
    // A height under the snap distance, such as a polyline with thickness 0, falls back to the
    // remembered default: 24000 mm in a metre drawing offers 24000 × 0.001 = 24.
    if (height < VskGeLib::_DIST_SNAP) height = g_default_build_height_mm * u;
    if (PromptRealDefault(L"\n建筑高度", height, RSG_NOZERO | RSG_NONEG) == RTCAN) return;
    if (PromptRealDefault(L"\n建筑底标高", base, 0) == RTCAN) return;
    // Stored back in millimetres so the next run offers the same height in any unit: 24 entered in
    // a metre drawing stores 24000.
    g_default_build_height_mm = height / u;
    // Made before the loop, even when every picked entity is already a slab.
    AcDbObjectId layer = InitLayer(LAY_SUN_BUILD, 1);

    for (int i = 0; i < set.Length(); ++i) {
        TEntitySet entity = set[i];
        if (entity.Is(L"VSK_SLAB")) {
            entity.SetData(148, base);
            entity.SetData(149, height);
            entity.SetData(8, LAY_SUN_BUILD);
            entity.Modify();
            continue;
        }
        if (TSunConfig::UseExtrudedSlab) {
            // A circle has no code 38, so its base goes into the z of its centre (code 10)
            // instead.
            if (entity.Is(L"CIRCLE")) {
                AcGePoint3d center;
                if (entity.GetData(10, center)) {
                    center.z = base;
                    entity.SetData(10, center);
                }
            } else {
                entity.SetData(38, base);
            }
            entity.SetData(39, height);
            entity.SetData(8, LAY_SUN_BUILD);
            entity.Modify();
            continue;
        }
        // The normal starts as +z before code 210 is read; a tilted curve is reported and left as
        // it is.
        AcGePoint3d normal(0, 0, 1);
        entity.GetData(210, normal);
        if (!is_up(AcGeVector3d(normal.x, normal.y, normal.z))) {
            acutPrintf(L"\n发现pline法向无效!");
            continue;
        }
        QVGePoly2D outline(1);
        {
            // The object is opened in its own scope, so it is closed again before the slab is
            // added and the entity erased.
            TAcDbObjectPtr object(entity.Name());
            const auto* curve = AcDbEntity::cast(object.get());
            if (!curve || !curve_outline(curve, outline)) continue;
        }
        orient_for_slab(outline);
        // The curve is erased only when the slab was added, so a failed slab leaves the curve in
        // place.
        if (!add_slab(outline, base, height, layer, /*by_layer_colour=*/false).isNull()) entity.Erase();
    }
}

void TConvertBuild() {
    TPickEntSet set;
    TRBList filter;
    filter.Append(RTDXF0, L"POLYLINE,LWPOLYLINE,CIRCLE");
    const wchar_t* prompts[2] = {L"选择代表平板建筑的闭合多段线或圆:", L""};
    if (set.Get(L":$", prompts, nullptr, filter) != RTNORM) return;
    if (insolar::model::model_beyond_coordinate_limit(set)) return;

    // Slabs below get a null layer id, so add_slab sets the building layer by name; the layer is
    // made here first.
    InitLayer(LAY_SUN_BUILD, 1);
    int converted = 0;
    const int selected = set.Length();
    for (int i = 0; i < selected; ++i) {
        TEntitySet entity = set[i];
        QVGePoly2D outline(1);
        double height = 0, base = 0;
        {
            TAcDbObjectPtr object(entity.Name(), /*write=*/1);
            auto* curve = AcDbEntity::cast(object.get());
            if (!curve) continue;
            // The outline is read straight from the entity, without the circle fallback of
            // curve_outline.
            outline = QVGePoly2D(curve);
            AcRxClass* kind = curve->isA();
            // isA is compared exactly, so any other class reaches the final else and is skipped.
            if (kind == AcDbCircle::desc()) {
                const auto* circle = AcDbCircle::cast(curve);
                height = circle->thickness();
                base = circle->center().z;
            } else if (kind == AcDbPolyline::desc() || kind == AcDb2dPolyline::desc()) {
                AcGeVector3d normal;
                if (const auto* lw = AcDbPolyline::cast(curve)) {
                    height = lw->thickness();
                    base = lw->elevation();
                    normal = lw->normal();
                } else {
                    const auto* pl = AcDb2dPolyline::cast(curve);
                    height = pl->thickness();
                    base = pl->elevation();
                    normal = pl->normal();
                }
                if (!is_up(normal)) {
                    acutPrintf(L"\n滤出法向无效pline!");
                    continue;
                }
            } else {
                continue;
            }
        }
        // A curve without thickness takes its elevation as height and stands on 0. A polyline at
        // elevation 30 with thickness 0 gives a building 30 high from base 0. With both zero it is
        // ignored below.
        if (std::fabs(height) < 1e-6) {
            height = base;
            base = 0;
        }
        if (std::fabs(height) < 1e-6) {
            acutPrintf(L"\n忽略厚度为零实体！");
            continue;
        }
        outline.Compress(true);
        if (outline.IsSelfIntersect()) {
            acutPrintf(L"\n忽略自交的无效pline!");
            continue;
        }
        orient_for_slab(outline);
        outline.SetFlag(1);
        // An outline with fewer than two nodes or no area is skipped silently and counts as
        // failed.
        if (!encloses_area(outline)) continue;
        if (add_slab(outline, base, height, AcDbObjectId(), /*by_layer_colour=*/true).isNull()) continue;
        entity.Erase();
        ++converted;
    }
    // Failed is every selected entity not converted, whatever the reason it was skipped.
    acutPrintf(L"\n成功转换%d个，失败%d个。", converted, selected - converted);
}
