// CAVIFile: bitmaps to packed DIBs, DIBs to AVI frames (MJPEG or as they are), and .bmp files to
// bitmaps.
#include "insolar/simulation/avi_file.h"

#include "insolar/simulation/render_opt_dlg.h"
#include "nexcore/settings.h"
#include "platform/media/avi_writer.h"
#include "platform/media/bmp.h"
#include "platform/media/jpeg.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/wnd.h"
#include "platform/win/codepage.h"
#include "platform/win/global_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using platform::media::AviStreamFormat;
using platform::media::AviWriter;

// The 40-byte info header is both copied into every stream format and used as the offset from a
// DIB's start to its colour table and, after that, its rows.
constexpr std::size_t kHeaderSize = sizeof(BITMAPINFOHEADER);
static_assert(kHeaderSize == 40, "BITMAPINFOHEADER is the 40-byte Windows layout");
/// Quality of the fixed codec, on the 0 to 10000 scale of video codecs.
constexpr int kFixedQuality = 10000;
/// Largest .bmp file read: the largest picture we take at 32 bits, with its headers.
constexpr std::uintmax_t kMaxBmpFile = 14 + 124 + 1024 + std::uintmax_t{platform::media::kMaxDibSide} *
                                                                  platform::media::kMaxDibSide * 4;

// The bit depths a DIB may have; BitmapToDIB refuses any other depth before allocating anything.
bool bit_count_listed(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Colour-table entries of a depth: 2^bits up to 8 bits (8 gives 256 entries of 4 bytes, 1024
// bytes), none above.
int colours_of(int bits) { return bits <= 8 ? 1 << bits : 0; }

/// Keeps a global block locked for one scope and frees it at the end.
class LockedBlock {
public:
    // Takes ownership of `h`: every exit from the scope frees the block, and it is unlocked only
    // when the lock succeeded (get() is null otherwise).
    explicit LockedBlock(HGLOBAL h) : h_(h), p_(static_cast<BYTE*>(GlobalLock(h))) {}
    ~LockedBlock() {
        if (p_) GlobalUnlock(h_);
        GlobalFree(h_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    BYTE* get() const { return p_; }

private:
    HGLOBAL h_;
    BYTE* p_;
};

// A stream format is the info header followed by `colour_bytes` of colour table; an 8-bit DIB with
// 256 colours gives 40 + 1024 bytes.
std::vector<unsigned char> header_bytes(const BITMAPINFOHEADER& h, std::size_t colour_bytes, const BYTE* colours) {
    std::vector<unsigned char> out(kHeaderSize + colour_bytes);
    std::memcpy(out.data(), &h, kHeaderSize);
    if (colour_bytes) std::memcpy(out.data() + kHeaderSize, colours, colour_bytes);
    return out;
}

}  // namespace

CAVIFile::CAVIFile() = default;

CAVIFile::~CAVIFile() {
    (void)finish();  // on failure the target is as it was; the owner asks finish() to hear of it
}

// No file is made here; the writer is created at the first frame. A negative width or height lets
// AddFrame take that size from the first frame.
void CAVIFile::Open(const wchar_t* path, int width, int height, int rate) {
    // A recording still open is completed first.
    (void)finish();
    last_error_.clear();
    m_szFileName = path ? path : L"";
    m_nWidth = width;
    m_nHeight = height;
    m_nRate = rate;
    m_bRecording = TRUE;
    m_nFrameCount = 0;
}

// Ends a failed recording: m_bRecording off, so later frames are refused until the next Open, and
// the writer's partial output is discarded; last_error_ stays for finish() to report.
void CAVIFile::stop() {
    m_bRecording = FALSE;
    if (writer_) writer_->discard();
    writer_.reset();
}

// Only the first error is kept: a close failure is recorded only when no earlier error was. A
// second call has no writer and just reports the same result.
bool CAVIFile::finish() {
    if (writer_) {
        auto closed = writer_->close();
        writer_.reset();
        m_bRecording = FALSE;
        if (!closed && last_error_.empty()) last_error_ = closed.error().message;
    }
    return last_error_.empty();
}

// Returns a movable, zeroed global block (header, colour table, bottom-up rows) that the caller
// must free; null for an unlisted depth, a failed allocation or no rows copied.
HGLOBAL CAVIFile::BitmapToDIB(HBITMAP bitmap, int bpp) {
    BITMAP bm;
    if (!bit_count_listed(bpp) || GetObject(bitmap, sizeof bm, &bm) == 0) return nullptr;
    // Rows are padded to whole 32-bit words: width 101 at 24 bits gives (2424 + 31) / 32 × 4 = 304
    // bytes.
    const long row = (static_cast<long>(bm.bmWidth) * bpp + 31) / 32 * 4;
    const int colours = colours_of(bpp);
    const SIZE_T total = kHeaderSize + 4 * colours + static_cast<SIZE_T>(row) * bm.bmHeight;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
    if (!h) return nullptr;
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(h));
    BITMAPINFOHEADER& hd = info->bmiHeader;
    hd.biSize = kHeaderSize;
    hd.biWidth = bm.bmWidth;
    hd.biHeight = bm.bmHeight;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(bpp);
    hd.biCompression = BI_RGB;
    // The size of the pixel rows alone, row × height.
    hd.biSizeImage = static_cast<DWORD>(total - kHeaderSize - 4 * colours);
    hd.biClrUsed = static_cast<DWORD>(colours);
    HDC dc = CreateCompatibleDC(nullptr);
    BYTE* bits = reinterpret_cast<BYTE*>(info) + kHeaderSize + 4 * colours;
    const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), bits, info, DIB_RGB_COLORS);
    hd.biClrUsed = static_cast<DWORD>(colours);  // GetDIBits may have changed it
    DeleteDC(dc);
    GlobalUnlock(h);
    // Zero rows means GetDIBits failed, so the block is freed here rather than returned.
    if (rows == 0) {
        GlobalFree(h);
        return nullptr;
    }
    return h;
}

