/*
 * Loads a picture file or a bitmap into a kept 24-bit bottom-up DIB and paints it centred in a
 * rectangle on a device context, or paints a list of coloured rectangles scaled to fit that
 * rectangle. InitDC has to come first, since LoadPicture decodes at a size fitted to m_rect and
 * the painters draw on m_hDC. The kept bits may be smaller than the file: m_header holds the
 * decoded size and m_size the file's own size, and PaintDIB places by m_size and stretches when
 * the two differ. TImageDrawDCEx remembers the last file name, reloads only when the name changes
 * or the kept picture is too small, and also enlarges small pictures to fill the rectangle.
 */
#include "nexcore/image_draw.h"

#include <cmath>

#include "nexcore/acstring.h"
#include "platform/media/image_kit.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

/// The file system path of an ANSI name, with Windows separators turned round.
std::string fs_path(const char* ansi) {
    // Backslashes become forward slashes before narrowing, so "C:\pics\a.jpg" is opened as
    // "C:/pics/a.jpg".
    std::wstring wide = TACString(ansi).Wide();
    std::replace(wide.begin(), wide.end(), L'\\', L'/');
    return platform::win::narrow(wide);
}

/// The kit's type of a file name: its own table, and the extensions it leaves out that it reads.
int image_type(std::string_view path) {
    // A nonzero type from the kit's own table is taken as it is; only otherwise are the extra
    // extensions tried.
    if (const int type = platform::media::image_type_from_extension(path)) return type;
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return platform::media::kImageUnknown;
    // The extension keeps its dot and is lowercased, so "photo.JPEG" matches ".jpeg".
    std::string ext(path.substr(dot));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".tga") return platform::media::kImageTga;
    if (ext == ".jpeg") return platform::media::kImageJpg;
    if (ext == ".tiff") return platform::media::kImageTif;
    return platform::media::kImageUnknown;
}

// A positive height marks the rows as bottom-up; biSizeImage is the padded row stride times the
// height, the exact byte count m_bits and the GetDIBits buffer must have.
BITMAPINFOHEADER header_24(int width, int height) {
    BITMAPINFOHEADER h;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(ui::gdi::dib_stride(width, 24) * height);
    return h;
}

}  // namespace

void TImageDrawDC::InitDC(HDC dc, const RECT& rect, COLORREF back) {
    m_hDC = dc;
    m_rect = rect;
    m_crBack = back;
}

void TImageDrawDC::FreeImage() {
    m_header = BITMAPINFOHEADER{};
    m_bits.clear();
    m_size = CSize(0, 0);
}

BOOL TImageDrawDC::GetImageSize(CSize& size) const {
    if (m_bits.empty()) return FALSE;
    size = m_size;
    return TRUE;
}

// Full-size bits serve any rectangle; reduced bits serve only if the placed picture is no larger
// than them. For a 4000x3000 file kept at 800x600, a 400x300 area places 400x300 and serves, while
// a 1600x1200 area needs a new decode.
bool TImageDrawDC::KeptPictureServes(const CRect& area) const {
    if (m_size.cx == m_header.biWidth && m_size.cy == m_header.biHeight) return true;
    const CRect to = PlaceImage(area, m_size);
    return to.Width() <= m_header.biWidth && to.Height() <= m_header.biHeight;
}

bool TImageDrawDC::LoadPicture(const char* file_name) {
    // Cleared first, so any failure below leaves no picture kept; RefreshPicture saves the old
    // state before calling this.
    FreeImage();
    if (!file_name || !*file_name) return false;
    const std::string path = fs_path(file_name);
    const int type = image_type(path);
    if (type == platform::media::kImageUnknown) return false;
    // Decoded for the rectangle: a large JPEG comes at the reduced size the rectangle shows.
    auto fitted = platform::media::load_image_file_to_fit(path, type, m_rect.Width(), m_rect.Height());
    if (!fitted) return false;
    const platform::media::PackedDib* dib = &fitted->dib;
    // A negative height means top-down rows; only 24- and 32-bit pixels are handled.
    if ((dib->bit_count != 24 && dib->bit_count != 32) || dib->width <= 0 || dib->height == 0) return false;
    const int width = dib->width;
    const int height = std::abs(dib->height);
    const int bpp = dib->bit_count / 8;
    const long in_stride = ui::gdi::dib_stride(width, dib->bit_count);
    const long out_stride = ui::gdi::dib_stride(width, 24);
    // Every row must lie inside the byte buffer before any of it is read.
    if (dib->bytes.size() < dib->bits_offset() + static_cast<std::size_t>(in_stride) * height) return false;
    const unsigned char* rows = dib->bytes.data() + dib->bits_offset();
    std::vector<unsigned char> bits;
    if (bpp == 3 && dib->height > 0) {
        // Already the kept layout: 24 bits, bottom-up, the same padding.
        bits.assign(rows, rows + static_cast<std::size_t>(out_stride) * height);
    } else {
        // For 32-bit pixels the first three bytes of each pixel are copied and the fourth is
        // dropped; rows are re-padded to the 24-bit stride.
        bits.assign(static_cast<std::size_t>(out_stride) * height, 0);
        for (int y = 0; y < height; ++y) {
            // Kept bottom-up whatever the file's order.
            const int from = dib->height < 0 ? height - 1 - y : y;
            const unsigned char* src = rows + static_cast<std::size_t>(from) * in_stride;
            unsigned char* dst = bits.data() + static_cast<std::size_t>(y) * out_stride;
            for (int x = 0; x < width; ++x) std::memcpy(dst + 3 * x, src + bpp * x, 3);
        }
    }
    m_header = header_24(width, height);
    m_bits = std::move(bits);
    // The file's size rather than the decoded one, so placement matches a full decode.
    m_size = CSize(fitted->file_width, fitted->file_height);
    return true;
}

