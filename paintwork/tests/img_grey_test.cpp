// The command TImgGrey run by script in cadhost: the grey copy of a JPEG beside it, read by Pillow.
#include "platform/host_run.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using namespace insolar_test;

TEST(ImgGreyCommand, WritesTheGreyCopyBesideTheImageReplacingAnOlderOne) {
    const fs::path dir = fresh_dir("paintwork", "img_grey");
    const fs::path maps = dir / "maps";
    fs::create_directories(maps);
    HostRun made = python(dir, "from PIL import Image\n"
                               "im = Image.new('RGB', (37, 21))\n"
                               "im.putdata([((x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256) for y in range(21) for x in range(37)])\n"
                               "im.save('maps/brick.jpg', quality=90)\n");
    ASSERT_EQ(made.status, 0) << made.out;
    write_file(maps / "brick_grey.bmp", "an older copy");

    HostRun r = cadhost(dir, "--load paintwork", "TImgGrey\n" + (maps / "brick.jpg").string() + "\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("所有图形文件(*.bmp;*.jpg;*.tga;*.tif;*.png;*.pcx;*.gif)"), std::string::npos) << r.out;
    // Pillow reads the copy: same size, every pixel grey, each the rounded mean of the JPEG's pixel
    // as Pillow decodes it (the same libjpeg, so within a step of rounding).
    HostRun check = python(dir, "from PIL import Image\n"
                                "src = Image.open('maps/brick.jpg').convert('RGB')\n"
                                "grey = Image.open('maps/brick_grey.bmp')\n"
                                "print(grey.format, grey.size, grey.mode)\n"
                                "px = list(grey.convert('RGB').getdata())\n"
                                "print(all(r == g == b for r, g, b in px))\n"
                                "print(max(abs(p[0] - (r + g + b + 1) // 3) for p, (r, g, b) in zip(px, src.getdata())))\n");
    EXPECT_EQ(check.out, "BMP (37, 21) RGB\nTrue\n0\n") << check.out;
    EXPECT_FALSE(fs::exists(maps / "brick_grey.bmp.tmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(maps), fs::directory_iterator()), 2);

    // Cancelled, or an image that does not load: nothing is written and nothing is said.
    fs::remove(maps / "brick_grey.bmp");
    write_file(maps / "bad.jpg", "no picture");
    r = cadhost(dir, "--load paintwork", "TImgGrey\n@CANCEL\nTImgGrey\n" + (maps / "bad.jpg").string() + "\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(maps / "brick_grey.bmp"));
    EXPECT_FALSE(fs::exists(maps / "bad_grey.bmp"));
}

}  // namespace
