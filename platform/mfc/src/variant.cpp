// BSTR allocation, VARIANT copying and conversion, and COleVariant.
#include "platform/mfc/variant.h"

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <mutex>

// ---- BSTR ---------------------------------------------------------------------------------------
// Layout: an 8-byte header whose last 4 bytes hold the length in bytes, then the characters and a
// terminating zero character. The BSTR points at the characters.

namespace {

constexpr size_t kHeader = 8;

// Reads or writes the 32-bit length field in the 4 bytes just before the characters. The count is
// in bytes, not characters, so odd byte counts from SysAllocStringByteLen are kept exactly.
std::uint32_t& byte_length(BSTR s) { return *reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(s) - 4); }

// Allocates the header, the payload and two extra zero OLECHARs in one zeroed block, and returns a
// pointer just past the header. Because calloc zeroes everything, the text is terminated without
// an explicit write, and a null src yields a string of the given size filled with zeros. Sizes
// above the limit and failed allocations return null.
BSTR alloc_bytes(const void* src, size_t bytes) {
    if (bytes > 0x7FFFFFF0u) return nullptr;
    size_t total = kHeader + bytes + sizeof(OLECHAR) + sizeof(OLECHAR);  // room for a terminator after odd byte counts
    char* block = static_cast<char*>(std::calloc(1, total));
    if (!block) return nullptr;
    BSTR s = reinterpret_cast<BSTR>(block + kHeader);
    byte_length(s) = static_cast<std::uint32_t>(bytes);
    if (src) std::memcpy(s, src, bytes);
    return s;
}

// One table for the whole program, built on first use and overwritten by set_variant_object_hooks.
// Arrays and object pointers are destroyed, copied and reference-counted only through it.
platform::mfc::VariantObjectHooks& hooks() {
    static platform::mfc::VariantObjectHooks h;
    return h;
}

}  // namespace

// Null input gives a null BSTR. Otherwise the length comes from wcslen, so the text must be
// zero-terminated and is cut at its first zero character.
BSTR SysAllocString(const OLECHAR* s) {
    if (!s) return nullptr;
    return SysAllocStringLen(s, static_cast<UINT>(std::wcslen(s)));
}
// The length counts characters and is converted to bytes before allocation.
BSTR SysAllocStringLen(const OLECHAR* s, UINT length) { return alloc_bytes(s, static_cast<size_t>(length) * sizeof(OLECHAR)); }
// The length counts bytes; an odd count is allowed, and SysStringLen then rounds it down.
BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return alloc_bytes(bytes, length); }
// The new string is allocated before the old one is freed, so on allocation failure *bstr is left
// untouched and FALSE is returned. A null s frees the old string, stores null and still reports
// TRUE.
INT SysReAllocString(BSTR* bstr, const OLECHAR* s) {
    if (!bstr) return FALSE;
    BSTR fresh = SysAllocString(s);
    if (s && !fresh) return FALSE;
    SysFreeString(*bstr);
    *bstr = fresh;
    return TRUE;
}
// Frees the whole block by stepping back over the header; null is ignored.
void SysFreeString(BSTR s) {
    if (s) std::free(reinterpret_cast<char*>(s) - kHeader);
}
// Null counts as empty. The character count is the stored byte count divided by the OLECHAR size,
// rounded down.
UINT SysStringLen(BSTR s) { return s ? byte_length(s) / sizeof(OLECHAR) : 0; }
UINT SysStringByteLen(BSTR s) { return s ? byte_length(s) : 0; }

// ---- conversions --------------------------------------------------------------------------------

namespace platform::mfc {

// Replaces the whole table by copy. Entries left empty make VariantClear and VariantCopy fail with
// DISP_E_BADVARTYPE for non-null arrays or objects.
void set_variant_object_hooks(const VariantObjectHooks& h) { hooks() = h; }

}  // namespace platform::mfc

