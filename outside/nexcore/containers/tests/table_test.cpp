// The table interface as every descendant offers it: cursor tests, indexed access, appends, Move,
// the tail-first removals and Find, run on a linked list, a doubly linked list and a contiguous table.
#include "nexcore/tdualptrlist.h"
#include "nexcore/tlist.h"
#include "nexcore/tsqtable.h"
#include "tracked.h"

#include <gtest/gtest.h>

using namespace nexcore_test;
using V = std::vector<int>;

// An empty fixture: TYPED_TEST_SUITE runs every typed test below once for each of the three kinds,
// so each expectation must hold for the lists and the contiguous table alike.
template <class Table>
class TableInterface : public ::testing::Test {};
using TableKinds = ::testing::Types<TList<int>, TDualPtrList<int>, TSqTable<int>>;
TYPED_TEST_SUITE(TableInterface, TableKinds);

// On an empty table the cursor and GetLastIndex are both -1. Every pointer accessor answers null,
// even when handed null, so a pointer walk over an empty table ends at once.
TYPED_TEST(TableInterface, NewTableIsEmptyWithNoCurrentItem) {
    TypeParam t;
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.IsOut());
    EXPECT_TRUE(t.IsBegin());
    EXPECT_EQ(t.GetCur(), -1);
    EXPECT_EQ(t.GetLength(), 0);
    EXPECT_EQ(t.GetLastIndex(), -1);
    EXPECT_FALSE(t.IsValidIndex(0));
    EXPECT_EQ(t.GetFirst(), nullptr);
    EXPECT_EQ(t.GetLast(), nullptr);
    EXPECT_EQ(t.GetNext(nullptr), nullptr);
    EXPECT_EQ(t.GetPre(nullptr), nullptr);
    EXPECT_EQ(t.GetAtPointer(0), nullptr);
}

TYPED_TEST(TableInterface, ValidityAndOutTestsAtTheEdges) {
    TypeParam t;
    fill(t, {1, 2, 3});
    EXPECT_FALSE(t.IsValidIndex(-1));
    EXPECT_FALSE(t.IsValidIndex(3));
    EXPECT_TRUE(t.IsValidIndex(2));
    EXPECT_EQ(t.GetAtPointer(-1), nullptr);
    EXPECT_EQ(t.GetAtPointer(3), nullptr);
    ASSERT_NE(t.GetAtPointer(1), nullptr);
    EXPECT_EQ(*t.GetAtPointer(1), 2);
    // MoveTo(-1) parks the cursor before the first item, where IsOut and IsBegin are both true.
    t.MoveTo(-1);
    EXPECT_TRUE(t.IsOut());
    EXPECT_TRUE(t.IsBegin());
}

TYPED_TEST(TableInterface, IndexedAccessGrowsAtOrPastTheEnd) {
    TypeParam t;
    fill(t, {10, 20});
    t[1] = 21;  // inside: only the cursor moves
    EXPECT_EQ(t.GetLength(), 2);
    EXPECT_EQ(t.GetCur(), 1);
    t[2] = 30;  // at the end: one item more
    EXPECT_EQ(t.GetLength(), 3);
    EXPECT_EQ(t.GetCur(), 2);
    // From length 3, writing index 7 adds indexes 3 to 7, so the length becomes 7 + 1 = 8. Only
    // the written indexes are checked below.
    t[7] = 70;  // past the end: grows to 8 items
    EXPECT_EQ(t.GetLength(), 8);
    EXPECT_EQ(t.GetCur(), 7);
    EXPECT_EQ(t.GetAt(0), 10);
    EXPECT_EQ(t.GetAt(1), 21);
    EXPECT_EQ(t.GetAt(2), 30);
    EXPECT_EQ(t.GetAt(7), 70);
}

