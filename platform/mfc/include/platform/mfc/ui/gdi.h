#pragma once
// Geometry helpers and the drawing objects: pens, brushes, fonts, bitmaps that hold pixels and
// device contexts that draw into them (window pictures and memory bitmaps). The drawing itself is
// done with cairo in the .cpp files; nothing here needs a display.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/object.h"
#include "platform/mfc/win_types.h"

class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(int x0, int y0) { x = x0; y = y0; }
    CPoint(POINT p) : POINT(p) {}
    void Offset(int dx, int dy) { x += dx; y += dy; }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
};

class CSize : public SIZE {
public:
    CSize() = default;
    CSize(int cx0, int cy0) { cx = cx0; cy = cy0; }
};

class CRect : public RECT {
public:
    CRect() = default;
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) : RECT(r) {}
    CRect(POINT p, SIZE s) { left = p.x; top = p.y; right = p.x + s.cx; bottom = p.y + s.cy; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    /// Right and bottom edges are outside, as on Windows.
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void InflateRect(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

// Drawing constants.
inline constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5;
inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr UINT DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                      DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6,
                     COLOR_WINDOWTEXT = 8, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15,
                     COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_BTNHIGHLIGHT = 20,
                     COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
                     COLOR_3DFACE = COLOR_BTNFACE, COLOR_3DSHADOW = COLOR_BTNSHADOW,
                     COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int DEFAULT_GUI_FONT = 17;
inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x29;
inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400, FW_BOLD = 700;
// Bitmap formats.
inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD CBM_INIT = 4;
/// Largest width or height a bitmap may have.
inline constexpr int kMaxBitmapSide = 16384;

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};
struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;  // > 0: rows bottom-up; < 0: top-down
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;  // bytes of the bits; 0 lets the call work it out
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
/// A header and, below 16 bits a pixel, the colour table (2, 16 or 256 entries follow in memory).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
struct LOGFONTW {
    LONG lfHeight = 0;  // < 0: character height in pixels; > 0: cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    wchar_t lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTW;
struct NONCLIENTMETRICSW {
    UINT cbSize = 0;
    int iBorderWidth = 0;
    int iScrollWidth = 0;
    int iScrollHeight = 0;
    int iCaptionWidth = 0;
    int iCaptionHeight = 0;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth = 0;
    int iSmCaptionHeight = 0;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth = 0;
    int iMenuHeight = 0;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
};
using NONCLIENTMETRICS = NONCLIENTMETRICSW;

/// A GDI object. Live objects are known by their address, so that a handle that is not one of
/// ours (or is already deleted) is refused rather than followed.
class CGdiObject : public CObject {
public:
    CGdiObject();
    CGdiObject(const CGdiObject& other);
    CGdiObject& operator=(const CGdiObject& other) = default;
    ~CGdiObject() override;
    BOOL DeleteObject() { return TRUE; }
    HGDIOBJ GetSafeHandle() const { return const_cast<CGdiObject*>(this); }
    /// The live object at `handle`, or nullptr for a null or foreign handle.
    static CGdiObject* from_handle(HGDIOBJ handle);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF c) { CreatePen(style, width, c); }
    BOOL CreatePen(int style, int width, COLORREF c);
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
    operator HPEN() const { return reinterpret_cast<HPEN>(const_cast<CPen*>(this)); }
};

class CFont : public CGdiObject {
public:
    std::wstring face;
    /// In tenths of a point when made by CreatePointFont (the value code handed in).
    int height = 0;
    /// Character height in pixels, as drawn.
    int pixel_height = 16;
    LONG weight = FW_NORMAL;
    BOOL CreatePointFont(int point_size_tenths, const wchar_t* face_name, class CDC* dc = nullptr);
    BOOL CreateFontIndirect(const LOGFONTW* lf);
    BOOL CreateFontIndirectW(const LOGFONTW* lf) { return CreateFontIndirect(lf); }
    int GetLogFont(LOGFONTW* lf) const;
    operator HFONT() const { return reinterpret_cast<HFONT>(const_cast<CFont*>(this)); }
    static CFont* FromHandle(HFONT h) { return reinterpret_cast<CFont*>(h); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF c) : colour(c) {}
    BOOL CreateSolidBrush(COLORREF c) { colour = c; return TRUE; }
    COLORREF colour = 0;
    operator HBRUSH() const { return reinterpret_cast<HBRUSH>(const_cast<CBrush*>(this)); }
};

/// A bitmap holding pixels: 32 bits each (0x00RRGGBB in native order), rows top-down without
/// padding. A DIB section also keeps the caller's own copy of the bits in the caller's format;
/// drawing reads it before and writes it back after, so either side may change the pixels.
class CBitmap : public CGdiObject {
public:
    /// Loads bitmap `id` from the current resource module; FALSE when it has none.
    BOOL LoadBitmap(UINT id);
    /// FALSE for a size of 0 or less or above kMaxBitmapSide, or a bit count not in 1, 4, 8, 16,
    /// 24, 32. `bits`, when given, are rows of that many bits a pixel, each padded to 16 bits.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    int GetObject(int size, void* out) const;
    int GetBitmap(BITMAP* out) const { return GetObject(sizeof(BITMAP), out); }
    CSize GetBitmapDimension() const { return CSize(width, height); }
    operator HBITMAP() const { return reinterpret_cast<HBITMAP>(const_cast<CBitmap*>(this)); }
    static CBitmap* FromHandle(HBITMAP h);
    /// Takes over the pixels of `h`, a bitmap made by a handle call (CreateDIBitmap...), which is
    /// freed: `h` is no longer valid. FALSE for any other handle.
    BOOL Attach(HBITMAP h);
    /// Hands the pixels over to a new bitmap handle (freed by ::DeleteObject); nullptr when empty.
    HBITMAP Detach();
    /// Frees the pixels.
    BOOL DeleteObject();

    int width = 0;
    int height = 0;
    UINT resource_id = 0;
    std::vector<std::uint32_t> pixels;  // width * height
    // DIB section: the caller's bits and their layout.
    std::unique_ptr<BYTE[]> dib_bits;
    BITMAPINFOHEADER dib_header;
    bool dib_section = false;
    /// Resizes to `w` x `h` (all white); FALSE for a size out of range.
    bool allocate(int w, int h);
    /// DIB sections: copies the caller's bits in before drawing and back out after it.
    void pull_dib();
    void push_dib();
};

/// A list of equally sized images (toolbars, trees, list controls).
class CImageList : public CObject {
public:
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    /// Cuts bitmap resource `bitmap_id` into images `cx` wide, `mask` being the transparent colour.
    BOOL Create(UINT bitmap_id, int cx, int grow, COLORREF mask);
    int Add(CBitmap* bitmap, COLORREF mask);
    int GetImageCount() const { return count_; }
    BOOL DeleteImageList() { count_ = 0; return TRUE; }
    operator HIMAGELIST() const { return reinterpret_cast<HIMAGELIST>(const_cast<CImageList*>(this)); }
    int image_width() const { return cx_; }

    // Drag images: headless, only the drag state is kept.
    BOOL BeginDrag(int image, CPoint hot_spot) {
        (void)image;
        (void)hot_spot;
        return dragging_ = true, TRUE;
    }
    static BOOL DragEnter(class CWnd* lock, CPoint point) {
        (void)lock;
        (void)point;
        return TRUE;
    }
    static BOOL DragMove(CPoint point) {
        (void)point;
        return TRUE;
    }
    static BOOL DragLeave(class CWnd* lock) {
        (void)lock;
        return TRUE;
    }
    static void EndDrag() {}

private:
    int cx_ = 0;
    int cy_ = 0;
    int count_ = 0;
    bool dragging_ = false;
};

/// A device context. A memory DC (CreateCompatibleDC) draws into the bitmap selected into it; a
/// window DC (CPaintDC, CClientDC, CWnd::GetDC) draws into the window's picture. Coordinates are
/// pixels; rectangles exclude their right and bottom edges, lines their end point.
class CDC : public CObject {
public:
    CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    ~CDC() override;

    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    HDC GetSafeHdc() const { return reinterpret_cast<HDC>(const_cast<CDC*>(this)); }
    /// The live DC at `h`, or nullptr for a null or foreign handle.
    static CDC* FromHandle(HDC h);

    COLORREF SetTextColor(COLORREF c) { std::swap(c, text_colour); return c; }
    COLORREF GetTextColor() const { return text_colour; }
    COLORREF SetBkColor(COLORREF c) { std::swap(c, bk_colour); return c; }
    COLORREF GetBkColor() const { return bk_colour; }
    int SetBkMode(int mode) { std::swap(mode, bk_mode); return mode; }
    int GetBkMode() const { return bk_mode; }

    CBitmap* SelectObject(CBitmap* bitmap);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CGdiObject* SelectObject(CGdiObject* obj);
    CGdiObject* SelectStockObject(int index);
    CBitmap* GetCurrentBitmap() const { return bitmap_; }
    CFont* GetCurrentFont() const { return font_; }
    /// The window whose picture a window DC draws into; nullptr for a memory DC.
    HWND window() const { return window_; }

    void FillSolidRect(LPCRECT rect, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void FillRect(LPCRECT rect, CBrush* brush);
    void FrameRect(LPCRECT rect, CBrush* brush);
    /// Outline with the pen, inside with the brush.
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(LPCRECT rect) { return rect ? Rectangle(rect->left, rect->top, rect->right, rect->bottom) : FALSE; }
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    void Draw3dRect(LPCRECT rect, COLORREF top_left, COLORREF bottom_right);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right);
    COLORREF SetPixel(int x, int y, COLORREF c);
    /// CLR_INVALID outside the bitmap or the clip rectangle.
    COLORREF GetPixel(int x, int y) const;
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    /// Removes the clip rectangle.
    int SelectClipRgn(void* region);
    int GetClipBox(LPRECT rect) const;
    BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop);
    BOOL StretchBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy, DWORD rop);
    BOOL TextOut(int x, int y, const wchar_t* text, int count);
    BOOL TextOut(int x, int y, const std::wstring& text) { return TextOut(x, y, text.c_str(), static_cast<int>(text.size())); }
    /// Lines broken at '\n' unless DT_SINGLELINE; clipped to `rect` unless DT_NOCLIP. Returns the
    /// text height; DT_CALCRECT sets `rect` to the text's extent instead of drawing.
    int DrawText(const wchar_t* text, int count, LPRECT rect, UINT format);
    int DrawText(const std::wstring& text, LPRECT rect, UINT format) { return DrawText(text.c_str(), static_cast<int>(text.size()), rect, format); }
    CSize GetTextExtent(const wchar_t* text, int count) const;
    CSize GetTextExtent(const std::wstring& text) const { return GetTextExtent(text.c_str(), static_cast<int>(text.size())); }
    void DrawDragRect(LPCRECT rect, SIZE size, LPCRECT last_rect, SIZE last_size) {
        (void)rect;
        (void)size;
        (void)last_rect;
        (void)last_size;
    }

    COLORREF text_colour = 0;
    COLORREF bk_colour = 0xFFFFFF;
    int bk_mode = OPAQUE;
    COLORREF last_fill = 0;
    /// The OpenGL pixel format of a memory DC, 0 for none (a window keeps its own format).
    int pixel_format = 0;

