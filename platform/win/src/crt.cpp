// The runtime functions of crt.h over glibc.
#include "platform/win/crt.h"

#include "platform/win/codepage.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <unistd.h>

namespace {

// Skips leading wide whitespace and takes at most one sign, then reads decimal digits up to the
// first non-digit, so "12ab" gives 12 and a null or digitless string gives 0.
long long parse_integer(const wchar_t* text) {
    if (!text) return 0;
    while (std::iswspace(static_cast<wint_t>(*text))) ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
    long long v = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        v = v * 10 + (*text - L'0');
        // Stopping just past INT_MAX + 1 keeps v from overflowing on long digit runs while still
        // leaving "-2147483648" exactly INT_MIN.
        if (v > static_cast<long long>(INT_MAX) + 1) break;  // saturates below
    }
    return negative ? -v : v;
}

// Clamps to the int range, so "99999999999" yields INT_MAX.
int saturate(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// strtod in the C locale, whatever the process locale says the decimal point is.
double strtod_c(const char* text) {
    // Built once on first use; if newlocale fails, parsing falls back to strtod under the process
    // locale.
    static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return c_locale ? strtod_l(text, nullptr, c_locale) : std::strtod(text, nullptr);
}

}  // namespace

int _wtoi(const wchar_t* text) { return saturate(parse_integer(text)); }
LONG _wtol(const wchar_t* text) { return saturate(parse_integer(text)); }

double _wtof(const wchar_t* text) {
    if (!text) return 0;
    // The wide text is narrowed to bytes first and then parsed with the C-locale decimal point.
    return strtod_c(platform::win::narrow(text).c_str());
}

double atof_c(const char* text) { return text ? strtod_c(text) : 0; }

// The largest size_t as count lets the loop run until a terminator or a difference.
int _wcsicmp(const wchar_t* a, const wchar_t* b) { return _wcsnicmp(a, b, static_cast<size_t>(-1)); }

int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count) {
    // A null string orders before any non-null one, and two nulls compare equal.
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (size_t i = 0; i < count; ++i) {
        wint_t ca = std::towlower(static_cast<wint_t>(a[i]));
        wint_t cb = std::towlower(static_cast<wint_t>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        // The characters matched, so reaching one terminator means both strings ended together.
        if (ca == 0) break;
    }
    return 0;
}

int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, static_cast<size_t>(-1)); }

int _strnicmp(const char* a, const char* b, size_t count) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (size_t i = 0; i < count; ++i) {
        // Cast to unsigned char first, because tolower is undefined for negative values other than
        // EOF.
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) break;
    }
    return 0;
}

int _access(const char* path, int mode) {
    if (!path) return -1;
    int m = F_OK;
    // Mode bit 2 asks for write access and bit 4 for read; mode 0 checks only existence.
    if (mode & 2) m |= W_OK;
    if (mode & 4) m |= R_OK;
    return ::access(path, m) == 0 ? 0 : -1;
}

int _waccess(const wchar_t* path, int mode) { return path ? _access(platform::win::narrow(path).c_str(), mode) : -1; }
