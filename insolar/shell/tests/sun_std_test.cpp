// Sunlight standards and colour legends.
#include "insolar/shell/sun_std.h"

#include "nexcore/kernel_globals.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

namespace {

// Collects the Hours of each row in table order.
std::vector<double> thresholds(const TColorTable& t) {
    std::vector<double> out;
    for (int i = 0; i < t.GetLength(); ++i) out.push_back(t.GetAt(i).Hours);
    return out;
}

// Colour indexes here are the row number plus one. 0 hours hits row 0 (colour 1), 2.5 falls in row
// 2 (colour 3), and 9 clamps to the last row (colour 8). 256 comes back below the first threshold
// and for an empty table. A value within g_fZero under a threshold counts as reaching it, so 3 -
// g_fZero/2 gives 4 but 3 - 2*g_fZero gives 3.
TEST(ColorTableTest, DefaultLegendAndLookups) {
    const TColorTable t;
    ASSERT_EQ(t.GetLength(), 8);
    ASSERT_EQ(t.CategoryColors.GetLength(), 5);
    struct Case { const char* name; double hours; int color; };
    const Case cases[] = {
        {"below the first threshold", -1, 256},
        {"zero hours", 0, 1},
        {"between rows", 2.5, 3},
        {"on a threshold", 3, 4},
        {"half the tolerance short of a threshold", 3 - VskGeLib::g_fZero / 2, 4},
        {"twice the tolerance short of a threshold", 3 - VskGeLib::g_fZero * 2, 3},
        {"past the last row", 9, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.GetColorIndex(c.hours), c.color);
    }
    TColorTable empty;
    empty.Clear();
    EXPECT_EQ(empty.GetColorIndex(5), 256);
}

TEST(ColorTableTest, SortedInsertKeepsOrderAndRefusesOrAppendsEqualThresholds) {
    TColorTable t;
    // 2.5 goes between 2 and 3, making nine rows.
    EXPECT_TRUE(t.InsertSorted({2.5, 30}, /*allow_equal=*/false));
    EXPECT_EQ(thresholds(t), (std::vector<double>{0, 1, 2, 2.5, 3, 4, 5, 6, 7}));
    // An equal threshold is refused when allow_equal is false, and the table is left unchanged.
    EXPECT_FALSE(t.InsertSorted({3, 40}, /*allow_equal=*/false));
    EXPECT_EQ(t.GetLength(), 9);
    EXPECT_TRUE(t.InsertSorted({3, 41}, /*allow_equal=*/true));
    ASSERT_EQ(t.GetLength(), 10);
    EXPECT_EQ(t.GetAt(4).Color, 4);  // the equal row goes after the rows already there
    EXPECT_EQ(t.GetAt(5).Color, 41);
    // Thresholds below the first or above the last row go to the two ends.
    EXPECT_TRUE(t.InsertSorted({-1, 9}, false));
    EXPECT_TRUE(t.InsertSorted({100, 9}, false));
    EXPECT_EQ(t.GetAt(0).Hours, -1);
    EXPECT_EQ(t.GetAt(t.GetLastIndex()).Hours, 100);

    TColorTable empty;
    empty.Clear();
    // On an empty table the search fails and leaves the cursor at 0, which is where the following
    // insert puts the row.
    EXPECT_FALSE(empty.Search({1, 1}, 0, -1));
    EXPECT_EQ(empty.GetCur(), 0);
    EXPECT_TRUE(empty.InsertSorted({1, 1}, false));
    EXPECT_EQ(empty.GetLength(), 1);
}

TEST(ColorTableTest, SearchWithinBoundsLeavesTheCursorWhereTheRowBelongs) {
    TColorTable t;  // thresholds 0..7
    // An upper bound of -1 still finds row 5, so here it covers the whole table. A bound past the
    // end, such as 100, works too.
    EXPECT_TRUE(t.Search({5, 0}, 0, -1));
    EXPECT_EQ(t.GetCur(), 5);
    EXPECT_FALSE(t.Search({5.5, 0}, 0, 100));
    EXPECT_EQ(t.GetCur(), 6);
    // When the value lies beyond the searched rows, the cursor stops one past the last row
    // searched, at 4.
    EXPECT_FALSE(t.Search({6, 0}, 0, 3));  // outside the searched rows
    EXPECT_EQ(t.GetCur(), 4);
}

/// Stores `std` and returns the bytes.
std::vector<BYTE> store(TSunStdSet& std) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    std.Serialize(ar);
    // The archive must be closed before Detach, so its buffered bytes reach the memory file.
    ar.Close();
    return file.Detach();
}