TYPED_TEST(TableInterface, AddTailReturnsTheNewIndexAndAppendsChain) {
    TypeParam t;
    // AddTail returns the new item's index and puts the cursor on it. After the two chained <<
    // appends the cursor is on 3, and InsertHead then moves it to 0.
    EXPECT_EQ(t.AddTail(5), 0);
    EXPECT_EQ(t.GetCur(), 0);
    EXPECT_EQ(t.AddTail(6), 1);
    t << 7 << 8;
    EXPECT_EQ(contents(t), (V{5, 6, 7, 8}));
    EXPECT_EQ(t.GetCur(), 3);
    t.InsertHead(4);
    EXPECT_EQ(t.GetCur(), 0);
    EXPECT_EQ(contents(t), (V{4, 5, 6, 7, 8}));
}

// Move(from, to) places item `from` before the item now at `to`; `to` equal to the length means
// the end. With from 0 and to 3, item 1 goes before 4, giving {2, 3, 1, 4}.
TYPED_TEST(TableInterface, MoveTakesAnItemBeforeAnotherPosition) {
    struct Case {
        const char* name;
        int from, to;
        bool moved;
        V expected;
        int cursor;
    } cases[] = {
        {"backwards to the front", 2, 0, true, {3, 1, 2, 4}, 0},
        {"forwards into the middle", 0, 3, true, {2, 3, 1, 4}, 2},
        {"forwards to the end", 0, 4, true, {2, 3, 4, 1}, 3},
        {"backwards into the middle", 3, 1, true, {1, 4, 2, 3}, 1},
        {"onto itself", 1, 1, false, {1, 2, 3, 4}, 2},
        {"just behind itself", 1, 2, false, {1, 2, 3, 4}, 2},
        {"from outside", 4, 0, false, {1, 2, 3, 4}, 2},
        {"to outside", 0, 5, false, {1, 2, 3, 4}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam t;
        fill(t, {1, 2, 3, 4});
        t.MoveTo(2);
        // A true result leaves the cursor on the moved item's new index. A false one (a no-op
        // position, or an index outside 0..length) leaves contents and cursor as they were, so the
        // cursor stays on 2.
        EXPECT_EQ(t.Move(c.from, c.to), c.moved);
        EXPECT_EQ(contents(t), c.expected);
        EXPECT_EQ(t.GetCur(), c.cursor);
    }
}

// Each removal leaves the cursor on the index just before the removed one: removing index 2 gives
// 1, and removing index 0 gives -1.
TYPED_TEST(TableInterface, TailFirstRemovalsLeaveTheCursorBehind) {
    TypeParam t;
    fill(t, {1, 2, 3});
    t.DelTail();
    EXPECT_EQ(contents(t), (V{1, 2}));
    EXPECT_EQ(t.GetCur(), 1);
    t.DelAt(0);
    EXPECT_EQ(contents(t), (V{2}));
    EXPECT_EQ(t.GetCur(), -1);
    t.DelTail();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.GetCur(), -1);

    fill(t, {4, 5});
    t.Clear();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.GetCur(), -1);
}

