#pragma once
// Automation values: BSTR strings, the VARIANT union with its type tags, the conversions between
// kinds (VariantChangeType, VarDateFromStr) and the COleVariant wrapper, which throws
// COleException* when a conversion fails.
//
// Conversion rules, as OLE automation applies them:
//   - numbers to integers round half to even; a value outside the target range is DISP_E_OVERFLOW;
//   - text to numbers accepts surrounding blanks, a sign, thousands separators "," and an exponent;
//     other text is DISP_E_TYPEMISMATCH;
//   - booleans are VARIANT_TRUE (-1) and VARIANT_FALSE; as numbers -1 and 0; as text "True"/"False";
//     text to boolean accepts "True"/"False" in any case or a number;
//   - doubles become text with up to 15 significant digits ("%G" style: 0.1, 1E+20), floats 7;
//   - dates become text as COleDateTime::Format() writes them, and text becomes a date as
//     COleDateTime::ParseDateTime reads it;
//   - VT_EMPTY converts to 0, "" or FALSE; VT_NULL converts to nothing but VT_NULL.
#include "platform/mfc/cstring.h"
#include "platform/mfc/date_time.h"
#include "platform/mfc/exception.h"

#include <cstdint>

using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
/// A counted wide string allocated by SysAllocString; nullptr is the empty string.
using BSTR = OLECHAR*;
using LCID = DWORD;
using VARTYPE = unsigned short;
using VARIANT_BOOL = short;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr unsigned short VARIANT_NOVALUEPROP = 0x1;
inline constexpr unsigned short VARIANT_ALPHABOOL = 0x2;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

/// Currency: a 64-bit integer counting ten-thousandths.
union CY {
    struct {
        ULONG Lo;
        LONG Hi;
    };
    LONGLONG int64;
};

/// A 96-bit integer with a decimal scale (0..28) and a sign byte (0x80 = negative).
struct DECIMAL {
    USHORT wReserved;
    BYTE scale;
    BYTE sign;
    ULONG Hi32;
    union {
        struct {
            ULONG Lo32;
            ULONG Mid32;
        };
        ULONGLONG Lo64;
    };
};
inline constexpr BYTE DECIMAL_NEG = 0x80;

struct IUnknown;    // defined by the COM layer
struct IDispatch;   // defined by the COM layer
struct SAFEARRAY;   // defined by the COM layer

struct tagVARIANT {
    union {
        struct {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union {
                LONGLONG llVal;
                LONG lVal;
                BYTE bVal;
                SHORT iVal;
                FLOAT fltVal;
                DOUBLE dblVal;
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                BYTE* pbVal;
                SHORT* piVal;
                LONG* plVal;
                LONGLONG* pllVal;
                FLOAT* pfltVal;
                DOUBLE* pdblVal;
                VARIANT_BOOL* pboolVal;
                SCODE* pscode;
                CY* pcyVal;
                DATE* pdate;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                SAFEARRAY** pparray;
                tagVARIANT* pvarVal;
                void* byref;
                CHAR cVal;
                USHORT uiVal;
                ULONG ulVal;
                ULONGLONG ullVal;
                INT intVal;
                UINT uintVal;
                DECIMAL* pdecVal;
                CHAR* pcVal;
                USHORT* puiVal;
                ULONG* pulVal;
                ULONGLONG* pullVal;
                INT* pintVal;
                UINT* puintVal;
            };
        };
        DECIMAL decVal;
    };
};
using VARIANT = tagVARIANT;
using VARIANTARG = tagVARIANT;
using LPVARIANT = VARIANT*;
using LPCVARIANT = const VARIANT*;
static_assert(sizeof(VARIANT) == 16, "VARIANT keeps its 16-byte layout");

// ---- BSTR ---------------------------------------------------------------------------------------
BSTR SysAllocString(const OLECHAR* s);
BSTR SysAllocStringLen(const OLECHAR* s, UINT length);  // s may be nullptr: zero-filled
/// A BSTR holding `length` bytes (for binary data); the length is kept in bytes.
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
/// Replaces *bstr with a copy of `s`; FALSE when out of memory.
INT SysReAllocString(BSTR* bstr, const OLECHAR* s);
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);
UINT SysStringByteLen(BSTR s);

