// The imaging kit: format dispatch by type code, the packing of decoded pictures into DIBs, global
// memory handles and JPEG saving.
#include "platform/media/image_kit.h"

#include "image_kit_internal.h"
#include "platform/media/file_ops.h"
#include "platform/media/jpeg.h"
#include "platform/strfmt.h"
#include "platform/win/global_memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform::media {
namespace kit {

// Rejects empty or negative sizes, and sizes over kMaxImagePixels in either side or in area, then
// checks the size against the input. With packed_bytes 0 the area may be at most kMaxPixelsPerByte
// pixels for each byte of the file, counting at least 64 bytes; otherwise packed_bytes, the fewest
// bytes that can hold the pixels, must not exceed available.
Result<void> check_size(const char* format, std::int64_t width, std::int64_t height, std::size_t file_size,
                        std::uint64_t packed_bytes, std::size_t available) {
    if (width <= 0 || height <= 0)
        return fail(strf("%s: image size %lld x %lld is empty", format, static_cast<long long>(width), static_cast<long long>(height)));
    // Each side is checked before the product, so width * height is formed only from values
    // already within the limit.
    if (width > kMaxImagePixels || height > kMaxImagePixels || width * height > kMaxImagePixels)
        return fail(strf("%s: image size %lld x %lld is beyond the %lld pixels the kit decodes", format,
                         static_cast<long long>(width), static_cast<long long>(height), static_cast<long long>(kMaxImagePixels)));
    if (packed_bytes == 0) {
        // The floor of 64 bytes lets a very small file still pass for a small picture.
        const std::int64_t bound = static_cast<std::int64_t>(std::max<std::size_t>(file_size, 64)) * kMaxPixelsPerByte;
        if (width * height > bound)
            return fail(strf("%s: image size %lld x %lld is more than a file of %zu bytes can hold", format,
                             static_cast<long long>(width), static_cast<long long>(height), file_size));
    } else if (packed_bytes > available) {
        return fail(strf("%s: the pixels of %lld x %lld need %llu bytes, the file has %zu left", format,
                         static_cast<long long>(width), static_cast<long long>(height),
                         static_cast<unsigned long long>(packed_bytes), available));
    }
    return {};
}

// Allocates tightly packed rows of width * channels bytes, all zero, so any pixel a decoder leaves
// unwritten stays black and, with four channels, transparent.
Raster make_raster(int width, int height, int channels) {
    Raster r;
    r.width = width;
    r.height = height;
    r.channels = channels;
    r.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels), 0);
    return r;
}

}  // namespace kit

