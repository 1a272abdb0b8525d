// GIF pictures through giflib: the first image of the file on its logical screen, interlaced rows
// put in place, transparent pixels showing the background colour. The image is decoded row by row
// after its size was checked, so a header that claims a huge picture allocates nothing.
#include "image_kit_internal.h"
#include "platform/media/image_kit.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <gif_lib.h>

namespace platform::media::kit {
namespace {

// Tracks how far giflib has read into the file bytes, which read_proc advances.
struct Memory {
    std::span<const unsigned char> bytes;
    std::size_t at = 0;
};

// The giflib input callback copies no more than what is left, so a request for 256 bytes with 10
// left copies 10 and returns 10. It returns 0 at the end or for a size of zero or less, so a
// cut-off file makes giflib report an error instead of reading past the span.
int read_proc(GifFileType* gif, GifByteType* buf, int size) {
    auto* m = static_cast<Memory*>(gif->UserData);
    if (size <= 0 || m->at >= m->bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m->bytes.size() - m->at);
    std::memcpy(buf, m->bytes.data() + m->at, n);
    m->at += n;
    return static_cast<int>(n);
}

// Runs on every return path out of decode_gif; the close error code is not looked at.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Falls back to "damaged file" when GifErrorString gives no text for the code.
std::string gif_error(int code) {
    const char* text = GifErrorString(code);
    return std::string("GIF: ") + (text ? text : "damaged file");
}

}  // namespace

Result<Raster> decode_gif(std::span<const unsigned char> file) {
    Memory mem{file, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&mem, read_proc, &error));
    if (!gif) return fail(gif_error(error));
    // Colour index of the latest Graphics Control Extension that marks one transparent, or -1; it
    // applies to the image that follows it.
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return fail(gif_error(gif->Error));
        if (record == TERMINATE_RECORD_TYPE) return fail("GIF: the file holds no image");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return fail(gif_error(gif->Error));
            // ext[0] is the block length; bit 0 of the flags byte ext[1] says ext[4] holds the
            // transparent index. A later extension overrides an earlier one.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
            // Every sub-block must be drained so that the next record type is read at the right
            // place.
            while (ext)
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return fail(gif_error(gif->Error));
            continue;
        }
        // Records other than an image or an extension are skipped.
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return fail(gif_error(gif->Error));
        const GifImageDesc& desc = gif->Image;
        // A local colour table wins over the global one.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || !map->Colors || map->ColorCount <= 0) return fail("GIF: the image has no colour table");
        // The picture is the logical screen, grown to hold the image where the screen is too small.
        const std::int64_t right = std::int64_t{desc.Left} + desc.Width, bottom = std::int64_t{desc.Top} + desc.Height;
        // For example, a 100x80 screen with a 20-wide image at Left 90 gives a 110x80 picture.
        const std::int64_t width = std::max<std::int64_t>(gif->SWidth, right), height = std::max<std::int64_t>(gif->SHeight, bottom);
        if (auto ok = check_size("GIF", width, height, file.size()); !ok) return fail(ok.error().message);
        if (desc.Width <= 0 || desc.Height <= 0) return fail("GIF: the image is empty");
        Raster out = make_raster(static_cast<int>(width), static_cast<int>(height), 3);
        // Background fill only when the global table has that index and it is not the transparent
        // one.
        if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount &&
            gif->SBackGroundColor != transparent) {
            const GifColorType bg = gif->SColorMap->Colors[gif->SBackGroundColor];
            for (std::size_t i = 0; i < out.pixels.size(); i += 3) {
                out.pixels[i] = bg.Blue;
                out.pixels[i + 1] = bg.Green;
                out.pixels[i + 2] = bg.Red;
            }
        }
        // One row buffer, reused for every line the decoder hands out.
        std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
        auto put_row = [&](int y) {
            // Rows are offset by Top and columns by Left, both inside the picture because it was
            // grown to right and bottom.
            unsigned char* d = out.row(desc.Top + y) + static_cast<std::size_t>(desc.Left) * 3;
            for (int x = 0; x < desc.Width; ++x, d += 3) {
                const int index = line[static_cast<std::size_t>(x)];
                // Transparent and out-of-table indexes leave the background showing.
                if (index == transparent || index >= map->ColorCount) continue;
                d[0] = map->Colors[index].Blue;
                d[1] = map->Colors[index].Green;
                d[2] = map->Colors[index].Red;
            }
        };
        if (desc.Interlace) {
            // Lines arrive in four passes: every 8th row from 0, every 8th from 4, every 4th from
            // 2, then the odd rows; a 5-row image gives rows 0, 4, 2, 1, 3.
            static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) {
                    if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) return fail(gif_error(gif->Error));
                    put_row(y);
                }
        } else {
            for (int y = 0; y < desc.Height; ++y) {
                if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) return fail(gif_error(gif->Error));
                put_row(y);
            }
        }
        // Only the first image is returned; later frames are never read.
        return out;
    }
}

}  // namespace platform::media::kit