namespace {

// These kinds hold an interface pointer that is reference-counted through the add_ref and release
// hooks.
bool is_object_kind(VARTYPE vt) { return vt == VT_UNKNOWN || vt == VT_DISPATCH; }

// Rounds half to even, as automation conversions to integers do.
double round_even(double v) {
    double r = std::nearbyint(v);  // the default rounding mode is to nearest, ties to even
    return r;
}

// Builds the magnitude as Hi32 placed above the 64 bits of Lo64, divides by ten to the power of
// scale, and applies the sign flag. Digits beyond a double's precision are lost. Example: Lo64 =
// 12345, scale 2, sign DECIMAL_NEG gives -123.45.
double decimal_to_double(const DECIMAL& d) {
    double v = static_cast<double>(d.Hi32) * 18446744073709551616.0 + static_cast<double>(d.Lo64);
    v /= std::pow(10.0, d.scale);
    return (d.sign & DECIMAL_NEG) ? -v : v;
}

// Parses text as an automation number: blanks around, a sign, digits with "," separators, a
// decimal point and an exponent.
bool parse_number(const wchar_t* s, double& out) {
    if (!s) return false;
    while (std::iswspace(static_cast<wint_t>(*s))) ++s;
    // Builds a plain ASCII copy for strtod with the group commas dropped, so strtod never sees
    // wide characters. Example: " -1,234.5e2 " becomes "-1234.5e2", giving -123450.
    std::string ascii;
    if (*s == L'+' || *s == L'-') ascii.push_back(static_cast<char>(*s++));
    bool digits = false;
    for (; (*s >= L'0' && *s <= L'9') || *s == L','; ++s) {
        if (*s == L',') {
            // A comma before any digit, as in ",5", rejects the text. Later commas, even repeated
            // ones as in "1,,2", are simply skipped.
            if (!digits) return false;
            continue;
        }
        ascii.push_back(static_cast<char>(*s));
        digits = true;
    }
    // Digits after the point also count, so ".5" is a number while "." alone is not.
    if (*s == L'.') {
        ascii.push_back('.');
        for (++s; *s >= L'0' && *s <= L'9'; ++s) {
            ascii.push_back(static_cast<char>(*s));
            digits = true;
        }
    }
    if (!digits) return false;
    // An exponent needs at least one digit after its optional sign, so "1e" and "1e+" fail.
    if (*s == L'e' || *s == L'E') {
        ascii.push_back('e');
        ++s;
        if (*s == L'+' || *s == L'-') ascii.push_back(static_cast<char>(*s++));
        if (!(*s >= L'0' && *s <= L'9')) return false;
        for (; *s >= L'0' && *s <= L'9'; ++s) ascii.push_back(static_cast<char>(*s));
    }
    while (std::iswspace(static_cast<wint_t>(*s))) ++s;
    // Anything left after the trailing blanks, such as a letter or a second number, rejects the
    // whole text.
    if (*s) return false;
    char* end = nullptr;
    out = std::strtod(ascii.c_str(), &end);
    // An out-of-range exponent makes strtod return infinity, which fails here. So "1e999" becomes
    // DISP_E_TYPEMISMATCH in to_double rather than a huge value.
    return std::isfinite(out);
}

// The value of a numeric, boolean, date, empty or text variant as a double.
HRESULT to_double(const VARIANT& v, double& out) {
    // Each kind is read directly or through its by-reference pointer. A by-reference variant with
    // a null pointer is rejected before any dereference.
    VARTYPE vt = v.vt;
    bool byref = (vt & VT_BYREF) != 0;
    if (byref && !v.byref) return E_INVALIDARG;
    switch (vt & ~VT_BYREF) {
        case VT_EMPTY: out = 0; return S_OK;
        case VT_NULL: return DISP_E_TYPEMISMATCH;
        case VT_I1: out = byref ? *v.pcVal : v.cVal; return S_OK;
        case VT_UI1: out = byref ? *v.pbVal : v.bVal; return S_OK;
        case VT_I2: out = byref ? *v.piVal : v.iVal; return S_OK;
        case VT_UI2: out = byref ? *v.puiVal : v.uiVal; return S_OK;
        case VT_I4: out = byref ? *v.plVal : v.lVal; return S_OK;
        case VT_UI4: out = byref ? *v.pulVal : v.ulVal; return S_OK;
        case VT_INT: out = byref ? *v.pintVal : v.intVal; return S_OK;
        case VT_UINT: out = byref ? *v.puintVal : v.uintVal; return S_OK;
        case VT_I8: out = static_cast<double>(byref ? *v.pllVal : v.llVal); return S_OK;
        case VT_UI8: out = static_cast<double>(byref ? *v.pullVal : v.ullVal); return S_OK;
        case VT_R4: out = byref ? *v.pfltVal : v.fltVal; return S_OK;
        case VT_R8: out = byref ? *v.pdblVal : v.dblVal; return S_OK;
        case VT_DATE: out = byref ? *v.pdate : v.date; return S_OK;
        // Currency stores ten-thousandths in int64, so 15000 reads as 1.5.
        case VT_CY: out = static_cast<double>((byref ? *v.pcyVal : v.cyVal).int64) / 10000.0; return S_OK;
        // True maps to -1, matching VARIANT_TRUE, so converting it on to an integer gives -1.
        case VT_BOOL: out = (byref ? *v.pboolVal : v.boolVal) ? -1.0 : 0.0; return S_OK;
        case VT_DECIMAL: out = decimal_to_double(byref ? *v.pdecVal : v.decVal); return S_OK;
        case VT_BSTR: {
            BSTR s = byref ? *v.pbstrVal : v.bstrVal;
            // A null BSTR is parsed as empty text and therefore fails, rather than reading as
            // zero.
            return parse_number(s ? s : L"", out) ? S_OK : DISP_E_TYPEMISMATCH;
        }
        case VT_VARIANT:
            // Only a by-reference VT_VARIANT is followed, one level per call; a direct VT_VARIANT
            // has no value to read.
            if (byref && v.pvarVal) return to_double(*v.pvarVal, out);
            return DISP_E_BADVARTYPE;
        default: return DISP_E_TYPEMISMATCH;
    }
}

// %G with the given number of significant digits drops trailing zeros and switches large or tiny
// values to exponent form. The callers pass 7 for floats and 15 for doubles and decimals.
CString number_text(double v, int digits) {
    CString s;
    s.Format(L"%.*G", digits, v);
    return s;
}

}  // namespace

