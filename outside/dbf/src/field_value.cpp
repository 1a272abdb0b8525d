// Field bytes <-> values, per type letter; the conversions of values between kinds that writing a
// field needs (the automation ChangeType rules for the kinds the library meets).
#include "dbf/field_value.h"

#include "platform/mfc/win_types.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <algorithm>
#include <atomic>

namespace dbf {
namespace {

using platform::fail;
using platform::strf;

// These load and store 4 bytes in host byte order at any alignment, through memcpy.
std::int32_t load_i32(const unsigned char* p) { std::int32_t v; std::memcpy(&v, p, 4); return v; }
std::uint32_t load_u32(const unsigned char* p) { std::uint32_t v; std::memcpy(&v, p, 4); return v; }
void store_u32(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

/// Decimal integer at the start of `s` after blanks, as atoi reads it (0 when there is none).
long long leading_integer(std::string_view s) {
    // The view is copied because it need not be null-terminated. atoll skips leading blanks and
    // stops at the first non-digit, so "  12" gives 12 and "ab" gives 0.
    std::string t(s);
    return std::atoll(t.c_str());
}

// Tries 7 significant digits (float) or 15 (double) and keeps them when they parse back to the
// same value; otherwise uses 9 or 17. The double 0.1 gives "0.1", while 1.0/3 needs
// "0.33333333333333331".
std::string shortest_real(double d, bool single) {
    if (single) {
        std::string t = strf("%.7g", d);
        if (std::strtof(t.c_str(), nullptr) == static_cast<float>(d)) return t;
        return strf("%.9g", d);
    }
    std::string t = strf("%.15g", d);
    if (std::strtod(t.c_str(), nullptr) == d) return t;
    return strf("%.17g", d);
}

// Copies byte by byte, so it is meant only for the ASCII text strf produces.
std::wstring widen_ascii(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Gives "YYYY-MM-DD" at midnight and appends " HH:MM:SS" otherwise. An empty string comes back
// when ymd_from_date refuses the value.
std::string date_text(double date) {
    DateParts p;
    if (!ymd_from_date(date, p)) return {};
    if (p.hour == 0 && p.minute == 0 && p.second == 0)
        return strf("%04d-%02d-%02d", p.year, p.month, p.day);
    return strf("%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
}

bool is_integer_kind(VarKind k) {
    switch (k) {
        case VarKind::I2: case VarKind::I4: case VarKind::UI1: case VarKind::UI2: case VarKind::UI4:
        case VarKind::Int: case VarKind::UInt:
            return true;
        default:
            return false;
    }
}

std::string kind_name(VarKind k) { return strf("variant kind %u", static_cast<unsigned>(k)); }

// ---- conversions between kinds, as writing a field needs them ----

Result<std::wstring> to_text(const FieldValue& v) {
    // Integers print in decimal, logicals as "True" or "False", and currency after dividing by
    // 10000 (12345 gives "1.2345"). Null and every kind not listed fail with DISP_E_TYPEMISMATCH.
    if (is_integer_kind(v.kind)) return widen_ascii(strf("%lld", static_cast<long long>(v.integer)));
    switch (v.kind) {
        case VarKind::Empty: return std::wstring();
        case VarKind::Bstr: return v.text;
        case VarKind::R4: return widen_ascii(shortest_real(v.real, /*single=*/true));
        case VarKind::R8: return widen_ascii(shortest_real(v.real, /*single=*/false));
        case VarKind::Bool: return std::wstring(v.integer ? L"True" : L"False");
        case VarKind::Date: return widen_ascii(date_text(v.real));
        case VarKind::Cy: return widen_ascii(shortest_real(static_cast<double>(v.integer) / 10000.0, false));
        default: return fail("a value of " + kind_name(v.kind) + " cannot become text", DISP_E_TYPEMISMATCH);
    }
}

Result<double> parse_real(const std::wstring& text) {
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    // wcstod skips leading blanks. The loop below allows trailing blanks only, so "12x" and empty
    // text fail, as do out-of-range numbers and infinities or NaN.
    double d = std::wcstod(begin, &end);
    while (end && *end && std::iswspace(static_cast<wint_t>(*end))) ++end;
    if (end == begin || (end && *end) || errno == ERANGE || !std::isfinite(d))
        return fail("\"" + platform::win::narrow(text) + "\" is not a number", DISP_E_TYPEMISMATCH);
    return d;
}

Result<double> to_real(const FieldValue& v) {
    // Logicals and integers both sit in `integer`. Empty counts as 0.
    if (is_integer_kind(v.kind) || v.kind == VarKind::Bool) return static_cast<double>(v.integer);
    switch (v.kind) {
        case VarKind::Empty: return 0.0;
        case VarKind::R4: case VarKind::R8: case VarKind::Date: return v.real;
        case VarKind::Cy: return static_cast<double>(v.integer) / 10000.0;
        case VarKind::Bstr: return parse_real(v.text);
        default: return fail("a value of " + kind_name(v.kind) + " is not a number", DISP_E_TYPEMISMATCH);
    }
}

Result<std::int64_t> to_integer(const FieldValue& v, double lo, double hi, const char* what) {
    auto d = to_real(v);
    if (!d) return platform::Unexpected(d.error());
    double r = std::nearbyint(*d);  // round half to even, as the automation conversion does
    if (!(r >= lo && r <= hi)) return fail(strf("%.17g does not fit %s", *d, what), DISP_E_OVERFLOW);
    return static_cast<std::int64_t>(r);
}

Result<bool> to_bool(const FieldValue& v) {
    // Blanks and case are ignored, so " FALSE " is false. Other text is read as a number, so "0"
    // is false, "2" is true and "yes" is an error.
    if (v.kind == VarKind::Bstr) {
        std::wstring t;
        for (wchar_t c : v.text) if (!std::iswspace(static_cast<wint_t>(c))) t += static_cast<wchar_t>(std::towlower(c));
        if (t == L"true") return true;
        if (t == L"false") return false;
    }
    auto d = to_real(v);
    if (!d) return platform::Unexpected(d.error());
    return *d != 0.0;
}

/// The date a D or T field receives: dates directly, anything else through its text form. Blank
/// text gives nothing (the field is cleared); text that is no date is refused, so that a date the
/// user typed is never stored as blanks without a word.
Result<std::optional<double>> to_date(const FieldValue& v) {
    if (v.kind == VarKind::Date) return std::optional<double>(v.real);
    // Null is refused here, unlike the other field types, where it clears the field.
    if (v.kind == VarKind::Null) return fail("a null value is not a date", DISP_E_TYPEMISMATCH);
    auto text = to_text(v);
    // A value with no text form gives no date, which clears the field rather than failing.
    if (!text) return std::optional<double>();
    if (std::all_of(text->begin(), text->end(), [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)); }))
        return std::optional<double>();
    double d = 0;
    if (!parse_date_text(*text, d))
        return fail("\"" + platform::win::narrow(*text) +
                        "\" is not a date (2005-03-09, 2005/3/9, 20050309, 2005年3月9日 or 3/9/2005)",
                    DISP_E_TYPEMISMATCH);
    return std::optional<double>(d);
}

int days_in_month(int y, int m) {
    // m must be 1 to 12; date_from_ymd checks this before calling.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// Days from the civil date to 1970-01-01 (proleptic Gregorian), after H. Hinnant's algorithm.
long long days_from_civil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, so February's leap day ends the year. Traced for 1970-01-01: y
    // 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}
void civil_from_days(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}
// Day 0 of the date serial is 1899-12-30, so a serial is days_from_civil(...) minus this offset.
const long long kDateZeroFromEpoch = days_from_civil(1899, 12, 30);

}  // namespace

// ---- text and dates ----

// GBK conversions run for every field read and written, so characters are converted once through
// the code-page layer and remembered: ASCII directly, double-byte characters from these tables.
namespace {

// There are 191 trail values (0x40 to 0xFE) for each of the 126 lead bytes 0x81 to 0xFE.
constexpr int kGbkTrails = 0xFF - 0x40;  // trail bytes 0x40..0xFE
// Relaxed atomics let threads fill entries concurrently; two threads may compute the same entry,
// and both store the same result.
std::atomic<std::uint32_t> g_gbk_to_wide[(0xFE - 0x81 + 1) * kGbkTrails];  // 0: not yet known
constexpr std::uint32_t kNotGbk = 0xFFFFFFFFu;
// An entry packs the byte count in bits 16 and up, the first byte in bits 0-7 and the second in
// bits 8-15, so bytes B0 A1 give 0x0002A1B0. Only characters below 0x10000 are cached.
std::atomic<std::uint32_t> g_wide_to_gbk[0x10000];  // 0: not yet known; else length << 16 | bytes

/// The wide character of the double-byte sequence (lead, trail), or kNotGbk.
std::uint32_t gbk_pair(unsigned char lead, unsigned char trail) {
    // The caller must pass a lead of 0x81 to 0xFE and a trail of 0x40 to 0xFE. Lead 0x81 with
    // trail 0x40 uses entry 0.
    auto& slot = g_gbk_to_wide[(lead - 0x81) * kGbkTrails + (trail - 0x40)];
    std::uint32_t w = slot.load(std::memory_order_relaxed);
    if (w == 0) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        auto r = platform::win::decode(std::string_view(pair, 2), platform::win::Encoding::Gbk);
        // A pair that decodes to anything but exactly one character is recorded as kNotGbk, so it
        // is not looked up again.
        w = r && r->size() == 1 ? static_cast<std::uint32_t>((*r)[0]) : kNotGbk;
        slot.store(w, std::memory_order_relaxed);
    }
    return w;
}

/// Appends the GBK bytes of `c`; false when GBK has no such character.
bool append_gbk(std::string& out, wchar_t c) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
        out += static_cast<char>(u);
        return true;
    }
    std::uint32_t code = 0;
    if (u < 0x10000) code = g_wide_to_gbk[u].load(std::memory_order_relaxed);
    if (code == 0) {
        auto r = platform::win::encode(std::wstring_view(&c, 1), platform::win::Encoding::Gbk);
        // An empty result, or one longer than two bytes, counts as not GBK.
        code = r && !r->empty() && r->size() <= 2
                   ? static_cast<std::uint32_t>(r->size() << 16) | static_cast<unsigned char>((*r)[0]) |
                         (r->size() == 2 ? static_cast<std::uint32_t>(static_cast<unsigned char>((*r)[1])) << 8 : 0u)
                   : kNotGbk;
        if (u < 0x10000) g_wide_to_gbk[u].store(code, std::memory_order_relaxed);
    }
    if (code == kNotGbk) return false;
    out += static_cast<char>(code & 0xFF);
    if ((code >> 16) == 2) out += static_cast<char>((code >> 8) & 0xFF);
    return true;
}

}  // namespace

