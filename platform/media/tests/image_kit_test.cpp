// The imaging kit against its peers: pictures written by Pillow, ImageMagick and opj_compress decode
// to the pixels Pillow reads from them; hostile files fail without reading outside the file.
#include "platform/media/image_kit.h"

#include "media_peers.h"
#include "platform/run_command.h"
#include "platform/win/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <unistd.h>

namespace {

using namespace platform::media;
using media_test::fs::path;

/// The fixtures of make_images.py, written once for the test program (a folder of its own, since
/// ctest runs the tests of one program side by side).
const path& fixtures() {
    // The lambda runs only on the first call, so a script failure is reported in whichever test
    // asks first; later calls reuse the folder.
    static const path dir = [] {
        path d = path(SUITE_BINARY_DIR) / "test-tmp" / "image_kit" / ("fixtures-" + std::to_string(::getpid()));
        media_test::fs::remove_all(d);
        media_test::fs::create_directories(d);
        // make_images.py writes each picture and, beside it, a .expect file with the pixels Pillow
        // reads, in the layout read_expected parses.
        auto r = platform::run_command("/usr/bin/python3 " + std::string(SUITE_TEST_DATA_DIR) + "/make_images.py " + media_test::q(d) + " 2>&1");
        EXPECT_EQ(r.status, 0) << r.output;
        return d;
    }();
    return dir;
}

struct Expected {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> rgb;  // top-down, red first
};

// The .expect layout is width and height as 4-byte integers copied in host byte order, one byte of
// channel count, then the pixels. A missing file or one under 9 bytes leaves width 0, which the
// callers' ASSERT_GT on width stops on.
Expected read_expected(const path& p) {
    auto bytes = media_test::read_bytes(p);
    Expected e;
    if (bytes.size() < 9) return e;
    std::memcpy(&e.width, bytes.data(), 4);
    std::memcpy(&e.height, bytes.data() + 4, 4);
    e.channels = bytes[8];
    e.rgb.assign(bytes.begin() + 9, bytes.end());
    return e;
}

/// Pixel (x, y counted from the top) of a packed DIB as blue, green, red, alpha (255 without).
std::array<int, 4> dib_pixel(const PackedDib& dib, int x, int y) {
    // 3 bytes per pixel for a 24-bit DIB, 4 for a 32-bit one.
    const int bytes = dib.bit_count / 8;
    const std::size_t stride = static_cast<std::size_t>(dib_row_bytes(dib.width, dib.bit_count));
    // A positive height means rows are stored bottom-up, so y = 0 of a 5-high picture is stored
    // row 4. A negative height keeps top-down order.
    const int row = dib.height > 0 ? dib.height - 1 - y : y;
    // Pixel data starts at bits_offset, and each row takes the padded width dib_row_bytes gives.
    const unsigned char* p = dib.bytes.data() + dib.bits_offset() + stride * static_cast<std::size_t>(row) + static_cast<std::size_t>(x) * bytes;
    // Channels come in stored order: blue, green, red, then alpha.
    return {p[0], p[1], p[2], bytes == 4 ? p[3] : 255};
}

TEST(ImageKit, TypeCodesFromExtensionsWithoutRegardToCase) {
    // Only the text after the last dot of the last path part counts, whatever its case.
    // "folder.jpg\\name" has no extension, while "dir.d/x.raw" gives 19. The table gives 0 for
    // .tga and .jpeg.
    const struct { const char* path; int type; } cases[] = {
        {"a", 0}, {"a.", 0}, {"folder.jpg\\name", 0}, {"a.tga", 0}, {"a.jpeg", 0},
        {"a.bmp", 1}, {"C:\\maps\\A.BMP", 1}, {"x.Gif", 2}, {"x.jpg", 3}, {"x.JPG", 3}, {"x.png", 4}, {"x.ico", 5},
        {"x.tif", 6}, {"x.PCX", 8}, {"x.wbmp", 9}, {"x.WMF", 10}, {"x.jp2", 11}, {"x.JPC", 12}, {"x.pgx", 13},
        {"x.pnm", 14}, {"x.Ras", 15}, {"x.mng", 17}, {"x.SKA", 18}, {"dir.d/x.raw", 19},
    };
    for (const auto& c : cases) EXPECT_EQ(image_type_from_extension(c.path), c.type) << c.path;
}

TEST(ImageKit, PeerFilesDecodeToThePixelsPillowReads) {
    // Tolerance is the largest channel difference allowed. The JPEG case gets 3 because decoders
    // may round differently.
    const struct { const char* name; int type; int tolerance; } cases[] = {
        {"rgb24.bmp", kImageBmp, 0}, {"rgb.png", kImagePng, 0}, {"rgba.png", kImagePng, 0}, {"grey.png", kImagePng, 0},
        {"palette.png", kImagePng, 0}, {"rgb.tif", kImageTif, 0}, {"rgb_lzw.tif", kImageTif, 0}, {"rgba.tif", kImageTif, 0},
        {"palette.gif", kImageGif, 0}, {"rgb.pcx", kImagePcx, 0}, {"grey.pcx", kImagePcx, 0}, {"rgb.ppm", kImagePnm, 0},
        {"grey.pgm", kImagePnm, 0}, {"plain24.tga", kImageTga, 0}, {"rle24.tga", kImageTga, 0}, {"plain32.tga", kImageTga, 0},
        {"rle32.tga", kImageTga, 0}, {"photo.jpg", kImageJpg, 3}, {"rgb.mng", kImageMng, 0}, {"rgb.jp2", kImageJp2, 0},
        {"rgb.j2k", kImageJpc, 0},
        // Read through libtiff's RGBA interface, which premultiplies the unassociated alpha: undoing
        // it is good to one step.
        {"rgba16.tif", kImageTif, 1}, {"rgba16_lzw.tif", kImageTif, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Expected e = read_expected(fixtures() / (std::string(c.name) + ".expect"));
        ASSERT_GT(e.width, 0);
        auto dib = load_image_file((fixtures() / c.name).string(), c.type);
        ASSERT_TRUE(dib) << dib.error().message;
        ASSERT_EQ(dib->width, e.width);
        ASSERT_EQ(dib->height, e.height);
        // Grey and palette pictures come out as 24-bit DIBs. Only pictures Pillow reads with four
        // channels come out as 32-bit.
        EXPECT_EQ(dib->bit_count, e.channels == 4 ? 32 : 24);
        ASSERT_EQ(dib->bytes.size(), 40 + static_cast<std::size_t>(dib_row_bytes(e.width, dib->bit_count)) * e.height);
        int worst = 0;
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x) {
                const auto got = dib_pixel(*dib, x, y);
                const unsigned char* want = e.rgb.data() + (static_cast<std::size_t>(y) * e.width + x) * e.channels;
                // got is blue, green, red while want is red first, hence the crossed indices.
                worst = std::max({worst, std::abs(got[2] - want[0]), std::abs(got[1] - want[1]), std::abs(got[0] - want[2])});
                // Alpha is compared only when Pillow's reading has four channels.
                if (e.channels == 4) worst = std::max(worst, std::abs(got[3] - want[3]));
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(ImageKit, RefusedTypesFailWithTheirName) {
    const std::vector<unsigned char> some(64, 0);
    // Every listed code, including the raw values 16, 20 and -1, must fail for any bytes and give
    // a non-empty message.
    for (int type : std::initializer_list<int>{kImageUnknown, kImageIco, kImageWbmp, kImageWmf, kImagePgx, kImageSka, kImageRaw, 16, 20, -1}) {
        auto dib = decode_image(some, type);
        ASSERT_FALSE(dib) << type;
        EXPECT_FALSE(dib.error().message.empty());
    }
    // A missing file fails as well.
    EXPECT_FALSE(load_image_file((fixtures() / "missing.png").string(), kImagePng));
}

/// Little-endian helpers for hand-made headers.
void le16(std::vector<unsigned char>& b, unsigned v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
// Writes v most significant byte first, for the RAS header words below.
void be32(std::vector<unsigned char>& b, std::uint32_t v) { for (int s = 24; s >= 0; s -= 8) b.push_back((v >> s) & 0xFF); }

// Builds an 18-byte TGA header. It holds the given image type with id length, colour-map fields
// and origin zero, then width and height little-endian, the bit depth, and a zero descriptor byte.
std::vector<unsigned char> tga_header(unsigned type, unsigned w, unsigned h, unsigned bits) {
    std::vector<unsigned char> b = {0, 0, static_cast<unsigned char>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    le16(b, w);
    le16(b, h);
    b.push_back(static_cast<unsigned char>(bits));
    b.push_back(0);
    return b;
}

// Takes a copy and shortens it to at most n bytes; a shorter vector is returned unchanged, never
// padded.
std::vector<unsigned char> cut(std::vector<unsigned char> b, std::size_t n) { b.resize(std::min(n, b.size())); return b; }

TEST(ImageKit, HostileFilesFailWithoutReadingPastTheirEnd) {
    const Expected dummy;
    auto fixture = [](const char* name) { return media_test::read_bytes(fixtures() / name); };
    // Claims 65535 x 65535 at 24 bits, about 12.9 GB of pixels, with only 30 bytes behind the
    // header.
    std::vector<unsigned char> huge_tga = tga_header(2, 65535, 65535, 24);
    huge_tga.resize(huge_tga.size() + 30);
    // Type 10, 8 x 1 at 24 bits.
    std::vector<unsigned char> rle_past = tga_header(10, 8, 1, 24);
    for (unsigned char v : {0x83, 1, 2, 3}) rle_past.push_back(v);  // a run of 4 pixels, then nothing
    rle_past.push_back(0x7F);                                       // 128 literal pixels promised
    std::vector<unsigned char> pcx(128, 0);
    // A PCX header with marker 0x0A, encoding 1 and 8 bits per pixel. Bytes 8 to 11 set the last x
    // and y to 65535, giving 65536 x 65536, and it has 3 planes of 65535 bytes per line, with no
    // data after the header.
    pcx[0] = 0x0A; pcx[2] = 1; pcx[3] = 8; pcx[8] = 0xFF; pcx[9] = 0xFF; pcx[10] = 0xFF; pcx[11] = 0xFF; pcx[65] = 3; pcx[66] = 0xFF; pcx[67] = 0xFF;
    std::vector<unsigned char> ras;
    // Eight header words: magic, 65535 x 65535 at depth 24, length 0, type 1, and no colour map.
    for (std::uint32_t w : {0x59A66A95u, 65535u, 65535u, 24u, 0u, 1u, 0u, 0u}) be32(ras, w);
    std::vector<unsigned char> ras_map;
    // 2 x 2 at 8 bits with a colour map of 0xFFFFFFF0 bytes promised and none present.
    for (std::uint32_t w : {0x59A66A95u, 2u, 2u, 8u, 0u, 1u, 1u, 0xFFFFFFF0u}) be32(ras_map, w);
    const std::string pnm_text = "P6\n65535 65535\n255\n";
    const std::vector<unsigned char> pnm(pnm_text.begin(), pnm_text.end());
    // The width does not fit in 32 bits.
    const std::string pnm_over = "P6\n99999999999 2\n255\n";
    const std::vector<unsigned char> pnm_big(pnm_over.begin(), pnm_over.end());
    // A PNG signature and IHDR chunk claiming 65535 x 65535 at 8-bit RGB (CRC left wrong on purpose
    // for the second).
    auto png = fixture("rgb.png");
    std::vector<unsigned char> png_huge = png;
    // Offsets 16 and 20 hold the IHDR width and height, after the 8-byte signature and the chunk's
    // length and type. Each is set to 65535 big-endian.
    for (std::size_t at : {16u, 20u}) { png_huge[at] = 0; png_huge[at + 1] = 0; png_huge[at + 2] = 0xFF; png_huge[at + 3] = 0xFF; }
    auto gif = fixture("palette.gif");
    std::vector<unsigned char> gif_huge = gif;
    // Bytes 6 to 9 are the GIF logical screen width and height, little-endian, both set to 65535.
    gif_huge[6] = gif_huge[7] = gif_huge[8] = gif_huge[9] = 0xFF;
    auto jpg = fixture("photo.jpg");
    // The last two cases hand valid files to the wrong decoder. The TGA lambdas give 4 x 4 at 24
    // bits 40 of its 48 pixel bytes, and a colour map of 65535 24-bit entries with no bytes behind
    // the header.
    const struct { const char* name; std::vector<unsigned char> bytes; int type; } cases[] = {
        {"empty TGA", {}, kImageTga},
        {"TGA header cut", cut(tga_header(2, 2, 2, 24), 10), kImageTga},
        {"TGA 65535 x 65535", huge_tga, kImageTga},
        {"TGA pixels past the end", [] { auto b = tga_header(2, 4, 4, 24); b.resize(b.size() + 40); return b; }(), kImageTga},
        {"TGA run-length past the end", rle_past, kImageTga},
        {"TGA colour map past the end", [] { auto b = tga_header(1, 2, 2, 8); b[1] = 1; b[5] = 0xFF; b[6] = 0xFF; b[7] = 24; return b; }(), kImageTga},
        {"TGA unknown type", tga_header(5, 2, 2, 24), kImageTga},
        {"PCX header cut", cut(pcx, 60), kImagePcx},
        {"PCX 65536 x 65536 run-length", pcx, kImagePcx},
        {"PCX rows past the end", cut(fixture("rgb.pcx"), 140), kImagePcx},
        {"RAS 65535 x 65535", ras, kImageRas},
        {"RAS colour map past the end", ras_map, kImageRas},
        {"RAS header cut", cut(ras, 20), kImageRas},
        {"PNM 65535 x 65535", pnm, kImagePnm},
        {"PNM size overflows", pnm_big, kImagePnm},
        {"PNM rows past the end", cut(fixture("rgb.ppm"), 30), kImagePnm},
        {"PNG 65535 x 65535", png_huge, kImagePng},
        {"PNG cut", cut(png, 40), kImagePng},
        {"GIF 65535 x 65535 screen", gif_huge, kImageGif},
        {"GIF cut", cut(gif, 30), kImageGif},
        {"JPEG header only", cut(jpg, 20), kImageJpg},
        {"TIFF cut", cut(fixture("rgb.tif"), 12), kImageTif},
        {"TIFF header only", cut(fixture("rgb.tif"), 8), kImageTif},
        {"JP2 cut", cut(fixture("rgb.jp2"), 60), kImageJp2},
        {"J2K cut", cut(fixture("rgb.j2k"), 40), kImageJpc},
        {"MNG cut", cut(fixture("rgb.mng"), 40), kImageMng},
        {"BMP cut", cut(fixture("rgb24.bmp"), 60), kImageBmp},
        {"PNG as JPEG", png, kImageJpg},
        {"JPEG as TIFF", jpg, kImageTif},
    };
    (void)dummy;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dib = decode_image(c.bytes, c.type);
        // EXPECT rather than ASSERT, so one accepted case does not hide the rest. The message is
        // checked only when decoding failed.
        EXPECT_FALSE(dib);
        if (!dib) {
            EXPECT_FALSE(dib.error().message.empty());
        }
    }
}

// A 170-byte J2K code stream (found by fuzzing) whose SIZ segment claims 851,968 x 12 pixels in
// tiles of 16 x 12: 53,248 tiles, more than 170 bytes can hold. The decoder took seconds and 700 MB
// on it; it is refused before the decoder sees it.
TEST(ImageKit, AJpeg2000TileGridLargerThanItsFileIsRefused) {
    const std::vector<unsigned char> stream = {
        0xff, 0x4f, 0xff, 0x51, 0x00, 0x2f, 0x00, 0x00, 0x00, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x03, 0x07, 0x01, 0x01, 0x07, 0x01, 0x01, 0x07, 0xfe, 0x01, 0xff, 0x52, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x03, 0x04, 0x04, 0x00, 0x01, 0xff, 0x5c, 0x00, 0x0d, 0x40, 0x40, 0x48, 0x48, 0x50, 0x48, 0x48, 0x50, 0x48, 0x48, 0x50,
        0xff, 0x64, 0x00, 0x25, 0x00, 0x01, 0x43, 0x72, 0x65, 0x61, 0x74, 0x65, 0x64, 0x20, 0x62, 0x79, 0x20, 0x4f, 0x70, 0x65,
        0x6e, 0x4a, 0x50, 0x45, 0x47, 0x20, 0x76, 0x65, 0x72, 0x73, 0x69, 0x6f, 0x6e, 0x20, 0x30, 0x2e, 0x35, 0x2e, 0x30, 0xff,
        0x90, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7d, 0x00, 0x01, 0xff, 0x93, 0xdf, 0x80, 0x20, 0x09, 0x56, 0xef, 0xbb,
        0xdf, 0x9d, 0x28, 0x9f, 0xa0, 0xf9, 0xc3, 0x00, 0x40, 0x8e, 0x00, 0xbf, 0x90, 0x77, 0xc0, 0xf9, 0x02, 0x40, 0xf9, 0x01,
        0x80, 0x36, 0x9d, 0x28, 0x7f, 0x40, 0x8e, 0x03, 0xff, 0xd9,
    };
    // The exact message is asserted, so rewording this refusal breaks the test.
    auto dib = platform::media::decode_image(stream, platform::media::kImageJpc);
    ASSERT_FALSE(dib);
    EXPECT_EQ(dib.error().message, "J2K: 53248 tiles cannot be held in 170 bytes");
}

TEST(ImageKit, AHandleHoldsThePackedDibAndJpegSavesReadBackInPillow) {
    auto dib = load_image_file((fixtures() / "rgb.png").string(), kImagePng);
    ASSERT_TRUE(dib);
    // The handle gets a copy of the packed DIB, sized exactly to its bytes as checked next.
    HGLOBAL h = copy_to_handle(*dib);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GlobalSize(h), dib->bytes.size());
    const void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, dib->bytes.data(), dib->bytes.size()), 0);
    GlobalUnlock(h);
    // GlobalFree returns null once it has freed the handle.
    EXPECT_EQ(GlobalFree(h), nullptr);
    // An empty DIB gives no handle.
    EXPECT_EQ(copy_to_handle(PackedDib{}), nullptr);

    const path dir = media_test::fresh_dir("image_kit");
    const path jpg = dir / "out.jpg";
    ASSERT_TRUE(save_jpeg(*dib, jpg.string(), 100.0f));
    auto r = platform::run_command("/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + jpg.string() +
                                   "'); print(im.format, im.size[0], im.size[1])\" 2>&1");
    // Pillow reads back a JPEG of the rgb.png fixture's 7 x 5 size.
    EXPECT_EQ(r.output, "JPEG 7 5\n");
    // Our decoder and Pillow's agree on the file we wrote.
    const path expect = dir / "out.expect";
    // Pillow's reading is written in the .expect layout: '<IIB' gives little-endian width, height
    // and channel count 3, followed by the RGB bytes.
    r = platform::run_command("/usr/bin/python3 -c \"import struct; from PIL import Image; im=Image.open('" + jpg.string() +
                              "').convert('RGB'); open('" + expect.string() +
                              "','wb').write(struct.pack('<IIB', im.width, im.height, 3) + im.tobytes())\" 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    const Expected e = read_expected(expect);
    auto back = load_image_file(jpg.string(), kImageJpg);
    ASSERT_TRUE(back);
    ASSERT_EQ(e.rgb.size(), 7u * 5u * 3u);
    int worst = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(dib_pixel(*back, x, y)[2 - c] - e.rgb[(static_cast<std::size_t>(y) * 7 + x) * 3 + c]));
    EXPECT_LE(worst, 3);
    PackedDib grey = *dib;
    grey.bit_count = 8;
    // Only bit_count changes, to 8; the bytes stay 24-bit ones, and save_jpeg refuses the DIB.
    EXPECT_FALSE(save_jpeg(grey, (dir / "grey.jpg").string(), 90));
}

}  // namespace

namespace {
/// The largest difference of a DIB's pixels from a peer's, over every channel.
int worst_difference(const PackedDib& dib, const Expected& e) {
    // Compares red, green and blue only; alpha is left out.
    int worst = 0;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const auto got = dib_pixel(dib, x, y);
            const unsigned char* want = e.rgb.data() + (static_cast<std::size_t>(y) * e.width + x) * e.channels;
            worst = std::max({worst, std::abs(got[2] - want[0]), std::abs(got[1] - want[1]), std::abs(got[0] - want[2])});
        }
    return worst;
}
}  // namespace

