#pragma once
// Geometry helpers and the drawing objects that headless dialogs hand around: nothing is painted,
// but fonts, brushes, bitmaps, image lists and device contexts keep the values code sets on them.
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

/// A GDI object: only its handle-like identity matters here.
class CGdiObject : public CObject {
public:
    BOOL DeleteObject() { return TRUE; }
};

class CFont : public CGdiObject {
public:
    std::wstring face;
    int height = 0;
    BOOL CreatePointFont(int point_size_tenths, const wchar_t* face_name, class CDC* dc = nullptr);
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

/// A bitmap: its size and, when loaded from a resource module, the resource id.
class CBitmap : public CGdiObject {
public:
    /// Loads bitmap `id` from the current resource module; FALSE when it has none.
    BOOL LoadBitmap(UINT id);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
    int width = 0;
    int height = 0;
    UINT resource_id = 0;
    operator HBITMAP() const { return reinterpret_cast<HBITMAP>(const_cast<CBitmap*>(this)); }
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

/// A device context: records colours and modes; drawing calls do nothing.
class CDC : public CObject {
public:
    COLORREF SetTextColor(COLORREF c) { std::swap(c, text_colour); return c; }
    COLORREF GetTextColor() const { return text_colour; }
    COLORREF SetBkColor(COLORREF c) { std::swap(c, bk_colour); return c; }
    int SetBkMode(int mode) { std::swap(mode, bk_mode); return mode; }
    CGdiObject* SelectObject(CGdiObject* obj) { return obj; }
    void FillSolidRect(LPCRECT, COLORREF c) { last_fill = c; }
    void DrawDragRect(LPCRECT rect, SIZE size, LPCRECT last_rect, SIZE last_size) {
        (void)rect;
        (void)size;
        (void)last_rect;
        (void)last_size;
    }
    HDC GetSafeHdc() const { return reinterpret_cast<HDC>(const_cast<CDC*>(this)); }

    COLORREF text_colour = 0;
    COLORREF bk_colour = 0xFFFFFF;
    int bk_mode = 0;
    COLORREF last_fill = 0;
};

/// The device context of a paint (WM_PAINT) or of a window's client area.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(class CWnd* wnd) { (void)wnd; }
};
class CClientDC : public CDC {
public:
    explicit CClientDC(class CWnd* wnd) { (void)wnd; }
};
