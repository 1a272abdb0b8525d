// Behaviour shared by the singly and doubly linked lists: the sentinel, cursor walks that wrap
// through -1, editing at head, middle and tail, splicing, reversing, rotating, the stable sorts and
// what happens to the items' lifetimes.
#include "nexcore/tdualptrlist.h"
#include "nexcore/tlist.h"
#include "tracked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace nexcore_test;
using V = std::vector<int>;

template <class List>
class LinkedList : public ::testing::Test {
protected:
    // Each test starts from zeroed counters.
    void SetUp() override { reset_counts(); }
};
template <class T>
struct ListPair {
    using One = TList<T>;
    using Two = TDualPtrList<T>;
};
using ListKinds = ::testing::Types<ListPair<int>::One, ListPair<int>::Two>;
// Every test below runs once for the singly linked TList<int> and once for the doubly linked
// TDualPtrList<int>.
TYPED_TEST_SUITE(LinkedList, ListKinds);

/// The same list kind over another element type.
template <class List, class T>
using Rebind = std::conditional_t<std::is_same_v<List, TList<int>>, TList<T>, TDualPtrList<T>>;

TYPED_TEST(LinkedList, CursorWrapsThroughMinusOne) {
    TypeParam t;
    const std::function<void(TypeParam&)> empty_moves[] = {
        [](TypeParam& l) { l.MoveToFirst(); }, [](TypeParam& l) { l.MoveToLast(); },
        [](TypeParam& l) { l.MoveToNext(); }, [](TypeParam& l) { l.MoveToPre(); },
        [](TypeParam& l) { l.MoveTo(0); }};
    for (const auto& move : empty_moves) {
        // On an empty list every move, MoveTo(0) included, leaves the cursor at -1.
        move(t);
        EXPECT_EQ(t.GetCur(), -1);
    }
    fill(t, {1, 2, 3});
    struct Step {
        const char* name;
        std::function<void(TypeParam&)> move;
        int cursor;
    } steps[] = {
        {"MoveTo(3) is outside", [](TypeParam& l) { l.MoveTo(3); }, -1},
        {"next from -1 is the first", [](TypeParam& l) { l.MoveToNext(); }, 0},
        {"pre from the first is -1", [](TypeParam& l) { l.MoveToPre(); }, -1},
        {"pre from -1 is the last", [](TypeParam& l) { l.MoveToPre(); }, 2},
        {"next from the last is -1", [](TypeParam& l) { l.MoveToNext(); }, -1},
        {"next again is the first", [](TypeParam& l) { l.MoveToNext(); }, 0},
        {"MoveTo(2) reaches the last", [](TypeParam& l) { l.MoveTo(2); }, 2},
        {"MoveTo(1) from behind", [](TypeParam& l) { l.MoveTo(1); }, 1},
        {"MoveTo(-5) is outside", [](TypeParam& l) { l.MoveTo(-5); }, -1},
    };
    // -1 acts as a place between the last and the first item: next from it reaches 0, pre from it
    // the last index, and MoveTo outside 0..2 lands on it instead of being clamped.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.move(t);
        EXPECT_EQ(t.GetCur(), s.cursor);
        if (s.cursor >= 0) {
            // The list holds 1,2,3, so the item at index i is i + 1.
            EXPECT_EQ(t.GetCurData(), s.cursor + 1);
        }
    }
}

TYPED_TEST(LinkedList, ReadsDoNotMoveTheCursor) {
    TypeParam t;
    fill(t, {1, 2, 3});
    t.MoveTo(2);
    // GetAt reads without moving the cursor, also when the cursor is at -1.
    EXPECT_EQ(t.GetAt(1), 2);
    EXPECT_EQ(t.GetAt(0), 1);
    EXPECT_EQ(t.GetCur(), 2);
    t.MoveTo(-1);
    EXPECT_EQ(t.GetAt(2), 3);
    EXPECT_EQ(t.GetCur(), -1);
    t.MoveTo(0);
    EXPECT_EQ(t.GetPre(t.GetAtPointer(1)), t.GetAtPointer(0));  // the item after the cursor
    EXPECT_EQ(t.GetPre(t.GetFirst()), nullptr);
    EXPECT_EQ(t.GetNext(t.GetLast()), nullptr);
    // GetNext and GetPre give null past either end and for a null argument.
    EXPECT_EQ(t.GetNext(nullptr), nullptr);
    EXPECT_EQ(t.GetCur(), 0);
}