// Each character outside GBK becomes a single '?'. Room for two bytes per character is reserved
// ahead.
std::string wide_to_oem(std::wstring_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (wchar_t c : text)
        if (!append_gbk(out, c)) out += '?';
    return out;
}

std::wstring ansi_to_wide(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            continue;
        }
        const auto t = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        // Any byte of 0x80 or more that is not a valid cached pair sends the whole input to
        // decode_lossy below. That includes 0x80, 0xFF, a lead byte at the end, and a pair with no
        // character.
        const std::uint32_t w = b >= 0x81 && b <= 0xFE && t >= 0x40 && t <= 0xFE ? gbk_pair(b, t) : kNotGbk;
        // Anything irregular: let the code-page layer decide (U+FFFD for what is not GBK).
        if (w == kNotGbk) return platform::win::decode_lossy(bytes, platform::win::Encoding::Gbk);
        out += static_cast<wchar_t>(w);
        ++i;
    }
    return out;
}

// Returns at most max_bytes bytes without splitting a double-byte character. "a" followed by two
// 2-byte characters (5 bytes) with a limit of 4 keeps 3 bytes. The trail byte may be below 0x80,
// and it is still skipped with its lead.
std::string_view oem_prefix(std::string_view oem, std::size_t max_bytes) {
    if (oem.size() <= max_bytes) return oem;
    std::size_t i = 0;
    while (i < max_bytes) {
        // A GBK lead byte (0x81-0xFE) starts a two-byte character.
        std::size_t step = static_cast<unsigned char>(oem[i]) >= 0x81 ? 2 : 1;
        if (i + step > max_bytes) break;
        i += step;
    }
    return oem.substr(0, i);
}

