#pragma once
// The sky picture of the simulation view, read defensively from a BMP file.
#include <string>

/// A sky picture read from a 24-bit uncompressed BMP: rows bottom row first, blue, green, red,
/// each row padded to a multiple of 4 bytes.
struct TSkyPicture {
    int width = 0;
    int height = 0;
    int bytes = 0;
    unsigned char* bits = nullptr;   ///< new[]; the caller owns it
};
/// Largest width and height of a sky picture.
inline constexpr int kSkyMaxSide = 8192;
/// Reads `path`: "BM", an information header of at least 40 bytes, 24 bits per pixel, BI_RGB,
/// 0 < width <= 8192 and 0 < |height| <= 8192, the pixel rows at the file's pixel offset and
/// inside the file; a top-down file (negative height) is turned bottom row first. False with the
/// reason (for the user) and nothing allocated otherwise.
bool ReadSkyPicture(const std::string& path, TSkyPicture& out, std::wstring& reason);
