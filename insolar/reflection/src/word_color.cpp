// Word's colour index of an exact palette colour.
#include "insolar/reflection/word_color.h"

namespace {
struct PaletteColor {
    std::int32_t red, green, blue, index;
};
// Word's palette (WdColorIndex values) in the order the colours are compared.
constexpr PaletteColor kPalette[] = {
    {255, 0, 0, 6},     {255, 255, 0, 7},   {0, 255, 0, 4},   {0, 255, 255, 3},  {0, 0, 255, 2},
    {255, 0, 255, 5},   {255, 255, 255, 8}, {128, 0, 0, 13},  {128, 128, 0, 14}, {0, 128, 0, 11},
    {0, 128, 128, 10},  {0, 0, 128, 9},     {128, 0, 128, 12}, {192, 192, 192, 16}, {128, 128, 128, 15},
};
constexpr std::int32_t kBlack = 1;
}  // namespace

std::int32_t RgbToWordColorIndex(std::int32_t red, std::int32_t green, std::int32_t blue) {
    for (const PaletteColor& c : kPalette)
        if (c.red == red && c.green == green && c.blue == blue) return c.index;
    return kBlack;
}