// The kept picture is moved aside because LoadPicture frees it; on failure it is put back, so a
// failed refresh keeps showing the old picture.
void TImageDrawDC::RefreshPicture(const char* file_name) {
    BITMAPINFOHEADER header = m_header;
    std::vector<unsigned char> bits = std::move(m_bits);
    const CSize size = m_size;
    if (LoadPicture(file_name)) return;
    m_header = header;
    m_bits = std::move(bits);
    m_size = size;
}

BOOL TImageDrawDC::PaintImage(const char* file_name) {
    const bool loaded = LoadPicture(file_name);
    // Painted even on failure, so the rectangle is at least filled with the background colour.
    PaintDIB();
    return loaded ? TRUE : FALSE;
}

BOOL TImageDrawDC::Bitmap2Dib(HBITMAP bitmap) {
    BITMAP info{};
    if (!CBitmap::FromHandle(bitmap) || !::GetObject(bitmap, sizeof info, &info) || info.bmWidth <= 0 ||
        info.bmHeight <= 0)
        return FALSE;
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc) return FALSE;
    BITMAPINFO request{};
    request.bmiHeader = header_24(info.bmWidth, info.bmHeight);
    std::vector<unsigned char> bits(request.bmiHeader.biSizeImage);
    // Asks for a 24-bit bottom-up copy through a memory DC; anything short of all rows fails,
    // leaving the kept picture as it was.
    const int rows = ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), bits.data(), &request, DIB_RGB_COLORS);
    ::DeleteDC(dc);
    if (rows != info.bmHeight) return FALSE;
    m_header = header_24(info.bmWidth, info.bmHeight);
    m_bits = std::move(bits);
    // Bits and size agree here, so PaintDIB never stretches a picture taken from a bitmap.
    m_size = CSize(info.bmWidth, info.bmHeight);
    return TRUE;
}

CRect TImageDrawDC::PlaceImage(const CRect& area, CSize image) const {
    // Only shrinks, never enlarges. For an area of 200x100 and an image of 400x100, 400*100 >
    // 100*200, so h = 100*200/400 = 50 and w = 200, and the top is 25 pixels down. The products
    // are in long long so large sizes do not overflow.
    long long w = image.cx, h = image.cy;
    if (w > area.Width() || h > area.Height()) {
        // Scaled down by the tighter side, proportions kept.
        if (w * area.Height() > h * area.Width()) {
            h = std::max<long long>(1, h * area.Width() / w);
            w = area.Width();
        } else {
            w = std::max<long long>(1, w * area.Height() / h);
            h = area.Height();
        }
    }
    const int left = area.left + static_cast<int>((area.Width() - w) / 2);
    const int top = area.top + static_cast<int>((area.Height() - h) / 2);
    return CRect(left, top, left + static_cast<int>(w), top + static_cast<int>(h));
}

