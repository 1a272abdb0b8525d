#pragma once
// Field values of dBASE records: the conversion between the bytes of one field and a value of the
// automation variant kinds. The VARIANT-level functions of the library are thin layers over these.
#include "dbf/dbf_types.h"
#include "platform/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dbf {

/// Variant kinds, numbered as the automation VARIANT numbers them.
enum class VarKind : std::uint16_t {
    Empty = 0, Null = 1, I2 = 2, I4 = 3, R4 = 4, R8 = 5, Cy = 6, Date = 7, Bstr = 8, Bool = 11,
    Decimal = 14, UI1 = 17, UI2 = 18, UI4 = 19, Int = 22, UInt = 23, UI1ByRef = 17 | 0x4000,
};

/// One value. Integers (and booleans, 0/1 or -1) live in `integer`, currency as its raw 64-bit
/// count of 1/10000, reals and dates (days since 1899-12-30) in `real`, text in `text`; a memo
/// pointer of the .SMT kind (Decimal) in `memo_length` and `memo_block`.
struct FieldValue {
    VarKind kind = VarKind::Empty;
    std::int64_t integer = 0;
    double real = 0.0;
    std::wstring text;
    std::uint32_t memo_length = 0;
    std::uint32_t memo_block = 0;
    const unsigned char* bytes = nullptr;  // UI1ByRef: binary memo data, owned by the record set
    std::uint32_t byte_count = 0;

    static FieldValue empty() { return {}; }
    static FieldValue null() { FieldValue v; v.kind = VarKind::Null; return v; }
    static FieldValue of_int(std::int32_t i) { FieldValue v; v.kind = VarKind::I4; v.integer = i; return v; }
    static FieldValue of_double(double d) { FieldValue v; v.kind = VarKind::R8; v.real = d; return v; }
    static FieldValue of_text(std::wstring t) { FieldValue v; v.kind = VarKind::Bstr; v.text = std::move(t); return v; }
    static FieldValue of_bool(bool b) { FieldValue v; v.kind = VarKind::Bool; v.integer = b ? 1 : 0; return v; }
    static FieldValue of_date(double d) { FieldValue v; v.kind = VarKind::Date; v.real = d; return v; }
    static FieldValue of_block(std::uint32_t b) { FieldValue v; v.kind = VarKind::UI4; v.integer = b; return v; }
    static FieldValue of_smt_pointer(std::uint32_t length, std::uint32_t block) {
        FieldValue v; v.kind = VarKind::Decimal; v.memo_length = length; v.memo_block = block; return v;
    }
};

/// Reads field `desc` of `record` (the whole record, deletion byte first). Never fails: unreadable
/// dates give Empty, and a field that does not lie inside `record` gives Empty with length 0.
/// Returns the value and the field length used.
struct ReadResult {
    FieldValue value;
    int length = 0;
};
ReadResult read_field(std::span<const unsigned char> record, const DBFFieldDesc& desc);

/// Writes `value` into field `desc` of `record`. The error's code is DISP_E_TYPEMISMATCH for a value
/// of the wrong kind and DISP_E_OVERFLOW for one that does not fit. Fails, leaving the field blank (C, F, N) or as it
/// was (other letters), when the value cannot be converted to the field's kind ("abc" for N) or does
/// not fit it (a number with more integer digits than the field holds). Writing nothing outside
/// the record.
[[nodiscard]] Result<void> write_field(std::span<unsigned char> record, const DBFFieldDesc& desc,
                                       const FieldValue& value);

/// The text form of a value as the typed getters return it: integers in decimal, reals with as many
/// digits as needed to read back the same value, text as its OEM bytes; other kinds give "".
std::string value_to_text(const FieldValue& v);

/// Formats `value` for a numeric field of `width` characters and `decimals` places, right-aligned.
/// When the full precision does not fit, fewer decimals are used (rounded); fails when even the
/// integer part does not fit.
[[nodiscard]] Result<std::string> format_number(double value, unsigned width, unsigned decimals);

/// Wide text to the OEM code page (GBK). Characters it cannot hold become "?".
std::string wide_to_oem(std::wstring_view text);
/// Narrow text from files (ANSI code page, GBK) to wide; invalid bytes become U+FFFD.
std::wstring ansi_to_wide(std::string_view bytes);
/// The longest prefix of `oem` of at most `max_bytes` that does not split a double-byte character.
std::string_view oem_prefix(std::string_view oem, std::size_t max_bytes);

/// Calendar helpers for variant dates (days since 1899-12-30, time of day as the fraction).
[[nodiscard]] bool date_from_ymd(int year, int month, int day, double& out);
struct DateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
[[nodiscard]] bool ymd_from_date(double date, DateParts& out);
/// Parses dates as users type them: "2005-03-09", "2005/3/9", "2005.3.9", "20050309",
/// "2005年3月9日" and "3/9/2005" (month, day, year), with an optional time "12:30[:15]" after a
/// blank or "T". Fails on anything else, also on a day the month does not have.
[[nodiscard]] bool parse_date_text(std::wstring_view text, double& out);

/// Julian day number of the variant date's day 0 (1899-12-30).
inline constexpr std::int32_t kJulianDayOfDateZero = 2415019;
/// Julian day of 0001-01-01: smaller day numbers in T fields are not dates.
inline constexpr std::int32_t kFirstJulianDay = 1721426;

}  // namespace dbf
