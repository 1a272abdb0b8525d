// Texture images: allocation, the loaders by extension, the BMP and RAW files, power-of-two fitting
// with bilinear resampling, and colour operations. Sizes taken from files are checked against the
// file and against width x height x bytes a pixel before anything is allocated or read.
#include "paintwork/render/texture.h"

#include "paintwork/render/image_glue.h"
#include "paintwork/render/tga_image.h"
#include "render_internal.h"

#include "nexcore/files.h"
#include "platform/gl/wgl.h"
#include "platform/media/file_ops.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>

using paintwork::render::show_message;

namespace {

// BMP files begin with a 14-byte file header: signature at 0, file size at 2, and the 32-bit
// pixel-data offset at 10, which LoadBMP reads and SaveBMP writes.
constexpr std::size_t kFileHeaderSize = 14;
// The basic info header; longer versions are accepted on load, but only these 40 bytes are copied
// into m_Header, and saves always write this size.
constexpr std::size_t kInfoHeaderSize = 40;
constexpr unsigned kBitmapSignature = 19778;  // "BM"
/// Pixels a metre of 72 dots an inch, the resolution written into headers.
constexpr LONG kPixelsPerMetre = 2835;
/// The largest pixel buffer a texture allocates (2 GiB): its sizes stay within int and DWORD.
constexpr unsigned long long kMaxBufferBytes = 0x7FFFFFFFull;

// Reads four bytes as a little-endian 32-bit value, whatever the host byte order.
std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}
// Writes the low 16 bits of `v` little-endian; higher bits are dropped.
void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
// Little-endian 32-bit write as two 16-bit halves, low half first.
void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

/// The lower-case extension of an ANSI path (with its dot).
std::string lower_extension(const char* path) {
    // A null path is treated as empty and yields an empty extension. Only ASCII A-Z are lowered,
    // so ".BMP" matches ".bmp" while other bytes pass through unchanged.
    std::string ext = TSplitpathOperator(path ? path : "").Ext();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext;
}

/// Deletes a temporary file on every way out.
struct TempFile {
    TACString path;
    // Removal uses the error_code overload, so a missing or locked file is ignored instead of
    // throwing from a destructor.
    ~TempFile() {
        if (!path.IsEmpty()) {
            std::error_code ec;
            std::filesystem::remove(paintwork::render::fs_path(path.c_str()), ec);
        }
    }
};

/// The steps of a save, remembered so that a failure shows the message of the step that failed.
class StepOps : public platform::media::FileOps {
public:
    explicit StepOps(platform::media::FileOps& inner) : inner_(inner) {}
    // Set by each create_temp call and never cleared otherwise; write_replacing reads it to pick
    // between its two messages.
    bool failed_to_open = false;
    Result<int> create_temp(std::string& path_template) override {
        auto r = inner_.create_temp(path_template);
        failed_to_open = !r;
        return r;
    }
    // The remaining operations forward unchanged to the wrapped FileOps.
    Result<void> write(int fd, std::span<const unsigned char> bytes, const std::string& path) override { return inner_.write(fd, bytes, path); }
    Result<void> write_at(int fd, std::uint64_t offset, std::span<const unsigned char> bytes, const std::string& path) override {
        return inner_.write_at(fd, offset, bytes, path);
    }
    Result<void> sync(int fd, const std::string& path) override { return inner_.sync(fd, path); }
    Result<void> close(int fd, const std::string& path) override { return inner_.close(fd, path); }
    Result<void> rename(const std::string& from, const std::string& to, bool replace) override { return inner_.rename(from, to, replace); }
    void remove(const std::string& path) override { inner_.remove(path); }

private:
    platform::media::FileOps& inner_;
};

/// Writes `bytes` to the ANSI `path` through a temporary file; shows the message of the failing step.
int write_replacing(const char* path, std::span<const unsigned char> bytes, platform::media::FileOps& ops) {
    StepOps steps(ops);
    // Returns 1 on success and 0 on failure, so the save methods pass on the 1/0 convention used
    // across CTexture.
    if (auto ok = platform::media::write_file_replacing(paintwork::render::fs_path(path), bytes, steps); !ok) {
        show_message(steps.failed_to_open ? "Unable to open file for writing" : "Error during writing image");
        return 0;
    }
    return 1;
}

}  // namespace

