// The imaging kit's decoders (platform/media decode_image) as textures and the image library reach
// them: the first byte chooses the format, the rest is the file. A decoded picture is read whole, so
// that a bitmap smaller than its header says is caught.
#include "fuzz_support.h"
#include "platform/media/image_kit.h"

#include <iterator>

namespace {
using namespace platform::media;
constexpr int kFormats[] = {kImageJpg, kImagePng, kImageTif, kImageGif, kImageJp2, kImageJpc, kImagePcx,
                            kImagePnm, kImageRas, kImageTga, kImageBmp, kImageMng};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int type = kFormats[data[0] % std::size(kFormats)];
    auto dib = decode_image({data + 1, size - 1}, type);
    if (!dib) return 0;
    unsigned sum = 0;
    for (unsigned char b : dib->bytes) sum += b;
    volatile unsigned keep = sum;
    (void)keep;
    return 0;
}
