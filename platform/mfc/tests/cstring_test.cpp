/*
 * Tests CString behavior: construction from wide, narrow and repeated text, with narrow text
 * converted through the ANSI code page (GBK in these cases). It also covers clamping of extraction
 * arguments, -1 results from searches, the counts and lengths that editing calls return, trimming
 * and case, comparison, Tokenize's end signal, Format with wide %s, raw buffer access, and
 * LoadString through an installed lookup.
 */
#include "platform/mfc/cstring.h"

#include <gtest/gtest.h>

namespace {

TEST(CString, ConstructsFromWideAnsiAndRepeats) {
    // A null pointer builds an empty string.
    EXPECT_EQ(CString(static_cast<const wchar_t*>(nullptr)), L"");
    EXPECT_EQ(CString(L"abc", 2), L"ab");
    EXPECT_EQ(CString(L'x', 3), L"xxx");
    // "日照" in GBK: narrow text is the ANSI code page, not UTF-8.
    EXPECT_EQ(CString("\xC8\xD5\xD5\xD5"), L"日照");
    CString s;
    s = "ok";
    s += "\xC8\xD5";
    EXPECT_EQ(s, L"ok日");
}

// Out-of-range arguments are clamped instead of raising errors: Mid(-3, 2) moves the start to 0
// and keeps the count, giving "ab".
TEST(CString, ExtractionClampsOutOfRangeArguments) {
    const CString s(L"abcdef");
    struct Case {
        const char* name;
        CString got;
        const wchar_t* want;
    } cases[] = {
        {"Left 0", s.Left(0), L""},
        {"Left past end", s.Left(99), L"abcdef"},
        {"Left negative", s.Left(-1), L""},
        {"Mid to end", s.Mid(2), L"cdef"},
        {"Mid count", s.Mid(2, 2), L"cd"},
        {"Mid count past end", s.Mid(4, 10), L"ef"},
        {"Mid first past end", s.Mid(10, 2), L""},
        {"Mid negative first", s.Mid(-3, 2), L"ab"},
        {"Right", s.Right(2), L"ef"},
        {"Right past start", s.Right(10), L"abcdef"},
        {"SpanIncluding", CString(L"aabx").SpanIncluding(L"ab"), L"aab"},
        {"SpanExcluding", CString(L"ab;cd").SpanExcluding(L";,"), L"ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(CString, SearchReturnsMinusOneWhenAbsentOrPastEnd) {
    const CString s(L"a,b,c");
    EXPECT_EQ(s.Find(L','), 1);
    EXPECT_EQ(s.Find(L',', 2), 3);
    // Searching for ',' from index 4 finds nothing after 'c'; a negative start gives -1 rather
    // than being clamped as Mid clamps it.
    EXPECT_EQ(s.Find(L',', 4), -1);
    EXPECT_EQ(s.Find(L',', 50), -1);
    EXPECT_EQ(s.Find(L',', -1), -1);
    EXPECT_EQ(s.Find(L"a", -1), -1);
    EXPECT_EQ(s.Find(L"b,c"), 2);
    EXPECT_EQ(s.Find(L"x"), -1);
    EXPECT_EQ(s.ReverseFind(L','), 3);
    EXPECT_EQ(s.ReverseFind(L'x'), -1);
    EXPECT_EQ(s.FindOneOf(L"cb"), 2);
    // An empty set of characters never matches.
    EXPECT_EQ(s.FindOneOf(L""), -1);
}

TEST(CString, EditingReturnsCountsAndLengths) {
    CString s(L"a-b-c");
    EXPECT_EQ(s.Replace(L"-", L"--"), 2);
    EXPECT_EQ(s, L"a--b--c");
    // An empty search string replaces nothing and returns 0.
    EXPECT_EQ(s.Replace(L"", L"x"), 0);
    EXPECT_EQ(s.Replace(L"--", L""), 2);
    EXPECT_EQ(s, L"abc");
    EXPECT_EQ(s.Replace(L'b', L'B'), 1);
    EXPECT_EQ(s.Remove(L'B'), 1);
    EXPECT_EQ(s, L"ac");
    // Insert and Delete return the new length; Insert(1, 'b') turns "ac" into "abc".
    EXPECT_EQ(s.Insert(1, L'b'), 3);
    EXPECT_EQ(s.Insert(99, L"de"), 5);  // past the end appends
    EXPECT_EQ(s, L"abcde");
    // Delete(3, 99) removes "de" from "abcde"; Delete(-1) then starts at index 0, removes one
    // character and leaves "bc".
    EXPECT_EQ(s.Delete(3, 99), 3);
    EXPECT_EQ(s.Delete(-1), 2);
    EXPECT_EQ(s, L"bc");
}

TEST(CString, TrimAndCase) {
    // The default trim set includes space, tab, CR and LF.
    CString s(L" \t x y \r\n");
    EXPECT_EQ(CString(s).Trim(), L"x y");
    EXPECT_EQ(CString(s).TrimLeft(), L"x y \r\n");
    EXPECT_EQ(CString(s).TrimRight(), L" \t x y");
    EXPECT_EQ(CString(L"xxaxx").Trim(L'x'), L"a");
    // Only trailing zeros are removed, so "0.500" becomes "0.5".
    EXPECT_EQ(CString(L"0.500").TrimRight(L"0"), L"0.5");
    EXPECT_EQ(CString(L"   ").Trim(), L"");
    EXPECT_EQ(CString(L"aBc").MakeUpper(), L"ABC");
    EXPECT_EQ(CString(L"aBc").MakeLower(), L"abc");
    EXPECT_EQ(CString(L"abc").MakeReverse(), L"cba");
}

TEST(CString, Comparisons) {
    EXPECT_LT(CString(L"abc").Compare(L"abd"), 0);
    EXPECT_EQ(CString(L"ABC").CompareNoCase(L"abc"), 0);
    EXPECT_GT(CString(L"b").CompareNoCase(L"A"), 0);
    EXPECT_TRUE(CString(L"a") < CString(L"b"));
    EXPECT_TRUE(L"a" == CString(L"a"));
    EXPECT_TRUE(CString(L"a") != L"b");
    EXPECT_EQ(CString(L"x") + L"y" + CString(L"z") + L'!', L"xyz!");
}

TEST(CString, TokenizeSkipsEmptyFieldsAndEndsWithMinusOne) {
    const CString s(L";a;;bc;");
    int pos = 0;
    std::vector<std::wstring> tokens;
    // Tokenize returns the next non-empty field and moves pos past it; at the end it returns an
    // empty string and sets pos to -1, so the loop tests pos after each call and the final empty
    // result is never pushed.
    for (CString t = s.Tokenize(L";", pos); pos != -1; t = s.Tokenize(L";", pos)) tokens.push_back(t.str());
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"bc"}));
    pos = 0;
    EXPECT_EQ(CString(L"").Tokenize(L";", pos), L"");
    EXPECT_EQ(pos, -1);
    // Without delimiters the rest is one token, and the walk ends after it.
    pos = 1;
    EXPECT_EQ(CString(L"abc").Tokenize(L"", pos), L"bc");
    EXPECT_EQ(CString(L"abc").Tokenize(L"", pos), L"");
    EXPECT_EQ(pos, -1);
}

