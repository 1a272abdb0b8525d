// Property matching of the kernel's entities.
#include "nexcore/match_prop.h"

#include "nexcore/entity_base.h"

// Copies each property whose bit is set in flag from source to target; layer, color, linetype,
// linetype scale and line weight apply to any entity pair.
void VeskoMatchProp::copyProperties(AcDbEntity* source, AcDbEntity* target, unsigned int flag) const {
    // Null entities, or an entity matched onto itself, leave everything unchanged.
    if (!source || !target || source == target) return;
    if (flag & kLayerFlag) target->setLayer(source->layer_name().c_str());
    if (flag & kColorFlag) target->setColor(source->color());
    if (flag & kLtypeFlag) target->setLinetype(source->linetype_name().c_str());
    if (flag & kLtscaleFlag) target->setLinetypeScale(source->linetypeScale());
    if (flag & kLweightFlag) target->setLineWeight(source->lineWeight());
    auto* from = dynamic_cast<TEntityBase*>(source);
    auto* to = dynamic_cast<TEntityBase*>(target);
    // The scale behind the text flag is copied only when both entities are kernel entities;
    // otherwise that bit is ignored.
    if ((flag & kTextFlag) && from && to) to->SetPScale(from->GetPScale());
}
