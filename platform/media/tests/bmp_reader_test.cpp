// The .bmp reader against files Pillow and ImageMagick write (40-byte headers at 1, 8, 24 and 32
// bits; version 4 and 5 headers, with bit fields at 16 and 32 bits), read to the pixels Pillow
// reads from them; and a table of damaged files, each refused with a message naming the field.
#include "platform/media/bmp.h"

#include "media_peers.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform::media;
using namespace media_test;

namespace {

constexpr int kW = 13, kH = 7;

struct PeerFile {
    const char* name;
    int bit_count;   // of the packed DIB we make
    int colours;     // entries of its colour table
    int tolerance;   // per channel, against Pillow's reading
};

}  // namespace

TEST(BmpReader, PeerFilesReadToThePixelsThePeerReads) {
    fs::path dir = fresh_dir("media-bmp");
    auto made = platform::run_command("/usr/bin/python3 " + q(fs::path(SUITE_TEST_DATA_DIR) / "make_bmps.py") + " " + q(dir) + " 2>&1");
    if (made.status != 0 && made.output.find("No module named 'PIL'") != std::string::npos) GTEST_SKIP() << "Pillow is not installed";
    ASSERT_EQ(made.status, 0) << made.output;
    const PeerFile files[] = {
        {"pil1", 1, 2, 0},   {"pil8", 8, 256, 0}, {"pil24", 24, 0, 0}, {"pil32", 32, 0, 0},
        {"im3", 24, 0, 0},   {"im4", 24, 0, 0},   {"im5", 24, 0, 0},
        // Bit fields become 32 bits a pixel; 5- and 6-bit channels are scaled to 8 bits, each
        // reader in its own way.
        {"im4a", 32, 0, 0},  {"im5a", 32, 0, 0},  {"im565", 32, 0, 8},
    };
    int read = 0;
    for (const PeerFile& f : files) {
        SCOPED_TRACE(f.name);
        const fs::path bmp = dir / (std::string(f.name) + ".bmp");
        if (!fs::exists(bmp) && f.name[0] == 'i') continue;  // ImageMagick is not installed
        auto dib = read_bmp(read_bytes(bmp));
        ASSERT_TRUE(dib.has_value()) << dib.error().message;
        ++read;
        EXPECT_EQ(dib->width, kW);
        EXPECT_EQ(dib->height, kH);
        EXPECT_EQ(dib->bit_count, f.bit_count);
        EXPECT_EQ(dib->colours, f.colours);
        // The header of the packed DIB, byte by byte.
        const auto& b = dib->bytes;
        auto u32 = [&](int at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (unsigned(b[at + 3]) << 24); };
        EXPECT_EQ(u32(0), 40u);
        EXPECT_EQ(u32(16), 0u) << "uncompressed";
        const unsigned row = (kW * f.bit_count + 31) / 32 * 4;
        EXPECT_EQ(u32(20), row * kH) << "image size";
        EXPECT_EQ(u32(32), unsigned(f.colours)) << "colours used";
        EXPECT_EQ(b.size(), 40 + 4u * f.colours + row * kH);

        auto bgr = dib_to_bgr(dib->bytes);
        ASSERT_TRUE(bgr.has_value()) << bgr.error().message;
        const auto rgb = read_bytes(dir / (std::string(f.name) + ".rgb"));
        ASSERT_EQ(rgb.size(), std::size_t(kW * kH * 3));
        ASSERT_EQ(bgr->size(), rgb.size());
        int worst = 0;
        for (std::size_t p = 0; p < rgb.size(); p += 3)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int((*bgr)[p + c]) - int(rgb[p + 2 - c])));
        EXPECT_LE(worst, f.tolerance);
    }
    EXPECT_GE(read, 4);
}