CTexture::CTexture() = default;

CTexture::~CTexture() { Free(); }

void CTexture::Free() {
    m_pData.reset();
    m_nWidth = m_nHeight = m_nDepth = 0;
}

void CTexture::UpdateBitmapHeader() {
    // Recomputes the stride and the whole header from width, height and depth, so it must follow
    // every change to those three. LoadBMP sets m_nStride and m_Header itself instead.
    m_nStride = static_cast<int>(Stride(m_nWidth, m_nDepth));
    m_Header = BITMAPINFOHEADER{};
    m_Header.biSize = kInfoHeaderSize;
    m_Header.biWidth = static_cast<LONG>(m_nWidth);
    m_Header.biHeight = static_cast<LONG>(m_nHeight);
    m_Header.biPlanes = 1;
    m_Header.biBitCount = static_cast<WORD>(m_nDepth);
    m_Header.biCompression = BI_RGB;
    m_Header.biSizeImage = static_cast<DWORD>(static_cast<unsigned long long>(m_nStride) * m_nHeight);
    m_Header.biXPelsPerMeter = kPixelsPerMetre;
    m_Header.biYPelsPerMeter = kPixelsPerMetre;
}

// Only 24- and 32-bit images count as valid, so SwapRB, MakeGrey, Resample and SaveBMP refuse any
// other depth, including what LoadRAW may load.
int CTexture::IsValid() const { return (m_nDepth == 24 || m_nDepth == 32) && m_nWidth && m_nHeight && m_pData; }

int CTexture::Alloc(unsigned int width, unsigned int height, unsigned int bit_depth) {
    // The old pixels are released before the size check, so a failed Alloc leaves the texture
    // empty, not unchanged.
    Free();
    const unsigned long long bytes = static_cast<unsigned long long>(Stride(width, bit_depth)) * height;
    // Dimensions are capped at 0x7FFFFFFF so they fit the LONG fields of the header. At least one
    // byte is requested for a zero size, and the trailing () zero-fills the buffer.
    unsigned char* p = bytes <= kMaxBufferBytes && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF ? new (std::nothrow) unsigned char[bytes ? bytes : 1]() : nullptr;
    if (!p) {
        show_message("CTexture::Alloc : Insufisant memory");
        return 0;
    }
    m_pData.reset(p);
    m_nWidth = width;
    m_nHeight = height;
    m_nDepth = bit_depth;
    UpdateBitmapHeader();
    return 1;
}

int CTexture::LoadFile(const char* file_name, int width, int height, int bit_depth) {
    // Dispatch goes by extension. Anything other than .bmp, .jpg, .gif and .raw first goes through
    // the generic DIB loader, and a .tga file reaches LoadTGA only if that loader fails. The file
    // name is recorded even when loading fails.
    Free();
    m_strFileName = file_name;
    const std::string ext = lower_extension(file_name);
    int ok = 0;
    if (ext == ".bmp") {
        ok = LoadBMP(file_name);
    } else if (ext == ".jpg") {
        ok = LoadJPG(file_name);
    } else if (ext == ".gif") {
        ok = LoadGIF(file_name);
    } else if (ext == ".raw") {
        ok = LoadRAW(file_name, width, height, bit_depth);
    } else {
        Free();
        BITMAPINFOHEADER header;
        std::unique_ptr<unsigned char[]> bits;
        const unsigned long size = LoadImageAsDib(file_name, header, bits);
        ok = size ? TakeDib(header, std::move(bits), size) : 0;
        if (!ok && ext == ".tga") ok = LoadTGA(file_name);
    }
    if (!ok) Free();
    m_strFileName = file_name;
    return ok;
}