// A 203 x 131 JPEG decoded for boxes: at the smallest of 1/2, 1/4 and 1/8 whose picture still
// covers the box's fit of it (sizes worked out by hand below, rounded up as libjpeg does), with
// the pixels Pillow's draft mode reads at that scale; at full size, byte for byte the plain
// decode, when the box shows it at more than half its size. Other formats decode whole.
TEST(ImageKit, JpegsDecodeScaledForTheirBox) {
    // large.jpg is 203 x 131, as file_width and file_height confirm below.
    const auto bytes = media_test::read_bytes(fixtures() / "large.jpg");
    const auto whole = decode_image(bytes, kImageJpg);
    ASSERT_TRUE(whole) << whole.error().message;
    // A box with a zero side decodes at full size.
    const struct {
        const char* name;
        int box_w, box_h;
        int scale;   // expected: the picture is 203/scale x 131/scale, rounded up
    } cases[] = {
        {"no box", 0, 0, 1},
        {"a box of no height", 100, 0, 1},
        {"larger box", 300, 300, 1},
        {"the picture's own size", 203, 131, 1},
        {"fitted 150 x 97: half is 102 wide, too narrow", 150, 150, 1},
        {"fitted 101 x 66: half is 102 x 66", 101, 100, 2},
        {"fitted 100 x 65 (64.5 rounded up)", 100, 65, 2},
        {"fitted 26 x 17: an eighth is 26 x 17", 26, 17, 8},
        {"fitted 27 x 18: an eighth is 26 wide, a quarter 51", 27, 200, 4},
        {"tall box, fitted 31 x 20: a quarter", 60, 20, 4},
        {"fitted 10 x 7", 10, 10, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result holds the decoded DIB and the file's own dimensions, which stay 203 x 131 at
        // every scale.
        const auto fitted = decode_image_to_fit(bytes, kImageJpg, c.box_w, c.box_h);
        ASSERT_TRUE(fitted) << fitted.error().message;
        EXPECT_EQ(fitted->file_width, 203);
        EXPECT_EQ(fitted->file_height, 131);
        // Sizes round up, e.g. at scale 4: (203 + 3) / 4 = 51 and (131 + 3) / 4 = 33.
        EXPECT_EQ(fitted->dib.width, (203 + c.scale - 1) / c.scale);
        EXPECT_EQ(fitted->dib.height, (131 + c.scale - 1) / c.scale);
        if (c.scale == 1) {
            // At scale 1 the DIB must match the plain decode byte for byte.
            EXPECT_EQ(fitted->dib.bytes, whole->bytes);
            continue;
        }
        // Pillow's draft-mode pixels for each scale are in large.jpg.s2, .s4 and .s8.expect.
        const Expected e = read_expected(fixtures() / ("large.jpg.s" + std::to_string(c.scale) + ".expect"));
        ASSERT_EQ(e.width, fitted->dib.width);
        ASSERT_EQ(e.height, fitted->dib.height);
        EXPECT_LE(worst_difference(fitted->dib, e), 3);
    }
    // Other formats decode whole whatever the box; broken files fail as they do without one.
    const auto png = decode_image_to_fit(media_test::read_bytes(fixtures() / "rgb.png"), kImagePng, 2, 2);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->dib.width, 7);
    EXPECT_EQ(png->file_width, 7);
    EXPECT_EQ(png->file_height, 5);
    // A JPEG cut to 20 bytes fails with a message naming JPEG, as it does without a box.
    const auto cut_jpeg = decode_image_to_fit(cut(bytes, 20), kImageJpg, 10, 10);
    ASSERT_FALSE(cut_jpeg);
    EXPECT_NE(cut_jpeg.error().message.find("JPEG"), std::string::npos);
    EXPECT_FALSE(load_image_file_to_fit((fixtures() / "missing.jpg").string(), kImageJpg, 10, 10));
    // Loading from a file with a 26 x 17 box picks the eighth, 26 wide.
    const auto loaded = load_image_file_to_fit((fixtures() / "large.jpg").string(), kImageJpg, 26, 17);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->dib.width, 26);
}
