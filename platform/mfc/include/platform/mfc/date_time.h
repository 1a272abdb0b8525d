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