bool date_from_ymd(int year, int month, int day, double& out) {
    // Years are limited to 100 to 9999. 1900-01-01, for example, gives 2.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        return false;
    out = static_cast<double>(days_from_civil(year, month, day) - kDateZeroFromEpoch);
    return true;
}

bool ymd_from_date(double date, DateParts& out) {
    // Values beyond 3e6 days are refused before llround and the day conversion. The year is
    // checked again at the end.
    if (!std::isfinite(date) || std::fabs(date) > 3.0e6) return false;
    double whole = std::trunc(date);
    // The fraction is the time of day also before day 0 (-1.25 is 1899-12-29 06:00).
    long long seconds = std::llround(std::fabs(date - whole) * 86400.0);
    // When the fraction rounds to a whole day it moves on to the next day: 2.9999999 becomes day 3
    // at 00:00:00.
    if (seconds >= 86400) { seconds -= 86400; whole += date < 0 ? -1 : 1; }
    civil_from_days(static_cast<long long>(whole) + kDateZeroFromEpoch, out.year, out.month, out.day);
    out.hour = static_cast<int>(seconds / 3600);
    out.minute = static_cast<int>(seconds % 3600 / 60);
    out.second = static_cast<int>(seconds % 60);
    return out.year >= 100 && out.year <= 9999;
}

