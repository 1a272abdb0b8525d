// Solar terms, dates, declination and time equation.
#include "insolar/shell/sun_date.h"

#include "kernel_bridge.h"
#include "platform/mfc/ui/controls.h"
#include "platform/win/crt.h"

#include <cmath>
#include <ctime>
#include <string>

using insolar::shell::detail::whole_part;

namespace {

/// Parts within this of a whole number count as that number when a value is split.
constexpr double kSplitTolerance = 1e-6;
/// Below this a clock value shows a minus sign; smaller magnitudes are rounding noise.
constexpr double kNegativeTime = -0.0001;
constexpr double kPi = 3.141592653589793;

std::int32_t round_half_away(double v) {
    return static_cast<std::int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

/// One row of the term tables.
struct TermRow {
    const wchar_t* name;
    const wchar_t* common_date;
    const wchar_t* leap_date;
    double time_equation_h;
    double declination_deg;
};

// The 24 solar terms, winter solstice first. Time equation in hours, declination in degrees.
constexpr TermRow kTerms[24] = {
    {L"冬至", L"12月22日", L"12月21日", 0.031389, -23.45},
    {L"小寒", L"1月6日", L"1月6日", -0.091111, -22.583333},
    {L"大寒", L"1月20日", L"1月21日", -0.179444, -20.283333},
    {L"立春", L"2月4日", L"2月4日", -0.231111, -16.45},
    {L"雨水", L"2月19日", L"2月19日", -0.2325, -11.55},
    {L"惊蛰", L"3月6日", L"3月5日", -0.192222, -5.95},
    {L"春分", L"3月21日", L"3月20日", -0.125, -0.066667},
    {L"清明", L"4月5日", L"4月4日", -0.050278, 5.783333},
    {L"谷雨", L"4月20日", L"4月20日", 0.014722, 11.266667},
    {L"立夏", L"5月6日", L"5月5日", 0.055278, 16.333333},
    {L"小满", L"5月21日", L"5月21日", 0.058611, 20.033333},
    {L"芒种", L"6月6日", L"6月5日", 0.025556, 22.583333},
    {L"夏至", L"6月22日", L"6月21日", -0.028889, 23.45},
    {L"小暑", L"7月7日", L"7月7日", -0.075833, 22.666667},
    {L"大暑", L"7月23日", L"7月22日", -0.106944, 20.233333},
    {L"立秋", L"8月8日", L"8月7日", -0.095556, 16.35},
    {L"处暑", L"8月24日", L"8月23日", -0.043333, 11.366667},
    {L"白露", L"9月8日", L"9月7日", 0.033611, 5.983333},
    {L"秋分", L"9月23日", L"9月22日", 0.121667, 0.216667},
    {L"寒露", L"10月9日", L"10月8日", 0.207778, -5.966667},
    {L"霜降", L"10月24日", L"10月23日", 0.261111, -11.483333},
    {L"立冬", L"11月8日", L"11月7日", 0.271944, -16.35},
    {L"小雪", L"11月23日", L"11月22日", 0.230833, -20.183333},
    {L"大雪", L"12月7日", L"12月7日", 0.149167, -22.516667},
};

void free_terms(CTypedPtrList<CObList, CSTerm*>& list) {
    while (!list.IsEmpty()) delete list.RemoveHead();
}

/// Frees the terms when the module goes away.
struct TermTablesOwner {
    ~TermTablesOwner() {
        free_terms(g_STermTable);
        free_terms(g_STermTableLeap);
    }
};

/// Month and day of a term's date text, in the year of `of`.
TSunDate term_date(const CSTerm* term, const TSunDate& of) {
    TSunDate d(of.Year, 0, 0);
    d.Parse(term->DateText);
    d.Year = of.Year;
    return d;
}

bool same_day(const TSunDate& a, const TSunDate& b) { return a.Month == b.Month && a.Day == b.Day; }

/// Appends `v` as "%.2d" writes it: at least two digits.
void append_two_digits(std::wstring& out, std::int32_t v) {
    if (v < 0) {   // only the magnitude of the most negative value stays negative
        out += std::to_wstring(v);
        return;
    }
    wchar_t digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (n < 2) digits[n++] = L'0';
    while (n > 0) out += digits[--n];
}

/// The integer at the start of `text` ("" and non-digits give 0), as the C library reads it.
std::int32_t leading_int(const CString& text) { return _wtoi(text); }

}  // namespace

// ---- CDegree ------------------------------------------------------------------------------------

IMPLEMENT_SERIAL(CDegree, CObject, 1)

CDegree::CDegree(const wchar_t* clock_text) {
    CString text(clock_text);
    Deg = leading_int(text.Mid(0, 2));
    Min = text.GetLength() > 3 ? leading_int(text.Mid(3, 2)) : 0;
    Sec = 0;
    Value = Deg + Min / 60.0;
}

void CDegree::SetValue(double value) {
    Value = value;
    Deg = whole_part(value, kSplitTolerance);
    const double r = (Value - Deg) * 60;
    Min = whole_part(r, kSplitTolerance);
    Sec = round_half_away((r - Min) * 60);
}

void CDegree::SetDMS(std::int32_t deg, std::int32_t min, std::int32_t sec) {
    Deg = deg;
    Min = min;
    Sec = sec;
    Value = deg + min / 60.0 + sec / 3600.0;
}

void CDegree::Assign(const CDegree& other) {
    Value = other.Value;
    Deg = other.Deg;
    Min = other.Min;
    Sec = other.Sec;
}

CString CDegree::FormatTime(bool with_seconds) const {
    // Written by hand rather than through a format string: the window tables ask for tens of
    // thousands of these.
    std::int32_t h = std::abs(Deg);
    std::int32_t m = std::abs(Min);
    std::int32_t s = std::abs(Sec);
    if (with_seconds) {
        // Rounded seconds may reach 60 (59.7 s rounds up): carry so the text never shows 60.
        if (s >= 60) {
            s -= 60;
            ++m;
        }
    } else if (s >= 30) {
        ++m;
    }
    if (m >= 60) {
        m -= 60;
        ++h;
    }
    std::wstring text;
    if (Value < kNegativeTime) text += L'-';
    append_two_digits(text, h);
    text += L':';
    append_two_digits(text, m);
    if (with_seconds) {
        text += L'\'';
        append_two_digits(text, s);
        text += L'"';
    }
    return CString(std::move(text));
}

void CDegree::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << Deg << Min << Sec;
    } else {
        ar >> Deg >> Min >> Sec;
        Value = Deg + Min / 60.0 + Sec / 3600.0;
    }
}

