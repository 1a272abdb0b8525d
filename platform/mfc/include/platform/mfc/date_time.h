#pragma once
// Dates and times: CTime (seconds since 1970 in local time, as the C library keeps them),
// CTimeSpan, COleDateTime (days since 30 December 1899, the fraction being the time of day),
// COleDateTimeSpan and SYSTEMTIME.
#include "platform/mfc/cstring.h"

#include <cstdint>

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;  // 0 = Sunday
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};
using LPSYSTEMTIME = SYSTEMTIME*;

/// Fills `st` with the local time now.
void GetLocalTime(SYSTEMTIME* st);

class CTimeSpan {
public:
    CTimeSpan() = default;
    explicit CTimeSpan(std::int64_t seconds) : span_(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : span_(((static_cast<std::int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    std::int64_t GetDays() const { return span_ / 86400; }
    std::int64_t GetTotalHours() const { return span_ / 3600; }
    LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    std::int64_t GetTotalMinutes() const { return span_ / 60; }
    LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    std::int64_t GetTotalSeconds() const { return span_; }
    LONG GetSeconds() const { return static_cast<LONG>(span_ - GetTotalMinutes() * 60); }
    std::int64_t GetTimeSpan() const { return span_; }

    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(span_ + o.span_); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(span_ - o.span_); }
    CTimeSpan& operator+=(CTimeSpan o) { span_ += o.span_; return *this; }
    CTimeSpan& operator-=(CTimeSpan o) { span_ -= o.span_; return *this; }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    std::int64_t span_ = 0;
};

class CTime {
public:
    CTime() = default;
    explicit CTime(std::int64_t t) : time_(t) {}
    /// Local date and time; `dst` < 0 lets the C library decide whether summer time applies.
    /// Invalid fields (month 13) throw CInvalidArgException*.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    explicit CTime(const SYSTEMTIME& st, int dst = -1);

    static CTime GetCurrentTime();

    std::int64_t GetTime() const { return time_; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    /// 1 = Sunday ... 7 = Saturday.
    int GetDayOfWeek() const;
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;

    /// strftime-style codes (%Y %m %d %H %M %S %A %B %j %y %p %%...) in local time.
    CString Format(LPCTSTR format) const;
    CString FormatGmt(LPCTSTR format) const;

    CTime operator+(CTimeSpan s) const { return CTime(time_ + s.GetTimeSpan()); }
    CTime operator-(CTimeSpan s) const { return CTime(time_ - s.GetTimeSpan()); }
    CTimeSpan operator-(CTime o) const { return CTimeSpan(time_ - o.time_); }
    CTime& operator+=(CTimeSpan s) { time_ += s.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan s) { time_ -= s.GetTimeSpan(); return *this; }
    auto operator<=>(const CTime&) const = default;

private:
    std::int64_t time_ = 0;
};

/// An OLE automation date: days since 1899-12-30 00:00. For dates before that day the integer part
/// is negative and the fraction still counts forward into the day (-1.25 is 1899-12-29 06:00).
using DATE = double;

class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() = default;
    explicit COleDateTimeSpan(double days) : m_span(days) {}
    COleDateTimeSpan(LONG days, int hours, int minutes, int seconds) { SetDateTimeSpan(days, hours, minutes, seconds); }
    void SetDateTimeSpan(LONG days, int hours, int minutes, int seconds);

    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24; }
    double GetTotalMinutes() const { return m_span * 24 * 60; }
    double GetTotalSeconds() const { return m_span * 24 * 60 * 60; }
    /// Whole days, and the hour, minute and second within the day, rounded to the second.
    LONG GetDays() const;
    LONG GetHours() const;
    LONG GetMinutes() const;
    LONG GetSeconds() const;
    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus s) { m_status = s; }

    COleDateTimeSpan operator+(const COleDateTimeSpan& o) const { return COleDateTimeSpan(m_span + o.m_span); }
    COleDateTimeSpan operator-(const COleDateTimeSpan& o) const { return COleDateTimeSpan(m_span - o.m_span); }
    COleDateTimeSpan operator-() const { return COleDateTimeSpan(-m_span); }
    bool operator==(const COleDateTimeSpan& o) const { return m_span == o.m_span; }
    auto operator<=>(const COleDateTimeSpan& o) const { return m_span <=> o.m_span; }

    double m_span = 0;
    DateTimeSpanStatus m_status = valid;

private:
    std::int64_t whole_seconds() const;
};

class COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    COleDateTime(DATE dt) : m_dt(dt) {}  // NOLINT: implicit as in the original
    explicit COleDateTime(std::int64_t time_t_value);
    explicit COleDateTime(const SYSTEMTIME& st);
    /// An invalid date (month 13, 30 February, year outside 100..9999) gives GetStatus() == invalid.
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    static COleDateTime GetCurrentTime();

    /// 0 on success; 1 and status invalid for an impossible date or time.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }
    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus s) { m_status = s; }

    // Parts of the date, rounded to the second; -1 when the date is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    /// 1 = Sunday ... 7 = Saturday.
    int GetDayOfWeek() const;
    /// 1 = 1 January.
    int GetDayOfYear() const;
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;

    /// strftime-style codes (%Y %m %d %H %M %S %j %A %B %y %p %c %x %X, and %#d style flags that
    /// drop leading zeros). Without a format: the short date of a Chinese locale, "2005/3/9",
    /// followed by " H:MM:SS" when the time of day is not midnight (just the time when the date
    /// part is 0). An invalid date formats as "Invalid DateTime".
    CString Format(LPCTSTR format = nullptr) const;
    /// Reads "2005-03-09", "2005/3/9", "2005.3.9", "2005年3月9日", "3/9/2005", an optional time
    /// "13:05[:07]" with AM/PM, or a time alone. Returns FALSE (status invalid) for other text.
    BOOL ParseDateTime(LPCTSTR text, DWORD flags = 0, DWORD locale = 0);

    COleDateTime operator+(const COleDateTimeSpan& s) const;
    COleDateTime operator-(const COleDateTimeSpan& s) const;
    COleDateTimeSpan operator-(const COleDateTime& o) const;
    COleDateTime& operator+=(const COleDateTimeSpan& s) { return *this = *this + s; }
    COleDateTime& operator-=(const COleDateTimeSpan& s) { return *this = *this - s; }
    bool operator==(const COleDateTime& o) const { return m_dt == o.m_dt && m_status == o.m_status; }
    bool operator<(const COleDateTime& o) const { return m_dt < o.m_dt; }
    bool operator>(const COleDateTime& o) const { return m_dt > o.m_dt; }
    bool operator<=(const COleDateTime& o) const { return m_dt <= o.m_dt; }
    bool operator>=(const COleDateTime& o) const { return m_dt >= o.m_dt; }
    operator DATE() const { return m_dt; }

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;
};

namespace platform::mfc {

/// Breaks an OLE date into its parts, rounded to the nearest second. Fails outside 100..9999.
bool split_ole_date(DATE dt, SYSTEMTIME& st);
/// Builds an OLE date; fails for impossible dates and times and years outside 100..9999.
bool make_ole_date(int year, int month, int day, int hour, int minute, int second, DATE& dt);
/// Parses the texts COleDateTime::ParseDateTime accepts.
bool parse_ole_date(const wchar_t* text, DATE& dt);
/// The default text of a date (see COleDateTime::Format).
CString format_ole_date(DATE dt);

}  // namespace platform::mfc
