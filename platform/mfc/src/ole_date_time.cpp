// COleDateTime and COleDateTimeSpan: OLE dates as days since 1899-12-30, broken down and built
// with the proleptic Gregorian calendar, rounded to the nearest second like the original.
#include "platform/mfc/date_time.h"

#include <cmath>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

constexpr double kHalfSecond = 1.0 / (2.0 * 86400.0);

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Counting each year from March puts the leap day at its end, so January and February are
    // treated as months 11 and 12 of the previous year and y is lowered by one for them.
    y -= m <= 2;
    // This is floor division by 400; subtracting 399 first makes negative years round down, so yoe
    // stays within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // doy is the day within the March-based year, with March 1 as 0. The month term maps
    // March..February to 0..11, and (153*k+2)/5 gives the days in the first k months of that
    // cycle.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Day within the 400-year era: 365 per year, plus a leap day every fourth year, minus one
    // every hundredth.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Each era holds 146097 days. The final constant moves the origin of the March-based count to
    // 1970-01-01, so days_from_civil(1970, 1, 1) is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of days_from_civil: it turns z days since 1970-01-01 into a civil date, so z = 0 gives
// 1970, 1, 1.
void civil_from_days(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    // Floor division again, so doe stays within 0..146096 for dates before the era origin.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The three corrections drop the leap days already passed, so the last day of a 4-, 100- or
    // 400-year cycle stays in its own year rather than starting the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp values 0..9 are March..December and 10..11 are January..February.
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year, which undoes the shift made in
    // days_from_civil.
    y = static_cast<int>(yy + (m <= 2));
}

