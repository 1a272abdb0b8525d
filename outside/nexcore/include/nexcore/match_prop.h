#pragma once
// The kernel's property matching for its entities: the host's properties as the flags ask, and,
// between kernel entities, the print scale with the text properties.
#include "platform/host/dbmatch.h"

class VeskoMatchProp : public AcDbMatchProperties {
public:
    /// Copies layer, colour, linetype, linetype scale and line weight as `flag` selects; with
    /// kTextFlag and two kernel entities also the print scale (paper sizes follow the source).
    void copyProperties(AcDbEntity* source, AcDbEntity* target, unsigned int flag) const override;
};
