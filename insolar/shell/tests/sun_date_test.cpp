// Solar terms, dates, declination, time equation and the clock texts of CDegree.
#include "insolar/shell/sun_date.h"

#include "platform/mfc/ui/controls.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string utf8(const CString& s) { return platform::win::narrow(s.str()); }

class SunDateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BuildSTermTables(); }
};

struct TermRow {
    const char* name;
    int common_month, common_day, leap_month, leap_day;
    double time_equation, declination;
};

// The two tables, written out independently of the code's own table.
const TermRow kTable[24] = {
    {"冬至", 12, 22, 12, 21, 0.031389, -23.45},    {"小寒", 1, 6, 1, 6, -0.091111, -22.583333},
    {"大寒", 1, 20, 1, 21, -0.179444, -20.283333}, {"立春", 2, 4, 2, 4, -0.231111, -16.45},
    {"雨水", 2, 19, 2, 19, -0.2325, -11.55},       {"惊蛰", 3, 6, 3, 5, -0.192222, -5.95},
    {"春分", 3, 21, 3, 20, -0.125, -0.066667},     {"清明", 4, 5, 4, 4, -0.050278, 5.783333},
    {"谷雨", 4, 20, 4, 20, 0.014722, 11.266667},   {"立夏", 5, 6, 5, 5, 0.055278, 16.333333},
    {"小满", 5, 21, 5, 21, 0.058611, 20.033333},   {"芒种", 6, 6, 6, 5, 0.025556, 22.583333},
    {"夏至", 6, 22, 6, 21, -0.028889, 23.45},      {"小暑", 7, 7, 7, 7, -0.075833, 22.666667},
    {"大暑", 7, 23, 7, 22, -0.106944, 20.233333},  {"立秋", 8, 8, 8, 7, -0.095556, 16.35},
    {"处暑", 8, 24, 8, 23, -0.043333, 11.366667},  {"白露", 9, 8, 9, 7, 0.033611, 5.983333},
    {"秋分", 9, 23, 9, 22, 0.121667, 0.216667},    {"寒露", 10, 9, 10, 8, 0.207778, -5.966667},
    {"霜降", 10, 24, 10, 23, 0.261111, -11.483333}, {"立冬", 11, 8, 11, 7, 0.271944, -16.35},
    {"小雪", 11, 23, 11, 22, 0.230833, -20.183333}, {"大雪", 12, 7, 12, 7, 0.149167, -22.516667},
};

TEST_F(SunDateTest, BothTablesHoldTheTermsInOrderAndEachTermDateIsExact) {
    ASSERT_EQ(g_STermTable.GetCount(), 24);
    ASSERT_EQ(g_STermTableLeap.GetCount(), 24);
    for (int i = 0; i < 24; ++i) {
        const TermRow& r = kTable[i];
        SCOPED_TRACE(r.name);
        for (int year : {2023, 2024}) {
            const bool leap = year == 2024;
            const TSunDate date(year, leap ? r.leap_month : r.common_month, leap ? r.leap_day : r.common_day);
            const CSTerm* term = date.GetSTerm(i);
            EXPECT_EQ(utf8(term->Name), r.name);
            EXPECT_EQ(utf8(term->DateText), std::to_string(date.Month) + "月" + std::to_string(date.Day) + "日");
            EXPECT_DOUBLE_EQ(term->TimeEquation.GetValue(), r.time_equation);
            EXPECT_DOUBLE_EQ(term->Declination.GetValue(), r.declination);
            bool exact = false;
            EXPECT_EQ(date.FindSTerm(exact), i);
            EXPECT_TRUE(exact);
            EXPECT_DOUBLE_EQ(date.GetDeclination(), r.declination);
            EXPECT_DOUBLE_EQ(date.GetTimeEquation(), r.time_equation);
        }
    }
}

TEST_F(SunDateTest, TermIndexOutsideTheTableThrows) {
    const TSunDate date(2023, 6, 1);
    for (int index : {-1, 24}) {
        try {
            date.GetSTerm(index);
            ADD_FAILURE() << "index " << index << " did not throw";
        } catch (CInvalidArgException* e) {
            e->Delete();
        }
    }
}