TYPED_TEST(TableInterface, ForwardWalkDeletingVisitsEveryItemOnce) {
    struct Case {
        const char* name;
        bool (*drop)(int);
        V kept;
    } cases[] = {
        {"every item", [](int) { return true; }, {}},
        {"odd items", [](int v) { return v % 2 != 0; }, {2, 4}},
        {"first and last", [](int v) { return v == 1 || v == 5; }, {2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam t;
        fill(t, {1, 2, 3, 4, 5});
        V visited;
        // Because DelCur leaves the cursor behind, MoveToNext lands on the item that followed the
        // deleted one. Every item is visited exactly once, whatever is dropped.
        for (t.MoveToFirst(); !t.IsOut(); t.MoveToNext()) {
            visited.push_back(t.GetCurData());
            if (c.drop(t.GetCurData())) t.DelCur();
        }
        EXPECT_EQ(visited, (V{1, 2, 3, 4, 5}));
        EXPECT_EQ(contents(t), c.kept);
    }
}

TYPED_TEST(TableInterface, BackwardWalkVisitsEveryItem) {
    TypeParam t;
    fill(t, {1, 2, 3});
    V visited;
    // MoveToPre from index 0 leaves the table and ends the loop. The pointer walk ends when GetPre
    // of the first item answers null.
    for (t.MoveToLast(); !t.IsOut(); t.MoveToPre()) visited.push_back(t.GetCurData());
    EXPECT_EQ(visited, (V{3, 2, 1}));
    V by_pointer;
    for (const int* p = t.GetLast(); p; p = t.GetPre(p)) by_pointer.push_back(*p);
    EXPECT_EQ(by_pointer, (V{3, 2, 1}));
}

// Find's `to` of -1, or past the end, means the last index, and a negative `from` starts at 0. An
// empty range (`from` past the end or above `to`) answers -1.
TYPED_TEST(TableInterface, FindSearchesARangeWithoutMovingTheCursor) {
    TypeParam t;
    fill(t, {7, 3, 7, 9});
    t.MoveTo(1);
    struct Case {
        const char* name;
        int value, from, to, expected;
    } cases[] = {
        {"whole table", 7, 0, -1, 0},
        {"lowest index of equal items in range", 7, 1, -1, 2},
        {"to past the end means the last index", 9, 0, 40, 3},
        {"absent", 5, 0, -1, -1},
        {"from past the end", 7, 4, -1, -1},
        {"from above to", 7, 3, 1, -1},
        {"negative from starts at 0", 7, -3, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.Find(c.value, c.from, c.to), c.expected);
        // Every case re-checks that Find left the cursor on 1.
        EXPECT_EQ(t.GetCur(), 1);
    }
}

// The contiguous table stores any cursor value. So on the empty table MoveToFirst gives 0, still
// out; MoveTo(5) keeps 5; stepping past index 2 gives 3; and stepping back from -1 gives -2. The
// list turns every out-of-range position into -1, and from -1 steps back to its last index, 2.
TEST(TableKinds, CursorEndsDifferBetweenContiguousTablesAndLists) {
    // The contiguous tables use the base's plain arithmetic; the lists wrap through -1.
    TSqTable<int> sq;
    TList<int> list;
    sq.MoveToFirst();
    list.MoveToFirst();
    EXPECT_EQ(sq.GetCur(), 0);
    EXPECT_TRUE(sq.IsOut());
    EXPECT_EQ(list.GetCur(), -1);

    fill(sq, {1, 2, 3});
    fill(list, {1, 2, 3});
    sq.MoveTo(5);
    list.MoveTo(5);
    EXPECT_EQ(sq.GetCur(), 5);
    EXPECT_EQ(list.GetCur(), -1);
    sq.MoveToLast();
    list.MoveToLast();
    sq.MoveToNext();
    list.MoveToNext();
    EXPECT_EQ(sq.GetCur(), 3);
    EXPECT_EQ(list.GetCur(), -1);
    sq.MoveTo(-1);
    sq.MoveToPre();
    list.MoveToPre();
    EXPECT_EQ(sq.GetCur(), -2);
    EXPECT_EQ(list.GetCur(), 2);
}

TEST(TableKinds, DecreaseShortensATableAndLeavesAListAlone) {
    TSqTable<int> sq;
    TList<int> list;
    fill(sq, {1, 2, 3, 4, 5});
    fill(list, {1, 2, 3, 4, 5});
    // Increase(0) changes nothing. Decrease(2) then drops the last two items of the contiguous
    // table but leaves the list untouched, while the list's Increase(2) appends two items that
    // read 0.
    sq.Increase(0);
    list.Increase(0);
    EXPECT_EQ(sq.GetLength(), 5);
    sq.Decrease(2);
    list.Decrease(2);
    EXPECT_EQ(contents(sq), (V{1, 2, 3}));
    EXPECT_EQ(contents(list), (V{1, 2, 3, 4, 5}));
    list.Increase(2);
    EXPECT_EQ(contents(list), (V{1, 2, 3, 4, 5, 0, 0}));
}
