// The command TImgGrey run by script in cadhost: the grey copy of a JPEG and of pictures with alpha
// beside them, read by Pillow, and pictures it cannot read, reported by name.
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

    // Cancelled, or an image that does not load: nothing is written.
    fs::remove(maps / "brick_grey.bmp");
    write_file(maps / "bad.jpg", "no picture");
    r = cadhost(dir, "--load paintwork", "TImgGrey\n@CANCEL\nTImgGrey\n" + (maps / "bad.jpg").string() + "\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(maps / "brick_grey.bmp"));
    EXPECT_FALSE(fs::exists(maps / "bad_grey.bmp"));
}

TEST(ImgGreyCommand, APictureWithAlphaGivesA24BitCopyOfItsColoursGrey) {
    const fs::path dir = fresh_dir("paintwork", "img_grey_alpha");
    // Alpha from 0 to 255 over colours that do not follow it: the grey is the colours' alone.
    HostRun made = python(dir, "from PIL import Image\n"
                               "im = Image.new('RGBA', (7, 5))\n"
                               "im.putdata([((x * 41) % 256, (y * 67) % 256, ((x + y) * 29) % 256, (x * 5 + y) * 255 // 34) for y in range(5) for x in range(7)])\n"
                               "im.save('leaf.png')\n"
                               "im.save('leaf.tga')\n");
    ASSERT_EQ(made.status, 0) << made.out;
    for (const char* name : {"leaf.png", "leaf.tga"}) {
        SCOPED_TRACE(name);
        HostRun r = cadhost(dir, "--load paintwork", "TImgGrey\n" + (dir / name).string() + "\n");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("无法读取"), std::string::npos) << r.out;
        // Pillow reads the copy as 24 bits a pixel (raw mode BGR, rows of 7 x 3 bytes padded to 24),
        // each pixel the rounded mean of the source's red, green and blue.
        HostRun check = python(dir, std::string("from PIL import Image\n"
                                                "import os\n"
                                                "src = Image.open('") + name + "').convert('RGBA')\n"
                                    "grey = Image.open('leaf_grey.bmp')\n"
                                    "print(grey.format, grey.size, grey.tile[0][3][0], os.path.getsize('leaf_grey.bmp'))\n"
                                    "want = [((r + g + b + 1) // 3,) * 3 for r, g, b, a in src.getdata()]\n"
                                    "print(list(grey.convert('RGB').getdata()) == want)\n");
        EXPECT_EQ(check.out, "BMP (7, 5) BGR " + std::to_string(54 + 24 * 5) + "\nTrue\n") << check.out;
        fs::remove(dir / "leaf_grey.bmp");
    }
}

TEST(ImgGreyCommand, APictureItCannotReadIsReportedByNameAndNothingIsWritten) {
    const fs::path dir = fresh_dir("paintwork", "img_grey_unreadable");
    // CMYK of 16 bits a sample, which libtiff does not turn into colours, is written field by field
    // (Pillow writes CMYK of 8 bits only, which is read) and checked by Pillow; Pillow writes the
    // 32-bit float picture and the files then cut or overwritten.
    HostRun made = python(dir, "from PIL import Image\n"
                               "import struct\n"
                               "def field(tag, kind, count, value):  # a single short lies in the first half of the value\n"
                               "    value = struct.pack('<HH', value, 0) if kind == 3 and count == 1 else struct.pack('<I', value)\n"
                               "    return struct.pack('<HHI', tag, kind, count) + value\n"
                               "w, h = 6, 4\n"
                               "pixels = bytes(i % 256 for i in range(w * h * 8))\n"
                               "fields = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 4, 134), (259, 3, 1, 1), (262, 3, 1, 5),\n"
                               "          (273, 4, 1, 142), (277, 3, 1, 4), (278, 3, 1, h), (279, 4, 1, len(pixels)), (284, 3, 1, 1)]\n"
                               "ifd = struct.pack('<H', len(fields)) + b''.join(field(*f) for f in fields) + struct.pack('<I', 0)\n"
                               "open('cmyk.tif', 'wb').write(b'II*\\0' + struct.pack('<I', 8) + ifd + struct.pack('<4H', 16, 16, 16, 16) + pixels)\n"
                               "tags = Image.open('cmyk.tif').tag_v2\n"
                               "assert tags[262] == 5 and tags[258] == (16, 16, 16, 16) and tags[273] == (142,)\n"
                               "Image.new('F', (6, 4), 0.5).save('float.tif')\n"
                               "Image.new('RGB', (60, 40), (1, 2, 3)).save('whole.png')\n"
                               "data = open('whole.png', 'rb').read()\n"
                               "open('cut.png', 'wb').write(data[:len(data) // 2])\n"
                               "Image.new('RGB', (60, 40), (1, 2, 3)).save('whole.tif', compression='tiff_lzw')\n"
                               "data = open('whole.tif', 'rb').read()\n"
                               "open('damaged.tif', 'wb').write(data[:8] + bytes(len(data) - 8))\n");
    ASSERT_EQ(made.status, 0) << made.out;
    const struct {
        const char* file;
        const char* why;  // in the reason given after the name
    } cases[] = {
        {"cmyk.tif", "TIFF: Sorry, can not handle image"},
        {"float.tif", "TIFF: Sorry, can not handle image"},
        {"cut.png", "PNG"},
        {"damaged.tif", "TIFF"},
        {"坏图 no picture.jpg", "JPEG"},
    };
    write_file(dir / "坏图 no picture.jpg", "no picture");
    std::string script;
    for (const auto& c : cases) script += "TImgGrey\n" + (dir / c.file).string() + "\n";
    HostRun r = cadhost(dir, "--load paintwork", script);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string said = "\n无法读取图像文件: " + (dir / c.file).string() + " (";
        const std::size_t at = r.out.find(said);
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::size_t end = r.out.find('\n', at + 1);
        EXPECT_NE(r.out.substr(at, end - at).find(c.why, said.size()), std::string::npos) << r.out.substr(at, end - at);
    }
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().filename().string().find("_grey"), std::string::npos) << entry.path();
}

}  // namespace
