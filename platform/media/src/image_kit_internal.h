#pragma once
// What the imaging kit's decoders share: the decoded picture, the size checks, and a bounds-checked
// cursor over the file's bytes.
#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::media::kit {

/// A decoded picture: rows top-down, packed (no padding), blue, green, red (and alpha when
/// `channels` is 4).
struct Raster {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<unsigned char> pixels;
    unsigned char* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width * channels; }
};

/// Checks a size taken from a header: both sides above 0, the pixel count within kMaxImagePixels
/// and, for compressed data (`packed_bytes` 0), within kMaxPixelsPerByte for each byte of the
/// file; for uncompressed data, `packed_bytes` (the bytes the pixels need) within `available`.
/// Fails naming `format` and the size.
[[nodiscard]] Result<void> check_size(const char* format, std::int64_t width, std::int64_t height, std::size_t file_size,
                                      std::uint64_t packed_bytes = 0, std::size_t available = 0);

/// A raster of the checked size, filled with zeros (callers check the size first).
Raster make_raster(int width, int height, int channels);

/// Bytes of the file read front to back; every read is checked against the end.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const unsigned char> bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}
    bool has(std::size_t n) const { return at_ <= bytes_.size() && bytes_.size() - at_ >= n; }
    std::size_t offset() const { return at_; }
    std::size_t left() const { return at_ <= bytes_.size() ? bytes_.size() - at_ : 0; }
    bool skip(std::size_t n) { if (!has(n)) return false; at_ += n; return true; }
    bool u8(unsigned& v) { if (!has(1)) return false; v = bytes_[at_++]; return true; }
    bool u16le(unsigned& v) { if (!has(2)) return false; v = bytes_[at_] | (bytes_[at_ + 1] << 8); at_ += 2; return true; }
    bool u32be(std::uint32_t& v) {
        if (!has(4)) return false;
        v = (std::uint32_t{bytes_[at_]} << 24) | (std::uint32_t{bytes_[at_ + 1]} << 16) | (std::uint32_t{bytes_[at_ + 2]} << 8) | bytes_[at_ + 3];
        at_ += 4;
        return true;
    }
    const unsigned char* take(std::size_t n) { if (!has(n)) return nullptr; const unsigned char* p = bytes_.data() + at_; at_ += n; return p; }
    std::span<const unsigned char> bytes() const { return bytes_; }

private:
    std::span<const unsigned char> bytes_;
    std::size_t at_;
};

// Decoders of the libraries (one file each) and of our own readers (simple_formats.cpp).
/// A JPEG at full size, or, with a box of some area, scaled down as decode_image_to_fit says; then
/// `file_width` and `file_height` get the size in the file (else they are left as they are).
[[nodiscard]] Result<Raster> decode_jpeg(std::span<const unsigned char> file, int box_width = 0, int box_height = 0,
                                         int* file_width = nullptr, int* file_height = nullptr);
[[nodiscard]] Result<Raster> decode_png(std::span<const unsigned char> file);
[[nodiscard]] Result<Raster> decode_tiff(std::span<const unsigned char> file);
[[nodiscard]] Result<Raster> decode_gif(std::span<const unsigned char> file);
[[nodiscard]] Result<Raster> decode_jpeg2000(std::span<const unsigned char> file, bool code_stream);
[[nodiscard]] Result<Raster> decode_mng(std::span<const unsigned char> file);
[[nodiscard]] Result<Raster> decode_pcx(std::span<const unsigned char> file);
[[nodiscard]] Result<Raster> decode_pnm(std::span<const unsigned char> file);
[[nodiscard]] Result<Raster> decode_ras(std::span<const unsigned char> file);
[[nodiscard]] Result<Raster> decode_tga(std::span<const unsigned char> file);

}  // namespace platform::media::kit