// The value is negative: the OLE day 0, 1899-12-30, lies 25569 days before 1970-01-01, so -25569
// is stored here.
const std::int64_t kOleEpoch = days_from_civil(1899, 12, 30);  // as days since 1970

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int days_in_month(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be within 1..12. make_ole_date tests the month before the day in its || chain, so a
    // bad month never reaches this table.
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Seconds since the OLE epoch, counting forward in time (the fraction of a negative date runs
// forward from its day's midnight).
bool ole_to_seconds(DATE dt, std::int64_t& seconds) {
    // Non-finite values and magnitudes above 3e6 days are refused, which keeps day * 86400 far
    // inside int64.
    if (!std::isfinite(dt) || std::fabs(dt) > 3e6) return false;
    double day = std::trunc(dt);
    double frac = std::fabs(dt - day);
    // The fraction counts forward from the day's midnight even when the day is negative. For
    // -1.25: day is -1, frac is 0.25, and secs = -86400 + 21600 = -64800, which is 06:00 on
    // 1899-12-29.
    double secs = day * 86400.0 + std::floor(frac * 86400.0 + 0.5);
    seconds = static_cast<std::int64_t>(secs);
    return true;
}

DATE seconds_to_ole(std::int64_t seconds) {
    // This is floor division by a day; plain / would round toward zero. -64800 gives day -1 and
    // rest 21600.
    std::int64_t day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    std::int64_t rest = seconds - day * 86400;  // 0..86399
    double frac = static_cast<double>(rest) / 86400.0;
    // A negative day carries its forward-running fraction with a minus sign. Day -1 with rest
    // 21600 gives -1.25, which is the inverse of ole_to_seconds.
    return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

std::tm to_tm(const SYSTEMTIME& st, int day_of_year) {
    std::tm tm{};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    tm.tm_wday = st.wDayOfWeek;
    // tm_yday is zero-based while day_of_year counts from 1. A tm_isdst of -1 means no
    // daylight-saving information.
    tm.tm_yday = day_of_year - 1;
    tm.tm_isdst = -1;
    return tm;
}

}  // namespace

namespace platform::mfc {

// Breaks a DATE into calendar fields. It returns false when the value is refused or the year falls
// outside 100..9999; milliseconds are always 0 because the value is rounded to whole seconds.
bool split_ole_date(DATE dt, SYSTEMTIME& st) {
    std::int64_t s;
    if (!ole_to_seconds(dt, s)) return false;
    // Floor division keeps tod within 0..86399 for negative dates. For s = -64800, days is -1 and
    // tod is 21600, which is 6:00.
    std::int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    std::int64_t tod = s - days * 86400;
    int y;
    unsigned m, d;
    civil_from_days(days + kOleEpoch, y, m, d);
    if (y < 100 || y > 9999) return false;
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(tod / 3600);
    st.wMinute = static_cast<WORD>(tod % 3600 / 60);
    st.wSecond = static_cast<WORD>(tod % 60);
    st.wMilliseconds = 0;
    // For OLE day 0: (-25569 + 4) % 7 is -1, the negative fix makes it 6, and 6 is Saturday with 0
    // as Sunday.
    std::int64_t wd = (days + kOleEpoch + 4) % 7;  // 1970-01-01 was a Thursday
    st.wDayOfWeek = static_cast<WORD>(wd < 0 ? wd + 7 : wd);
    return true;
}

// Each field is range-checked before any conversion, and dt is written only on success.
bool make_ole_date(int year, int month, int day, int hour, int minute, int second, DATE& dt) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpoch;
    // For 1899-12-31 06:00 the day count is 1 and the total is 86400 + 21600 seconds, which gives
    // 1.25.
    dt = seconds_to_ole(days * 86400 + hour * 3600 + minute * 60 + second);
    return true;
}

CString format_ole_date(DATE dt) {
    SYSTEMTIME st;
    if (!split_ole_date(dt, st)) return CString(L"Invalid DateTime");
    // The date part is judged on the raw value, not the year. 0.5 prints only "12:00:00" and -0.5
    // also has no date part, while 1.0 prints only "1899/12/31". A value of 0 prints "0:00:00", so
    // the output is never empty.
    bool has_date = std::trunc(dt) != 0;
    bool has_time = st.wHour || st.wMinute || st.wSecond;
    CString out;
    if (has_date) out.Format(L"%d/%d/%d", st.wYear, st.wMonth, st.wDay);
    if (has_time || !has_date) {
        if (!out.IsEmpty()) out += L' ';
        out.AppendFormat(L"%d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
    }
    return out;
}

bool parse_ole_date(const wchar_t* text, DATE& dt) {
    if (!text) return false;
    // Split into numbers, remembering the separator after each, and AM/PM words.
    struct Num {
        int value;
        int digits;
        wchar_t sep;  // the separator that follows, 0 at the end
    };
    std::vector<Num> nums;
    int pm = -1;  // -1 none, 0 AM, 1 PM
    const wchar_t* p = text;
    while (*p) {
        if (std::iswspace(static_cast<wint_t>(*p))) {
            ++p;
            continue;
        }
        if (*p >= L'0' && *p <= L'9') {
            Num n{0, 0, 0};
            while (*p >= L'0' && *p <= L'9') {
                // Only the first nine digits are accumulated, so value cannot overflow int. digits
                // still counts every digit, so a longer number still counts as a year-sized one.
                if (n.digits < 9) n.value = n.value * 10 + (*p - L'0');
                ++n.digits;
                ++p;
            }
            while (std::iswspace(static_cast<wint_t>(*p))) ++p;
            if (*p == L'-' || *p == L'/' || *p == L'.' || *p == L':' || *p == L'年' || *p == L'月' || *p == L'日' ||
                *p == L'时' || *p == L'分' || *p == L'秒') {
                n.sep = *p++;
            }
            nums.push_back(n);
            continue;
        }
        // AM/PM words may appear anywhere in the text, and the last one found wins.
        if ((p[0] == L'A' || p[0] == L'a' || p[0] == L'P' || p[0] == L'p') && (p[1] == L'M' || p[1] == L'm')) {
            pm = (p[0] == L'P' || p[0] == L'p') ? 1 : 0;
            p += 2;
            continue;
        }
        if (*p == L'上' && p[1] == L'午') { pm = 0; p += 2; continue; }
        if (*p == L'下' && p[1] == L'午') { pm = 1; p += 2; continue; }
        // Any other character rejects the whole text.
        return false;
    }
    if (nums.empty()) return false;

    // Date part: the leading numbers joined by date separators; time part: the rest.
    size_t i = 0;
    int year = 1899, month = 12, day = 30;
    auto is_date_sep = [](wchar_t c) { return c == L'-' || c == L'/' || c == L'.' || c == L'年' || c == L'月'; };
    // Only the first two numbers must be followed by date separators; the third may be followed by
    // anything, such as 日. For "12/31/1899 3:04 PM" the numbers are 12, 31, 1899, 3 and 4, and pm
    // is 1.
    if (nums.size() >= 3 && is_date_sep(nums[0].sep) && is_date_sep(nums[1].sep)) {
        const Num &a = nums[0], &b = nums[1], &c = nums[2];
        // The position of the number with three or more digits decides the order: first means
        // Y-M-D and last means M-D-Y. In the example, 1899 is last, so month is 12, day is 31 and
        // year is 1899.
        if (a.digits >= 3) {
            year = a.value, month = b.value, day = c.value;
        } else if (c.digits >= 3) {
            month = a.value, day = b.value, year = c.value;
        } else {
            return false;  // two-digit years are ambiguous: refuse rather than guess
        }
        i = 3;
    }
    int hour = 0, minute = 0, second = 0;
    size_t left = nums.size() - i;
    if (left > 0) {
        if (left > 3) return false;
        // A lone time number needs ':' or 时 after it, or an AM/PM word, so "5" fails while "5 PM"
        // gives 17:00.
        if (left == 1 && !(nums[i].sep == L':' || nums[i].sep == L'时' || pm >= 0)) return false;
        hour = nums[i].value;
        if (left >= 2) minute = nums[i + 1].value;
        if (left == 3) second = nums[i + 2].value;
        if (pm >= 0) {
            if (hour < 1 || hour > 12) return false;
            // With a 12-hour clock, 12 AM becomes 0, 12 PM stays 12, and 3 PM becomes 15.
            hour = hour % 12 + (pm == 1 ? 12 : 0);
        }
    } else if (i == 0) {
        return false;
    }
    // A text holding only a time keeps OLE day 0, so "7:30" gives 0.3125. Hour, minute and second
    // are range-checked only here, so "25:00" fails at this call.
    return make_ole_date(year, month, day, hour, minute, second, dt);
}

}  // namespace platform::mfc

// ---- COleDateTimeSpan ---------------------------------------------------------------------------

void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds) {
    // The parts are simply summed as days and may be negative or out of range: (1, 12, 0, 0) gives
    // 1.5, and (0, 36, 0, 0) gives the same span.
    m_span = static_cast<double>(days) + hours / 24.0 + minutes / (24.0 * 60) + seconds / (24.0 * 60 * 60);
    m_status = valid;
}

std::int64_t COleDateTimeSpan::whole_seconds() const {
    double s = m_span * 86400.0;
    // Rounds half away from zero, so positive and negative spans round the same way.
    return static_cast<std::int64_t>(s >= 0 ? std::floor(s + 0.5) : std::ceil(s - 0.5));
}
// Integer / and % truncate toward zero, so every part of a negative span is zero or negative:
// -90000 seconds gives days -1, hours -1, minutes 0 and seconds 0.
LONG COleDateTimeSpan::GetDays() const { return static_cast<LONG>(whole_seconds() / 86400); }
LONG COleDateTimeSpan::GetHours() const { return static_cast<LONG>(whole_seconds() % 86400 / 3600); }
LONG COleDateTimeSpan::GetMinutes() const { return static_cast<LONG>(whole_seconds() % 3600 / 60); }
LONG COleDateTimeSpan::GetSeconds() const { return static_cast<LONG>(whole_seconds() % 60); }

// ---- COleDateTime -------------------------------------------------------------------------------

COleDateTime::COleDateTime(std::int64_t time_t_value) {
    std::time_t t = static_cast<std::time_t>(time_t_value);
    std::tm tm{};
    // The value is read as local time through localtime_r, and a conversion failure marks the
    // object invalid.
    if (!localtime_r(&t, &tm)) {
        m_status = invalid;
        return;
    }
    SetDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

COleDateTime::COleDateTime(const SYSTEMTIME& st) { SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond); }

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime COleDateTime::GetCurrentTime() { return COleDateTime(static_cast<std::int64_t>(std::time(nullptr))); }

// Returns 0 on success and 1 on failure; on failure m_dt keeps its earlier value because
// make_ole_date does not write it then.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (platform::mfc::make_ole_date(year, month, day, hour, minute, second, m_dt)) {
        m_status = valid;
        return 0;
    }
    m_status = invalid;
    return 1;
}

