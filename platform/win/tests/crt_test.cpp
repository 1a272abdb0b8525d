/*
 * Checks the Windows-style C runtime calls this platform layer supplies. The number parsers are
 * run over a table of cases, and the case-insensitive comparisons and _access get direct checks.
 */
#include "platform/win/crt.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>

namespace {

TEST(Crt, NumberParsingOfWideText) {
    struct Case {
        const wchar_t* text;
        int as_int;
        double as_real;
    } cases[] = {
        {L"", 0, 0},
        {L"abc", 0, 0},
        {L"  42abc", 42, 42},
        {L"-7", -7, -7},
        {L"+3.75", 3, 3.75},
        {L"08", 8, 8},  // decimal, not octal
        {L"1e3", 1, 1000},
        {L"99999999999", INT_MAX, 99999999999.0},
        {L"-99999999999", INT_MIN, -99999999999.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // _wtoi and _wtol are both expected to clamp to INT_MAX or INT_MIN on overflow, as for
        // -99999999999, while _wtof keeps the full value.
        EXPECT_EQ(_wtoi(c.text), c.as_int);
        EXPECT_EQ(_wtol(c.text), c.as_int);
        EXPECT_DOUBLE_EQ(_wtof(c.text), c.as_real);
    }
    EXPECT_EQ(_wtoi(nullptr), 0);
    // A locale with a decimal comma does not change how numbers are read.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // Runs only where that locale exists. The C locale is restored afterwards, so later tests
        // parse in it.
        EXPECT_DOUBLE_EQ(_wtof(L"2.5"), 2.5);
        std::setlocale(LC_NUMERIC, "C");
    }
}

TEST(Crt, CaseInsensitiveComparisonAndAccess) {
    EXPECT_EQ(_wcsicmp(L"Shanghai", L"SHANGHAI"), 0);
    EXPECT_LT(_wcsicmp(L"a", L"B"), 0);
    EXPECT_EQ(_wcsnicmp(L"abcX", L"ABCy", 3), 0);
    EXPECT_EQ(_stricmp("Zone.DBF", "zone.dbf"), 0);
    EXPECT_EQ(_access("/", 0), 0);
    EXPECT_EQ(_access("/no/such/path", 0), -1);
}

}  // namespace
