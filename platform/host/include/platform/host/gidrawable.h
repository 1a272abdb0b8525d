#pragma once
// Drawables: what the graphics system draws. Entities are drawables of the database; a plug-in
// derives its own transient ones (markers shown during a command, never filed) from this base.
#include "platform/host/dbid.h"

#include <cstdint>

class AcGiWorldDraw;
class AcGiViewportDraw;
class AcGiDrawableTraits;
class AcGsNode;

class AcGiDrawable {
public:
    enum DrawableType { kGeometry = 0, kDistantLight = 1, kPointLight = 2, kSpotLight = 3 };

    virtual ~AcGiDrawable() = default;

    /// The drawing traits it sets before its geometry; the flags of the sub-call.
    std::uint32_t setAttributes(AcGiDrawableTraits* traits) { return subSetAttributes(traits); }
    /// Draws what looks the same in every viewport; false asks for viewportDraw too.
    bool worldDraw(AcGiWorldDraw* wd) { return subWorldDraw(wd); }
    void viewportDraw(AcGiViewportDraw* vd) { subViewportDraw(vd); }
    std::uint32_t viewportDrawLogicalFlags(AcGiViewportDraw* vd) { return subViewportDrawLogicalFlags(vd); }

    /// A transient drawable is not persistent and has the null id.
    virtual bool isPersistent() const = 0;
    virtual AcDbObjectId id() const = 0;
    virtual DrawableType drawableType() const { return kGeometry; }
    virtual void setGsNode(AcGsNode* node) = 0;
    virtual AcGsNode* gsNode() const = 0;
    virtual bool bounds(void*) const { return false; }
    virtual bool rolloverHit(std::intptr_t, std::intptr_t, bool) { return false; }

protected:
    virtual std::uint32_t subSetAttributes(AcGiDrawableTraits* traits) = 0;
    virtual bool subWorldDraw(AcGiWorldDraw* wd) = 0;
    virtual void subViewportDraw(AcGiViewportDraw* vd) = 0;
    virtual std::uint32_t subViewportDrawLogicalFlags(AcGiViewportDraw*) { return 0; }
};