// %s and %c take wide text, %S and %C take narrow text converted through the ANSI code page, and
// %hs and %ls force narrow or wide. %ld is 32-bit, and a star width or precision takes an int
// argument.
TEST(CString, FormatUsesWideTextForPercentS) {
    struct Case {
        const char* name;
        std::wstring got;
        const wchar_t* want;
    } cases[] = {
        {"wide %s", platform::mfc::format_wide_args(L"[%s]", L"日照"), L"[日照]"},
        {"narrow %S is GBK", platform::mfc::format_wide_args(L"[%S]", "\xC8\xD5"), L"[日]"},
        {"%hs and %ls", platform::mfc::format_wide_args(L"%hs%ls", "a", L"b"), L"ab"},
        {"width and precision on text", platform::mfc::format_wide_args(L"[%-4s|%3.1s]", L"ab", L"xyz"), L"[ab  |  x]"},
        {"%c wide", platform::mfc::format_wide_args(L"%c%C", L'日', 'a'), L"日a"},
        {"integers", platform::mfc::format_wide_args(L"%d %05d %u %x %X", -3, 42, 7u, 255, 255), L"-3 00042 7 ff FF"},
        {"%ld is 32-bit", platform::mfc::format_wide_args(L"%ld %lu", static_cast<LONG>(-5), static_cast<DWORD>(4000000000u)), L"-5 4000000000"},
        {"64-bit", platform::mfc::format_wide_args(L"%I64d %lld", static_cast<long long>(1) << 40, -1LL), L"1099511627776 -1"},
        {"floating", platform::mfc::format_wide_args(L"%.2f %g %e", 3.14159, 0.5, 1500.0), L"3.14 0.5 1.500000e+03"},
        {"star width", platform::mfc::format_wide_args(L"%*d|%.*f", 4, 7, 1, 2.25), L"   7|2.2"},
        {"percent and null", platform::mfc::format_wide_args(L"100%% %s", static_cast<const wchar_t*>(nullptr)), L"100% (null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
    CString s;
    s.Format(L"%d-%s", 1, L"a");
    s.AppendFormat(L"+%d", 2);
    EXPECT_EQ(s, L"1-a+2");
    // String objects given straight to Format travel as their text.
    CString name(L"北京");
    // CString and std::wstring arguments are passed as their text, and the float is printed with
    // width 5 and one decimal.
    s.Format(L"%s/%s/%5.1f", name, std::wstring(L"w"), 2.25f);
    EXPECT_EQ(s, L"北京/w/  2.2");
}

TEST(CString, BufferAccess) {
    CString s(L"ab");
    // GetBuffer(10) returns room for at least 10 units, with the current text already in place.
    wchar_t* p = s.GetBuffer(10);
    EXPECT_EQ(std::wstring(p), L"ab");
    p[2] = L'c';
    p[3] = 0;
    // With no argument the new length is taken up to the first zero; ReleaseBuffer(2) below sets
    // the length directly.
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"abc");
    p = s.GetBufferSetLength(2);
    p[0] = L'x';
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, L"xb");
}

TEST(CString, LoadStringUsesInstalledTable) {
    CString s(L"old");
    // Without an installed table, LoadString fails and empties the string.
    EXPECT_FALSE(s.LoadString(7));
    EXPECT_EQ(s, L"");
    platform::mfc::set_string_table_lookup([](UINT id, std::wstring& text) {
        if (id != 7) return false;
        text = L"七";
        return true;
    });
    EXPECT_TRUE(s.LoadString(7));
    EXPECT_EQ(s, L"七");
    EXPECT_FALSE(s.LoadString(8));
    // Removing the lookup keeps it from affecting other tests.
    platform::mfc::set_string_table_lookup({});
}

}  // namespace
