// Device contexts: fills, frames, lines and pixels drawn directly (exact to the pixel, by GDI's
// rules), text and scaled copies through cairo.
#include "platform/mfc/ui/gdi.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "gdi_internal.h"

using namespace ui::gdi;

namespace {

/// The family every font is drawn with: it covers both Latin and CJK text.
constexpr const char* kFontFamily = "WenQuanYi Micro Hei";

/// Keeps a DIB section's caller-visible bits in step around a drawing call.
class BitsInStep {
public:
    // Pulls the DIB bytes in on construction, so drawing starts from the caller's latest writes.
    // It pushes them back on destruction only when `writes` is set. A source that is only read
    // therefore never overwrites the caller's bytes.
    BitsInStep(CBitmap* bm, bool writes) : bm_(bm), writes_(writes) {
        if (bm_) bm_->pull_dib();
    }
    ~BitsInStep() {
        if (bm_ && writes_) bm_->push_dib();
    }
    BitsInStep(const BitsInStep&) = delete;
    BitsInStep& operator=(const BitsInStep&) = delete;

private:
    CBitmap* bm_;
    bool writes_;
};

// The result may be inverted when the two rectangles do not overlap. `empty` detects that case.
RECT intersect(RECT a, RECT b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}
bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Wraps the pixel vector without copying: the 0x00RRGGBB words serve as cairo RGB24 pixels, with a
// stride of width × 4. The vector must not be resized while the surface lives.
cairo_surface_t* surface_of(CBitmap& bm) {
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bm.pixels.data()), CAIRO_FORMAT_RGB24,
                                               bm.width, bm.height, bm.width * 4);
}

void set_colour(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Registers the exit-time cache cleanup on first use. The weight picks bold at FW_BOLD or above.
// The size is the font's pixel height, or 12 with no font.
void set_font(cairo_t* cr, const CFont* font) {
    ui::gdi::release_font_caches_at_exit();
    bool bold = font && font->weight >= FW_BOLD;
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font ? font->pixel_height : 12);
    cairo_font_options_t* opt = cairo_font_options_create();
    cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, opt);
    cairo_font_options_destroy(opt);
}

// Encodes each wchar_t by itself. Surrogate values and values above 0x10FFFF become U+FFFD, so on
// a 16-bit wchar_t each half of a pair becomes its own U+FFFD. For example, U+00E9 becomes C3 A9.
std::string utf8(std::wstring_view text) {
    std::string out;
    for (wchar_t wc : text) {
        auto c = static_cast<std::uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
std::string utf8(const wchar_t* text, int count) {
    if (!text) return {};
    // A negative count means the text runs to its terminating NUL.
    return utf8(std::wstring_view(text, count < 0 ? wcslen(text) : static_cast<std::size_t>(count)));
}

/// Measures with a scratch surface when the DC has no pixels.
struct Measure {
    double advance = 0;
    double ascent = 0;
    double height = 0;
};
Measure measure(cairo_t* cr, const std::string& s) {
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr, s.c_str(), &te);
    // The height is the font's ascent plus descent, not the string's ink. An empty string
    // therefore still measures one full line.
    return Measure{te.x_advance, fe.ascent, fe.ascent + fe.descent};
}
Measure measure(const CFont* font, const std::string& s) {
    // A 1×1 scratch surface is enough, since only metrics are read from it.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    set_font(cr, font);
    Measure m = measure(cr, s);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return m;
}

std::vector<std::wstring> split_lines(const wchar_t* text, int count, bool single) {
    // Null text is treated as empty and yields one empty line.
    std::wstring all = text ? std::wstring(text, count < 0 ? wcslen(text) : static_cast<std::size_t>(count)) : L"";
    if (single) {
        // In single-line mode, line feeds become spaces and carriage returns are dropped.
        std::replace(all.begin(), all.end(), L'\n', L' ');
        std::erase(all, L'\r');
        return {all};
    }
    std::vector<std::wstring> lines;
    std::size_t from = 0;
    for (;;) {
        // Splits at each line feed, so a trailing one adds an empty last line. "a\r\nb\n" gives
        // "a", "b" and "".
        std::size_t nl = all.find(L'\n', from);
        std::wstring line = all.substr(from, nl == std::wstring::npos ? std::wstring::npos : nl - from);
        std::erase(line, L'\r');
        lines.push_back(line);
        if (nl == std::wstring::npos) break;
        from = nl + 1;
    }
    return lines;
}

}  // namespace

