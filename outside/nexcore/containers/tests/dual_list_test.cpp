// What the backward links add: the binary search and sorted insertion of ascending lists, the
// backward insertion sort's comparisons, the copy constructor, and splicing only between two-way lists.
#include "nexcore/tdualptrlist.h"
#include "tracked.h"

#include <gtest/gtest.h>

using namespace nexcore_test;
using V = std::vector<int>;

TEST(DualList, SearchLeavesTheCursorOnTheMatchOrTheInsertionPlace) {
    struct Case {
        const char* name;
        V items;
        // A last of -1 means the whole list; a first past the end is brought back, so the whole
        // list is searched.
        int key, first, last;
        bool found;
        int cursor;
    } cases[] = {
        {"empty", {}, 3, 0, -1, false, -1},
        {"found in the middle", {1, 3, 5}, 3, 0, -1, true, 1},
        {"between two items", {1, 3, 5}, 4, 0, -1, false, 2},
        {"above all", {1, 3, 5}, 6, 0, -1, false, -1},
        {"below all", {1, 3, 5}, 0, 0, -1, false, 0},
        {"first item", {1, 3, 5, 7, 9}, 1, 0, -1, true, 0},
        {"last item", {1, 3, 5, 7, 9}, 9, 0, -1, true, 4},
        {"inside a longer list", {1, 3, 5, 7, 9, 11}, 8, 0, -1, false, 4},
        {"one item equal", {4}, 4, 0, -1, true, 0},
        {"above a bounded range", {1, 3, 5, 7}, 4, 0, 1, false, 2},
        {"first outside the list is brought back", {1, 3, 5}, 5, 9, -1, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDualPtrList<int> t;
        for (int v : c.items) t.AddTail(v);
        EXPECT_EQ(t.Search(c.key, c.first, c.last), c.found);
        // Found puts the cursor on the match. Otherwise it is on the first larger item: 4 in
        // {1,3,5} gives 2, a key above all gives -1, and the bounded range 0..1 gives 2, just past
        // it.
        EXPECT_EQ(t.GetCur(), c.cursor);
    }
}

TEST(DualList, InsertSortedPutsEqualValuesAfterTheirRun) {
    struct Case {
        const char* name;
        V items;
        double value;
        bool allow_equal;
        bool inserted;
        V expected;
        // -2 marks the refused case, where the cursor stands on one of the equal items without a
        // fixed index.
        int cursor;
    } cases[] = {
        {"into an empty list", {}, 5, false, true, {5}, 0},
        {"equal allowed", {1, 2, 2, 3}, 2, true, true, {1, 2, 2, 2, 3}, 3},
        {"equal refused", {1, 2, 2, 3}, 2, false, false, {1, 2, 2, 3}, -2},
        {"smallest", {1, 2, 3}, 0, false, true, {0, 1, 2, 3}, 0},
        {"largest", {1, 2, 3}, 4, false, true, {1, 2, 3, 4}, 3},
        {"equal to the last", {1, 2, 3}, 3, true, true, {1, 2, 3, 3}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDualPtrList<double> t;
        for (int v : c.items) t.AddTail(v);
        // Equal values go after their run: 2 into {1,2,2,3} lands at index 3, where the cursor
        // then stands.
        EXPECT_EQ(t.InsertSorted(c.value, c.allow_equal), c.inserted);
        std::vector<double> expected(c.expected.begin(), c.expected.end());
        EXPECT_EQ(contents(t), expected);
        if (c.cursor == -2) {
            ASSERT_FALSE(t.IsOut());
            EXPECT_EQ(t.GetCurData(), c.value);  // on one of the equal items
        } else {
            EXPECT_EQ(t.GetCur(), c.cursor);
        }
    }
}

static int g_comparisons = 0;
static int counting_compare(const int& a, const int& b) {
    ++g_comparisons;
    // Subtraction gives the sign Arrange expects; each call is counted.
    return a - b;
}

TEST(DualList, BackwardSortComparesOncePerItemInOrder) {
    struct Case {
        const char* name;
        V items, sorted;
        int comparisons;
    } cases[] = {
        {"already in order", {1, 2, 3, 4}, {1, 2, 3, 4}, 3},
        {"reversed: each moved item meets its predecessor twice", {3, 2, 1}, {1, 2, 3}, 5},
        {"one out of place", {1, 3, 2}, {1, 2, 3}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDualPtrList<int> t;
        for (int v : c.items) t.AddTail(v);
        g_comparisons = 0;
        t.Arrange(&counting_compare);
        EXPECT_EQ(contents(t), c.sorted);
        // A sorted list of n items costs n-1 comparisons; extra ones come from items that have to
        // move back, so {1,3,2} costs 4 and {3,2,1} costs 5.
        EXPECT_EQ(g_comparisons, c.comparisons);
    }
}

TEST(DualList, PeriodsSortByStartAndKeepTheOrderOfEqualStarts) {
    struct Period {
        double start = 0, end = 0;
        // Both orderings look at start only, so the two periods starting at 600 are equal and a
        // stable sort keeps them in input order, ends 700 then 620.
        bool operator>(const Period& o) const { return start > o.start; }
        bool operator<(const Period& o) const { return start < o.start; }
        bool operator==(const Period& o) const { return start == o.start && end == o.end; }
    };
    TDualPtrList<Period> t;
    t << Period{600, 700} << Period{480, 540} << Period{600, 620};
    t.Arrange(true);
    std::vector<double> ends;
    for (const Period* p = t.GetFirst(); p; p = t.GetNext(p)) ends.push_back(p->end);
    EXPECT_EQ(ends, (std::vector<double>{540, 700, 620}));
}

TEST(DualList, CopyConstructorCopiesEveryItem) {
    reset_counts();
    {
        TDualPtrList<Item> source;
        fill(source, {Item(1, 1), Item(2, 2)});
        source.MoveTo(1);
        TDualPtrList<Item> copy(source);
        EXPECT_EQ(labels(copy), (std::vector<std::string>{"1.1", "2.2"}));
        // The copy starts with no current item and does not take over the source's cursor.
        EXPECT_EQ(copy.GetCur(), -1);
        EXPECT_EQ(source.GetCur(), 1);
        EXPECT_NE(copy.GetFirst(), source.GetFirst());
        source.Clear();
        // The copy's nodes are its own: clearing the source leaves it intact.
        EXPECT_EQ(labels(copy), (std::vector<std::string>{"1.1", "2.2"}));
    }
    EXPECT_EQ(Item::tally.live(), 0);
}

TEST(DualList, ConbineTakesOnlyTwoWayLists) {
    TDualPtrList<int> mine, two_way;
    TList<int> one_way;
    fill(mine, {1});
    fill(two_way, {2, 3});
    fill(one_way, {4, 5});
    // Splicing from a one-way list is refused: the result is mine's unchanged length and one_way
    // keeps its items.
    EXPECT_EQ(mine.Conbine(one_way, 0), 1);
    EXPECT_EQ(contents(one_way), (V{4, 5}));
    EXPECT_EQ(mine.Conbine(two_way, 0), 3);
    EXPECT_EQ(contents(mine), (V{1, 2, 3}));
    V backwards;
    for (const int* p = mine.GetLast(); p; p = mine.GetPre(p)) backwards.push_back(*p);
    EXPECT_EQ(backwards, (V{3, 2, 1}));
    // Nor does a one-way list take a two-way list's nodes.
    fill(two_way, {6, 7, 8});
    // Refused the other way too; 2 is one_way's own length.
    EXPECT_EQ(one_way.Conbine(two_way, 1), 2);
    EXPECT_EQ(contents(two_way), (V{6, 7, 8}));
}