// `bits` is taken by value, so on any rejection it is freed when this returns, and the texture
// stays empty because of the Free above.
int CTexture::TakeDib(const BITMAPINFOHEADER& header, std::unique_ptr<unsigned char[]> bits, unsigned long size) {
    Free();
    if (!bits || header.biPlanes != 1 || (header.biBitCount != 24 && header.biBitCount != 32) || header.biWidth <= 0 || header.biHeight <= 0)
        return 0;
    // Computed in 64 bits. Checking against `size` ensures every row the header implies lies
    // inside the buffer the loader returned.
    const unsigned long long need = static_cast<unsigned long long>(Stride(header.biWidth, header.biBitCount)) * static_cast<unsigned long long>(header.biHeight);
    if (need > size || need > kMaxBufferBytes) return 0;
    m_pData = std::move(bits);
    m_nWidth = static_cast<unsigned>(header.biWidth);
    m_nHeight = static_cast<unsigned>(header.biHeight);
    m_nDepth = header.biBitCount;
    UpdateBitmapHeader();
    return 1;
}

// Like the other loaders, this goes through TakeDib, so only 24- or 32-bit, bottom-up (positive
// height) images are accepted.
int CTexture::LoadJPG(const char* file_name) {
    Free();
    BITMAPINFOHEADER header;
    std::unique_ptr<unsigned char[]> bits;
    const unsigned long size = LoadJpegAsDib(file_name, header, bits);
    if (!size || !TakeDib(header, std::move(bits), size)) return 0;
    m_strFileName = file_name;
    return 1;
}

int CTexture::LoadGIF(const char* file_name) {
    // The temporary JPEG is deleted when `temp` goes out of scope, on success or failure.
    TempFile temp;
    if (!VskExport::GetTempFileNameA(".jpg", temp.path)) return 0;
    ConvertToJpeg(file_name, temp.path.c_str(), 2, 100.0f);
    return LoadJPG(temp.path.c_str());
}

int CTexture::LoadTGA(const char* file_name) {
    CTgaImage tga;
    // When CTgaImage cannot read the file, it is converted to a temporary JPEG and loaded from
    // that instead.
    if (!tga.Load(file_name)) {
        TempFile temp;
        if (!VskExport::GetTempFileNameA(".jpg", temp.path)) return 0;
        ConvertToJpeg(file_name, temp.path.c_str(), 7, 100.0f);
        return LoadJPG(temp.path.c_str());
    }
    const int format = tga.GetFormat(), bits = tga.GetBitsPerPixel();
    if ((format != CTgaImage::TGA_RGB && format != CTgaImage::TGA_RGBA) || (bits != 24 && bits != 32)) return 0;
    Free();
    m_strFileName = file_name;
    if (!Alloc(static_cast<unsigned>(tga.GetWidth()), static_cast<unsigned>(tga.GetHeight()), static_cast<unsigned>(bits))) return 0;
    // The TGA rows are packed at width × bytes per pixel, while the texture rows are m_nStride
    // apart, so rows are copied one at a time.
    const std::size_t row = static_cast<std::size_t>(m_nWidth) * (m_nDepth / 8);
    for (unsigned y = 0; y < m_nHeight; ++y)
        std::memcpy(m_pData.get() + static_cast<std::size_t>(y) * m_nStride, tga.GetPixels() + y * row, row);
    // After copying, red and blue are swapped in each pixel.
    SwapRB();
    UpdateBitmapHeader();
    return 1;
}