protected:
    /// Draws into `bitmap`, the picture of `window`; `bitmap` outlives this DC.
    void attach_picture(CBitmap* bitmap, HWND window);

private:
    /// A bitmap with pixels is selected and still alive (a destroyed one is not followed).
    bool usable() const;
    void plot(int x, int y, COLORREF c);
    RECT clip_bounds() const;
    friend struct DcAccess;

    bool memory_ = false;
    bool deleted_ = false;
    HWND window_ = nullptr;
    CBitmap* bitmap_ = nullptr;
    CBitmap default_bitmap_;  // 1 x 1, selected into a new memory DC
    CPen default_pen_;
    CBrush default_brush_{0xFFFFFF};
    CFont* font_ = nullptr;
    CPen* pen_ = &default_pen_;
    CBrush* brush_ = &default_brush_;
    CPoint pos_;
    bool clipped_ = false;
    RECT clip_{};
};

/// The device context of a paint (WM_PAINT) or of a window's client area.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(class CWnd* wnd);
    ~CPaintDC() override;

private:
    class CWnd* wnd_ = nullptr;
};
class CClientDC : public CDC {
public:
    explicit CClientDC(class CWnd* wnd);
};
/// A window's DC handed out by CWnd::GetDC.
class CWindowPictureDC : public CDC {
public:
    explicit CWindowPictureDC(HWND hwnd);
};

