// paintwork's texture readers (CTexture::LoadFile): true-colour TGA (the imaging kit first, then
// paintwork's own TGA reader), BMP and headerless RAW. The first byte chooses the kind; for RAW the
// next three give the width, height (1 to 256) and bit depth (8, 16, 24 or 32); the rest is the file,
// written into the scratch folder since the readers open files by name. A loaded texture is read
// whole and fitted to powers of two.
#include "fuzz_support.h"
#include "paintwork/render/texture.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::fs::path dir = [] {
        // The TGA fallback converts through a temporary JPEG: keep it in the scratch folder too.
        ::setenv("TMPDIR", fuzz::scratch().c_str(), 1);
        return fuzz::scratch();
    }();
    if (size < 4) return 0;
    static const char* const kNames[] = {"t.tga", "t.bmp", "t.raw"};
    const int kind = data[0] % 3;
    const fuzz::fs::path file = dir / kNames[kind];
    fuzz::write_file(file, fuzz::as_text(data + 4, size - 4));
    CTexture texture;
    const int width = data[1] + 1, height = data[2] + 1, depth = 8 * (data[3] % 4 + 1);
    if (!texture.LoadFile(file.c_str(), width, height, depth)) return 0;
    unsigned sum = 0;
    const unsigned char* pixels = texture.GetData();
    for (long long i = 0, n = static_cast<long long>(texture.GetStride()) * texture.GetHeight(); i < n; ++i) sum += pixels[i];
    volatile unsigned keep = sum;
    (void)keep;
    (void)texture.FitToPowerOfTwo(6);
    return 0;
}

// paintwork_render reaches platform_media both directly and through the shared host library, so the
// sanitizer sees the same definitions twice; they are one source, not a clash.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }
