// Analysis parameters and the extruded buildings of an analysis model.
#include "insolar/core/sun_building.h"

#include "insolar/core/extrude_shadow.h"
#include "insolar/core/sun_model.h"
#include "model_internal.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_curve.h"
#include "nexcore/object_ptr.h"
#include "nexcore/selection.h"
#include "platform/host/dbents.h"
#include "platform/host/resbuf.h"
#include "platform/win/crt.h"

#include <algorithm>
#include <cmath>

namespace {
// Angles are worked in radians from here on; time is counted in minutes of the day, and the sun
// turns 15 degrees per hour.
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kAngleTol = 1e-9;
constexpr double kMinutesPerHour = 60.0;
constexpr double kClockMeridian = 120.0;   // clock time is the time of 120° E
constexpr double kDegreesPerHour = 15.0;
constexpr const wchar_t* kXDataApp = L"_INSOLAR";

using insolar::core_detail::handle_text;
using insolar::core_detail::unbounded_max;
using insolar::core_detail::unbounded_min;

// The names and attachment numbers that the _INSOLAR extended data give a building: name, group,
// attached window, attached floor, each read only when the one before it was there.
void read_building_xdata(const AcDbEntity* entity, TSunBuilding& b) {
    resbuf* head = entity->xData(kXDataApp);
    resbuf* rb = head ? head->rbnext : nullptr;   // past the 1001 application record
    if (rb && rb->restype == 1000 && rb->resval.rstring) {
        b.Name = rb->resval.rstring;
        rb = rb->rbnext;
        if (rb && rb->restype == 1000 && rb->resval.rstring) {
            b.Group = rb->resval.rstring;
            rb = rb->rbnext;
            if (rb && rb->restype == 1070) {
                b.AttachWindow = rb->resval.rint;
                rb = rb->rbnext;
                if (rb && rb->restype == 1070) b.AttachFloor = rb->resval.rint;
            }
        }
    }
    // The list from xData is released in every case, including when the name, group or numbers
    // were missing.
    acutRelRb(head);
}

bool on_balcony_layer(const AcDbEntity* entity) {
    ACHAR* layer = entity->layer();
    // The layer name is compared without regard to case, and the buffer returned by layer() is
    // freed before the answer is returned.
    const bool yes = layer && _wcsicmp(layer, LAY_BALCONY) == 0;
    acutDelBuffer(layer);
    return yes;
}
}  // namespace

// Hours taken off clock time to reach local solar time: at longitude 105 the meridian term is (120
// - 105) / 15 = 1 hour, from which TimeEquation is subtracted.
double TSunAnaParam::GetTimeOffset() const {
    return (kClockMeridian - Longitude) / kDegreesPerHour - TimeEquation;
}

// The reverse of the light direction, pointing up toward the sun; it is written into `result`,
// which is also returned.
TADSGePoint3d& TSunAnaParam::GetToSunVector(TADSGePoint3d& result, double minute) const {
    result = GetSunVector(minute);
    return result.Reverse();
}

void NoOpDestroy(const void*) {}

// Direction of the light as it travels from the sun; z is -sin(altitude), so it is negative only
// while the sun is above the horizon.
TADSGePoint3d TSunAnaParam::GetSunVector(double minute) const {
    double t = minute / kMinutesPerHour;
    if (GetCurSunStd()->TimeBasis != 0) t -= GetTimeOffset();
    // Hour angle from solar noon: minute 600 (10:00) gives 15 * (10 - 12) = -30 degrees.
    const double w = kDegreesPerHour * (t - 12.0) * kDegToRad;
    const double phi = Latitude * kDegToRad;
    const double dec = Declination * kDegToRad;
    // Rounding can push the sine a hair beyond [-1, 1], where asin gives NaN.
    const double h = std::asin(std::clamp(std::sin(phi) * std::sin(dec) +
                                              std::cos(phi) * std::cos(dec) * std::cos(w), -1.0, 1.0));
    const double ch = std::cos(h);
    double a = 0;
    // When the sun is at the zenith, cos(h) is near zero and the azimuth stays 0, because the
    // division below would blow up.
    if (std::fabs(ch) >= kAngleTol) {
        const double s = std::cos(dec) * std::sin(w) / ch;
        // Sines within tolerance of ±1 are snapped to exactly ±90 degrees rather than passed to
        // asin at the edge of its range.
        if (std::fabs(s - 1) < kAngleTol) a = kHalfPi;
        else if (std::fabs(s + 1) < kAngleTol) a = -kHalfPi;
        else a = std::asin(std::clamp(s, -1.0, 1.0));
        const double k = (std::sin(h) * std::sin(phi) - std::sin(dec)) / (std::cos(phi) * ch);
        // asin only gives -90..90 degrees; a negative k moves the azimuth to the other half,
        // keeping its sign. At noon s = 0, so a stays 0.
        if (k < 0 && std::fabs(a) > kAngleTol) a = std::copysign(kPi - std::fabs(a), a);
    }
    // Plan angle from the x axis: an azimuth of 0 gives beta = 90 degrees, light running along +y.
    const double beta = kHalfPi - a;
    return {ch * std::cos(beta), ch * std::sin(beta), -std::sin(h)};
}

