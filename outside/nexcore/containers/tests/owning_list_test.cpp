// The owning containers, TPDList and TSPTable: which operations delete which objects, that sorts and
// moves only move pointers, and that null items own nothing. Owned objects record their deletions.
#include "nexcore/tpdlist.h"
#include "nexcore/tsptable.h"
#include "tracked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace nexcore_test;
using V = std::vector<int>;

namespace {

/// Tags of the objects, 0 for a null item.
template <class Table>
V tags(const Table& t) {
    V out;
    // GetFirst and GetNext yield pointers to the slots, so *p is the stored Owned pointer and may
    // be null; the walk ends when GetNext returns null.
    for (Owned* const* p = t.GetFirst(); p; p = t.GetNext(p)) out.push_back(*p ? (*p)->tag : 0);
    return out;
}

/// Appends an object per tag (0 appends a null item); keys equal tags unless given.
template <class Table>
void add(Table& t, V tag_list, V key_list = {}) {
    for (std::size_t i = 0; i < tag_list.size(); ++i) {
        const int tag = tag_list[i];
        // Owned is built as (key, tag), so a given key_list must be at least as long as tag_list;
        // e.g. add(t, {1, 2}, {3, 1}) appends Owned(3, 1) and Owned(1, 2). A tag of 0 appends
        // nullptr and uses no key.
        t.AddTail(tag ? new Owned(key_list.empty() ? tag : key_list[i], tag) : nullptr);
    }
}

int by_key(const Owned& a, const Owned& b) { return a.key - b.key; }
// Every pair ties, so a stable sort must leave the items in their input order.
int by_nothing(const Owned&, const Owned&) { return 0; }
// Compares the stored pointers rather than the objects; std::less<> gives a total order over
// pointers, which the built-in < does not promise for unrelated objects.
int by_address(Owned* const& a, Owned* const& b) { return a == b ? 0 : (std::less<>{}(a, b) ? -1 : 1); }

}  // namespace

template <class Table>
class Owning : public ::testing::Test {
protected:
    // Starts each test from reset counts, so the live check in TearDown sees only this test's
    // objects.
    void SetUp() override { reset_counts(); }
    // Fails the test if any object made during it was deleted neither by its container nor by the
    // test itself.
    void TearDown() override { EXPECT_EQ(Owned::live, 0) << "an object outlived its owner"; }
};
using OwningKinds = ::testing::Types<TPDList<Owned>, TSPTable<Owned>>;
TYPED_TEST_SUITE(Owning, OwningKinds);