namespace {

/// Reads a date's parts from the front of a text, one character at a time (a text may be long).
class DateScan {
public:
    explicit DateScan(std::wstring_view text) : t_(text) {}
    void blanks() {
        while (i_ < t_.size() && (t_[i_] == L' ' || (t_[i_] >= L'\t' && t_[i_] <= L'\r'))) ++i_;
    }
    /// A whole run of `least` to `most` digits.
    bool run(std::size_t least, std::size_t most, std::wstring& out) {
        std::size_t e = i_;
        while (e < t_.size() && e - i_ <= most && t_[e] >= L'0' && t_[e] <= L'9') ++e;
        if (e - i_ < least || e - i_ > most) return false;
        out.assign(t_.substr(i_, e - i_));
        i_ = e;
        return true;
    }
    /// Exactly `count` digits, whatever follows.
    bool exactly(std::size_t count, std::wstring& out) {
        // More digits may follow, so "3/9/20051" takes the year "2005" and leaves "1" as the rest.
        for (std::size_t k = 0; k < count; ++k)
            if (i_ + k >= t_.size() || t_[i_ + k] < L'0' || t_[i_ + k] > L'9') return false;
        out.assign(t_.substr(i_, count));
        i_ += count;
        return true;
    }
    bool take(std::wstring_view set) {
        // Takes one character from `set`, so either 日 or 号 ends the Chinese form.
        if (i_ >= t_.size() || set.find(t_[i_]) == std::wstring_view::npos) return false;
        ++i_;
        return true;
    }
    /// What follows, when it is one line (no line or paragraph break).
    std::optional<std::wstring> rest_of_line() const {
        std::wstring_view r = t_.substr(i_);
        // Text containing a line or paragraph break is not rewritten, and parse_date_text then
        // refuses it.
        if (r.find_first_of(L"\n\r\u2028\u2029") != std::wstring_view::npos) return std::nullopt;
        return std::wstring(r);
    }

private:
    std::wstring_view t_;
    std::size_t i_ = 0;
};

/// "2005年3月9日" and "3/9/2005" (month first, as dates with slashes and the year last are
/// written) rewritten as "2005-3-9", with what follows the date on its line kept; other text
/// unchanged.
std::wstring year_first(std::wstring_view text) {
    std::wstring y, m, d;
    DateScan chinese(text);
    chinese.blanks();
    // The comma expressions skip blanks before each part, so blanks may sit between the parts of
    // the Chinese form, but not inside the slash form. "2005年3月9日 10:30" becomes "2005-3-9 10:30".
    if (chinese.run(1, 4, y) && (chinese.blanks(), chinese.take(L"年")) && (chinese.blanks(), chinese.run(1, 2, m)) &&
        (chinese.blanks(), chinese.take(L"月")) && (chinese.blanks(), chinese.run(1, 2, d)) &&
        (chinese.blanks(), chinese.take(L"日号")))
        if (auto rest = chinese.rest_of_line()) return y + L"-" + m + L"-" + d + *rest;
    DateScan month_first(text);
    month_first.blanks();
    if (month_first.run(1, 2, m) && month_first.take(L"/") && month_first.run(1, 2, d) && month_first.take(L"/") &&
        month_first.exactly(4, y))
        if (auto rest = month_first.rest_of_line()) return y + L"-" + m + L"-" + d + *rest;
    return std::wstring(text);
}

}  // namespace

