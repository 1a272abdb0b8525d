// The contiguous table: growth by its step, spare elements that keep their values, exact resizing,
// insertion of one of its own items, and the stable rank sort (also with a NaN among the items).
// Item counts its constructions, so the size of every buffer made shows in Item::tally.made.
#include "nexcore/tsqtable.h"
#include "tracked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace nexcore_test;
using V = std::vector<int>;

namespace {

V keys(const TSqTable<Item>& t) {
    V out;
    // Reads keys by walking pointers from GetFirst until GetNext returns null.
    for (const Item* p = t.GetFirst(); p; p = t.GetNext(p)) out.push_back(p->key);
    return out;
}

/// Appends items with keys from..to, built before the counting starts.
void append_range(TSqTable<Item>& t, int from, int to) {
    // The items are made here and AddTail copies from them, so any further constructions come from
    // the table's buffers.
    std::vector<Item> items;
    for (int k = from; k <= to; ++k) items.emplace_back(k);
    for (const Item& item : items) t.AddTail(item);
}

}  // namespace

class SqTable : public ::testing::Test {
protected:
    void SetUp() override { reset_counts(); }
    // Every Item made in a test, buffer elements included, must be destroyed by its end.
    void TearDown() override { EXPECT_EQ(Item::tally.live(), 0); }
};

TEST_F(SqTable, GrowsByTheRequestedLengthPlusTheStep) {
    TSqTable<Item> t;  // capacity 0, step 10: no buffer yet
    EXPECT_EQ(Item::tally.made, 0);
    std::vector<Item> items(23);
    const int before = Item::tally.made;
    std::vector<int> buffer_made;  // elements constructed by each append
    for (int k = 0; k < 23; ++k) {
        const int made = Item::tally.made;
        // AddTail returns the index of the new item.
        EXPECT_EQ(t.AddTail(items[k]), k);
        buffer_made.push_back(Item::tally.made - made);
    }
    // A full buffer is replaced by one holding the needed length plus the step of 10: the 1st
    // append makes 1 + 10 = 11, the 12th makes 12 + 10 = 22 and the 23rd 23 + 10 = 33, 66 in all.
    EXPECT_EQ(Item::tally.made - before, 11 + 22 + 33);
    for (int k = 0; k < 23; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(buffer_made[k], k == 0 ? 11 : k == 11 ? 22 : k == 22 ? 33 : 0);
    }
}

TEST_F(SqTable, GivenCapacityAndClearedBufferAreReusedWithoutAllocating) {
    // Capacity 5 and step 10: five elements are built at once, though the table starts empty with
    // no cursor.
    TSqTable<Item> t(5, 10);
    EXPECT_EQ(Item::tally.made, 5);
    EXPECT_EQ(t.GetLength(), 0);
    EXPECT_EQ(t.GetCur(), -1);
    append_range(t, 1, 5);
    EXPECT_EQ(Item::tally.made, 5 + 5);  // only the five source items
    // Clear empties the table but keeps its five elements, so the second fill makes nothing new.
    t.Clear();
    EXPECT_EQ(t.GetLength(), 0);
    EXPECT_EQ(t.GetCur(), -1);
    append_range(t, 6, 10);
    EXPECT_EQ(Item::tally.made, 5 + 10);
    EXPECT_EQ(keys(t), (V{6, 7, 8, 9, 10}));
}

TEST_F(SqTable, SpareElementsKeepTheirValues) {
    TSqTable<Item> t;
    append_range(t, 1, 8);
    // The 8 items sit in a buffer of 11; Decrease only lowers the length, so Increase brings the
    // untouched values 4 to 8 back.
    t.Decrease(5);
    EXPECT_EQ(keys(t), (V{1, 2, 3}));
    t.Increase(5);  // within the capacity: the old values come back
    EXPECT_EQ(keys(t), (V{1, 2, 3, 4, 5, 6, 7, 8}));

    t.MoveTo(7);
    t.DelCur();  // the element behind the new last item still holds the old last item
    // Deleting the last item moves the cursor to the new last, 6.
    EXPECT_EQ(t.GetCur(), 6);
    t.Increase(1);
    EXPECT_EQ(keys(t), (V{1, 2, 3, 4, 5, 6, 7, 8}));
    t.MoveTo(2);
    // Deleting 3 shifts 4 to 8 down one place while the element behind them still holds 8, so 8
    // shows twice once the length grows.
    t.DelCur();
    t.Increase(1);
    EXPECT_EQ(keys(t), (V{1, 2, 4, 5, 6, 7, 8, 8}));
}

TEST_F(SqTable, SetLengthRemakesTheBufferExactlyUnlessItFits) {
    struct Case {
        const char* name;
        int n;
        bool keep;
        int made;  // elements of the new buffer
        V expected;
    } cases[] = {
        {"shrink keeping", 4, true, 4, {1, 2, 3, 4}},
        {"grow keeping: new elements behind", 9, true, 9, {1, 2, 3, 4, 5, 6, 0, 0, 0}},
        {"grow without keeping", 7, false, 7, {0, 0, 0, 0, 0, 0, 0}},
        {"exactly the capacity: nothing is remade", 11, false, 0, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0}},
        {"zero frees the buffer", 0, true, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSqTable<Item> t;
        append_range(t, 1, 6);  // capacity 11
        t.MoveTo(2);
        const int made = Item::tally.made;
        const int destroyed = Item::tally.destroyed;
        // Any length other than the capacity 11 builds a buffer of exactly n, copying the old
        // values only with keep; 11 reuses the buffer, whose five spare elements still hold 0, and
        // 0 frees it. The cursor index stays 2 in every case, even with no items.
        t.SetLength(c.n, c.keep);
        EXPECT_EQ(Item::tally.made - made, c.made);
        // The old buffer of 11 is destroyed whenever a new one is made or the length drops to 0.
        EXPECT_EQ(Item::tally.destroyed - destroyed, c.made || c.n == 0 ? 11 : 0) << "old buffer freed";
        EXPECT_EQ(keys(t), c.expected);
        EXPECT_EQ(t.GetCur(), 2);
    }
}

