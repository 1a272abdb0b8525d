// Wide strings, text helpers, number helpers and the kernel's value guards.
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/text_utils.h"
#include "nexcore/wcstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// %s accepts both a TWCString and a std::wstring, and 1.5 prints as "1.50" under %.2f.
TEST(WCString, FormatsWithWideTextAndGrows) {
    TWCString name(L"日照");
    TWCString s;
    s.Format(L"%s<%.2f>:%d", name, 1.5, -7);
    EXPECT_EQ(s.str(), L"日照<1.50>:-7");
    std::wstring long_text(1000, L'x');
    // 1000 characters plus the two brackets give 1002, so Format grows past any fixed buffer.
    s.Format(L"[%s]", long_text);
    EXPECT_EQ(s.GetLength(), 1002);
    s += L"!";
    EXPECT_EQ(s.str().back(), L'!');
    // Built from a null pointer, the string is simply empty.
    TWCString empty(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(WCString, ListOwnsCopiesOfItsStrings) {
    wchar_t source[] = L"甲";
    TWCStringList list;
    list.AddString(source);
    // A null entry is stored as an empty string but still counts as an item, so Length is 2.
    list.AddString(nullptr);
    source[0] = L'乙';   // the list holds a copy, not the caller's buffer
    ASSERT_EQ(list.Length(), 2);
    EXPECT_STREQ(list[0], L"甲");
    EXPECT_STREQ(list[1], L"");
    EXPECT_EQ(list.IndexOf(L"甲"), 0);
    EXPECT_EQ(list.IndexOf(L"丙"), -1);
    list.RemoveCur();   // freed with delete[] (the sanitizer build checks the pairing)
}

// A global is needed because the writer is a plain function with no context argument.
std::wstring g_printed;
void collect(const wchar_t* text) { g_printed += text; }

TEST(WCString, AdsoutPrintsThroughTheCommandLineWriter) {
    g_printed.clear();
    // The writer is reset to nullptr afterwards so later output does not land in g_printed.
    nexcore::set_command_line_writer(collect);
    VskGeLib::adsout << L"\n共耗时" << 12 << L"秒；" << 0.5;
    nexcore::set_command_line_writer(nullptr);
    EXPECT_EQ(g_printed, L"\n共耗时12秒；0.5");
}

// Reduces UCmpLabel's result to -1, 0 or 1, since only its sign is compared.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(TextUtils, LabelOrder) {
    struct Case { const wchar_t* a; const wchar_t* b; int expected; };
    // Each pair is also checked reversed with the sign flipped, and null compares as empty. The
    // 20-digit labels must compare by length and value without overflowing any integer.
    const Case cases[] = {
        {L"", L"", 0},
        {nullptr, L"", 0},
        {L"", L"A", -1},
        {L"2", L"10", -1},           // digit runs by value
        {L"A2", L"A10", -1},
        {L"007", L"7", 0},           // leading zeros ignored
        {L"a", L"B", -1},            // letters without case
        {L"abc", L"ABC", 0},
        {L"1-2", L"1-10", -1},
        {L"楼1", L"楼1A", -1},        // a prefix sorts first
        {L"99999999999999999999", L"100000000000000000000", -1},   // longer than any integer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : L"(null)") << " vs " << c.b);
        EXPECT_EQ(sign(VskExport::UCmpLabel(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(VskExport::UCmpLabel(c.b, c.a)), -c.expected);
    }
}

TEST(TextUtils, DigitsAndCopies) {
    // Only the digits 0-9 count: null, empty, a letter or a minus sign give false.
    EXPECT_FALSE(VskExport::IsDigital(nullptr));
    EXPECT_FALSE(VskExport::IsDigital(L""));
    EXPECT_TRUE(VskExport::IsDigital(L"0123"));
    EXPECT_FALSE(VskExport::IsDigital(L"12a"));
    EXPECT_FALSE(VskExport::IsDigital(L"-1"));

    // Filling the buffer with 'z' makes a missing terminator show up as trailing z characters.
    wchar_t buf[16] = L"zzzzzzzzzz";
    // A count of 3 copies "101" and terminates it there.
    EXPECT_STREQ(VskExport::StrCpy(buf, L"101-3", 3), L"101");
    EXPECT_STREQ(VskExport::StrCpy(buf, L"ab"), L"ab");
    EXPECT_STREQ(VskExport::StrCpy(buf, L"ab", 10), L"ab");   // a count past the end stops there
    EXPECT_STREQ(VskExport::StrCpy(buf, nullptr, 3), L"");
}

TEST(TextUtils, ListItems) {
    struct Case { const wchar_t* list; int index; const wchar_t* expected; };
    // Items count from 1, and an index past the last item gives nullptr. Commas, semicolons, tabs
    // and their full-width forms all separate items, and " a ; b\tc，d；e " yields a to e as five
    // items.
    const Case cases[] = {
        {L"", 1, L""},                       // an empty list has one empty item
        {L"", 2, nullptr},
        {L"北京,39.9,116.4", 1, L"北京"},
        {L"北京,39.9,116.4", 3, L"116.4"},
        {L"北京,39.9,116.4", 4, nullptr},
        {L"北京,39.9,116.4", 0, nullptr},     // items count from 1
        {L" a ; b\tc，d；e ", 5, L"e"},
        {L"a,,c", 2, L""},                    // an empty item keeps its place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << " #" << c.index);
        wchar_t out[VskExport::kListItemSize];
        const wchar_t* got = VskExport::GetStringAtIndex(c.list, c.index, out);
        if (!c.expected) { EXPECT_EQ(got, nullptr); continue; }
        ASSERT_EQ(got, out);
        EXPECT_STREQ(got, c.expected);
    }
    std::wstring huge(1000, L'x');
    wchar_t out[VskExport::kListItemSize];
    // A 1000-character item is cut to kListItemSize - 1 characters plus the terminator.
    ASSERT_NE(VskExport::GetStringAtIndex(huge.c_str(), 1, out), nullptr);
    EXPECT_EQ(std::wstring(out).size(), size_t(VskExport::kListItemSize - 1));   // cut, not overrun
}

TEST(TextUtils, WholePartsWithTolerance) {
    struct Case { double value; int expected; };
    // Values within 1e-6 of a whole number snap to it (2.9999999 → 3); others are cut toward zero
    // (2.99 → 2, -2.5 → -2), and values outside int range clamp to INT_MAX or INT_MIN.
    const Case cases[] = {
        {0.0, 0}, {2.5, 2}, {-2.5, -2}, {2.9999999, 3}, {-2.9999999, -3},
        {3.0000001, 3}, {2.99, 2}, {116.999, 116}, {1e20, INT_MAX}, {-1e20, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TNumeric(c.value, 1e-6).AsInt(), c.expected);
    }
}

TEST(TextUtils, FlagWord) {
    // 0x12 has bit 0x2 set and 0x4 clear; setting 0x4 and clearing 0x2 gives 0x14.
    TWFlag f(0x12);
    EXPECT_TRUE(f.Is(0x2));
    EXPECT_TRUE(f.IsNot(0x4));
    f.Set(0x4);
    f.Clear(0x2);
    EXPECT_EQ(static_cast<std::uint32_t>(f), 0x14u);
}

TEST(Guards, NestedValuesRestoreInReverseOrder) {
    int flag = 7;
    {
        // TPushValue sets the variable on construction and puts the old value back when it goes
        // out of scope, so nested guards unwind from the inside out: 2, then 1, then 7.
        TPushValue<int> outer(flag, 1);
        EXPECT_EQ(flag, 1);
        {
            TPushValue<int> inner(flag, 2);
            EXPECT_EQ(flag, 2);
        }
        EXPECT_EQ(flag, 1);
    }
    EXPECT_EQ(flag, 7);

    double zero = VskGeLib::g_distZero;
    int marker = 0;
    void* pointer = nullptr;
    auto early = [&]() {
        TPushValue<double> d(VskGeLib::g_distZero, 20.0);
        TPushValue<void*> p(pointer, &marker);
        // The return leaves the lambda early, yet both guards' destructors still run, restoring
        // the global g_distZero and the local pointer.
        if (pointer == &marker) return;   // an early way out restores as well
    };
    early();
    EXPECT_EQ(VskGeLib::g_distZero, zero);
    EXPECT_EQ(pointer, nullptr);
}

TEST(Guards, PrecisionScope) {
    double dist = VskGeLib::g_distZero, snap = VskGeLib::_DIST_SNAP, angle = VskGeLib::g_angleZero;
    {
        // The first argument sets both g_distZero and _DIST_SNAP, the second sets g_angleZero.
        // After the inner and outer scopes close, all three are back to their values from before
        // the block.
        TPushPrec prec(0.02, 0.001);
        EXPECT_EQ(VskGeLib::g_distZero, 0.02);
        EXPECT_EQ(VskGeLib::_DIST_SNAP, 0.02);
        EXPECT_EQ(VskGeLib::g_angleZero, 0.001);
        TPushPrec inner(5.0, 0.1);
    }
    EXPECT_EQ(VskGeLib::g_distZero, dist);
    EXPECT_EQ(VskGeLib::_DIST_SNAP, snap);
    EXPECT_EQ(VskGeLib::g_angleZero, angle);
}

TEST(Globals, AppPathIsTheLibraryFolder) {
    // The path must be absolute and end in '/' so a file name can be appended directly.
    std::wstring path = VskGeLib::g_sAppPath.str();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), L'/');
    EXPECT_EQ(path.front(), L'/');
}

}  // namespace
