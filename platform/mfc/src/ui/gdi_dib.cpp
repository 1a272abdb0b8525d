// Device-independent bitmaps: row layouts at 1 to 32 bits a pixel, our fixed palettes, and the
// handle calls that move bits in and out of bitmaps.
#include "gdi_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ui::gdi {
namespace {

RGBQUAD quad(int r, int g, int b) {
    RGBQUAD q;
    q.rgbRed = static_cast<BYTE>(r);
    q.rgbGreen = static_cast<BYTE>(g);
    q.rgbBlue = static_cast<BYTE>(b);
    return q;
}

// Builds the 16-entry table in two passes of eight, where bit 0 of the index sets red, bit 1 green
// and bit 2 blue, at level 128 in the dark pass and 255 in the bright one. Index 7 becomes silver
// (192) rather than dark grey, and index 8 becomes grey (128) rather than black.
std::vector<RGBQUAD> sixteen_colours() {
    std::vector<RGBQUAD> p;
    // Dark then bright versions of black, red, green, yellow, blue, magenta, cyan, grey.
    for (int bright = 0; bright < 2; ++bright)
        for (int i = 0; i < 8; ++i) {
            int on = bright ? 255 : 128;
            if (i == 7 && !bright) { p.push_back(quad(192, 192, 192)); continue; }
            if (i == 0 && bright) { p.push_back(quad(128, 128, 128)); continue; }
            p.push_back(quad(i & 1 ? on : 0, i & 2 ? on : 0, i & 4 ? on : 0));
        }
    // Entry 15 is bright white: with bright = 1 and i = 7, all three bits are set at level 255.
    p[15] = quad(255, 255, 255);
    return p;
}

std::vector<RGBQUAD> make_palette(int bit_count) {
    if (bit_count == 1) return {quad(0, 0, 0), quad(255, 255, 255)};
    if (bit_count == 4) return sixteen_colours();
    // 8 bits: a 6 x 6 x 6 colour cube, then 40 greys between its levels.
    std::vector<RGBQUAD> p;
    // Channel levels step by 51, so 0, 51, 102, 153, 204, 255, giving 216 entries.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p.push_back(quad(r * 51, g * 51, b * 51));
    // Tops the table up to 256 with 40 greys. For i = 1, v = 255 / 41 = 6, and for i = 40, v =
    // 10200 / 41 = 248, so pure black and white come only from the cube.
    for (int i = 1; p.size() < 256; ++i) {
        int v = i * 255 / 41;
        p.push_back(quad(v, v, v));
    }
    return p;
}

// Picks the entry with the smallest squared RGB distance to a 0x00RRGGBB pixel. On a tie the
// earlier entry wins, and an exact match ends the search at once. An empty palette returns 0.
int nearest_index(const std::vector<RGBQUAD>& pal, std::uint32_t px) {
    int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    int best = 0;
    long best_d = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < pal.size(); ++i) {
        long dr = r - pal[i].rgbRed, dg = g - pal[i].rgbGreen, db = b - pal[i].rgbBlue;
        long d = dr * dr + dg * dg + db * db;
        if (d < best_d) {
            best_d = d;
            best = static_cast<int>(i);
            if (d == 0) break;
        }
    }
    return best;
}

/// Bitmap row of DIB scan line `s`: DIB rows run bottom-up unless the height is negative.
long bitmap_row(const BITMAPINFOHEADER& h, long s) { return h.biHeight > 0 ? h.biHeight - 1 - s : s; }

}  // namespace

// Each table is built once, on first use, and then kept for the life of the program. Any bit count
// other than 1 or 4 gets the 256-entry table.
const std::vector<RGBQUAD>& palette(int bit_count) {
    static const std::vector<RGBQUAD> p1 = make_palette(1), p4 = make_palette(4), p8 = make_palette(8);
    return bit_count == 1 ? p1 : bit_count == 4 ? p4 : p8;
}

