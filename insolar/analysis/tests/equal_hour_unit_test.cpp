// The hour levels of the equal-hour series text and their order.
#include "insolar/analysis/equal_hour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using insolar::analysis::EqualHourLevels;

// Each entry is dereferenced because levels[i] yields a pointer to the stored double, so the cases
// can compare against plain vectors.
std::vector<double> values(TDPtrList<double>& levels) {
    std::vector<double> v;
    for (int i = 0; i < levels.Length(); ++i) v.push_back(*levels[i]);
    return v;
}

/// "1,2,...,n" shifted by 0.1 so that every value stays in range.
std::wstring series_of(int n) {
    std::wstring s;
    // Steps of 0.6 keep every pair far apart, so none merge: for n = 17 the values run from 0.1 to
    // 0.1 + 0.6 × 16 = 9.7, still below 10, and the trailing comma is accepted as in the "trailing
    // comma" case.
    for (int i = 0; i < n; ++i) s += std::to_wstring(0.1 + 0.6 * i) + L",";
    return s;
}

TEST(EqualHourLevels, SeriesTexts) {
    struct Case {
        const char* name;
        std::wstring series;
        bool minutes;
        bool ok;
        std::vector<double> levels;
    };
    // A 1000-digit token is expected to be dropped like 1e400, while after "0." it reads as
    // 0.7777777777777777.
    const std::wstring thousand_digits(1000, L'7');
    // Per these cases, values 0.04 apart merge and 0.06 apart stay two, 0.02 and 10 are kept while
    // 0.01 and 10.01 are not, and 0.11 merges with 0.1, so the last case keeps 16 levels and runs.
    const Case cases[] = {
        {"empty text: one level of 1 hour", L"", false, true, {1}},
        {"trailing comma", L"1,", false, true, {1}},
        {"too close and out of range dropped", L"0.5,1,1.02,12", false, true, {0.5, 1}},
        {"minutes", L"90,120", true, true, {1.5, 2}},
        {"1 and 1.04: one level", L"1,1.04", false, true, {1}},
        {"1 and 1.06: two levels", L"1.06,1", false, true, {1, 1.06}},
        {"sorted ascending", L"3,0.5,2", false, true, {0.5, 2, 3}},
        {"limits excluded", L"0.01,10.01,10,0.02", false, true, {0.02, 10}},
        {"nothing readable", L"abc", false, true, {}},
        {"a leading number counts", L" 2h,x3", false, true, {2}},
        {"not a number or infinite", L"nan,inf,-inf,1e400", false, true, {}},
        {"a token of 1000 digits", thousand_digits + L",2", false, true, {2}},
        {"a token of 1000 digits after the point", L"0." + thousand_digits + L",2", false, true, {0.7777777777777777, 2}},
        {"16 values run", series_of(16), false, true, {}},
        {"17 values stop", series_of(17), false, false, {}},
        {"17 values of which two merge run", series_of(16) + L"0.11", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<double> levels;
        // A false return, which here only comes from 17 distinct values, leaves no levels to
        // check.
        ASSERT_EQ(EqualHourLevels(c.series, c.minutes, levels), c.ok);
        if (!c.ok) continue;
        const std::vector<double> got = values(levels);
        // Cases named from 16 or 17 carry no expected vector, so only the count of 16 and strictly
        // rising order are checked.
        if (std::string(c.name).rfind("16", 0) == 0 || std::string(c.name).rfind("17", 0) == 0) {
            EXPECT_EQ(got.size(), 16u);
            for (std::size_t i = 1; i < got.size(); ++i) EXPECT_LT(got[i - 1], got[i]);
            continue;
        }
        ASSERT_EQ(got.size(), c.levels.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.levels[i], 1e-12);
    }
}

// The equal pair a and c is expected to give -1, never 1.
TEST(EqualHourLevels, CompareDoubleAscendingNeverCallsEqualValuesGreater) {
    const double a = 1, b = 2, c = 1;
    EXPECT_EQ(CompareDoubleAscending(&b, &a), 1);
    EXPECT_EQ(CompareDoubleAscending(&a, &b), -1);
    EXPECT_EQ(CompareDoubleAscending(&a, &c), -1);
}

}  // namespace