struct DcAccess {
    static CBitmap* bitmap(CDC& dc) { return dc.bitmap_; }
};

// Registering makes the object's address a handle that FromHandle accepts. The stock GUI font is
// selected from the start.
CDC::CDC() {
    register_dc(this);
    font_ = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
}
CDC::~CDC() { unregister_dc(this); }

CDC* CDC::FromHandle(HDC h) {
    // A handle is the CDC's address. It is cast only after the registry confirms it, and a DC
    // marked deleted is refused.
    if (!is_live_dc(h)) return nullptr;
    CDC* dc = reinterpret_cast<CDC*>(h);
    return dc->deleted_ ? nullptr : dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    // A non-null source DC must be live. The new DC starts with a 1×1 bitmap of its own and is
    // marked as a memory DC, so it can take bitmaps. Clearing `deleted_` lets a deleted DC be made
    // usable again.
    if (dc && !FromHandle(dc->GetSafeHdc())) return FALSE;
    default_bitmap_.allocate(1, 1);
    bitmap_ = &default_bitmap_;
    memory_ = true;
    deleted_ = false;
    return TRUE;
}

BOOL CDC::DeleteDC() {
    // A second delete fails.
    if (deleted_) return FALSE;
    bitmap_ = nullptr;
    deleted_ = true;
    return TRUE;
}

void CDC::attach_picture(CBitmap* bitmap, HWND window) {
    bitmap_ = bitmap;
    window_ = window;
}

// Checked by every drawing call: the bitmap must be selected, still registered and allocated.
bool CDC::usable() const { return bitmap_ && is_live(bitmap_) && !bitmap_->pixels.empty(); }

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    // Only a memory DC takes a bitmap, and only one of ours holding pixels.
    if (!memory_ || !bitmap || !CBitmap::FromHandle(*bitmap) || bitmap->pixels.empty()) return nullptr;
    CBitmap* old = bitmap_;
    bitmap_ = bitmap;
    return old;
}
CPen* CDC::SelectObject(CPen* pen) {
    if (!pen || !is_live(pen)) return nullptr;
    // Hands back whatever was selected before.
    std::swap(pen, pen_);
    return pen;
}
CBrush* CDC::SelectObject(CBrush* brush) {
    if (!brush || !is_live(brush)) return nullptr;
    std::swap(brush, brush_);
    return brush;
}
CFont* CDC::SelectObject(CFont* font) {
    if (!font || !is_live(font)) return nullptr;
    std::swap(font, font_);
    return font;
}
CGdiObject* CDC::SelectObject(CGdiObject* obj) {
    // Dispatches on the dynamic type. Anything that is not a bitmap, pen, brush or font selects
    // nothing.
    if (auto* b = dynamic_cast<CBitmap*>(obj)) return SelectObject(b);
    if (auto* p = dynamic_cast<CPen*>(obj)) return SelectObject(p);
    if (auto* b = dynamic_cast<CBrush*>(obj)) return SelectObject(b);
    if (auto* f = dynamic_cast<CFont*>(obj)) return SelectObject(f);
    return nullptr;
}
CGdiObject* CDC::SelectStockObject(int index) {
    return SelectObject(CGdiObject::from_handle(GetStockObject(index)));
}

RECT CDC::clip_bounds() const {
    const bool ok = usable();
    // A DC with nothing usable to draw on has an empty bounds rectangle, so every clip test fails.
    RECT all{0, 0, ok ? bitmap_->width : 0, ok ? bitmap_->height : 0};
    return clipped_ ? intersect(all, clip_) : all;
}

int CDC::IntersectClipRect(int l, int t, int r, int b) {
    // Successive calls only narrow the clip. Returns 1 when nothing is left, 2 otherwise.
    clip_ = clipped_ ? intersect(clip_, RECT{l, t, r, b}) : RECT{l, t, r, b};
    clipped_ = true;
    return empty(clip_) ? 1 : 2;  // NULLREGION, SIMPLEREGION
}
int CDC::SelectClipRgn(void* region) {
    (void)region;
    // Any region argument simply removes the clip.
    clipped_ = false;
    return 2;
}
int CDC::GetClipBox(LPRECT rect) const {
    if (!rect) return 0;
    *rect = clip_bounds();
    return empty(*rect) ? 1 : 2;
}