int CTexture::LoadBMP(const char* file_name) {
    auto file = paintwork::render::read_file(file_name);
    if (!file) {
        show_message("Unable to open file for reading");
        return 0;
    }
    const std::vector<unsigned char>& b = *file;
    if (b.size() < kFileHeaderSize) {
        show_message("Error during reading file header");
        return 0;
    }
    // The two signature bytes are combined little-endian before comparison with the constant.
    if ((b[0] | (b[1] << 8)) != kBitmapSignature) {
        show_message("Invalid BMP file");
        return 0;
    }
    if (b.size() < kFileHeaderSize + kInfoHeaderSize) {
        show_message("Error during reading image header");
        return 0;
    }
    BITMAPINFOHEADER header;
    std::memcpy(&header, b.data() + kFileHeaderSize, kInfoHeaderSize);
    // Only uncompressed-plane 24-bit files are accepted here, unlike TakeDib, which also takes 32
    // bits.
    if (header.biPlanes != 1 || header.biBitCount != 24) {
        show_message("Texture file must have 24 bits depth");
        return 0;
    }
    // The rows start at the file's pixel offset, which lies after the longer (version 4 and 5)
    // headers too; writers that leave it 0 put them right after the headers.
    const std::uint32_t info_size = header.biSize;
    // The pixel-data offset from the file header.
    std::uint64_t offset = u32(b.data() + 10);
    // info_size must be at least 40 and fit in the file after the file header. The subtraction
    // cannot wrap because the size was already checked to be at least 54.
    if (info_size < kInfoHeaderSize || info_size > b.size() - kFileHeaderSize) return 0;
    if (offset == 0) offset = kFileHeaderSize + info_size;
    // The pixel offset must not point into the headers and must not be past the end of the file.
    if (offset < kFileHeaderSize + info_size || offset > b.size()) return 0;
    if (header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0) return 0;
    // The rows the size needs, whatever the header's image size says; they must all be in the file.
    const bool top_down = header.biHeight < 0;
    const std::uint64_t width = static_cast<std::uint32_t>(header.biWidth);
    // Height is negated in 64 bits, so even the most negative LONG gives a positive row count
    // without overflow.
    const std::uint64_t height = top_down ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(header.biHeight)) : static_cast<std::uint64_t>(header.biHeight);
    const std::uint64_t stride = static_cast<std::uint64_t>(Stride(static_cast<long long>(width), 24));
    const std::uint64_t size = stride * height;
    // `offset <= b.size()` was checked above, so the subtraction is the number of bytes left after
    // the offset. All rows the dimensions need must fit there, whatever biSizeImage says.
    if (size > kMaxBufferBytes || size > b.size() - offset) return 0;
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[size]);
    if (!pixels) return 0;
    if (!top_down) {
        std::memcpy(pixels.get(), b.data() + offset, size);
    } else {  // top-down rows are turned into the bottom-up order of the texture
        for (std::uint64_t y = 0; y < height; ++y)
            std::memcpy(pixels.get() + (height - 1 - y) * stride, b.data() + offset + y * stride, stride);
        header.biHeight = static_cast<LONG>(height);
    }
    m_pData = std::move(pixels);
    m_nWidth = static_cast<unsigned>(width);
    m_nHeight = static_cast<unsigned>(height);
    m_nDepth = 24;
    m_strFileName = file_name;
    m_nStride = static_cast<int>(stride);
    // The stored header is normalised to the 40-byte form with the computed image size, so SaveBMP
    // writes a header consistent with the data.
    header.biSize = kInfoHeaderSize;
    header.biSizeImage = static_cast<DWORD>(size);
    m_Header = header;
    return 1;
}

int CTexture::LoadRAW(const char* file_name, int width, int height, int bit_depth) {
    // Width, height and depth come from the caller, since RAW files carry no header.
    if (width <= 0 || height <= 0 || bit_depth <= 0) return 0;
    auto file = paintwork::render::read_file(file_name);
    if (!file) {
        show_message("Unable to open file for reading");
        return 0;
    }
    // A bit_depth below 8 makes bytes per pixel 0, so the check below rejects it.
    const unsigned long long bytes = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * (static_cast<unsigned>(bit_depth) / 8);
    // A file shorter than the size claims fails as its read would, before the buffer is allocated.
    if (bytes == 0 || bytes > file->size()) {
        show_message("Error during reading image");
        return 0;
    }
    if (!Alloc(static_cast<unsigned>(width), static_cast<unsigned>(height), static_cast<unsigned>(bit_depth))) {
        show_message("Insuffisant memory");
        return 0;
    }
    // Exactly width × height × (depth/8) bytes are copied from the start of the file into the
    // start of the buffer; any bytes after that are ignored.
    std::memcpy(m_pData.get(), file->data(), static_cast<std::size_t>(bytes));
    m_strFileName = file_name;
    return 1;
}

int CTexture::SaveFile(const char* file_name) { return SaveFile(file_name, platform::media::system_file_ops()); }

