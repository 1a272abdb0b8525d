// Field bytes <-> values for each type letter, including the boundaries where a value does not fit.
#include "dbf/field_value.h"

#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace dbf;

namespace {

DBFFieldDesc desc(char type, unsigned length, unsigned decimals = 0, std::uint32_t offset = 1) {
    DBFFieldDesc d{};
    std::memcpy(d.name, "F", 1);
    d.type = type;
    d.offset = offset;
    if (type == 'C' || type == 'D' || type == 'L' || type == 'T') {
        d.length = static_cast<std::uint8_t>(length & 0xFF);
        d.decimals = static_cast<std::uint8_t>(length >> 8);
    } else {
        d.length = static_cast<std::uint8_t>(length);
        d.decimals = static_cast<std::uint8_t>(decimals);
    }
    return d;
}

std::string padded(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

std::string field_bytes(const std::vector<unsigned char>& rec, const DBFFieldDesc& d) {
    return std::string(reinterpret_cast<const char*>(rec.data()) + d.offset, value_length(d));
}

struct Written {
    std::string bytes;
    bool ok;
};
Written write(const DBFFieldDesc& d, const FieldValue& v, unsigned char fill = 'x') {
    std::vector<unsigned char> rec(1 + value_length(d), fill);
    auto r = write_field(rec, d, v);
    return {field_bytes(rec, d), r.has_value()};
}

FieldValue read(const DBFFieldDesc& d, std::string bytes) {
    bytes.insert(bytes.begin(), ' ');  // the deletion byte
    std::vector<unsigned char> rec(bytes.begin(), bytes.end());
    return read_field(rec, d).value;
}

}  // namespace

TEST(FieldValue, NumbersAreRoundedToFitNotCut) {
    struct Case {
        const char* name;
        unsigned width, decimals;
        double value;
        const char* expected;  // nullptr: does not fit
    } cases[] = {
        {"two decimals", 10, 2, 123.456, "    123.46"},
        {"one decimal dropped", 10, 2, 12345678.5, "12345678.5"},
        {"point would end the field: rounded", 10, 2, 123456789.5, " 123456790"},
        {"exactly the width", 10, 2, 1234567890.4, "1234567890"},
        {"integer part too wide", 10, 2, 12345678901.0, nullptr},
        {"negative too wide", 5, 0, -12345.0, nullptr},
        {"no decimals", 5, 0, 0.4, "    0"},
        {"empty value is zero", 10, 2, 0.0, "      0.00"},
        {"degrees", 14, 10, 116.391666666667, "116.3916666667"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = write(desc('N', c.width, c.decimals), FieldValue::of_double(c.value));
        EXPECT_EQ(w.ok, c.expected != nullptr);
        if (c.expected) EXPECT_EQ(w.bytes, c.expected);
        else EXPECT_EQ(w.bytes, std::string(c.width, ' '));
    }
}

TEST(FieldValue, NumbersReadBackWithAllTheirDigits) {
    const auto d = desc('N', 14, 10);
    FieldValue v = read(d, "116.3911234567");
    ASSERT_EQ(v.kind, VarKind::R8);
    EXPECT_EQ(value_to_text(v), "116.3911234567");
    EXPECT_EQ(value_to_text(read(d, std::string(14, ' '))), "0");
    EXPECT_EQ(value_to_text(FieldValue::of_double(0.1 + 0.2)), "0.30000000000000004");
}

TEST(FieldValue, TextToNumberConversions) {
    const auto d = desc('N', 8, 2);
    EXPECT_EQ(write(d, FieldValue::of_text(L" 39.95 ")).bytes, "   39.95");
    EXPECT_EQ(write(d, FieldValue::of_int(-7)).bytes, "   -7.00");
    auto bad = write(d, FieldValue::of_text(L"abc"));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.bytes, "        ");
    EXPECT_EQ(write(d, FieldValue::null()).bytes, "        ");
    EXPECT_FALSE(write(desc('I', 4), FieldValue::of_text(L"x")).ok);
    EXPECT_FALSE(write(desc('I', 4), FieldValue::of_double(3e9)).ok);
}

TEST(FieldValue, CharacterFieldsCutAtCharacterBoundaries) {
    struct Case {
        const char* name;
        unsigned width;
        std::wstring text;
        std::string bytes;
        std::wstring read_back;
    } cases[] = {
        {"cut", 5, L"abcdefg", "abcde", L"abcde"},
        {"padded", 5, L"ab", "ab   ", L"ab"},
        {"Chinese", 6, L"北京市", "\xB1\xB1\xBE\xA9\xCA\xD0", L"北京市"},
        {"half a character is left out", 5, L"北京市", "\xB1\xB1\xBE\xA9 ", L"北京"},
        {"unencodable becomes ?", 3, L"a\U0001F600b", "a?b", L"a?b"},
        {"long field", 300, L"x", padded("x", 300), L"x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = desc('C', c.width);
        auto w = write(d, FieldValue::of_text(c.text));
        EXPECT_TRUE(w.ok);
        EXPECT_EQ(w.bytes, c.bytes);
        EXPECT_EQ(read(d, w.bytes).text, c.read_back);
    }
    // Binary-flagged text keeps its blanks; text stops at a NUL.
    auto bin = desc('C', 4);
    bin.flags = kFieldFlagBinary;
    EXPECT_EQ(read(bin, "ab  ").text, L"ab  ");
    EXPECT_EQ(read(desc('C', 4), std::string("a\0bc", 4)).text, L"a");
}

TEST(FieldValue, Dates) {
    const auto d = desc('D', 8);
    EXPECT_EQ(write(d, FieldValue::of_text(L"2005-03-09")).bytes, "20050309");
    EXPECT_EQ(write(d, FieldValue::of_text(L"   ")).bytes, "        ");  // blank text clears it
    EXPECT_EQ(write(d, FieldValue::empty()).bytes, "        ");
    EXPECT_FALSE(write(d, FieldValue::null()).ok);
    EXPECT_EQ(read(d, "        ").kind, VarKind::Empty);
    EXPECT_EQ(read(d, "20050230").kind, VarKind::Empty);  // no 30 February
    FieldValue v = read(d, "20050309");
    ASSERT_EQ(v.kind, VarKind::Date);
    double expected = 0;
    ASSERT_TRUE(date_from_ymd(2005, 3, 9, expected));
    EXPECT_EQ(v.real, expected);
    EXPECT_EQ(write(d, v).bytes, "20050309");
}

// Dates as a user types them: each is stored as its day or refused, never left blank in silence.
TEST(FieldValue, DatesInTheFormsUsersType) {
    struct Case {
        const wchar_t* text;
        const char* stored;  // nullptr: refused with an error, the field untouched
    } cases[] = {
        {L"2005-03-09", "20050309"},
        {L"2005/3/9", "20050309"},
        {L"2005.3.9", "20050309"},
        {L"20050309", "20050309"},
        {L"2005年3月9日", "20050309"},
        {L"2005年03月09日", "20050309"},
        {L" 2005 年 3 月 9 日 ", "20050309"},
        {L"3/9/2005", "20050309"},
        {L"12/31/1999", "19991231"},
        {L"2005年2月30日", nullptr},  // no 30 February
        {L"13/9/2005", nullptr},      // no 13th month
        {L"2005年3月", nullptr},
        {L"3/9/05", nullptr},         // a two-digit year says no century
        {L"9.3.2005", nullptr},
        {L"abc", nullptr},
        {L"2005-03-09x", nullptr},
    };
    const auto d = desc('D', 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::win::narrow(c.text));
        const Written w = write(d, FieldValue::of_text(c.text));
        if (!c.stored) {
            EXPECT_FALSE(w.ok);
            EXPECT_EQ(w.bytes, std::string(8, 'x'));
            continue;
        }
        EXPECT_TRUE(w.ok);
        EXPECT_EQ(w.bytes, c.stored);
    }
    double day = 0;
    ASSERT_TRUE(parse_date_text(L"2005年3月9日 12:30", day));
    DateParts p;
    ASSERT_TRUE(ymd_from_date(day, p));
    EXPECT_EQ(p.hour * 100 + p.minute, 1230);
}

// Date texts are read in one pass whatever their length: 300,000 blanks or characters around a
// date neither exhaust the stack nor change what a short text gives.
TEST(FieldValue, LongDateTextsAreReadOrRefusedWithoutExhaustingTheStack) {
    const std::wstring blanks(300000, L' ');
    const std::wstring junk(300000, L'x');
    struct Case {
        std::wstring text;
        bool ok;
        int ymd;   // year * 10000 + month * 100 + day when ok
    };
    const Case cases[] = {
        {blanks + L"2005年3月9日" + blanks, true, 20050309},
        {L"2005 年 3 月 9 号", true, 20050309},
        {blanks + L"3/9/2005", true, 20050309},
        {L"3/9/2005" + blanks, true, 20050309},
        {L"3/9/2005 12:30\n" + blanks, false, 0},   // a second line is no part of a date
        {L"2005年3月9日" + junk, false, 0},
        {std::wstring(300000, L'1') + L"年3月9日", false, 0},
        {L"3/9/" + std::wstring(300000, L'2'), false, 0},
        {std::wstring(100000, L'年'), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        double day = 0;
        ASSERT_EQ(parse_date_text(c.text, day), c.ok);
        if (!c.ok) continue;
        DateParts p;
        ASSERT_TRUE(ymd_from_date(day, p));
        EXPECT_EQ(p.year * 10000 + p.month * 100 + p.day, c.ymd);
    }
}

TEST(FieldValue, DateTimes) {
    const auto t = desc('T', 8);
    auto w = write(t, FieldValue::of_text(L"2010-01-01 12:30:15"));
    std::int32_t day, ms;
    std::memcpy(&day, w.bytes.data(), 4);
    std::memcpy(&ms, w.bytes.data() + 4, 4);
    EXPECT_EQ(day, 2455198);
    EXPECT_EQ(ms, 45015000);
    FieldValue v = read(t, w.bytes);
    ASSERT_EQ(v.kind, VarKind::Date);
    DateParts p;
    ASSERT_TRUE(ymd_from_date(v.real, p));
    EXPECT_EQ(p.year * 10000 + p.month * 100 + p.day, 20100101);
    EXPECT_EQ(p.hour * 10000 + p.minute * 100 + p.second, 123015);
    EXPECT_FALSE(write(t, FieldValue::of_text(L"nonsense")).ok);
    EXPECT_EQ(read(t, std::string(8, '\0')).kind, VarKind::Empty);
    std::string bad_ms = w.bytes;
    bad_ms[7] = '\x7F';  // milliseconds past the day
    EXPECT_EQ(read(t, bad_ms).kind, VarKind::Empty);
}

TEST(FieldValue, LogicalsIntegersAndCurrency) {
    const auto l = desc('L', 1);
    EXPECT_EQ(write(l, FieldValue::of_bool(true)).bytes, "T");
    EXPECT_EQ(write(l, FieldValue::empty()).bytes, "F");
    EXPECT_EQ(write(l, FieldValue::null()).bytes, " ");
    for (const char* s : {"T", "t", "Y", "y"}) EXPECT_EQ(read(l, s).integer, 1) << s;
    for (const char* s : {"F", "N", "?", " "}) EXPECT_EQ(read(l, s).integer, 0) << s;

    const auto i = desc('I', 4);
    EXPECT_EQ(read(i, write(i, FieldValue::of_int(-123456)).bytes).integer, -123456);
    EXPECT_EQ(read(i, write(i, FieldValue::of_double(2.5)).bytes).integer, 2);  // half to even
    const auto y = desc('Y', 8, 4);
    EXPECT_EQ(read(y, write(y, FieldValue::of_double(12.3456)).bytes).integer, 123456);
    const auto b = desc('B', 8);
    EXPECT_EQ(read(b, write(b, FieldValue::of_double(-0.125)).bytes).real, -0.125);
}

TEST(FieldValue, MemoPointers) {
    const auto m = desc('M', 10);
    EXPECT_EQ(write(m, FieldValue::of_block(1234)).bytes, "      1234");
    EXPECT_EQ(write(m, FieldValue::of_block(0)).bytes, "          ");
    EXPECT_EQ(write(m, FieldValue::empty()).bytes, "xxxxxxxxxx");  // untouched
    FieldValue v = read(m, "      1234");
    EXPECT_EQ(v.kind, VarKind::UI4);
    EXPECT_EQ(v.integer, 1234);
    EXPECT_EQ(read(m, "          ").integer, 0);

    auto smt = write(m, FieldValue::of_smt_pointer(70, 5));
    EXPECT_EQ(smt.bytes, std::string("\x08\x00\x46\x00\x00\x00\x05\x00\x00\x00", 10));
    FieldValue s = read(m, smt.bytes);
    EXPECT_EQ(s.kind, VarKind::Decimal);
    EXPECT_EQ(s.memo_length, 70u);
    EXPECT_EQ(s.memo_block, 5u);

    const auto vfp = desc('M', 4);
    EXPECT_EQ(read(vfp, write(vfp, FieldValue::of_block(77)).bytes).integer, 77);
}

TEST(FieldValue, FieldsOutsideTheRecordAreNeverTouched) {
    std::vector<unsigned char> rec(6, 'r');
    auto d = desc('C', 10, 0, 1);  // 10 bytes from offset 1 in a 6-byte record
    EXPECT_EQ(read_field(rec, d).length, 0);
    EXPECT_FALSE(write_field(rec, d, FieldValue::of_text(L"x")).has_value());
    d.offset = 100;
    EXPECT_EQ(read_field(rec, d).value.kind, VarKind::Empty);
    EXPECT_EQ(std::string(rec.begin(), rec.end()), "rrrrrr");
}
