// Word colour indexes of the palette colours and of everything else.
#include "insolar/reflection/word_color.h"

#include <gtest/gtest.h>

namespace {

TEST(RgbToWordColorIndex, PaletteColoursExactlyAndBlackForTheRest) {
    struct Case {
        std::int32_t r, g, b, index;
    } cases[] = {
        // Word's palette (WdColorIndex).
        {255, 0, 0, 6}, {255, 255, 0, 7}, {0, 255, 0, 4}, {0, 255, 255, 3}, {0, 0, 255, 2},
        {255, 0, 255, 5}, {255, 255, 255, 8}, {128, 0, 0, 13}, {128, 128, 0, 14}, {0, 128, 0, 11},
        {0, 128, 128, 10}, {0, 0, 128, 9}, {128, 0, 128, 12}, {192, 192, 192, 16}, {128, 128, 128, 15},
        // Black has no row; near misses and components outside 0..255 are black too.
        {0, 0, 0, 1}, {64, 64, 64, 1}, {254, 0, 0, 1}, {0, 129, 0, 1}, {256, 0, 0, 1}, {-1, 0, 0, 1},
        {511, 255, 255, 1}, {255 + 256, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        EXPECT_EQ(RgbToWordColorIndex(c.r, c.g, c.b), c.index);
    }
}

}  // namespace