int CTexture::SaveFile(const char* file_name, platform::media::FileOps& ops) {
    const std::string name = file_name ? file_name : "";
    // Only the last four characters are compared, lowered ASCII-wise. A name shorter than four
    // characters is compared whole and so matches neither extension.
    std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : name;
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (tail == ".raw") return SaveRAW(file_name, ops);
    if (tail == ".bmp") return SaveBMP(file_name, ops);
    show_message("CTexture::SaveFile : invalid file redirection : " + name + "\n");
    return 0;
}

int CTexture::SaveBMP(const char* file_name, platform::media::FileOps& ops) {
    if (!IsValid() || m_nDepth < 24) return 0;
    const std::size_t image = static_cast<std::size_t>(m_nStride) * m_nHeight;
    // The vector is zero-filled, so the reserved bytes 6 to 9 of the file header stay 0.
    std::vector<unsigned char> out(kFileHeaderSize + kInfoHeaderSize + image);
    put16(out.data(), kBitmapSignature);
    put32(out.data() + 2, static_cast<std::uint32_t>(out.size()));
    // The pixel offset is 14 + 40 = 54, because pixels follow the two fixed-size headers directly.
    put32(out.data() + 10, kFileHeaderSize + kInfoHeaderSize);
    BITMAPINFOHEADER header = m_Header;
    header.biSizeImage = static_cast<DWORD>(image);
    std::memcpy(out.data() + kFileHeaderSize, &header, kInfoHeaderSize);
    std::memcpy(out.data() + kFileHeaderSize + kInfoHeaderSize, m_pData.get(), image);
    return write_replacing(file_name, out, ops);
}

int CTexture::SaveRAW(const char* file_name, platform::media::FileOps& ops) {
    // Bytes written are packed width × height × (depth/8), taken from the start of the buffer.
    const unsigned long long bytes = static_cast<unsigned long long>(m_nWidth) * m_nHeight * (m_nDepth / 8);
    if (static_cast<unsigned long long>(m_nWidth) * m_nHeight * m_nDepth == 0 || !m_pData) {
        show_message("CTexture::SaveFileRAW : invalid image");
        return 0;
    }
    // A RAW file is only ever rewritten, never created; the new file replaces it whole (no stale
    // tail of a longer old file).
    std::error_code ec;
    // Saving fails with the open-for-writing message unless the path already names a regular file.
    if (!std::filesystem::is_regular_file(paintwork::render::fs_path(file_name), ec)) {
        show_message("Unable to open file for writing");
        return 0;
    }
    return write_replacing(file_name, std::span<const unsigned char>(m_pData.get(), static_cast<std::size_t>(bytes)), ops);
}

int CTexture::SwapRB() {
    if (!IsValid()) return 0;
    // Byte 0 and byte 2 of each pixel are swapped; the fourth byte of a 32-bit pixel stays in
    // place.
    const unsigned bytes = m_nDepth / 8;
    for (unsigned y = 0; y < m_nHeight; ++y) {
        unsigned char* p = m_pData.get() + static_cast<std::size_t>(y) * m_nStride;
        for (unsigned x = 0; x < m_nWidth; ++x, p += bytes) std::swap(p[0], p[2]);
    }
    return 1;
}

int CTexture::MakeGrey() {
    if (!IsValid()) return 0;
    const unsigned bytes = m_nDepth / 8;
    for (unsigned y = 0; y < m_nHeight; ++y) {
        unsigned char* p = m_pData.get() + static_cast<std::size_t>(y) * m_nStride;
        for (unsigned x = 0; x < m_nWidth; ++x, p += bytes)
            p[0] = p[1] = p[2] = static_cast<unsigned char>((p[0] + p[1] + p[2] + 1u) / 3u);
    }
    return 1;
}

// The caller owns the returned array and frees it with delete[]. Returns nullptr when there are no
// pixels or the allocation fails.
unsigned char* CTexture::ClonePixels() const {
    if (!m_pData) return nullptr;
    const std::size_t size = static_cast<std::size_t>(m_nStride) * m_nHeight;
    unsigned char* copy = new (std::nothrow) unsigned char[size ? size : 1];
    if (copy) std::memcpy(copy, m_pData.get(), size);
    return copy;
}

