// JPEG encoding with libjpeg(-turbo), into memory. libjpeg reports fatal errors through a callback
// that must not return; ours jumps back to the call with the library's message.
#include "platform/media/jpeg.h"

#include "platform/strfmt.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>

namespace platform::media {
namespace {

/// Largest side libjpeg accepts (JPEG_MAX_DIMENSION).
constexpr int kMaxSide = 65500;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void on_error(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void on_message(j_common_ptr, int) {}  // warnings are not printed

J_COLOR_SPACE colour_space(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Rgb24: return JCS_RGB;
    case PixelLayout::Bgr24: return JCS_EXT_BGR;
    case PixelLayout::Bgrx32: return JCS_EXT_BGRX;
    }
    return JCS_RGB;
}

}  // namespace

int bytes_per_pixel(PixelLayout layout) { return layout == PixelLayout::Bgrx32 ? 4 : 3; }

namespace {

/// One compression: what the error path must release lives here, outside the jump.
struct Job {
    const ImageView* image = nullptr;
    int level = 75;
    jpeg_compress_struct info{};
    ErrorManager err;
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
};

/// Runs the compression; false with the library's message in job.err.message.
bool compress(Job& job) {
    jpeg_compress_struct& info = job.info;
    info.err = jpeg_std_error(&job.err.base);
    job.err.base.error_exit = on_error;
    job.err.base.emit_message = on_message;
    if (setjmp(job.err.jump)) {
        jpeg_destroy_compress(&job.info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &job.out, &job.out_size);
    const ImageView& image = *job.image;
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = bytes_per_pixel(image.layout);
    info.in_color_space = colour_space(image.layout);
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, job.level, /*force_baseline=*/TRUE);
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, /*write_all_tables=*/TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.first_row + image.stride * static_cast<std::ptrdiff_t>(info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

Result<std::vector<unsigned char>> encode_jpeg(const ImageView& image, int quality) {
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide || !image.first_row)
        return fail(strf("cannot encode a JPEG picture of %d x %d pixels", image.width, image.height));
    const std::ptrdiff_t row_bytes = static_cast<std::ptrdiff_t>(image.width) * bytes_per_pixel(image.layout);
    if (std::abs(image.stride) < row_bytes)
        return fail(strf("JPEG picture rows of %td bytes are shorter than %td pixels", image.stride, row_bytes));
    auto job = std::make_unique<Job>();
    job->image = &image;
    job->level = std::max(std::clamp(quality, 0, 100), 1);  // libjpeg's lowest is 1
    const bool done = compress(*job);
    std::vector<unsigned char> bytes;
    if (done) bytes.assign(job->out, job->out + job->out_size);
    std::free(job->out);
    if (!done) return fail(strf("cannot encode a JPEG picture: %s", job->err.message));
    return bytes;
}

}  // namespace platform::media
