// Light sets: reflection regions of an instant, the point test with its box pre-test, and the
// mirrored light that reaches a point past the model's obstructions.
#include "insolar/reflection/light_sets.h"

#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/reflection/glass_type.h"
#include "insolar/reflection/glass_wall.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"

#include <new>

long g_nReflectLegTests = 0;

namespace {

/// Division of curtain-wall arcs for the window reflection, in millimetres.
constexpr double kWindowDivision = 30;

double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

AcGeVector3d vec(const TADSGePoint3d& p) { return {p.x, p.y, p.z}; }

bool sun_is_up(const TADSGePoint3d& direction) { return direction.z < 0; }

/// Whether the light mirrored by `face` reaches `point` with both legs free: the face moved off
/// its plane by `offset` along its normal (so that it does not shade its own light), the point G
/// of the face that sends light toward the point, the ray from G toward the sun and the segment
/// from the point to G. The segment, not the ray on past G: that would meet the glass's own
/// building behind it, which the model holds as an obstruction.
bool legs_free(const QVGePFace3D& face, const TADSGePoint3d& direction, double offset, TSunBuildingEx& model,
               const TADSGePoint3d& point) {
    ++g_nReflectLegTests;
    AcGeVector3d n = face.GetNormal();
    if (n.isZeroLength()) return false;
    n = n / n.length();
    QVGePFace3D moved(face);
    AcGeMatrix3d shift;
    shift.setToTranslation(n * offset);
    moved.TransformBy(shift);
    AcGeVector3d r;
    if (!moved.Reflect(vec(direction), r)) return false;
    const QVGeLine back(point, TADSGePoint3d(point.x - r.x, point.y - r.y, point.z - r.z));
    QVGeLine mirrored;
    if (!moved.Reflect(back, mirrored)) return false;
    const TADSGePoint3d g = mirrored.StartPoint();
    if (model.IsRayBlocked(g, direction, nullptr) != 0) return false;
    return model.IsSegmentBlocked(point, g, nullptr) == 0;
}

}  // namespace

TLights::~TLights() {
    BoxMax.Reset();
    BoxMin.Reset();
    Regions.Reset();
}

bool TLights::IsSegmentClear(const TADSGePoint3d&) const { return true; }

void TLights::ReflectOnFaces(TDPtrList<QVGePFace3D>&, int) { m_children.Reset(); }

void TLights::ComputeReflectRegions(TSunBuildingEx& model, double height) {
    if (sun_is_up(*this)) GetReflectRegions(model, *this, height, Regions);
    BoxMin.Reset();
    BoxMax.Reset();
    for (int i = 0; i < Regions.Length(); ++i) {
        QVGeRegion2D* region = Regions[i];
        TADSGePoint3d lo, hi;
        bool any = false;
        for (int k = 0; k < region->GetOutlineNum(); ++k) {
            TADSGePoint3d a, b;
            if (!region->GetOutline(k)->GetExtend(a, b)) continue;
            lo = any ? MinPoint(lo, a) : a;
            hi = any ? MaxPoint(hi, b) : b;
            any = true;
        }
        // A region without an outline holds no point: an empty box (min above max) says so.
        if (!any) {
            lo = TADSGePoint3d(1, 1, 0);
            hi = TADSGePoint3d(-1, -1, 0);
        }
        BoxMin.Append(new TADSGePoint3d(lo));
        BoxMax.Append(new TADSGePoint3d(hi));
    }
}

