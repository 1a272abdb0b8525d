// PNG pictures through libpng's simplified reader: any bit depth and colour type to 8-bit blue,
// green, red, with alpha kept when the image has it.
#include "image_kit_internal.h"
#include "platform/media/image_kit.h"

#include <png.h>

namespace platform::media::kit {

Result<Raster> decode_png(std::span<const unsigned char> file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return fail(std::string("PNG: ") + image.message);
    if (auto ok = check_size("PNG", image.width, image.height, file.size()); !ok) {
        png_image_free(&image);
        return fail(ok.error().message);
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    Raster out = make_raster(static_cast<int>(image.width), static_cast<int>(image.height), alpha ? 4 : 3);
    if (!png_image_finish_read(&image, /*background=*/nullptr, out.pixels.data(), /*row_stride=*/0, /*colormap=*/nullptr)) {
        std::string message = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return fail(message);
    }
    png_image_free(&image);
    return out;
}

}  // namespace platform::media::kit