// The file size is checked against kMaxBmpFile before anything is allocated, and the whole file is
// read at once; read_bmp then validates it.
BOOL CAVIFile::ReadBitmapFile(const wchar_t* path, CBitmap& bitmap) {
    if (!path) return FALSE;
    const std::string name = platform::win::narrow(path);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(name, ec);
    if (ec || size > kMaxBmpFile) return FALSE;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return FALSE;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    // An empty file skips fread, so got is 0 and the size check passes; read_bmp decides on the
    // empty bytes.
    const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got != bytes.size()) return FALSE;
    auto dib = platform::media::read_bmp(bytes);
    if (!dib) return FALSE;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib->bytes.data());
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP h = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, dib->bytes.data() + dib->bits_offset(), info, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (!h) return FALSE;
    // The caller's old bitmap is deleted only once the new one exists; if Attach fails the new
    // handle is deleted instead.
    bitmap.DeleteObject();
    if (!bitmap.Attach(h)) {
        DeleteObject(h);
        return FALSE;
    }
    return TRUE;
}

// FindFile must resolve the path first; each failure step returns FALSE and adds no frame.
BOOL CAVIFile::AddFrameFromBmpFile(TWCString path) {
    std::wstring found;
    if (!VskExport::FindFile(path.c_str(), found)) return FALSE;
    CBitmap bitmap;
    if (!ReadBitmapFile(found.c_str(), bitmap)) return FALSE;
    return AddFrame(bitmap);
}

// Chooses the codec and creates the writer for the first frame; a rate of zero or less, or
// cancelling the codec dialog, gives false.
bool CAVIFile::start_file(const BITMAPINFOHEADER& header) {
    if (m_nRate <= 0) return false;
    if (m_bAskOptions) {
        ui::ResourceScope resources(insolar::simulation::simulation_resources());
        CAviCodecDlg dialog(CWnd::FromHandle(m_hWnd));
        if (dialog.DoModal() != IDOK) return false;
        codec_ = dialog.m_nCodec == 0 ? kUncompressed : kMjpeg;
        // The dialog's 0 to 100 is kept on the 0 to 10000 scale: 75 becomes 7500.
        quality_ = std::clamp(dialog.m_nQuality, 0, 100) * 100;
    } else {
        codec_ = kMjpeg;
        quality_ = kFixedQuality;
    }
    AviStreamFormat format;
    format.width = m_nWidth;
    format.height = m_nHeight;
    format.rate = static_cast<std::uint32_t>(m_nRate);
    format.suggested_buffer_size = header.biSizeImage;
    if (codec_ == kMjpeg) {
        BITMAPINFOHEADER mj = header;
        mj.biBitCount = 24;
        mj.biCompression = platform::media::fourcc("MJPG");
        // MJPEG frames are declared 24-bit: 640 × 480 gives 921600 bytes.
        mj.biSizeImage = static_cast<DWORD>(m_nWidth) * static_cast<DWORD>(m_nHeight) * 3;
        mj.biClrUsed = 0;
        format.handler = platform::media::fourcc("MJPG");
        format.format = header_bytes(mj, 0, nullptr);
    } else {
        // The colour table is read from the bytes after `header`, so `header` must be the start of
        // a DIB block, as AddFrame passes it.
        const BYTE* colours = reinterpret_cast<const BYTE*>(&header) + kHeaderSize;
        format.format = header_bytes(header, 4 * static_cast<std::size_t>(header.biClrUsed), colours);
    }
    auto w = ops_ ? AviWriter::create(platform::win::narrow(m_szFileName.str()), std::move(format), *ops_)
                  : AviWriter::create(platform::win::narrow(m_szFileName.str()), std::move(format));
    if (!w) {
        last_error_ = w.error().message;
        return false;
    }
    writer_ = std::move(*w);
    return true;
}

