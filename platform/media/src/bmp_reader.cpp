// Reading .bmp files into packed DIBs, and expanding DIB rows to 24-bit pixels. The file is
// untrusted: every field is checked before an offset or a count derived from it is used.
#include "platform/media/bmp.h"

#include "platform/strfmt.h"

#include <bit>
#include <cstring>

namespace platform::media {
namespace {

// Compression codes accepted: uncompressed, and bit-field masks at 16 or 32 bits.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// Of the 14-byte file header only "BM" at 0 and the pixel offset at 10 are read.
constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;

// Little-endian readers with no bounds check of their own; callers check the offsets first.
std::uint16_t u16(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// The only bit counts a DIB row may have.
bool bit_count_listed(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

/// One colour channel of a bit-field pixel, scaled to 0..255.
struct Channel {
    // A mask of 0x03E0 gives shift 5 and max 31, so a field of 31 becomes 255 and 16 becomes 131.
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;
    explicit Channel(std::uint32_t m) : mask(m) {
        // A zero mask leaves max 0, and operator() returns 0 before it would divide.
        if (!m) return;
        shift = std::countr_zero(m);
        max = (std::uint64_t{m} >> shift);
    }
    unsigned char operator()(std::uint32_t v) const {
        if (!mask) return 0;
        return static_cast<unsigned char>(((v & mask) >> shift) * 255 / max);
    }
};

/// Writes the 40-byte header of an uncompressed DIB.
void write_header(unsigned char* p, std::int32_t width, std::int32_t height, int bits, std::uint32_t image_size,
                  std::uint32_t xppm, std::uint32_t yppm, std::uint32_t colours) {
    // Zeroed first, so the important-colours field at offset 36, the one not set below, is 0.
    std::memset(p, 0, kInfoHeader);
    put32(p, kInfoHeader);
    put32(p + 4, static_cast<std::uint32_t>(width));
    // The height keeps its sign, so rows stored top-down stay marked top-down.
    put32(p + 8, static_cast<std::uint32_t>(height));
    put16(p + 12, 1);
    put16(p + 14, static_cast<std::uint32_t>(bits));
    // Always uncompressed: bit-field pixels are expanded to plain 32-bit ones before this header
    // describes them.
    put32(p + 16, kBiRgb);
    put32(p + 20, image_size);
    put32(p + 24, xppm);
    put32(p + 28, yppm);
    put32(p + 32, colours);
}

}  // namespace

// Rows are padded to 4 bytes: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16.
std::int64_t dib_row_bytes(std::int64_t width, int bit_count) { return (width * bit_count + 31) / 32 * 4; }

Result<PackedDib> read_bmp(std::span<const unsigned char> file) {
    const std::uint64_t size = file.size();
    // Enough for the file header and the info header's size field.
    if (size < kFileHeader + 4) return fail(strf("not a bitmap file: %llu bytes", static_cast<unsigned long long>(size)));
    if (file[0] != 'B' || file[1] != 'M') return fail("not a bitmap file: no \"BM\" at offset 0");
    const std::uint32_t header_size = u32(file, 14);
    // The 108- and 124-byte headers begin with the same 40 bytes, so every field is read at the
    // same offset.
    if (header_size != 40 && header_size != 108 && header_size != 124)
        return fail(strf("bitmap info header of %u bytes at offset 14; 40, 108 or 124 expected", header_size));
    // From here every read below the end of the info header is in bounds.
    if (kFileHeader + header_size > size)
        return fail(strf("bitmap info header of %u bytes at offset 14 ends past the end of the file (%llu bytes)",
                         header_size, static_cast<unsigned long long>(size)));
    // A negative height means the rows are stored top-down.
    const auto width = static_cast<std::int32_t>(u32(file, 18));
    const auto height = static_cast<std::int32_t>(u32(file, 22));
    const int planes = u16(file, 26);
    const int bits = u16(file, 28);
    const std::uint32_t compression = u32(file, 30);
    const std::uint32_t xppm = u32(file, 38), yppm = u32(file, 42);
    const std::uint32_t colours_used = u32(file, 46);
    // Widened first so that negating the smallest 32-bit height cannot overflow.
    const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    if (width <= 0 || width > kMaxDibSide || rows == 0 || rows > kMaxDibSide)
        return fail(strf("bitmap of %d x %d pixels (offset 18); sides of 1 to %d expected", width, height, kMaxDibSide));
    if (planes != 1) return fail(strf("bitmap with %d planes (offset 26); 1 expected", planes));
    if (!bit_count_listed(bits)) return fail(strf("bitmap of %d bits a pixel (offset 28); 1, 4, 8, 16, 24 or 32 expected", bits));
    const bool bitfields = compression == kBiBitfields;
    if (compression != kBiRgb && !(bitfields && (bits == 16 || bits == 32)))
        return fail(strf("bitmap compression %u at %d bits a pixel (offset 30) is not supported", compression, bits));
    // At 32 bits 1u << 32 would be undefined, so only smaller counts are checked.
    if (bits < 32 && colours_used > (1u << bits))
        return fail(strf("bitmap of %d bits a pixel declares %u colours (offset 46); at most %u expected", bits,
                         colours_used, 1u << bits));

    // Masks, colour table and rows, in file order.
    std::uint64_t at = kFileHeader + header_size;
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (bitfields) {
        // With a 40-byte header the three masks follow it as 12 more bytes; the larger headers
        // hold them at offset 40 inside (file offset 54), already in bounds.
        std::uint64_t mask_at = header_size == kInfoHeader ? at : kFileHeader + 40;
        if (header_size == kInfoHeader) at += 12;
        if (at > size) return fail(strf("bitmap colour masks at offset %llu end past the end of the file",
                                        static_cast<unsigned long long>(mask_at)));
        for (int k = 0; k < 3; ++k) masks[k] = u32(file, mask_at + 4 * k);
    }
    const std::uint64_t table_at = at;
    // Palette bitmaps with a count of 0 get 2^bits entries (256 at 8 bits, 1024 bytes); above 8
    // bits a listed count is still skipped as a table before the rows.
    const std::uint64_t colours = bits <= 8 ? (colours_used ? colours_used : 1u << bits) : colours_used;
    // 4 bytes an entry, in 64 bits so a large count cannot wrap.
    const std::uint64_t table_end = table_at + 4 * colours;
    if (table_end > size)
        return fail(strf("bitmap colour table of %llu entries at offset %llu ends past the end of the file (%llu bytes)",
                         static_cast<unsigned long long>(colours), static_cast<unsigned long long>(table_at),
                         static_cast<unsigned long long>(size)));
    // The file header's pixel offset leaves room for gaps some writers put before the rows; 0 means
    // the rows follow the colour table.
    std::uint64_t pixels_at = u32(file, 10);
    if (pixels_at == 0) pixels_at = table_end;
    // With pixels_at below size, size - pixels_at further down cannot wrap.
    if (pixels_at >= size)
        return fail(strf("bitmap pixel offset %llu (offset 10) lies past the end of the file (%llu bytes)",
                         static_cast<unsigned long long>(pixels_at), static_cast<unsigned long long>(size)));
    if (pixels_at < table_end)
        return fail(strf("bitmap pixel offset %llu (offset 10) lies inside the headers and colour table, which end at %llu",
                         static_cast<unsigned long long>(pixels_at), static_cast<unsigned long long>(table_end)));
    const std::int64_t in_row = dib_row_bytes(width, bits);
    // Both factors come from 32-bit values, so their product fits in 64 bits.
    const std::uint64_t rows_bytes = static_cast<std::uint64_t>(in_row) * static_cast<std::uint64_t>(rows);
    if (rows_bytes > size - pixels_at)
        return fail(strf("bitmap rows of %lld bytes at offset %llu end past the end of the file (%llu bytes)",
                         static_cast<long long>(rows_bytes), static_cast<unsigned long long>(pixels_at),
                         static_cast<unsigned long long>(size)));

    PackedDib dib;
    dib.width = width;
    dib.height = height;
    // Bit-field pixels come out as plain 32-bit pixels: blue, green, red, zero.
    dib.bit_count = bitfields ? 32 : bits;
    // Only palette bitmaps keep a colour table; a count listed above 8 bits is dropped.
    dib.colours = bits <= 8 ? static_cast<int>(colours) : 0;
    const std::int64_t out_row = dib_row_bytes(width, dib.bit_count);
    const std::uint64_t image_size = static_cast<std::uint64_t>(out_row) * static_cast<std::uint64_t>(rows);
    dib.bytes.resize(dib.bits_offset() + image_size);
    unsigned char* out = dib.bytes.data();
    write_header(out, width, height, dib.bit_count, static_cast<std::uint32_t>(image_size), xppm, yppm,
                 static_cast<std::uint32_t>(dib.colours));
    // The table entries are copied as stored.
    if (dib.colours) std::memcpy(out + kInfoHeader, file.data() + table_at, 4 * static_cast<std::size_t>(dib.colours));
    const unsigned char* in = file.data() + pixels_at;
    unsigned char* rows_out = out + dib.bits_offset();
    if (!bitfields) {
        // Without bit fields the input and output rows have the same length, so the rows are
        // copied byte for byte with their padding and order.
        std::memcpy(rows_out, in, rows_bytes);
        return dib;
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (std::int64_t y = 0; y < rows; ++y) {
        // Rows stay in file order, so the height's sign still describes them.
        const unsigned char* src = in + y * in_row;
        unsigned char* dst = rows_out + y * out_row;
        for (std::int32_t x = 0; x < width; ++x) {
            // Each row is read through its own span; 16-bit pixels take 2 bytes, 32-bit ones 4.
            const std::uint32_t v = bits == 16 ? u16({src, static_cast<std::size_t>(in_row)}, 2 * x)
                                               : u32({src, static_cast<std::size_t>(in_row)}, 4 * x);
            dst[4 * x] = blue(v);
            dst[4 * x + 1] = green(v);
            dst[4 * x + 2] = red(v);
            // No alpha mask is read, so the fourth byte is 0.
            dst[4 * x + 3] = 0;
        }
    }
    return dib;
}

// Turns a packed DIB into top-down rows of blue, green, red bytes, 3 a pixel, with no row padding.
Result<std::vector<unsigned char>> dib_to_bgr(std::span<const unsigned char> dib) {
    if (dib.size() < kInfoHeader || u32(dib, 0) != kInfoHeader) return fail("packed bitmap without a 40-byte header");
    const auto width = static_cast<std::int32_t>(u32(dib, 4));
    const auto height = static_cast<std::int32_t>(u32(dib, 8));
    const int bits = u16(dib, 14);
    const std::uint32_t compression = u32(dib, 16);
    const std::uint32_t colours_used = u32(dib, 32);
    const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    // Only uncompressed DIBs are read; bit-field DIBs are refused here.
    if (width <= 0 || width > kMaxDibSide || rows == 0 || rows > kMaxDibSide || !bit_count_listed(bits) ||
        compression != kBiRgb || (bits <= 8 && colours_used > (1u << bits)))
        return fail(strf("packed bitmap of %d x %d pixels at %d bits (compression %u) cannot be read", width, height,
                         bits, compression));
    const std::uint64_t colours = bits <= 8 ? (colours_used ? colours_used : 1u << bits) : colours_used;
    const std::uint64_t bits_at = kInfoHeader + 4 * colours;
    const std::int64_t row = dib_row_bytes(width, bits);
    // Checked in 64 bits against the span before any row is read.
    if (bits_at + static_cast<std::uint64_t>(row) * rows > dib.size())
        return fail(strf("packed bitmap of %d x %d pixels at %d bits is shorter than its rows", width, height, bits));
    // 3 bytes a pixel: 100 x -50 gives 15000 bytes.
    std::vector<unsigned char> out(static_cast<std::size_t>(width) * 3 * rows);
    for (std::int64_t y = 0; y < rows; ++y) {
        // Row y of the picture, counted from the top.
        const std::int64_t stored = height > 0 ? rows - 1 - y : y;
        const unsigned char* src = dib.data() + bits_at + stored * row;
        unsigned char* dst = out.data() + y * width * 3;
        for (std::int32_t x = 0; x < width; ++x, dst += 3) {
            switch (bits) {
            case 32:
            case 24: {
                // 32-bit pixels lose their fourth byte.
                const unsigned char* p = src + x * (bits / 8);
                dst[0] = p[0];
                dst[1] = p[1];
                dst[2] = p[2];
                break;
            }
            case 16: {
                const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
                // Read as 5-5-5 with bit 15 ignored; each 5-bit value is widened by repeating its
                // top bits, so 31 gives 255 and 16 gives 132.
                const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                dst[0] = static_cast<unsigned char>((b << 3) | (b >> 2));
                dst[1] = static_cast<unsigned char>((g << 3) | (g >> 2));
                dst[2] = static_cast<unsigned char>((r << 3) | (r >> 2));
                break;
            }
            default: {
                const int per_byte = 8 / bits;
                // The leftmost pixel sits in the highest bits: at 1 bit x = 0 shifts by 7; at 4
                // bits x = 1 shifts by 0, the low nibble.
                const int shift = 8 - bits * (1 + x % per_byte);
                const unsigned index = (src[x / per_byte] >> shift) & ((1u << bits) - 1);
                // An index past the table's entries gives black instead of reading beyond the
                // table.
                if (index < colours) {
                    const unsigned char* q = dib.data() + kInfoHeader + 4 * index;
                    dst[0] = q[0];
                    dst[1] = q[1];
                    dst[2] = q[2];
                } else {
                    dst[0] = dst[1] = dst[2] = 0;
                }
            }
            }
        }
    }
    return out;
}

}  // namespace platform::media
