// TGA files read by the plug-in: header, optional image ID, then plain or run-length pixels. Every
// size is checked against the file before the pixels are allocated.
#include "paintwork/render/tga_image.h"

#include "render_internal.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Header of 18 bytes: 0 ID length, 1 colour-map type, 2 image type, 3..7 colour-map fields
// (first entry, length, entry bits), 8..11 origin, 12 width, 14 height, 16 bits a pixel,
// 17 descriptor (bits 0-3 alpha bits, bit 5 rows stored top-down).
constexpr std::size_t kHeader = 18;
constexpr unsigned kTypeTrueColour = 2, kTypeGrey = 3, kTypeRleTrueColour = 10, kTypeRleGrey = 11;
constexpr unsigned kTopDown = 0x20;

}  // namespace

void CTgaImage::Release() {
    m_pPixels.reset();
    m_bLoaded = false;
    m_nBitsPerPixel = m_nAlphaBits = m_nHeight = m_nWidth = m_nFormat = 0;
}

bool CTgaImage::Load(const char* file_name) {
    Release();
    auto file = paintwork::render::read_file(file_name);
    if (!file) return false;
    const std::vector<unsigned char>& b = *file;
    if (b.size() < kHeader) return false;
    const unsigned id_length = b[0], map_type = b[1], type = b[2];
    if (map_type == 1) return false;
    if (type != kTypeTrueColour && type != kTypeGrey && type != kTypeRleTrueColour && type != kTypeRleGrey) return false;
    const unsigned width = b[12] | (b[13] << 8), height = b[14] | (b[15] << 8), bits = b[16], descriptor = b[17];
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    const unsigned alpha = descriptor & 0x0F;
    if (alpha != 0 && alpha != 8) return false;
    const bool grey = type == kTypeGrey || type == kTypeRleGrey;
    const bool rle = type == kTypeRleTrueColour || type == kTypeRleGrey;
    std::size_t at = kHeader + id_length;
    if (at > b.size() || width == 0 || height == 0) return false;
    const std::size_t pixel = bits / 8;
    const std::size_t count = static_cast<std::size_t>(width) * height;  // at most 65535², no overflow
    const std::size_t bytes = count * pixel;
    // Plain pixels must all be in the file; a run-length packet of 1 + pixel bytes gives at most
    // 128 pixels. Either way the file bounds the size before anything is allocated.
    const std::size_t left = b.size() - at;
    if (rle ? (count + 127) / 128 * (1 + pixel) > left : bytes > left) return false;
    std::unique_ptr<unsigned char, FreeDeleter> pixels(static_cast<unsigned char*>(std::malloc(bytes)));
    if (!pixels) return false;
    unsigned char* d = pixels.get();
    if (!rle) {
        std::memcpy(d, b.data() + at, bytes);
    } else {
        std::size_t filled = 0;
        while (filled < count) {
            if (at >= b.size()) return false;
            const unsigned head = b[at++];
            const std::size_t n = (head & 0x7F) + 1;
            const std::size_t take = std::min(n, count - filled);  // a packet past the last pixel is cut
            if (head & 0x80) {
                if (b.size() - at < pixel) return false;
                for (std::size_t i = 0; i < take; ++i) std::memcpy(d + (filled + i) * pixel, b.data() + at, pixel);
                at += pixel;
            } else {
                if ((b.size() - at) / pixel < take) return false;
                std::memcpy(d + filled * pixel, b.data() + at, take * pixel);
                at += std::min(n * pixel, b.size() - at);
            }
            filled += take;
        }
    }
    // Rows are handed out bottom-up, the order of the common TGA file and of DIBs.
    if (descriptor & kTopDown) {
        const std::size_t row = static_cast<std::size_t>(width) * pixel;
        for (unsigned y = 0; y < height / 2; ++y)
            std::swap_ranges(d + y * row, d + (y + 1) * row, d + (height - 1 - y) * row);
    }
    const int format = grey ? TGA_GREY : bits == 32 ? TGA_RGBA : TGA_RGB;
    if ((format == TGA_RGB || format == TGA_RGBA) && (bits == 24 || bits == 32))
        for (std::size_t i = 0; i < count; ++i) std::swap(d[i * pixel], d[i * pixel + 2]);
    m_pPixels = std::move(pixels);
    m_nWidth = static_cast<int>(width);
    m_nHeight = static_cast<int>(height);
    m_nBitsPerPixel = static_cast<int>(bits);
    m_nAlphaBits = static_cast<int>(alpha);
    m_nFormat = format;
    m_bLoaded = true;
    return true;
}
