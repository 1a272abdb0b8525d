// The building side picked for window placement and the window blocks laid along it.
#include "window_side_internal.h"

#include "insolar/analysis/window_insert.h"
#include "insolar/core/sun_blocks.h"
#include "insolar/core/sun_building.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_poly.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"

#include "platform/host/aced.h"

#include <cmath>
#include <numbers>

namespace insolar::analysis {

namespace {
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }
}  // namespace

// The keywords are armed only when given. The pick accepts slabs, polylines or circles within 100
// mm (scaled) of the cursor. An outline that is open, has fewer than two vertices or has no height
// is rejected. Elevation, height and the picked point are written into out before the side test,
// so on NoSide they already hold values while side does not.
SidePick pick_building_side(const wchar_t* prompt, BuildingSide& out, const wchar_t* keywords) {
    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SLAB,LWPOLYLINE,POLYLINE,CIRCLE");
    AcGePoint3d picked_ucs;
    if (keywords) VskExport::InitGetBegin(0, keywords);
    const int rc = out.entity.FilterSelect1(100 * unit_factor(), prompt, filter, &picked_ucs);
    if (rc == RTCAN) return SidePick::Cancelled;
    if (rc == RTKWORD) return SidePick::Keyword;
    if (rc != RTNORM) return SidePick::Ended;

    TSunBuilding building;
    building.InitFromEntity(out.entity, 0);
    const QVGePoly2D& outline = building.Outline;
    if (outline.Length() < 2 || !outline.IsClosed() || building.Height <= VskGeLib::_DIST_SNAP) {
        acutPrintf(L"\n选择无效!");
        return SidePick::Invalid;
    }
    out.elevation = building.Elevation;
    out.height = building.Height;
    out.picked = UcsToWcs(picked_ucs, 0);
    out.picked.z = 0;
    // The hit is 1-based and a miss gives 0 or less, hence Nth(hit - 1).
    const int hit = outline.HitTestOnCurve(out.picked, VskGeLib::_DIST_SNAP);
    QVGeCurveSegment segment;
    if (hit <= 0 || outline.Nth(hit - 1, segment) != RTNORM) return SidePick::NoSide;
    out.side = QVGeDirectionCurve(segment);
    return SidePick::Found;
}

// Rotation is the side's direction at middle, turned 180° when against_run is set. The corner lies
// half the width back from that point along the rotation, at z 0. For example, on a straight side
// along +x whose chord equals the length, middle 3000 and length 1200 give the point (3000, 0) and
// the corner (2400, 0).
SideWindow window_on_side(const QVGeDirectionCurve& side, double middle, double length, bool against_run) {
    SideWindow w;
    w.width = side.GetChordLength(length);
    TADSGePoint3d at = side.Polar(middle, w.rotation);
    if (against_run) w.rotation = NormalizeAngle(w.rotation + std::numbers::pi);
    w.corner = TADSGePoint3d(at.x - w.width / 2 * std::cos(w.rotation), at.y - w.width / 2 * std::sin(w.rotation), 0);
    return w;
}

// Inserts repeat_count blocks, each floor_height above the last, with floor numbers counting up
// and the same window number. For example, sill 900, floor height 3000 and repeat 3 give z values
// of 900, 3900 and 6900. The corner's z is ignored. Inserts stop at the first failure, and those
// already made stay in the drawing.
bool insert_window_stack(const TADSGePoint3d& corner, double rotation, double width, const TWinInsertValues& v,
                         const resbuf* xdata) {
    for (int i = 0; i < v.repeat_count; ++i) {
        TADSGePoint3d at(corner.x, corner.y, v.sill + i * v.floor_height);
        if (InsertSunWindowBlock(at, rotation, TADSGePoint3d(width, 0, v.height), v.floor_no + i, v.window_no) != RTNORM)
            return false;
        TEntitySet insert;
        if (insert.GetLast() == RTNORM) MoveWindowAttribsToTextLayer(insert, const_cast<resbuf*>(xdata));
    }
    return true;
}

}  // namespace insolar::analysis
