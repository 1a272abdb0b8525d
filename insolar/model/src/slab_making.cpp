// Helpers of the slab-making commands: outlines of curves, slab orientation and new slabs.
#include "slab_making.h"

#include "insolar/core/sun_xdata.h"

#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_curve.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"

#include <cmath>
#include <memory>

namespace insolar::model {

namespace {
constexpr double kMinThicknessMm = 10.0;
}

// 0.001 turns millimetres into metres in a metre drawing; elsewhere millimetre values are used as
// they are.
double unit_scale() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

// Gives 0.01 in a metre drawing and 10 otherwise.
double min_building_thickness() { return kMinThicknessMm * unit_scale(); }

bool is_up(const AcGeVector3d& normal) { return normal.isEqualTo(AcGeVector3d(0, 0, 1)); }

void orient_for_slab(QVGePoly2D& outline) {
    // Only a positive signed area is reversed, so the result is never positive; a zero-area
    // outline stays as it is.
    if (outline.PathArea() > 0) outline.Reverse();
}

bool encloses_area(const QVGePoly2D& outline) {
    // The area is compared with the square of the length tolerance, so both sides are areas.
    return outline.Length() >= 2 && std::fabs(outline.PathArea()) > VskGeLib::g_distZero * VskGeLib::g_distZero;
}

bool curve_outline(const AcDbEntity* entity, QVGePoly2D& outline) {
    // A polyline converts straight to nodes. An entity giving fewer than two nodes is tried as a
    // circle and turned into a polygon.
    outline = QVGePoly2D(entity);
    if (outline.Length() >= 2) {
        outline.SetFlag(1);
        outline.Compress(true);
        if (outline.IsSelfIntersect()) {
            acutPrintf(L"\n发现自交的无效pline!");
            return false;
        }
    } else {
        const auto* circle = AcDbCircle::cast(entity);
        if (!circle) return false;
        QVGeCircle(circle).AsPoly2D(outline);
        if (!outline.IsClosed()) return false;
    }
    return encloses_area(outline);
}

AcDbObjectId add_slab(const QVGePoly2D& outline, double base, double height, AcDbObjectId layer,
                      bool by_layer_colour, const TEntitySet* source) {
    auto slab = std::make_unique<TDbSlab>();
    slab->SetOutline(outline);
    slab->SetElevation(base);
    slab->SetThickness(height);
    // Colour index 256 is ByLayer.
    if (by_layer_colour) slab->setColorIndex(256);
    if (!layer.isNull())
        slab->setLayer(layer);
    else
        slab->setLayer(LAY_SUN_BUILD);
    // When adding fails, the unique_ptr still owns the slab and frees it on return.
    AcDbObjectId id = slab->AddToCSpace(/*close=*/1);
    if (id.isNull()) return id;
    slab.release();   // the drawing owns it now
    // The data are copied only once the slab has an id, since the copy reaches it through that id.
    if (source) copy_sun_xdata(*source, id);
    return id;
}

void copy_sun_xdata(const TEntitySet& from, AcDbObjectId to) {
    resbuf* xdata = from.GetXData(kSunXDataApp);
    if (!xdata) return;
    TEntitySet(to).SetXData(xdata);
    acutRelRb(xdata);
}

}  // namespace insolar::model
