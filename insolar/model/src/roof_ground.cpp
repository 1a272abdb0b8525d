// TMakeRoof and TMakeGround: imported 3D models join the analysis model by layer, as roofs (taken
// as obstructions) or as ground (read by the surface analysis); their geometry stays as it is.
#include "insolar/model/building_commands.h"

#include "slab_making.h"

#include "insolar/core/pick_first.h"

#include "nexcore/drawing.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbmain.h"

namespace {

constexpr int kClosedFlag = 1;      // polyline flag: closed
constexpr int kPolyfaceFlag = 64;   // polyline flag: polyface mesh

/// Puts every entity of `set` that opens for write on `layer` (sub-entities included); the others
/// stay as they are.
void move_to_layer(TPickEntSet& set, AcDbObjectId layer) {
    for (int i = 0; i < set.Length(); ++i) {
        TAcDbObjectPtr object(set[i].ObjectId(), /*write=*/1);
        if (auto* entity = AcDbEntity::cast(object.get())) entity->setLayer(layer, /*doSubents=*/true, /*allowHiddenLayer=*/false);
    }
}

}  // namespace

void TMakeRoof() {
    const double t = insolar::model::min_building_thickness();
    TRBList filter;
    filter.Append(-4, L"<OR")
        .Append(RTDXF0, L"VSK_SLAB")
        .Append(-4, L"<AND").Append(RTDXF0, L"POLYLINE,LWPOLYLINE").Append(70, kClosedFlag).Append(-4, L">").Append(39, t)
        .Append(-4, L"AND>")
        .Append(-4, L"<AND").Append(RTDXF0, L"CIRCLE").Append(-4, L">").Append(39, t).Append(-4, L"AND>")
        .Append(RTDXF0, L"VSK_BALCONY")
        .Append(RTDXF0, L"VSK_SLOPEROOF,VSK_MOUNTROOF,VSK_CUSPROOF,VSK_DUALROOF,VSK_LANDFORM,3DSOLID")
        .Append(-4, L"<AND").Append(RTDXF0, L"POLYLINE").Append(70, kPolyfaceFlag).Append(-4, L"AND>")
        .Append(-4, L"OR>");
    TPickEntSet set;
    if (insolar::core::select_pick_first_or_ask(L"\n请选择作为建筑的三维模型:", set, filter) != RTNORM) return;
    // The layer is made only once there is something to put on it.
    const AcDbObjectId layer = InitLayer(LAY_ROOF, 1);
    if (!layer.isNull()) move_to_layer(set, layer);
}

void TMakeGround() {
    TRBList filter;
    filter.Append(-4, L"<OR")
        .Append(RTDXF0, L"3DSOLID,VSK_LANDFORM")
        .Append(-4, L"<AND").Append(RTDXF0, L"POLYLINE").Append(70, kPolyfaceFlag).Append(-4, L"AND>")
        .Append(-4, L"OR>");
    TPickEntSet set;
    if (insolar::core::select_pick_first_or_ask(L"\n请选择将作为地面的三维模型(包括3DSOLID、多面网格等):", set, filter) != RTNORM)
        return;
    const AcDbObjectId layer = InitLayer(LAY_GROUND, 1);
    if (!layer.isNull()) move_to_layer(set, layer);
}
