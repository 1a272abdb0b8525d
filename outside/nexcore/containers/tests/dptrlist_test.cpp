// The pointer list and its stack: the cached cursor and its jumps between the ends, insertion before
// the cursor, removal while walking back, ownership by flag, the exchange sort and splicing.
#include "nexcore/tdptrlist.h"
#include "tracked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace nexcore_test;
using V = std::vector<int>;

namespace {

using List = TDPtrList<Owned>;

/// Tags from head to tail, read by index.
V tags(List& l) {
    V out;
    // Each l[i] goes through the non-const operator[], which may move the cached cursor; a null
    // item reads as 0, the tag that append turns into a null pointer.
    for (int i = 0; i < l.Length(); ++i) out.push_back(l[i] ? l[i]->tag : 0);
    return out;
}

/// Tags from tail to head through the const operator[], which does not move the cursor.
V tags_backwards(const List& l) {
    V out;
    // The const overload yields a reference, so this helper is only used where no null item
    // remains; in SetAt's null case the null has already been replaced by 9.
    for (int i = l.Length() - 1; i >= 0; --i) out.push_back(l[i].tag);
    return out;
}

void append(List& l, V tag_list) {
    // A tag of 0 appends a null pointer; any other t appends a new Owned built with t for both
    // arguments.
    for (int t : tag_list) l.Append(t ? new Owned(t, t) : nullptr);
}

// Above 0 when a's key is larger, so a belongs after b.
int by_key(const Owned* a, const Owned* b) { return a->key - b->key; }
int g_calls = 0;
// Counts its calls and calls every pair equal, so a stable sort must leave the order unchanged and
// g_calls shows how many comparisons it made.
int counting_ties(const Owned*, const Owned*) {
    ++g_calls;
    return 0;
}
// Find's callback, where 0 means a match; the null check comes first, so a null item never
// matches.
int tag_is(Owned* item, int* key) { return item && item->tag == *key ? 0 : 1; }

}  // namespace

class PointerList : public ::testing::Test {
protected:
    void SetUp() override { reset_counts(); }
    // Every Owned built in a test must be gone by its end, deleted by an owning list or by the
    // unique_ptrs the referring cases keep.
    void TearDown() override { EXPECT_EQ(Owned::live, 0); }
};

TEST_F(PointerList, NewListIsEmptyAndFirstInsertLeavesNoCurrentNode) {
    List l;
    EXPECT_EQ(l.Length(), 0);
    EXPECT_TRUE(!l);
    EXPECT_EQ(l.Head(), nullptr);
    EXPECT_EQ(l.Tail(), nullptr);
    EXPECT_EQ(l.RemoveCur(), 0);
    Owned* a = new Owned(1, 1);
    l.Insert(a);
    EXPECT_EQ(l.Length(), 1);
    EXPECT_FALSE(!l);
    EXPECT_EQ(l.Head(), a);
    EXPECT_EQ(l.Tail(), a);
    // The only item went in while there was no current node, and Insert leaves none, so RemoveCur
    // has nothing to take.
    EXPECT_EQ(l.RemoveCur(), 0) << "no current node after the first insert";
}

