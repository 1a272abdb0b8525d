#pragma once
// Helpers shared by the analysis model's files: open extents, the unit factor of millimetre
// settings, and an entity's handle text.
#include "insolar/core/sun_building.h"
#include "nexcore/drawing.h"
#include "platform/host/dbmain.h"

namespace insolar::core_detail {

inline TADSGePoint3d unbounded_min() { return {-kUnboundedExtent, -kUnboundedExtent, -kUnboundedExtent}; }
inline TADSGePoint3d unbounded_max() { return {kUnboundedExtent, kUnboundedExtent, kUnboundedExtent}; }

/// Millimetre settings (SunWinOffset, SunDivPrec, width limits) times this give drawing units.
inline double unit_factor() {
    constexpr double kMetreDrawing = 0.001;
    return DocGetCurMeterUnitDraw() ? kMetreDrawing : 1.0;
}

/// The entity's handle as hexadecimal text.
inline TWCString handle_text(const AcDbEntity* entity) {
    ACHAR text[32] = {};
    AcDbHandle handle;
    entity->getAcDbHandle(handle);
    handle.getIntoAsciiBuffer(text, sizeof text / sizeof text[0]);
    return TWCString(text);
}

}  // namespace insolar::core_detail