namespace {

// Little-endian stores of 16 and 32 bits, the byte order the DIB header fields use.
void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

/// The picture as a packed DIB, rows turned bottom-up and padded to 4 bytes (with zeros). The
/// bytes are appended in order rather than zeroed first and overwritten.
PackedDib pack(const kit::Raster& r) {
    PackedDib dib;
    const int bits = r.channels * 8;
    const std::size_t stride = static_cast<std::size_t>(dib_row_bytes(r.width, bits));
    const std::size_t image = stride * static_cast<std::size_t>(r.height);
    // A 40-byte info header: size 40, width, positive height (rows bottom-up), one plane, the bit
    // count and the image size at offset 20. The zeros left elsewhere cover compression and the
    // colour counts.
    unsigned char h[40] = {};
    put32(h, 40);
    put32(h + 4, static_cast<std::uint32_t>(r.width));
    put32(h + 8, static_cast<std::uint32_t>(r.height));
    put16(h + 12, 1);
    put16(h + 14, static_cast<std::uint32_t>(bits));
    put32(h + 20, static_cast<std::uint32_t>(image));
    // Reserving the header plus the image up front keeps the appends below from reallocating.
    dib.bytes.reserve(sizeof h + image);
    dib.bytes.insert(dib.bytes.end(), h, h + sizeof h);
    const std::size_t row_bytes = static_cast<std::size_t>(r.width) * r.channels;
    // Rows go out last first, turning the raster's top-down rows into bottom-up order.
    for (int y = r.height - 1; y >= 0; --y) {
        const unsigned char* row = r.pixels.data() + row_bytes * static_cast<std::size_t>(y);
        dib.bytes.insert(dib.bytes.end(), row, row + row_bytes);
        // Growing by stride - row_bytes appends the zero padding: a row of 3 pixels at 3 channels
        // is 9 bytes and pads to 12.
        dib.bytes.resize(dib.bytes.size() + (stride - row_bytes));
    }
    dib.width = r.width;
    dib.height = r.height;
    dib.bit_count = bits;
    // DIBs of 24 and 32 bits carry no palette.
    dib.colours = 0;
    return dib;
}

/// A .bmp of any depth the bitmap reader takes, expanded to 24 bits.
Result<kit::Raster> decode_bmp(std::span<const unsigned char> file) {
    auto dib = read_bmp(file);
    if (!dib) return fail("BMP: " + dib.error().message);
    auto bgr = dib_to_bgr(dib->bytes);
    if (!bgr) return fail("BMP: " + bgr.error().message);
    kit::Raster r;
    r.width = dib->width;
    // A negative DIB height marks top-down rows, and the raster keeps only the row count.
    r.height = std::abs(dib->height);
    r.channels = 3;
    r.pixels = std::move(*bgr);
    return r;
}

// Maps a type code to its decoder. Formats that have a code but no decoder here fail with a
// message naming them, and any other code is reported as unknown.
Result<kit::Raster> decode_raster(std::span<const unsigned char> file, int type) {
    switch (type) {
    case kImageBmp: return decode_bmp(file);
    case kImageGif: return kit::decode_gif(file);
    case kImageJpg: return kit::decode_jpeg(file);
    case kImagePng: return kit::decode_png(file);
    case kImageTif: return kit::decode_tiff(file);
    case kImageTga: return kit::decode_tga(file);
    case kImagePcx: return kit::decode_pcx(file);
    case kImageJp2: return kit::decode_jpeg2000(file, /*code_stream=*/false);
    case kImageJpc: return kit::decode_jpeg2000(file, /*code_stream=*/true);
    case kImagePnm: return kit::decode_pnm(file);
    case kImageRas: return kit::decode_ras(file);
    case kImageMng: return kit::decode_mng(file);
    case kImageIco: return fail("ICO images are not read by this kit");
    case kImageWbmp: return fail("WBMP images are not read by this kit");
    case kImageWmf: return fail("WMF pictures are not read by this kit");
    case kImagePgx: return fail("PGX images are not read by this kit");
    case kImageSka: return fail("SKA images are not read by this kit");
    case kImageRaw: return fail("RAW images have no header: the caller reads them with their size");
    default: return fail(strf("unknown image type %d", type));
    }
}

}  // namespace