TEST_F(SqTable, InsertingOneOfItsOwnItemsInsertsItsValue) {
    TSqTable<Item> t;
    t.SetLength(3, false);  // capacity 3: the insertion must replace the buffer
    t[0] = Item(1);
    t[1] = Item(2);
    t[2] = Item(3);
    t.MoveTo(1);
    // The argument refers into the buffer that the insertion replaces, yet the value 3 is
    // inserted, so the value is taken before the old buffer goes.
    t.InsertCur(t.GetAt(2));
    EXPECT_EQ(keys(t), (V{1, 3, 2, 3}));
    EXPECT_EQ(t.GetCur(), 1);
    t.MoveTo(0);
    t.InsertCur(t.GetAt(3));  // within the capacity, where the shift overwrites the source
    EXPECT_EQ(keys(t), (V{3, 1, 3, 2, 3}));
    t.MoveTo(5);
    t.InsertCur(Item(9));  // one past the end appends
    EXPECT_EQ(keys(t), (V{3, 1, 3, 2, 3, 9}));
    t.MoveTo(-1);
    t.InsertCur(Item(7));  // outside 0..length: refused
    t.MoveTo(8);
    t.InsertCur(Item(7));
    EXPECT_EQ(keys(t), (V{3, 1, 3, 2, 3, 9}));
}

TEST_F(SqTable, PointerWalksStopAtTheEnds) {
    TSqTable<int> t;
    fill(t, {1, 2, 3});
    // The walks return null past either end and for a null start, so loops on GetNext or GetPre
    // stop.
    EXPECT_EQ(t.GetNext(t.GetLast()), nullptr);
    EXPECT_EQ(t.GetPre(t.GetFirst()), nullptr);
    EXPECT_EQ(t.GetNext(nullptr), nullptr);
    EXPECT_EQ(t.GetPre(nullptr), nullptr);
    EXPECT_EQ(*t.GetNext(t.GetFirst()), 2);
    t.SetAll(5);
    EXPECT_EQ(contents(t), (V{5, 5, 5}));
    // SetAll sets every item and leaves the cursor at the length, 3.
    EXPECT_EQ(t.GetCur(), 3);
}

namespace {
// Orders by key through the sign of the difference.
int compare_keys(const Item& a, const Item& b) { return a.key - b.key; }
// Counts calls of counting_ties; reset before each sort.
int g_calls = 0;
int counting_ties(const Item&, const Item&) {
    ++g_calls;
    return 0;
}
}  // namespace

TEST_F(SqTable, RankSortsAreStableAndKeepTheCursorIndex) {
    using Strings = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(TSqTable<Item>&)> sort;
        Strings expected;
    } cases[] = {
        {"ascending", [](TSqTable<Item>& t) { t.Arrange(true); }, {"1.2", "1.4", "2.3", "3.1"}},
        {"descending", [](TSqTable<Item>& t) { t.Arrange(false); }, {"3.1", "2.3", "1.2", "1.4"}},
        {"comparison", [](TSqTable<Item>& t) { t.Arrange(&compare_keys); }, {"1.2", "1.4", "2.3", "3.1"}},
        {"all ties", [](TSqTable<Item>& t) { t.Arrange(&counting_ties); }, {"3.1", "1.2", "2.3", "1.4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSqTable<Item> t;
        // Labels read key.tag: the two key-1 items keep their input order in both directions, and
        // a comparison that ties everything leaves the input order.
        t << Item(3, 1) << Item(1, 2) << Item(2, 3) << Item(1, 4);
        t.MoveTo(1);
        g_calls = 0;
        c.sort(t);
        EXPECT_EQ(labels(t), c.expected);
        // The cursor keeps index 1 although another item now sits there.
        EXPECT_EQ(t.GetCur(), 1);
    }
    // Only the last case, all ties, is counted here: four items have 4 * 3 / 2 = 6 pairs, each
    // compared once; a single item needs no comparison.
    EXPECT_EQ(g_calls, 6) << "each pair once";
    TSqTable<Item> one;
    one << Item(1);
    g_calls = 0;
    one.Arrange(&counting_ties);
    EXPECT_EQ(g_calls, 0);
}

TEST_F(SqTable, SortWithANaNKeepsEveryItem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> values;
    } cases[] = {
        {"NaN in the middle", {3, nan, 1, 2}},
        {"NaN first", {nan, 2, 1}},
        {"two NaNs", {2, nan, 1, nan, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool ascending : {true, false}) {
            TSqTable<double> t;
            for (double v : c.values) t.AddTail(v);
            t.Arrange(ascending);
            // NaN positions are not checked; every number must remain and the count of NaNs must
            // match.
            std::vector<double> got = contents(t);
            ASSERT_EQ(got.size(), c.values.size());
            // Takes a copy, drops the NaNs and sorts the rest so both lists compare by their
            // numbers alone.
            auto numbers = [](std::vector<double> v) {
                std::erase_if(v, [](double x) { return std::isnan(x); });
                std::sort(v.begin(), v.end());
                return v;
            };
            EXPECT_EQ(numbers(got), numbers(c.values));
            EXPECT_EQ(std::count_if(got.begin(), got.end(), [](double x) { return std::isnan(x); }),
                      std::count_if(c.values.begin(), c.values.end(), [](double x) { return std::isnan(x); }));
        }
    }
}
