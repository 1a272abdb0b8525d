// TPoly2Slab and TSlab2Poly: extruded closed polylines and circles on the building layer become
// slab buildings with their own elevation and thickness, and slab buildings go back to extruded
// polylines. Either way the building keeps its "_INSOLAR" data (name, group, attached window).
#include "insolar/model/building_commands.h"

#include "slab_making.h"

#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_poly.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"

#include <memory>

using namespace insolar::model;

namespace {

/// The base elevation, height and extrusion of an extruded polyline or circle.
struct Extrusion {
    double elevation = 0, thickness = 0;
    AcGeVector3d normal = AcGeVector3d::kZAxis;
};

bool extrusion_of(const AcDbEntity* entity, Extrusion& out) {
    if (const auto* lw = AcDbPolyline::cast(entity)) {
        out = {lw->elevation(), lw->thickness(), lw->normal()};
    } else if (const auto* pl = AcDb2dPolyline::cast(entity)) {
        out = {pl->elevation(), pl->thickness(), pl->normal()};
    } else if (const auto* circle = AcDbCircle::cast(entity)) {
        out = {circle->center().z, circle->thickness(), circle->normal()};
    } else {
        return false;
    }
    return true;
}

}  // namespace

void TPoly2Slab() {
    TRBList filter;
    filter.Append(-4, L"<and")
        .Append(-4, L"<or")
        .Append(-4, L"<and").Append(RTDXF0, L"POLYLINE,LWPOLYLINE").Append(70, 1).Append(-4, L"and>")
        .Append(RTDXF0, L"CIRCLE")
        .Append(-4, L"or>")
        .Append(-4, L">").Append(39, min_building_thickness())
        .Append(8, LAY_SUN_BUILD)
        .Append(-4, L"and>");
    TPickEntSet set;
    if (SelectEntities(L"\n选择闭合pline建筑轮廓:", set, filter) != RTNORM) return;
    // The curves sit on the building layer, but a drawing may lack its table entry.
    const AcDbObjectId layer = InitLayer(LAY_SUN_BUILD, 1);

    for (int i = 0; i < set.Length(); ++i) {
        TEntitySet entity = set[i];
        QVGePoly2D outline(1);
        Extrusion extrusion;
        {
            TAcDbObjectPtr object(entity.Name());
            const auto* curve = AcDbEntity::cast(object.get());
            if (!curve || !extrusion_of(curve, extrusion)) continue;
            if (!is_up(extrusion.normal)) {
                acutPrintf(L"\n发现pline法向无效!");
                continue;
            }
            if (!curve_outline(curve, outline)) continue;
        }
        orient_for_slab(outline);
        if (!add_slab(outline, extrusion.elevation, extrusion.thickness, layer, /*by_layer_colour=*/false, &entity)
                 .isNull())
            entity.Erase();
    }
}

void TSlab2Poly() {
    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SLAB").Append(8, LAY_SUN_BUILD).Append(-4, L">").Append(149, min_building_thickness());
    TPickEntSet set;
    if (SelectEntities(L"\n选择平板建筑轮廓:", set, filter) != RTNORM) return;

    for (int i = 0; i < set.Length(); ++i) {
        TEntitySet entity = set[i];
        QVGePoly2D outline;
        double elevation = 0, thickness = 0;
        AcDbObjectId layer;
        {
            TAcDbObjectPtr object(entity.Name());
            const auto* slab = TDbSlab::cast(object.get());
            if (!slab) continue;
            slab->GetOutline(outline);
            elevation = slab->GetElevation();
            thickness = slab->GetThickness();
            layer = slab->layerId();
        }
        // The polyline goes in first: a slab whose polyline cannot be made stays as it is.
        auto pline = std::make_unique<AcDbPolyline>();
        if (!VskExport2::PolyConvert(outline, pline.get())) continue;
        pline->setDatabaseDefaults();
        pline->setLayer(layer);
        pline->setElevation(elevation);
        pline->setThickness(thickness);
        const AcDbObjectId id = VskExport::AddToModelSpace(pline.get(), /*close=*/1);
        if (id.isNull()) continue;
        pline.release();   // the drawing owns it now
        copy_sun_xdata(entity, id);
        entity.Erase();
    }
}
