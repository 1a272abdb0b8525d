// Row tables and fixed arrays: rows made on demand and deleted when they fall away, grids sized rows
// by columns, and arrays resized as a whole and sorted stably.
#include "nexcore/tarray.h"
#include "nexcore/tdualptrlist.h"
#include "nexcore/tsqptable.h"
#include "tracked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nexcore_test;
using V = std::vector<int>;

namespace {

// Counts live rows through its constructor and destructor, so a test can see when the table makes
// or deletes a row.
struct Row {
    static inline int live = 0;
    int id = 0;
    Row() { ++live; }
    virtual ~Row() { --live; }
};

}  // namespace

// GetRow(5) on an empty table grows the length to 6, moves the cursor to 5 and makes only that
// row; slots 0 to 4 stay null, and IsNullAt also reports null outside the table.
TEST(RowTable, RowsAreMadeOnDemandAndDeletedWhenTheyFallAway) {
    Row::live = 0;
    {
        TSqPTable<Row> h;
        EXPECT_EQ(h.GetLength(), 0);
        Row* five = h.GetRow(5);
        ASSERT_NE(five, nullptr);
        EXPECT_EQ(h.GetLength(), 6);
        EXPECT_EQ(h.GetCur(), 5);
        EXPECT_EQ(Row::live, 1);
        for (int i : {-1, 0, 4, 6}) EXPECT_TRUE(h.IsNullAt(i)) << i;
        EXPECT_FALSE(h.IsNullAt(5));
        // A second GetRow returns the same row without making one; a negative index returns null
        // and does not grow the table.
        EXPECT_EQ(h.GetRow(5), five);
        EXPECT_EQ(h.GetRow(-1), nullptr);

        h.MoveTo(2);
        // AddRows adds three null slots and leaves the cursor where it was.
        h.AddRows(3);
        EXPECT_EQ(h.GetLength(), 9);
        EXPECT_EQ(h.GetCur(), 2);
        h.GetRow(8);
        EXPECT_EQ(Row::live, 2);

        h.MoveTo(1);
        h.SetLength(6, /*keep=*/false);  // row 8 goes, row 5 stays whatever the flag
        EXPECT_EQ(h.GetLength(), 6);
        EXPECT_EQ(h.GetCur(), 1);
        // Row 8 was deleted, so only row 5 is left.
        EXPECT_EQ(Row::live, 1);
        EXPECT_EQ(h.GetRow(5), five);
        h.SetLength(12, false);  // new slots are empty, including reused spare room
        for (int i = 6; i < 12; ++i) EXPECT_TRUE(h.IsNullAt(i)) << i;

        // DeleteAll deletes every row but keeps the twelve slots, and the cursor ends at the
        // length, 12.
        h.DeleteAll();
        EXPECT_EQ(Row::live, 0);
        EXPECT_EQ(h.GetLength(), 12);
        EXPECT_EQ(h.GetCur(), 12);
        h.GetRow(3);
        // Clear deletes the row at 3, empties the table and puts the cursor back at -1; GetRow
        // afterwards grows it again.
        h.Clear();
        EXPECT_EQ(Row::live, 0);
        EXPECT_EQ(h.GetLength(), 0);
        EXPECT_EQ(h.GetCur(), -1);
        h.GetRow(0);
        h.GetRow(1);
        EXPECT_EQ(Row::live, 2);
    }
    // The destructor deleted the last two rows.
    EXPECT_EQ(Row::live, 0);
}

TEST(RowTable, ListRowsAreEmptyListsOwnedByTheHolder) {
    reset_counts();
    {
        // Each row is a list; GetRow makes an empty one, and the items added go into that list.
        TSqPTable<TDualPtrList<Item>> h;
        h.GetRow(1)->AddTail(Item(1));
        h.GetRow(1)->AddTail(Item(2));
        EXPECT_TRUE(h.IsNullAt(0));
        EXPECT_EQ(h.GetRow(1)->GetLength(), 2);
        h.MoveTo(1);
        EXPECT_FALSE(h.IsCurNull());
        // Deleting the row deletes its list and the items in it, leaving a null slot.
        h.DeleteCurRow();
        EXPECT_TRUE(h.IsCurNull());
        EXPECT_EQ(Item::tally.live(), 0);
        h.GetRow(0)->AddTail(Item(3));
    }
    // Row 0, made after the deletion, is deleted with the holder.
    EXPECT_EQ(Item::tally.live(), 0);
}

