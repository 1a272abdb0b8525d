// The range texts that the window table folds rows with, and the floor order of its rows.
#include "insolar/analysis/window_table.h"

#include "insolar/core/win_sunlight.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseTimeRange, ReadsOneOrTwoNumbersAroundTheWideTilde) {
    struct Case { const wchar_t* text; double low, high; };
    const Case cases[] = {
        {L"3～7", 3, 7},
        {L"4", 4, 4},
        {L"abc", 0, 0},
        {L"", 0, 0},
        {L"7.50～13.50", 7.5, 13.5},
        {L"9～3", 9, 3},          // order is the caller's business
        {L"～5", 0, 5},
        {L"3~7", 3, 3},           // the narrow tilde is no separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).GetString());
        double low = -1, high = -1;
        ParseTimeRange(CString(c.text), low, high);
        EXPECT_DOUBLE_EQ(low, c.low);
        EXPECT_DOUBLE_EQ(high, c.high);
    }
}

TEST(CompareByFloor, FloorFirstThenPosition) {
    struct Case { int floor_a, pos_a, floor_b, pos_b, expected; };
    const Case cases[] = {
        {1, 9, 2, 1, -1}, {3, 1, 2, 9, 1}, {-1, 1, 1, 1, -1}, {2, 1, 2, 3, -1}, {2, 4, 2, 3, 1}, {2, 3, 2, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.floor_a << "-" << c.pos_a << " vs " << c.floor_b << "-" << c.pos_b);
        TWinSunlightInfo a, b;
        a.FloorNo = c.floor_a;
        a.WindowNo = c.pos_a;
        b.FloorNo = c.floor_b;
        b.WindowNo = c.pos_b;
        EXPECT_EQ(CompareByFloor(&a, &b), c.expected);
    }
}

}  // namespace