// Does no usable() check and no DIB sync: callers must do both first. Points outside the clip are
// dropped.
void CDC::plot(int x, int y, COLORREF c) {
    RECT b = clip_bounds();
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return;
    bitmap_->pixels[static_cast<std::size_t>(y) * bitmap_->width + x] = to_pixel(c);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF c) {
    // Both colours are recorded even when the rectangle is null or the DC cannot draw.
    last_fill = c;
    bk_colour = c;  // as on Windows, the fill colour becomes the background colour
    if (!rect || !usable()) return;
    BitsInStep step(bitmap_, true);
    RECT r = intersect(*rect, clip_bounds());
    const std::uint32_t px = to_pixel(c);
    for (long y = r.top; y < r.bottom; ++y)
        std::fill_n(bitmap_->pixels.begin() + y * bitmap_->width + r.left, std::max<long>(0, r.right - r.left), px);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, c);
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    if (!brush || !is_live(brush)) return;
    // Saved and restored, because FillSolidRect overwrites the background colour. Only the brush's
    // colour is used.
    COLORREF keep = bk_colour;
    FillSolidRect(rect, brush->colour);
    bk_colour = keep;
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
    if (!rect || !brush || !is_live(brush) || rect->right <= rect->left || rect->bottom <= rect->top) return;
    const RECT& r = *rect;
    // Four one-pixel strips along the inside edges. For {0,0,10,10}, they are rows 0 and 9 and
    // columns 0 and 9.
    for (RECT side : {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                      RECT{r.left, r.top, r.left + 1, r.bottom}, RECT{r.right - 1, r.top, r.right, r.bottom}})
        FillRect(&side, brush);
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    if (!usable()) return FALSE;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    // Anything under 2 pixels in a side draws nothing but still counts as success.
    if (r - l < 2 || b - t < 2) return TRUE;
    // The fill stops one pixel inside each edge, where the outline goes. For l = 0 and r = 10, the
    // fill covers x 1 to 8 and the outline sits at x 0 and x 9.
    RECT inside{l + 1, t + 1, r - 1, b - 1};
    FillRect(&inside, brush_);
    if (pen_->style != PS_NULL) {
        CPoint keep = pos_;
        MoveTo(l, t);
        LineTo(r - 1, t);
        LineTo(r - 1, b - 1);
        LineTo(l, b - 1);
        // Returns to the start because LineTo never draws its end point. The saved position is
        // restored afterwards, so drawing the rectangle does not move the current point.
        LineTo(l, t);
        pos_ = keep;
    }
    return TRUE;
}

CPoint CDC::MoveTo(int x, int y) {
    CPoint old = pos_;
    pos_ = CPoint(x, y);
    return old;
}

BOOL CDC::LineTo(int x, int y) {
    CPoint from = pos_;
    // The current point moves even when nothing can be drawn.
    pos_ = CPoint(x, y);
    if (!usable()) return FALSE;
    if (pen_->style == PS_NULL) return TRUE;
    BitsInStep step(bitmap_, true);
    // Dash patterns of one-pixel pens: pixels on, pixels off.
    int on = 0, off = 0;
    // Dot and dash lengths are counted in steps along the line, not in true distance.
    if (pen_->style == PS_DOT) on = off = 3;
    if (pen_->style == PS_DASH) on = 18, off = 6;
    // Centres a square pen on each point. Width 3 gives half = 1 and covers x0 − 1 to x0 + 1.
    // Width 2 gives half = 0 and covers x0 to x0 + 1.
    const int half = (pen_->width - 1) / 2;
    int x0 = from.x, y0 = from.y;
    // dy is kept negative, so one error term serves every octant.
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    // Bresenham, the end point excluded.
    for (long n = 0; x0 != x || y0 != y; ++n) {
        // Because the end point is excluded, a zero-length line draws nothing, and chained LineTo
        // calls do not paint shared points twice.
        if (on == 0 || n % (on + off) < on)
            for (int py = y0 - half; py < y0 - half + pen_->width; ++py)
                for (int px = x0 - half; px < x0 - half + pen_->width; ++px) plot(px, py, pen_->colour);
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
    return TRUE;
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF top_left, COLORREF bottom_right) {
    if (rect) Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, top_left, bottom_right);
}
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right) {
    COLORREF keep = bk_colour;
    // The top and left edges stop one pixel short, so the bottom-right colour owns both far
    // corners. With x = 0 and cx = 4, the top edge covers x 0 to 2 and the right edge is column 3
    // at full height.
    FillSolidRect(x, y, cx - 1, 1, top_left);
    FillSolidRect(x, y, 1, cy - 1, top_left);
    FillSolidRect(x + cx - 1, y, 1, cy, bottom_right);
    FillSolidRect(x, y + cy - 1, cx, 1, bottom_right);
    bk_colour = keep;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    if (!usable()) return CLR_INVALID;
    RECT b = clip_bounds();
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return CLR_INVALID;
    BitsInStep step(bitmap_, true);
    plot(x, y, c);
    // Reports the requested colour as 24 bits, not a value read back from the bitmap.
    return c & 0xFFFFFF;
}

