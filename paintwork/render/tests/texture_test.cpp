// Texture images against closed forms and peers: sizes and strides, power-of-two fitting, the BMP,
// RAW and TGA files, the imaging kit's formats as Pillow, ImageMagick and opj_compress write them,
// and hostile files that must leave the texture empty.
#include "paintwork/render/texture.h"

#include "paintwork/render/image_glue.h"
#include "paintwork/render/img_grey.h"
#include "paintwork/render/tga_image.h"
#include "platform/media/file_ops.h"
#include "platform/win/global_memory.h"
#include "render_test_support.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

using namespace render_test;

/// Pixel (x, y from the top) of a texture: blue, green, red[, alpha].
std::vector<int> pixel(const CTexture& t, unsigned x, unsigned y) {
    // GetDepth is in bits: 24 gives 3 bytes a pixel, 32 gives 4.
    const unsigned bytes = t.GetDepth() / 8;
    // Rows are stored bottom-up, so top-based y maps to stored row height - 1 - y; in a 3-row
    // texture y = 0 is stored row 2, starting at 2 * stride.
    const unsigned char* p = t.GetData() + static_cast<std::size_t>(t.GetHeight() - 1 - y) * t.GetStride() + x * bytes;
    return std::vector<int>(p, p + bytes);
}

/// Fills a texture with a pattern of unrelated neighbours: byte c of (x, y).
unsigned char pattern(unsigned x, unsigned y, unsigned c) { return static_cast<unsigned char>((x * 37 + y * 11 + c * 71) % 256); }

// Writes through the same bottom-up addressing as pixel, so pixel(t, x, y)[c] reads pattern(x, y,
// c); the padding bytes at the end of each row are left as they were.
void fill(CTexture& t) {
    for (unsigned y = 0; y < t.GetHeight(); ++y)
        for (unsigned x = 0; x < t.GetWidth(); ++x)
            for (unsigned c = 0; c < t.GetDepth() / 8; ++c)
                t.GetData()[static_cast<std::size_t>(t.GetHeight() - 1 - y) * t.GetStride() + x * (t.GetDepth() / 8) + c] = pattern(x, y, c);
}