int PointInRegion2D(QVGeRegion2D& region, const TADSGePoint3d& point) {
    const TADSGePoint3d flat(point.x, point.y, 0);
    auto test = [&](const QVGePoly2D& loop) {
        QVGePoly2D copy = loop;
        copy.SetElevation(0);
        return PtInPoly2D(flat, copy);
    };
    // Outer outlines, then holes: on any outline counts, inside counts where the point lies in
    // more outer outlines than holes (one outer outline in every region the kernel unites).
    int inside = 0;
    for (int k = 0; k < region.GetOutlineNum(); ++k) {
        const int r = test(*region.GetOutline(k));
        if (r == 5) return 5;
        if (r == 3) ++inside;
    }
    if (inside == 0) return 0;
    for (int k = 0; k < region.GetHoleNum(); ++k) {
        const int r = test(*region.GetHole(k));
        if (r == 5) return 5;
        if (r == 3) --inside;
    }
    return inside > 0 ? 3 : 0;
}

bool TLights::IsPointLit(const TADSGePoint3d& point) {
    const int count = Regions.Length();
    const bool boxes = BoxMin.Length() == count && BoxMax.Length() == count;
    for (int i = 0; i < count; ++i) {
        if (boxes) {
            const TADSGePoint3d &lo = *BoxMin[i], &hi = *BoxMax[i];
            if (point.x < lo.x || point.x > hi.x || point.y < lo.y || point.y > hi.y) continue;
        }
        if (PointInRegion2D(*Regions[i], point) != 0) return true;
    }
    return false;
}

bool TLights::IsReflectedTo(TSunBuildingEx& model, const TADSGePoint3d& point) {
    if (!sun_is_up(*this)) return false;
    TDPtrList<QVGePFace3D> faces(1);
    TDPtrList<TGlassType> types(0);
    GetGlassFacesWithType(model, faces, types);
    const double offset = SunWinOffset * unit_factor();
    for (int i = 0; i < faces.Length(); ++i)
        if (legs_free(*faces[i], *this, offset, model, point)) return true;
    return false;
}

double TLights::brightest(TDPtrList<QVGePFace3D>& faces, TDPtrList<TGlassType>* types, TGlassType* one_type,
                          TSunBuildingEx& model, const TADSGePoint3d& point) {
    const double offset = SunWinOffset * unit_factor();
    double best = -1;
    for (int i = 0; i < faces.Length(); ++i) {
        QVGePFace3D& face = *faces[i];
        TGlassType* type = types ? (*types)[i] : one_type;
        const double luminance = type ? type->GetReflectLuminance(face.GetAngle(vec(*this))) : 0;
        if (!(luminance > best)) continue;
        if (legs_free(face, *this, offset, model, point)) best = luminance;
    }
    return best;
}

double TLights::GetReflectedLight(TSunBuildingEx& model, const TADSGePoint3d& point) {
    if (!sun_is_up(*this)) return -1;
    TDPtrList<QVGePFace3D> faces(1);
    TDPtrList<TGlassType> types(0);
    GetGlassFacesWithType(model, faces, types);
    return brightest(faces, &types, nullptr, model, point);
}

double TLights::GetWindowReflection(TSunGlassWall& wall, TSunBuildingEx& model, const TADSGePoint3d& point) {
    if (!sun_is_up(*this)) return -1;
    TGlassType* type = wall.GlassType.IsEmpty() ? nullptr : FindGlassType(wall.GlassType);
    TDPtrList<QVGePFace3D> faces(1);
    // Arcs in chords of 30 mm, in drawing units: a metre drawing divides them as finely.
    const double division = kWindowDivision * unit_factor();
    for (int f = 0; f < wall.Faces.Length(); ++f)
        if (QVGeSurface3D* surface = wall.Faces[f]->Surface) surface->CreatePFace3D(faces, division);
    return brightest(faces, nullptr, type, model, point);
}

TSunLight::TSunLight(double longitude, double latitude, double declination, double timeEquation, double minute) {
    TSunAnaParam param;
    param.Longitude = longitude;
    param.Latitude = latitude;
    param.Declination = declination;
    param.TimeEquation = timeEquation;
    static_cast<TADSGePoint3d&>(*this) = param.GetSunVector(minute);
}

void DestroyLights(TLights* lights) {
    if (lights) lights->~TLights();
}
