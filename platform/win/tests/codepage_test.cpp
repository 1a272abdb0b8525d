/*
 * Tests the code page layer through its public calls: GBK round trips, UTF-8 and UTF-16LE encode
 * and decode, error messages for bad input, lossy decoding, widen and narrow, and the
 * Windows-style conversion calls. The strict conversions return a result that tests as false on
 * failure and carries error().message, so each test asserts success before dereferencing. The
 * lossy calls return strings directly. The tests share no state.
 */
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

using namespace platform::win;

TEST(Codepage, GbkRoundTripGivesExactBytes) {
    // 日照分析 in GBK: C8D5 D5D5 B7D6 CEF6
    const std::string expected = "\xC8\xD5\xD5\xD5\xB7\xD6\xCE\xF6";
    auto gbk = to_gbk(L"日照分析");
    ASSERT_TRUE(gbk) << gbk.error().message;
    EXPECT_EQ(*gbk, expected);
    auto back = from_gbk(expected);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, L"日照分析");
}

TEST(Codepage, Utf16LeAndUtf8RoundTrip) {
    struct Case {
        const char* name;
        std::wstring text;
    } cases[] = {{"empty", L""}, {"ascii", L"AB"}, {"chinese", L"冬至 大寒"}, {"astral", L"\U0001F600x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Encoding e : {Encoding::Utf8, Encoding::Utf16Le}) {
            auto bytes = encode(c.text, e);
            ASSERT_TRUE(bytes);
            auto back = decode(*bytes, e);
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, c.text);
        }
    }
    // UTF-16LE puts the low byte first, so each ASCII letter becomes that letter followed by a
    // zero byte; the explicit length 4 keeps the embedded zeros.
    EXPECT_EQ(*encode(L"AB", Encoding::Utf16Le), std::string("A\0B\0", 4));
}

TEST(Codepage, BadInputIsReportedWithItsOffset) {
    struct Case {
        const char* name;
        std::string bytes;
        Encoding enc;
        const char* where;
    } cases[] = {
        {"gbk lead byte cut off", "ab\xC8", Encoding::Gbk, "offset 2"},
        {"gbk invalid trail", "\xC8\x20zz", Encoding::Gbk, "offset 0"},
        {"utf8 stray continuation", "ok\x80", Encoding::Utf8, "offset 2"},
        {"utf16 odd length", std::string("A\0B", 3), Encoding::Utf16Le, "offset 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = decode(c.bytes, c.enc);
        ASSERT_FALSE(r);
        // The message must name the position of the first bad byte; with "ab" and then a cut-off
        // lead byte, that is offset 2.
        EXPECT_NE(r.error().message.find(c.where), std::string::npos) << r.error().message;
    }
    auto unencodable = to_gbk(L"a\u00E9\U0001F600");  // GBK has é but no emoji
    ASSERT_FALSE(unencodable);
    // Characters are counted from zero: 'a' is 0, the accented letter 1 and the emoji, which has
    // no GBK form, 2.
    EXPECT_NE(unencodable.error().message.find("character 2"), std::string::npos);
    // Strict encoding rejects an unpaired surrogate, whereas narrow (checked below) substitutes a
    // replacement character.
    EXPECT_FALSE(encode(std::wstring(1, static_cast<wchar_t>(0xD800)), Encoding::Utf8));
}

TEST(Codepage, LossyDecodingReplacesBadBytes) {
    EXPECT_EQ(decode_lossy("a\xFF" "b", Encoding::Utf8), L"a\uFFFDb");
    EXPECT_EQ(widen("\xE6\x97\xA5"), L"日");
    EXPECT_EQ(narrow(L"日"), "\xE6\x97\xA5");
}

TEST(Codepage, WidenAndNarrowKeepAsciiAndMixedTextExact) {
    using namespace std::string_literals;
    struct Case { std::string utf8; std::wstring wide; };
    const Case cases[] = {
        {"", L""},
        {"1F2A", L"1F2A"},
        {"a\0b\x7F"s, L"a\0b\x7F"s},          // NUL and DEL are characters like any other
        {"LAYER 0 \xE6\x97\xA5", L"LAYER 0 日"},
        {"\xF0\x9F\x98\x80x", L"\U0001F600x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(widen(c.utf8), c.wide);
        EXPECT_EQ(narrow(c.wide), c.utf8);
    }
    EXPECT_EQ(widen("ok\xFF"), L"ok\uFFFD");   // one bad byte after ASCII still goes through the decoder
    EXPECT_EQ(narrow(std::wstring(L"a") + static_cast<wchar_t>(0xD800)), "a\xEF\xBF\xBD");
}

TEST(Codepage, WindowsCallsCountAndConvert) {
    const char gbk[] = "\xC8\xD5\xD5\xD5";
    // A length of -1 reads up to the terminating NUL and counts it, and a null output buffer asks
    // only for the size needed.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, -1, nullptr, 0), 3);  // two characters and NUL
    wchar_t out[8] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_OEMCP, 0, gbk, 4, out, 8), 2);
    EXPECT_EQ(std::wstring(out), L"日照");
    // The output room is 1, but the text needs 2 characters, so the call returns 0.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, 4, out, 1), 0);  // too small
    char narrow_out[8] = {};
    int used = 0;
    // The emoji has no GBK form, so '?' is written and `used` is set; two bytes for the first
    // character plus one gives 3.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"日\U0001F600", 2, narrow_out, 8, nullptr, &used), 3);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(std::string(narrow_out, 3), "\xC8\xD5?");
}