// Rows are padded to a whole number of 32-bit words. A width of 3 at 24 bits gives (72 + 31) / 32
// * 4 = 12 bytes, 9 of them used. A width of 5 at 1 bit gives 4 bytes.
long dib_stride(long width, int bit_count) { return (width * bit_count + 31) / 32 * 4; }

// Accepts only an uncompressed header of exactly this size, with sides in range and a nonzero
// height. `lines` is the number of rows the caller's buffer must hold: a biSizeImage of 0 means
// unstated and passes, and any other value must cover stride × lines.
bool dib_header_ok(const BITMAPINFOHEADER& h, long lines) {
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB) return false;
    if (!side_in_range(h.biWidth) || h.biHeight == 0 || !side_in_range(std::labs(h.biHeight))) return false;
    if (!bit_count_listed(h.biBitCount) || h.biPlanes > 1) return false;
    return h.biSizeImage == 0 || h.biSizeImage >= static_cast<unsigned long>(dib_stride(h.biWidth, h.biBitCount) * lines);
}

// Row i of `bits` holds DIB scan line start + i. Scan lines that map outside the bitmap are
// skipped. Columns past the narrower of the two widths are left unchanged.
void dib_to_pixels(const BYTE* bits, const BITMAPINFOHEADER& h, const RGBQUAD* colours, std::size_t ncolours,
                   CBitmap& bm, long start, long lines) {
    const long stride = dib_stride(h.biWidth, h.biBitCount);
    const long w = std::min<long>(h.biWidth, bm.width);
    for (long i = 0; i < lines; ++i) {
        long y = bitmap_row(h, start + i);
        if (y < 0 || y >= bm.height) continue;
        const BYTE* row = bits + i * stride;
        std::uint32_t* out = bm.pixels.data() + y * bm.width;
        for (long x = 0; x < w; ++x) {
            std::uint32_t px = 0;
            switch (h.biBitCount) {
            // The 32-bit and 24-bit forms share B, G, R byte order, and the fourth byte of a
            // 32-bit pixel is ignored.
            case 32:
            case 24: {
                const BYTE* p = row + x * (h.biBitCount / 8);
                px = (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
                break;
            }
            case 16: {
                // A little-endian 5-5-5 word whose top bit is ignored. Each 5-bit channel widens
                // to 8 bits by repeating its high bits, so 31 becomes 248 | 7 = 255 and 16 becomes
                // 128 | 4 = 132.
                unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
                unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                px = (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
                break;
            }
            default: {
                int per_byte = 8 / h.biBitCount;
                // The leftmost pixel sits in the high bits of its byte. At 4 bits, x = 0 shifts by
                // 4 and x = 1 by 0. At 1 bit, x = 0 shifts by 7.
                int shift = 8 - h.biBitCount * (1 + static_cast<int>(x % per_byte));
                unsigned index = (row[x / per_byte] >> shift) & ((1u << h.biBitCount) - 1);
                // An index beyond the caller's colour count leaves the pixel black.
                if (index < ncolours) {
                    const RGBQUAD& q = colours[index];
                    px = (static_cast<std::uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
                }
            }
            }
            out[x] = px;
        }
    }
}

void pixels_to_dib(const CBitmap& bm, BYTE* bits, const BITMAPINFOHEADER& h, long start, long lines) {
    const long stride = dib_stride(h.biWidth, h.biBitCount);
    const long w = std::min<long>(h.biWidth, bm.width);
    const std::vector<RGBQUAD>* pal = h.biBitCount < 16 ? &palette(h.biBitCount) : nullptr;
    for (long i = 0; i < lines; ++i) {
        BYTE* row = bits + i * stride;
        // Each row is cleared first, so that row padding is zero and the indexed case can OR its
        // bits into clean bytes. Rows that fall outside the bitmap stay all zero.
        std::memset(row, 0, stride);
        long y = bitmap_row(h, start + i);
        if (y < 0 || y >= bm.height) continue;
        const std::uint32_t* in = bm.pixels.data() + y * bm.width;
        for (long x = 0; x < w; ++x) {
            std::uint32_t px = in[x];
            BYTE r = px >> 16, g = px >> 8, b = px;
            switch (h.biBitCount) {
            // The unused fourth byte is written as 0, then the colour bytes are shared with the
            // 24-bit form.
            case 32: row[x * 4 + 3] = 0; [[fallthrough]];
            case 24: {
                BYTE* p = row + x * (h.biBitCount / 8);
                p[0] = b;
                p[1] = g;
                p[2] = r;
                break;
            }
            case 16: {
                // Keeps the top 5 bits of each channel, so the low 3 bits are lost and 255 becomes
                // 31.
                unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                row[x * 2] = static_cast<BYTE>(v);
                row[x * 2 + 1] = static_cast<BYTE>(v >> 8);
                break;
            }
            default: {
                int per_byte = 8 / h.biBitCount;
                int shift = 8 - h.biBitCount * (1 + static_cast<int>(x % per_byte));
                // Indices always refer to our fixed palette for this bit count. GetDIBits writes
                // that same table into the caller's colour table.
                row[x / per_byte] |= static_cast<BYTE>(nearest_index(*pal, px) << shift);
            }
            }
        }
    }
}

}  // namespace ui::gdi

using namespace ui::gdi;

// Brings the caller-visible DIB section bytes into `pixels`, over the full height. Formats of 16
// bits and above pass an empty colour table, since they carry no indices.
void CBitmap::pull_dib() {
    if (!dib_section || !dib_bits) return;
    const auto& pal = dib_header.biBitCount < 16 ? palette(dib_header.biBitCount) : std::vector<RGBQUAD>{};
    dib_to_pixels(dib_bits.get(), dib_header, pal.data(), pal.size(), *this, 0, std::labs(dib_header.biHeight));
}

// Copies `pixels` back into the DIB section bytes. Drawing code calls this after changing pixels,
// so that the caller's pointer from CreateDIBSection sees the change.
void CBitmap::push_dib() {
    if (!dib_section || !dib_bits) return;
    pixels_to_dib(*this, dib_bits.get(), dib_header, 0, std::labs(dib_header.biHeight));
}

namespace {

CBitmap* live_bitmap(HBITMAP h) { return CBitmap::FromHandle(h); }

/// The colour table after the header: as many entries as the caller allocated, not just the
/// one the struct declares.
RGBQUAD* colour_table(BITMAPINFO* info) {
    // Uses plain address arithmetic, so that indexing past bmiColors[0] is not tied to the
    // struct's one-element array.
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info) + offsetof(BITMAPINFO, bmiColors));
}
const RGBQUAD* colour_table(const BITMAPINFO* info) { return colour_table(const_cast<BITMAPINFO*>(info)); }

/// Rows a call may move: [start, start + lines) within the bitmap; 0 when none.
long rows_to_move(const CBitmap& bm, const BITMAPINFOHEADER& h, UINT start, UINT lines) {
    // For example, with 100 rows in both the bitmap and the header, start = 90 and lines = 20 give
    // min(20, 10) = 10.
    long rows = std::min<long>(bm.height, std::labs(h.biHeight));
    if (static_cast<long>(start) >= rows) return 0;
    return std::min<long>(lines, rows - start);
}

}  // namespace

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    CBitmap* bm = live_bitmap(bitmap);
    if (!CDC::FromHandle(dc) || !bm || bm->pixels.empty() || !info || usage != DIB_RGB_COLORS) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (!bits) {
        // Only the header is asked for.
        if (h.biSize != sizeof(BITMAPINFOHEADER)) return 0;
        if (h.biBitCount == 0) {
            h.biWidth = bm->width;
            h.biHeight = bm->height;
            h.biPlanes = 1;
            h.biBitCount = 32;
            h.biCompression = BI_RGB;
        }
        if (!bit_count_listed(h.biBitCount) || !side_in_range(h.biWidth)) return 0;
        h.biSizeImage = static_cast<DWORD>(dib_stride(h.biWidth, h.biBitCount) * std::labs(h.biHeight));
        return bm->height;
    }
    long rows = rows_to_move(*bm, h, start, lines);
    if (rows == 0 || !dib_header_ok(h, rows)) return 0;
    // Pulled first, so that if this bitmap is a DIB section, bytes the caller wrote through its
    // pointer are what gets read out.
    bm->pull_dib();
    pixels_to_dib(*bm, static_cast<BYTE*>(bits), h, start, rows);
    if (h.biBitCount < 16) {
        const auto& pal = palette(h.biBitCount);
        // The caller's table must have room for 2, 16 or 256 entries. A biClrUsed of 0 tells
        // readers that the table is full-sized.
        std::copy(pal.begin(), pal.end(), colour_table(info));
        h.biClrUsed = 0;
    }
    return static_cast<int>(rows);
}

