#pragma once
// JPEG encoding over libjpeg: still images and the frames of MJPEG video.
#include "platform/result.h"

#include <cstddef>
#include <vector>

namespace platform::media {

/// How the bytes of one pixel are laid out in the rows handed to the encoder.
enum class PixelLayout {
    Rgb24,   ///< red, green, blue
    Bgr24,   ///< blue, green, red (the order of 24-bit device-independent bitmaps)
    Bgrx32,  ///< blue, green, red, unused (32-bit device-independent bitmaps)
};

/// Rows of pixels in memory: `first_row` is the top row of the picture and `stride` the distance in
/// bytes from one row to the row below it, negative for pictures stored bottom-up.
struct ImageView {
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::Rgb24;
    const unsigned char* first_row = nullptr;
    std::ptrdiff_t stride = 0;
};

/// Bytes a pixel takes in `layout`.
int bytes_per_pixel(PixelLayout layout);

/// The picture as a baseline JPEG file (JFIF, 4:2:0) at `quality` 0 to 100 (libjpeg's scale;
/// values outside are clamped). Fails for an empty or oversized picture (sides up to 65500) and
/// for a stride shorter than a row.
[[nodiscard]] Result<std::vector<unsigned char>> encode_jpeg(const ImageView& image, int quality);

}  // namespace platform::media
