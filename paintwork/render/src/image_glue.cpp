// The imaging kit behind the texture loaders: images into global memory handles holding packed
// DIBs, and the DIB's header and pixels taken back out of such a handle, checked against the block.
#include "paintwork/render/image_glue.h"

#include "render_internal.h"
#include "platform/media/image_kit.h"
#include "platform/win/global_memory.h"

#include <cstring>
#include <new>

namespace {

constexpr DWORD kInfoHeaderSize = 40;

/// Entries of the colour table that follows a 40-byte header.
unsigned long DibNumColors(const BITMAPINFOHEADER& header) {
    if (header.biClrUsed) return header.biClrUsed;
    switch (header.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

/// Frees a global block on every way out.
struct HandleFree {
    HGLOBAL handle;
    ~HandleFree() { if (handle) GlobalFree(handle); }
};

}  // namespace

int ImageTypeFromExtension(const char* path) { return platform::media::image_type_from_extension(path ? path : ""); }

HGLOBAL LoadImageToHandle(const char* path, int type) {
    if (type == platform::media::kImageUnknown || !path) return nullptr;
    auto dib = platform::media::load_image_file(paintwork::render::fs_path(path), type);
    if (!dib) return nullptr;
    return platform::media::copy_to_handle(*dib);
}

unsigned long DibHandleToBits(HGLOBAL handle, BITMAPINFOHEADER& header, std::unique_ptr<unsigned char[]>& bits) {
    if (!handle) return 0;
    const SIZE_T block = GlobalSize(handle);
    const auto* p = static_cast<const unsigned char*>(GlobalLock(handle));
    if (!p) return 0;
    struct Unlock {
        HGLOBAL h;
        ~Unlock() { GlobalUnlock(h); }
    } unlock{handle};
    if (block < kInfoHeaderSize) return 0;
    BITMAPINFOHEADER read;
    std::memcpy(&read, p, sizeof read);
    if (read.biSize != kInfoHeaderSize || read.biWidth <= 0 || read.biHeight == 0 || read.biBitCount == 0) return 0;
    // The rows the header describes bound the image size: a smaller stated size is refused, so that
    // whoever takes the bits never reads past them.
    const unsigned long long height = static_cast<unsigned long long>(read.biHeight < 0 ? -static_cast<long long>(read.biHeight) : read.biHeight);
    const unsigned long long rows = (static_cast<unsigned long long>(read.biBitCount) * static_cast<unsigned long long>(read.biWidth) + 31) / 32 * 4 * height;
    const unsigned long long size = read.biSizeImage ? read.biSizeImage : rows;
    if (size < rows) return 0;
    const unsigned long long offset = kInfoHeaderSize + 4ull * DibNumColors(read);
    if (offset > block || block - offset < size) return 0;
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[size]());
    if (!copy) return 0;
    std::memcpy(copy.get(), p + offset, size);
    header = read;
    bits = std::move(copy);
    return static_cast<unsigned long>(size);
}

unsigned long LoadJpegAsDib(const char* path, BITMAPINFOHEADER& header, std::unique_ptr<unsigned char[]>& bits) {
    HandleFree handle{LoadImageToHandle(path, platform::media::kImageJpg)};
    return DibHandleToBits(handle.handle, header, bits);
}

unsigned long LoadImageAsDib(const char* path, BITMAPINFOHEADER& header, std::unique_ptr<unsigned char[]>& bits) {
    HandleFree handle{LoadImageToHandle(path, ImageTypeFromExtension(path))};
    return DibHandleToBits(handle.handle, header, bits);
}

int ConvertToJpeg(const char* source, const char* target, int type, float quality) {
    if (type == platform::media::kImageUnknown) return 0;
    auto dib = platform::media::load_image_file(paintwork::render::fs_path(source), type);
    if (dib) (void)platform::media::save_jpeg(*dib, paintwork::render::fs_path(target), quality);
    return 1;
}
