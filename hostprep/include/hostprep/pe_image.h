#pragma once
// Bounds-checked view of the headers of a PE32 or PE32+ executable held in memory. Every offset and
// count is checked against the end of the buffer before use: the bytes come from a user's file.
#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hostprep {

using Bytes = std::span<const std::uint8_t>;

/// One entry of the section table.
struct Section {
    std::string name;                   ///< up to 8 characters, without trailing zeros
    std::uint32_t virtual_size = 0;
    std::uint32_t virtual_address = 0;
    std::uint32_t raw_size = 0;
    std::uint32_t raw_offset = 0;
    std::uint32_t characteristics = 0;
    std::size_t header_offset = 0;      ///< file offset of this entry in the section table
};

/// Where a data directory entry (RVA and size) points.
struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

/// Offsets and values of the headers that a rewrite touches.
///
///   offset                        size  meaning
///   0x00  "MZ"                    2     DOS header magic
///   0x3C  e_lfanew                4     file offset of "PE\0\0"
///   pe+4  COFF file header        20    machine, section count, optional header size
///   pe+24 optional header         var   magic 0x10B (PE32) or 0x20B (PE32+), alignments,
///                                       SizeOfImage (+56), CheckSum (+64), data directories
///                                       (+96 in PE32, +112 in PE32+), 8 bytes each
///   then  section table           40 a section
struct PeImage {
    bool pe32_plus = false;
    std::uint16_t machine = 0;
    std::size_t pe_offset = 0;            ///< offset of the "PE\0\0" signature
    std::size_t optional_header_offset = 0;
    std::size_t checksum_offset = 0;      ///< file offset of the 32-bit CheckSum field
    std::size_t size_of_image_offset = 0;
    std::size_t data_directories_offset = 0;
    std::uint32_t checksum = 0;
    std::uint32_t size_of_image = 0;
    std::uint32_t section_alignment = 0;
    std::uint32_t file_alignment = 0;
    std::vector<DataDirectory> data_directories;
    std::vector<Section> sections;

    /// The section whose virtual range holds `rva`, or nullptr.
    [[nodiscard]] const Section* section_at_rva(std::uint32_t rva) const;
    /// File offset of the `size` bytes at `rva`, when they lie inside one section's raw data.
    [[nodiscard]] Result<std::size_t> file_offset(std::uint32_t rva, std::uint32_t size,
                                                  std::size_t file_size) const;
};

/// Index of the resource table among the data directories.
inline constexpr std::size_t kResourceDirectory = 2;

/// Reads and checks the headers of the image in `image`. Fails naming the place when the file is
/// not a PE image, is truncated, or a header contradicts the file ("section 3 (.rsrc): raw data
/// ends at 0x9200, file has 0x9000 bytes").
[[nodiscard]] Result<PeImage> read_pe_image(Bytes image);

/// The PE checksum of `image` (the 16-bit one's-complement-style sum with carries folded in plus
/// the file length), with the 4 bytes at `checksum_offset` counted as zero.
[[nodiscard]] std::uint32_t pe_checksum(Bytes image, std::size_t checksum_offset);

// Little-endian access; callers have checked the range.
inline std::uint16_t get_u16(Bytes b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t get_u32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline void put_u16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_u32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace hostprep