TEST_F(PointerList, InsertGoesBeforeTheCurrentNode) {
    struct Case {
        const char* name;
        int index;  // -1: after MoveEnd
        V expected;
        int current_tag;  // the item current afterwards, 0 for none
    } cases[] = {
        {"before item 2", 2, {1, 2, 9, 3, 4, 5}, 3},
        {"before the head", 0, {9, 1, 2, 3, 4, 5}, 1},
        {"past the end", -1, {1, 2, 3, 4, 5, 9}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List l;
        append(l, {1, 2, 3, 4, 5});
        // Evaluated only to put the cursor on item c.index; after MoveEnd nothing is current and
        // Insert appends.
        if (c.index >= 0) l[c.index];
        else l.MoveEnd();
        l.Insert(new Owned(9, 9));
        // Read through the const operator[], so the cursor Insert left behind is still in place
        // for the RemoveCur check.
        EXPECT_EQ(tags_backwards(l), V(c.expected.rbegin(), c.expected.rend()));
        // The node that was current stays current: RemoveCur removes it.
        Owned::deleted.clear();
        // The owning list deletes what RemoveCur takes, so deleted names the node current before
        // the insert: tag 3 when inserting before index 2. Past the end nothing is current and 0
        // comes back.
        EXPECT_EQ(l.RemoveCur(), c.current_tag ? 1 : 0);
        EXPECT_EQ(Owned::deleted, c.current_tag ? V{c.current_tag} : V{});
    }
}

TEST_F(PointerList, IndexedAccessWalksFromTheCachedNode) {
    List l;
    append(l, {1, 2, 3, 4, 5});
    struct Step {
        int index, tag;
    } steps[] = {{0, 1}, {4, 5}, {0, 1}, {3, 4}, {0, 1}, {1, 2}, {4, 5}, {2, 3}, {2, 3}, {1, 2}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.index);
        ASSERT_NE(l[s.index], nullptr);
        EXPECT_EQ(l[s.index]->tag, s.tag);
    }
    l.MoveEnd();
    EXPECT_EQ(l[2]->tag, 3);  // from no current node the walk starts at the head
    EXPECT_EQ(l[5], nullptr);
    EXPECT_EQ(l[-1], nullptr);
    EXPECT_EQ(l[2]->tag, 3) << "an index outside the list leaves the cursor alone";
    l.MoveToHead();
    EXPECT_EQ(l[1]->tag, 2);
}

