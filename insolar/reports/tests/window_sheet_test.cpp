// The colour rule of the window analysis sheet.
#include "insolar/reports/window_sheet.h"

#include <gtest/gtest.h>

namespace {
using insolar::reports::ColourRule;
using insolar::reports::StateColour;

TEST(WindowSheetColour, Placeholder) { EXPECT_EQ(StateColour(ColourRule{60, 0.1, false, 0}, 0, 50, 50), 1); }
}  // namespace