TEST(SunStdSetTest, DefaultsAndCopiesKeepTheLegend) {
    const TSunStdSet d;
    EXPECT_EQ(platform::win::narrow(d.Name.str()), "上海标准");
    EXPECT_EQ(d.WinMethod, 1);
    EXPECT_EQ(d.StatMethod, 1);
    EXPECT_EQ(d.Date.Month, 12);
    EXPECT_EQ(d.Date.Day, 22);
    EXPECT_EQ(d.AccumAtLeastMinutes, 60);
    EXPECT_EQ(d.ColorTable.GetLength(), 8);

    TSunStdSet source;
    source.Name = L"自定义";
    source.Interval = 5;
    source.ColorTable.Clear();
    source.ColorTable.AddTail({1.5, 30});
    source.ColorTable.CategoryColors.Clear();
    source.ColorTable.CategoryColors.AddTail(7);
    // The copy takes both the rows and CategoryColors, and the clear below checks that it does not
    // share them with its source.
    const TSunStdSet copy(source);
    EXPECT_EQ(copy.Name, source.Name);
    EXPECT_EQ(copy.Interval, 5);
    ASSERT_EQ(copy.ColorTable.GetLength(), 1);
    EXPECT_EQ(copy.ColorTable.GetAt(0).Color, 30);
    ASSERT_EQ(copy.ColorTable.CategoryColors.GetLength(), 1);
    EXPECT_EQ(copy.ColorTable.CategoryColors.GetAt(0), 7);
    // The copy is independent of its source.
    source.ColorTable.Clear();
    EXPECT_EQ(copy.ColorTable.GetLength(), 1);
}

TEST(SunStdSetTest, RecordRoundTripsEveryField) {
    // Every field is set away from its default, so a field skipped by either direction of
    // Serialize would show up.
    TSunStdSet a;
    a.Name = L"南京标准";
    a.WinMethod = 0;
    a.LimitWidth = 1;
    a.MaxWidth = 3000.5;
    a.MinWidth = 900.25;
    a.EffectiveRule = 1;
    a.MinWallAngle = 15;
    a.StatMethod = 0;
    a.StartHour = 8;
    a.StartMinute = 30;
    a.EndHour = 16;
    a.EndMinute = 45;
    a.Interval = 5;
    a.Date = TSunDate(2021, 1, 20);
    a.OtherMinMinutes = 10;
    a.TimeBasis = 1;
    a.AccumRule = 2;
    a.LongestMinMinutes = 30;
    a.ColorTable.Clear();
    a.ColorTable.AddTail({1, 5});
    a.ColorTable.AddTail({2, 5});  // equal colours survive
    a.ColorTable.CategoryColors.Clear();
    a.ColorTable.CategoryColors.AddTail(9);
    a.AccumAtLeast = 1;
    a.AccumAtLeastMinutes = 45;
    const std::vector<BYTE> bytes = store(a);

    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    TSunStdSet b;
    b.Serialize(ar);
    // Storing the loaded record again must give the same bytes, which checks every field at once,
    // including those not compared by name below.
    EXPECT_EQ(store(b), bytes);
    EXPECT_EQ(b.Name, a.Name);
    EXPECT_EQ(b.MaxWidth, 3000.5);
    EXPECT_EQ(b.Date.Year, 2021);
    ASSERT_EQ(b.ColorTable.GetLength(), 2);
    EXPECT_EQ(b.ColorTable.GetAt(1).Color, 5);
    EXPECT_EQ(b.ColorTable.CategoryColors.GetLength(), 1);
    // The load read every byte the archive had buffered.
    EXPECT_TRUE(ar.IsBufferEmpty());
}

}  // namespace