bool parse_date_text(std::wstring_view text, double& out) {
    std::string s;
    for (wchar_t c : year_first(text)) {
        // After the rewrite only ASCII is accepted; any other character makes the text no date.
        if (c > 0x7F) return false;
        s += static_cast<char>(c);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    s = s.substr(start);
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, used = 0;
    char sep1 = 0, sep2 = 0;
    // "2005-3-9", "2005/3/9" and "2005.3.9" match here, and both separators must be the same.
    // "20050309" fails here, because %d takes all eight digits, and is then read as four, two and
    // two digits.
    if (std::sscanf(s.c_str(), "%d%c%d%c%d%n", &y, &sep1, &m, &sep2, &d, &used) == 5 &&
        (sep1 == '-' || sep1 == '/' || sep1 == '.') && sep2 == sep1) {
    } else if (s.size() >= 8 && std::sscanf(s.c_str(), "%4d%2d%2d%n", &y, &m, &d, &used) == 3 && used == 8) {
    } else {
        return false;
    }
    std::string rest = s.substr(static_cast<std::size_t>(used));
    if (!rest.empty()) {
        if (rest[0] != ' ' && rest[0] != 'T') return false;
        int n = 0;
        // n is stored after the minutes and again after the seconds when they are present. The
        // rest must end exactly there, one past its leading ' ' or 'T': " 10:30" has n 5 and size
        // 6, while " 10:30x" fails.
        int got = std::sscanf(rest.c_str() + 1, "%d:%d%n:%d%n", &hh, &mm, &n, &ss, &n);
        if (got < 2 || rest.size() != static_cast<std::size_t>(n) + 1) return false;
        if (hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59) return false;
    }
    double day = 0;
    if (!date_from_ymd(y, m, d, day)) return false;
    // The time becomes the fraction of the day, so 12:00 adds 0.5.
    out = day + (hh * 3600 + mm * 60 + ss) / 86400.0;
    return true;
}

// The number is right-aligned in exactly `width` characters, dropping decimal places until it
// fits. 3.14159 with 3 decimals gives "3.142" in width 5 and "3.14" in width 4. 12345.6 in width 4
// fails with DISP_E_OVERFLOW.
Result<std::string> format_number(double value, unsigned width, unsigned decimals) {
    if (!std::isfinite(value)) return fail(strf("%g is not a finite number", value), DISP_E_OVERFLOW);
    for (int places = static_cast<int>(decimals); places >= 0; --places) {
        std::string t = strf("%.*f", places, value);
        if (t.size() <= width) return std::string(width - t.size(), ' ') + t;
    }
    return fail(strf("%.17g needs more than %u characters", value, width), DISP_E_OVERFLOW);
}

std::string value_to_text(const FieldValue& v) {
    if (is_integer_kind(v.kind)) {
        // UI4 and UInt are printed as unsigned 32-bit values. Text is converted to GBK. Dates,
        // logicals, currency and Empty give an empty string.
        if (v.kind == VarKind::UI4 || v.kind == VarKind::UInt)
            return strf("%llu", static_cast<unsigned long long>(static_cast<std::uint32_t>(v.integer)));
        return strf("%lld", static_cast<long long>(v.integer));
    }
    switch (v.kind) {
        case VarKind::R4: return shortest_real(v.real, /*single=*/true);
        case VarKind::R8: return shortest_real(v.real, /*single=*/false);
        case VarKind::Bstr: return wide_to_oem(v.text);
        default: return {};
    }
}

// ---- reading ----

ReadResult read_field(std::span<const unsigned char> record, const DBFFieldDesc& desc) {
    ReadResult r;
    const std::uint32_t len = value_length(desc);
    // A field lying outside the record returns the default result, without reading any bytes.
    if (desc.offset > record.size() || len > record.size() - desc.offset) return r;
    const unsigned char* p = record.data() + desc.offset;
    const std::string_view bytes(reinterpret_cast<const char*>(p), len);
    r.length = static_cast<int>(len);
    FieldValue& v = r.value;
    switch (desc.type) {
        case 'C': {
            // Text stops at the first NUL byte. Trailing white space is cut unless the field
            // carries the binary flag.
            std::string_view t = bytes.substr(0, strnlen(bytes.data(), bytes.size()));
            if (desc.flags != kFieldFlagBinary)
                while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
            v = FieldValue::of_text(ansi_to_wide(t));
            break;
        }
        case 'D': {
            if (len < 8) break;
            double d = 0;
            // The date is stored as "YYYYMMDD". A blank or invalid date leaves the value at its
            // default.
            if (date_from_ymd(static_cast<int>(leading_integer(bytes.substr(0, 4))),
                              static_cast<int>(leading_integer(bytes.substr(4, 2))),
                              static_cast<int>(leading_integer(bytes.substr(6, 2))), d))
                v = FieldValue::of_date(d);
            break;
        }
        case 'F': case 'N': {
            std::string t(bytes);
            // The raw bytes are parsed with atof, so an all-blank field reads as 0.0.
            v = FieldValue::of_double(std::atof(t.c_str()));
            break;
        }
        case 'I': {
            unsigned char b[4] = {};
            // A field shorter than 4 bytes is zero-padded before loading.
            std::memcpy(b, p, std::min<std::uint32_t>(len, 4));
            v.kind = VarKind::I4;
            v.integer = load_i32(b);
            break;
        }
        case 'L': {
            const char c = len ? bytes[0] : ' ';
            // Only T, t, Y and y mean true; blank, '?' and anything else read as false.
            v = FieldValue::of_bool(c == 'T' || c == 't' || c == 'Y' || c == 'y');
            break;
        }
        case 'T': {
            if (len < 8) break;
            // A T field holds a Julian day number, then milliseconds into the day. (ms + 1) / 1000
            // rounds up only a 999-ms remainder, so 43199999 ms gives 43200 s, which is 0.5 of a
            // day.
            const std::int32_t day = load_i32(p);
            const std::int32_t ms = load_i32(p + 4);
            if (day < kFirstJulianDay || ms < 0 || ms >= 86400000) break;
            const std::int64_t s = (static_cast<std::int64_t>(ms) + 1) / 1000;
            v = FieldValue::of_date(static_cast<double>(day - kJulianDayOfDateZero) + s / 86400.0);
            break;
        }
        case 'Y': {
            unsigned char b[8] = {};
            // Currency is a 64-bit count of ten-thousandths, zero-padded when the field is
            // shorter.
            std::memcpy(b, p, std::min<std::uint32_t>(len, 8));
            v.kind = VarKind::Cy;
            std::memcpy(&v.integer, b, 8);
            break;
        }
        case 'B':
            // An 8-byte B field holds a double. Other lengths are read as a memo block below.
            if (len == 8) {
                double d;
                std::memcpy(&d, p, 8);
                v = FieldValue::of_double(d);
                break;
            }
            [[fallthrough]];
        case 'M':
            // A 10-byte M field whose first byte, read as signed, is at most 8 and whose second
            // byte is 0 holds a length at p+2 and a block at p+6, as write_field stores them. A
            // text block number begins with blanks (0x20) and goes on to the block path.
            if (desc.type == 'M' && len == 10 && static_cast<signed char>(p[0]) <= 8 && p[1] == 0) {
                v = FieldValue::of_smt_pointer(load_u32(p + 2), load_u32(p + 6));
                break;
            }
            [[fallthrough]];
        case 'G': case 'P':
            // A 4-byte field holds a binary block number. A 10-byte field holds it as
            // right-aligned digits, which atoll reads past the blanks. Any other length gives
            // block 0.
            if (len == 4) v = FieldValue::of_block(load_u32(p));
            else if (len == 10) v = FieldValue::of_block(static_cast<std::uint32_t>(leading_integer(bytes)));
            else v = FieldValue::of_block(0);
            break;
        case '0': {
            unsigned char b[4] = {};
            std::memcpy(b, p, std::min<std::uint32_t>(len, 4));
            v = FieldValue::of_block(load_u32(b));
            break;
        }
        default:
            // For an unknown type letter, the raw bytes are decoded as text without trimming.
            v = FieldValue::of_text(ansi_to_wide(bytes));
            break;
    }
    return r;
}

// ---- writing ----

Result<void> write_field(std::span<unsigned char> record, const DBFFieldDesc& desc, const FieldValue& value) {
    const std::uint32_t len = value_length(desc);
    // A field outside the record fails before any byte is touched.
    if (desc.offset > record.size() || len > record.size() - desc.offset)
        return fail(strf("field %s (offset %u, length %u) lies outside the %zu-byte record",
                         field_name(desc).c_str(), desc.offset, len, record.size()));
    unsigned char* p = record.data() + desc.offset;
    const bool is_null = value.kind == VarKind::Null;
    // The field's name and type letter are put before each conversion error, as in "field NAME
    // (C): ...".
    auto named = [&](const Error& e) {
        return fail("field " + field_name(desc) + " (" + std::string(1, desc.type) + "): " + e.message, e.code);
    };
    switch (desc.type) {
        case 'C': {
            // The field is blanked before conversion, so null, or a failed conversion, leaves
            // blanks. oem_prefix keeps whole characters: a 3-byte field given "a中文" gets "a中".
            std::memset(p, ' ', len);
            if (is_null) return {};
            auto text = to_text(value);
            if (!text) return named(text.error());
            std::string oem = wide_to_oem(*text);
            std::string_view cut = oem_prefix(oem, len);
            std::memcpy(p, cut.data(), cut.size());
            return {};
        }
        case 'F': case 'N': {
            std::memset(p, ' ', len);
            if (is_null) return {};
            auto d = to_real(value);
            if (!d) return named(d.error());
            auto t = format_number(*d, len, desc.decimals);
            if (!t) return named(t.error());
            // format_number always returns exactly len characters.
            std::memcpy(p, t->data(), len);
            return {};
        }
        case 'D': case 'T': {
            // A null or undated text fails here, leaving the field unchanged.
            auto date = to_date(value);
            if (!date) return named(date.error());
            DateParts parts;
            if (!*date || !ymd_from_date(**date, parts)) {
                // Text that is no date leaves blanks; a value of no date kind leaves T zero-filled.
                const bool textual = value.kind == VarKind::Bstr || to_text(value).has_value();
                std::memset(p, desc.type == 'D' || textual ? ' ' : 0, len);
                return {};
            }
            if (desc.type == 'D') {
                // The field is '0'-filled first, so a field longer than 8 bytes keeps trailing
                // '0's after YYYYMMDD.
                std::memset(p, '0', len);
                std::string digits = strf("%04d%02d%02d", parts.year, parts.month, parts.day);
                std::memcpy(p, digits.data(), std::min<std::size_t>(len, 8));
                return {};
            }
            std::memset(p, 0, len);
            if (len < 8) return {};
            // The Julian day is placed in the first 4 bytes. Milliseconds come from the rounded
            // seconds and go at len / 2, which is offset 4 in an 8-byte field.
            const std::int32_t day = static_cast<std::int32_t>(std::trunc(**date)) + kJulianDayOfDateZero;
            const std::uint32_t ms = static_cast<std::uint32_t>(((parts.hour * 60 + parts.minute) * 60 + parts.second) * 1000);
            std::memcpy(p, &day, 4);
            store_u32(p + len / 2, ms);
            return {};
        }
        case 'L': {
            // Null blanks a logical field. Any other value zero-fills it and sets 'T' or 'F' in
            // the first byte.
            if (is_null) { std::memset(p, ' ', len); return {}; }
            auto b = to_bool(value);
            if (!b) return named(b.error());
            std::memset(p, 0, len);
            if (len) p[0] = *b ? 'T' : 'F';
            return {};
        }
        case 'I': {
            std::int32_t i = 0;
            if (!is_null) {
                // Null writes 0. Other values are rounded half to even and must fit 32 bits.
                auto r = to_integer(value, -2147483648.0, 2147483647.0, "a 32-bit integer");
                if (!r) return named(r.error());
                i = static_cast<std::int32_t>(*r);
            }
            std::memset(p, 0, len);
            std::memcpy(p, &i, std::min<std::uint32_t>(len, 4));
            return {};
        }
        case 'Y': {
            std::int64_t cy = 0;
            if (!is_null) {
                // A currency value is copied exactly. Others are scaled and rounded, so 1.23456
                // becomes 12346. The 9.2e18 bound stays below the 64-bit limit.
                if (value.kind == VarKind::Cy) {
                    cy = value.integer;
                } else {
                    auto d = to_real(value);
                    if (!d) return named(d.error());
                    const double scaled = std::nearbyint(*d * 10000.0);
                    if (!(std::fabs(scaled) < 9.2e18)) return named(Error(strf("%.17g does not fit a currency", *d), DISP_E_OVERFLOW));
                    cy = static_cast<std::int64_t>(scaled);
                }
            }
            std::memset(p, 0, len);
            std::memcpy(p, &cy, std::min<std::uint32_t>(len, 8));
            return {};
        }
        case 'B': {
            // A B field that is not 8 bytes long is left unchanged.
            if (len != 8) return {};
            double d = 0;
            if (!is_null) {
                auto r = to_real(value);
                if (!r) return named(r.error());
                d = *r;
            }
            std::memcpy(p, &d, 8);
            return {};
        }
        case '0': {
            // Only a UI4 value gives bits; any other value clears the field.
            std::uint32_t bits = value.kind == VarKind::UI4 ? static_cast<std::uint32_t>(value.integer) : 0;
            std::memset(p, 0, len);
            std::memcpy(p, &bits, std::min<std::uint32_t>(len, 4));
            return {};
        }
        case 'M': {
            // A UI4 block is written in binary into 4 bytes, or as right-aligned digits into 10
            // bytes, where block 0 leaves blanks. A memo pointer (Decimal) into 10 bytes uses
            // marker 8, or 0 with length 0 when the block is 0. Other kinds and lengths leave the
            // field unchanged.
            if (value.kind == VarKind::UI4) {
                const auto block = static_cast<std::uint32_t>(value.integer);
                if (len == 4) {
                    store_u32(p, block);
                } else if (len == 10) {
                    std::memset(p, ' ', 10);
                    if (block > 0) {
                        std::string digits = strf("%u", block);
                        std::memcpy(p + 10 - digits.size(), digits.data(), digits.size());
                    }
                }
            } else if (value.kind == VarKind::Decimal && len == 10) {
                const bool stored = value.memo_block != 0;
                p[0] = stored ? 8 : 0;
                p[1] = 0;
                store_u32(p + 2, stored ? value.memo_length : 0);
                store_u32(p + 6, value.memo_block);
            }
            return {};
        }
        // Fields of unknown type are left unchanged and report success.
        default:
            return {};
    }
}

}  // namespace dbf