// ---- CSTerm -------------------------------------------------------------------------------------

IMPLEMENT_SERIAL(CSTerm, CObject, 1)

void CSTerm::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar << Name << DateText;
    else ar >> Name >> DateText;
    TimeEquation.Serialize(ar);
    Declination.Serialize(ar);
}

CTypedPtrList<CObList, CSTerm*> g_STermTable(10);
CTypedPtrList<CObList, CSTerm*> g_STermTableLeap(10);
static TermTablesOwner s_term_tables_owner;

void BuildSTermTables() {
    free_terms(g_STermTable);
    free_terms(g_STermTableLeap);
    for (const TermRow& row : kTerms) {
        for (bool leap : {false, true}) {
            auto* term = new CSTerm;
            term->Name = row.name;
            term->DateText = leap ? row.leap_date : row.common_date;
            term->TimeEquation.SetValue(row.time_equation_h);
            term->Declination.SetValue(row.declination_deg);
            (leap ? g_STermTableLeap : g_STermTable).AddTail(term);
        }
    }
}

// ---- TSunDate -----------------------------------------------------------------------------------

TSunDate::TSunDate() { SetToday(); }

TSunDate::TSunDate(const wchar_t* text) { Parse(text); }

void TSunDate::SetToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Year = local.tm_year + 1900;
    Month = local.tm_mon + 1;
    Day = local.tm_mday;
}

void TSunDate::Parse(const wchar_t* text) {
    SetToday();
    const CString t(text);
    const int year_mark = t.Find(L'年');
    const int month_mark = t.Find(L'月');
    const int day_mark = t.Find(L'日');
    if (year_mark >= 0) Year = leading_int(t.Left(year_mark));
    const int month_from = year_mark + 1;
    Month = month_mark >= month_from ? leading_int(t.Mid(month_from, month_mark - month_from)) : 0;
    const int day_from = month_mark >= 0 ? month_mark + 1 : month_from;
    Day = day_mark >= day_from ? leading_int(t.Mid(day_from, day_mark - day_from)) : 0;
}