namespace {

int set_bits(CBitmap* bm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    if (!bm || bm->pixels.empty() || !bits || !info || usage != DIB_RGB_COLORS) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    long rows = rows_to_move(*bm, h, start, lines);
    if (rows == 0 || !dib_header_ok(h, rows)) return 0;
    // For indexed formats, a biClrUsed of 0 means the full 2^bits entries, and larger counts are
    // capped. At 8 bits, 300 becomes 256. At 4 bits, a count of 3 turns indices 3 to 15 black.
    std::size_t ncolours = h.biBitCount < 16 ? (h.biClrUsed ? std::min<std::size_t>(h.biClrUsed, 1u << h.biBitCount)
                                                             : std::size_t{1} << h.biBitCount)
                                             : 0;
    // Pull, write, push: unconverted rows keep the caller's latest DIB bytes, and afterwards the
    // DIB bytes reflect the new rows.
    bm->pull_dib();
    dib_to_pixels(static_cast<const BYTE*>(bits), h, colour_table(info), ncolours, *bm, start, rows);
    bm->push_dib();
    return static_cast<int>(rows);
}

}  // namespace

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
    return CDC::FromHandle(dc) ? set_bits(live_bitmap(bitmap), start, lines, bits, info, usage) : 0;
}

// `header` fixes the new bitmap's size, while `info` describes the source bits. The two may
// differ, and rows or columns that do not overlap stay black.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    (void)dc;
    if (!header || !side_in_range(header->biWidth) || !side_in_range(std::labs(header->biHeight))) return nullptr;
    if ((init & CBM_INIT) && (!bits || !info || !dib_header_ok(info->bmiHeader, std::labs(info->bmiHeader.biHeight))))
        return nullptr;
    auto bm = std::make_unique<CBitmap>();
    if (!bm->allocate(header->biWidth, std::labs(header->biHeight))) return nullptr;
    if ((init & CBM_INIT) &&
        set_bits(bm.get(), 0, static_cast<UINT>(std::labs(info->bmiHeader.biHeight)), bits, info, usage) == 0)
        return nullptr;
    CBitmap* raw = bm.release();
    adopt(raw);
    return *raw;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    (void)dc;
    // Cleared first, so that every failure leaves the caller's pointer null.
    if (bits) *bits = nullptr;
    // Only private memory is supported: no file-mapping section and no offset.
    if (!info || usage != DIB_RGB_COLORS || section || offset) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (!dib_header_ok(h, std::labs(h.biHeight))) return nullptr;
    auto bm = std::make_unique<CBitmap>();
    if (!bm->allocate(h.biWidth, std::labs(h.biHeight))) return nullptr;
    std::size_t size = static_cast<std::size_t>(dib_stride(h.biWidth, h.biBitCount)) * std::labs(h.biHeight);
    // The value-initialised buffer starts at zero. Zero is black at 16 bits and above, and index
    // 0, black, in all three fixed palettes, which matches the cleared pixels below.
    bm->dib_bits.reset(new BYTE[size]());
    bm->dib_header = h;
    bm->dib_header.biSizeImage = static_cast<DWORD>(size);
    bm->dib_section = true;
    bm->pixels.assign(bm->pixels.size(), 0);  // a new DIB section is black
    if (bits) *bits = bm->dib_bits.get();
    CBitmap* raw = bm.release();
    adopt(raw);
    return *raw;
}
