// Window pictures: every window keeps its client area's pixels, which window DCs draw into.
// Invalidated windows are painted when messages are pumped (or at once by UpdateWindow): first a
// plain look of their kind, then their own WM_PAINT on top.
#include "platform/mfc/ui/gdi.h"

#include <algorithm>
#include <unordered_set>

#include "gdi_internal.h"
#include "window_internal.h"

namespace ui::detail {
namespace {

// A queued paint request. The serial lets paint_pending skip an entry whose window was destroyed
// and whose address now belongs to a newer window, because still_live compares it with that
// window's own serial.
struct Pending {
    HWND window;
    unsigned long long serial;
};
// The queue is allocated once and never freed, so it stays usable while statics are being
// destroyed.
std::vector<Pending>& pending() {
    static auto* p = new std::vector<Pending>;
    return *p;
}
// Set while paint_pending drains the queue. A nested call returns at once, and the outer loop
// picks up whatever the nested work queued.
bool painting = false;

bool still_live(const Pending& p) { return is_live(p.window) && p.window->serial == p.serial; }

// Returns the window's font only while its handle still maps to a live GDI object. Otherwise it
// returns nullptr, and paint_now leaves the DC's own font selected.
CFont* font_of(HWND h) {
    CFont* f = h->font ? CFont::FromHandle(h->font) : nullptr;
    return f && CGdiObject::from_handle(f->GetSafeHandle()) ? f : nullptr;
}

// These kinds are filled with the window background colour; every other kind gets the button face
// colour.
bool has_white_face(ControlKind k) {
    return k == ControlKind::Edit || k == ControlKind::ListBox || k == ControlKind::ListCtrl ||
           k == ControlKind::TreeCtrl || k == ControlKind::ComboBox || k == ControlKind::DateTime;
}

// The shadow on the top and left and the highlight on the bottom and right make the frame look
// inset.
void sunken_frame(CDC& dc, const CRect& r) {
    dc.Draw3dRect(&r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

/// Text rows from the top of `r`, the selected one highlighted.
void draw_rows(CDC& dc, CRect r, const std::vector<std::wstring>& rows, int selected, int first) {
    // Row height is the height of one sample glyph in the selected font plus 2 pixels of spacing.
    int line = dc.GetTextExtent(L"日").cy + 2;
    // Drawing starts at row `first` (a negative value counts as 0). It stops when the rows run out
    // or when r's top has been pushed down to its bottom, so the last row can be cut short by
    // r.bottom.
    for (int i = std::max(0, first); i < static_cast<int>(rows.size()) && r.top < r.bottom; ++i) {
        CRect row(r.left, r.top, r.right, std::min<LONG>(r.bottom, r.top + line));
        // A selection of -1, or any index outside the rows, never matches, so then no row is
        // highlighted.
        if (i == selected) {
            dc.FillSolidRect(&row, GetSysColor(COLOR_HIGHLIGHT));
            dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        }
        CRect text = row;
        text.left += 2;
        dc.DrawText(rows[i], &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        r.top += line;
    }
}

// Flattens the tree in display order: each item, then its children only if it is expanded, with
// three spaces of indent per level. selected_row gets the row index of `selected`. If that item
// sits inside a collapsed branch, it is never listed and selected_row keeps the caller's value.
void add_tree_rows(const std::vector<std::unique_ptr<HTREEITEM_tag>>& items, int depth, std::vector<std::wstring>& out,
                   HTREEITEM selected, int& selected_row) {
    for (const auto& item : items) {
        if (item.get() == selected) selected_row = static_cast<int>(out.size());
        out.push_back(std::wstring(static_cast<std::size_t>(depth) * 3, L' ') + item->text);
        if (item->state & TVIS_EXPANDED) add_tree_rows(item->children, depth + 1, out, selected, selected_row);
    }
}

/// The plain look of a window of kind `h->kind` over its whole client area.
void paint_plain(HWND h, CDC& dc) {
    // The bounds come from the DC's bitmap, which is the window picture sized to the client area.
    CRect all(0, 0, dc.GetCurrentBitmap()->width, dc.GetCurrentBitmap()->height);
    const ControlKind kind = h->kind;
    dc.FillSolidRect(&all, GetSysColor(has_white_face(kind) ? COLOR_WINDOW : COLOR_BTNFACE));
    dc.SetBkMode(TRANSPARENT);
    const bool enabled = !(h->style & WS_DISABLED);
    // A disabled window draws grey text, though several kinds below set their own text colour
    // after this.
    dc.SetTextColor(GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const int line = dc.GetTextExtent(L"日").cy;
    CRect inner = all;
    // Two pixels in from every edge, so text and rows stay inside the frames.
    inner.DeflateRect(2, 2);
    switch (kind) {
    case ControlKind::Button:
        dc.Draw3dRect(&all, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        dc.DrawText(h->text, &inner, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        break;
    case ControlKind::CheckBox:
    case ControlKind::Radio: {
        // A 13-pixel box, centred vertically: in a 20-pixel-tall control, top = (20 - 13) / 2 = 3.
        const int box = 13, top = (all.Height() - box) / 2;
        CRect mark(0, top, box, top + box);
        dc.FillSolidRect(&mark, GetSysColor(COLOR_WINDOW));
        sunken_frame(dc, mark);
        // Any non-zero check state, including the third state, draws the same filled square.
        if (h->check) {
            mark.DeflateRect(3, 3);
            dc.FillSolidRect(&mark, GetSysColor(COLOR_WINDOWTEXT));
        }
        CRect text(box + 4, 0, all.right, all.bottom);
        dc.DrawText(h->text, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        break;
    }
    case ControlKind::GroupBox: {
        // The frame starts half a line down, so its top edge runs through the middle of the
        // caption.
        CRect frame(0, line / 2, all.right, all.bottom);
        dc.Draw3dRect(&frame, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        CSize caption = dc.GetTextExtent(h->text);
        // Clears a strip 2 pixels wider than the caption on each side, which breaks the frame line
        // around the text.
        dc.FillSolidRect(6, 0, caption.cx + 4, line, GetSysColor(COLOR_BTNFACE));
        dc.TextOut(8, 0, h->text);
        break;
    }
    case ControlKind::Static: {
        // When both SS_CENTER and SS_RIGHT are set, SS_CENTER wins.
        UINT align = (h->style & SS_CENTER) ? DT_CENTER : (h->style & SS_RIGHT) ? DT_RIGHT : DT_LEFT;
        dc.DrawText(h->text, &all, align);
        break;
    }
    case ControlKind::Edit:
    case ControlKind::DateTime:
        sunken_frame(dc, all);
        inner.left += 2;
        dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        // Multiline text starts at the top left; single-line text is centred vertically.
        dc.DrawText(h->text, &inner, (h->style & ES_MULTILINE) ? DT_LEFT : DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        break;
    case ControlKind::ComboBox: {
        sunken_frame(dc, all);
        // The arrow button is 14 pixels wide at the right edge. Its height is capped both by the
        // line height plus 6 and by the client bottom minus 2.
        CRect arrow(all.right - 16, 2, all.right - 2, std::min<LONG>(all.bottom - 2, line + 6));
        dc.FillSolidRect(&arrow, GetSysColor(COLOR_BTNFACE));
        dc.Draw3dRect(&arrow, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        CPoint tip = arrow.CenterPoint();
        // Four rows of widths 7, 5, 3 and 1, each one pixel further right and lower, form a
        // down-pointing triangle in colour 0.
        for (int i = 0; i < 4; ++i) dc.FillSolidRect(tip.x - 3 + i, tip.y - 2 + i, 7 - 2 * i, 1, 0);
        // Shows the selected item's text when cur_sel is a valid index. Otherwise it shows the
        // window text, for example with cur_sel at -1 as create_window sets it.
        std::wstring shown = h->cur_sel >= 0 && h->cur_sel < static_cast<int>(h->items.size())
                                 ? h->items[h->cur_sel].text
                                 : h->text;
        CRect text(4, 2, arrow.left - 2, arrow.bottom);
        dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        dc.DrawText(shown, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        break;
    }
    case ControlKind::ListBox: {
        sunken_frame(dc, all);
        std::vector<std::wstring> rows;
        for (const auto& item : h->items) rows.push_back(item.text);
        // top_index is the first row shown, so a scrolled list starts drawing from there.
        draw_rows(dc, inner, rows, h->cur_sel, h->top_index);
        break;
    }
    case ControlKind::ListCtrl: {
        sunken_frame(dc, all);
        int x = inner.left;
        CRect header(inner.left, inner.top, inner.right, inner.top + line + 4);
        dc.FillSolidRect(&header, GetSysColor(COLOR_BTNFACE));
        // Keeps each column's left edge so that row cells line up under their headers.
        std::vector<int> lefts;
        for (const auto& column : h->columns) {
            lefts.push_back(x);
            // Widths below 1 count as 1, so x always moves right and columns never overlap
            // backwards.
            CRect cell(x + 2, header.top, x + std::max(column.width, 1), header.bottom);
            dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
            dc.DrawText(column.heading, &cell, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
            x += std::max(column.width, 1);
            dc.FillSolidRect(x - 1, header.top, 1, header.Height(), GetSysColor(COLOR_BTNSHADOW));
        }
        int y = header.bottom;
        for (const auto& row : h->rows) {
            // Rows stop once they reach the inner bottom, but the last row drawn can hang past it.
            if (y >= inner.bottom) break;
            bool selected = row.state & LVIS_SELECTED;
            if (selected) dc.FillSolidRect(inner.left, y, inner.Width(), line + 2, GetSysColor(COLOR_HIGHLIGHT));
            dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            // Cells beyond the number of columns are not drawn.
            for (std::size_t c = 0; c < row.cells.size() && c < lefts.size(); ++c) {
                CRect cell(lefts[c] + 2, y, lefts[c] + std::max(h->columns[c].width, 1), y + line + 2);
                dc.DrawText(row.cells[c], &cell, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
            }
            y += line + 2;
        }
        break;
    }
    case ControlKind::TreeCtrl: {
        sunken_frame(dc, all);
        std::vector<std::wstring> rows;
        int selected = -1;
        add_tree_rows(h->roots, 0, rows, h->selected, selected);
        // Trees have no scroll offset here; rows always start at the first visible item.
        draw_rows(dc, inner, rows, selected, 0);
        break;
    }
    case ControlKind::Progress:
    case ControlKind::Slider: {
        sunken_frame(dc, all);
        // A span of at least 1 avoids dividing by zero when upper is not above lower.
        int span = std::max(1, h->upper - h->lower);
        // For example, inner width 96, lower 0, upper 100, pos 25 gives 96 * 25 / 100 = 24. The
        // product is taken in long long so a wide bar and a large span cannot overflow int.
        int filled = static_cast<int>(static_cast<long long>(inner.Width()) * std::clamp(h->pos - h->lower, 0, span) / span);
        if (kind == ControlKind::Progress) dc.FillSolidRect(inner.left, inner.top, filled, inner.Height(), GetSysColor(COLOR_HIGHLIGHT));
        else dc.FillSolidRect(inner.left + filled - 2, inner.top, 4, inner.Height(), GetSysColor(COLOR_BTNTEXT));
        break;
    }
    case ControlKind::Tab: {
        int x = 2;
        for (const auto& tab : h->tabs) {
            CSize size = dc.GetTextExtent(tab.text);
            // Tabs are laid out left to right, each as wide as its text plus 12, with a 1-pixel
            // gap between them.
            CRect r(x, 0, x + size.cx + 12, line + 6);
            dc.Draw3dRect(&r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
            dc.DrawText(tab.text, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
            x = r.right + 1;
        }
        CRect body(0, line + 6, all.right, all.bottom);
        dc.Draw3dRect(&body, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        break;
    }
    case ControlKind::Spin:
    case ControlKind::Toolbar:
        dc.Draw3dRect(&all, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        break;
    default:
        break;
    }
}

}  // namespace

// Creates the picture on first use and reallocates it when the client size changes. Each side is
// clamped to [1, kMaxBitmapSide], so a zero-sized window gets a 1x1 picture. A reallocation sets
// needs_paint, so compose or UpdateWindow redraws it. A dead handle gives nullptr.
CBitmap* window_picture(HWND hwnd) {
    if (!is_live(hwnd)) return nullptr;
    RECT client{};
    ::GetClientRect(hwnd, &client);
    int w = std::clamp<int>(client.right - client.left, 1, kMaxBitmapSide);
    int h = std::clamp<int>(client.bottom - client.top, 1, kMaxBitmapSide);
    if (!hwnd->picture) hwnd->picture = std::make_unique<CBitmap>();
    CBitmap& pic = *hwnd->picture;
    if (pic.width != w || pic.height != h || pic.pixels.empty()) {
        pic.allocate(w, h);
        hwnd->needs_paint = true;
    }
    return &pic;
}

void invalidate(HWND h) {
    // A window that already needs painting is not queued again, so repeated invalidations before a
    // pump cost one paint.
    if (!is_live(h) || h->needs_paint) return;
    h->needs_paint = true;
    pending().push_back(Pending{h, h->serial});
}

void paint_now(HWND h) {
    if (!is_live(h)) return;
    // The flags are cleared before drawing, so invalidate calls made from here on queue the window
    // afresh.
    h->needs_paint = false;
    h->drawn_outside_paint = false;
    {
        CWindowPictureDC dc(h);
        // Drawing is skipped if the DC came up without a picture.
        if (dc.GetCurrentBitmap()) {
            if (CFont* f = font_of(h)) dc.SelectObject(f);
            paint_plain(h, dc);
        }
    }
    ::SendMessage(h, WM_PAINT, 0, 0);
    // Whatever the handler did, the window counts as painted afterwards, and paint_pending skips
    // its queued entries because it checks needs_paint.
    h->needs_paint = false;
}

void paint_pending() {
    if (painting) return;  // a WM_PAINT handler pumping messages
    painting = true;
    // The loop repeats because painting one window can invalidate others. The swap moves the
    // current batch out, so new requests land in the emptied queue instead of in the vector being
    // iterated.
    while (!pending().empty()) {
        std::vector<Pending> now;
        now.swap(pending());
        for (const Pending& p : now)
            if (still_live(p) && p.window->needs_paint) paint_now(p.window);
    }
    painting = false;
}

/// Paints `h` and its visible children and lays their pictures over its own, in `out`. A window
/// that code drew on directly since its last paint keeps that drawing (a presented frame) unless
/// it waits for a paint; the others are painted afresh, so that they show their current state.
void compose(HWND h, CBitmap& out) {
    // Repaints unless code drew on the window through a CClientDC since its last paint and nothing
    // invalidated it since; a window with no picture yet is always painted.
    if (h->needs_paint || !h->drawn_outside_paint || !h->picture) paint_now(h);
    CBitmap* own = window_picture(h);
    out.allocate(own->width, own->height);
    out.pixels = own->pixels;
    for (HWND child : h->children) {
        if (!is_live(child) || !(child->style & WS_VISIBLE)) continue;
        CBitmap part;
        compose(child, part);
        // Offsets come from the window rects, which are in screen coordinates. For example, parent
        // left 500 and child left 510 give dx = 10.
        const long dx = child->rect.left - h->rect.left, dy = child->rect.top - h->rect.top;
        // The loop bounds clip the child to the parent's picture; a negative offset skips the
        // child's first rows or columns.
        for (long y = std::max(0L, -dy); y < part.height && y + dy < out.height; ++y)
            for (long x = std::max(0L, -dx); x < part.width && x + dx < out.width; ++x)
                out.pixels[(y + dy) * out.width + x + dx] = part.pixels[y * part.width + x];
    }
}

}  // namespace ui::detail

CPaintDC::CPaintDC(CWnd* wnd) : wnd_(wnd) {
    HWND h = wnd ? wnd->GetSafeHwnd() : nullptr;
    attach_picture(ui::detail::window_picture(h), h);
    // Constructing the paint DC counts as validating the window, so needs_paint is cleared here.
    if (ui::detail::is_live(h)) h->needs_paint = false;
}
CPaintDC::~CPaintDC() = default;

CClientDC::CClientDC(CWnd* wnd) {
    HWND h = wnd ? wnd->GetSafeHwnd() : nullptr;
    attach_picture(ui::detail::window_picture(h), h);
    // Marks the window as drawn outside a paint, so compose keeps this drawing instead of
    // repainting over it.
    if (ui::detail::is_live(h)) h->drawn_outside_paint = true;
}

CWindowPictureDC::CWindowPictureDC(HWND hwnd) { attach_picture(ui::detail::window_picture(hwnd), hwnd); }

HWND WindowFromDC(HDC dc) {
    const CDC* live = CDC::FromHandle(dc);
    // An unknown DC handle gives a null window.
    return live ? live->window() : nullptr;
}

void CWnd::Invalidate(BOOL erase) {
    (void)erase;
    ui::detail::invalidate(m_hWnd);
}
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
    (void)rect;  // the whole window is painted again
    (void)erase;
    ui::detail::invalidate(m_hWnd);
}
void CWnd::UpdateWindow() {
    // Paints synchronously only when needed. The window's queue entry stays behind and is skipped
    // later because needs_paint is now false.
    if (ui::detail::is_live(m_hWnd) && m_hWnd->needs_paint) ui::detail::paint_now(m_hWnd);
}
BOOL CWnd::RedrawWindow(LPCRECT rect, HRGN rgn, UINT flags) {
    (void)rect;  // the whole window is painted again
    (void)rgn;
    if (!ui::detail::is_live(m_hWnd)) return FALSE;
    // Invalidation comes before the update check, so RDW_INVALIDATE | RDW_UPDATENOW paints at
    // once. Other flags are ignored.
    if (flags & RDW_INVALIDATE) ui::detail::invalidate(m_hWnd);
    if ((flags & RDW_UPDATENOW) && m_hWnd->needs_paint) ui::detail::paint_now(m_hWnd);
    return TRUE;
}
