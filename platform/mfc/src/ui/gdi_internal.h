#pragma once
// What the GDI sources share: the registry of live objects and the DIB row conversions.
#include "platform/mfc/ui/gdi.h"

namespace ui::gdi {

/// Live GDI objects and DCs, so that a foreign or deleted handle is refused.
void register_object(const void* p);
void unregister_object(const void* p);
bool is_live(const void* p);
void register_dc(const CDC* dc);
void unregister_dc(const CDC* dc);
bool is_live_dc(const void* p);
/// A heap object made by a handle call (CreateDIBitmap, ...); DeleteObject frees it.
void adopt(CGdiObject* obj);
bool release_adopted(void* p);
bool is_adopted(const void* p);
/// The same for a DC made by CreateCompatibleDC(HDC); DeleteDC frees it.
void adopt_dc(CDC* dc);
bool release_adopted_dc(CDC* dc);

inline bool side_in_range(long v) { return v > 0 && v <= kMaxBitmapSide; }
inline bool bit_count_listed(int b) { return b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32; }

inline std::uint32_t to_pixel(COLORREF c) {
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}
inline COLORREF to_colour(std::uint32_t p) {
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

/// Checks `h` describes rows we can convert (size, bit count, BI_RGB, biSizeImage large enough
/// for `lines` rows when it is set).
bool dib_header_ok(const BITMAPINFOHEADER& h, long lines);
/// Rows [start, start + lines) of the DIB `bits` (laid out per `h`, colours per `colours`) into
/// `bm`, whose size may differ: only the common part is copied.
void dib_to_pixels(const BYTE* bits, const BITMAPINFOHEADER& h, const RGBQUAD* colours, std::size_t ncolours,
                   CBitmap& bm, long start, long lines);
/// The reverse, below 16 bits mapping each pixel to the nearest colour of our palette.
void pixels_to_dib(const CBitmap& bm, BYTE* bits, const BITMAPINFOHEADER& h, long start, long lines);

}  // namespace ui::gdi