namespace {

/// A 3 x 2 24-bit file made by hand: 54 bytes of headers, rows of 9 bytes padded to 12.
std::vector<unsigned char> small_bmp() {
    std::vector<unsigned char> b(54 + 24, 0);
    auto put = [&](int at, std::uint32_t v, int n) {
        for (int k = 0; k < n; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, 78, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 3, 4);
    put(22, 2, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int i = 54; i < 78; ++i) b[i] = static_cast<unsigned char>(i);
    return b;
}

void put_u32(std::vector<unsigned char>& b, int at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

}  // namespace

TEST(BmpReader, DamagedFilesAreRefusedNamingTheField) {
    ASSERT_TRUE(read_bmp(small_bmp()).has_value()) << "the undamaged file reads";
    struct Damage {
        const char* name;
        void (*apply)(std::vector<unsigned char>&);
        const char* message;  // part of the error
    };
    const Damage cases[] = {
        {"empty file", [](auto& b) { b.clear(); }, "0 bytes"},
        {"no BM", [](auto& b) { b[0] = 'X'; }, "no \"BM\""},
        {"file header only", [](auto& b) { b.resize(14); }, "14 bytes"},
        {"short info header", [](auto& b) { b.resize(14 + 20); }, "past the end"},
        {"info header of 56 bytes", [](auto& b) { put_u32(b, 14, 56); }, "56 bytes"},
        {"os/2 header of 12 bytes", [](auto& b) { put_u32(b, 14, 12); }, "12 bytes"},
        {"width 0", [](auto& b) { put_u32(b, 18, 0); }, "offset 18"},
        {"negative width", [](auto& b) { put_u32(b, 18, static_cast<std::uint32_t>(-3)); }, "offset 18"},
        {"a million rows", [](auto& b) { put_u32(b, 22, 1000000); }, "offset 18"},
        {"two planes", [](auto& b) { b[26] = 2; }, "planes"},
        {"bit count 7", [](auto& b) { b[28] = 7; }, "7 bits"},
        {"run-length compression", [](auto& b) { put_u32(b, 30, 1); }, "compression 1"},
        {"bit fields at 24 bits", [](auto& b) { put_u32(b, 30, 3); }, "compression 3"},
        {"a million colours at 8 bits", [](auto& b) { b[28] = 8; put_u32(b, 46, 1000000); }, "1000000 colours"},
        {"colour table past the end", [](auto& b) { b[28] = 8; put_u32(b, 46, 200); }, "colour table"},
        {"rows past the end", [](auto& b) { b.pop_back(); }, "rows"},
        {"rows past the end of a tall picture", [](auto& b) { put_u32(b, 22, 3); }, "rows"},
        {"pixel offset past the end", [](auto& b) { put_u32(b, 10, 5000); }, "offset 10"},
        {"pixel offset at the end", [](auto& b) { put_u32(b, 10, 78); }, "offset 10"},
        {"pixel offset inside the headers", [](auto& b) { put_u32(b, 10, 20); }, "inside the headers"},
        {"pixel offset leaving too few rows", [](auto& b) { put_u32(b, 10, 60); }, "rows"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = small_bmp();
        c.apply(b);
        // A copy of exactly the file's size, so that AddressSanitizer catches any read past it.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[b.size() ? b.size() : 1]);
        std::copy(b.begin(), b.end(), exact.get());
        auto r = read_bmp({exact.get(), b.size()});
        ASSERT_FALSE(r.has_value());
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
    }
}

TEST(BmpReader, PixelOffsetOfZeroMeansRightAfterTheColourTable) {
    auto b = small_bmp();
    put_u32(b, 10, 0);
    auto dib = read_bmp(b);
    ASSERT_TRUE(dib.has_value()) << dib.error().message;
    EXPECT_EQ(dib->bytes[40], 54) << "the first row byte of the file";
    // A gap before the rows, as some writers leave, is skipped through the offset.
    auto gap = small_bmp();
    gap.insert(gap.begin() + 54, 6, 0xEE);
    put_u32(gap, 10, 60);
    auto g = read_bmp(gap);
    ASSERT_TRUE(g.has_value()) << g.error().message;
    EXPECT_EQ(g->bytes[40], 54);
}