// Each side goes to its nearer power of two, capped at 2^10 here: 640 is 128 above 512 and 384
// below 1024, so 512; 768 and 384 sit halfway and go up to 1024 and 512; 3 and 5 both give 4; 3000
// is held to 1024 by the cap.
TEST(Texture, FitToPowerOfTwoChoosesTheNearerPowerWithTiesGoingUp) {
    const struct { unsigned w, h, want_w, want_h; } cases[] = {
        {1, 1, 1, 1}, {640, 480, 512, 512}, {3000, 100, 1024, 128}, {768, 384, 1024, 512}, {256, 64, 256, 64},
        {3, 5, 4, 4}, {1025, 1024, 1024, 1024}, {2, 1000, 2, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        CTexture t;
        ASSERT_EQ(t.Alloc(c.w, c.h, 24), 1);
        EXPECT_EQ(t.FitToPowerOfTwo(10), 1);
        EXPECT_EQ(t.GetWidth(), c.want_w);
        EXPECT_EQ(t.GetHeight(), c.want_h);
        // Rows are padded to a multiple of 4 bytes: 1 pixel at 24 bits is 3 bytes, so stride 4;
        // 512 pixels give 1536.
        EXPECT_EQ(t.GetStride(), static_cast<int>((c.want_w * 3 + 3) / 4 * 4));
        // The header's image size follows the new size: 512 x 512 gives 1536 * 512 = 786432 bytes.
        EXPECT_EQ(t.GetBitmapHeader().biSizeImage, static_cast<DWORD>(t.GetStride()) * c.want_h);
    }
    CTexture empty;
    // A texture with no pixels has nothing to fit and reports 0.
    EXPECT_EQ(empty.FitToPowerOfTwo(10), 0);
}

TEST(Texture, ResamplingIsBilinearSoALinearRampStaysLinear) {
    // Byte value 2x + 2y + c (below 256 everywhere): bilinear mixing reproduces a plane exactly at every sample point that
    // has both neighbours (the last source row and column are clamped).
    CTexture t;
    // 60 x 40 becomes 64 x 32: 60 is 4 below 64, and 40 is 8 above 32 but 24 below 64.
    ASSERT_EQ(t.Alloc(60, 40, 32), 1);
    for (unsigned y = 0; y < 40; ++y)
        for (unsigned x = 0; x < 60; ++x)
            for (unsigned c = 0; c < 4; ++c) t.GetData()[y * t.GetStride() + x * 4 + c] = static_cast<unsigned char>(2 * x + 2 * y + c);
    ASSERT_EQ(t.FitToPowerOfTwo(10), 1);
    ASSERT_EQ(t.GetWidth(), 64u);
    ASSERT_EQ(t.GetHeight(), 32u);
    for (unsigned i = 0; i < 32; ++i)
        for (unsigned j = 0; j < 64; ++j) {
            // Target pixel (j, i) samples the source at (60/64 * j, 40/32 * i); j = 63 gives
            // 59.0625, past the last full column, and is skipped, while i = 31 gives 38.75 and is
            // checked.
            const double sx = 60.0 / 64 * j, sy = 40.0 / 32 * i;
            if (sx > 59 || sy > 39) continue;
            for (unsigned c = 0; c < 4; ++c)
                ASSERT_NEAR(t.GetData()[i * t.GetStride() + j * 4 + c], 2 * sx + 2 * sy + c, 0.5 + 1e-9) << j << "," << i;
        }
}

TEST(Texture, StrideRawFileAndBmpPeer) {
    const fs::path dir = fresh_dir();
    CTexture t;
    ASSERT_EQ(t.Alloc(3, 3, 24), 1);
    // 3 pixels of 3 bytes is 9 bytes, padded to 12.
    EXPECT_EQ(t.GetStride(), 12);
    fill(t);
    // The RAW file holds the first 27 bytes of the 36-byte buffer, and an older, longer file is
    // replaced whole.
    const fs::path raw = dir / "t.raw";
    write_bytes(raw, std::vector<unsigned char>(100, 0xEE));
    ASSERT_EQ(t.SaveFile(raw.c_str()), 1);
    const auto bytes = read_bytes(raw);
    ASSERT_EQ(bytes.size(), 27u);
    EXPECT_EQ(std::memcmp(bytes.data(), t.GetData(), 27), 0);
    CTexture back;
    // A RAW file has no header, so width, height and depth are passed in.
    ASSERT_EQ(back.LoadFile(raw.c_str(), 3, 3, 24), 1);
    EXPECT_EQ(std::memcmp(back.GetData(), t.GetData(), 27), 0);
    // The loaded texture keeps the name of the file it came from.
    EXPECT_STREQ(back.GetFileName(), raw.c_str());
    // Every BMP we write opens in Pillow with our pixels (24 bits with row padding, and 32 bits).
    for (unsigned depth : {24u, 32u}) {
        CTexture s;
        ASSERT_EQ(s.Alloc(5, 3, depth), 1);
        fill(s);
        const fs::path bmp = dir / ("t" + std::to_string(depth) + ".BMP");
        ASSERT_EQ(s.SaveFile(bmp.c_str()), 1);
        // getdata lists the top row first, each pixel as red, green, blue; texture bytes are blue,
        // green, red, so pattern byte 2 is red.
        auto r = python("from PIL import Image\nim=Image.open('" + bmp.string() + "').convert('RGB')\nprint(im.size, list(im.getdata()))\n");
        std::string want = "(5, 3) [";
        for (unsigned y = 0; y < 3; ++y)
            for (unsigned x = 0; x < 5; ++x)
                want += (x || y ? ", (" : "(") + std::to_string(pattern(x, y, 2)) + ", " + std::to_string(pattern(x, y, 1)) + ", " +
                        std::to_string(pattern(x, y, 0)) + ")";
        EXPECT_EQ(r.output, want + "]\n") << depth;
        CTexture again;
        ASSERT_EQ(again.LoadFile(bmp.c_str()), depth == 24 ? 1 : 0);  // the BMP reader takes 24 bits only
    }
}

TEST(Texture, MakeGreyRoundsTheAverageAndKeepsAlpha) {
    // Grey is the rounded mean of blue, green and red: 10 + 20 + 31 = 61, and 61 / 3 = 20.33 gives
    // 20; 0 + 0 + 1 gives 0.33 and so 0; 0 + 1 + 1 gives 0.67 and so 1.
    const struct { int b, g, r, want; } cases[] = {{30, 30, 30, 30}, {10, 20, 31, 20}, {255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 1, 1}};
    CTexture t;
    ASSERT_EQ(t.Alloc(static_cast<unsigned>(std::size(cases)), 1, 32), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // With a single row, stored row 0 is also y = 0, so pixel i sits at byte i * 4.
        unsigned char* p = t.GetData() + i * 4;
        p[0] = static_cast<unsigned char>(cases[i].b), p[1] = static_cast<unsigned char>(cases[i].g), p[2] = static_cast<unsigned char>(cases[i].r), p[3] = 77;
    }
    ASSERT_EQ(t.MakeGrey(), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(pixel(t, static_cast<unsigned>(i), 0), (std::vector<int>{cases[i].want, cases[i].want, cases[i].want, 77})) << i;
    CTexture empty;
    EXPECT_EQ(empty.MakeGrey(), 0);
    // SwapRB also reports 0 on an empty texture.
    EXPECT_EQ(empty.SwapRB(), 0);
}

TEST(Texture, MessagesOfTheReadersAndWriters) {
    const fs::path dir = fresh_dir();
    // Pillow's 'L' mode writes an 8-bit grey BMP, which the reader refuses.
    auto r = python("from PIL import Image\nImage.new('L',(4,4),9).save('" + (dir / "grey8.bmp").string() + "')\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // 4 bytes, shorter than the 14-byte BMP file header.
    write_bytes(dir / "short.bmp", {'B', 'M', 0, 0});
    write_bytes(dir / "notbmp.bmp", std::vector<unsigned char>(60, 'x'));
    // A complete 14-byte file header with pixel offset 54, followed by only 3 bytes of the 40-byte
    // info header.
    write_bytes(dir / "cut.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0});
    // 10 bytes, where a 2 x 2 image at 24 bits needs 12.
    write_bytes(dir / "short.raw", std::vector<unsigned char>(10, 1));
    const struct { const char* name; std::string file; int w, h, d; const char* message; } cases[] = {
        {"8 bits", (dir / "grey8.bmp").string(), -1, -1, -1, "Texture file must have 24 bits depth"},
        {"missing", (dir / "none.bmp").string(), -1, -1, -1, "Unable to open file for reading"},
        {"short file header", (dir / "short.bmp").string(), -1, -1, -1, "Error during reading file header"},
        {"no BM", (dir / "notbmp.bmp").string(), -1, -1, -1, "Invalid BMP file"},
        {"short image header", (dir / "cut.bmp").string(), -1, -1, -1, "Error during reading image header"},
        {"raw missing", (dir / "none.raw").string(), 2, 2, 24, "Unable to open file for reading"},
        {"raw short", (dir / "short.raw").string(), 2, 2, 24, "Error during reading image"},
        {"raw without size", (dir / "short.raw").string(), -1, -1, -1, nullptr},
    };
    // A size of -1 means none is given; the RAW file read without a size fails and shows no
    // message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Messages messages;
        CTexture t;
        // Every failure leaves no pixels and zero sizes, yet the file name is still recorded.
        EXPECT_EQ(t.LoadFile(c.file.c_str(), c.w, c.h, c.d), 0);
        EXPECT_EQ(t.GetData(), nullptr);
        EXPECT_EQ(t.GetWidth() | t.GetHeight() | t.GetDepth(), 0u);
        EXPECT_STREQ(t.GetFileName(), c.file.c_str());
        if (c.message) EXPECT_NE(messages.text().find(c.message), std::string::npos) << messages.text();
        else EXPECT_EQ(messages.text(), "");
    }
    {
        Messages messages;
        CTexture t;
        ASSERT_EQ(t.Alloc(2, 2, 24), 1);
        // An extension the writer does not take fails, and the message names the method and the
        // file.
        EXPECT_EQ(t.SaveFile("a.png"), 0);
        EXPECT_NE(messages.text().find("CTexture::SaveFile : invalid file redirection : a.png\n"), std::string::npos) << messages.text();
        EXPECT_EQ(t.SaveFile((dir / "new.raw").c_str()), 0);  // RAW files are rewritten, never created
        EXPECT_NE(messages.text().find("Unable to open file for writing"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "new.raw"));
        // A BMP in a folder that does not exist fails too.
        EXPECT_EQ(t.SaveFile((dir / "no-folder" / "x.bmp").c_str()), 0);
        CTexture empty;
        write_bytes(dir / "e.raw", {1});
        // Saving a texture with no pixels over an existing RAW file fails with the invalid-image
        // message.
        EXPECT_EQ(empty.SaveFile((dir / "e.raw").c_str()), 0);
        EXPECT_NE(messages.text().find("CTexture::SaveFileRAW : invalid image"), std::string::npos);
    }
}

/// A TGA file: header, then `body`.
std::vector<unsigned char> tga(unsigned type, unsigned w, unsigned h, unsigned bits, unsigned descriptor, std::vector<unsigned char> body) {
    // 18-byte header: byte 2 is the image type (2 plain, 10 run-length, 3 grey), bytes 12 to 15
    // hold width and height little-endian, 16 the bits per pixel and 17 the descriptor (0x20 for
    // top-down rows); the id and colour-map fields stay zero.
    std::vector<unsigned char> b = {0, 0, static_cast<unsigned char>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                                    static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8),
                                    static_cast<unsigned char>(bits), static_cast<unsigned char>(descriptor)};
    for (unsigned char v : body) b.push_back(v);
    return b;
}

TEST(Texture, TgaRunLengthGreyAndTopDownFiles) {
    const fs::path dir = fresh_dir();
    // 3 x 2, run-length: a run of 4 blue-green-red pixels, then a literal packet of one, then a run
    // of one: the last packet holds a single pixel.
    write_bytes(dir / "rle.tga", tga(10, 3, 2, 24, 0, {0x83, 1, 2, 3, 0x00, 4, 5, 6, 0x80, 7, 8, 9}));
    // The same picture stored top-down, plain.
    write_bytes(dir / "top.tga", tga(2, 3, 2, 24, 0x20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    // In rle.tga, 0x83 has the run bit set and a count of 3 + 1 = 4, 0x00 is a literal packet of 0
    // + 1 pixel, and 0x80 is a run of 0 + 1: 4 + 1 + 1 = 6 pixels, exactly 3 x 2.
    for (const char* name : {"rle.tga", "top.tga"}) {
        SCOPED_TRACE(name);
        CTexture t;
        ASSERT_EQ(t.LoadFile((dir / name).c_str()), 1);
        ASSERT_EQ(t.GetWidth(), 3u);
        ASSERT_EQ(t.GetHeight(), 2u);
        // File rows bottom-up: row 0 (bottom) = p p p, row 1 (top) = p (4,5,6) (7,8,9).
        EXPECT_EQ(pixel(t, 0, 1), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(pixel(t, 2, 1), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(pixel(t, 0, 0), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(pixel(t, 1, 0), (std::vector<int>{4, 5, 6}));
        EXPECT_EQ(pixel(t, 2, 0), (std::vector<int>{7, 8, 9}));
    }
    // A grey TGA is read by our reader and then refused: no conversion is tried.
    write_bytes(dir / "grey.tga", tga(3, 2, 2, 8, 0, {1, 2, 3, 4}));
    // CTgaImage on its own accepts the 8-bit grey file and reports TGA_GREY, but
    // CTexture::LoadFile still returns 0 and keeps no pixels.
    CTgaImage grey;
    ASSERT_TRUE(grey.Load((dir / "grey.tga").c_str()));
    EXPECT_EQ(grey.GetFormat(), CTgaImage::TGA_GREY);
    CTexture t;
    EXPECT_EQ(t.LoadFile((dir / "grey.tga").c_str()), 0);
    EXPECT_EQ(t.GetData(), nullptr);
}

/// The fixtures of the imaging kit's peer script (Pillow, ImageMagick, opj_compress).
const fs::path& kit_fixtures() {
    // Built once per process, on first call; the folder name carries the process id so concurrent
    // runs do not share it, and any earlier contents are removed first.
    static const fs::path dir = [] {
        fs::path d = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "paintwork_render" / ("fixtures-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        // The script writes each image next to a .expect file; a failed script is recorded with
        // EXPECT and does not stop the build of the folder.
        auto r = platform::run_command("/usr/bin/python3 " + std::string(SUITE_SOURCE_DIR) + "/platform/media/tests/data/make_images.py '" +
                                       d.string() + "' 2>&1");
        EXPECT_EQ(r.status, 0) << r.output;
        // The kit's types by extension: PNM files under ".pnm".
        fs::copy_file(d / "rgb.ppm", d / "rgb.pnm");
        fs::copy_file(d / "rgb.ppm.expect", d / "rgb.pnm.expect");
        fs::copy_file(d / "rgb.j2k", d / "rgb.jpc");
        fs::copy_file(d / "rgb.j2k.expect", d / "rgb.jpc.expect");
        return d;
    }();
    return dir;
}

TEST(Texture, PeerFilesLoadWithTheirSizesAndPixels) {
    const struct { const char* name; int depth; int tolerance; } cases[] = {
        {"rgb24.bmp", 24, 0}, {"plain24.tga", 24, 0}, {"rle24.tga", 24, 0}, {"plain32.tga", 32, 0}, {"rle32.tga", 32, 0},
        {"rgb.png", 24, 0},   {"rgba.png", 32, 0},    {"grey.png", 24, 0},  {"rgb.tif", 24, 0},     {"rgb_lzw.tif", 24, 0},
        {"rgb.pcx", 24, 0},   {"grey.pcx", 24, 0},    {"rgb.pnm", 24, 0},   {"rgb.mng", 24, 0},     {"rgb.jp2", 24, 0},
        {"rgb.jpc", 24, 0},   {"photo.jpg", 24, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The .expect layout is a 4-byte width and a 4-byte height in host byte order, one byte of
        // channel count, then the pixels top row first, each as red, green, blue[, alpha].
        const auto e = read_bytes(kit_fixtures() / (std::string(c.name) + ".expect"));
        ASSERT_GE(e.size(), 9u);
        unsigned w = 0, h = 0;
        std::memcpy(&w, e.data(), 4);
        std::memcpy(&h, e.data() + 4, 4);
        const unsigned channels = e[8];
        CTexture t;
        // Extensions count without regard to case.
        std::string upper = (kit_fixtures() / c.name).string();
        // Upper-cases the last four characters, the dot and a three-letter extension: rgb.png is
        // loaded as rgb.PNG.
        for (std::size_t i = upper.size() - 4; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
        fs::copy_file(kit_fixtures() / c.name, upper, fs::copy_options::overwrite_existing);
        ASSERT_NE(t.LoadFile(upper.c_str()), 0);
        ASSERT_EQ(t.GetWidth(), w);
        ASSERT_EQ(t.GetHeight(), h);
        ASSERT_EQ(t.GetDepth(), static_cast<unsigned>(c.depth));
        EXPECT_TRUE(t.IsValid());
        int worst = 0;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const auto got = pixel(t, x, y);
                const unsigned char* want = e.data() + 9 + (static_cast<std::size_t>(y) * w + x) * channels;
                // got is blue, green, red[, alpha] while want is red, green, blue, hence got[2 -
                // ch] is compared with want[ch].
                for (unsigned ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(got[2 - ch] - want[ch]));
                // Alpha counts only when the file holds it and the texture kept 32 bits.
                if (channels == 4 && c.depth == 32) worst = std::max(worst, std::abs(got[3] - want[3]));
            }
        // Only the JPEG photo gets a tolerance, 3 per channel; every lossless format must match
        // exactly.
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(Texture, GifAndColourMappedTgaGoThroughATemporaryJpegThatIsDeleted) {
    const fs::path dir = fresh_dir();
    const fs::path temp = dir / "tmp";
    fs::create_directories(temp);
    // Flat 16 x 16 blocks, which survive JPEG at quality 100 nearly unchanged.
    auto r = python("from PIL import Image\nim=Image.new('RGB',(32,16),(200,30,40))\nim.paste((20,180,90),(16,0,32,16))\n"
                    "im.convert('P', palette=Image.ADAPTIVE, colors=4).save('" + (dir / "blocks.gif").string() + "')\n"
                    "im.convert('P', palette=Image.ADAPTIVE, colors=4).save('" + (dir / "mapped.tga").string() + "')\n");
    ASSERT_EQ(r.status, 0) << r.output;
    write_bytes(dir / "broken.gif", {'G', 'I', 'F', '8', '9', 'a', 1});
    // TMPDIR points at an empty folder so that any temporary file a load leaves behind shows up;
    // the old value is restored after the loop.
    const char* old_tmpdir = std::getenv("TMPDIR");
    const std::string saved = old_tmpdir ? old_tmpdir : "";
    setenv("TMPDIR", temp.c_str(), 1);
    for (const char* name : {"blocks.gif", "mapped.tga", "broken.gif"}) {
        SCOPED_TRACE(name);
        CTexture t;
        const int ok = t.LoadFile((dir / name).c_str());
        // The folder must be empty after each load, whether it failed or not.
        EXPECT_TRUE(fs::is_empty(temp));
        if (std::string(name) == "broken.gif") {
            // A GIF cut short just after its signature fails and leaves no pixels.
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(t.GetData(), nullptr);
            continue;
        }
        ASSERT_EQ(ok, 1);
        ASSERT_EQ(t.GetWidth(), 32u);
        ASSERT_EQ(t.GetHeight(), 16u);
        for (int k = 0; k < 3; ++k) {
            // (200, 30, 40) as red, green, blue reads back as blue 40, green 30, red 200; (8, 8)
            // and (24, 8) are the centres of the left and right 16 x 16 blocks.
            EXPECT_NEAR(pixel(t, 8, 8)[static_cast<std::size_t>(k)], (std::vector<int>{40, 30, 200})[static_cast<std::size_t>(k)], 6);
            EXPECT_NEAR(pixel(t, 24, 8)[static_cast<std::size_t>(k)], (std::vector<int>{90, 180, 20})[static_cast<std::size_t>(k)], 6);
        }
    }
    if (old_tmpdir) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}

// Writes v little-endian into bytes at to at + 3.
void le32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

/// A 24-bit BMP of `w` x `h` with an info header of `info` bytes, the pixel offset `offset` and
/// `pixels` bytes of rows holding the pattern.
std::vector<unsigned char> bmp(std::uint32_t w, std::int32_t h, std::uint32_t info, std::uint32_t offset, std::size_t pixels, std::uint32_t image_size = 0) {
    std::vector<unsigned char> b(offset + pixels, 0);
    b[0] = 'B', b[1] = 'M';
    // File size at 2, pixel offset at 10, info-header size at 14, width at 18, height at 22,
    // planes at 26, bit count at 28 and image size at 34, all little-endian as in the BMP format.
    le32(b, 2, static_cast<std::uint32_t>(b.size()));
    le32(b, 10, offset);
    le32(b, 14, info);
    le32(b, 18, w);
    le32(b, 22, static_cast<std::uint32_t>(h));
    b[26] = 1, b[28] = 24;
    le32(b, 34, image_size);
    // Pixel bytes run 1, 8, 15, 22 and on, since byte i is i * 7 + 1 wrapped to a byte, so the
    // first stored pixel is 1, 8, 15.
    for (std::size_t i = 0; i < pixels; ++i) b[offset + i] = static_cast<unsigned char>(i * 7 + 1);
    return b;
}

TEST(Texture, BmpRowsComeFromThePixelOffsetAndSizesAreCheckedAgainstTheFile) {
    const fs::path dir = fresh_dir();
    // Version 5 header (124 bytes): the rows start at 138, not at 54.
    write_bytes(dir / "v5.bmp", bmp(2, 2, 124, 138, 16));
    CTexture t;
    ASSERT_EQ(t.LoadFile((dir / "v5.bmp").c_str()), 1);
    EXPECT_EQ(pixel(t, 0, 1), (std::vector<int>{1, 8, 15}));  // first stored row is the bottom one
    // The header kept is the 40-byte form, whatever size the file's header had.
    EXPECT_EQ(t.GetBitmapHeader().biSize, 40u);
    EXPECT_EQ(t.GetBitmapHeader().biSizeImage, 16u);
    // Top-down rows (negative height) come out bottom-up.
    write_bytes(dir / "top.bmp", bmp(2, -2, 40, 54, 16));
    ASSERT_EQ(t.LoadFile((dir / "top.bmp").c_str()), 1);
    // With height -2 the first stored row is the top one, so 1, 8, 15 is now the top-left pixel.
    EXPECT_EQ(pixel(t, 0, 0), (std::vector<int>{1, 8, 15}));
    EXPECT_EQ(t.GetHeight(), 2u);
    // The header's image size neither shortens the buffer nor makes it larger than the rows.
    for (std::uint32_t stated : {4u, 0x7FFFFFF0u}) {
        write_bytes(dir / "stated.bmp", bmp(2, 2, 40, 54, 16, stated));
        ASSERT_EQ(t.LoadFile((dir / "stated.bmp").c_str()), 1);
        EXPECT_EQ(t.GetBitmapHeader().biSizeImage, 16u);
    }
    // 65535 x 65535 at 24 bits needs 196608-byte rows, about 12.9 GB, from a 64-byte file; 20 x 20
    // needs 20 rows of 60 bytes, 1200, with 100 present; offset 5000 lies past the file; offset 20
    // lies inside the 54 header bytes; the stated header size is near 4 GiB.
    const struct { const char* name; std::vector<unsigned char> bytes; } hostile[] = {
        {"65535 x 65535", bmp(65535, 65535, 40, 54, 64)},
        {"rows past the end", bmp(20, 20, 40, 54, 100)},
        {"offset past the end", bmp(2, 2, 40, 5000, 0)},
        {"offset inside the headers", bmp(2, 2, 40, 20, 40)},
        {"header size past the end", bmp(2, 2, 0xFFFFFF00, 54, 16)},
    };
    for (const auto& c : hostile) {
        SCOPED_TRACE(c.name);
        write_bytes(dir / "hostile.bmp", c.bytes);
        // Collects whatever the loader shows; its text is not checked here.
        Messages messages;
        CTexture h;
        EXPECT_EQ(h.LoadFile((dir / "hostile.bmp").c_str()), 0);
        EXPECT_EQ(h.GetData(), nullptr);
        EXPECT_EQ(h.GetWidth() | h.GetHeight(), 0u);
    }
}

TEST(Texture, HostileTgaAndKitFilesLeaveTheTextureEmpty) {
    const fs::path dir = fresh_dir();
    // cut.tga stops inside the header; rle_past has a run of 4 and then a literal of 0x7F + 1 =
    // 128 pixels with only 2 bytes left; rle_huge asks for a run of 128 in a 65535 x 65535 image;
    // alpha_past needs 64 bytes for 4 x 4 at 32 bits and has 3; huge.png declares 65535 x 65535 in
    // an IHDR that is cut short.
    const struct { const char* name; std::vector<unsigned char> bytes; } cases[] = {
        {"cut.tga", std::vector<unsigned char>{0, 0, 2, 0, 0}},
        {"huge.tga", tga(2, 65535, 65535, 24, 0, std::vector<unsigned char>(300, 1))},
        {"rle_past.tga", tga(10, 8, 8, 24, 0, {0x83, 1, 2, 3, 0x7F, 1, 2})},
        {"rle_huge.tga", tga(10, 65535, 65535, 32, 0, {0xFF, 1, 2, 3, 4})},
        {"alpha_past.tga", tga(2, 4, 4, 32, 3, {1, 2, 3})},
        {"unknown.tga", tga(7, 1, 1, 24, 0, {1, 2, 3})},
        {"huge.png", std::vector<unsigned char>{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 8, 2, 0, 0, 0}},
        {"cut.jpg", std::vector<unsigned char>{0xFF, 0xD8, 0xFF}},
        {"text.pcx", std::vector<unsigned char>(200, 'a')},
        {"empty.tif", {}},
        {"x.unknown", std::vector<unsigned char>(20, 0)},
        {"x.ico", std::vector<unsigned char>(20, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir / c.name, c.bytes);
        CTexture t;
        EXPECT_EQ(t.LoadFile((dir / c.name).c_str()), 0);
        EXPECT_EQ(t.GetData(), nullptr);
        EXPECT_EQ(t.GetWidth() | t.GetHeight() | t.GetDepth(), 0u);
    }
}

TEST(Texture, DibHandlesAreCheckedAgainstTheirBlock) {
    BITMAPINFOHEADER header;
    std::unique_ptr<unsigned char[]> bits;
    // A null handle gives 0.
    EXPECT_EQ(DibHandleToBits(nullptr, header, bits), 0u);
    // Makes a zeroed movable block with only the 40-byte header written; bytes is the size of the
    // whole block, header included.
    auto block = [](std::int32_t w, std::int32_t h, int bit_count, std::uint32_t image_size, std::size_t bytes) {
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        auto* p = static_cast<unsigned char*>(GlobalLock(g));
        BITMAPINFOHEADER info{};
        info.biSize = 40, info.biWidth = w, info.biHeight = h, info.biPlanes = 1, info.biBitCount = static_cast<WORD>(bit_count), info.biSizeImage = image_size;
        std::memcpy(p, &info, 40);
        GlobalUnlock(g);
        return g;
    };
    // The result is the byte count of the rows: 3 x 2 at 24 bits is two 12-byte rows, 24; 4 x 1 at
    // 8 bits is 4, and its block must also hold a table of 256 four-byte colours, 1024 bytes.
    struct { const char* name; HGLOBAL handle; unsigned long want; } cases[] = {
        {"complete 3 x 2 at 24 bits", block(3, 2, 24, 0, 40 + 24), 24},
        {"block shorter than its rows", block(3, 2, 24, 0, 40 + 23), 0},
        {"stated size below the rows", block(3, 2, 24, 12, 40 + 24), 0},
        {"8 bits with its colour table", block(4, 1, 8, 0, 40 + 1024 + 4), 4},
        {"8 bits without room for the table", block(4, 1, 8, 0, 40 + 4), 0},
        {"65535 x 65535", block(65535, 65535, 32, 0, 64), 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DibHandleToBits(c.handle, header, bits), c.want);
        // Each block is freed after its check.
        GlobalFree(c.handle);
    }
}

TEST(Texture, ASaveReplacesTheOldFileOnlyWhenComplete) {
    const fs::path dir = fresh_dir();
    const fs::path target = dir / "t.bmp";
    write_bytes(target, {'o', 'l', 'd'});
    CTexture t;
    ASSERT_EQ(t.Alloc(4, 4, 24), 1);
    fill(t);
    // Fail each step of the save in turn until it completes; the old file stays until then.
    struct Failing : platform::media::FileOps {
        int fail_at = 0, calls = 0;
        Result<void> step() { return ++calls == fail_at ? Result<void>(platform::fail("injected")) : Result<void>(); }
        Result<int> create_temp(std::string& p) override { if (auto s = step(); !s) return platform::fail("injected"); return FileOps::create_temp(p); }
        Result<void> write(int fd, std::span<const unsigned char> b, const std::string& p) override { if (auto s = step(); !s) return s; return FileOps::write(fd, b, p); }
        Result<void> sync(int fd, const std::string& p) override { if (auto s = step(); !s) return s; return FileOps::sync(fd, p); }
        // A failing close still closes the descriptor through FileOps before reporting the
        // failure.
        Result<void> close(int fd, const std::string& p) override { if (auto s = step(); !s) { (void)FileOps::close(fd, p); return s; } return FileOps::close(fd, p); }
        Result<void> rename(const std::string& a, const std::string& b, bool r) override { if (auto s = step(); !s) return s; return FileOps::rename(a, b, r); }
    };
    int fail_at = 1;
    // fail_at rises from 1 until a save makes fewer step calls than fail_at and so succeeds.
    for (;; ++fail_at) {
        Messages messages;
        Failing ops;
        ops.fail_at = fail_at;
        const int ok = t.SaveFile(target.c_str(), ops);
        if (ok) break;
        EXPECT_EQ(read_bytes(target), (std::vector<unsigned char>{'o', 'l', 'd'})) << "step " << fail_at;
        // Only the target is left in the folder, so no temporary file survives any failed step.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "step " << fail_at;
        // Only the first step, create_temp, brings the open message; any later step brings the
        // write message.
        EXPECT_NE(messages.text().find(fail_at == 1 ? "Unable to open file for writing" : "Error during writing image"), std::string::npos);
        // Stops the loop if the save never succeeds.
        ASSERT_LT(fail_at, 20);
    }
    // The save succeeded only after at least three of its steps had each been made to fail in
    // turn.
    EXPECT_GT(fail_at, 3);
    // 4 x 4 at 24 bits is a 54-byte header (14 + 40) and four rows of 12 bytes, 102 bytes in all.
    EXPECT_EQ(read_bytes(target).size(), 54u + 12u * 4u);
}

}  // namespace

namespace {

TEST(ImgGrey, TheCopyIsNamedAfterTheImageAndReplacesAnOlderOneOnlyWhenComplete) {
    const struct { const char* image; const char* copy; } names[] = {
        {"C:\\maps\\brick.jpg", "C:\\maps\\brick_grey.bmp"},
        {"/srv/maps/wood.png", "/srv/maps/wood_grey.bmp"},
        {"a.b.tga", "a.b_grey.bmp"},
        {"noext", "noext_grey.bmp"},
    };
    // The text after the last dot gives way to _grey.bmp, or _grey.bmp is appended when there is
    // no dot: a.b.tga keeps a.b.
    for (const auto& n : names) EXPECT_EQ(paintwork::render::grey_copy_name(n.image).str(), n.copy) << n.image;

    const render_test::fs::path dir = render_test::fresh_dir();
    // A 5 x 4 image of red 10, green 20, blue 31, whose grey is (10 + 20 + 31) / 3 = 20.33,
    // rounded to 20.
    auto r = render_test::python("from PIL import Image\nImage.new('RGB',(5,4),(10,20,31)).save('" + (dir / "brick.png").string() + "')\n");
    ASSERT_EQ(r.status, 0) << r.output;
    render_test::write_bytes(dir / "brick_grey.bmp", {'o', 'l', 'd'});
    // A save whose rename fails leaves the older copy as it was.
    struct NoRename : platform::media::FileOps {
        // Every rename fails.
        Result<void> rename(const std::string&, const std::string&, bool) override { return platform::fail("injected"); }
    } no_rename;
    {
        render_test::Messages messages;
        // write_grey_copy reports 0 when its rename fails.
        EXPECT_EQ(paintwork::render::write_grey_copy((dir / "brick.png").c_str(), no_rename), 0);
    }
    EXPECT_EQ(render_test::read_bytes(dir / "brick_grey.bmp"), (std::vector<unsigned char>{'o', 'l', 'd'}));
    ASSERT_EQ(paintwork::render::write_grey_copy((dir / "brick.png").c_str(), platform::media::system_file_ops()), 1);
    CTexture grey;
    ASSERT_EQ(grey.LoadFile((dir / "brick_grey.bmp").c_str()), 1);
    // The bottom-right pixel comes back as three bytes, so the copy is read at 24 bits.
    EXPECT_EQ(pixel(grey, 4, 3), (std::vector<int>{20, 20, 20}));
}

}  // namespace