namespace {
bool split(const COleDateTime& t, SYSTEMTIME& st) {
    // Every getter goes through this helper, so a non-valid object yields -1 or FALSE rather than
    // fields from a stale m_dt.
    return t.GetStatus() == COleDateTime::valid && platform::mfc::split_ole_date(t.m_dt, st);
}
}  // namespace

int COleDateTime::GetYear() const { SYSTEMTIME st; return split(*this, st) ? st.wYear : -1; }
int COleDateTime::GetMonth() const { SYSTEMTIME st; return split(*this, st) ? st.wMonth : -1; }
int COleDateTime::GetDay() const { SYSTEMTIME st; return split(*this, st) ? st.wDay : -1; }
int COleDateTime::GetHour() const { SYSTEMTIME st; return split(*this, st) ? st.wHour : -1; }
int COleDateTime::GetMinute() const { SYSTEMTIME st; return split(*this, st) ? st.wMinute : -1; }
int COleDateTime::GetSecond() const { SYSTEMTIME st; return split(*this, st) ? st.wSecond : -1; }
// wDayOfWeek is 0 for Sunday, so this getter returns 1 for Sunday through 7 for Saturday.
int COleDateTime::GetDayOfWeek() const { SYSTEMTIME st; return split(*this, st) ? st.wDayOfWeek + 1 : -1; }

