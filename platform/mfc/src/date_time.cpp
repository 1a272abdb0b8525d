// CTime over the C library's local-time functions.
#include "platform/mfc/date_time.h"

#include "platform/mfc/exception.h"

#include <ctime>
#include <cwchar>
#include <sys/time.h>

namespace {

// localtime_r writes into the caller's tm, so concurrent calls share no static result. A time it
// cannot convert throws CInvalidArgException.
std::tm local_tm(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm {};
    if (!localtime_r(&tt, &tm)) AfxThrowInvalidArgException();
    return tm;
}

// wcsftime returns 0 both for an empty result and for a buffer that is too small, so the buffer
// grows fourfold from 256 units. Once it exceeds 65536, a 0 is accepted as an empty result. A
// format that yields nothing is therefore tried at 256, 1024, 4096, 16384, 65536 and 262144 units.
CString format_tm(const std::tm& tm, LPCTSTR format) {
    if (!format || !*format) return CString();
    std::wstring buf(256, L'\0');
    for (int tries = 0; tries < 8; ++tries) {
        size_t n = std::wcsftime(buf.data(), buf.size(), format, &tm);
        if (n > 0 || buf.size() > 65536) {
            buf.resize(n);
            return CString(buf);
        }
        buf.resize(buf.size() * 4);
    }
    return CString();
}

}  // namespace

// A null pointer is ignored. wDayOfWeek counts from 0 for Sunday, and milliseconds come from the
// microseconds that gettimeofday reports.
void GetLocalTime(SYSTEMTIME* st) {
    if (!st) return;
    timeval tv {};
    gettimeofday(&tv, nullptr);
    std::tm tm = local_tm(tv.tv_sec);
    st->wYear = static_cast<WORD>(tm.tm_year + 1900);
    st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st->wDay = static_cast<WORD>(tm.tm_mday);
    st->wHour = static_cast<WORD>(tm.tm_hour);
    st->wMinute = static_cast<WORD>(tm.tm_min);
    st->wSecond = static_cast<WORD>(tm.tm_sec);
    st->wMilliseconds = static_cast<WORD>(tv.tv_usec / 1000);
}

// Day 31 is accepted for every month and mktime normalizes it: 31 February 2023 becomes 3 March
// 2023. A negative dst lets mktime decide whether daylight saving applies.
CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        AfxThrowInvalidArgException();
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = dst;
    std::time_t t = std::mktime(&tm);
    // mktime signals failure with -1, which is also the time one second before 1970-01-01 UTC.
    // Dates on 31 December 1969 are therefore let through.
    if (t == static_cast<std::time_t>(-1) && !(year == 1969 && month == 12 && day == 31)) AfxThrowInvalidArgException();
    time_ = static_cast<std::int64_t>(t);
}

CTime::CTime(const SYSTEMTIME& st, int dst) : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, dst) {}

CTime CTime::GetCurrentTime() { return CTime(static_cast<std::int64_t>(std::time(nullptr))); }

int CTime::GetYear() const { return local_tm(time_).tm_year + 1900; }
int CTime::GetMonth() const { return local_tm(time_).tm_mon + 1; }
int CTime::GetDay() const { return local_tm(time_).tm_mday; }
int CTime::GetHour() const { return local_tm(time_).tm_hour; }
int CTime::GetMinute() const { return local_tm(time_).tm_min; }
int CTime::GetSecond() const { return local_tm(time_).tm_sec; }
// Counts from 1 for Sunday to 7 for Saturday, unlike SYSTEMTIME's zero-based wDayOfWeek.
int CTime::GetDayOfWeek() const { return local_tm(time_).tm_wday + 1; }

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
    std::tm tm = local_tm(time_);
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    // CTime holds whole seconds, so milliseconds are always 0.
    st.wMilliseconds = 0;
    return TRUE;
}

CString CTime::Format(LPCTSTR format) const { return format_tm(local_tm(time_), format); }

// Breaks the time down in UTC with gmtime_r instead of the local time zone that Format uses.
CString CTime::FormatGmt(LPCTSTR format) const {
    std::time_t tt = static_cast<std::time_t>(time_);
    std::tm tm {};
    gmtime_r(&tt, &tm);
    return format_tm(tm, format);
}