CString TSunDate::Format() const {
    CString text;
    text.Format(L"%4d年%2d月%2d日", Year, Month, Day);
    return text;
}

void TSunDate::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar << Year << Month << Day;
    else ar >> Year >> Month >> Day;
}

std::int32_t TSunDate::GetDayOfYear() const {
    // Days before months 3 to 11 in common years; leap years add one.
    static constexpr std::int32_t kBefore[] = {59, 90, 120, 151, 181, 212, 243, 273, 304};
    const std::int32_t leap = IsLeapYear() ? 1 : 0;
    if (Month == 1) return Day;
    if (Month == 2) return 31 + Day;
    if (Month >= 3 && Month <= 11) return kBefore[Month - 3] + leap + Day;
    return 334 + leap + Day;
}

CSTerm* TSunDate::GetSTerm(std::int32_t index) const {
    const auto& table = IsLeapYear() ? g_STermTableLeap : g_STermTable;
    POSITION pos = table.FindIndex(index);
    if (!pos) AfxThrowInvalidArgException();
    return table.GetAt(pos);
}

std::int32_t TSunDate::FindSTerm(bool& exact) const {
    exact = false;
    const TSunDate solstice = term_date(GetSTerm(0), *this);
    if (same_day(*this, solstice)) {
        exact = true;
        return 0;
    }
    // From the winter solstice to the end of the year, and from 1 January to the day before 小寒.
    if (IsAfter(solstice) || IsBefore(term_date(GetSTerm(1), *this))) return 0;
    for (std::int32_t i = 1; i < 24; ++i) {
        const TSunDate term = term_date(GetSTerm(i), *this);
        if (same_day(*this, term)) {
            exact = true;
            return i;
        }
        if (IsBefore(term)) return i - 1;
    }
    return 23;
}

std::int32_t TSunDate::GetSTermDays(std::int32_t index) const {
    if (index == 0) return IsLeapYear() ? 16 : 15;  // winter solstice to 小寒, across the new year
    const TSunDate from = term_date(GetSTerm(index), *this);
    const TSunDate to = term_date(GetSTerm((index + 1) % 24), *this);
    return to.GetDayOfYear() - from.GetDayOfYear();
}

double TSunDate::GetDeclination() const {
    bool exact = false;
    const std::int32_t i = FindSTerm(exact);
    if (exact) return GetSTerm(i)->Declination.GetValue();
    const double n = GetDayOfYear();
    return 23.75 * std::sin((n - 80.25) * (1 - n / 9500) * kPi / 180);
}

double TSunDate::GetTimeEquation() const {
    bool exact = false;
    const std::int32_t i = FindSTerm(exact);
    const CSTerm* a = GetSTerm(i);
    if (exact) return a->TimeEquation.GetValue();
    const CSTerm* b = GetSTerm((i + 1) % 24);
    const double d = b->TimeEquation.GetValue() - a->TimeEquation.GetValue();
    std::int32_t elapsed = 0;
    if (i != 0) {
        elapsed = GetDayOfYear() - term_date(a, *this).GetDayOfYear();
    } else if (IsLeapYear()) {
        // The solstice falls on 21 December: count from it, or from last year's across New Year.
        elapsed = Day > 21 ? Day - 21 : Day + 10;
    } else {
        elapsed = Day > 22 ? Day - 22 : Day + 9;
    }
    return a->TimeEquation.GetValue() + elapsed * d / GetSTermDays(i);
}

bool TSunDate::IsAfter(const TSunDate& other) const {
    return Month > other.Month || (Month == other.Month && Day > other.Day);
}

bool TSunDate::IsBefore(const TSunDate& other) const {
    return Month < other.Month || (Month == other.Month && Day < other.Day);
}

void TSunDate::FillSTermCombo(CComboBox* combo) const {
    for (const TermRow& row : kTerms) combo->AddString(row.name);
}
