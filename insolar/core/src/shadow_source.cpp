// Obstructions of the analysis model held as 3D faces.
#include "insolar/core/shadow_source.h"

#include "insolar/core/sun_building.h"
#include "nexcore/selection.h"

TShadowSource::TShadowSource()
    : TDPtrList<QVGe3DFace>(1), ExtMin(-kUnboundedExtent, -kUnboundedExtent, -kUnboundedExtent),
      ExtMax(kUnboundedExtent, kUnboundedExtent, kUnboundedExtent) {}
void TShadowSource::InitFromOutline(const TSunBuilding&) {}
void TShadowSource::InitFromEntity(TEntitySet, int) {}
void TShadowSource::UpdateExtents() {}
int TShadowSource::IsPointShaded(const TADSGePoint3d&, const TADSGePoint3d&) { return 0; }
int TShadowSource::GetPlanOutline(QVGePoly2D&) { return 0; }
int TShadowSource::GetShadow(QVGePoly2D&, const TADSGePoint3d&, double) { return 0; }
double TShadowSource::GetMinZ() { return 0; }
double TShadowSource::GetMaxZ() { return 0; }
void TShadowSource::Scale(double) {}