COLORREF CDC::GetPixel(int x, int y) const {
    if (!usable()) return CLR_INVALID;
    RECT b = clip_bounds();
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return CLR_INVALID;
    // Pulled so that a read of a DIB section sees bytes the caller wrote through its pointer.
    bitmap_->pull_dib();
    return to_colour(bitmap_->pixels[static_cast<std::size_t>(y) * bitmap_->width + x]);
}

BOOL CDC::BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop) {
    if (rop != SRCCOPY || !src || !FromHandle(src->GetSafeHdc()) || !usable() || !src->usable()) return FALSE;
    if (cx <= 0 || cy <= 0) return FALSE;
    BitsInStep in(src->bitmap_, false);
    BitsInStep out(bitmap_, true);
    const CBitmap& s = *src->bitmap_;
    // The destination is first clipped, then limited to where source pixels exist. With x = 10, sx
    // = 0 and a source 5 wide, only columns 10 to 14 are written.
    RECT d = intersect(RECT{x, y, x + cx, y + cy}, clip_bounds());
    // Keep to source pixels that exist.
    d = intersect(d, RECT{x - sx, y - sy, x - sx + s.width, y - sy + s.height});
    if (empty(d)) return TRUE;
    // When a DC copies from its own bitmap, a snapshot is taken, so overlapping areas read the
    // original pixels rather than ones just written.
    const std::vector<std::uint32_t> copy = (&s == bitmap_) ? s.pixels : std::vector<std::uint32_t>{};
    const std::uint32_t* from = (&s == bitmap_) ? copy.data() : s.pixels.data();
    for (long row = d.top; row < d.bottom; ++row) {
        const std::uint32_t* line = from + static_cast<std::size_t>(row - y + sy) * s.width + (d.left - x + sx);
        std::copy_n(line, d.right - d.left, bitmap_->pixels.begin() + row * bitmap_->width + d.left);
    }
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy, DWORD rop) {
    if (rop != SRCCOPY || !src || !FromHandle(src->GetSafeHdc()) || !usable() || !src->usable()) return FALSE;
    if (cx == 0 || cy == 0 || scx == 0 || scy == 0) return FALSE;
    // Equal positive sizes need no scaling and take the exact pixel copy.
    if (cx == scx && cy == scy && cx > 0 && cy > 0) return BitBlt(x, y, cx, cy, src, sx, sy, rop);
    BitsInStep in(src->bitmap_, false);
    BitsInStep out(bitmap_, true);
    CBitmap copy;
    CBitmap* s = src->bitmap_;
    // Copying onto the same bitmap goes through a snapshot, so that cairo never reads the buffer
    // it is writing.
    if (s == bitmap_) {
        copy.allocate(s->width, s->height);
        copy.pixels = s->pixels;
        s = &copy;
    }
    cairo_surface_t* from = surface_of(*s);
    cairo_surface_t* to = surface_of(*bitmap_);
    cairo_t* cr = cairo_create(to);
    RECT b = clip_bounds();
    cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top);
    cairo_clip(cr);
    // Negative sizes mirror the image: the clip uses the normalised destination rectangle, while
    // the scale below turns negative.
    cairo_rectangle(cr, std::min(x, x + cx), std::min(y, y + cy), std::abs(cx), std::abs(cy));
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(cx) / scx, static_cast<double>(cy) / scy);
    cairo_translate(cr, -sx, -sy);
    // This clip is in source coordinates, after the transform, so it limits painting to the chosen
    // source rectangle.
    cairo_rectangle(cr, sx, sy, scx, scy);
    cairo_clip(cr);
    cairo_set_source_surface(cr, from, 0, 0);
    // Nearest sampling keeps pixels hard-edged. Pad extension repeats edge pixels instead of
    // fading to nothing past the source edge, and the SOURCE operator replaces the destination
    // outright.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushed so that the finished drawing is in the pixel vector before the surface goes away.
    cairo_surface_flush(to);
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
    return TRUE;
}

