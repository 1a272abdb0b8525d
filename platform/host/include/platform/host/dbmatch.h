#pragma once
// Property matching: the protocol extension through which the host copies the properties of one
// entity onto another. A class that wants its own copying adds an object of this kind to its
// class object (AcRxClass::addX with AcDbMatchProperties::desc()); the host finds it with queryX.
#include "platform/host/dbmain.h"

class AcDbMatchProperties : public AcRxObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbMatchProperties);
    /// Which properties to copy (bits).
    enum Flags : unsigned int {
        kColorFlag = 0x1,
        kLayerFlag = 0x2,
        kLtypeFlag = 0x4,
        kThicknessFlag = 0x8,
        kLtscaleFlag = 0x10,
        kTextFlag = 0x20,
        kLweightFlag = 0x100,
        kPropertiesMask = 0xFFFF,
    };
    /// Copies the properties `flag` selects from `source` onto `target` (open for write).
    virtual void copyProperties(AcDbEntity* source, AcDbEntity* target, unsigned int flag) const = 0;
};