TEST_F(PointerList, RemovingWhileWalkingBackwards) {
    struct Case {
        const char* name;
        int owns;
        V removed_tags;
        V kept;
    } cases[] = {
        {"owning list destroys removed items", 1, {2, 4}, {1, 3, 5}},
        {"referring list leaves them alive", 0, {2, 4}, {1, 3, 5}},
        {"remove every item", 1, {1, 2, 3, 4, 5}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_counts();
        std::vector<std::unique_ptr<Owned>> outside;
        {
            List l(c.owns);
            for (int t = 1; t <= 5; ++t) {
                Owned* o = new Owned(t, t);
                // The referring list only borrows these; the unique_ptrs free them after the
                // list's scope, so live is still 5 once the list is gone.
                if (!c.owns) outside.emplace_back(o);
                l.Append(o);
            }
            V visited;
            // Walking from the tail, a removal only renumbers items already visited, so each
            // smaller i still names the next unvisited item and visited stays 5,4,3,2,1.
            for (int i = l.Length() - 1; i >= 0; --i) {
                Owned* item = l[i];
                visited.push_back(item->tag);
                if (std::find(c.removed_tags.begin(), c.removed_tags.end(), item->tag) != c.removed_tags.end()) {
                    EXPECT_EQ(l.RemoveCur(), 1);
                }
            }
            EXPECT_EQ(visited, (V{5, 4, 3, 2, 1}));
            EXPECT_EQ(tags(l), c.kept);
            V expected_deleted = c.owns ? c.removed_tags : V{};
            // Removal follows the walk, 4 before 2, so the record is sorted before it is compared
            // with removed_tags.
            std::sort(Owned::deleted.begin(), Owned::deleted.end());
            EXPECT_EQ(Owned::deleted, expected_deleted);
        }
        EXPECT_EQ(Owned::live, c.owns ? 0 : 5);
    }
}

TEST_F(PointerList, RemoveCurAtTheEndsKeepsTheCursorRule) {
    List l;
    append(l, {1, 2, 3});
    l[0];
    EXPECT_EQ(l.RemoveCur(), 1);
    EXPECT_EQ(l.Head()->tag, 2);
    EXPECT_EQ(l.Length(), 2);
    // The former second item is now current at index 0; take it out alive.
    std::unique_ptr<Owned> taken(l.Head());
    // With owns cleared, RemoveCur unlinks without deleting, leaving the unique_ptr as item 2's
    // only owner; the flag goes back at once so later removals delete again.
    l.owns = 0;
    EXPECT_EQ(l.RemoveCur(), 1);
    l.owns = 1;
    EXPECT_EQ(taken->tag, 2);
    EXPECT_EQ(Owned::deleted, (V{1}));
    EXPECT_EQ(l.Head()->tag, 3);
    // Item 3 is head and tail; removing it leaves no current node, so the next RemoveCur returns
    // 0.
    EXPECT_EQ(l.RemoveCur(), 1);  // the tail: no current node afterwards
    EXPECT_EQ(l.RemoveCur(), 0);
    EXPECT_TRUE(!l);
    append(l, {4, 5});
    EXPECT_EQ(l.Remove(1), 1);
    // Index 1 no longer exists after the first Remove, so the second is refused and 4 stays the
    // tail.
    EXPECT_EQ(l.Remove(1), 0);
    EXPECT_EQ(l.Tail()->tag, 4);
}

TEST_F(PointerList, SetAtReplacesTheItemInItsNode) {
    struct Case {
        const char* name;
        int owns;
        V start;
        int index;
        V deleted;    // by the replacement itself
        V remaining;  // tags afterwards, 9 being the new item
    } cases[] = {
        {"first, owning", 1, {1, 2, 3}, 0, {1}, {9, 2, 3}},
        {"middle, owning", 1, {1, 2, 3}, 1, {2}, {1, 9, 3}},
        {"last, owning", 1, {1, 2, 3}, 2, {3}, {1, 2, 9}},
        {"a null item", 1, {1, 0, 3}, 1, {}, {1, 9, 3}},
        {"not owning", 0, {1, 2, 3}, 1, {}, {1, 9, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_counts();
        std::vector<std::unique_ptr<Owned>> outside;  // the items of the list that owns none
        {
            List l(c.owns);
            append(l, c.start);
            if (!c.owns)
                for (int i = 0; i < l.Length(); ++i) outside.emplace_back(l[i]);
            l[2];  // the cursor elsewhere first: SetAt walks to its own index
            Owned* fresh = new Owned(9, 9);
            if (!c.owns) outside.emplace_back(fresh);
            EXPECT_EQ(l.SetAt(c.index, fresh), 1);
            // Only an owning list deletes the pointer it replaces, and a null one is not deleted,
            // so the null and non-owning cases expect nothing.
            EXPECT_EQ(Owned::deleted, c.deleted);
            EXPECT_EQ(l.Length(), static_cast<int>(c.start.size()));
            EXPECT_EQ(tags(l), c.remaining);
            EXPECT_EQ(tags_backwards(l), V(c.remaining.rbegin(), c.remaining.rend()));
            Owned::deleted.clear();
        }
        // The list's end destroys the new item with the others; the old one is not destroyed again.
        std::sort(Owned::deleted.begin(), Owned::deleted.end());
        V expected;
        if (c.owns)
            for (int t : c.remaining)
                if (t) expected.push_back(t);
        std::sort(expected.begin(), expected.end());
        // For "first, owning" the list ends holding 9, 2 and 3, so each is deleted once and the
        // replaced 1 does not appear again.
        EXPECT_EQ(Owned::deleted, expected);
    }
}

TEST_F(PointerList, SetAtRefusesIndexesOutsideTheList) {
    List l;
    append(l, {1, 2});
    // Kept by a unique_ptr because every SetAt below refuses it and the list never takes it.
    std::unique_ptr<Owned> fresh(new Owned(9, 9));
    for (int index : {-1, 2, 100}) EXPECT_EQ(l.SetAt(index, fresh.get()), 0) << index;
    EXPECT_EQ(tags(l), (V{1, 2}));
    EXPECT_TRUE(Owned::deleted.empty());
    List empty;
    EXPECT_EQ(empty.SetAt(0, fresh.get()), 0);
    // Storing the item a node already holds keeps it alive.
    Owned* first = l[0];
    // Storing a node's own item again returns 1 and deletes nothing, so the node does not end up
    // holding a freed pointer.
    EXPECT_EQ(l.SetAt(0, first), 1);
    EXPECT_TRUE(Owned::deleted.empty());
    EXPECT_EQ(l.Head(), first);
}

TEST_F(PointerList, QuickSortIsAStableExchangeOfPointers) {
    List l;
    append(l, {1, 2, 3, 4});
    // Keys 3,1,3,2 for tags 1..4, so tags 1 and 3 tie at key 3.
    for (int i = 0; i < 4; ++i) l[i]->key = V{3, 1, 3, 2}[i];
    g_calls = 0;
    l.QuickSort(&counting_ties);
    // Six calls for four items, 4·3/2, one per pair; with every pair tied the tags stay 1,2,3,4.
    EXPECT_EQ(g_calls, 6);
    EXPECT_EQ(tags(l), (V{1, 2, 3, 4}));
    l.QuickSort(&by_key);
    // Ascending keys 1,2,3,3 give tags 2 and 4, then the tied 1 and 3 in their old order.
    EXPECT_EQ(tags(l), (V{2, 4, 1, 3}));
    EXPECT_TRUE(Owned::deleted.empty());

    List short_list;
    append(short_list, {1});
    g_calls = 0;
    short_list.QuickSort(&counting_ties);
    EXPECT_EQ(g_calls, 0);
}

TEST_F(PointerList, FindReturnsTheFirstMatch) {
    List l;
    int key = 3;
    EXPECT_EQ(l.Find(&key, &tag_is), nullptr);
    append(l, {1, 3, 3});
    Owned* found = l.Find(&key, &tag_is);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, l[1]);
    key = 7;
    EXPECT_EQ(l.Find(&key, &tag_is), nullptr);
}

TEST_F(PointerList, AppendListMovesNodesAndTheOwnership) {
    // theirs refers without owning; the items it passes to mine are deleted by mine in the end.
    List mine, theirs(0);
    append(mine, {1});
    mine.AppendList(theirs);  // empty other: nothing
    EXPECT_EQ(tags(mine), (V{1}));
    append(theirs, {2, 3});
    mine[0];
    EXPECT_EQ(&mine.AppendList(theirs), &mine);
    EXPECT_EQ(tags(mine), (V{1, 2, 3}));
    EXPECT_EQ(theirs.Length(), 0);
    EXPECT_EQ(theirs.owns, 0);
    EXPECT_EQ(theirs.Head(), nullptr);
    List empty;
    empty.AppendList(mine);
    EXPECT_EQ(tags(empty), (V{1, 2, 3}));
    // mine was emptied into empty above, so this splices an empty list with itself; the next line
    // splices a three-item list with itself, which must keep its length.
    mine.AppendList(mine);
    empty.AppendList(empty);
    EXPECT_EQ(empty.Length(), 3);
    // `empty` owns all three now and destroys them.
}

TEST_F(PointerList, ResetAndDestructionSkipNullItems) {
    List l;
    append(l, {1, 0, 2});
    // Reset deletes the owned items and skips the null one; the list can be filled again
    // afterwards.
    l.Reset();
    EXPECT_EQ(l.Length(), 0);
    EXPECT_EQ(Owned::live, 0);
    append(l, {3});
    EXPECT_EQ(l.Head()->tag, 3);
}

TEST_F(PointerList, CopyToAppendsNewValues) {
    TDPtrList<double> source, target;
    source.Append(new double(1.5));
    source.Append(new double(2.5));
    target.Append(new double(0.5));
    source.CopyTo(target);
    ASSERT_EQ(target.Length(), 3);
    EXPECT_EQ(*target[0], 0.5);
    EXPECT_EQ(*target[2], 2.5);
    EXPECT_NE(target[1], source[0]);
}

TEST_F(PointerList, StackPopsWithoutDestroying) {
    TDPtrStack<Owned> s(1);
    EXPECT_EQ(s.Pop(), nullptr);
    s.Push(new Owned(1, 1));
    s.Push(new Owned(2, 2));
    EXPECT_EQ(s.Top()->tag, 2);
    // Pop hands over the top item without deleting it, even though the stack owns; the unique_ptr
    // takes it.
    std::unique_ptr<Owned> top(s.Pop());
    EXPECT_EQ(top->tag, 2);
    EXPECT_EQ(Owned::live, 2);
    std::unique_ptr<Owned> last(s.Pop());
    EXPECT_EQ(s.Length(), 0);
    EXPECT_TRUE(Owned::deleted.empty());
}