namespace platform::mfc {

HRESULT variant_to_text(const VARIANT& v, CString& text) {
    VARTYPE vt = v.vt;
    bool byref = (vt & VT_BYREF) != 0;
    if (byref && !v.byref) return E_INVALIDARG;
    switch (vt & ~VT_BYREF) {
        case VT_EMPTY: text.Empty(); return S_OK;
        case VT_NULL: return DISP_E_TYPEMISMATCH;
        case VT_BSTR: {
            BSTR s = byref ? *v.pbstrVal : v.bstrVal;
            // The length comes from the BSTR header rather than a scan for zero, so embedded zero
            // characters are kept and a null BSTR gives empty text.
            text = CString(s, static_cast<int>(SysStringLen(s)));
            return S_OK;
        }
        case VT_BOOL: text = (byref ? *v.pboolVal : v.boolVal) ? L"True" : L"False"; return S_OK;
        case VT_R4: text = number_text(byref ? *v.pfltVal : v.fltVal, 7); return S_OK;
        case VT_R8: text = number_text(byref ? *v.pdblVal : v.dblVal, 15); return S_OK;
        case VT_DECIMAL: text = number_text(decimal_to_double(byref ? *v.pdecVal : v.decVal), 15); return S_OK;
        case VT_DATE: text = format_ole_date(byref ? *v.pdate : v.date); return S_OK;
        case VT_I8: text.Format(L"%lld", static_cast<long long>(byref ? *v.pllVal : v.llVal)); return S_OK;
        case VT_UI8: text.Format(L"%llu", static_cast<unsigned long long>(byref ? *v.pullVal : v.ullVal)); return S_OK;
        case VT_CY: {
            LONGLONG c = (byref ? *v.pcyVal : v.cyVal).int64;
            // Negating in unsigned arithmetic keeps the most negative int64 representable as a
            // magnitude.
            unsigned long long mag = c < 0 ? 0ULL - static_cast<unsigned long long>(c) : static_cast<unsigned long long>(c);
            // The whole part comes first. Example: -12345 gives "-1" and then ".2345"; 15000 gives
            // "1" and ".5000", trimmed to ".5"; 20000 gives just "2".
            text.Format(L"%s%llu", c < 0 ? L"-" : L"", mag / 10000);
            if (mag % 10000) {
                CString frac;
                frac.Format(L".%04llu", mag % 10000);
                frac.TrimRight(L'0');
                text += frac;
            }
            return S_OK;
        }
        case VT_VARIANT:
            if (byref && v.pvarVal) return variant_to_text(*v.pvarVal, text);
            return DISP_E_BADVARTYPE;
        // Kinds not listed above arrive here. to_double either yields a number, printed without
        // decimals, or its failure code is returned, such as DISP_E_TYPEMISMATCH for kinds it does
        // not read.
        default: {
            double d;
            HRESULT hr = to_double(v, d);
            if (FAILED(hr)) return hr;
            text.Format(L"%.0f", d);  // the integer kinds
            return S_OK;
        }
    }
}

}  // namespace platform::mfc

