/*
 * Checks CTime and CTimeSpan against seconds since the Unix epoch, and COleDateTime against OLE
 * day numbers. It covers building from calendar fields, arithmetic with spans, formatting, and
 * parsing text. The CTime test pins TZ around its checks and restores it afterwards, because CTime
 * fields are in local time. The COleDateTime cases run both ways: from fields to m_dt and from
 * m_dt back to fields. Impossible fields must give the invalid status.
 */
#include "platform/mfc/date_time.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Time, LocalFieldsArithmeticAndFormat) {
    // Pin the zone so the test means the same everywhere.
    const char* old = std::getenv("TZ");
    // A missing TZ is recorded by old being null, not by saved being empty. The restore below can
    // then unset TZ instead of setting an empty zone.
    std::string saved = old ? old : "";
    setenv("TZ", "Asia/Shanghai", 1);
    // tzset makes the C library read TZ again; without it, local time conversions could keep the
    // previous zone.
    tzset();
    CTime t(2005, 3, 9, 23, 30, 5);
    // The zone is UTC+8 with no daylight saving, so 23:30:05 local is 15:30:05 UTC. FormatGmt
    // checks this hour below.
    EXPECT_EQ(t.GetTime(), 1110382205);  // 2005-03-09 15:30:05 UTC
    EXPECT_EQ(t.GetYear(), 2005);
    EXPECT_EQ(t.GetDayOfWeek(), 4);  // a Wednesday
    // One hour after 23:30 crosses midnight, so day 9 becomes day 10 and the difference is exactly
    // 60 minutes.
    CTime later = t + CTimeSpan(0, 1, 0, 0);
    EXPECT_EQ(later.GetDay(), 10);
    EXPECT_EQ((later - t).GetTotalMinutes(), 60);
    EXPECT_EQ(t.Format(L"%Y年%m月%d日 %H:%M"), L"2005年03月09日 23:30");
    EXPECT_EQ(t.FormatGmt(L"%H"), L"15");
    CTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    // Put back the previous TZ, or remove it if there was none, then call tzset so later tests see
    // the real zone again.
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(OleDateTime, BuildsAndSplitsDates) {
    // Day numbers checked against Python's datetime (days since 1899-12-30).
    struct Case {
        int y, mo, d, h, mi, s;
        // Whole days since 1899-12-30 plus the time of day as a fraction of a day; for example,
        // 12:30 adds 12.5 / 24, which is about 0.5208.
        double ole;
        int day_of_week;  // 1 = Sunday
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0, 7},
        {1900, 1, 1, 0, 0, 0, 2.0, 2},
        {2005, 3, 9, 0, 0, 0, 38420.0, 4},
        {2005, 3, 9, 12, 30, 0, 38420.0 + 12.5 / 24, 4},
        {2000, 2, 29, 0, 0, 0, 36585.0, 3},
        {1899, 12, 29, 6, 0, 0, -1.25, 6},  // before the epoch the fraction still counts forward
        {100, 1, 1, 0, 0, 0, -657434.0, 6},
        {9999, 12, 31, 23, 59, 59, 2958465.0 + 86399.0 / 86400, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ole);
        COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_EQ(t.GetStatus(), COleDateTime::valid);
        // The tolerance of 1e-9 days, about 86 microseconds, allows for fractions such as 12.5 /
        // 24 having no exact double.
        EXPECT_NEAR(t.m_dt, c.ole, 1e-9);
        // Reverse direction: the stored day number alone must give back every field and the
        // weekday.
        COleDateTime back(c.ole);
        EXPECT_EQ(back.GetYear(), c.y);
        EXPECT_EQ(back.GetMonth(), c.mo);
        EXPECT_EQ(back.GetDay(), c.d);
        EXPECT_EQ(back.GetHour(), c.h);
        EXPECT_EQ(back.GetMinute(), c.mi);
        EXPECT_EQ(back.GetSecond(), c.s);
        EXPECT_EQ(back.GetDayOfWeek(), c.day_of_week);
    }
    // 2001 is not a leap year, year 99 lies before the earliest case above (year 100), and hour 24
    // is out of range; all three must be invalid.
    EXPECT_EQ(COleDateTime(2001, 2, 29, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(99, 12, 31, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(2001, 1, 1, 24, 0, 0).GetStatus(), COleDateTime::invalid);
    // An invalid value reports -1 from its field getters instead of a date.
    EXPECT_EQ(COleDateTime(2001, 1, 1, 24, 0, 0).GetYear(), -1);
    // 2000 is a leap year, so 31 December is day 366.
    EXPECT_EQ(COleDateTime(2000, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
    // 0.4 seconds before midnight rounds to the next day, as the original rounds to the second.
    EXPECT_EQ(COleDateTime(38420.0 - 0.4 / 86400).GetDay(), 9);
}

TEST(OleDateTime, ArithmeticFormatAndParse) {
    COleDateTime t(2005, 3, 9, 23, 0, 0);
    // 23:00 plus two hours is 01:00 on the next day.
    COleDateTime later = t + COleDateTimeSpan(0, 2, 0, 0);
    EXPECT_EQ(later.GetDay(), 10);
    EXPECT_EQ(later.GetHour(), 1);
    // From 1 March 00:00 to 10 March 01:00 is 9 days and 1 hour.
    COleDateTimeSpan span = later - COleDateTime(2005, 3, 1, 0, 0, 0);
    EXPECT_EQ(span.GetDays(), 9);
    EXPECT_EQ(span.GetHours(), 1);
    // 03:00 on day 0 is 0.125; taking away 21 hours (0.875) lands on 1899-12-29 06:00. This is the
    // -1.25 of the table above, compared exactly here.
    EXPECT_EQ((COleDateTime(1899, 12, 30, 3, 0, 0) - COleDateTimeSpan(0, 21, 0, 0)).m_dt, -1.25);

    EXPECT_EQ(t.Format(L"%Y-%m-%d %H:%M:%S"), L"2005-03-09 23:00:00");
    // The # flag drops the leading zero of the month and the day.
    EXPECT_EQ(t.Format(L"%#m月%#d日"), L"3月9日");
    // With no pattern, the date has no leading zeros, and the time is left out when it is exactly
    // midnight, as the next line shows.
    EXPECT_EQ(t.Format(), L"2005/3/9 23:00:00");
    EXPECT_EQ(COleDateTime(2005, 3, 9, 0, 0, 0).Format(), L"2005/3/9");

    // ok says whether parsing must succeed; the fields are checked only for the successful cases.
    struct Case {
        const wchar_t* text;
        bool ok;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {L"2005-03-09", true, 2005, 3, 9, 0, 0, 0},
        {L" 2005/3/9 13:05:07 ", true, 2005, 3, 9, 13, 5, 7},
        {L"2005.3.9 1:05 PM", true, 2005, 3, 9, 13, 5, 0},
        {L"2005年3月9日", true, 2005, 3, 9, 0, 0, 0},
        {L"3/9/2005", true, 2005, 3, 9, 0, 0, 0},
        {L"12:30", true, 1899, 12, 30, 12, 30, 0},
        {L"2005-02-30", false, 0, 0, 0, 0, 0, 0},
        {L"abc", false, 0, 0, 0, 0, 0, 0},
        {L"", false, 0, 0, 0, 0, 0, 0},
        {L"05-03-09", false, 0, 0, 0, 0, 0, 0},
        {L"2005-03-09 25:00", false, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::win::narrow(c.text));
        COleDateTime p;
        // ParseDateTime returns a BOOL, so it is turned into a bool before comparing with ok.
        EXPECT_EQ(p.ParseDateTime(c.text) != FALSE, c.ok);
        if (!c.ok) {
            // A failed parse must also leave the object marked invalid, not keep the default
            // value.
            EXPECT_EQ(p.GetStatus(), COleDateTime::invalid);
            continue;
        }
        EXPECT_EQ(p.GetYear(), c.y);
        EXPECT_EQ(p.GetMonth(), c.mo);
        EXPECT_EQ(p.GetDay(), c.d);
        EXPECT_EQ(p.GetHour(), c.h);
        EXPECT_EQ(p.GetMinute(), c.mi);
        EXPECT_EQ(p.GetSecond(), c.s);
    }
}

}  // namespace
