// Label order, digit tests, bounded copies, list items and whole parts.
#include "nexcore/text_utils.h"

#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>

namespace {
bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// Separators between list items: ASCII comma, semicolon and tab, plus the full-width comma and
// semicolon.
bool is_separator(wchar_t c) { return c == L',' || c == L';' || c == L'\t' || c == L'\uFF0C' || c == L'\uFF1B'; }
// Blanks trimmed from the ends of a list item; U+3000 is the ideographic space.
bool is_blank(wchar_t c) { return c == L' ' || c == L'\u3000' || c == L'\r' || c == L'\n'; }
}  // namespace

// Orders labels naturally: where both labels have a run of digits, the runs compare by numeric
// value, and every other character compares case-insensitively. "a9" sorts before "a10" because
// the runs "9" and "10" differ in length, and "a007" equals "a7". A null label counts as empty,
// and a label that is a prefix of the other sorts first.
int VskExport::UCmpLabel(const wchar_t* a, const wchar_t* b) {
    if (!a) a = L"";
    if (!b) b = L"";
    while (*a && *b) {
        // The skips below drop leading zeros but keep the last digit of a run, so "000" compares
        // as "0".
        if (is_digit(*a) && is_digit(*b)) {
            while (*a == L'0' && is_digit(a[1])) ++a;
            while (*b == L'0' && is_digit(b[1])) ++b;
            const wchar_t* ea = a;
            const wchar_t* eb = b;
            while (is_digit(*ea)) ++ea;
            while (is_digit(*eb)) ++eb;
            // Once leading zeros are gone, the longer run is the larger number.
            if (ea - a != eb - b) return (ea - a) < (eb - b) ? -1 : 1;
            for (; a < ea; ++a, ++b)
                if (*a != *b) return *a < *b ? -1 : 1;
            // Equal runs leave a and b just past their digits, so the outer loop resumes there.
            continue;
        }
        wint_t ca = std::towlower(static_cast<wint_t>(*a));
        wint_t cb = std::towlower(static_cast<wint_t>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++a;
        ++b;
    }
    if (*a) return 1;
    if (*b) return -1;
    return 0;
}

// Returns 1 only for a non-empty string of ASCII digits; a sign, point or blank gives 0.
int VskExport::IsDigital(const wchar_t* text) {
    if (!text || !*text) return 0;
    for (; *text; ++text)
        if (!is_digit(*text)) return 0;
    return 1;
}

// Copies at most count characters, or the whole of src when count is negative, and always writes a
// terminator. dest needs room for that plus one; a null src leaves dest empty. Example: "abcdef"
// with count 3 gives "abc".
wchar_t* VskExport::StrCpy(wchar_t* dest, const wchar_t* src, int count) {
    if (!dest) return dest;
    int i = 0;
    if (src)
        for (; src[i] && (count < 0 || i < count); ++i) dest[i] = src[i];
    dest[i] = 0;
    return dest;
}

// Copies the index-th item (1-based) of a separated list into out, trimmed and cut to
// kListItemSize - 1 characters, so out must hold kListItemSize. Empty items count: in "a,,b", item
// 3 is "b". Returns nullptr when the list has fewer items.
wchar_t* VskExport::GetStringAtIndex(const wchar_t* list, int index, wchar_t* out) {
    if (!list || !out || index < 1) return nullptr;
    const wchar_t* p = list;
    for (int k = 1; k < index; ++k) {
        while (*p && !is_separator(*p)) ++p;
        if (!*p) return nullptr;
        ++p;
    }
    const wchar_t* end = p;
    while (*end && !is_separator(*end)) ++end;
    while (p < end && is_blank(*p)) ++p;
    while (end > p && is_blank(end[-1])) --end;
    int n = static_cast<int>(end - p);
    if (n > kListItemSize - 1) n = kListItemSize - 1;
    std::wmemcpy(out, p, static_cast<size_t>(n));
    out[n] = 0;
    return out;
}

// Rounds a value lying within tolerance_ of an integer and truncates anything else toward zero.
// With tolerance 1e-6, 2.9999999 gives 3, 2.7 gives 2 and -2.7 gives -2. NaN gives 0, and values
// past the int range, infinities included, clamp to INT_MIN or INT_MAX.
int TNumeric::AsInt() const {
    if (std::isnan(value_)) return 0;
    double nearest = std::round(value_);
    double whole = std::fabs(value_ - nearest) <= tolerance_ ? nearest : std::trunc(value_);
    if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(whole);
}