TSunBuilding::TSunBuilding() : ExtMin(unbounded_min()), ExtMax(unbounded_max()) {}

void TSunBuilding::InitFromEntity(TEntitySet entity, int readXData) {
    // Every field is cleared first, so any entity that is rejected below leaves an empty building
    // with no stale data.
    Outline.Reset();
    Elevation = Height = 0;
    Name.Empty();
    Group.Empty();
    Handle.Empty();
    Balcony = AttachWindow = AttachFloor = 0;
    ExtMin = ExtMax = TADSGePoint3d();

    AcGePoint3d extrusion;
    if (entity.GetData(210, extrusion) &&
        !AcGeVector3d(extrusion.x, extrusion.y, extrusion.z).isEqualTo(AcGeVector3d(0, 0, 1), AcGeContext::gTol)) {
        UpdateExtents();   // a tilted entity stays an empty building, open to every box test
        return;
    }

    if (entity.Is(L"VSK_SLAB")) {
        TAcDbObjectPtr obj(entity.ObjectId());
        if (const TDbSlab* slab = !obj ? nullptr : TDbSlab::cast(obj.get())) {
            slab->GetOutline(Outline);
            Elevation = slab->GetElevation();
            Height = slab->GetThickness();
            Outline.SetElevation(0);
            Outline.Compress(true);
        }
    } else if (entity.Is(L"VSK_BALCONY")) {
        TAcDbObjectPtr obj(entity.ObjectId());
        if (const TDbBalcony* balcony = !obj ? nullptr : TDbBalcony::cast(obj.get())) {
            balcony->GetOutline(Outline);
            // The body starts at the slab's underside and spans slab plus rail: elevation 3000,
            // slab 100 and rail 1100 give Elevation 2900, Height 1200.
            Elevation = balcony->GetElevation() - balcony->GetSlabThickness();
            Height = balcony->GetSlabThickness() + balcony->GetRailHeight();
            Outline.SetElevation(0);
            Outline.Compress(true);
            Balcony = on_balcony_layer(balcony) ? 1 : 0;
        }
    } else if (entity.Is(L"CIRCLE")) {
        TAcDbObjectPtr obj(entity.ObjectId());
        if (const AcDbCircle* circle = !obj ? nullptr : AcDbCircle::cast(obj.get())) {
            QVGeCircle(circle).AsPoly2D(Outline);
            Outline.SetElevation(0);
            // Groups 38 and 39 give base and height; when either is missing, it keeps the 0 set
            // above.
            entity.GetData(38, Elevation);
            entity.GetData(39, Height);
        }
    } else {
        TAcDbObjectPtr obj(entity.ObjectId());
        if (const AcDbEntity* ent = !obj ? nullptr : AcDbEntity::cast(obj.get())) {
            QVGePoly2D poly(ent);
            // Only a closed outline of two or more nodes is taken; otherwise Outline stays empty.
            if (poly.Length() >= 2 && poly.IsClosed()) {
                Outline = poly;
                Outline.SetElevation(0);
                entity.GetData(38, Elevation);
                entity.GetData(39, Height);
            }
        }
        Outline.Compress(true);
    }

    // Outlines with a positive path area are reversed, so all of them share one winding before the
    // shadow code reads them.
    if (Outline.PathArea() > 0) Outline.Reverse();

    if (readXData) {
        TAcDbObjectPtr obj(entity.ObjectId());
        if (const AcDbEntity* ent = !obj ? nullptr : AcDbEntity::cast(obj.get())) {
            read_building_xdata(ent, *this);
            Handle = handle_text(ent);
        }
    }
    UpdateExtents();
}

void TSunBuilding::UpdateExtents() {
    ExtMin = unbounded_min();
    ExtMax = unbounded_max();
    // Without an outline or its extents, the unbounded box set above stays, so box tests do not
    // reject the building.
    if (!Outline) return;
    TADSGePoint3d lo, hi;
    if (!Outline.GetExtend(lo, hi)) return;
    ExtMin = lo;
    ExtMax = hi;
    // The outline lies at 0, so the box's height comes from Elevation and Height.
    ExtMin.z = Elevation;
    ExtMax.z = Elevation + Height;
}

int TSunBuilding::IsPointShaded(const TADSGePoint3d& point, const TADSGePoint3d& sunVector) {
    if (!Outline) return 0;
    if (sunVector.z >= 0) return 0;   // the sun is not up: no shadow to cast
    // The box test rejects most rays cheaply before the exact test against the extruded outline.
    if (!SegmentHitsBox(point, sunVector, ExtMin, ExtMax)) return 0;
    return IsPointInBuildingShadow(point, Outline, Elevation, Height, sunVector);
}

void TSunBuilding::Scale(double factor) {
    Elevation *= factor;
    Height *= factor;
    // Every node is scaled about the origin, in the same way as the elevation and height above.
    for (int i = 0; i < Outline.Length(); ++i) *Outline[i] *= factor;
}

int TSunBuilding::GetShadowAtHeight(QVGePoly2D& out, const TADSGePoint3d& sunVector, double height) {
    if (sunVector.z >= 0) return 0;
    return GetOutlineShadow(out, Outline, Elevation, Height, sunVector, height);
}