BOOL TImageDrawDC::PaintDIB() {
    CDC* target = CDC::FromHandle(m_hDC);
    if (!target) return FALSE;
    if (m_rect.IsRectEmpty()) return FALSE;
    // The background is filled before the bits are checked, so an empty picture still clears the
    // area.
    target->FillSolidRect(&m_rect, m_crBack);
    if (m_bits.empty()) return FALSE;
    BITMAPINFO info{};
    info.bmiHeader = m_header;
    HBITMAP picture = ::CreateDIBitmap(m_hDC, &m_header, CBM_INIT, m_bits.data(), &info, DIB_RGB_COLORS);
    if (!picture) return FALSE;
    HDC memory = ::CreateCompatibleDC(m_hDC);
    BOOL done = FALSE;
    if (memory) {
        HGDIOBJ old = ::SelectObject(memory, picture);
        // Placed by the picture's own size: a picture decoded reduced lands where the whole would.
        const CRect to = PlaceImage(m_rect, m_size);
        // An exact size match is copied pixel for pixel; otherwise the kept bits are stretched to
        // the placed rectangle.
        if (to.Width() == m_header.biWidth && to.Height() == m_header.biHeight)
            done = ::BitBlt(m_hDC, to.left, to.top, to.Width(), to.Height(), memory, 0, 0, SRCCOPY);
        else
            done = ::StretchBlt(m_hDC, to.left, to.top, to.Width(), to.Height(), memory, 0, 0, m_header.biWidth,
                                m_header.biHeight, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
    }
    ::DeleteObject(picture);
    return done;
}

void TImageDrawDC::AddRect(double x, double y, double width, double height, int colour) {
    // A negative extent is turned round: x = 5 with width -3 becomes x = 2 with width 3.
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
    m_shapes.push_back(Shape{x, y, width, height, colour});
}

namespace {
/// The host palette's first colours; other indexes draw in white.
COLORREF palette_colour(int index) {
    static const COLORREF kColours[] = {RGB(0, 0, 0),   RGB(255, 0, 0),   RGB(255, 255, 0), RGB(0, 255, 0),
                                        RGB(0, 255, 255), RGB(0, 0, 255), RGB(255, 0, 255), RGB(255, 255, 255)};
    return index >= 0 && index < 8 ? kColours[index] : RGB(255, 255, 255);
}
}  // namespace

BOOL TImageDrawDC::PaintShapes() {
    CDC* target = CDC::FromHandle(m_hDC);
    if (!target || m_rect.IsRectEmpty()) return FALSE;
    target->FillSolidRect(&m_rect, m_crBack);
    if (m_shapes.empty()) return TRUE;
    // The bounding box of all shapes, seeded from the first so no sentinel values are needed.
    double left = m_shapes[0].x, bottom = m_shapes[0].y, right = left, top = bottom;
    for (const Shape& s : m_shapes) {
        left = std::min(left, s.x);
        bottom = std::min(bottom, s.y);
        right = std::max(right, s.x + s.width);
        top = std::max(top, s.y + s.height);
    }
    constexpr int kMargin = 4;
    // The scale fits the box inside the rectangle less a 4-pixel margin on each side, with the box
    // centred. A box of 100x50 in a 208x108 rectangle leaves a room of 200x100 and a scale of 2.
    // The 1e-9 floor keeps a flat box from dividing by zero.
    const double room_w = std::max(m_rect.Width() - 2 * kMargin, 1), room_h = std::max(m_rect.Height() - 2 * kMargin, 1);
    const double w = std::max(right - left, 1e-9), h = std::max(top - bottom, 1e-9);
    const double scale = std::min(room_w / w, room_h / h);
    const double cx = m_rect.left + m_rect.Width() / 2.0, cy = m_rect.top + m_rect.Height() / 2.0;
    const double mx = (left + right) / 2, my = (bottom + top) / 2;
    for (const Shape& s : m_shapes) {
        // Drawing y grows upwards, pixel rows downwards.
        const int x0 = static_cast<int>(std::lround(cx + (s.x - mx) * scale));
        const int x1 = static_cast<int>(std::lround(cx + (s.x + s.width - mx) * scale));
        // The shape's top edge, y plus height, maps to the smaller pixel row.
        const int y0 = static_cast<int>(std::lround(cy - (s.y + s.height - my) * scale));
        const int y1 = static_cast<int>(std::lround(cy - (s.y - my) * scale));
        const COLORREF c = palette_colour(s.colour);
        // Only an outline, in the same colour on all edges, at least one pixel across.
        target->Draw3dRect(x0, y0, std::max(x1 - x0 + 1, 1), std::max(y1 - y0 + 1, 1), c, c);
    }
    return TRUE;
}

CRect TImageDrawDCEx::PlaceImage(const CRect& area, CSize image) const {
    // Fits the image to the area both ways, so small pictures are enlarged too. For an area of
    // 300x300 and an image of 100x50, h = 50*300/100 = 150, w = 300, and the top is 75 pixels
    // down.
    if (image.cx <= 0 || image.cy <= 0 || area.IsRectEmpty()) return TImageDrawDC::PlaceImage(area, image);
    long long w = area.Width(), h = area.Height();
    if (static_cast<long long>(image.cx) * area.Height() > static_cast<long long>(image.cy) * area.Width())
        h = std::max<long long>(1, static_cast<long long>(image.cy) * area.Width() / image.cx);
    else
        w = std::max<long long>(1, static_cast<long long>(image.cx) * area.Height() / image.cy);
    const int left = area.left + static_cast<int>((area.Width() - w) / 2);
    const int top = area.top + static_cast<int>((area.Height() - h) / 2);
    return CRect(left, top, left + static_cast<int>(w), top + static_cast<int>(h));
}

BOOL TImageDrawDCEx::DrawImage(HDC dc, const RECT& rect, const char* file_name) {
    InitDC(dc, rect, GetBackColor());
    const std::string name = file_name ? file_name : "";
    // The kept bits are reused only for the same name and while some are held.
    bool loaded = !GetDibBits().empty() && name == m_file;
    // A picture decoded reduced for a smaller rectangle is read again for this one.
    if (loaded && !KeptPictureServes(GetRect())) RefreshPicture(name.c_str());
    if (!loaded) {
        loaded = LoadPicture(name.c_str());
        // The name is remembered only on success, so a failed file is tried again on the next
        // call.
        m_file = loaded ? name : std::string();
    }
    PaintDIB();
    return loaded ? TRUE : FALSE;
}
