// JPEG pictures through libjpeg(-turbo), decoded straight to blue, green, red rows. A stream that
// ends early is completed by the library with grey (its warning is not an error), as viewers do.
#include "image_kit_internal.h"
#include "platform/media/image_kit.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace platform::media::kit {
namespace {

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

void on_message(j_common_ptr, int) {}

/// Everything the error path releases, outside the jump.
struct Job {
    jpeg_decompress_struct info{};
    ErrorManager err;
    Raster out;
    std::string failure;
    int box_width = 0, box_height = 0;   // no area: full size
    int file_width = 0, file_height = 0;   // the size in the file
};

/// Sets the scaled decode for a box: the smallest of 1/8, 1/4 and 1/2 whose picture is still at
/// least the size of the picture fitted into the box (proportions kept), else the full size.
void scale_for_box(jpeg_decompress_struct& info, int box_width, int box_height) {
    const long long w = info.image_width, h = info.image_height, bw = box_width, bh = box_height;
    if (bw <= 0 || bh <= 0 || (w <= bw && h <= bh)) return;
    long long need_w = bw, need_h = bh;   // the fitted size, rounded up
    if (w * bh > h * bw) need_h = (h * bw + w - 1) / w;
    else need_w = (w * bh + h - 1) / h;
    for (const unsigned denom : {8u, 4u, 2u}) {
        info.scale_num = 1;
        info.scale_denom = denom;
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= need_w && info.output_height >= need_h) return;
    }
    info.scale_num = 1;
    info.scale_denom = 1;
}

bool decompress(Job& job, std::span<const unsigned char> file) {
    jpeg_decompress_struct& info = job.info;
    info.err = jpeg_std_error(&job.err.base);
    job.err.base.error_exit = on_error;
    job.err.base.emit_message = on_message;
    if (setjmp(job.err.jump)) {
        jpeg_destroy_decompress(&job.info);
        job.failure = std::string("JPEG: ") + job.err.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    if (auto ok = check_size("JPEG", info.image_width, info.image_height, file.size()); !ok) {
        job.failure = ok.error().message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGR;
    job.file_width = static_cast<int>(info.image_width);
    job.file_height = static_cast<int>(info.image_height);
    scale_for_box(info, job.box_width, job.box_height);
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        job.failure = "JPEG: unexpected number of output components";
        jpeg_destroy_decompress(&info);
        return false;
    }
    job.out = make_raster(static_cast<int>(info.output_width), static_cast<int>(info.output_height), 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = job.out.row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

Result<Raster> decode_jpeg(std::span<const unsigned char> file, int box_width, int box_height, int* file_width,
                           int* file_height) {
    if (file.size() < 4) return fail("JPEG: the file is too short");
    Job job;
    job.box_width = box_width;
    job.box_height = box_height;
    if (!decompress(job, file)) return fail(job.failure);
    if (file_width) *file_width = job.file_width;
    if (file_height) *file_height = job.file_height;
    return std::move(job.out);
}

}  // namespace platform::media::kit
