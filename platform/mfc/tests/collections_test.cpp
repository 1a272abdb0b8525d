/*
 * Tests the container classes: walks and edits lists through POSITION values, checks array growth
 * and the refused calls that throw CInvalidArgException, checks the serialized bytes of arrays and
 * maps, and checks that string map iteration follows hash buckets. The helpers throws_invalid_arg,
 * contents and keys_in_order are shared by the tests.
 */
#include "platform/mfc/collections.h"
#include "platform/mfc/file.h"
#include "platform/mfc/map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns true only when fn throws CInvalidArgException*, which it frees; any other exception
// propagates.
template <class Fn>
bool throws_invalid_arg(Fn&& fn) {
    try {
        fn();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

std::vector<std::wstring> contents(const CStringList& list) {
    std::vector<std::wstring> out;
    // GetNext returns the element at p and moves p on, giving null after the tail.
    for (POSITION p = list.GetHeadPosition(); p;) out.push_back(list.GetNext(p).str());
    return out;
}

TEST(Lists, PositionsWalkInsertAndRemove) {
    CStringList list;
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail(L"b");
    list.AddHead(L"a");
    POSITION c = list.AddTail(L"c");
    // Inserting before and after c places b2 and d right around it.
    list.InsertBefore(c, L"b2");
    list.InsertAfter(c, L"d");
    list.InsertBefore(nullptr, L"head");  // nullptr means the head
    list.InsertAfter(nullptr, L"tail");   // ... or the tail
    EXPECT_EQ(contents(list), (std::vector<std::wstring>{L"head", L"a", L"b", L"b2", L"c", L"d", L"tail"}));

    POSITION b = list.Find(L"b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(list.Find(L"b", b), nullptr);  // search starts after `b`
    // Zero-based: head, a, b, b2, c puts c at index 4; index 7 equals the count and -1 is below
    // zero, so both give null.
    EXPECT_EQ(list.GetAt(list.FindIndex(4)), L"c");
    EXPECT_EQ(list.FindIndex(7), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    list.RemoveAt(b);
    EXPECT_EQ(list.RemoveHead(), L"head");
    EXPECT_EQ(list.RemoveTail(), L"tail");
    EXPECT_EQ(contents(list), (std::vector<std::wstring>{L"a", L"b2", L"c", L"d"}));

    std::vector<std::wstring> backwards;
    // GetPrev mirrors GetNext, stepping p toward the head.
    for (POSITION p = list.GetTailPosition(); p;) backwards.push_back(list.GetPrev(p).str());
    EXPECT_EQ(backwards, (std::vector<std::wstring>{L"d", L"c", L"b2", L"a"}));

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    // An empty list throws from GetHead and RemoveTail instead of returning a value.
    EXPECT_TRUE(throws_invalid_arg([&] { list.GetHead(); }));
    EXPECT_TRUE(throws_invalid_arg([&] { list.RemoveTail(); }));
}

TEST(Lists, TypedPointerList) {
    struct Item : CObject {
        int v = 0;
    };
    Item x, y;
    x.v = 1;
    y.v = 2;
    // The typed list hands back Item* from GetNext and GetTail without casts.
    CTypedPtrList<CObList, Item*> list;
    list.AddTail(&x);
    list.AddHead(&y);
    int sum = 0;
    // y was added at the head, so the digits come out 2 then 1.
    for (POSITION p = list.GetHeadPosition(); p;) sum = sum * 10 + list.GetNext(p)->v;
    EXPECT_EQ(sum, 21);
    EXPECT_EQ(list.GetTail(), &x);
}

TEST(Arrays, GrowInsertRemoveAndRangeChecks) {
    CArray<int, int> a;
    // Size 0 with a grow-by of 8.
    a.SetSize(0, 8);
    EXPECT_EQ(a.Add(1), 0);
    EXPECT_EQ(a.Add(2), 1);
    a.InsertAt(1, 9, 2);  // 1 9 9 2
    // The array had 4 elements, so indexes 4 and 5 are filled with zeros and 7 goes to index 6.
    a.InsertAt(6, 7);     // past the end: grows with zeros, then inserts
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{1, 9, 9, 2, 0, 0, 7}));
    // Removes the two 9s, leaving 1 2 0 0 7; SetAtGrow then grows to 7 elements with a zero at
    // index 5.
    a.RemoveAt(1, 2);
    a.SetAtGrow(6, 5);
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{1, 2, 0, 0, 7, 0, 5}));
    EXPECT_EQ(a.GetUpperBound(), 6);
    a.ElementAt(0) = 4;
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(a.GetData()[4], 7);

    // Each call is out of range for the 7-element array, e.g. RemoveAt(6, 2) would reach index 7.
    struct Case {
        const char* name;
        std::function<void()> fn;
    } cases[] = {
        {"GetAt -1", [&] { a.GetAt(-1); }},
        {"GetAt size", [&] { a.GetAt(7); }},
        {"SetAt size", [&] { a.SetAt(7, 0); }},
        {"RemoveAt past end", [&] { a.RemoveAt(6, 2); }},
        {"RemoveAt negative", [&] { a.RemoveAt(-1); }},
        {"InsertAt negative", [&] { a.InsertAt(-1, 0); }},
        {"SetSize negative", [&] { a.SetSize(-1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(throws_invalid_arg(c.fn));
    }
    EXPECT_EQ(a.GetSize(), 7);  // nothing changed by the refused calls
}

// Each array stores a WORD count and then its elements; both strings use the wide form FF FE FF,
// and the WORD 0x0102 is written as 02 01.
TEST(Arrays, StringAndWordArraysSerialize) {
    CStringArray strings;
    strings.Add(L"ab");
    strings.Add("x");
    CWordArray words;
    words.Add(0x0102);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        strings.Serialize(ar);
        words.Serialize(ar);
    }
    std::vector<BYTE> bytes = file.Detach();
    std::vector<BYTE> want = {0x02, 0x00, 0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b', 0, 0xFF, 0xFE, 0xFF, 0x01, 'x', 0,
                              0x01, 0x00, 0x02, 0x01};
    EXPECT_EQ(bytes, want);
    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&in, CArchive::load);
    CStringArray s2;
    CWordArray w2;
    s2.Serialize(ar);
    w2.Serialize(ar);
    ASSERT_EQ(s2.GetSize(), 2);
    EXPECT_EQ(s2[1], L"x");
    EXPECT_EQ(w2[0], 0x0102);
}

// Collects keys in GetStartPosition and GetNextAssoc order, which is the map's bucket order.
std::vector<std::wstring> keys_in_order(const CMapStringToString& map) {
    std::vector<std::wstring> keys;
    CString k, v;
    for (POSITION p = map.GetStartPosition(); p;) {
        map.GetNextAssoc(p, k, v);
        keys.push_back(k.str());
    }
    return keys;
}

TEST(Maps, StringMapIteratesByBucketNewestFirst) {
    // Buckets of 17: "a" -> 97 % 17 = 12, "r" -> 114 % 17 = 12, "b" -> 13, "ab" -> 3299 % 17 = 1.
    EXPECT_EQ(platform::mfc::hash_string_key(L"ab"), 3299u);
    CMapStringToString map;
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    map[L"a"] = L"1";
    map.SetAt(L"b", L"2");
    map.SetAt(L"r", L"3");
    map.SetAt(L"ab", L"4");
    // Ascending buckets 1, 12, 13, and within bucket 12 the newer "r" comes before "a".
    EXPECT_EQ(keys_in_order(map), (std::vector<std::wstring>{L"ab", L"r", L"a", L"b"}));

    map.SetAt(L"a", L"5");  // replacing a value keeps its place
    EXPECT_EQ(keys_in_order(map), (std::vector<std::wstring>{L"ab", L"r", L"a", L"b"}));
    CString v;
    EXPECT_TRUE(map.Lookup(L"a", v));
    EXPECT_EQ(v, L"5");
    EXPECT_FALSE(map.Lookup(L"A", v));  // keys are case-sensitive
    EXPECT_TRUE(map.RemoveKey(L"r"));
    EXPECT_FALSE(map.RemoveKey(L"r"));
    EXPECT_EQ(keys_in_order(map), (std::vector<std::wstring>{L"ab", L"a", L"b"}));
    EXPECT_EQ(map.GetCount(), 3);

    // Resizing a filled table keeps every association.
    map.InitHashTable(3);
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_TRUE(map.Lookup(L"b", v));
    EXPECT_EQ(v, L"2");
    EXPECT_EQ(keys_in_order(map).size(), 3u);
}

// The map stores a count and then each key and value in iteration order, so "a" (bucket 12) comes
// before "b" (bucket 13) although "b" was added first.
TEST(Maps, StringMapSerializesInIterationOrder) {
    CMapStringToString map;
    map.SetAt(L"b", L"2");
    map.SetAt(L"a", L"1");
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        map.Serialize(ar);
    }
    std::vector<BYTE> bytes = file.Detach();
    std::vector<BYTE> want = {0x02, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 'a', 0, 0xFF, 0xFE, 0xFF, 0x01, '1', 0,
                              0xFF, 0xFE, 0xFF, 0x01, 'b', 0, 0xFF, 0xFE, 0xFF, 0x01, '2', 0};
    EXPECT_EQ(bytes, want);
    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&in, CArchive::load);
    CMapStringToString back;
    back.Serialize(ar);
    EXPECT_EQ(keys_in_order(back), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(Maps, PointerMaps) {
    int x = 0;
    // The untyped map hands back void*; the typed map below hands back int* directly.
    CMapWordToPtr words;
    words.SetAt(static_cast<WORD>(40), &x);
    void* p = nullptr;
    EXPECT_TRUE(words.Lookup(static_cast<WORD>(40), p));
    EXPECT_EQ(p, &x);
    CTypedPtrMap<CMapStringToPtr, CString, int*> typed;
    typed.SetAt(L"x", &x);
    int* got = nullptr;
    EXPECT_TRUE(typed.Lookup(L"x", got));
    EXPECT_EQ(got, &x);
}

}  // namespace
