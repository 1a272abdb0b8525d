#pragma once
// Field values as automation VARIANTs: the conversions every getter and setter of the record set
// is built on, the text form of a VARIANT, and wide text in the OEM code page.
#include "dbf/dbf_types.h"
#include "dbf/field_value.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/variant.h"

#include <cstddef>
#include <string>

/// Fills `out` (cleared first) from field `desc` of `record`, a buffer of `record_length` bytes.
/// Returns the field length used (0 for a field outside the record). Never fails: unreadable dates
/// give VT_EMPTY. Memo fields give their pointer (VT_UI4 block, or VT_DECIMAL for .SMT: length in
/// bytes 4-7, block in bytes 8-11).
int ReadFieldValue(const unsigned char* record, std::size_t record_length, const DBFFieldDesc& desc, VARIANT* out);

/// Writes `value` (not changed) into field `desc` of `record`. A value of the wrong kind or one
/// that does not fit throws CDBFValueException* (a COleException) naming the field; the field then
/// holds blanks (C, F, N) or its old bytes.
void WriteFieldValue(unsigned char* record, std::size_t record_length, const DBFFieldDesc& desc, const VARIANT* value);

/// The text form of `value`: integers in decimal, reals with the digits needed to read back the
/// same value, text in the OEM code page; other kinds give "". TRUE when the text is not empty.
BOOL VariantToText(const VARIANT& value, std::string& text);

/// Wide text in the OEM code page (GBK); characters it cannot hold become "?". Empty for nullptr.
std::string WideToOem(const wchar_t* text);
std::string WideToOem(const CString& text);
std::string WideToOem(const std::wstring& text);

/// Three-way comparison for ordering (-1, 0, 1): different kinds compare equal; VT_I2/VT_I4 as
/// integers, VT_R4/VT_R8 as reals, VT_DATE by whole days, VT_BSTR by code units; others equal.
int CompareVariants(const VARIANT& a, const VARIANT& b);
int CompareVariants(const VARIANT* values, int i, int j);

namespace dbf {
/// The value of a VARIANT, and the VARIANT of a value (VT_UI1 | VT_BYREF points at the value's
/// bytes, which stay owned by whoever owns them).
FieldValue from_variant(const VARIANT& v);
void to_variant(const FieldValue& value, VARIANT* out);

inline int compare_ints(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }
inline int compare_shorts(short a, short b) { return compare_ints(a, b); }
inline int compare_doubles(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }
inline int compare_floats(float a, float b) { return compare_doubles(a, b); }
inline int abs_int(int a) { return a < 0 ? -a : a; }
/// Narrow text (ANSI code page, GBK) as a new BSTR.
BSTR ansi_to_bstr(const char* text);
}  // namespace dbf
