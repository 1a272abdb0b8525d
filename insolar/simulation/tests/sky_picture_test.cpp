// The sky picture reader against good files (rows, padding, a longer header, top-down rows) and
// damaged ones. Built with AddressSanitizer, so that a read outside the file's buffer or the
// pixel array fails the test.
#include "insolar/simulation/sky_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path temp_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar_sky_picture" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::string bmp(int width, int height, int bits, std::uint32_t compression, std::uint32_t info_size,
                const std::vector<unsigned char>& pixels, std::optional<std::uint32_t> offset = std::nullopt) {
    std::string out;
    auto u16 = [&](unsigned v) { out += static_cast<char>(v & 0xFF); out += static_cast<char>(v >> 8 & 0xFF); };
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF); };
    const std::uint32_t at = offset.value_or(14 + info_size);
    out += "BM";
    u32(at + static_cast<std::uint32_t>(pixels.size()));
    u32(0);
    u32(at);
    u32(info_size);
    u32(static_cast<std::uint32_t>(width));
    u32(static_cast<std::uint32_t>(height));
    u16(1);
    u16(static_cast<unsigned>(bits));
    u32(compression);
    while (out.size() < 14 + info_size) out += '\0';
    while (out.size() < at) out += '\x7f';
    out.append(pixels.begin(), pixels.end());
    return out;
}

/// 3 × 2 pixels, bottom row first: rows of 9 bytes padded to 12.
std::vector<unsigned char> three_by_two() {
    std::vector<unsigned char> p;
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 3; ++x) {
            p.push_back(static_cast<unsigned char>(10 * row + x));        // blue
            p.push_back(static_cast<unsigned char>(100 + 10 * row + x));  // green
            p.push_back(static_cast<unsigned char>(200 + 10 * row + x));  // red
        }
        p.insert(p.end(), {0xEE, 0xEE, 0xEE});
    }
    return p;
}

class SkyFile : public ::testing::Test {
protected:
    fs::path write(const std::string& bytes) {
        // A folder of each test's own: ctest runs the tests of this file side by side.
        const fs::path dir = temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const fs::path file = dir / "sky.bmp";
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    void TearDown() override { delete[] sky_.bits; }
    TSkyPicture sky_;
    std::wstring reason_;
};

TEST_F(SkyFile, ThreeByTwoGivesTwelveByteRows) {
    ASSERT_TRUE(ReadSkyPicture(write(bmp(3, 2, 24, 0, 40, three_by_two())).string(), sky_, reason_)) << "";
    EXPECT_EQ(sky_.width, 3);
    EXPECT_EQ(sky_.height, 2);
    EXPECT_EQ(sky_.bytes, 24);
    EXPECT_EQ(std::vector<unsigned char>(sky_.bits, sky_.bits + 24), three_by_two());
}

TEST_F(SkyFile, LongerHeaderAndTopDownRowsGiveTheRightPixels) {
    // A 124-byte header with a gap before the pixels: the rows come from the pixel offset.
    ASSERT_TRUE(ReadSkyPicture(write(bmp(3, 2, 24, 0, 124, three_by_two(), 14 + 124 + 6)).string(), sky_, reason_));
    EXPECT_EQ(std::vector<unsigned char>(sky_.bits, sky_.bits + 24), three_by_two());
    delete[] sky_.bits;
    sky_.bits = nullptr;
    // Top-down: the same rows stored the other way round come out bottom row first.
    std::vector<unsigned char> flipped = three_by_two();
    std::rotate(flipped.begin(), flipped.begin() + 12, flipped.end());
    ASSERT_TRUE(ReadSkyPicture(write(bmp(3, -2, 24, 0, 40, flipped)).string(), sky_, reason_));
    EXPECT_EQ(sky_.height, 2);
    EXPECT_EQ(std::vector<unsigned char>(sky_.bits, sky_.bits + 24), three_by_two());
}

TEST_F(SkyFile, DamagedFilesGiveNoSkyAndAReason) {
    std::vector<unsigned char> pixels = three_by_two();
    std::string not_bm = bmp(3, 2, 24, 0, 40, pixels);
    not_bm[0] = 'X';
    std::vector<unsigned char> huge_rows(64);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no BM", not_bm},
        {"8 bits", bmp(3, 2, 8, 0, 40, pixels)},
        {"compressed", bmp(3, 2, 24, 1, 40, pixels)},
        {"negative width", bmp(-3, 2, 24, 0, 40, pixels)},
        {"zero height", bmp(3, 0, 24, 0, 40, pixels)},
        {"huge width", bmp(9000, 1, 24, 0, 40, huge_rows)},
        {"huge height", bmp(1, -9000, 24, 0, 40, huge_rows)},
        {"width overflowing the row size", bmp(0x7FFFFFFF, 1, 24, 0, 40, huge_rows)},
        {"truncated rows", bmp(3, 2, 24, 0, 40, std::vector<unsigned char>(pixels.begin(), pixels.begin() + 23))},
        {"short header", bmp(3, 2, 24, 0, 12, pixels)},
        {"pixel offset past the end", [&] {
             std::string b = bmp(3, 2, 24, 0, 40, pixels);
             b[10] = '\xA0', b[11] = '\x0F';   // 4000
             return b;
         }()},
        {"rows running past the end from the offset", [&] {
             std::string b = bmp(3, 2, 24, 0, 40, pixels);
             b[10] = 60;   // 6 bytes further on: the last row ends outside the file
             return b;
         }()},
        {"too short to hold a header", std::string("BM\x10\0\0\0", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reason_.clear();
        EXPECT_FALSE(ReadSkyPicture(write(c.bytes).string(), sky_, reason_));
        EXPECT_EQ(sky_.bits, nullptr);
        EXPECT_FALSE(reason_.empty());
    }
    EXPECT_FALSE(ReadSkyPicture((temp_dir("sky-none") / "missing.bmp").string(), sky_, reason_));
}

}  // namespace
