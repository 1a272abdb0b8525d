#pragma once
// The host's colour of an ACI colour index, as the drawing's palette (the plots' palette) has it.
#include "platform/host/gi.h"

#include <cstdint>

/// ACI colour `color` (1..255; 7 as white) with red in the low byte, green in the second and blue
/// in the third byte; any other index gives white.
inline std::uint32_t acedGetRGB(int color) {
    const std::uint32_t rgb = platform::host::aci_rgb(color);   // 0xRRGGBB
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}
