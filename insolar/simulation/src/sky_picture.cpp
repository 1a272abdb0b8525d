// Reading the sky picture: every length and offset is checked against the file before a byte of
// pixels is read, so that a damaged or hostile file gives no sky rather than a bad read.
#include "insolar/simulation/sky_picture.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace {

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool ReadSkyPicture(const std::string& path, TSkyPicture& out, std::wstring& reason) {
    out = TSkyPicture{};
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        reason = L"无法打开文件";
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    unsigned char head[54] = {};
    if (size < 54 || !file.read(reinterpret_cast<char*>(head), sizeof head)) {
        reason = L"文件太短，不是BMP图片";
        return false;
    }
    if (head[0] != 'B' || head[1] != 'M') {
        reason = L"不是BMP图片";
        return false;
    }
    const std::uint32_t pixel_offset = le32(head + 10), info_size = le32(head + 14);
    const auto width = static_cast<std::int32_t>(le32(head + 18)), height = static_cast<std::int32_t>(le32(head + 22));
    const std::uint16_t bits = le16(head + 28);
    const std::uint32_t compression = le32(head + 30);
    if (info_size < 40) {
        reason = L"BMP信息头不完整";
        return false;
    }
    if (bits != 24 || compression != 0) {
        reason = L"只支持24位未压缩的BMP图片";
        return false;
    }
    if (width <= 0 || width > kSkyMaxSide || height == 0 || height < -kSkyMaxSide || height > kSkyMaxSide) {
        reason = L"图片尺寸无效";
        return false;
    }
    const int rows = height < 0 ? -height : height;
    const std::int64_t row_bytes = (static_cast<std::int64_t>(width) * 3 + 3) / 4 * 4;
    const std::int64_t total = row_bytes * rows;
    if (static_cast<std::int64_t>(pixel_offset) < 14 + static_cast<std::int64_t>(info_size) ||
        static_cast<std::int64_t>(pixel_offset) + total > size) {
        reason = L"像素数据不完整";
        return false;
    }
    auto pixels = std::make_unique<unsigned char[]>(static_cast<std::size_t>(total));
    file.seekg(pixel_offset);
    if (!file.read(reinterpret_cast<char*>(pixels.get()), total)) {
        reason = L"像素数据不完整";
        return false;
    }
    if (height < 0) {   // top-down: turn it bottom row first
        std::vector<unsigned char> row(static_cast<std::size_t>(row_bytes));
        for (int r = 0; r < rows / 2; ++r) {
            unsigned char* a = pixels.get() + r * row_bytes;
            unsigned char* b = pixels.get() + (rows - 1 - r) * row_bytes;
            std::memcpy(row.data(), a, row.size());
            std::memcpy(a, b, row.size());
            std::memcpy(b, row.data(), row.size());
        }
    }
    out.width = width;
    out.height = rows;
    out.bytes = static_cast<int>(total);
    out.bits = pixels.release();
    return true;
}
