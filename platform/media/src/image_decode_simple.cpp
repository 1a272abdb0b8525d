// Our own readers of the small formats: PCX (ZSoft), PNM (PBM, PGM, PPM; plain and binary), Sun
// raster and TGA (true colour, grey and colour-mapped, plain and run-length). Each checks the
// sizes of its header against the bytes the file holds before it allocates.
#include "image_kit_internal.h"
#include "platform/media/image_kit.h"
#include "platform/strfmt.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::media::kit {
namespace {

using Palette = std::array<std::array<unsigned char, 3>, 256>;  // red, green, blue

// Stores a pixel in the raster's blue, green, red byte order while taking its arguments red first,
// so callers pass colours in the order the formats and palettes list them; any alpha byte after
// the three is left to the caller.
void put_rgb(unsigned char* d, unsigned r, unsigned g, unsigned b) {
    d[0] = static_cast<unsigned char>(b);
    d[1] = static_cast<unsigned char>(g);
    d[2] = static_cast<unsigned char>(r);
}

}  // namespace

// --- PCX -------------------------------------------------------------------------------------
// Header of 128 bytes: 0 manufacturer 0x0A, 1 version, 2 encoding (1 run-length), 3 bits a pixel
// of a plane, 4..11 xmin ymin xmax ymax, 16 a palette of 16 colours, 65 planes, 66 bytes a line of
// a plane. 8-bit single-plane pictures end in 0x0C and a palette of 256 colours.
Result<Raster> decode_pcx(std::span<const unsigned char> file) {
    constexpr std::size_t kHeader = 128;
    if (file.size() < kHeader) return fail("PCX: the file is shorter than its 128-byte header");
    if (file[0] != 0x0A) return fail("PCX: no PCX signature at offset 0");
    const unsigned encoding = file[2], bits = file[3], planes = file[65];
    // Reads a little-endian 16-bit header field at the given offset.
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(file[at] | (file[at + 1] << 8)); };
    // The window's corners are inclusive, and signed arithmetic keeps a reversed window negative
    // for check_size to reject: xmin 0 and xmax 319 give a width of 320, while xmin 10 and xmax 5
    // give -4.
    const std::int64_t width = std::int64_t{u16(8)} - u16(4) + 1, height = std::int64_t{u16(10)} - u16(6) + 1;
    const std::int64_t line = u16(66);
    // Only three layouts decode: one 8-bit plane of palette indices, three or four 8-bit planes of
    // red, green, blue (and alpha), and one 1-bit plane of black and white.
    const bool indexed8 = bits == 8 && planes == 1, rgb = bits == 8 && (planes == 3 || planes == 4), mono = bits == 1 && planes == 1;
    if (!indexed8 && !rgb && !mono) return fail(strf("PCX: %u planes of %u bits are not supported", planes, bits));
    if (encoding > 1) return fail(strf("PCX: unknown encoding %u at offset 2", encoding));
    // Each plane line must hold the width times the bits, rounded up to whole bytes; for a 1-bit
    // picture 21 pixels wide that is 3 bytes. The zero test catches a line of 0 when the width
    // itself is zero or less.
    if (line < (width * bits + 7) / 8 || line == 0) return fail("PCX: the bytes a line (offset 66) do not hold the width");
    std::size_t data_end = file.size();
    Palette palette{};
    if (indexed8) {
        // The 256-colour palette is the last 769 bytes: the 0x0C marker and 768 bytes of red,
        // green, blue. Once it is found, data_end stops the pixel data before the marker, so
        // palette bytes are never decoded as pixels.
        if (file.size() >= kHeader + 769 && file[file.size() - 769] == 0x0C) {
            data_end = file.size() - 769;
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 3; ++c) palette[i][c] = file[data_end + 1 + 3 * i + c];
        } else {
            // Without a trailing palette the indices are shown as a grey ramp, with index i
            // becoming grey level i.
            for (int i = 0; i < 256; ++i) palette[i] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i), static_cast<unsigned char>(i)};
        }
    }
    // The planes of a line follow one another: for three planes and a line of 40 bytes, red is at
    // 0..39, green at 40..79 and blue at 80..119 of scan.
    const std::int64_t total = line * planes;  // decoded bytes of one scan line
    const std::size_t data = data_end - kHeader;
    // A run-length pair gives at most 63 bytes, so the data bound the lines they can fill.
    const std::uint64_t need = static_cast<std::uint64_t>(total) * static_cast<std::uint64_t>(std::max<std::int64_t>(height, 0));
    // For run-length data, the least input that can yield need bytes is one two-byte pair for each
    // 63 of them, rounded up: a need of 640 asks for 11 pairs, or 22 bytes. Plain data must hold
    // need bytes outright.
    if (auto ok = check_size("PCX", width, height, file.size(), encoding ? (need + 62) / 63 * 2 : need, data); !ok)
        return fail(ok.error().message);
    std::vector<unsigned char> scan(static_cast<std::size_t>(total));
    Raster out = make_raster(static_cast<int>(width), static_cast<int>(height), planes == 4 ? 4 : 3);
    std::size_t at = kHeader;
    // run and value live outside the row loop, so a run that does not finish at the end of one
    // scan line carries on into the next.
    unsigned run = 0, value = 0;
    for (int y = 0; y < out.height; ++y) {
        for (auto& b : scan) {
            if (!encoding) {
                if (at >= data_end) return fail(strf("PCX: the pixels end at line %d", y));
                b = file[at++];
                continue;
            }
            if (run == 0) {
                if (at >= data_end) return fail(strf("PCX: the pixels end at line %d", y));
                value = file[at++];
                run = 1;
                // A byte with both top bits set is a count in its low six bits, followed by the
                // byte to repeat: 0xC5 0x07 gives five bytes of 7. Any other byte is a single
                // literal, so a literal of 0xC0 or more has to be written as a run of one.
                if ((value & 0xC0) == 0xC0) {
                    run = value & 0x3F;
                    if (at >= data_end) return fail(strf("PCX: the pixels end at line %d", y));
                    value = file[at++];
                }
                // run stays 0, so the next byte of scan starts a fresh pair while this one is
                // filled with 0.
                if (run == 0) { b = 0; continue; }  // an empty run: the writer's oddity, skipped
            }
            b = static_cast<unsigned char>(value);
            --run;
        }
        unsigned char* d = out.row(y);
        // d advances by the raster's channels, which is 4 only when there is a fourth plane, so
        // the alpha byte is written only in that case.
        for (int x = 0; x < out.width; ++x, d += out.channels) {
            if (indexed8) {
                const auto& c = palette[scan[static_cast<std::size_t>(x)]];
                put_rgb(d, c[0], c[1], c[2]);
            } else if (mono) {
                // Bits are read most significant first: pixel 10 is bit 5 of byte 1.
                const unsigned v = (scan[static_cast<std::size_t>(x) / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                put_rgb(d, v, v, v);
            } else {
                const std::size_t i = static_cast<std::size_t>(x);
                // The planes of one pixel lie a line apart, so pixel i takes red from i, green
                // from line + i and blue from 2 * line + i.
                put_rgb(d, scan[i], scan[static_cast<std::size_t>(line) + i], scan[2 * static_cast<std::size_t>(line) + i]);
                if (planes == 4) d[3] = scan[3 * static_cast<std::size_t>(line) + i];
            }
        }
    }
    return out;
}

// --- PNM -------------------------------------------------------------------------------------
namespace {

/// The header tokens of a PNM file: numbers separated by white space and "#" comments.
bool pnm_number(ByteCursor& in, std::uint64_t& value) {
    unsigned c = 0;
    // Skips white space and comments before a number. A comment runs from "#" to the end of its
    // line, and the line end it stops on is consumed with it.
    for (;;) {
        if (!in.u8(c)) return false;
        if (c == '#') {
            while (in.u8(c) && c != '\n' && c != '\r') {}
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') continue;
        break;
    }
    // The first byte after the gap must be a digit, so a sign, a letter or the end of the data
    // fails the token.
    if (c < '0' || c > '9') return false;
    value = c - '0';
    // Digits are peeked before they are taken, so the byte that ends a number stays in the cursor;
    // in the binary kinds that is the single white-space byte decode_pnm skips before the pixels.
    while (in.has(1) && in.bytes()[in.offset()] >= '0' && in.bytes()[in.offset()] <= '9') {
        in.u8(c);
        value = value * 10 + (c - '0');
        // Stopping once the value passes 0xFFFFFFFF keeps the accumulation from wrapping, however
        // many digits follow.
        if (value > 0xFFFFFFFFull) return false;
    }
    return true;
}

}  // namespace

Result<Raster> decode_pnm(std::span<const unsigned char> file) {
    // The second byte gives the kind: 1 to 3 are plain-text bitmap, grey and colour, and 4 to 6
    // are the same in binary.
    if (file.size() < 3 || file[0] != 'P' || file[1] < '1' || file[1] > '6') return fail("PNM: no P1 to P6 signature at offset 0");
    const int kind = file[1] - '0';
    ByteCursor in(file, 2);
    // maxval starts at 1 because bitmaps carry no maximum value in their header.
    std::uint64_t width = 0, height = 0, maxval = 1;
    if (!pnm_number(in, width) || !pnm_number(in, height)) return fail("PNM: the header ends before the size");
    const bool bitmap = kind == 1 || kind == 4;
    if (!bitmap && (!pnm_number(in, maxval) || maxval < 1 || maxval > 65535)) return fail("PNM: missing or invalid maximum value");
    const bool binary = kind >= 4;
    // Exactly one white-space byte separates a binary header from its pixels, and the number
    // reader left it unread.
    if (binary && !in.skip(1)) return fail("PNM: the header ends before the pixels");
    const int samples = (kind == 3 || kind == 6) ? 3 : 1;
    // Samples with a maximum above 255 take two bytes, most significant first.
    const int bytes = maxval > 255 ? 2 : 1;
    std::uint64_t need = 0;
    // The byte count is worked out only when both sides fit the kit's limit, which keeps the
    // products within 64 bits; otherwise it stays 0 and check_size refuses the size itself. P4
    // rows hold 8 pixels a byte, padded to whole bytes: width 10 and height 4 need 2 * 4 = 8
    // bytes.
    if (width > 0 && height > 0 && width <= static_cast<std::uint64_t>(kMaxImagePixels) && height <= static_cast<std::uint64_t>(kMaxImagePixels))
        need = kind == 4 ? (width + 7) / 8 * height : binary ? width * height * samples * bytes : width * height * samples;  // plain: a character a sample at least
    // max(need, 1) keeps the count nonzero, so check_size compares it with the bytes left after
    // the header and never falls back on its file-size estimate.
    if (auto ok = check_size("PNM", static_cast<std::int64_t>(width), static_cast<std::int64_t>(height), file.size(), std::max<std::uint64_t>(need, 1), in.left()); !ok)
        return fail(ok.error().message);
    Raster out = make_raster(static_cast<int>(width), static_cast<int>(height), 3);
    // Scales a sample to 0..255 with rounding and clamps values above maxval: with maxval 15, a
    // sample of 7 gives (1785 + 7) / 15 = 119.
    auto scale = [&](std::uint64_t v) { return static_cast<unsigned>((std::min(v, maxval) * 255 + maxval / 2) / maxval); };
    for (int y = 0; y < out.height; ++y) {
        unsigned char* d = out.row(y);
        // Each P4 row is taken whole, so the padding bits at its end are dropped rather than read
        // as the next row's pixels.
        const unsigned char* packed = kind == 4 ? in.take((out.width + 7) / 8) : nullptr;
        if (kind == 4 && !packed) return fail(strf("PNM: the pixels end at row %d", y));
        for (int x = 0; x < out.width; ++x, d += 3) {
            std::uint64_t s[3] = {0, 0, 0};
            if (kind == 4) {
                s[0] = (packed[x / 8] >> (7 - x % 8)) & 1;
            } else if (kind == 1) {  // plain bitmap: digits, white space optional between them
                unsigned c = 0;
                // Any byte other than 0 or 1 is passed over, white space included, so "0 1" and
                // "01" read alike.
                do {
                    if (!in.u8(c)) return fail(strf("PNM: the pixels end at row %d", y));
                } while (c != '0' && c != '1');
                s[0] = c - '0';
            } else {
                for (int i = 0; i < samples; ++i) {
                    if (binary) {
                        const unsigned char* p = in.take(static_cast<std::size_t>(bytes));
                        if (!p) return fail(strf("PNM: the pixels end at row %d", y));
                        s[i] = bytes == 2 ? (p[0] << 8 | p[1]) : p[0];
                    } else if (!pnm_number(in, s[i])) {
                        return fail(strf("PNM: the pixels end at row %d", y));
                    }
                }
            }
            // In the bitmap kinds a set bit or a digit 1 is black, unlike the grey and colour
            // kinds, where larger values are lighter.
            if (bitmap) {
                const unsigned v = s[0] ? 0 : 255;  // 1 is black
                put_rgb(d, v, v, v);
            } else if (samples == 1) {
                const unsigned v = scale(s[0]);
                put_rgb(d, v, v, v);
            } else {
                put_rgb(d, scale(s[0]), scale(s[1]), scale(s[2]));
            }
        }
    }
    return out;
}

// --- Sun raster ----------------------------------------------------------------------------
// Header of eight big-endian words: magic 0x59A66A95, width, height, depth (1, 8, 24, 32), length
// of the pixel data, type (0 old, 1 standard, 2 run-length, 3 RGB order), map type (0 none, 1 RGB
// planes), map length in bytes. Rows are padded to 16 bits.
Result<Raster> decode_ras(std::span<const unsigned char> file) {
    ByteCursor in(file);
    std::uint32_t h[8];
    for (auto& w : h)
        if (!in.u32be(w)) return fail("RAS: the file is shorter than its 32-byte header");
    if (h[0] != 0x59A66A95u) return fail("RAS: no Sun raster signature at offset 0");
    const std::uint32_t width = h[1], height = h[2], depth = h[3], type = h[5], map_type = h[6], map_length = h[7];
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return fail(strf("RAS: depth %u is not supported", depth));
    if (type > 3) return fail(strf("RAS: type %u is not supported", type));
    // A map is accepted only as RGB planes of up to 256 entries, with its length a whole number of
    // triples.
    if (map_type > 1 || (map_type == 1 && (map_length % 3 != 0 || map_length > 768))) return fail("RAS: unsupported colour map");
    Palette palette{};
    const unsigned map_entries = map_type == 1 ? map_length / 3 : 0;
    // A map whose type is 0 but whose length is nonzero is passed over.
    if (map_type == 0 && !in.skip(map_length)) return fail("RAS: the colour map runs past the end of the file");
    if (map_type == 1) {
        const unsigned char* map = in.take(map_length);
        if (!map) return fail("RAS: the colour map runs past the end of the file");
        // The map is stored as three planes, all reds, then all greens, then all blues, so entry i
        // takes its parts from i, map_entries + i and 2 * map_entries + i.
        for (unsigned i = 0; i < map_entries; ++i)
            palette[i] = {map[i], map[map_entries + i], map[2 * map_entries + i]};
    }
    // Rows are rounded up to an even byte count: 5 pixels of 1 bit take 2 bytes, and 3 pixels of
    // 24 bits take (72 + 15) / 16 * 2 = 10.
    const std::uint64_t row_bytes = (std::uint64_t{width} * depth + 15) / 16 * 2;
    const std::uint64_t need = row_bytes * height;
    // Run-length triples give at most 256 bytes for 3.
    if (auto ok = check_size("RAS", width, height, file.size(), type == 2 ? (need + 255) / 256 : need, in.left()); !ok)
        return fail(ok.error().message);
    std::vector<unsigned char> data;
    if (type == 2) {
        data.reserve(static_cast<std::size_t>(need));
        while (data.size() < need) {
            unsigned c = 0, n = 0, v = 0;
            if (!in.u8(c)) return fail("RAS: the run-length data end early");
            // 0x80 is the only escape, and any other byte stands for itself. 0x80 0 stands for one
            // literal 0x80, and 0x80 n v for n + 1 copies of v, so 0x80 4 0x41 gives five 0x41
            // bytes.
            if (c != 0x80) { data.push_back(static_cast<unsigned char>(c)); continue; }
            if (!in.u8(n)) return fail("RAS: the run-length data end early");
            if (n == 0) { data.push_back(0x80); continue; }
            if (!in.u8(v)) return fail("RAS: the run-length data end early");
            // A run longer than the picture is cut at need, so data never grows past the rows the
            // loop below reads.
            const std::size_t count = std::min<std::uint64_t>(n + 1u, need - data.size());
            data.insert(data.end(), count, static_cast<unsigned char>(v));
        }
    } else {
        // For data that is not run-length, check_size has already found need bytes left after the
        // map.
        const unsigned char* p = in.take(static_cast<std::size_t>(need));
        data.assign(p, p + need);
    }
    Raster out = make_raster(static_cast<int>(width), static_cast<int>(height), 3);
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* s = data.data() + row_bytes * static_cast<std::uint64_t>(y);
        unsigned char* d = out.row(y);
        for (int x = 0; x < out.width; ++x, d += 3) {
            if (depth == 1) {
                const bool set = (s[x / 8] >> (7 - x % 8)) & 1;
                // A 1-bit picture with a map of at least two entries takes colours 0 and 1 from
                // it; otherwise a set bit is black.
                if (map_entries >= 2) put_rgb(d, palette[set][0], palette[set][1], palette[set][2]);
                else put_rgb(d, set ? 0 : 255, set ? 0 : 255, set ? 0 : 255);
            } else if (depth == 8) {
                const unsigned i = s[x];
                if (map_entries) {
                    // An index past the end of the map falls back on entry 0.
                    const auto& c = palette[i < map_entries ? i : 0];
                    put_rgb(d, c[0], c[1], c[2]);
                } else {
                    put_rgb(d, i, i, i);
                }
            } else {
                // A 32-bit pixel skips its first byte and reads the three after it.
                const unsigned char* p = s + static_cast<std::size_t>(x) * (depth / 8) + (depth == 32 ? 1 : 0);
                // Type 3 stores red first; every other type stores blue, green, red.
                if (type == 3) put_rgb(d, p[0], p[1], p[2]);
                else put_rgb(d, p[2], p[1], p[0]);
            }
        }
    }
    return out;
}

// --- TGA -------------------------------------------------------------------------------------
// Header of 18 bytes: 0 ID length, 1 colour-map type, 2 image type (1, 2, 3 plain; 9, 10, 11
// run-length), 3 first map entry, 5 map length, 7 map entry bits, 12 width, 14 height, 16 bits a
// pixel, 17 descriptor (bits 0-3 alpha bits, bit 5 top-down rows).
Result<Raster> decode_tga(std::span<const unsigned char> file) {
    ByteCursor in(file);
    unsigned id_length = 0, map_type = 0, type = 0, map_first = 0, map_length = 0, map_bits = 0, x0 = 0, y0 = 0, width = 0, height = 0, bits = 0, desc = 0;
    // The 18 header bytes are read in order, with 16-bit fields little-endian.
    if (!in.u8(id_length) || !in.u8(map_type) || !in.u8(type) || !in.u16le(map_first) || !in.u16le(map_length) || !in.u8(map_bits) ||
        !in.u16le(x0) || !in.u16le(y0) || !in.u16le(width) || !in.u16le(height) || !in.u8(bits) || !in.u8(desc))
        return fail("TGA: the file is shorter than its 18-byte header");
    // Masking the type with 7 maps the run-length types 9, 10 and 11 onto their plain forms 1, 2
    // and 3.
    const unsigned base = type & 7;
    if ((type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) || map_type > 1)
        return fail(strf("TGA: image type %u is not supported", type));
    // Colour-mapped images need a map and 8-bit indices; the others take 8, 15, 16, 24 or 32 bits.
    if (base == 1 ? (map_type != 1 || bits != 8) : (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32))
        return fail(strf("TGA: %u bits a pixel do not fit image type %u", bits, type));
    if (base == 3 && bits != 8) return fail("TGA: grey images must have 8 bits a pixel");
    if (!in.skip(id_length)) return fail("TGA: the image ID runs past the end of the file");
    // Alpha is kept for 32-bit pixels, and also whenever the map has 32-bit entries.
    const bool alpha = bits == 32 || (map_type == 1 && map_bits == 32);
    // Turns one stored pixel or map entry into blue, green, red, alpha. A 16-bit value holds blue
    // in bits 0-4, green in 5-9 and red in 10-14, each scaled to 0..255: a field of 16 gives 16 *
    // 255 / 31 = 131. The top bit is not read, and alpha is 255.
    auto to_bgra = [](const unsigned char* p, unsigned nbits, unsigned char* d) {
        if (nbits == 15 || nbits == 16) {
            const unsigned v = p[0] | (p[1] << 8);
            d[0] = static_cast<unsigned char>((v & 0x1F) * 255 / 31);
            d[1] = static_cast<unsigned char>(((v >> 5) & 0x1F) * 255 / 31);
            d[2] = static_cast<unsigned char>(((v >> 10) & 0x1F) * 255 / 31);
            d[3] = 255;
        } else if (nbits == 8) {
            d[0] = d[1] = d[2] = p[0];
            d[3] = 255;
        } else {
            // 24- and 32-bit pixels are stored blue, green, red and are copied as they are.
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            d[3] = nbits == 32 ? p[3] : 255;
        }
    };
    std::vector<std::array<unsigned char, 4>> map;
    if (map_type == 1) {
        if (map_bits != 15 && map_bits != 16 && map_bits != 24 && map_bits != 32) return fail("TGA: unsupported colour-map entry size");
        // Entries of 15 bits take 2 bytes, as 16-bit ones do.
        const unsigned entry = (map_bits + 7) / 8;
        const unsigned char* p = in.take(static_cast<std::size_t>(map_length) * entry);
        if (!p) return fail("TGA: the colour map runs past the end of the file");
        map.resize(map_length);
        for (unsigned i = 0; i < map_length; ++i) to_bgra(p + i * entry, map_bits, map[i].data());
    }
    const unsigned pixel = (bits + 7) / 8;
    // For run-length data, each packet of 1 + pixel bytes gives at most 128 * pixel bytes, so the
    // bound below asks for at least need / 128: 100 x 100 at 24 bits needs 30000 bytes, or at
    // least 235 packed.
    const std::uint64_t need = std::uint64_t{width} * height * pixel;
    // A run-length packet of 1 + pixel bytes gives at most 128 pixels.
    if (auto ok = check_size("TGA", width, height, file.size(), type >= 9 ? (need + 127) / 128 : need, in.left()); !ok)
        return fail(ok.error().message);
    std::vector<unsigned char> data(static_cast<std::size_t>(need));
    if (type < 9) {
        // check_size has already found need bytes left, so the plain pixels are copied in one
        // piece.
        std::memcpy(data.data(), in.take(data.size()), data.size());
    } else {
        std::size_t filled = 0;
        while (filled < data.size()) {
            unsigned head = 0;
            if (!in.u8(head)) return fail("TGA: the run-length packets end early");
            // The low seven bits give one less than the packet's pixel count, so 0x83 repeats a
            // pixel 4 times. The count is cut at the pixels still missing; because filled and
            // data.size() are whole multiples of pixel, the division is exact.
            const std::size_t count = std::min<std::size_t>((head & 0x7F) + 1, (data.size() - filled) / pixel);
            if (head & 0x80) {
                const unsigned char* p = in.take(pixel);
                if (!p) return fail("TGA: the run-length packets end early");
                for (std::size_t i = 0; i < count; ++i, filled += pixel) std::memcpy(data.data() + filled, p, pixel);
            } else {
                // A raw packet consumes all its pixels from the input even when fewer are copied,
                // so the cursor stays at the next packet's head.
                const unsigned char* p = in.take(((head & 0x7F) + 1) * pixel);
                if (!p) return fail("TGA: the run-length packets end early");
                std::memcpy(data.data() + filled, p, count * pixel);
                filled += count * pixel;
            }
        }
    }
    Raster out = make_raster(static_cast<int>(width), static_cast<int>(height), alpha ? 4 : 3);
    // Rows are stored bottom-up unless bit 5 of the descriptor is set, so by default raster row 0
    // comes from the last stored row.
    const bool top_down = (desc & 0x20) != 0;
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* s = data.data() + static_cast<std::size_t>(top_down ? y : out.height - 1 - y) * width * pixel;
        unsigned char* d = out.row(y);
        for (int x = 0; x < out.width; ++x, s += pixel, d += out.channels) {
            unsigned char c[4];
            if (base == 1) {
                // Indices count from the map's first entry. One below it becomes map_length,
                // which, like any index past the map, is drawn as opaque black.
                const unsigned i = s[0] >= map_first ? s[0] - map_first : map_length;
                if (i < map.size()) std::memcpy(c, map[i].data(), 4);
                else c[0] = c[1] = c[2] = 0, c[3] = 255;
            } else {
                to_bgra(s, bits, c);
            }
            // Copying out.channels of the four bytes drops alpha when the raster has three
            // channels.
            std::memcpy(d, c, static_cast<std::size_t>(out.channels));
        }
    }
    return out;
}

}  // namespace platform::media::kit
