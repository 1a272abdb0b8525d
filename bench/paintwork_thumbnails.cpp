// Seconds to render one 5 x 4 page of the image library's thumbnail grid over 20 JPEGs of
// 1600 x 1200 (each file read, decoded and fitted into its cell), against Pillow opening the same
// 20 files and making thumbnails of the cells' size; best of several runs each, then the ratio.
// Run: build/bin/bench_paintwork_thumbnails [--runs N]
#include "paintwork/library/thumbnail_grid.h"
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
    char tmpl[] = "/tmp/bench_thumbnails_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return 1;
    // Photograph-like pictures: smooth gradients with fine noise, each of its own colours.
    const std::string make = "/usr/bin/python3 -c \"\n"
                             "from PIL import Image, ImageFilter\n"
                             "import random\n"
                             "random.seed(11)\n"
                             "for k in range(20):\n"
                             "    small = Image.new('RGB', (160, 120))\n"
                             "    small.putdata([((x + 7 * k) % 256, (y * 2 + k) % 256, random.randrange(256)) for y in range(120) for x in range(160)])\n"
                             "    small.resize((1600, 1200), Image.BICUBIC).filter(ImageFilter.DETAIL).save('" + std::string(dir) +
                             "/p%02d.jpg' % k, quality=90)\n\"";
    if (platform::run_command(make).status != 0) {
        std::fprintf(stderr, "bench_paintwork_thumbnails: Pillow could not write the pictures\n");
        return 1;
    }
    std::vector<std::string> names;
    for (int k = 0; k < 20; ++k) names.push_back((k < 10 ? "p0" : "p") + std::to_string(k) + ".jpg");

    CWnd parent;
    parent.CreateEx(0, L"Parent", L"", WS_VISIBLE, CRect(0, 0, 900, 700), nullptr, 0);
    CStatic pane;
    pane.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 804, 604), &parent, 1016);
    pane.MoveWindow(0, 0, 804, 604);
    CThumbnailGrid grid;
    grid.SubclassWindow(pane.Detach());
    grid.SetLayout(5, 4);
    grid.SetFiles(dir, names);
    double ours = 1e9;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        grid.RenderPage();
        ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    CSize size;
    const TImageDrawDCEx* last = grid.GetCellImage(19);
    if (!last || !last->GetImageSize(size)) {
        std::fprintf(stderr, "bench_paintwork_thumbnails: the page shows no twentieth picture\n");
        return 1;
    }
    // A cell is 200 x 120 with its frames: the pictures are fitted into about 192 x 112.
    const std::string pil = "/usr/bin/python3 -c \"\n"
                            "import time\n"
                            "from PIL import Image\n"
                            "best = 1e9\n"
                            "for _ in range(" + std::to_string(runs) + "):\n"
                            "    t0 = time.perf_counter()\n"
                            "    for k in range(20):\n"
                            "        im = Image.open('" + std::string(dir) + "/p%02d.jpg' % k)\n"
                            "        im.thumbnail((192, 112), Image.BILINEAR)\n"
                            "    best = min(best, time.perf_counter() - t0)\n"
                            "print(best)\n\"";
    const auto r = platform::run_command(pil);
    const double reference = std::atof(r.output.c_str());
    std::printf("5 x 4 page of 1600 x 1200 JPEG thumbnails: grid %.1f ms, Pillow %.1f ms, ratio %.2f\n", ours * 1e3,
                reference * 1e3, reference > 0 ? ours / reference : 0.0);
    grid.DestroyWindow();
    parent.DestroyWindow();
    fs::remove_all(dir);
    return 0;
}
