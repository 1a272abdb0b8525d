// VARIANT <-> field value, and the VARIANT helpers of the table library.
#include "dbf/field_convert.h"

#include "dbf/dbf_exception.h"

#include <cmath>
#include <cstring>
#include <span>

namespace dbf {

// Integer kinds are widened into `integer` and keep their own kind. VT_R4 stays kind R4 in `real`,
// so that to_text later prints it with single precision.
FieldValue from_variant(const VARIANT& v) {
    FieldValue f;
    switch (v.vt) {
        case VT_EMPTY: return f;
        case VT_NULL: return FieldValue::null();
        case VT_I2: f.kind = VarKind::I2; f.integer = v.iVal; return f;
        case VT_I4: f.kind = VarKind::I4; f.integer = v.lVal; return f;
        case VT_INT: f.kind = VarKind::Int; f.integer = v.intVal; return f;
        case VT_UI1: f.kind = VarKind::UI1; f.integer = v.bVal; return f;
        case VT_UI2: f.kind = VarKind::UI2; f.integer = v.uiVal; return f;
        case VT_UI4: f.kind = VarKind::UI4; f.integer = v.ulVal; return f;
        case VT_UINT: f.kind = VarKind::UInt; f.integer = v.uintVal; return f;
        case VT_R4: f.kind = VarKind::R4; f.real = v.fltVal; return f;
        case VT_R8: return FieldValue::of_double(v.dblVal);
        case VT_DATE: return FieldValue::of_date(v.date);
        // Currency is kept as its raw 64-bit count of ten-thousandths, so 1.5 arrives as 15000.
        case VT_CY: f.kind = VarKind::Cy; f.integer = v.cyVal.int64; return f;
        case VT_BOOL: return FieldValue::of_bool(v.boolVal != 0);
        // A null BSTR becomes empty text, because SysStringLen of a null BSTR is 0.
        case VT_BSTR: return FieldValue::of_text(std::wstring(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal)));
        // A DECIMAL is read here as a memo pointer, not as a number: Hi32 is the length and Lo32
        // the block, the same layout to_variant writes.
        case VT_DECIMAL: return FieldValue::of_smt_pointer(v.decVal.Hi32, v.decVal.Lo32);
        default: {
            // Other kinds (VT_I8, VT_UI8...) go through their text form.
            CString text;
            // When no text form exists, the kind holds the raw vt number. The conversions used by
            // write_field then refuse it with a "variant kind N" message.
            if (platform::mfc::variant_to_text(v, text) == S_OK) return FieldValue::of_text(text.str());
            f.kind = static_cast<VarKind>(v.vt);
            return f;
        }
    }
}

void to_variant(const FieldValue& value, VARIANT* out) {
    // `out` is cleared first, so whatever it held is released. An Empty value leaves it as the
    // cleared, empty variant.
    VariantClear(out);
    switch (value.kind) {
        case VarKind::Empty: break;
        case VarKind::Null: out->vt = VT_NULL; break;
        case VarKind::I2: out->vt = VT_I2; out->iVal = static_cast<SHORT>(value.integer); break;
        case VarKind::I4: out->vt = VT_I4; out->lVal = static_cast<LONG>(value.integer); break;
        case VarKind::Int: out->vt = VT_INT; out->intVal = static_cast<INT>(value.integer); break;
        case VarKind::UI1: out->vt = VT_UI1; out->bVal = static_cast<BYTE>(value.integer); break;
        case VarKind::UI2: out->vt = VT_UI2; out->uiVal = static_cast<USHORT>(value.integer); break;
        case VarKind::UI4: out->vt = VT_UI4; out->ulVal = static_cast<ULONG>(value.integer); break;
        case VarKind::UInt: out->vt = VT_UINT; out->uintVal = static_cast<UINT>(value.integer); break;
        case VarKind::R4: out->vt = VT_R4; out->fltVal = static_cast<FLOAT>(value.real); break;
        case VarKind::R8: out->vt = VT_R8; out->dblVal = value.real; break;
        case VarKind::Date: out->vt = VT_DATE; out->date = value.real; break;
        case VarKind::Cy: out->vt = VT_CY; out->cyVal.int64 = value.integer; break;
        // Logical fields read as 1 for true, as the table library has always given them.
        case VarKind::Bool: out->vt = VT_BOOL; out->boolVal = static_cast<VARIANT_BOOL>(value.integer ? 1 : 0); break;
        case VarKind::Bstr:
            // The BSTR is given the text's length explicitly, so text containing embedded nulls is
            // kept whole.
            out->bstrVal = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
            out->vt = VT_BSTR;
            break;
        case VarKind::Decimal:
            // The DECIMAL is zeroed first, so its scale, sign and Mid32 are 0. Only Hi32 and Lo32
            // carry the memo length and block.
            std::memset(&out->decVal, 0, sizeof out->decVal);
            out->decVal.Hi32 = value.memo_length;  // bytes 4-7
            out->decVal.Lo32 = value.memo_block;   // bytes 8-11
            out->vt = VT_DECIMAL;                  // shares its bytes with the DECIMAL's reserved word
            break;
        case VarKind::UI1ByRef:
            out->vt = VT_UI1 | VT_BYREF;
            // The variant points into value.bytes and copies nothing, so it stays usable only
            // while that buffer lives.
            out->pbVal = const_cast<BYTE*>(value.bytes);
            break;
    }
}

