#pragma once
// The calendar side of sunlight analysis: the 24 solar terms with their time equation and solar
// declination (one table for common years, one for years divisible by 4), the analysis date
// `TSunDate`, and `CDegree`, a signed angle or time split into whole parts with its clock text.
#include "platform/mfc/afx.h"

#include <cstdint>

class CComboBox;

/// A signed value in degrees or hours with its whole degrees (hours), minutes and rounded seconds,
/// all three carrying the sign of the value.
class CDegree : public CObject {
    DECLARE_SERIAL(CDegree)
public:
    CDegree() = default;
    explicit CDegree(double value) { SetValue(value); }
    CDegree(std::int32_t deg, std::int32_t min, std::int32_t sec) { SetDMS(deg, min, sec); }
    /// A clock text "HH:MM": the hours from characters 0-1, the minutes from 3-4, no seconds.
    explicit CDegree(const wchar_t* clock_text);
    CDegree(const CDegree& other) : CObject() { Assign(other); }
    CDegree& operator=(const CDegree& other) {
        Assign(other);
        return *this;
    }
    ~CDegree() override = default;

    /// Sets the value and splits it: whole degrees and whole minutes toward zero (a part within
    /// 1e-6 of a whole number counts as that number, so 8.999999999 is 9°0'0"), seconds rounded
    /// half away from zero.
    void SetValue(double value);
    /// Stores the three parts as given; the value becomes deg + min/60 + sec/3600.
    void SetDMS(std::int32_t deg, std::int32_t min, std::int32_t sec);
    double GetValue() const { return Value; }
    void CopyValue(double& value) const { value = Value; }
    void GetDMS(std::int32_t& deg, std::int32_t& min, std::int32_t& sec) const {
        deg = Deg;
        min = Min;
        sec = Sec;
    }
    void Assign(const CDegree& other);

    /// The clock text of the value: "HH:MM" with 30 seconds or more rounding the minute up (60
    /// minutes carry into the hour), or "HH:MM'SS\"" with seconds. A "-" leads only when the value
    /// is below -0.0001.
    CString FormatTime(bool with_seconds) const;

    /// Stores Deg, Min, Sec as three int32; loading sets the value from them.
    void Serialize(CArchive& ar) override;

    double Value = 0;
    std::int32_t Deg = 0;
    std::int32_t Min = 0;
    std::int32_t Sec = 0;
};

/// One solar term: its name, its date as "12月22日" (no year), time equation (hours) and solar
/// declination (degrees).
class CSTerm : public CObject {
    DECLARE_SERIAL(CSTerm)
public:
    CSTerm() = default;
    ~CSTerm() override = default;
    void Serialize(CArchive& ar) override;

    CString Name;
    CString DateText;
    CDegree TimeEquation;
    CDegree Declination;
};

/// The solar terms of common years and of years divisible by 4, winter solstice first. Filled by
/// BuildSTermTables; the module owns the terms.
extern CTypedPtrList<CObList, CSTerm*> g_STermTable;
extern CTypedPtrList<CObList, CSTerm*> g_STermTableLeap;

/// Creates the 24 terms of each table, in table order. A second call rebuilds them.
void BuildSTermTables();

/// A calendar date. Leap years are those divisible by 4 (the term tables cover that rule only).
struct TSunDate {
    /// Today, from the local clock.
    TSunDate();
    /// Today, then Parse(text).
    explicit TSunDate(const wchar_t* text);
    TSunDate(std::int32_t year, std::int32_t month, std::int32_t day) : Year(year), Month(month), Day(day) {}

    void SetToday();
    /// Sets today's date, then reads "2024年12月21日" or "12月21日": the year before 年 (kept
    /// when there is no 年), the month between 年 (or the start) and 月, the day between 月 and 日.
    /// A missing 月 or 日 gives 0 for that part.
    void Parse(const wchar_t* text);
    /// "%4d年%2d月%2d日".
    CString Format() const;
    /// Stores or loads year, month and day as three int32.
    void Serialize(CArchive& ar);

    bool IsLeapYear() const { return Year % 4 == 0; }
    /// Day of the year, 1 for 1 January.
    std::int32_t GetDayOfYear() const;
    /// Term `index` (0-23) of this year's table; an index outside throws CInvalidArgException*.
    CSTerm* GetSTerm(std::int32_t index) const;
    /// The index of the term whose period holds this date (by month and day); `exact` tells
    /// whether the date is the term's own date.
    std::int32_t FindSTerm(bool& exact) const;
    /// Days from term `index` to the next term in this date's year.
    std::int32_t GetSTermDays(std::int32_t index) const;
    /// Solar declination in degrees: the term's value on a term date, else a sine formula of the
    /// day of the year.
    double GetDeclination() const;
    /// Time equation in hours: the term's value on a term date, else interpolated linearly
    /// between the term before and the next one.
    double GetTimeEquation() const;
    /// Compare by month, then day; the years are ignored.
    bool IsAfter(const TSunDate& other) const;
    bool IsBefore(const TSunDate& other) const;
    /// Adds the 24 term names, winter solstice first.
    void FillSTermCombo(CComboBox* combo) const;

    std::int32_t Year = 0;
    std::int32_t Month = 1;
    std::int32_t Day = 1;
};
