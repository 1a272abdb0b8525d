// TIFF pictures through libtiff, read from memory: the first image, any photometric kind libtiff
// turns into RGBA, with alpha kept when the file has an extra sample.
#include "image_kit_internal.h"
#include "platform/media/image_kit.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <tiffio.h>

namespace platform::media::kit {
namespace {

struct Memory {
    std::span<const unsigned char> bytes;
    toff_t at = 0;
};

tsize_t read_proc(thandle_t h, tdata_t buf, tsize_t size) {
    auto* m = static_cast<Memory*>(h);
    if (size < 0 || m->at >= m->bytes.size()) return 0;
    const toff_t n = std::min<toff_t>(static_cast<toff_t>(size), m->bytes.size() - m->at);
    std::memcpy(buf, m->bytes.data() + m->at, n);
    m->at += n;
    return static_cast<tsize_t>(n);
}
tsize_t write_proc(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t seek_proc(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<Memory*>(h);
    toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes.size() : 0;
    m->at = base + off;
    return m->at;
}
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t h) { return static_cast<Memory*>(h)->bytes.size(); }
int map_proc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmap_proc(thandle_t, tdata_t, toff_t) {}

}  // namespace

Result<Raster> decode_tiff(std::span<const unsigned char> file) {
    static std::once_flag quiet;
    std::call_once(quiet, [] {  // libtiff prints to stderr by default; our caller reports
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    Memory mem{file, 0};
    TIFF* tif = TIFFClientOpen("memory", "rm", &mem, read_proc, write_proc, seek_proc, close_proc, size_proc, map_proc, unmap_proc);
    if (!tif) return fail("TIFF: not a readable TIFF file");
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (auto ok = check_size("TIFF", width, height, file.size()); !ok) {
        TIFFClose(tif);
        return fail(ok.error().message);
    }
    // libtiff owns the array of extra-sample kinds and frees it with the file: only the first
    // kind is kept, copied now.
    std::uint16_t extra = 0;
    std::uint16_t* extra_kinds = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extra_kinds);
    const std::uint16_t first_extra_kind = extra > 0 && extra_kinds ? extra_kinds[0] : EXTRASAMPLE_UNSPECIFIED;
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) {
        TIFFClose(tif);
        return fail(std::string("TIFF: ") + message);
    }
    // Straight RGB(A) of 8 bits in strips is read as it is stored: the RGBA interface below hands
    // unassociated alpha back premultiplied, losing the colour of transparent pixels.
    std::uint16_t photometric = 0, bits = 0, samples = 0, planar = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (photometric == PHOTOMETRIC_RGB && bits == 8 && (samples == 3 || samples == 4) && planar == PLANARCONFIG_CONTIG &&
        !TIFFIsTiled(tif) && TIFFScanlineSize(tif) == static_cast<tmsize_t>(width) * samples) {
        Raster out = make_raster(static_cast<int>(width), static_cast<int>(height), samples == 4 ? 4 : 3);
        std::vector<unsigned char> line(static_cast<std::size_t>(width) * samples);
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, line.data(), y, 0) < 0) {
                TIFFClose(tif);
                return fail("TIFF: the image data are damaged or incomplete");
            }
            unsigned char* d = out.row(static_cast<int>(y));
            for (std::uint32_t x = 0; x < width; ++x, d += out.channels) {
                const unsigned char* p = line.data() + static_cast<std::size_t>(x) * samples;
                d[0] = p[2];
                d[1] = p[1];
                d[2] = p[0];
                if (samples == 4) d[3] = p[3];
            }
        }
        TIFFClose(tif);
        return out;
    }
    // The RGBA reader is begun apart from the read so that a layout libtiff cannot turn into
    // colours (CMYK of 16 bits a sample, say) is reported as such rather than as damage.
    TIFFRGBAImage reader;
    if (!TIFFRGBAImageBegin(&reader, tif, /*stop_on_error=*/1, message)) {
        TIFFClose(tif);
        return fail(std::string("TIFF: ") + message);
    }
    reader.req_orientation = ORIENTATION_TOPLEFT;
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(width) * height);
    const int ok = TIFFRGBAImageGet(&reader, rgba.data(), width, height);
    TIFFRGBAImageEnd(&reader);
    TIFFClose(tif);
    if (!ok) return fail("TIFF: the image data are damaged or incomplete");
    const int channels = extra > 0 ? 4 : 3;
    // libtiff hands unassociated alpha back premultiplied; the DIB keeps straight colours.
    const bool unassociated = extra > 0 && first_extra_kind == EXTRASAMPLE_UNASSALPHA;
    Raster out = make_raster(static_cast<int>(width), static_cast<int>(height), channels);
    unsigned char* d = out.pixels.data();
    for (std::uint32_t p : rgba) {
        d[0] = static_cast<unsigned char>(TIFFGetB(p));
        d[1] = static_cast<unsigned char>(TIFFGetG(p));
        d[2] = static_cast<unsigned char>(TIFFGetR(p));
        if (channels == 4) {
            const unsigned a = TIFFGetA(p);
            d[3] = static_cast<unsigned char>(a);
            if (unassociated && a > 0 && a < 255)
                for (int c = 0; c < 3; ++c) d[c] = static_cast<unsigned char>(std::min(255u, (d[c] * 255u + a / 2) / a));
        }
        d += channels;
    }
    return out;
}

}  // namespace platform::media::kit