// Handle-level calls. Each refuses (FALSE, 0 or nullptr, changing nothing) a null or foreign
// handle, a size out of range, a bit count not in 1, 4, 8, 16, 24, 32, and a BITMAPINFO whose
// biSizeImage is smaller than the rows it describes.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
int GetObject(HGDIOBJ obj, int size, void* out);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
/// Copies rows [start, start + lines) (counted from the bottom for a bottom-up layout) of `bitmap`
/// into `bits` in the layout `info` asks for; below 16 bits each pixel becomes the nearest colour
/// of our fixed palette, which is written to info->bmiColors. With `bits` null only fills in the
/// header (biSizeImage, and biBitCount when 0). Returns the rows copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
/// The reverse: rows of `bits` in the layout of `info` (its colour table below 16 bits) into `bitmap`.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
/// A bitmap whose bits (in the layout of `info`) the caller reads and writes through `*bits`.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, DWORD rop);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL GetTextExtentPoint32W(HDC dc, const wchar_t* text, int count, SIZE* size);
BOOL GetTextExtentPoint32(HDC dc, const wchar_t* text, int count, SIZE* size);
BOOL TextOutW(HDC dc, int x, int y, const wchar_t* text, int count);
int DrawTextW(HDC dc, const wchar_t* text, int count, LPRECT rect, UINT format);
HFONT CreateFontIndirectW(const LOGFONTW* lf);
HGDIOBJ GetStockObject(int index);
/// The window of a window DC; nullptr for a memory DC or a null or foreign handle.
HWND WindowFromDC(HDC dc);
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
/// SPI_GETNONCLIENTMETRICS fills a NONCLIENTMETRICSW (cbSize set by the caller).
BOOL SystemParametersInfoW(UINT action, UINT param, void* out, UINT win_ini);

namespace ui::gdi {
/// The fixed colour table of `bit_count` (1, 4 or 8) bits: 2, 16 or 256 colours.
const std::vector<RGBQUAD>& palette(int bit_count);
/// Bytes a row of `width` pixels at `bit_count` takes in a DIB (padded to 4 bytes).
long dib_stride(long width, int bit_count);
/// Writes `bitmap` as a PNG file; false when the file cannot be written.
bool write_png(const CBitmap& bitmap, const std::string& path);
/// Has cairo's and fontconfig's font caches released at exit, so that leak checkers see a clean
/// exit. Any code that draws text calls it; only the first call registers.
void release_font_caches_at_exit();
}  // namespace ui::gdi