// `target` must hold new_height rows of Stride(new_width, depth) bytes each. The source stays
// unchanged.
int CTexture::Resample(unsigned int new_width, unsigned int new_height, unsigned char* target) const {
    if (!IsValid() || !target || !new_width || !new_height) return 0;
    const unsigned bytes = m_nDepth / 8;
    const std::size_t target_stride = static_cast<std::size_t>(Stride(new_width, m_nDepth));
    const double step_y = static_cast<double>(m_nHeight) / new_height, step_x = static_cast<double>(m_nWidth) / new_width;
    for (unsigned i = 0; i < new_height; ++i) {
        const double sy = step_y * i;
        // The next row and column are clamped to the last one, so edge samples blend a pixel with
        // itself. For example, scaling width 2 to 4 gives step 0.5, and j = 3 samples x = 1.5,
        // where x0 = x1 = 1.
        const unsigned y0 = static_cast<unsigned>(sy), y1 = std::min(y0 + 1, m_nHeight - 1);
        const double fy = sy - y0;
        const unsigned char* r0 = m_pData.get() + static_cast<std::size_t>(y0) * m_nStride;
        const unsigned char* r1 = m_pData.get() + static_cast<std::size_t>(y1) * m_nStride;
        unsigned char* d = target + target_stride * i;
        for (unsigned j = 0; j < new_width; ++j, d += bytes) {
            const double sx = step_x * j;
            const unsigned x0 = static_cast<unsigned>(sx), x1 = std::min(x0 + 1, m_nWidth - 1);
            const double fx = sx - x0;
            const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
            const unsigned char *p00 = r0 + x0 * bytes, *p10 = r0 + x1 * bytes, *p01 = r1 + x0 * bytes, *p11 = r1 + x1 * bytes;
            for (unsigned c = 0; c < bytes; ++c) {
                const double v = p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11;
                // The result is rounded to the nearest value and capped at 255. Weights sum to 1,
                // so it is never negative.
                d[c] = static_cast<unsigned char>(std::min(255.0, std::floor(v + 0.5)));
            }
        }
    }
    return 1;
}

namespace {

/// The side a texture side becomes when fitted to powers of two up to 2^n.
unsigned fit_side(unsigned s, int n) {
    // n is at most 30 here (clamped by the caller), so `top` fits in unsigned.
    const unsigned long long top = 1ull << n;
    if (s > top) return static_cast<unsigned>(top);
    // Sizes are snapped to the nearer power of two, with ties going up. For example, 100 lies
    // between 64 and 128, at distances 36 and 28, so it becomes 128; 96 is equally far from both
    // and becomes 128. Sizes above 2^n become 2^n, and 1 stays 1.
    for (int e = 1; e < n; ++e) {
        const unsigned long long lo = 1ull << e, hi = 1ull << (e + 1);
        if (s == lo || s == hi) return s;
        if (lo < s && s < hi) return static_cast<unsigned>((s - lo) < (hi - s) ? lo : hi);
    }
    return s;
}

}  // namespace

int CTexture::FitToPowerOfTwo(int n) {
    if (!m_nWidth || !m_nHeight) return 0;
    // Clamping keeps the shifts in fit_side defined and the result within unsigned.
    n = std::clamp(n, 0, 30);
    const unsigned width = fit_side(m_nWidth, n), height = fit_side(m_nHeight, n);
    // Already fitted: nothing is reallocated and 1 is returned.
    if (width == m_nWidth && height == m_nHeight) return 1;
    const unsigned long long size = static_cast<unsigned long long>(Stride(width, m_nDepth)) * height;
    if (size > kMaxBufferBytes) return 0;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size ? size : 1]);
    if (!buffer) return 0;
    // The GL call is made only when a context is current, since it needs one.
    if (wglGetCurrentContext()) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Depth is unchanged; only width, height and the pixel buffer are replaced, and only after
    // resampling succeeds.
    if (!Resample(width, height, buffer.get())) return 0;
    m_pData = std::move(buffer);
    m_nWidth = width;
    m_nHeight = height;
    UpdateBitmapHeader();
    return 1;
}