bool CAVIFile::write_frame(const BYTE* dib) {
    const auto& h = *reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    const BYTE* rows = dib + kHeaderSize + 4 * static_cast<std::size_t>(h.biClrUsed);
    // The frame's position is frame count × rate: frame 3 at rate 25 is 75.
    const auto position = static_cast<std::uint32_t>(m_nFrameCount) * static_cast<std::uint32_t>(m_nRate);
    auto failed = [&](const std::string& why) {
        last_error_ = why;
        return false;
    };
    if (codec_ == kUncompressed) {
        auto written = writer_->write_frame(position, {rows, h.biSizeImage});
        return written ? true : failed(written.error().message);
    }
    // Back to 0 to 100 for the JPEG encoder: 7500 gives 75.
    const int quality = quality_ / 100;
    auto jpeg = [&]() -> Result<std::vector<unsigned char>> {
        if (h.biBitCount == 32 || h.biBitCount == 24) {
            // Bottom-up rows: the top row of the picture is the last one stored.
            const std::ptrdiff_t stride = (static_cast<std::ptrdiff_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
            const auto layout =
                h.biBitCount == 32 ? platform::media::PixelLayout::Bgrx32 : platform::media::PixelLayout::Bgr24;
            // Starting at the last stored row with a negative stride hands the encoder the picture
            // top row first; a height of 480 starts at stored row 479.
            return platform::media::encode_jpeg({h.biWidth, h.biHeight, layout, rows + stride * (h.biHeight - 1), -stride},
                                                quality);
        }
        // Other depths are first turned into packed 24-bit BGR from the whole DIB (header, colour
        // table and rows).
        const std::size_t size = kHeaderSize + 4 * static_cast<std::size_t>(h.biClrUsed) + h.biSizeImage;
        auto bgr = platform::media::dib_to_bgr({dib, size});
        if (!bgr) return platform::fail(bgr.error().message);
        return platform::media::encode_jpeg({h.biWidth, h.biHeight, platform::media::PixelLayout::Bgr24, bgr->data(),
                                             static_cast<std::ptrdiff_t>(h.biWidth) * 3},
                                            quality);
    }();
    if (!jpeg) return failed("cannot write " + platform::win::narrow(m_szFileName.str()) + ": " + jpeg.error().message);
    auto written = writer_->write_frame(position, *jpeg);
    return written ? true : failed(written.error().message);
}

// Converts the bitmap at m_nBitsPerPixel; a frame of another size is refused without ending the
// recording.
BOOL CAVIFile::AddFrame(CBitmap& bitmap) {
    if (!m_bRecording) return FALSE;
    HGLOBAL dib = BitmapToDIB(bitmap, m_nBitsPerPixel);
    if (!dib) return FALSE;
    LockedBlock block(dib);
    const auto& header = *reinterpret_cast<const BITMAPINFOHEADER*>(block.get());
    if ((m_nWidth >= 0 && m_nWidth != header.biWidth) || (m_nHeight >= 0 && m_nHeight != header.biHeight)) return FALSE;
    m_nWidth = header.biWidth;
    m_nHeight = header.biHeight;
    // Only the first frame creates the file, after asking whether an existing one may be replaced.
    if (m_nFrameCount == 0 && !writer_) {
        std::wstring found;
        std::error_code ec;
        const bool exists = VskExport::FindFile(m_szFileName.GetString(), found) ||
                            std::filesystem::exists(platform::win::narrow(m_szFileName.str()), ec);
        if (exists) {
            const std::wstring question = m_szFileName.str() + L" 文件已经存在，是否录像并替换此文件?";
            // Yes keeps the old file until the new one is complete (it is replaced when the
            // writer is deleted); No writes nothing and the next frame asks again.
            if (MessageBox(m_hWnd, question.c_str(), L"自动录像", MB_YESNO) != IDYES) return FALSE;
        }
        if (!start_file(header)) {
            // A failed start ends the recording, so every later AddFrame returns FALSE until Open
            // is called again.
            stop();
            return FALSE;
        }
    }
    if (!writer_ || !write_frame(block.get())) {
        stop();
        return FALSE;
    }
    // Counted only after a successful write, so positions stay consecutive multiples of the rate.
    ++m_nFrameCount;
    return TRUE;
}