TYPED_TEST(LinkedList, EditingAtHeadMiddleTailAndOnAnEmptyList) {
    using Op = std::function<void(TypeParam&)>;
    struct Case {
        const char* name;
        V start;
        int cursor;
        Op op;
        V expected;
        int cursor_after;
        int last;  // the last item afterwards, -1 when empty
    } cases[] = {
        {"InsertCur on empty", {}, -1, [](TypeParam& l) { l.InsertCur(9); }, {9}, 0, 9},
        {"InsertCur at -1 appends", {1, 2}, -1, [](TypeParam& l) { l.InsertCur(9); }, {1, 2, 9}, 2, 9},
        {"InsertCur on the first", {1, 2}, 0, [](TypeParam& l) { l.InsertCur(9); }, {9, 1, 2}, 0, 2},
        {"InsertCur in the middle", {1, 2, 3}, 1, [](TypeParam& l) { l.InsertCur(9); }, {1, 9, 2, 3}, 1, 3},
        {"Insert at the length appends", {1, 2}, -1, [](TypeParam& l) { l.Insert(2, 9); }, {1, 2, 9}, 2, 9},
        {"Insert at 1", {1, 2}, -1, [](TypeParam& l) { l.Insert(1, 9); }, {1, 9, 2}, 1, 2},
        {"Insert at 0 goes first", {1, 2}, 1, [](TypeParam& l) { l.Insert(0, 9); }, {9, 1, 2}, 0, 2},
        {"Insert at -5 goes first", {1, 2}, 1, [](TypeParam& l) { l.Insert(-5, 9); }, {9, 1, 2}, 0, 2},
        {"Insert past the length goes first", {1, 2}, 1, [](TypeParam& l) { l.Insert(3, 9); }, {9, 1, 2}, 0, 2},
        {"InsertHead", {1, 2}, 1, [](TypeParam& l) { l.InsertHead(9); }, {9, 1, 2}, 0, 2},
        {"AddTail on empty", {}, -1, [](TypeParam& l) { l.AddTail(9); }, {9}, 0, 9},
        {"InsertAfterCur at -1", {1, 2}, -1, [](TypeParam& l) { l.InsertAfterCur(9); }, {9, 1, 2}, 0, 2},
        {"InsertAfterCur on the last", {1, 2}, 1, [](TypeParam& l) { l.InsertAfterCur(9); }, {1, 2, 9}, 2, 9},
        {"DelCur on the first", {1, 2, 3}, 0, [](TypeParam& l) { l.DelCur(); }, {2, 3}, -1, 3},
        {"DelCur in the middle", {1, 2, 3}, 1, [](TypeParam& l) { l.DelCur(); }, {1, 3}, 0, 3},
        {"DelCur on the last", {1, 2, 3}, 2, [](TypeParam& l) { l.DelCur(); }, {1, 2}, 1, 2},
        {"DelCur on the only item", {1}, 0, [](TypeParam& l) { l.DelCur(); }, {}, -1, -1},
        {"DelCur at -1 is refused", {1, 2}, -1, [](TypeParam& l) { l.DelCur(); }, {1, 2}, -1, 2},
        {"Clear on empty", {}, -1, [](TypeParam& l) { l.Clear(); }, {}, -1, -1},
        {"Clear", {1, 2}, 1, [](TypeParam& l) { l.Clear(); }, {}, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam t;
        for (int v : c.start) t.AddTail(v);
        // Insert with an index outside 0..length puts the item first, while InsertCur at -1
        // appends; InsertAfterCur at -1 also puts it first.
        t.MoveTo(c.cursor);
        c.op(t);
        EXPECT_EQ(contents(t), c.expected);
        // Inserting leaves the cursor on the new item; deleting moves it back one place, so
        // deleting index 0 leaves -1 and deleting index 1 leaves 0.
        EXPECT_EQ(t.GetCur(), c.cursor_after);
        EXPECT_EQ(t.GetLength(), static_cast<int>(c.expected.size()));
        if (c.cursor_after == -1) {
            // From -1 the next step reaches the item that followed a deleted first item.
            t.MoveToNext();
            EXPECT_EQ(t.GetCur(), t.IsEmpty() ? -1 : 0);
        }
        if (c.last < 0) {
            EXPECT_EQ(t.GetLast(), nullptr);
        } else {
            ASSERT_NE(t.GetLast(), nullptr);
            EXPECT_EQ(*t.GetLast(), c.last);
            // Appending must go after the true last node.
            t.AddTail(100);
            EXPECT_EQ(contents(t).back(), 100);
            // The old last item is now second to last, so the new one went right after it.
            EXPECT_EQ(t.GetAt(t.GetLastIndex() - 1), c.last);
        }
    }
}

TYPED_TEST(LinkedList, SetLengthKeepsTheFirstItems) {
    struct Case {
        const char* name;
        int n;
        bool keep;
        V expected;
        int cursor;
    } cases[] = {
        {"shrink to one", 1, false, {1}, 0},
        {"shrink with keep", 1, true, {1}, 0},
        {"shrink to none", 0, false, {}, -1},
        {"grow with default items", 5, false, {1, 2, 3, 0, 0}, 1},
        {"same length", 3, false, {1, 2, 3}, 1},
        {"negative counts as none", -2, false, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam t;
        fill(t, {1, 2, 3});
        t.MoveTo(1);
        t.SetLength(c.n, c.keep);
        EXPECT_EQ(contents(t), c.expected);
        // Shrinking to one item moves the cursor from 1 to 0 and shrinking to none leaves -1;
        // growing appends default items, 0 for int, and keeps the cursor; keep makes no difference
        // here.
        EXPECT_EQ(t.GetCur(), c.cursor);
    }
    TypeParam fresh(3);
    // A count given to the constructor makes that many default items and no current item.
    EXPECT_EQ(contents(fresh), (V{0, 0, 0}));
    EXPECT_EQ(fresh.GetCur(), -1);
}

TYPED_TEST(LinkedList, SentinelSlotIsWhatTheCursorReadsAtMinusOne) {
    TypeParam t;
    fill(t, {1, 2});
    t.MoveTo(-1);
    // At -1 the cursor designates a sentinel slot: 77 written there reads back, yet no item
    // changes.
    t.SetCurData(77);
    EXPECT_EQ(t.GetCurData(), 77);
    EXPECT_EQ(contents(t), (V{1, 2}));
}

TYPED_TEST(LinkedList, DetachAndConbineMoveNodesWithoutCopying) {
    {
        SCOPED_TRACE("DetachAfter");
        TypeParam t;
        fill(t, {1, 2, 3});
        const int* kept = t.GetFirst();
        std::vector<typename TypeParam::Node*> cut;
        for (int i : {1, 2}) {
            t.MoveTo(i);
            // GetCurPos gives the current node; these are the two nodes DetachAfter(0) is about to
            // cut off.
            cut.push_back(t.GetCurPos());
        }
        t.DetachAfter(0);
        EXPECT_EQ(contents(t), (V{1}));
        // The cursor stays on index 0 and the first node keeps its address.
        EXPECT_EQ(t.GetCur(), 0);
        EXPECT_EQ(t.GetFirst(), kept);
        t.MoveToLast();
        t.DetachAfterCur();  // on the last item: nothing changes
        EXPECT_EQ(contents(t), (V{1}));
        t.AddTail(4);
        EXPECT_EQ(contents(t), (V{1, 4}));
        // The cut-off nodes belong to nobody now: the caller frees them as the list would.
        for (auto* n : cut) {
            // When the list type declares DualNode, its nodes are of that type and are deleted
            // through it; otherwise as plain Node objects.
            if constexpr (requires { typename TypeParam::DualNode; })
                delete static_cast<typename TypeParam::DualNode*>(n);
            else
                delete n;
        }
    }
    {
        SCOPED_TRACE("DetachAfter(-1) empties the list");
        TypeParam t;
        fill(t, {1, 2});
        t.MoveTo(0);
        typename TypeParam::Node* first = t.GetCurPos();
        typename TypeParam::Node* second = first->next;
        // DetachAfter(-1) cuts from the first node on, so both saved nodes are freed by hand.
        t.DetachAfter(-1);
        EXPECT_TRUE(t.IsEmpty());
        EXPECT_EQ(t.GetCur(), -1);
        EXPECT_EQ(t.GetFirst(), nullptr);
        for (auto* n : {first, second}) {
            if constexpr (requires { typename TypeParam::DualNode; })
                delete static_cast<typename TypeParam::DualNode*>(n);
            else
                delete n;
        }
    }
    struct Case {
        const char* name;
        int from;
        V mine, others;
        int other_cursor;
    } cases[] = {
        {"from 2", 2, {1, 2, 30, 40, 50}, {10, 20}, 1},
        {"from 0 empties the other", 0, {1, 2, 10, 20, 30, 40, 50}, {}, -1},
        {"from the length changes nothing", 5, {1, 2}, {10, 20, 30, 40, 50}, 3},
        {"from -1 changes nothing", -1, {1, 2}, {10, 20, 30, 40, 50}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam mine, other;
        fill(mine, {1, 2});
        fill(other, {10, 20, 30, 40, 50});
        mine.MoveTo(1);
        other.MoveTo(3);
        const int* moved = other.GetAtPointer(c.from);
        // Conbine moves other's nodes from index `from` on to mine's tail and returns mine's new
        // length: from 2 moves 30,40,50 and returns 5. A `from` outside 0..length-1 moves nothing.
        EXPECT_EQ(mine.Conbine(other, c.from), static_cast<int>(c.mine.size()));
        EXPECT_EQ(contents(mine), c.mine);
        EXPECT_EQ(contents(other), c.others);
        EXPECT_EQ(mine.GetCur(), 1);
        EXPECT_EQ(mine.GetCurData(), 2);
        // other's cursor was 3: after losing items 2..4 it stands on the new last index 1, after
        // losing all on -1, and it stays at 3 when nothing moves.
        EXPECT_EQ(other.GetCur(), c.other_cursor);
        if (moved && c.mine.size() > 2) {
            // Same address in both lists: the nodes were moved, not copied.
            EXPECT_EQ(mine.GetAtPointer(2), moved);
        }
        mine.AddTail(99);
        EXPECT_EQ(contents(mine).back(), 99);
        // Appending to both after the splice checks that the new items land at the real end of
        // each.
        other.AddTail(98);
        EXPECT_EQ(contents(other).back(), 98);
    }
    TypeParam empty_other, self;
    fill(self, {1, 2});
    EXPECT_EQ(self.Conbine(empty_other, 0), 2);
    // Splicing an empty list, or a list into itself, changes nothing and returns the unchanged
    // length 2.
    EXPECT_EQ(self.Conbine(self, 0), 2);
    EXPECT_EQ(contents(self), (V{1, 2}));
}

TYPED_TEST(LinkedList, ReverseKeepsNodesAndTheCurrentItem) {
    TypeParam t;
    fill(t, {1, 2, 3, 4});
    t.MoveTo(1);
    const int* two = &t.GetCurData();
    t.ReverseList();
    EXPECT_EQ(contents(t), (V{4, 3, 2, 1}));
    EXPECT_EQ(&t.GetCurData(), two);
    // Item 2 moves from index 1 to 4 - 1 - 1 = 2.
    EXPECT_EQ(t.GetCur(), 2);  // the cursor index follows its node
    EXPECT_EQ(*t.GetLast(), 1);
    V backwards;
    for (const int* p = t.GetLast(); p; p = t.GetPre(p)) backwards.push_back(*p);
    // Walking back through GetPre gives the original order, so the backward direction was reversed
    // too.
    EXPECT_EQ(backwards, (V{1, 2, 3, 4}));
    t.MoveToNext();
    EXPECT_EQ(t.GetCurData(), 1);
    t.AddTail(5);
    EXPECT_EQ(contents(t), (V{4, 3, 2, 1, 5}));

    TypeParam one;
    fill(one, {1});
    one.MoveTo(-1);
    one.ReverseList();
    EXPECT_EQ(contents(one), (V{1}));
    // A one-item list reverses to itself, and a cursor at -1 stays there.
    EXPECT_EQ(one.GetCur(), -1);
}

TYPED_TEST(LinkedList, RotateShiftsCyclically) {
    struct Case {
        const char* name;
        int from, to;
        V expected;
        int cursor;
    } cases[] = {
        {"1 to 3", 1, 3, {4, 5, 1, 2, 3}, 0},
        {"3 to 1", 3, 1, {3, 4, 5, 1, 2}, 0},
        {"0 to 2", 0, 2, {4, 5, 1, 2, 3}, 0},
        {"4 to 0", 4, 0, {5, 1, 2, 3, 4}, 0},
        {"equal indexes change nothing", 2, 2, {1, 2, 3, 4, 5}, 3},
        {"an invalid index changes nothing", 1, 5, {1, 2, 3, 4, 5}, 3},
    };
    // The whole list turns so that the item at `from` lands at index `to`: for 1 to 3, item 2 ends
    // at index 3, giving 4,5,1,2,3. The cursor ends at 0; when nothing is done it stays at 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam t;
        fill(t, {1, 2, 3, 4, 5});
        t.MoveTo(3);
        t.Rotate(c.from, c.to);
        EXPECT_EQ(contents(t), c.expected);
        EXPECT_EQ(t.GetCur(), c.cursor);
        V backwards;
        // Inserting each GetPre result at the front rebuilds the forward order, so the backward
        // links must agree with it.
        for (const int* p = t.GetLast(); p; p = t.GetPre(p)) backwards.insert(backwards.begin(), *p);
        EXPECT_EQ(backwards, c.expected);
        t.AddTail(6);
        EXPECT_EQ(contents(t).back(), 6);
    }
}

namespace {
int compare_keys(const Item& a, const Item& b) { return a.key - b.key; }
// Ties every pair, so a stable sort must leave the input order.
int compare_none(const Item&, const Item&) { return 0; }
}  // namespace

TYPED_TEST(LinkedList, SortsAreStableInBothForms) {
    using Items = Rebind<TypeParam, Item>;
    using Strings = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(Items&)> sort;
        Strings expected;
    } cases[] = {
        {"ascending flag", [](Items& l) { l.Arrange(true); }, {"1.2", "2.1", "2.3", "2.5", "3.4"}},
        {"descending flag", [](Items& l) { l.Arrange(false); }, {"3.4", "2.1", "2.3", "2.5", "1.2"}},
        {"comparison function", [](Items& l) { l.Arrange(&compare_keys); }, {"1.2", "2.1", "2.3", "2.5", "3.4"}},
        {"comparison that ties everything", [](Items& l) { l.Arrange(&compare_none); },
         {"2.1", "1.2", "2.3", "3.4", "2.5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Items t;
        // Items read as "key.n"; the three with key 2 come in the order 1, 3, 5 and keep it in
        // every sort, the descending one too.
        fill(t, {Item(2, 1), Item(1, 2), Item(2, 3), Item(3, 4), Item(2, 5)});
        t.MoveTo(2);
        c.sort(t);
        EXPECT_EQ(labels(t), c.expected);
        // A sort of two or more items leaves no current item.
        EXPECT_EQ(t.GetCur(), -1);
        t.AddTail(Item(9, 9));
        EXPECT_EQ(labels(t).back(), "9.9");
    }
    Items one;
    fill(one, {Item(1, 1)});
    one.MoveTo(0);
    one.Arrange(true);
    EXPECT_EQ(one.GetCur(), 0);  // shorter than 2: the cursor stays
}

TYPED_TEST(LinkedList, SortByFlagKeepsTheOrderOfUnorderedItems) {
    using List = Rebind<TypeParam, Unordered>;
    List t;
    fill(t, {Unordered{3}, Unordered{1}, Unordered{2}});
    t.Arrange(true);
    V tags;
    for (const Unordered* p = t.GetFirst(); p; p = t.GetNext(p)) tags.push_back(p->tag);
    // The flag sort must neither drop nor reorder these items; the expected order is the input
    // order.
    EXPECT_EQ(tags, (V{3, 1, 2}));
    EXPECT_EQ(t.GetCur(), -1);
}

TYPED_TEST(LinkedList, NaNNeitherLosesNorDuplicatesItems) {
    using List = Rebind<TypeParam, double>;
    List t;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    fill(t, {3.0, nan, 1.0, 2.0});
    t.Arrange(true);
    // Every comparison with NaN is false, so only the counts of items and of NaNs are checked, not
    // the order.
    std::vector<double> got = contents(t);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](double v) { return std::isnan(v); }), 1);
}

