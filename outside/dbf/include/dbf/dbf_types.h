#pragma once
// On-disk records of dBASE-family tables (dBASE III/IV, FoxPro, Visual FoxPro): the 32-byte file
// header, the 32-byte field descriptor, and the field information handed out to callers.
// All integers are little-endian; the structs are kept byte-exact and copied whole to and from disk.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

static_assert(std::endian::native == std::endian::little, "dBASE structs are stored little-endian");

/// Table file header (offset, width, meaning):
///   0  1  version byte (0x03 dBASE III, 0x30 Visual FoxPro, 0x83/0x8B/0x7B/0xCB with .DBT,
///         0xF5 FoxPro with .FPT, 0xE5 with .SMT)
///   1  3  date of last update: years since 1900, month, day
///   4  4  record count (signed)
///   8  2  header length, 10 2 record length including the deletion byte
///  12 16  reserved, 28 1 table flags (0x02: memo file, Visual FoxPro), 29 3 reserved
struct DBFHeader {
    std::uint8_t version;
    std::uint8_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::int32_t recordCount;
    std::uint16_t headerLength;
    std::uint16_t recordLength;
    std::uint8_t reserved1[16];
    std::uint8_t tableFlags;
    std::uint8_t reserved2[3];
};
static_assert(sizeof(DBFHeader) == 32);

/// Field descriptor (offset, width, meaning):
///   0 11  name, OEM code page, NUL-padded (10 characters at most)
///  11  1  type letter
///  12  4  data offset within the record (stored by Visual FoxPro; computed at open otherwise)
///  16  1  length (B F I N Y), or 16..17 a 16-bit length for every other letter
///  17  1  decimal count
///  18  1  field flags (Visual FoxPro; 4 = binary text, not trimmed)
///  19 13  reserved
struct DBFFieldDesc {
    char name[11];
    char type;
    std::uint32_t offset;
    std::uint8_t length;
    std::uint8_t decimals;
    std::uint8_t flags;
    std::uint8_t reserved[13];
};
static_assert(sizeof(DBFFieldDesc) == 32);

/// Field information as callers see it: name, type letter, length and decimal count.
struct DBFFieldInfo {
    std::string name;  // narrow text, OEM code page
    char type = 'C';
    std::uint16_t length = 0;
    std::uint8_t decimals = 0;
};

namespace dbf {

inline constexpr std::uint8_t kVersionDbase3 = 0x03;
inline constexpr std::uint8_t kVersionVisualFoxPro = 0x30;
inline constexpr std::uint8_t kVersionDbase3Memo = 0x83;
inline constexpr std::uint8_t kVersionDbase4Memo = 0x8B;
inline constexpr std::uint8_t kVersionDbase4MemoSql = 0xCB;
inline constexpr std::uint8_t kVersionDbase4Memo7B = 0x7B;
inline constexpr std::uint8_t kVersionSmtMemo = 0xE5;
inline constexpr std::uint8_t kVersionFoxProMemo = 0xF5;
inline constexpr std::uint8_t kTableFlagMemo = 0x02;
inline constexpr std::uint8_t kFieldFlagBinary = 4;
/// Visual FoxPro keeps a 263-byte database backlink after the descriptor terminator.
inline constexpr int kVfpBacklinkSize = 263;
inline constexpr char kEndOfDescriptors = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr char kLiveMark = ' ';
inline constexpr char kDeletedMark = '*';

/// The letters whose length is the single byte 16 (byte 17 is then the decimal count).
inline bool has_byte_length(char type) {
    return type == 'B' || type == 'F' || type == 'I' || type == 'N' || type == 'Y';
}
inline std::uint16_t wide_length(const DBFFieldDesc& d) {
    return static_cast<std::uint16_t>(d.length | (d.decimals << 8));
}
/// Length of a field in the record layout of a table being opened.
inline std::uint32_t layout_length(const DBFFieldDesc& d) {
    return has_byte_length(d.type) ? d.length : wide_length(d);
}
/// Length of a field in the layout written by a structure change (T also counts one byte there).
inline std::uint32_t written_layout_length(const DBFFieldDesc& d) {
    return has_byte_length(d.type) || d.type == 'T' ? d.length : wide_length(d);
}
/// Length of a field as the value conversions read and write it: 16-bit for C, D, L and T.
inline std::uint32_t value_length(const DBFFieldDesc& d) {
    return (d.type == 'C' || d.type == 'D' || d.type == 'L' || d.type == 'T') ? wide_length(d)
                                                                             : d.length;
}
/// The descriptor's name as stored, up to the first NUL within its 11 bytes.
inline std::string field_name(const DBFFieldDesc& d) {
    return std::string(d.name, strnlen(d.name, sizeof d.name));
}

}  // namespace dbf