int COleDateTime::GetDayOfYear() const {
    SYSTEMTIME st;
    if (!split(*this, st)) return -1;
    int n = st.wDay;
    // Adds the lengths of the earlier months to the day, so March 1 in a leap year gives 31 + 29 +
    // 1 = 61.
    for (int m = 1; m < st.wMonth; ++m) n += days_in_month(st.wYear, m);
    return n;
}

BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const { return split(*this, st) ? TRUE : FALSE; }

CString COleDateTime::Format(LPCTSTR format) const {
    // A null object formats as empty text, while an invalid or unsplittable one gives "Invalid
    // DateTime". An empty format uses the default layout of format_ole_date.
    if (m_status == null) return CString();
    SYSTEMTIME st;
    if (!split(*this, st)) return CString(L"Invalid DateTime");
    if (!format || !*format) return platform::mfc::format_ole_date(m_dt);
    // The original's "%#d" drops leading zeros; strftime spells that "%-d".
    std::wstring f(format);
    // The character after each '%' is skipped, so "%%#d" stays a literal "%" followed by "#d" and
    // is not rewritten.
    for (size_t k = 0; k + 1 < f.size(); ++k) {
        if (f[k] == L'%') {
            if (f[k + 1] == L'#') f[k + 1] = L'-';
            ++k;
        }
    }
    std::tm tm = to_tm(st, GetDayOfYear());
    std::wstring buf(256, L'\0');
    size_t n = std::wcsftime(buf.data(), buf.size(), f.c_str(), &tm);
    // wcsftime returns 0 when the output does not fit, and also when the output is empty. One
    // retry is made with 64 characters per format character when that is larger; if it still
    // returns 0, the result is empty.
    if (n == 0 && buf.size() < f.size() * 64) {
        buf.resize(f.size() * 64);
        n = std::wcsftime(buf.data(), buf.size(), f.c_str(), &tm);
    }
    buf.resize(n);
    return CString(buf);
}

// The two DWORD flags are ignored. On failure m_dt keeps its old value and only the status becomes
// invalid.
BOOL COleDateTime::ParseDateTime(LPCTSTR text, DWORD, DWORD) {
    DATE dt;
    if (!platform::mfc::parse_ole_date(text, dt)) {
        m_status = invalid;
        return FALSE;
    }
    m_dt = dt;
    m_status = valid;
    return TRUE;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& s) const {
    std::int64_t a, b;
    COleDateTime r;
    // A span is plain signed days, unlike a date whose fraction always runs forward.
    if (m_status != valid || s.m_status != COleDateTimeSpan::valid || !ole_to_seconds(m_dt, a) ||
        !std::isfinite(s.m_span) || std::fabs(s.m_span) > 3e6) {
        r.m_status = invalid;
        return r;
    }
    // The addition is done in forward-counting seconds. For -1.25 (1899-12-29 06:00) plus half a
    // day: -64800 + 43200 = -21600, which seconds_to_ole turns into -1.75, i.e. 18:00 that same
    // day. Adding the raw doubles would give -0.75, which is 18:00 on day 0, a day later.
    b = std::llround(s.m_span * 86400.0);
    r.m_dt = seconds_to_ole(a + b);
    return r;
}

// Subtracting a span is adding its negation, so all the rounding and range checks of operator+
// apply.
COleDateTime COleDateTime::operator-(const COleDateTimeSpan& s) const { return *this + (-s); }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& o) const {
    std::int64_t a, b;
    COleDateTimeSpan r;
    if (m_status != valid || o.m_status != valid || !ole_to_seconds(m_dt, a) || !ole_to_seconds(o.m_dt, b)) {
        r.m_status = COleDateTimeSpan::invalid;
        return r;
    }
    // The result is linear in time, unlike subtracting raw DATE values: -1.25 minus 0 gives -64800
    // seconds, i.e. -0.75 days, not -1.25.
    r.m_span = static_cast<double>(a - b) / 86400.0;
    return r;
}
