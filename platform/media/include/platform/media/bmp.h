#pragma once
// Windows bitmap files (.bmp) read into packed device-independent bitmaps, and the pixel rows of
// such bitmaps expanded for encoders. Every count and offset of a file is checked against the file
// before it is used.
//
// A .bmp file:
//   offset  size  field
//   0       2     "BM"
//   2       4     file size (not trusted)
//   10      4     offset of the pixel rows (0: right after the colour table)
//   14      4     size of the info header: 40 (BITMAPINFOHEADER), 108 (version 4), 124 (version 5)
//   18      4     width > 0;  22  4  height (> 0 bottom-up, < 0 top-down)
//   26      2     planes (1); 28  2  bits a pixel: 1, 4, 8, 16, 24, 32
//   30      4     compression: 0 (none) or 3 (bit fields, at 16 and 32 bits); others are refused
//   46      4     colours used (0: 2^bits at 8 bits or less)
//   then    12    red, green and blue masks after a 40-byte header with bit fields (the longer
//                 headers hold them at their offsets 40, 44, 48)
//   then          the colour table (4 bytes an entry), then the rows, each padded to 4 bytes
#include "platform/result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform::media {

/// Largest width or height of a bitmap we read.
inline constexpr int kMaxDibSide = 16384;

/// Bytes a row of `width` pixels at `bit_count` bits takes in a DIB (padded to 4 bytes).
std::int64_t dib_row_bytes(std::int64_t width, int bit_count);

/// A packed DIB: a 40-byte BITMAPINFOHEADER (little-endian), the colour table (4 bytes an entry)
/// and the pixel rows, one block as a bitmap is handed between programs.
struct PackedDib {
    std::vector<unsigned char> bytes;
    int width = 0;
    int height = 0;        ///< as in the header: negative when the rows are stored top-down
    int bit_count = 0;
    int colours = 0;       ///< entries of the colour table
    /// Offset of the rows in `bytes`: 40 + 4 × colours.
    std::size_t bits_offset() const { return 40 + 4 * static_cast<std::size_t>(colours); }
};

/// Reads a .bmp file. The result is uncompressed (BI_RGB): bit-field files become 32 bits a pixel
/// (blue, green, red, 0), others keep their bit count; files at 8 bits or less get their colour
/// table with as many entries as the file declares (colours used, or 2^bits), others none.
/// Refused, with a message naming the field and the offset: no "BM"; a file shorter than its
/// headers; an info header not of 40, 108 or 124 bytes; a size of 0 or above kMaxDibSide; planes
/// other than 1; a bit count not in 1, 4, 8, 16, 24, 32; a compression other than none or bit
/// fields (bit fields only at 16 and 32 bits); more colours used than 2^bits; a colour table, a
/// pixel offset or pixel rows past the end of the file; a pixel offset inside the headers.
[[nodiscard]] Result<PackedDib> read_bmp(std::span<const unsigned char> file);

/// The rows of a packed DIB as the top-down 24-bit blue, green, red rows of encoders (no padding).
/// Refuses a DIB whose header, colour table or rows do not fit in its bytes.
[[nodiscard]] Result<std::vector<unsigned char>> dib_to_bgr(std::span<const unsigned char> packed_dib);

}  // namespace platform::media