// ---- VARIANT functions --------------------------------------------------------------------------
void VariantInit(VARIANT* v);
/// Frees what the variant owns (BSTR, arrays, interface references) and sets it to VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
/// Deep copy into `dest` (cleared first).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
/// Converts `src` to `vt` into `dest` (which may be `src`). DISP_E_TYPEMISMATCH when the value has
/// no form in `vt`, DISP_E_OVERFLOW when it does not fit, DISP_E_BADVARTYPE for kinds not handled.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, unsigned short flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, unsigned short flags, VARTYPE vt);
/// Parses a date as COleDateTime::ParseDateTime does; DISP_E_TYPEMISMATCH for other text.
HRESULT VarDateFromStr(LPCOLESTR text, LCID lcid, ULONG flags, DATE* out);
HRESULT VarBstrFromDate(DATE date, LCID lcid, ULONG flags, BSTR* out);

namespace platform::mfc {

/// The COM layer installs these so that variants holding interfaces and arrays are copied and
/// released properly; without them VariantCopy and VariantClear refuse such variants
/// (DISP_E_BADVARTYPE) rather than leak or double-free.
struct VariantObjectHooks {
    void (*add_ref)(VARTYPE vt, void* object) = nullptr;         // VT_UNKNOWN, VT_DISPATCH
    void (*release)(VARTYPE vt, void* object) = nullptr;
    HRESULT (*copy_array)(SAFEARRAY* src, SAFEARRAY** dest) = nullptr;
    HRESULT (*destroy_array)(SAFEARRAY* array) = nullptr;
};
void set_variant_object_hooks(const VariantObjectHooks& hooks);

/// The text form of a variant by the rules above, or the conversion's error.
HRESULT variant_to_text(const VARIANT& v, CString& text);

}  // namespace platform::mfc

// ---- COleVariant --------------------------------------------------------------------------------

class COleVariant : public tagVARIANT {
public:
    COleVariant() { VariantInit(this); }
    COleVariant(const VARIANT& src);
    COleVariant(const COleVariant& src);
    COleVariant(COleVariant&& src) noexcept;
    COleVariant(LPCTSTR text);                 // VT_BSTR; nullptr gives an empty string
    COleVariant(const CString& text);          // VT_BSTR
    COleVariant(BYTE v);                       // VT_UI1
    COleVariant(short v, VARTYPE vt = VT_I2);  // VT_I2 or VT_BOOL
    COleVariant(int v, VARTYPE vt = VT_I4);    // VT_I4, VT_ERROR or VT_BOOL (32-bit, the original's long)
    COleVariant(LONGLONG v);                   // VT_I8
    COleVariant(float v);                      // VT_R4
    COleVariant(double v, VARTYPE vt = VT_R8); // VT_R8 or VT_DATE
    COleVariant(const COleDateTime& v);        // VT_DATE
    COleVariant(CY v);                         // VT_CY
    ~COleVariant() { VariantClear(this); }

    COleVariant& operator=(const COleVariant& src);
    COleVariant& operator=(COleVariant&& src) noexcept;
    COleVariant& operator=(const VARIANT& src);
    COleVariant& operator=(LPCTSTR text);
    COleVariant& operator=(const CString& text) { return *this = text.GetString(); }
    COleVariant& operator=(int v);
    COleVariant& operator=(double v);
    COleVariant& operator=(const COleDateTime& v);

    /// Same kind and equal value (texts compared exactly).
    bool operator==(const VARIANT& other) const;
    bool operator!=(const VARIANT& other) const { return !(*this == other); }

    void Clear() { VariantClear(this); }
    /// Converts in place (or from `src` when given); throws COleException* with the reason.
    void ChangeType(VARTYPE vt, LPVARIANT src = nullptr);
    /// Takes over `src`'s value; `src` becomes VT_EMPTY.
    void Attach(VARIANT& src);
    /// Hands the value over; this becomes VT_EMPTY.
    VARIANT Detach();
    void SetString(LPCTSTR text, VARTYPE vt = VT_BSTR);

    operator LPVARIANT() { return this; }
    operator LPCVARIANT() const { return this; }
};
