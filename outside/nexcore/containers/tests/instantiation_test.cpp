// Every member of every template, compiled for the kinds of element the program stores: plain
// numbers and flags, value classes with and without an order, and pointers. Explicit instantiation
// compiles members that no test calls, so a fault or a warning in them shows here.
#include "nexcore/tarray.h"
#include "nexcore/tdptrlist.h"
#include "nexcore/tdualptrlist.h"
#include "nexcore/tlist.h"
#include "nexcore/tpdlist.h"
#include "nexcore/tsptable.h"
#include "nexcore/tsqptable.h"
#include "nexcore/tsqtable.h"
#include "tracked.h"

#include <gtest/gtest.h>

using nexcore_test::Item;
using nexcore_test::Owned;
using nexcore_test::Unordered;

template class TList<bool>;
template class TList<std::int32_t>;
template class TList<Unordered>;
template class TList<Item*>;
template class TDualPtrList<double>;
template class TDualPtrList<Item>;
template class TDualPtrList<Owned*>;
template class TPDList<Owned>;
template class TPDList<double>;
template class TSqTable<int>;
template class TSqTable<float>;
template class TSqTable<Unordered>;
template class TSqTable<Item*>;
template class TSPTable<Owned>;
template class TSqPTable<TSqTable<Item>>;
template class TSqPTable<TDualPtrList<Item>>;
template class TSqTable2<float>;
template class TSqTable2<Item>;
template class TArray<double>;
template class TArray<Item>;
template class TDPtrList<double>;
template class TDPtrList<Owned>;
template class TDPtrStack<Owned>;

namespace {
/// An element that owns what it holds and so has no assignment, as a group of owning lists.
struct OwningGroup {
    TPDList<Owned> members;
};
}  // namespace

TEST(Instantiation, ArraysOfOwningElementsResizeWithoutKeeping) {
    nexcore_test::reset_counts();
    TArray<OwningGroup> groups(2);
    groups[1].members.AddTail(new Owned(1, 1));
    groups.SetLength(3, false);
    EXPECT_EQ(groups[1].members.GetLength(), 0);
    EXPECT_EQ(Owned::live, 0);
}

TEST(Instantiation, IndexesAndCountsAre32BitSigned) {
    static_assert(std::is_same_v<decltype(TList<int>().GetLength()), std::int32_t>);
    static_assert(std::is_same_v<decltype(TSqTable<int>().GetCur()), std::int32_t>);
    static_assert(std::is_same_v<decltype(TArray<int>().GetLength()), std::int32_t>);
    static_assert(sizeof(TDPtrList<int>().Length()) == 4);
    // Owning containers are never copied: a copy would delete every object twice.
    static_assert(!std::is_copy_constructible_v<TPDList<Owned>>);
    static_assert(!std::is_copy_assignable_v<TPDList<Owned>>);
    static_assert(!std::is_copy_constructible_v<TSPTable<Owned>>);
    static_assert(!std::is_copy_constructible_v<TSqPTable<Item>>);
    static_assert(!std::is_copy_constructible_v<TDPtrList<Owned>>);
    static_assert(!std::is_copy_constructible_v<TSqTable<int>>);
    static_assert(!std::is_copy_constructible_v<TArray<int>>);
    static_assert(std::is_copy_assignable_v<TArray<int>>);
    static_assert(std::is_copy_constructible_v<TDualPtrList<int>>);
    SUCCEED();
}