void VariantInit(VARIANT* v) {
    if (!v) return;
    // Every field is zeroed, not just vt, so pointer members read as null and a later VariantClear
    // frees nothing.
    std::memset(static_cast<void*>(v), 0, sizeof *v);
    v->vt = VT_EMPTY;
}

// Releases what the variant owns according to its kind, then resets it to empty. If a needed hook
// is missing or destroy_array fails, the error is returned and the variant is left as it was,
// still owning its contents.
HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    VARTYPE vt = v->vt;
    if (vt & VT_BYREF) {
        // References own nothing.
    } else if (vt & VT_ARRAY) {
        if (v->parray) {
            if (!hooks().destroy_array) return DISP_E_BADVARTYPE;
            HRESULT hr = hooks().destroy_array(v->parray);
            if (FAILED(hr)) return hr;
        }
    } else if (vt == VT_BSTR) {
        SysFreeString(v->bstrVal);
    } else if (is_object_kind(vt)) {
        if (v->punkVal) {
            if (!hooks().release) return DISP_E_BADVARTYPE;
            hooks().release(vt, v->punkVal);
        }
    }
    VariantInit(v);
    return S_OK;
}

// Copies src into a local first and deep-duplicates whatever it owns: the array, the BSTR, or an
// extra reference to the object. dest is cleared and overwritten only after that succeeds, so a
// failure here leaves dest unchanged. By-reference variants are copied as bare pointers and share
// their target.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    // A self-copy returns at once; clearing dest here would also destroy src.
    if (dest == src) return S_OK;
    VARIANT copy = *src;
    VARTYPE vt = src->vt;
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            if (src->parray) {
                if (!hooks().copy_array) return DISP_E_BADVARTYPE;
                HRESULT hr = hooks().copy_array(src->parray, &copy.parray);
                if (FAILED(hr)) return hr;
            }
        } else if (vt == VT_BSTR) {
            if (src->bstrVal) {
                // Copies by byte length rather than by wcslen, so odd lengths and embedded zeros
                // survive.
                copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal), SysStringByteLen(src->bstrVal));
                if (!copy.bstrVal) return E_OUTOFMEMORY;
            }
        } else if (is_object_kind(vt)) {
            if (src->punkVal) {
                if (!hooks().add_ref) return DISP_E_BADVARTYPE;
                hooks().add_ref(vt, src->punkVal);
            }
        }
    }
    HRESULT hr = VariantClear(dest);
    // If dest cannot be cleared, the fresh duplicate is released so nothing leaks, and dest keeps
    // its old value.
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