TYPED_TEST(LinkedList, ItemsAreBuiltCopiedAndDestroyedOnce) {
    using Items = Rebind<TypeParam, Item>;
    {
        Items t;
        fill(t, {Item(1), Item(2), Item(3)});
        t.MoveTo(1);
        t.DelCur();
        t.Move(0, 2);
        t.Arrange(false);
        t.Rotate(0, 1);
        t.ReverseList();
        // Three items less the one DelCur removed, grown to four by SetLength.
        t.SetLength(4, true);
        EXPECT_EQ(Item::tally.live(), 4 + 1);  // four items and the sentinel's placeholder
    }
    // Leaving the scope must destroy exactly the four items and the placeholder.
    EXPECT_EQ(Item::tally.live(), 0);
}

TYPED_TEST(LinkedList, FailedNodeAllocationLeavesTheListUnchanged) {
    using Items = Rebind<TypeParam, Item>;
    Items t;
    fill(t, {Item(1, 1), Item(2, 2)});
    t.MoveTo(0);
    const Item three(3, 3);
    Item::throw_at_made = Item::tally.made + 1;  // the item of the next node
    // Building the new node's item fails; the list keeps its two items and takes the next AddTail
    // as usual.
    EXPECT_THROW(t.AddTail(three), std::bad_alloc);
    Item::throw_at_made = 0;
    EXPECT_EQ(labels(t), (std::vector<std::string>{"1.1", "2.2"}));
    t.AddTail(Item(4, 4));
    EXPECT_EQ(labels(t), (std::vector<std::string>{"1.1", "2.2", "4.4"}));
}