TEST(Grid, SizedRowsByColumns) {
    reset_counts();
    {
        // Three slots with the cursor at the length; each row reached through GetRow has four
        // cells, and the cursor follows the last row reached.
        TSqTable2<Item> g(3, 4);
        EXPECT_EQ(g.GetLength(), 3);
        EXPECT_EQ(g.GetCur(), 3);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(g.GetRow(r)->GetLength(), 4);
        EXPECT_EQ(g.GetCur(), 2);
        g.GetRow(0)->SetAll(Item(5));
        (*g.GetRow(1))[2] = Item(7);

        g.SetSize(2, 4, false);  // row 2 goes; rows that already fit keep their cells
        EXPECT_EQ(g.GetLength(), 2);
        EXPECT_EQ(g.GetRow(0)->GetAt(3).key, 5);
        EXPECT_EQ(g.GetRow(1)->GetAt(2).key, 7);

        g.SetSize(2, 5, true);  // keep: the first 4 cells stay, one new cell each
        EXPECT_EQ(g.GetRow(0)->GetLength(), 5);
        EXPECT_EQ(g.GetRow(0)->GetAt(3).key, 5);
        EXPECT_EQ(g.GetRow(0)->GetAt(4).key, 0);

        g.SetSize(3, 6, false);  // new buffers without copying
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            ASSERT_EQ(g.GetRow(r)->GetLength(), 6);
            for (int c = 0; c < 6; ++c) EXPECT_EQ(g.GetRow(r)->GetAt(c).key, 0);
        }

        g.GetRow(5);  // slots 3 and 4 stay empty, row 5 has no cells
        EXPECT_TRUE(g.IsNullAt(3));
        EXPECT_TRUE(g.IsNullAt(4));
        EXPECT_EQ(g.GetRow(5)->GetLength(), 0);
        g.SetAll(Item(2));  // makes the missing rows (with no cells) and sets every cell
        // SetAll leaves the cursor at the length, 6.
        EXPECT_EQ(g.GetCur(), 6);
        EXPECT_FALSE(g.IsNullAt(3));
        EXPECT_EQ(g.GetRow(3)->GetLength(), 0);
        EXPECT_EQ(g.GetRow(2)->GetAt(5).key, 2);

        g.Clear();
        EXPECT_EQ(g.GetLength(), 0);
        // After Clear, a row made by GetRow has no cells.
        EXPECT_EQ(g.GetRow(0)->GetLength(), 0);
    }
    EXPECT_EQ(Item::tally.live(), 0);
}

TEST(FixedArray, ResizedAsAWhole) {
    reset_counts();
    {
        // Building an array of 3 makes three Items; the two temporaries assigned next bring made
        // to 5, and SetLength to the same length makes none.
        TArray<Item> a(3);
        EXPECT_EQ(a.GetLength(), 3);
        EXPECT_EQ(Item::tally.made, 3);
        a[0] = Item(1);
        a[1] = Item(2);
        a.SetLength(3, false);  // same length: untouched
        EXPECT_EQ(a.GetAt(1).key, 2);
        EXPECT_EQ(Item::tally.made, 5);
        // With keep the old values are copied into the longer array; SetLength(4, false) then
        // gives default items, key 0.
        a.SetLength(5, true);
        EXPECT_EQ(a.GetLength(), 5);
        EXPECT_EQ(a[1].key, 2);
        EXPECT_EQ(a[4].key, 0);
        a.SetLength(4, false);
        EXPECT_EQ(a[1].key, 0);
        a.SetLength(0, true);
        EXPECT_EQ(a.GetLength(), 0);
        EXPECT_EQ(a.GetBuffer(), nullptr);
        EXPECT_EQ(a.GetLastIndex(), -1);

        TArray<Item> big(5), small(3);
        small[2] = Item(8, 1);
        // Assignment takes the source's length; self-assignment leaves the contents as they were.
        big = small;
        EXPECT_EQ(big.GetLength(), 3);
        EXPECT_EQ(big[2], Item(8, 1));
        big = big;
        EXPECT_EQ(big[2], Item(8, 1));
        TArray<Item> none;
        EXPECT_EQ(none.GetBuffer(), nullptr);
    }
    EXPECT_EQ(Item::tally.live(), 0);
}

TEST(FixedArray, ArrangeIsStableAndSurvivesANaN) {
    TArray<Item> a(4);
    a[0] = Item(2, 1);
    a[1] = Item(5, 2);
    a[2] = Item(2, 3);
    a[3] = Item(9, 4);
    // Keys {2, 5, 2, 9} for tags 1 to 4: descending gives tags {4, 2, 1, 3} and ascending {1, 3,
    // 2, 4}, tags 1 and 3 keeping their input order both times.
    a.Arrange(false);
    V tags;
    for (int i = 0; i < a.GetLength(); ++i) tags.push_back(a[i].tag);
    EXPECT_EQ(tags, (V{4, 2, 1, 3}));
    a.Arrange(true);
    tags.clear();
    for (int i = 0; i < a.GetLength(); ++i) tags.push_back(a[i].tag);
    EXPECT_EQ(tags, (V{1, 3, 2, 4}));

    TArray<double> d(4);
    d[0] = 3;
    d[1] = std::numeric_limits<double>::quiet_NaN();
    d[2] = 1;
    d[3] = 2;
    d.Arrange(true);
    // Where the NaN lands is not checked, only that one NaN is still there and the other values
    // sum to 3 + 1 + 2 = 6.
    double sum = 0;
    int nans = 0;
    for (int i = 0; i < 4; ++i) {
        if (std::isnan(d[i])) ++nans;
        else sum += d[i];
    }
    EXPECT_EQ(nans, 1);
    EXPECT_EQ(sum, 6);
}
