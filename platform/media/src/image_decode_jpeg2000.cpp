// JPEG 2000 pictures (JP2 files and bare J2K code streams) through OpenJPEG, read from memory.
// Grey, grey with alpha, RGB and RGBA images of any precision are scaled to 8 bits a sample.
#include "image_kit_internal.h"
#include "platform/media/image_kit.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <memory>

#include <openjpeg.h>

namespace platform::media::kit {
namespace {

struct Memory {
    std::span<const unsigned char> bytes;
    std::size_t at = 0;
};

OPJ_SIZE_T read_proc(void* buf, OPJ_SIZE_T size, void* user) {
    auto* m = static_cast<Memory*>(user);
    if (m->at >= m->bytes.size()) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(size, m->bytes.size() - m->at);
    std::memcpy(buf, m->bytes.data() + m->at, n);
    m->at += n;
    return n;
}
OPJ_OFF_T skip_proc(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<Memory*>(user);
    if (n < 0) return -1;
    const std::size_t step = std::min<std::size_t>(static_cast<std::size_t>(n), m->bytes.size() - std::min(m->at, m->bytes.size()));
    m->at += step;
    return static_cast<OPJ_OFF_T>(step);
}
OPJ_BOOL seek_proc(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<Memory*>(user);
    if (n < 0 || static_cast<std::size_t>(n) > m->bytes.size()) return OPJ_FALSE;
    m->at = static_cast<std::size_t>(n);
    return OPJ_TRUE;
}
void quiet(const char*, void*) {}

/// The smallest tile-part header: SOT marker segment (12 bytes) and SOD marker (2).
constexpr std::uint64_t kTileHeaderBytes = 14;

/// The tiles the SIZ segment of the code stream in `file` claims (SOC and SIZ open every code
/// stream, inside a JP2 file's jp2c box too); 0 when there is none to read.
std::uint64_t claimed_tiles(std::span<const unsigned char> file) {
    static const unsigned char kStart[] = {0xFF, 0x4F, 0xFF, 0x51};
    const auto at = std::search(file.begin(), file.end(), std::begin(kStart), std::end(kStart));
    if (at == file.end()) return 0;
    const std::size_t siz = static_cast<std::size_t>(at - file.begin()) + sizeof kStart;  // at Lsiz
    if (file.size() - siz < 36) return 0;
    auto u32 = [&](std::size_t offset) {
        const unsigned char* p = file.data() + siz + offset;
        return std::uint64_t{p[0]} << 24 | std::uint64_t{p[1]} << 16 | std::uint64_t{p[2]} << 8 | p[3];
    };
    // Lsiz, Rsiz, then Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz (4 bytes each).
    const std::uint64_t xs = u32(4), ys = u32(8), xt = u32(20), yt = u32(24), xto = u32(28), yto = u32(32);
    if (!xt || !yt || xs <= xto || ys <= yto) return 0;
    return ((xs - xto + xt - 1) / xt) * ((ys - yto + yt - 1) / yt);
}

struct StreamFree { void operator()(opj_stream_t* s) const { opj_stream_destroy(s); } };
struct CodecFree { void operator()(opj_codec_t* c) const { opj_destroy_codec(c); } };
struct ImageFree { void operator()(opj_image_t* i) const { opj_image_destroy(i); } };

/// One sample scaled to 0..255.
unsigned char sample8(const opj_image_comp_t& comp, std::size_t i) {
    std::int64_t v = comp.data[i];
    if (comp.sgnd) v += std::int64_t{1} << (comp.prec - 1);
    const std::int64_t max = (std::int64_t{1} << comp.prec) - 1;
    v = std::clamp<std::int64_t>(v, 0, max);
    return static_cast<unsigned char>(comp.prec == 8 ? v : (v * 255 + max / 2) / max);
}

}  // namespace

Result<Raster> decode_jpeg2000(std::span<const unsigned char> file, bool code_stream) {
    const char* format = code_stream ? "J2K" : "JP2";
    // Every tile of a whole code stream has a tile-part header: a grid of more tiles than the file
    // can hold makes the decoder set up and work through empty tiles for seconds and hundreds of
    // megabytes (a 171-byte stream claiming 53,248 tiles did).
    if (const std::uint64_t tiles = claimed_tiles(file); tiles > file.size() / kTileHeaderBytes)
        return fail(std::string(format) + ": " + std::to_string(tiles) + " tiles cannot be held in " +
                    std::to_string(file.size()) + " bytes");
    Memory mem{file, 0};
    std::unique_ptr<opj_stream_t, StreamFree> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, /*is_input=*/OPJ_TRUE));
    if (!stream) return fail(std::string(format) + ": out of memory");
    opj_stream_set_read_function(stream.get(), read_proc);
    opj_stream_set_skip_function(stream.get(), skip_proc);
    opj_stream_set_seek_function(stream.get(), seek_proc);
    opj_stream_set_user_data(stream.get(), &mem, nullptr);
    opj_stream_set_user_data_length(stream.get(), file.size());
    std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(code_stream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    if (!codec) return fail(std::string(format) + ": out of memory");
    opj_set_info_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_error_handler(codec.get(), quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params)) return fail(std::string(format) + ": decoder set-up failed");
    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw)) {
        if (raw) opj_image_destroy(raw);
        return fail(std::string(format) + ": not a readable header");
    }
    std::unique_ptr<opj_image_t, ImageFree> image(raw);
    const std::int64_t width = std::int64_t{image->x1} - image->x0, height = std::int64_t{image->y1} - image->y0;
    if (auto ok = check_size(format, width, height, file.size()); !ok) return fail(ok.error().message);
    if (image->numcomps < 1 || image->numcomps > 4) return fail(std::string(format) + ": unsupported number of components");
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return fail(std::string(format) + ": the image data are damaged or incomplete");
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.w != width || comp.h != height || comp.prec < 1 || comp.prec > 31)
            return fail(std::string(format) + ": subsampled or malformed components are not supported");
    }
    const int n = static_cast<int>(image->numcomps);
    const bool alpha = n == 2 || n == 4;
    Raster out = make_raster(static_cast<int>(width), static_cast<int>(height), alpha ? 4 : 3);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    unsigned char* d = out.pixels.data();
    for (std::size_t i = 0; i < count; ++i, d += out.channels) {
        if (n <= 2) {
            d[0] = d[1] = d[2] = sample8(image->comps[0], i);
        } else {
            d[0] = sample8(image->comps[2], i);
            d[1] = sample8(image->comps[1], i);
            d[2] = sample8(image->comps[0], i);
        }
        if (alpha) d[3] = sample8(image->comps[n - 1], i);
    }
    return out;
}

}  // namespace platform::media::kit