// Each case fills a fresh table, puts the cursor at its index, runs the operation and checks what
// that operation deleted and what is left; once the table is destroyed it checks that the
// destructor deleted exactly the objects that remained.
TYPED_TEST(Owning, EachOperationDeletesExactlyItsObjects) {
    using Op = std::function<void(TypeParam&)>;
    struct Case {
        const char* name;
        V start;
        // MoveTo index before the operation; -1 for the empty table, which has no item to stand
        // on.
        int cursor;
        Op op;
        // Tags the operation itself deleted, in any order; e.g. ReleaseCur on {1, 2} at cursor 1
        // deletes 2 but keeps its slot, leaving {1, 0}.
        V deleted;
        // Tags left afterwards, 0 for a null item; assigning t[3] on {1} expects {1, 0, 0, 4}, so
        // the gap is filled with null items.
        V remaining;
    } cases[] = {
        {"DelCur on an object", {1, 2, 3}, 0, [](TypeParam& t) { t.DelCur(); }, {1}, {2, 3}},
        {"DelCur on the last", {1, 2, 3}, 2, [](TypeParam& t) { t.DelCur(); }, {3}, {1, 2}},
        {"DelCur on a null item", {1, 0, 3}, 1, [](TypeParam& t) { t.DelCur(); }, {}, {1, 3}},
        {"Clear", {1, 0, 3}, 1, [](TypeParam& t) { t.Clear(); }, {1, 3}, {}},
        {"Clear on empty", {}, -1, [](TypeParam& t) { t.Clear(); }, {}, {}},
        {"ReleaseCur", {1, 2}, 1, [](TypeParam& t) { t.ReleaseCur(); }, {2}, {1, 0}},
        {"ReleaseCur on a null item", {1, 0}, 1, [](TypeParam& t) { t.ReleaseCur(); }, {}, {1, 0}},
        {"ReleaseAll twice", {1, 0, 3}, 0, [](TypeParam& t) { t.ReleaseAll(); t.ReleaseAll(); }, {1, 3}, {0, 0, 0}},
        {"SetLength shrinking", {1, 2, 3}, 0, [](TypeParam& t) { t.SetLength(1, true); }, {2, 3}, {1}},
        {"SetLength growing", {1, 2}, 0, [](TypeParam& t) { t.SetLength(5, true); }, {}, {1, 2, 0, 0, 0}},
        {"SetCurData overwrites without deleting", {1, 2}, 0,
         [](TypeParam& t) {
             // SetCurData stores the new pointer without deleting the old one, so the old object
             // is taken first; otherwise tag 1 would never be deleted and TearDown would report
             // it.
             Owned* old = t.GetCurData();
             t.SetCurData(new Owned(9, 9));
             delete old;  // the caller took it out before overwriting
         },
         {1}, {9, 2}},
        {"indexed assignment past the end", {1}, 0, [](TypeParam& t) { t[3] = new Owned(4, 4); }, {}, {1, 0, 0, 4}},
        {"DelTail walk", {1, 2, 3}, 0, [](TypeParam& t) { while (!t.IsEmpty()) t.DelTail(); }, {3, 2, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Live is not reset per case, but every earlier case has deleted all its objects by now,
        // so only this list needs clearing.
        Owned::deleted.clear();
        {
            TypeParam t;
            add(t, c.start);
            t.MoveTo(c.cursor);
            c.op(t);
            // Both lists are sorted because only which tags were deleted is checked, not their
            // order.
            V deleted = Owned::deleted, expected = c.deleted;
            std::sort(deleted.begin(), deleted.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(deleted, expected);
            EXPECT_EQ(tags(t), c.remaining);
            // Cleared again so that after the block deleted holds only what the destructor
            // deleted.
            Owned::deleted.clear();
        }
        V left = c.remaining;
        // Null items own nothing, so zeros are dropped; e.g. ReleaseAll twice leaves {0, 0, 0} and
        // the destructor must delete nothing.
        std::erase(left, 0);
        std::sort(left.begin(), left.end());
        std::sort(Owned::deleted.begin(), Owned::deleted.end());
        EXPECT_EQ(Owned::deleted, left) << "the destructor deletes what remains, once";
    }
}

// Move(from, to) places the item at from before the item that was at to, with the length meaning
// the end; e.g. "0 before 3" on {1, 2, 3, 4} gives {2, 3, 1, 4}. Moving onto its own index or the
// next returns false and changes nothing.
TYPED_TEST(Owning, MoveMovesPointersAndDeletesNothing) {
    struct Case {
        const char* name;
        int from, to;
        bool moved;
        V expected;
        int cursor;
    } cases[] = {
        {"2 before 0", 2, 0, true, {3, 1, 2, 4}, 0},
        {"0 before 3", 0, 3, true, {2, 3, 1, 4}, 2},
        {"0 to the end", 0, 4, true, {2, 3, 4, 1}, 3},
        {"onto itself", 1, 1, false, {1, 2, 3, 4}, 2},
        {"just behind itself", 1, 2, false, {1, 2, 3, 4}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owned::deleted.clear();
        TypeParam t;
        add(t, {1, 2, 3, 4});
        // Taken before the move so the same address can be found under the cursor afterwards,
        // showing the pointer moved rather than a copy of the object.
        Owned* moved = c.moved ? t.GetAt(c.from) : nullptr;
        // With the cursor at 2 both outcomes show: after a real move it follows the moved item to
        // its new index, otherwise it stays at 2.
        t.MoveTo(2);
        EXPECT_EQ(t.Move(c.from, c.to), c.moved);
        EXPECT_EQ(tags(t), c.expected);
        EXPECT_EQ(t.GetCur(), c.cursor);
        EXPECT_TRUE(Owned::deleted.empty());
        EXPECT_EQ(Owned::live, 4);
        if (moved) {
            EXPECT_EQ(t.GetCurData(), moved);
        }
    }
}

// Tags 1 to 4 carry keys {3, 1, 2, 1}, so ascending gives tags {2, 4, 3, 1}; 2 and 4 tie and keep
// their input order in both directions, which shows the sort is stable.
TYPED_TEST(Owning, ObjectSortsAreStableAndCallTheComparisonWithObjects) {
    using Op = std::function<void(TypeParam&)>;
    struct Case {
        const char* name;
        Op sort;
        V expected;
    } cases[] = {
        {"ascending", [](TypeParam& t) { t.Arrange(true); }, {2, 4, 3, 1}},
        {"descending", [](TypeParam& t) { t.Arrange(false); }, {1, 3, 2, 4}},
        {"object comparison", [](TypeParam& t) { t.Arrange(&by_key); }, {2, 4, 3, 1}},
        {"comparison that ties everything", [](TypeParam& t) { t.Arrange(&by_nothing); }, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owned::deleted.clear();
        TypeParam t;
        add(t, {1, 2, 3, 4}, {3, 1, 2, 1});  // tags 2 and 4 share key 1
        c.sort(t);
        EXPECT_EQ(tags(t), c.expected);
        EXPECT_TRUE(Owned::deleted.empty());
    }
}

// Addresses have no predictable order, so only the set of tags and the absence of deletions are
// checked.
TYPED_TEST(Owning, PointerSortDeletesNothing) {
    TypeParam t;
    add(t, {1, 2, 3});
    t.Arrange(&by_address);
    EXPECT_TRUE(Owned::deleted.empty());
    EXPECT_EQ(Owned::live, 3);
    V sorted = tags(t);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (V{1, 2, 3}));
}

TEST(OwningList, NewListHoldsNullItemsAndAReadableSentinel) {
    reset_counts();
    // Three null items and no cursor; GetCurData at -1 reads a slot instead of failing.
    TPDList<Owned> t(3);
    EXPECT_EQ(t.GetLength(), 3);
    EXPECT_EQ(t.GetCur(), -1);
    EXPECT_EQ(t.GetCurData(), nullptr);  // the sentinel's slot
    EXPECT_TRUE(t.IsCurNull());
    EXPECT_EQ(tags(t), (V{0, 0, 0}));
}

// Objects are sorted and null items go behind them in either direction; e.g. {3, 0, 1, 0, 2}
// descending gives {3, 2, 1, 0, 0}.
TEST(OwningList, SortByOrderMovesNullItemsToTheEnd) {
    struct Case {
        const char* name;
        V tag_list;
        bool ascending;
        V expected;
    } cases[] = {
        {"ascending", {3, 0, 1, 0, 2}, true, {1, 2, 3, 0, 0}},
        {"descending", {3, 0, 1, 0, 2}, false, {3, 2, 1, 0, 0}},
        {"leading nulls", {0, 0, 2, 1}, true, {1, 2, 0, 0}},
        {"all null", {0, 0, 0}, true, {0, 0, 0}},
        {"null then one object", {0, 5}, true, {5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_counts();
        {
            TPDList<Owned> t;
            add(t, c.tag_list);
            t.Arrange(c.ascending);
            EXPECT_EQ(tags(t), c.expected);
            // Holds for every case, even all null where nothing changes place; the list without
            // null items below keeps the cursor at -1.
            EXPECT_EQ(t.GetCur(), t.GetLastIndex()) << "null items moved: the cursor is on the last";
            EXPECT_TRUE(Owned::deleted.empty());
        }
        EXPECT_EQ(Owned::live, 0);
    }
    TPDList<Owned> no_nulls;
    add(no_nulls, {2, 1});
    no_nulls.Arrange(true);
    EXPECT_EQ(no_nulls.GetCur(), -1);
}

TEST(OwningList, SearchComparesObjectsAndConbineHandsThemOver) {
    reset_counts();
    TPDList<Owned> t;
    add(t, {1, 3, 5});
    // A local object, not owned by the list, used only as the search key.
    Owned key(4, 0);
    EXPECT_FALSE(t.Search(key, 0, -1));
    // A miss for key 4 still moves the cursor, here onto tag 5.
    EXPECT_EQ(t.GetCurItem().tag, 5);
    key.key = 3;
    EXPECT_TRUE(t.Search(key, 0, -1));
    EXPECT_EQ(t.GetCur(), 1);

    {
        TPDList<Owned> other;
        add(other, {7, 8});
        // Conbine takes other's objects, so other's destructor at the end of the block deletes
        // nothing and the later Clear on t deletes all five.
        t.Conbine(other, 0);
        EXPECT_TRUE(other.IsEmpty());
    }
    EXPECT_TRUE(Owned::deleted.empty());
    t.Clear();
    std::sort(Owned::deleted.begin(), Owned::deleted.end());
    EXPECT_EQ(Owned::deleted, (V{1, 3, 5, 7, 8}));
}

TEST(OwningTable, FetchCurHandsTheObjectToTheCaller) {
    reset_counts();
    TSPTable<Owned> t;
    add(t, {1, 2});
    t.MoveTo(0);
    // FetchCur hands back the object and leaves a null item in its slot; the unique_ptr deletes it
    // when the test ends.
    std::unique_ptr<Owned> fetched(t.FetchCur());
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->tag, 1);
    EXPECT_EQ(tags(t), (V{0, 2}));
    // -1 and the length 2 are outside the table, and FetchCur returns null there.
    for (int outside : {-1, 2}) {
        t.MoveTo(outside);
        EXPECT_EQ(t.FetchCur(), nullptr);
    }
    EXPECT_TRUE(Owned::deleted.empty());
}

// Cutting off deletes the objects in the lost slots and growing adds null items; SetLength without
// keep deletes every object and leaves nulls with the cursor on the last index.
TEST(OwningTable, ResizingDeletesCutOffObjectsAndAddsNullItems) {
    struct Case {
        const char* name;
        V start;
        std::function<void(TSPTable<Owned>&)> op;
        V deleted;
        V remaining;
        // The last case expects the slot regained by Realloc(3) to be null, so no second pointer
        // to tag 3 comes back to be deleted twice.
        int cursor;
    } cases[] = {
        {"Realloc grows with nulls", {1, 2}, [](TSPTable<Owned>& t) { t.Realloc(5); }, {}, {1, 2, 0, 0, 0}, 0},
        {"Realloc cuts off", {1, 2, 0}, [](TSPTable<Owned>& t) { t.Realloc(1); }, {2}, {1}, 0},
        {"Realloc cuts off then grows", {1, 2}, [](TSPTable<Owned>& t) { t.Realloc(1); t.Realloc(2); }, {2}, {1, 0}, 0},
        {"SetLength keep cuts off", {1, 2, 3}, [](TSPTable<Owned>& t) { t.SetLength(1, true); }, {2, 3}, {1}, 0},
        {"SetLength keep grows", {1, 2}, [](TSPTable<Owned>& t) { t.SetLength(4, true); }, {}, {1, 2, 0, 0}, 0},
        {"SetLength without keep", {1, 2}, [](TSPTable<Owned>& t) { t.SetLength(3, false); }, {1, 2}, {0, 0, 0}, 2},
        {"DelCur leaves no second pointer behind", {1, 2, 3}, [](TSPTable<Owned>& t) { t.DelCur(); t.Realloc(3); },
         {1}, {2, 3, 0}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_counts();
        {
            TSPTable<Owned> t;
            add(t, c.start);
            t.MoveTo(0);
            c.op(t);
            // Compared unsorted, so deletions are expected in slot order, e.g. {2, 3} when cutting
            // {1, 2, 3} to one item.
            EXPECT_EQ(Owned::deleted, c.deleted);
            EXPECT_EQ(tags(t), c.remaining);
            EXPECT_EQ(t.GetCur(), c.cursor);
        }
        EXPECT_EQ(Owned::live, 0);
    }
}

TEST(OwningTable, ClearKeepsTheBufferForRefilling) {
    reset_counts();
    TSPTable<Owned> t;
    add(t, {1, 2, 3});
    // Deletes all three objects and resets length to 0 and cursor to -1, keeping the buffer.
    t.Clear();
    EXPECT_EQ(t.GetLength(), 0);
    EXPECT_EQ(t.GetCur(), -1);
    EXPECT_EQ(Owned::live, 0);
    // Growth within the old capacity brings back items: they must be null, not the deleted pointers.
    t.Realloc(3);
    EXPECT_EQ(tags(t), (V{0, 0, 0}));
}