CSize CDC::GetTextExtent(const wchar_t* text, int count) const {
    Measure m = measure(font_, utf8(text, count));
    // Rounds up, with a small tolerance: 10.0000001 stays 10, while 10.3 becomes 11. The height
    // comes from the font, so empty text still gives one line's height.
    return CSize(static_cast<int>(std::ceil(m.advance - 1e-6)), static_cast<int>(std::ceil(m.height - 1e-6)));
}

namespace {

/// Draws lines of text with their tops at `y` onwards, each placed by `format` within `box`,
/// clipped to `clip`.
void draw_lines(CBitmap& bm, const RECT& clip, const CFont* font, const std::vector<std::wstring>& lines, RECT box,
                UINT format, int y, COLORREF text, COLORREF back, bool opaque) {
    cairo_surface_t* surface = surface_of(bm);
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
    set_font(cr, font);
    for (const std::wstring& line : lines) {
        std::string s = utf8(line);
        Measure m = measure(cr, s);
        // Widths use the same rounding as GetTextExtent, so placement agrees with measured
        // extents.
        int width = static_cast<int>(std::ceil(m.advance - 1e-6));
        int line_height = static_cast<int>(std::ceil(m.height - 1e-6));
        int x = box.left;
        // Centred lines split the spare width evenly: a 30-pixel line in a box from 0 to 100
        // starts at 35. Right-aligned lines end at the box's right edge.
        if (format & DT_CENTER) x = box.left + (box.right - box.left - width) / 2;
        else if (format & DT_RIGHT) x = box.right - width;
        if (opaque) {
            set_colour(cr, back);
            // The background is filled only behind the line's own width and height, not across the
            // whole box.
            cairo_rectangle(cr, x, y, width, line_height);
            cairo_fill(cr);
        }
        set_colour(cr, text);
        // Cairo places text by its baseline, so the top of the line is moved down by the rounded
        // ascent.
        cairo_move_to(cr, x, y + std::round(m.ascent));
        cairo_show_text(cr, s.c_str());
        y += line_height;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

}  // namespace

BOOL CDC::TextOut(int x, int y, const wchar_t* text, int count) {
    if (!usable() || !text) return FALSE;
    BitsInStep step(bitmap_, true);
    // A zero-width box at the point keeps the text left-aligned at x.
    RECT box{x, y, x, y};
    draw_lines(*bitmap_, clip_bounds(), font_, {std::wstring(text, count < 0 ? wcslen(text) : count)}, box, DT_LEFT,
               y, text_colour, bk_colour, bk_mode != TRANSPARENT);
    return TRUE;
}

int CDC::DrawText(const wchar_t* text, int count, LPRECT rect, UINT format) {
    if (!rect || !text) return 0;
    // Line height is taken once from the font, so every line, blank ones included, has the same
    // height.
    std::vector<std::wstring> lines = split_lines(text, count, format & DT_SINGLELINE);
    int line_height = GetTextExtent(L"", 0).cy;
    int total = line_height * static_cast<int>(lines.size());
    // Measuring needs no pixels. It sets only the right and bottom edges and returns the total
    // height.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::wstring& l : lines) widest = std::max<int>(widest, GetTextExtent(l).cx);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    if (!usable()) return 0;
    int y = rect->top;
    // Vertical placement applies only to single-line text. Multi-line text always starts at the
    // top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - line_height) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - line_height;
    }
    BitsInStep step(bitmap_, true);
    // Drawing is confined to the rectangle unless DT_NOCLIP is given, and it is always confined to
    // the DC clip. The total height is returned even if nothing could be drawn.
    RECT clip = (format & DT_NOCLIP) ? clip_bounds() : intersect(clip_bounds(), *rect);
    if (!empty(clip))
        draw_lines(*bitmap_, clip, font_, lines, *rect, format, y, text_colour, bk_colour, bk_mode != TRANSPARENT);
    return total;
}

// Handle-level calls.

HDC CreateCompatibleDC(HDC dc) {
    // A non-null handle that is not a live DC fails before anything is allocated.
    if (dc && !CDC::FromHandle(dc)) return nullptr;
    // The new DC is handed to adopt_dc, and its address serves as its handle.
    auto* mem = new CDC;
    mem->CreateCompatibleDC(CDC::FromHandle(dc));
    adopt_dc(mem);
    return mem->GetSafeHdc();
}

BOOL DeleteDC(HDC dc) {
    CDC* d = CDC::FromHandle(dc);
    if (!d) return FALSE;
    // DCs made by CreateCompatibleDC(HDC) are freed; a CDC object only forgets its bitmap.
    return release_adopted_dc(d) ? TRUE : d->DeleteDC();
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    CDC* d = CDC::FromHandle(dc);
    CGdiObject* o = CGdiObject::from_handle(obj);
    if (!d || !o) return nullptr;
    CGdiObject* old = d->SelectObject(o);
    // Returns the handle of the object that was selected before, or null when the selection
    // failed.
    return old ? old->GetSafeHandle() : nullptr;
}

BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop) {
    CDC* d = CDC::FromHandle(dst);
    return d ? d->BitBlt(x, y, cx, cy, CDC::FromHandle(src), sx, sy, rop) : FALSE;
}
BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, DWORD rop) {
    CDC* d = CDC::FromHandle(dst);
    return d ? d->StretchBlt(x, y, cx, cy, CDC::FromHandle(src), sx, sy, scx, scy, rop) : FALSE;
}
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
    CDC* d = CDC::FromHandle(dc);
    return d ? d->SetPixel(x, y, c) : CLR_INVALID;
}
COLORREF GetPixel(HDC dc, int x, int y) {
    CDC* d = CDC::FromHandle(dc);
    return d ? d->GetPixel(x, y) : CLR_INVALID;
}
BOOL GetTextExtentPoint32W(HDC dc, const wchar_t* text, int count, SIZE* size) {
    CDC* d = CDC::FromHandle(dc);
    // Unlike the member function, this wrapper rejects a negative count.
    if (!d || !text || !size || count < 0) return FALSE;
    *size = d->GetTextExtent(text, count);
    return TRUE;
}
BOOL GetTextExtentPoint32(HDC dc, const wchar_t* text, int count, SIZE* size) {
    return GetTextExtentPoint32W(dc, text, count, size);
}
BOOL TextOutW(HDC dc, int x, int y, const wchar_t* text, int count) {
    CDC* d = CDC::FromHandle(dc);
    // Negative counts are refused here, while the member would read to the terminating NUL.
    return d && count >= 0 ? d->TextOut(x, y, text, count) : FALSE;
}
int DrawTextW(HDC dc, const wchar_t* text, int count, LPRECT rect, UINT format) {
    CDC* d = CDC::FromHandle(dc);
    return d ? d->DrawText(text, count, rect, format) : 0;
}

namespace ui::gdi {

bool write_png(const CBitmap& bitmap, const std::string& path) {
    if (bitmap.pixels.empty()) return false;
    CBitmap& bm = const_cast<CBitmap&>(bitmap);
    // Pulled so that the saved image includes bytes written through a DIB section's pointer.
    bm.pull_dib();
    cairo_surface_t* s = surface_of(bm);
    // Written beside the target and renamed, so a failed write leaves an older file whole.
    std::string tmp = path + ".part";
    bool ok = cairo_surface_write_to_png(s, tmp.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    // On any failure the partial file is removed.
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

}  // namespace ui::gdi

void ui::gdi::release_font_caches_at_exit() {
    // The lambda runs only on the first call, so the exit handler is registered once. At exit it
    // releases cairo's static data and then Fontconfig's.
    static const bool registered = [] {
        std::atexit([] {
            cairo_debug_reset_static_data();
            FcFini();
        });
        return true;
    }();
    (void)registered;
}