// Looks only at the last path component, so a dot in a directory name is ignored, and takes the
// text from its last dot: "C:\Pics\Photo.JPG" gives ".jpg" and kImageJpg, while "a.tar.gz" gives
// ".gz" and kImageUnknown. Only ASCII letters are lowered, and spellings outside the table, such
// as ".jpeg", are unknown.
int image_type_from_extension(std::string_view path) {
    static constexpr struct {
        const char* ext;
        int type;
    } kTable[] = {{".bmp", kImageBmp}, {".gif", kImageGif}, {".jpg", kImageJpg},   {".png", kImagePng},
                  {".ico", kImageIco}, {".tif", kImageTif}, {".pcx", kImagePcx},   {".wbmp", kImageWbmp},
                  {".wmf", kImageWmf}, {".jp2", kImageJp2}, {".jpc", kImageJpc},   {".pgx", kImagePgx},
                  {".pnm", kImagePnm}, {".ras", kImageRas}, {".mng", kImageMng},   {".ska", kImageSka},
                  {".raw", kImageRaw}};
    const std::size_t sep = path.find_last_of("/\\");
    const std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return kImageUnknown;
    std::string ext(name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (const auto& row : kTable)
        if (ext == row.ext) return row.type;
    return kImageUnknown;
}

Result<PackedDib> decode_image(std::span<const unsigned char> file, int type) {
    auto raster = decode_raster(file, type);
    if (!raster) return fail(raster.error().message);
    return pack(*raster);
}

namespace {
/// The bytes of the file at `path`, read in one piece when its size is known.
Result<std::vector<unsigned char>> read_whole_file(const std::string& path) {
    // Opening at the end makes tellg report the size; it is -1 when the position cannot be found.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return fail("cannot open " + path);
    const std::streamoff size = in.tellg();
    std::vector<unsigned char> bytes;
    if (size > 0 && in.seekg(0)) {
        bytes.resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Trimming to gcount keeps only the bytes actually read when the file shrank after its
        // size was taken.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad()) return fail("cannot read " + path);
        if (!in.eof()) return bytes;   // all of it: a file that grew meanwhile is read as it was
        in.clear();
    } else {
        // A size of 0, an unknown size or a failed seek sends the stream back to its start,
        // clearing the failure first so that the seek can work.
        in.clear();
        in.seekg(0);
    }
    // A stream whose size is not known (a pipe): read to its end.
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("cannot read " + path);
    return bytes;
}
}  // namespace

Result<PackedDib> load_image_file(const std::string& path, int type) {
    auto bytes = read_whole_file(path);
    if (!bytes) return fail(bytes.error().message);
    auto dib = decode_image(*bytes, type);
    // Read errors already name the path, and decode errors get it added here.
    if (!dib) return fail(path + ": " + dib.error().message);
    return dib;
}

// Only JPEG is decoded against the box: kit::decode_jpeg is given its width and height and gives
// the file's own size back through the two pointers, so the DIB may be smaller than the picture.
// Other types are decoded in full, and their file size is the DIB's size.
Result<FittedDib> decode_image_to_fit(std::span<const unsigned char> file, int type, int box_width, int box_height) {
    FittedDib out;
    if (type != kImageJpg) {
        auto dib = decode_image(file, type);
        if (!dib) return fail(dib.error().message);
        out.dib = std::move(*dib);
        out.file_width = out.dib.width;
        out.file_height = std::abs(out.dib.height);
        return out;
    }
    auto raster = kit::decode_jpeg(file, box_width, box_height, &out.file_width, &out.file_height);
    if (!raster) return fail(raster.error().message);
    out.dib = pack(*raster);
    return out;
}

Result<FittedDib> load_image_file_to_fit(const std::string& path, int type, int box_width, int box_height) {
    auto bytes = read_whole_file(path);
    if (!bytes) return fail(bytes.error().message);
    auto fitted = decode_image_to_fit(*bytes, type, box_width, box_height);
    if (!fitted) return fail(path + ": " + fitted.error().message);
    return fitted;
}

// Returns a movable global block holding a copy of the DIB's bytes, to be owned by the caller, or
// null when the DIB is empty or allocation or locking fails; a block that cannot be locked is
// freed first.
HGLOBAL copy_to_handle(const PackedDib& dib) {
    if (dib.bytes.empty()) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.bytes.size());
    if (!block) return nullptr;
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, dib.bytes.data(), dib.bytes.size());
    GlobalUnlock(block);
    return block;
}

Result<void> save_jpeg(const PackedDib& dib, const std::string& path, float quality) {
    if (dib.bit_count != 24 && dib.bit_count != 32) return fail(strf("JPEG: cannot save a DIB of %d bits a pixel", dib.bit_count));
    // The height may be negative, for top-down rows, but not 0.
    if (dib.width <= 0 || dib.height == 0) return fail("JPEG: cannot save an empty picture");
    const std::int64_t stride = dib_row_bytes(dib.width, dib.bit_count);
    const std::size_t rows = static_cast<std::size_t>(std::abs(static_cast<std::int64_t>(dib.height)));
    // Dividing the bytes after the header by the stride, rather than multiplying the rows by it,
    // keeps the check from overflowing: 100 rows of stride 12 need at least 1200 bytes past
    // bits_offset.
    if (dib.bytes.size() < dib.bits_offset() || (dib.bytes.size() - dib.bits_offset()) / static_cast<std::size_t>(stride) < rows)
        return fail("JPEG: the DIB's rows do not fit in its bytes");
    ImageView view;
    view.width = dib.width;
    view.height = static_cast<int>(rows);
    view.layout = dib.bit_count == 32 ? PixelLayout::Bgrx32 : PixelLayout::Bgr24;
    const unsigned char* bits = dib.bytes.data() + dib.bits_offset();
    if (dib.height > 0) {  // bottom-up: the top row is the last one
        // The view starts at the last stored row and steps back by the stride, so the encoder
        // reads the top row first.
        view.first_row = bits + static_cast<std::size_t>(stride) * (rows - 1);
        view.stride = -stride;
    } else {
        view.first_row = bits;
        view.stride = stride;
    }
    // A NaN quality becomes 75, and any other is clamped to 0..100 and then rounded half away from
    // zero: 82.5 gives 83.
    const float q = std::isnan(quality) ? 75.0f : std::clamp(quality, 0.0f, 100.0f);
    auto jpeg = encode_jpeg(view, static_cast<int>(std::lround(q)));
    if (!jpeg) return fail(jpeg.error().message);
    return write_file_replacing(path, *jpeg);
}

}  // namespace platform::media