// A null pointer gives a null BSTR. The bytes are decoded as GBK through ansi_to_wide.
BSTR ansi_to_bstr(const char* text) {
    if (!text) return nullptr;
    const std::wstring w = ansi_to_wide(text);
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

}  // namespace dbf

using namespace dbf;

int ReadFieldValue(const unsigned char* record, std::size_t record_length, const DBFFieldDesc& desc, VARIANT* out) {
    // `out` is cleared before the record is checked, so a null record leaves it empty and returns
    // 0.
    if (!out) return 0;
    VariantClear(out);
    if (!record) return 0;
    // The return value is the byte length read_field reports for the field; to_variant turns its
    // value into the VARIANT.
    ReadResult r = read_field(std::span<const unsigned char>(record, record_length), desc);
    to_variant(r.value, out);
    return r.length;
}

void WriteFieldValue(unsigned char* record, std::size_t record_length, const DBFFieldDesc& desc, const VARIANT* value) {
    if (!record || !value) return;
    auto r = write_field(std::span<unsigned char>(record, record_length), desc, from_variant(*value));
    // A failed conversion is thrown as CDBFValueException, using the error's code or
    // DISP_E_TYPEMISMATCH when that code is 0. The field may already have been changed: a C or N
    // field is blanked before its conversion runs.
    if (!r) throw new CDBFValueException(r.error().code ? r.error().code : DISP_E_TYPEMISMATCH, r.error().message);
}

BOOL VariantToText(const VARIANT& value, std::string& text) {
    // FALSE both for empty text and for kinds value_to_text has no text for, such as dates,
    // logicals and currency.
    text = value_to_text(from_variant(value));
    return text.empty() ? FALSE : TRUE;
}

// A null pointer gives an empty string. Characters GBK lacks become '?'.
std::string WideToOem(const wchar_t* text) { return text ? wide_to_oem(text) : std::string(); }
std::string WideToOem(const CString& text) { return wide_to_oem(text.str()); }
std::string WideToOem(const std::wstring& text) { return wide_to_oem(text); }

int CompareVariants(const VARIANT& a, const VARIANT& b) {
    // Values of different types, and types not listed below, compare as equal (0).
    if (a.vt != b.vt) return 0;
    switch (a.vt) {
        case VT_I2: return compare_ints(a.iVal, b.iVal);
        case VT_I4: return compare_ints(a.lVal, b.lVal);
        case VT_R4: return compare_doubles(a.fltVal, b.fltVal);
        case VT_R8: return compare_doubles(a.dblVal, b.dblVal);
        // Dates are compared by whole day only, so 1.25 and 1.75 compare equal.
        case VT_DATE: return compare_doubles(std::trunc(a.date), std::trunc(b.date));
        case VT_BSTR: {
            // Code units of the UTF-16 form, as the original compares them.
            auto units = [](BSTR s) {
                std::u16string out;
                // Where wchar_t holds code points of 0x10000 or more, each is split into a
                // surrogate pair, so the order follows UTF-16 code units. U+1F600, for example,
                // becomes D83D DE00.
                for (UINT i = 0, n = SysStringLen(s); i < n; ++i) {
                    char32_t c = static_cast<char32_t>(s[i]);
                    if (c >= 0x10000) {
                        c -= 0x10000;
                        out += static_cast<char16_t>(0xD800 + (c >> 10));
                        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
                    } else {
                        out += static_cast<char16_t>(c);
                    }
                }
                return out;
            };
            const int c = units(a.bstrVal).compare(units(b.bstrVal));
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        default: return 0;
    }
}

// i and j must index into `values`. A null array compares as equal.
int CompareVariants(const VARIANT* values, int i, int j) { return values ? CompareVariants(values[i], values[j]) : 0; }
