// Seconds to load a 4000 x 3000 JPEG into a texture and fit it to 1024 x 1024 (the material
// preview's path), against Pillow opening and resizing the same file to the same size (bilinear),
// best of several runs each; then the ratio.
// Run: build/bin/bench_paintwork_texture [--runs N]
#include "paintwork/render/texture.h"
#include "platform/run_command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    char tmpl[] = "/tmp/bench_texture_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return 1;
    const std::string jpg = std::string(dir) + "/photo.jpg";
    // A photograph-like picture: smooth gradients with fine noise, so the codec has detail to keep.
    const std::string make = "/usr/bin/python3 -c \"\n"
                             "from PIL import Image, ImageFilter\n"
                             "import random\n"
                             "random.seed(7)\n"
                             "small = Image.new('RGB', (400, 300))\n"
                             "small.putdata([(x * 255 // 400, y * 255 // 300, random.randrange(256)) for y in range(300) for x in range(400)])\n"
                             "big = small.resize((4000, 3000), Image.BICUBIC).filter(ImageFilter.DETAIL)\n"
                             "big.save('" + jpg + "', quality=90)\n\"";
    if (platform::run_command(make).status != 0) {
        std::fprintf(stderr, "bench_paintwork_texture: Pillow could not write the picture\n");
        return 1;
    }
    double ours = 1e9;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        CTexture t;
        if (!t.LoadFile(jpg.c_str()) || !t.FitToPowerOfTwo(10) || t.GetWidth() != 1024 || t.GetHeight() != 1024) {
            std::fprintf(stderr, "bench_paintwork_texture: the texture did not load and fit\n");
            return 1;
        }
        ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const std::string pil = "/usr/bin/python3 -c \"\n"
                            "import time\n"
                            "from PIL import Image\n"
                            "best = 1e9\n"
                            "for _ in range(" + std::to_string(runs) + "):\n"
                            "    t0 = time.perf_counter()\n"
                            "    im = Image.open('" + jpg + "').convert('RGB').resize((1024, 1024), Image.BILINEAR)\n"
                            "    best = min(best, time.perf_counter() - t0)\n"
                            "print(best)\n\"";
    const auto r = platform::run_command(pil);
    const double reference = std::atof(r.output.c_str());
    std::printf("load and fit 4000 x 3000 JPEG to 1024 x 1024: CTexture %.1f ms, Pillow %.1f ms, ratio %.2f\n", ours * 1e3,
                reference * 1e3, reference > 0 ? ours / reference : 0.0);
    fs::remove_all(dir);
    return 0;
}