double formula(int n) { return 23.75 * std::sin((n - 80.25) * (1 - n / 9500.0) * M_PI / 180); }

TEST_F(SunDateTest, DatesBetweenTermsInterpolateTheTimeEquationAndUseTheDeclinationFormula) {
    struct Case {
        const char* name;
        int year, month, day;
        int term;
        int elapsed, days;  // days since term `term`, of the days to the next term
    };
    const Case cases[] = {
        {"day after the leap-year solstice", 2024, 12, 22, 0, 1, 16},
        {"new year in a common year", 2023, 1, 3, 0, 12, 15},
        {"last day before 小寒, leap year", 2024, 1, 5, 0, 15, 16},
        {"after the solstice, common year", 2023, 12, 31, 0, 9, 15},
        {"within 大雪", 2023, 12, 15, 23, 8, 15},
        {"within 大雪, leap year", 2024, 12, 15, 23, 8, 14},
        {"day after 春分", 2023, 3, 22, 6, 1, 15},
        {"29 February", 2024, 2, 29, 4, 10, 15},
        {"middle of summer", 2023, 7, 15, 13, 8, 16},
        {"2100 counts as a leap year", 2100, 12, 22, 0, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSunDate date(c.year, c.month, c.day);
        bool exact = true;
        ASSERT_EQ(date.FindSTerm(exact), c.term);
        EXPECT_FALSE(exact);
        EXPECT_EQ(date.GetSTermDays(c.term), c.days);
        const TermRow& a = kTable[c.term];
        const TermRow& b = kTable[(c.term + 1) % 24];
        EXPECT_NEAR(date.GetTimeEquation(), a.time_equation + c.elapsed * (b.time_equation - a.time_equation) / c.days,
                    1e-12);
        EXPECT_NEAR(date.GetDeclination(), formula(date.GetDayOfYear()), 1e-12);
    }
    // The worked values: 3 January 2023 and 22 March 2023.
    EXPECT_NEAR(TSunDate(2023, 1, 3).GetTimeEquation(), -0.066611, 1e-6);
    EXPECT_NEAR(TSunDate(2023, 3, 22).GetDeclination(), 0.30823, 1e-5);
    // On a term date the table wins over the formula (which would give about -23.674).
    EXPECT_DOUBLE_EQ(TSunDate(2023, 12, 22).GetDeclination(), -23.45);
}

TEST_F(SunDateTest, TermDaysOfEveryTermSumToTheYear) {
    for (int year : {2023, 2024}) {
        SCOPED_TRACE(year);
        const TSunDate date(year, 6, 1);
        int sum = 0;
        for (int i = 0; i < 24; ++i) sum += date.GetSTermDays(i);
        // From one solstice to the next, where index 0 counts 15 (16) and 23 counts 15 (14).
        EXPECT_EQ(sum, year == 2024 ? 366 : 365);
    }
}

TEST_F(SunDateTest, DayOfYearCountsLeapDaysFromMarch) {
    struct Case { int year, month, day, expected; };
    const Case cases[] = {{2023, 1, 1, 1},    {2023, 2, 28, 59},   {2023, 3, 1, 60},  {2024, 3, 1, 61},
                          {2023, 11, 30, 334}, {2023, 12, 31, 365}, {2024, 12, 31, 366}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(TSunDate(c.year, c.month, c.day).GetDayOfYear(), c.expected);
    }
}

TEST_F(SunDateTest, ParseReadsTheMarkedPartsAndFormatPadsThem) {
    const int this_year = TSunDate().Year;
    struct Case { const wchar_t* text; int year, month, day; };
    const Case cases[] = {
        {L"2024年12月21日", 2024, 12, 21},
        {L"12月22日", this_year, 12, 22},
        {L"2024年 3月 5日", 2024, 3, 5},  // what Format writes
        {L"", this_year, 0, 0},
        {L"6月", this_year, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::win::narrow(c.text));
        const TSunDate d(c.text);
        EXPECT_EQ(d.Year, c.year);
        EXPECT_EQ(d.Month, c.month);
        EXPECT_EQ(d.Day, c.day);
    }
    EXPECT_EQ(utf8(TSunDate(2024, 3, 5).Format()), "2024年 3月 5日");
    EXPECT_TRUE(TSunDate(7, 1, 2).IsBefore(TSunDate(2000, 7, 2)));
    EXPECT_FALSE(TSunDate(2030, 7, 2).IsAfter(TSunDate(2000, 7, 2)));
}

TEST(CDegreeTest, SplitsValuesIntoSignedWholeParts) {
    struct Case { const char* name; double value; int deg, min, sec; };
    const Case cases[] = {
        {"zero", 0, 0, 0, 0},
        {"just below a whole number", 8.999999999, 9, 0, 0},
        {"negative half", -1.5, -1, -30, 0},
        {"9h59m30s", 9 + 59 / 60.0 + 30 / 3600.0, 9, 59, 30},
        {"seconds rounded away from zero", -(1 + 0.6 / 3600), -1, 0, -1},
        {"time equation of 冬至", 0.031389, 0, 1, 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDegree d(c.value);
        std::int32_t deg = 0, min = 0, sec = 0;
        d.GetDMS(deg, min, sec);
        EXPECT_EQ(deg, c.deg);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(sec, c.sec);
        EXPECT_DOUBLE_EQ(d.GetValue(), c.value);
        EXPECT_NEAR(deg + min / 60.0 + sec / 3600.0, c.value, 0.5 / 3600 + 1e-9);
    }
    const CDegree clock(L"08:45");
    EXPECT_EQ(clock.Deg, 8);
    EXPECT_EQ(clock.Min, 45);
    EXPECT_DOUBLE_EQ(clock.Value, 8.75);
}

TEST(CDegreeTest, FormatTimeRoundsSecondsAndCarriesMinutes) {
    struct Case { const char* name; double value; const char* plain; const char* with_seconds; };
    const Case cases[] = {
        {"zero", 0, "00:00", "00:00'00\""},
        {"half an hour", 9.5, "09:30", "09:30'00\""},
        {"negative half hour", -0.5, "-00:30", "-00:30'00\""},
        {"negative one and a half", -1.5, "-01:30", "-01:30'00\""},
        {"tiny negative shows no sign", -0.00005, "00:00", "00:00'00\""},
        {"just past the sign limit", -0.0002, "-00:00", "-00:00'01\""},
        {"29 seconds stay", 9 + 29 / 3600.0, "09:00", "09:00'29\""},
        {"30 seconds round up", 9 + 30 / 3600.0, "09:01", "09:00'30\""},
        {"59:30 carries into the hour", 9 + 59 / 60.0 + 30 / 3600.0, "10:00", "09:59'30\""},
        {"seconds rounding to 60 carry", 9.99999, "10:00", "10:00'00\""},
        {"three-digit hours", 123.25, "123:15", "123:15'00\""},
        {"a negative minute past 99 hours", -100.0 - 1 / 60.0, "-100:01", "-100:01'00\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDegree d(c.value);
        EXPECT_EQ(utf8(d.FormatTime(false)), c.plain);
        EXPECT_EQ(utf8(d.FormatTime(true)), c.with_seconds);
    }
}

TEST(CDegreeTest, ArchiveHoldsThreeIntegersAndLoadingRebuildsTheValue) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CDegree(-1.5).Serialize(ar);
        ar.Close();
    }
    const std::vector<BYTE> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xE2, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(file.data(), expected);
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    CDegree d;
    d.Serialize(in);
    EXPECT_DOUBLE_EQ(d.Value, -1.5);
}

TEST_F(SunDateTest, TermComboListsTheNamesFromTheWinterSolstice) {
    CComboBox combo;
    ASSERT_TRUE(combo.Create(0, RECT{0, 0, 10, 10}, nullptr, 1));
    TSunDate(2023, 6, 1).FillSTermCombo(&combo);
    ASSERT_EQ(combo.GetCount(), 24);
    CString first, last;
    combo.GetLBText(0, first);
    combo.GetLBText(23, last);
    EXPECT_EQ(utf8(first), "冬至");
    EXPECT_EQ(utf8(last), "大雪");
}

}  // namespace