TYPED_TEST(LinkedList, FailedConstructionFreesWhatWasBuilt) {
    using Items = Rebind<TypeParam, Item>;
    for (int fail_at : {1, 2, 3, 5}) {
        SCOPED_TRACE(fail_at);
        reset_counts();
        Item::throw_at_made = fail_at;
        // Building six items fails at the given Item; everything built before it, nodes and items,
        // must be freed, so live returns to 0.
        EXPECT_THROW(Items t(6), std::bad_alloc);
        Item::throw_at_made = 0;
        EXPECT_EQ(Item::tally.live(), 0);  // AddressSanitizer reports any node left behind
    }
}

TYPED_TEST(LinkedList, AssignFromCopiesAnyTable) {
    TypeParam source, target;
    fill(source, {4, 5, 6});
    fill(target, {1, 2, 3, 7, 8});
    source.MoveTo(1);
    target.AssignFrom(source);
    EXPECT_EQ(contents(target), (V{4, 5, 6}));
    // AssignFrom replaces all five items with copies of the source's three, leaves no current item
    // and does not move the source's cursor.
    EXPECT_EQ(target.GetCur(), -1);
    EXPECT_EQ(source.GetCur(), 1);
    TypeParam empty;
    // Assigning an empty table empties the target.
    target.AssignFrom(empty);
    EXPECT_TRUE(target.IsEmpty());
}
