#pragma once
// Word's colour index of a colour, for the plug-in's Word output.
#include <cstdint>

/// Word's WdColorIndex of the colour (red, green, blue) on the scale 0 to 255: one of the fifteen
/// palette colours other than black when all three components match it exactly, else 1 (black).
/// Components are compared whole: 256 is not 0.
std::int32_t RgbToWordColorIndex(std::int32_t red, std::int32_t green, std::int32_t blue);
