// A .bmp file as a recording reads it for a frame: the checked reader, then the expansion of the
// packed bitmap it makes to the rows an encoder takes.
#include "fuzz_support.h"
#include "platform/media/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto dib = platform::media::read_bmp({data, size});
    if (!dib) return 0;
    (void)platform::media::dib_to_bgr(dib->bytes);
    return 0;
}
