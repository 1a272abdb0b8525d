// TWallFaceShadow and TWallFaceReflect: a wall's face against a light direction picked as a line.
#include "insolar/reflection/wall_face_rays.h"

#include "insolar/reflection/reflection_frame.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/ge_curve.h"
#include "nexcore/ge_face.h"
#include "nexcore/ge_poly.h"
#include "nexcore/ge_region.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/tdptrlist.h"
#include "nexcore/wall.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

/// The shadows fall on this plane, in millimetres (1 m up in either unit).
constexpr double kShadowElevationMm = 1000;

/// The light direction from a picked line and the walls to test; false when either pick fails.
bool pick_light_and_walls(AcGeVector3d& light, TPickEntSet& walls) {
    TEntitySet picked;
    TRBList line_filter;
    line_filter.Append(0, L"LINE");
    if (SelectEntity(L"\n请选择入射光线:", picked, line_filter) != RTNORM) return false;
    {
        TAcDbObjectPtr obj(picked.ObjectId());
        const AcDbLine* line = !obj ? nullptr : AcDbLine::cast(obj.get());
        if (!line) return false;
        light = line->endPoint() - line->startPoint();
    }
    // A line without length gives no direction.
    if (light.isZeroLength()) return false;
    light.normalize();
    TRBList wall_filter;
    wall_filter.Append(0, L"VSK_WALL");
    return SelectEntities(L"\n请选择墙面:", walls, wall_filter) == RTNORM;
}

/// Calls `use` with the face of each wall of `walls` (its base curve in the wall's own direction,
/// its height), passing over entities that are not walls.
void for_each_wall_face(const TPickEntSet& walls, const std::function<void(const QVGeAFace3D&)>& use) {
    for (int i = 0; i < walls.Length(); ++i) {
        std::unique_ptr<QVGeAFace3D> face;
        {
            TAcDbObjectPtr obj(walls[i].ObjectId());
            const TDbWall* wall = !obj ? nullptr : TDbWall::cast(obj.get());
            if (!wall) continue;
            QVGeCurveSegment base = wall->GetBaseCurve();
            if (wall->GetWallFlag() & TWallData::kReversed) base.Reverse();
            face = std::make_unique<QVGeAFace3D>(base, wall->GetHeight());
        }
        use(*face);
    }
}

}  // namespace

void TWallFaceShadow() {
    AcGeVector3d light;
    TPickEntSet walls;
    if (!pick_light_and_walls(light, walls)) return;
    const double u = insolar::reflection::ReflectionUnitFactor();
    const double elevation = kShadowElevationMm * u;
    // An arc's face casts its shadow in chords of the analysis's division length, as the glass of
    // curtain walls does: the kernel's circle deviation (half a millimetre) taken as a chord length
    // would cut a 1 m arc into thousands of pieces.
    TPushValue<double> chord(VskGeLib::g_nCirDeviation, SunDivPrec * u);
    for_each_wall_face(walls, [&](const QVGeAFace3D& face) {
        TDPtrList<QVGeRegion2D> regions(1);
        if (!face.GetShadow(light, elevation, regions, 0)) {
            acutPrintf(L"\n未找到阴影区域!");
            return;
        }
        for (int r = 0; r < regions.Length(); ++r) {
            TDPtrList<QVGePoly2D>& loops = regions[r]->Loops();
            for (int k = 0; k < loops.Length(); ++k) loops[k]->Make(nullptr, 1);
        }
    });
}

void TWallFaceReflect() {
    AcGeVector3d light;
    TPickEntSet walls;
    if (!pick_light_and_walls(light, walls)) return;
    const double division = SunDivPrec * insolar::reflection::ReflectionUnitFactor();
    for_each_wall_face(walls, [&](const QVGeAFace3D& face) {
        const QVGeCurveSegment& base = face.GetBaseCurve();
        const double top = base.StartPoint().z + face.GetHeight();
        std::vector<TADSGePoint3d> points;
        if (base.Is(QVGeCurveSegment::kLine)) {
            points = {base.StartPoint(), base.EndPoint()};
        } else {
            QVGePoly2D run;
            base.AsPoly2D(run);
            const QVGePoly2D nodes = run.Disperse1(division);
            for (int k = 0; k < nodes.Length(); ++k) points.push_back(nodes[k]);
        }
        for (TADSGePoint3d p : points) {
            p.z = top;
            const TADSGePoint3d from(p.x - light.x, p.y - light.y, p.z - light.z);
            QVGeLine mirrored;
            if (!face.Reflect(QVGeLine(from, p), mirrored)) continue;
            const TADSGePoint3d s = mirrored.StartPoint();
            const AcGeVector3d h = mirrored.Direction();
            // Level light never comes down to the ground: no end to draw it to.
            if (std::fabs(h.z) < VskGeLib::g_angleZero) continue;
            const double t = -s.z / h.z;
            QVGeLine(s, TADSGePoint3d(s.x + h.x * t, s.y + h.y * t, 0)).Make();
        }
    });
}