namespace {

template <class T>
HRESULT to_integer(const VARIANT& src, T& out) {
    double d;
    HRESULT hr = to_double(src, d);
    if (FAILED(hr)) return hr;
    d = round_even(d);
    // Not a number fails the range test too: it is no integer of any width. The upper limit is
    // one past the largest value, which a double holds exactly also for 64-bit kinds.
    if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
          d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
        return DISP_E_OVERFLOW;
    // This cast is reached only for values already shown to be in range, so it is well defined.
    out = static_cast<T>(d);
    return S_OK;
}

// Always starts from a zeroed variant tagged with vt, so on failure out owns nothing. By-reference
// or array targets and array sources are refused outright.
HRESULT change_type(VARIANT& out, const VARIANT& src, VARTYPE vt) {
    VariantInit(&out);
    out.vt = vt;
    VARTYPE from = src.vt & ~VT_BYREF;
    if ((vt & (VT_BYREF | VT_ARRAY)) || (src.vt & VT_ARRAY)) return DISP_E_BADVARTYPE;
    // A null source fails every target other than VT_NULL, including VT_EMPTY.
    if (from == VT_NULL) return vt == VT_NULL ? S_OK : DISP_E_TYPEMISMATCH;
    switch (vt) {
        case VT_EMPTY: return S_OK;
        // Only non-null sources reach here, so VT_NULL as a target fails.
        case VT_NULL: return DISP_E_TYPEMISMATCH;
        case VT_I1: return to_integer(src, out.cVal);
        case VT_UI1: return to_integer(src, out.bVal);
        case VT_I2: return to_integer(src, out.iVal);
        case VT_UI2: return to_integer(src, out.uiVal);
        case VT_I4: return to_integer(src, out.lVal);
        case VT_UI4: return to_integer(src, out.ulVal);
        case VT_INT: return to_integer(src, out.intVal);
        case VT_UINT: return to_integer(src, out.uintVal);
        case VT_I8:
            // Same-kind 64-bit copies skip the trip through double, which would lose digits beyond
            // a double's precision.
            if (from == VT_I8) { out.llVal = (src.vt & VT_BYREF) ? *src.pllVal : src.llVal; return S_OK; }
            return to_integer(src, out.llVal);
        case VT_UI8:
            if (from == VT_UI8) { out.ullVal = (src.vt & VT_BYREF) ? *src.pullVal : src.ullVal; return S_OK; }
            return to_integer(src, out.ullVal);
        case VT_R4: {
            double d;
            HRESULT hr = to_double(src, d);
            if (FAILED(hr)) return hr;
            // Finite values beyond float range overflow instead of becoming infinity; values
            // within range may still round when narrowed.
            if (std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
            out.fltVal = static_cast<float>(d);
            return S_OK;
        }
        case VT_R8: return to_double(src, out.dblVal);
        case VT_CY: {
            if (from == VT_CY) { out.cyVal = (src.vt & VT_BYREF) ? *src.pcyVal : src.cyVal; return S_OK; }
            double d;
            HRESULT hr = to_double(src, d);
            if (FAILED(hr)) return hr;
            // Scales to ten-thousandths and rounds half to even. Example: 1.23456 gives 12345.6,
            // which rounds to 12346, meaning 1.2346.
            d = round_even(d * 10000.0);
            // Values at or beyond this bound are refused before the cast to LONGLONG.
            if (std::fabs(d) >= 9.2233720368547758e18) return DISP_E_OVERFLOW;
            out.cyVal.int64 = static_cast<LONGLONG>(d);
            return S_OK;
        }
        case VT_BOOL: {
            // After trimming, text equal to True or False in any case decides directly. Any other
            // text must parse as a number, which is true when nonzero.
            if (from == VT_BSTR) {
                BSTR s = (src.vt & VT_BYREF) ? *src.pbstrVal : src.bstrVal;
                CString t(s);
                t.Trim();
                if (t.CompareNoCase(L"True") == 0) { out.boolVal = VARIANT_TRUE; return S_OK; }
                if (t.CompareNoCase(L"False") == 0) { out.boolVal = VARIANT_FALSE; return S_OK; }
            }
            double d;
            HRESULT hr = to_double(src, d);
            if (FAILED(hr)) return hr;
            out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        case VT_DATE: {
            if (from == VT_BSTR) {
                BSTR s = (src.vt & VT_BYREF) ? *src.pbstrVal : src.bstrVal;
                // Text is handled by VarDateFromStr alone, so what parse_ole_date accepts decides
                // the result. Other kinds supply a number that is taken as the date value.
                return VarDateFromStr(s ? s : L"", LOCALE_USER_DEFAULT, 0, &out.date);
            }
            double d;
            HRESULT hr = to_double(src, d);
            if (FAILED(hr)) return hr;
            if (d < -657434.0 || d >= 2958466.0) return DISP_E_OVERFLOW;  // years 100..9999
            out.date = d;
            return S_OK;
        }
        case VT_BSTR: {
            CString text;
            HRESULT hr = platform::mfc::variant_to_text(src, text);
            if (FAILED(hr)) return hr;
            // The length comes from the CString, so embedded zeros from a BSTR source carry over.
            out.bstrVal = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
            return out.bstrVal ? S_OK : E_OUTOFMEMORY;
        }
        case VT_DECIMAL: {
            double d;
            HRESULT hr = to_double(src, d);
            if (FAILED(hr)) return hr;
            // Kept to the 64-bit range with 4 decimals, enough for the values databases hand us.
            double scaled = round_even(d * 10000.0);
            // Lo64 must hold the scaled magnitude. Example: 12.34567 scales to 123456.7, rounds to
            // 123457, and is stored with scale 4, meaning 12.3457.
            if (std::fabs(scaled) >= 1.8446744073709552e19) return DISP_E_OVERFLOW;
            out.decVal = DECIMAL{};
            out.decVal.scale = 4;
            out.decVal.sign = scaled < 0 ? DECIMAL_NEG : 0;
            // Sign and magnitude are stored separately, and Hi32 stays zero.
            out.decVal.Lo64 = static_cast<ULONGLONG>(std::fabs(scaled));
            out.vt = VT_DECIMAL;
            return S_OK;
        }
        default: return DISP_E_BADVARTYPE;
    }
}

}  // namespace

// Converts into a separate result and replaces dest only on success, so src and dest may be the
// same variant. When the type already matches, it copies instead of converting, which also passes
// arrays and by-reference variants through unchanged.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, unsigned short, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    if (src->vt == vt) return VariantCopy(dest, src);
    VARIANT result;
    HRESULT hr = change_type(result, *src, vt);
    if (FAILED(hr)) {
        if (result.vt == VT_BSTR) SysFreeString(result.bstrVal);
        return hr;  // `dest` keeps its old value
    }
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID, unsigned short flags, VARTYPE vt) {
    return VariantChangeType(dest, src, flags, vt);
}

// Parsing is done entirely by parse_ole_date. *out is written only on success, and a failure is
// reported as DISP_E_TYPEMISMATCH.
HRESULT VarDateFromStr(LPCOLESTR text, LCID, ULONG, DATE* out) {
    if (!text || !out) return E_INVALIDARG;
    DATE d;
    if (!platform::mfc::parse_ole_date(text, d)) return DISP_E_TYPEMISMATCH;
    *out = d;
    return S_OK;
}

// Dates that split_ole_date cannot break into calendar fields are refused with DISP_E_OVERFLOW
// before formatting. On allocation failure *out is set to null.
HRESULT VarBstrFromDate(DATE date, LCID, ULONG, BSTR* out) {
    if (!out) return E_INVALIDARG;
    SYSTEMTIME st;
    if (!platform::mfc::split_ole_date(date, st)) return DISP_E_OVERFLOW;
    CString s = platform::mfc::format_ole_date(date);
    *out = SysAllocString(s.GetString());
    return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- COleVariant --------------------------------------------------------------------------------

namespace {
// Turns a failed HRESULT into an OLE exception, so COleVariant members report errors by throwing.
void check(HRESULT hr) {
    if (FAILED(hr)) AfxThrowOleException(hr);
}
}  // namespace

COleVariant::COleVariant(const VARIANT& src) {
    // Starts empty so that VariantCopy's clearing of the destination has nothing to free.
    VariantInit(this);
    check(VariantCopy(this, &src));
}
COleVariant::COleVariant(const COleVariant& src) : tagVARIANT() {
    VariantInit(this);
    check(VariantCopy(this, &src));
}
// Takes the source's fields and ownership as they are, then resets the source to empty so only one
// object frees them. Nothing here can fail.
COleVariant::COleVariant(COleVariant&& src) noexcept : tagVARIANT(static_cast<const tagVARIANT&>(src)) { VariantInit(&src); }
COleVariant::COleVariant(LPCTSTR text) {
    VariantInit(this);
    SetString(text);
}
COleVariant::COleVariant(const CString& text) {
    VariantInit(this);
    SetString(text.GetString());
}
COleVariant::COleVariant(BYTE v) {
    VariantInit(this);
    vt = VT_UI1;
    bVal = v;
}
// VT_BOOL stores any nonzero value as VARIANT_TRUE; every other type argument gives VT_I2.
COleVariant::COleVariant(short v, VARTYPE type) {
    VariantInit(this);
    if (type == VT_BOOL) {
        vt = VT_BOOL;
        boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        vt = VT_I2;
        iVal = v;
    }
}
// VT_ERROR stores the number as the status code; types other than VT_BOOL and VT_ERROR give VT_I4.
COleVariant::COleVariant(int v, VARTYPE type) {
    VariantInit(this);
    if (type == VT_BOOL) {
        vt = VT_BOOL;
        boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (type == VT_ERROR) {
        vt = VT_ERROR;
        scode = v;
    } else {
        vt = VT_I4;
        lVal = v;
    }
}
COleVariant::COleVariant(LONGLONG v) {
    VariantInit(this);
    vt = VT_I8;
    llVal = v;
}
COleVariant::COleVariant(float v) {
    VariantInit(this);
    vt = VT_R4;
    fltVal = v;
}
// VT_DATE takes the double as a date value; any other type gives VT_R8.
COleVariant::COleVariant(double v, VARTYPE type) {
    VariantInit(this);
    if (type == VT_DATE) {
        vt = VT_DATE;
        date = v;
    } else {
        vt = VT_R8;
        dblVal = v;
    }
}
COleVariant::COleVariant(const COleDateTime& v) {
    VariantInit(this);
    vt = VT_DATE;
    date = v.m_dt;
}
COleVariant::COleVariant(CY v) {
    VariantInit(this);
    vt = VT_CY;
    cyVal = v;
}

COleVariant& COleVariant::operator=(const COleVariant& src) {
    // VariantCopy returns at once on self-assignment. When it fails, *this keeps its old value and
    // check throws.
    check(VariantCopy(this, &src));
    return *this;
}
// Releases the current contents, takes src's fields, and empties src so it frees nothing later.
COleVariant& COleVariant::operator=(COleVariant&& src) noexcept {
    if (this != &src) {
        VariantClear(this);
        static_cast<tagVARIANT&>(*this) = static_cast<const tagVARIANT&>(src);
        VariantInit(&src);
    }
    return *this;
}
COleVariant& COleVariant::operator=(const VARIANT& src) {
    check(VariantCopy(this, &src));
    return *this;
}
COleVariant& COleVariant::operator=(LPCTSTR text) {
    SetString(text);
    return *this;
}
COleVariant& COleVariant::operator=(int v) {
    Clear();
    vt = VT_I4;
    lVal = v;
    return *this;
}
COleVariant& COleVariant::operator=(double v) {
    Clear();
    vt = VT_R8;
    dblVal = v;
    return *this;
}
COleVariant& COleVariant::operator=(const COleDateTime& v) {
    Clear();
    vt = VT_DATE;
    date = v.m_dt;
    return *this;
}

// Equal only when the kinds match exactly. No conversion is attempted, so VT_I4 5 and VT_I2 5
// differ.
bool COleVariant::operator==(const VARIANT& o) const {
    if (vt != o.vt) return false;
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL: return true;
        case VT_BSTR:
            // Null and empty strings compare equal, since both have byte length zero and memcmp
            // then compares no bytes.
            return SysStringByteLen(bstrVal) == SysStringByteLen(o.bstrVal) &&
                   std::memcmp(bstrVal ? bstrVal : L"", o.bstrVal ? o.bstrVal : L"", SysStringByteLen(bstrVal)) == 0;
        case VT_BOOL: return boolVal == o.boolVal;
        case VT_I1: return cVal == o.cVal;
        case VT_UI1: return bVal == o.bVal;
        case VT_I2: return iVal == o.iVal;
        case VT_UI2: return uiVal == o.uiVal;
        case VT_I4:
        case VT_INT:
        case VT_ERROR: return lVal == o.lVal;
        case VT_UI4:
        case VT_UINT: return ulVal == o.ulVal;
        case VT_R4: return fltVal == o.fltVal;
        case VT_R8: return dblVal == o.dblVal;
        case VT_DATE: return date == o.date;
        // All DECIMAL bytes are compared, so the same number at different scales, such as 1.0 and
        // 1.00, differs.
        case VT_DECIMAL: return std::memcmp(&decVal, &o.decVal, sizeof decVal) == 0;
        // Every other kind, including by-reference ones, compares the 64-bit field, so references
        // compare their pointer bits.
        default: return llVal == o.llVal;  // 64-bit kinds, currency and pointers
    }
}

void COleVariant::ChangeType(VARTYPE type, LPVARIANT src) {
    // A null src converts this variant in place. VariantChangeType builds the result separately,
    // so reading from and replacing the same variant works.
    check(VariantChangeType(this, src ? src : this, 0, type));
}

// Takes ownership of src's contents and empties src, so the caller must not clear it again.
void COleVariant::Attach(VARIANT& src) {
    Clear();
    static_cast<tagVARIANT&>(*this) = src;
    VariantInit(&src);
}

// Hands the raw contents to the caller, who becomes responsible for clearing them; this object is
// left empty.
VARIANT COleVariant::Detach() {
    VARIANT out = *this;
    VariantInit(this);
    return out;
}

// Null text becomes an empty string, not VT_NULL. An allocation failure throws after the old
// contents have already been released.
void COleVariant::SetString(LPCTSTR text, VARTYPE) {
    Clear();
    vt = VT_BSTR;
    bstrVal = SysAllocString(text ? text : L"");
    if (!bstrVal) AfxThrowMemoryException();
}
