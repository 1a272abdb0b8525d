// Window handles: creation, destruction, message sending and the default behaviour of each control
// kind (what a window does with a message that no handler took).
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <deque>
#include <map>
#include <unordered_set>
#include <vector>

#include "platform/mfc/ui/held_keys.h"
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/driver.h"
#include "window_internal.h"

namespace ui::detail {

namespace {

// Process-lifetime state, never destroyed, so that windows and objects outliving static destruction
// (globals of plug-ins) still find it.
std::unordered_set<HWND>& g_live = *new std::unordered_set<HWND>;
// Focused and capturing windows. Readers check is_live, because a destroyed window is cleared here
// only by DestroyWindow.
HWND g_focus = nullptr;
HWND g_capture = nullptr;
// The simulated cursor position, used by the context-menu defaults.
POINT g_cursor{};
// Counts top-level windows, which spreads their default positions.
int g_top_level_count = 0;

// due is an absolute time on the simulated clock g_now. A null callback means WM_TIMER is sent to
// the window instead.
struct Timer {
    HWND window;
    UINT_PTR id;
    UINT interval;
    unsigned long long due;
    void (*callback)(HWND, UINT, UINT_PTR, DWORD);
};
std::vector<Timer>& g_timers = *new std::vector<Timer>;
// The simulated clock in milliseconds, moved only by run_timers.
unsigned long long g_now = 0;
// Messages from PostMessage, delivered in order by pump_posted.
std::deque<MSG>& g_posted = *new std::deque<MSG>;

// Lists, trees and custom windows are tall enough to show 100 item rows; every other kind is 20
// pixels.
int default_height(ControlKind kind) {
    switch (kind) {
        case ControlKind::ListBox:
        case ControlKind::ListCtrl:
        case ControlKind::TreeCtrl:
        case ControlKind::Custom: return 100 * kItemHeight;
        default: return 20;
    }
}


void edit_changed(HWND h) {
    // EN_UPDATE always goes before EN_CHANGE.
    notify_parent(h, EN_UPDATE);
    notify_parent(h, EN_CHANGE);
}

// The selection may run either way and is clamped to the text before being replaced; the caret
// ends after the inserted text. "hello" with a selection of 4..1 and text "X" gives "hXo", with
// the caret at 2.
void edit_replace(HWND h, const std::wstring& text) {
    int n = static_cast<int>(h->text.size());
    int s = std::clamp(std::min(h->sel_start, h->sel_end), 0, n);
    int e = std::clamp(std::max(h->sel_start, h->sel_end), 0, n);
    h->text.replace(static_cast<size_t>(s), static_cast<size_t>(e - s), text);
    h->sel_start = h->sel_end = s + static_cast<int>(text.size());
}

LRESULT edit_proc(HWND h, UINT message, WPARAM w, LPARAM l) {
    int n = static_cast<int>(h->text.size());
    switch (message) {
        case WM_CHAR: {
            if (h->style & ES_READONLY) return 0;
            wchar_t ch = static_cast<wchar_t>(w);
            if (ch == VK_BACK) {
                // With no selection, Backspace first widens the selection one character to the
                // left; at the start of the text it does nothing.
                if (h->sel_start == h->sel_end) {
                    if (h->sel_start == 0) return 0;
                    h->sel_start -= 1;
                }
                edit_replace(h, L"");
                h->modified = true;
                edit_changed(h);
                return 0;
            }
            // Any other control character is ignored.
            if (ch < 0x20) return 0;
            if ((h->style & ES_NUMBER) && !(ch >= L'0' && ch <= L'9')) return 0;
            if (h->style & ES_UPPERCASE) ch = static_cast<wchar_t>(std::towupper(ch));
            if (h->style & ES_LOWERCASE) ch = static_cast<wchar_t>(std::towlower(ch));
            int selected = std::abs(h->sel_end - h->sel_start);
            // A limit of 0 means no limit. Typing replaces the selection, so the new length is n -
            // selected + 1. With limit 5, "abcde" and 2 characters selected gives 4, so the
            // character is accepted.
            if (h->limit && n - selected + 1 > static_cast<int>(h->limit)) {
                notify_parent(h, EN_MAXTEXT);
                return 0;
            }
            edit_replace(h, std::wstring(1, ch));
            h->modified = true;
            edit_changed(h);
            return 0;
        }
        case WM_KEYDOWN:
            switch (w) {
                case VK_DELETE:
                    if (h->style & ES_READONLY) return 0;
                    if (h->sel_start == h->sel_end) {
                        if (h->sel_end >= n) return 0;
                        h->sel_end += 1;
                    }
                    edit_replace(h, L"");
                    h->modified = true;
                    edit_changed(h);
                    return 0;
                // Left and Right collapse the selection and move one step from its left or right
                // edge, within 0..n.
                case VK_LEFT: h->sel_start = h->sel_end = std::max(0, std::min(h->sel_start, h->sel_end) - 1); return 0;
                case VK_RIGHT: h->sel_start = h->sel_end = std::min(n, std::max(h->sel_start, h->sel_end) + 1); return 0;
                case VK_HOME: h->sel_start = h->sel_end = 0; return 0;
                case VK_END: h->sel_start = h->sel_end = n; return 0;
                default: return 0;
            }
        case EM_GETSEL:
            if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(h->sel_start);
            if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(h->sel_end);
            // The packed return value truncates both positions to 16 bits; the pointer outputs
            // carry them whole.
            return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(h->sel_start), static_cast<WORD>(h->sel_end)));
        case EM_SETSEL: {
            int s = static_cast<int>(static_cast<INT_PTR>(w));
            int e = static_cast<int>(l);
            if (s == -1) {  // remove the selection, keep the caret
                h->sel_start = h->sel_end;
                return 0;
            }
            // An end below 0 or past the text means the end of the text, the start is clamped, and
            // the two are ordered. (0, -1) selects everything.
            if (e < 0 || e > n) e = n;
            s = std::clamp(s, 0, n);
            if (s > e) std::swap(s, e);
            h->sel_start = s;
            h->sel_end = e;
            return 0;
        }
        case EM_REPLACESEL:
            if (h->style & ES_READONLY) return 0;
            // Replacing the selection notifies the parent but leaves the modified flag as it was.
            edit_replace(h, l ? reinterpret_cast<const wchar_t*>(l) : L"");
            edit_changed(h);
            return 0;
        case EM_SCROLLCARET: return TRUE;
        case EM_GETMODIFY: return h->modified ? TRUE : FALSE;
        case EM_SETMODIFY: h->modified = w != 0; return 0;
        case EM_LIMITTEXT: h->limit = static_cast<UINT>(w); return 0;
        case EM_GETLIMITTEXT: return h->limit ? h->limit : 0x7FFFFFFE;
        case EM_SETREADONLY:
            if (w) h->style |= ES_READONLY; else h->style &= ~ES_READONLY;
            return TRUE;
        // The count is one more than the number of newlines, so empty text has one line.
        case EM_GETLINECOUNT: return 1 + std::count(h->text.begin(), h->text.end(), L'\n');
        case EM_LINELENGTH: {
            if (!(h->style & ES_MULTILINE)) return n;
            // w is a character index. The result is the length of the line containing it, without
            // a trailing \r. For "ab\r\ncd", index 4 gives begin 4, end 6, length 2.
            int at = std::clamp(static_cast<int>(static_cast<INT_PTR>(w)), 0, n);
            auto b = h->text.rfind(L'\n', at > 0 ? static_cast<size_t>(at - 1) : 0);
            size_t begin = (b == std::wstring::npos || static_cast<int>(b) >= at) ? 0 : b + 1;
            auto e = h->text.find(L'\n', begin);
            size_t end = e == std::wstring::npos ? h->text.size() : e;
            if (end > begin && h->text[end - 1] == L'\r') --end;
            return static_cast<LRESULT>(end - begin);
        }
        case EM_LINEINDEX: return 0;
        case EM_GETRECT:
            if (l) *reinterpret_cast<RECT*>(l) = h->format_rect;
            return 0;
        case EM_SETRECT:
        case EM_SETRECTNP:
            if (l) h->format_rect = *reinterpret_cast<const RECT*>(l);
            return 0;
        case EM_CANUNDO:
        case EM_UNDO: return 0;
        case WM_SETFOCUS: notify_parent(h, EN_SETFOCUS); return 0;
        case WM_KILLFOCUS: notify_parent(h, EN_KILLFOCUS); return 0;
        default: return 0;
    }
}

// Auto check boxes toggle, auto three-state boxes cycle 0, 1, 2, 0, and auto radio buttons check
// themselves and uncheck the rest of their group. BN_CLICKED goes to the parent for every button
// style.
void click_button(HWND h) {
    DWORD type = h->style & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) h->check = h->check ? BST_UNCHECKED : BST_CHECKED;
    if (type == BS_AUTO3STATE) h->check = (h->check + 1) % 3;
    if (type == BS_AUTORADIOBUTTON) {
        for (HWND r : radio_group(h)) r->check = r == h ? BST_CHECKED : BST_UNCHECKED;
    }
    notify_parent(h, BN_CLICKED);
}

LRESULT button_proc(HWND h, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case BM_GETCHECK: return h->check;
        case BM_SETCHECK: h->check = static_cast<int>(w); return 0;
        // Bit 0x4 reports the pushed state, combined with the check state.
        case BM_GETSTATE: return h->check | (h->pushed ? 0x4 : 0);
        case BM_SETSTATE: h->pushed = w != 0; return 0;
        // Replaces only the low 16 bits of the style, which hold the button type.
        case BM_SETSTYLE: h->style = (h->style & ~0xFFFFu) | static_cast<DWORD>(w & 0xFFFF); return 0;
        case BM_CLICK: click_button(h); return 0;
        case WM_SETFOCUS: if (h->style & BS_NOTIFY) notify_parent(h, BN_SETFOCUS); return 0;
        case WM_KILLFOCUS: if (h->style & BS_NOTIFY) notify_parent(h, BN_KILLFOCUS); return 0;
        default: return 0;
    }
}

/// The progress bar's messages, as the common control answers them; a change of position or
/// range repaints it.
LRESULT progress_proc(HWND h, UINT message, WPARAM w, LPARAM l) {
    // Clamps to [lower, max(lower, upper)], so a reversed range pins the position to lower. It
    // returns the old position and repaints only on a change.
    auto set_pos = [h](int pos) {
        const int old = h->pos;
        h->pos = std::clamp(pos, h->lower, std::max(h->lower, h->upper));
        if (h->pos != old) invalidate(h);
        return static_cast<LRESULT>(old);
    };
    switch (message) {
        case PBM_SETRANGE:
        case PBM_SETRANGE32: {
            // The old range is returned packed into two 16-bit halves.
            const LRESULT old = MAKELONG(static_cast<WORD>(h->lower), static_cast<WORD>(h->upper));
            if (message == PBM_SETRANGE) {
                h->lower = LOWORD(static_cast<DWORD_PTR>(l));
                h->upper = HIWORD(static_cast<DWORD_PTR>(l));
            } else {
                h->lower = static_cast<int>(w);
                h->upper = static_cast<int>(l);
            }
            // Re-clamps the current position into the new range.
            set_pos(h->pos);
            invalidate(h);
            return old;
        }
        case PBM_SETPOS: return set_pos(static_cast<int>(w));
        case PBM_DELTAPOS: return set_pos(h->pos + static_cast<int>(w));
        case PBM_SETSTEP: {
            const int old = h->step;
            h->step = static_cast<int>(w);
            return old;
        }
        case PBM_STEPIT: {
            // Past the upper end the bar starts over from the lower one.
            const int old = h->pos;
            int next = h->pos + h->step;
            // For example, range 0..100, pos 95 and step 10 give 105, which becomes 0 + 5 = 5.
            if (next > h->upper) next = h->lower + (next - h->upper);
            h->pos = next;
            if (h->pos != old) invalidate(h);
            return old;
        }
        case PBM_GETRANGE: {
            if (auto* out = reinterpret_cast<int*>(l)) {   // PBRANGE: iLow, iHigh
                out[0] = h->lower;
                out[1] = h->upper;
            }
            // A non-zero w asks for the low end, zero for the high end.
            return w ? h->lower : h->upper;
        }
        case PBM_GETPOS: return h->pos;
        default: return 0;
    }
}

LRESULT spin_proc(HWND h, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case UDM_SETRANGE:
            // The 16-bit form carries the upper bound in the low word and the lower bound in the
            // high word, each sign-extended.
            h->upper = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l)));
            h->lower = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(l)));
            return 0;
        case UDM_SETRANGE32: h->lower = static_cast<int>(w); h->upper = static_cast<int>(l); return 0;
        case UDM_GETRANGE: return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(h->upper), static_cast<WORD>(h->lower)));
        case UDM_GETRANGE32:
            if (w) *reinterpret_cast<int*>(w) = h->lower;
            if (l) *reinterpret_cast<int*>(l) = h->upper;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            int old = h->pos;
            int lo = std::min(h->lower, h->upper), hi = std::max(h->lower, h->upper);
            // UDM_SETPOS takes the signed low word of l, UDM_SETPOS32 takes l whole. Both clamp to
            // the range whichever way round it was set, then write the new value into a numeric
            // buddy.
            h->pos = std::clamp(static_cast<int>(message == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l))) : l), lo, hi);
            if ((h->style & UDS_SETBUDDYINT) && is_live(h->buddy)) set_text(h->buddy, std::to_wstring(h->pos));
            return old;
        }
        case UDM_GETPOS:
        // Reads the buddy first, so a value typed there becomes the position.
        case UDM_GETPOS32: sync_spin_with_buddy(h); return h->pos;
        case UDM_SETBUDDY: {
            HWND old = h->buddy;
            h->buddy = reinterpret_cast<HWND>(w);
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(h->buddy);
        default: return 0;
    }
}

LRESULT tooltip_proc(HWND h, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case TTM_ACTIVATE: h->active = w != 0; return 0;
        case TTM_SETMAXTIPWIDTH: { int old = h->max_tip_width; h->max_tip_width = static_cast<int>(l); return old; }
        case TTM_GETMAXTIPWIDTH: return h->max_tip_width;
        // Delays are indexed by the TTDT value; any other index gives 0.
        case TTM_GETDELAYTIME: return (w < 4) ? h->delays[w] : 0;
        case TTM_SETDELAYTIME: {
            int value = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l)));
            // Automatic timing derives all three delays from one base, with a negative value
            // meaning 500. A base of 500 gives initial 500, autopop 5000 and reshow 100.
            if (w == static_cast<WPARAM>(TTDT_AUTOMATIC)) {
                int base = value < 0 ? 500 : value;
                h->delays[TTDT_INITIAL] = base;
                h->delays[TTDT_AUTOPOP] = base * 10;
                h->delays[TTDT_RESHOW] = base / 5;
            } else if (w < 4) {
                h->delays[w] = value;
            }
            return 0;
        }
        case TTM_RELAYEVENT: return 0;
        default: return 0;
    }
}

LRESULT toolbar_proc(HWND h, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NOTIFY && l && h->parent) {
        // Its tool tip's text requests that the toolbar does not answer itself go to its parent.
        UINT code = reinterpret_cast<NMHDR*>(l)->code;
        if (code == TTN_NEEDTEXTW || code == TTN_NEEDTEXTA) return send(h->parent, WM_NOTIFY, w, l);
        return 0;
    }
    // Any other message gets 0.
    if (message != TB_GETBUTTONINFO && message != TB_SETBUTTONINFO) return 0;
    auto* info = reinterpret_cast<TBBUTTONINFO*>(l);
    // Separators are skipped; the first other button with the matching command id is used.
    for (size_t i = 0; info && i < h->buttons.size(); ++i) {
        TBBUTTON& b = h->buttons[i];
        if ((b.fsStyle & TBSTYLE_SEP) || b.idCommand != static_cast<int>(w)) continue;
        if (message == TB_GETBUTTONINFO) {
            if (info->dwMask & TBIF_STYLE) info->fsStyle = b.fsStyle;
            if (info->dwMask & TBIF_STATE) info->fsState = b.fsState;
            if (info->dwMask & TBIF_IMAGE) info->iImage = b.iBitmap;
            if (info->dwMask & TBIF_COMMAND) info->idCommand = b.idCommand;
            if (info->dwMask & TBIF_LPARAM) info->lParam = b.dwData;
            // A get returns the button's index, or -1 when none matched. A set returns TRUE, or
            // FALSE when none matched.
            return static_cast<LRESULT>(i);
        }
        if (info->dwMask & TBIF_STYLE) b.fsStyle = info->fsStyle;
        if (info->dwMask & TBIF_STATE) b.fsState = info->fsState;
        if (info->dwMask & TBIF_IMAGE) b.iBitmap = info->iImage;
        if (info->dwMask & TBIF_COMMAND) b.idCommand = info->idCommand;
        if (info->dwMask & TBIF_LPARAM) b.dwData = info->lParam;
        return TRUE;
    }
    return message == TB_GETBUTTONINFO ? -1 : FALSE;
}

}  // namespace

// Liveness is membership in g_live. DestroyWindow removes a handle from it before deleting the
// handle.
bool is_live(HWND h) { return h && g_live.count(h) != 0; }

HWND create_window(ControlKind kind, const std::wstring& class_name, const std::wstring& text, DWORD style,
                   DWORD ex_style, HWND parent, int id) {
    // Serials rise from 1, so 0, which window_serial returns for dead handles, never names a live
    // window.
    static unsigned long long next_serial = 0;
    auto* h = new HWND_tag;
    h->serial = ++next_serial;
    h->kind = kind;
    h->class_name = class_name.empty() ? class_name_of(kind) : class_name;
    h->text = text;
    h->style = style;
    h->ex_style = ex_style;
    h->id = id;
    h->parent = is_live(parent) ? parent : nullptr;
    int height = default_height(kind);
    // Children stack downward, 10 pixels in from the parent's left, 300 wide, with 4-pixel gaps
    // between them. A parent without fixed_size grows to keep 10 pixels below its last child.
    if (h->parent) {
        RECT pr = h->parent->rect;
        // For example, a first child of default height 20 gets top = parent.top + 0, and the next
        // child starts 24 pixels further down.
        h->rect = RECT{pr.left + 10, pr.top + h->parent->next_child_y, pr.left + 310,
                       pr.top + h->parent->next_child_y + height};
        h->parent->next_child_y += height + 4;
        h->parent->children.push_back(h);
        if (!h->parent->fixed_size && h->parent->rect.bottom < h->rect.bottom + 10)
            h->parent->rect.bottom = h->rect.bottom + 10;
    } else {
        // Top-level windows sit 500 pixels apart in 60 slots; the 61st reuses left 0.
        int left = (g_top_level_count++ % 60) * 500;
        h->rect = RECT{left, 0, left + 400, 400};
    }
    if (kind == ControlKind::ComboBox || kind == ControlKind::ListBox) h->cur_sel = -1;
    if (kind == ControlKind::Spin) { h->lower = 100; h->upper = 0; }  // the control's own default range
    if (kind == ControlKind::Slider) { h->lower = 0; h->upper = 100; }
    if (kind == ControlKind::DateTime) {
        h->time = SYSTEMTIME{2000, 1, 6, 1, 0, 0, 0, 0};
    }
    // The edit format rectangle starts as the whole client area.
    h->format_rect = RECT{0, 0, h->rect.right - h->rect.left, h->rect.bottom - h->rect.top};
    g_live.insert(h);
    return h;
}

// A window with a CWnd object goes through its WindowProc; a bare handle goes straight to
// default_proc. A dead handle gives 0.
LRESULT send(HWND h, UINT message, WPARAM w, LPARAM l) {
    if (!is_live(h)) return 0;
    if (CWnd* obj = h->object) return obj->WindowProc(message, w, l);
    return default_proc(h, message, w, l);
}

LRESULT default_proc(HWND h, UINT message, WPARAM w, LPARAM l) {
    if (!is_live(h)) return 0;
    // Messages common to all kinds are handled first and return. Focus messages for kinds other
    // than combo box, list box, tree and list fall through to the kind procedures below, which
    // send edit and button notifications.
    switch (message) {
        case WM_SETTEXT:
            set_text(h, l ? reinterpret_cast<const wchar_t*>(l) : L"");
            return TRUE;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<wchar_t*>(l);
            int max = static_cast<int>(w);
            if (!buffer || max <= 0) return 0;
            // Copies at most max - 1 characters plus a terminator and returns the number copied. A
            // null buffer or non-positive size gives 0.
            int n = std::min(max - 1, static_cast<int>(h->text.size()));
            std::copy_n(h->text.data(), n, buffer);
            buffer[n] = 0;
            return n;
        }
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(h->text.size());
        case WM_SETFONT: h->font = reinterpret_cast<HFONT>(w); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(h->font);
        case WM_CLOSE:
            if (h->kind == ControlKind::Dialog) {
                // The close box: Cancel without a button, so that a handler can tell it from a click of IDCANCEL.
                send(h, WM_COMMAND, MAKELONG(static_cast<WORD>(IDCANCEL), static_cast<WORD>(BN_CLICKED)), 0);
            } else {
                DestroyWindow(h);
            }
            return 0;
        case WM_INITDIALOG: return TRUE;
        case WM_SYSCOMMAND:
            // Of the standard commands only Close has a headless meaning: the close box.
            if ((static_cast<UINT>(w) & 0xFFF0) == SC_CLOSE) send(h, WM_CLOSE, 0, 0);
            return 0;
        case WM_SETICON: {
            // Slot 1 holds the big icon and slot 0 the small one. A set returns the icon it
            // replaced.
            HICON& slot = h->icons[w == ICON_BIG ? 1 : 0];
            HICON previous = slot;
            slot = reinterpret_cast<HICON>(l);
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_GETICON: return reinterpret_cast<LRESULT>(h->icons[w == ICON_BIG ? 1 : 0]);
        case WM_QUERYDRAGICON: return 0;
        case WM_CONTEXTMENU:
            // A child passes the context menu up to its parent; a top-level window drops it.
            if (h->parent && (h->style & WS_CHILD)) return send(h->parent, message, w, l);
            return 0;
        case WM_RBUTTONUP:
            // Button-up opens the context menu at the click converted to screen coordinates. Trees
            // and lists are left out because they do this on button-down.
            if (h->kind != ControlKind::TreeCtrl && h->kind != ControlKind::ListCtrl) {
                POINT p{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l))), static_cast<short>(HIWORD(static_cast<DWORD_PTR>(l)))};
                ClientToScreen(h, &p);
                send(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h),
                     static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
            }
            return 0;
        case WM_RBUTTONDOWN:
            if (h->kind == ControlKind::TreeCtrl || h->kind == ControlKind::ListCtrl) {
                NMHDR hdr;
                // A parent that answers NM_RCLICK with non-zero suppresses the menu; otherwise the
                // menu opens at the simulated cursor position.
                if (notify_parent(h, &hdr, NM_RCLICK) == 0) {
                    POINT p = g_cursor;
                    send(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h),
                         static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
                }
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            bool set = message == WM_SETFOCUS;
            switch (h->kind) {
                case ControlKind::ComboBox: notify_parent(h, set ? CBN_SETFOCUS : CBN_KILLFOCUS); return 0;
                case ControlKind::ListBox: if (h->style & LBS_NOTIFY) notify_parent(h, set ? LBN_SETFOCUS : LBN_KILLFOCUS); return 0;
                case ControlKind::TreeCtrl:
                case ControlKind::ListCtrl: { NMHDR hdr; notify_parent(h, &hdr, set ? NM_SETFOCUS : NM_KILLFOCUS); return 0; }
                default: break;
            }
            break;
        }
        default: break;
    }
    switch (h->kind) {
        case ControlKind::Edit: return edit_proc(h, message, w, l);
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::Radio:
        case ControlKind::GroupBox: return button_proc(h, message, w, l);
        case ControlKind::Spin: return spin_proc(h, message, w, l);
        case ControlKind::Progress: return progress_proc(h, message, w, l);
        case ControlKind::Tooltip: return tooltip_proc(h, message, w, l);
        case ControlKind::Toolbar: return toolbar_proc(h, message, w, l);
        case ControlKind::ScrollBar:
            // The arrow and page keys scroll as the arrows and the track do; the parent moves the thumb.
            if (message == WM_KEYDOWN && h->parent && !(h->style & WS_DISABLED)) {
                UINT code = 0;
                switch (w) {
                    case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
                    case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
                    case VK_PRIOR: code = SB_PAGEUP; break;
                    case VK_NEXT: code = SB_PAGEDOWN; break;
                    case VK_HOME: code = SB_TOP; break;
                    case VK_END: code = SB_BOTTOM; break;
                    default: return 0;
                }
                const UINT msg = (h->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
                HWND parent = h->parent;
                send(parent, msg, MAKELONG(static_cast<WORD>(code), 0), reinterpret_cast<LPARAM>(h));
                // The end-of-scroll code is sent only if the scroll bar survived the first
                // message.
                if (is_live(h)) send(parent, msg, MAKELONG(static_cast<WORD>(SB_ENDSCROLL), 0), reinterpret_cast<LPARAM>(h));
            }
            return 0;
        case ControlKind::ListCtrl:
            // F2 edits the label of the first selected row of a list that allows it; Enter and
            // Escape end the edit.
            if (message == WM_KEYDOWN) {
                // F2 starts an edit only when no label edit is already open.
                if (w == VK_F2 && (h->style & LVS_EDITLABELS) && !is_live(h->label_edit)) {
                    for (size_t i = 0; i < h->rows.size(); ++i)
                        if (h->rows[i].state & LVIS_SELECTED) {
                            static_cast<CListCtrl*>(CWnd::FromHandle(h))->EditLabel(static_cast<int>(i));
                            break;
                        }
                } else if ((w == VK_RETURN || w == VK_ESCAPE) && is_live(h->label_edit)) {
                    end_list_label_edit(h, w == VK_RETURN);
                }
            }
            return 0;
        case ControlKind::TreeCtrl:
            // F2 edits the selected label of a tree that allows it; Enter and Escape end the edit.
            if (message == WM_KEYDOWN) {
                if (w == VK_F2 && (h->style & TVS_EDITLABELS) && h->selected)
                    static_cast<CTreeCtrl*>(CWnd::FromHandle(h))->EditLabel(h->selected);
                else if ((w == VK_RETURN || w == VK_ESCAPE) && is_live(h->label_edit))
                    end_label_edit(h, w == VK_RETURN);
            }
            return 0;
        default: return 0;
    }
}

void notify_parent(HWND h, UINT code) {
    if (!is_live(h) || !h->parent) return;
    // The control id goes in the low word, the notification code in the high word, and the control
    // handle in lParam.
    send(h->parent, WM_COMMAND, MAKELONG(static_cast<WORD>(h->id), static_cast<WORD>(code)),
         reinterpret_cast<LPARAM>(h));
}

// The caller supplies the header storage, which can be part of a larger notification structure. It
// returns the parent's answer, or 0 when there is no parent.
LRESULT notify_parent(HWND h, NMHDR* header, UINT code) {
    if (!is_live(h) || !h->parent) return 0;
    header->hwndFrom = h;
    header->idFrom = static_cast<UINT_PTR>(h->id);
    header->code = code;
    return send(h->parent, WM_NOTIFY, static_cast<WPARAM>(h->id), reinterpret_cast<LPARAM>(header));
}

void set_text(HWND h, const std::wstring& text) {
    // The low two style bits give the combo box type. Text that names no item leaves both the
    // selection and the text unchanged.
    if (h->kind == ControlKind::ComboBox && (h->style & 0x3) == CBS_DROPDOWNLIST) {
        // A drop-down list shows only its items: the text selects the item it names, if any.
        for (size_t i = 0; i < h->items.size(); ++i)
            if (h->items[i].text == text) {
                h->cur_sel = static_cast<int>(i);
                h->text = text;
                break;
            }
        return;
    }
    h->text = text;
    // Setting edit text puts the caret at the start, clears the modified flag and sends the change
    // notifications.
    if (h->kind == ControlKind::Edit) {
        h->sel_start = h->sel_end = 0;
        h->modified = false;
        edit_changed(h);
    }
}

std::vector<HWND> radio_group(HWND h) {
    // A group is a run of radio buttons; WS_GROUP on a control starts a new group.
    if (!h->parent) return {h};
    auto& siblings = h->parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), h);
    if (it == siblings.end()) return {h};
    auto first = it;
    // Walks back while h has no WS_GROUP and the previous sibling is a radio button, then collects
    // radio buttons forward until a WS_GROUP or a non-radio control.
    while (first != siblings.begin() && !((*first)->style & WS_GROUP) && (*(first - 1))->kind == ControlKind::Radio)
        --first;
    std::vector<HWND> group;
    for (auto j = first; j != siblings.end(); ++j) {
        if (j != first && (((*j)->style & WS_GROUP) || (*j)->kind != ControlKind::Radio)) break;
        if ((*j)->kind == ControlKind::Radio) group.push_back(*j);
    }
    return group;
}

// Direct children are searched before any grandchild, so a direct child wins over a deeper window
// with the same id.
HWND find_child(HWND parent, int id) {
    if (!is_live(parent)) return nullptr;
    for (HWND c : parent->children)
        if (c->id == id) return c;
    for (HWND c : parent->children)
        if (HWND d = find_child(c, id)) return d;
    return nullptr;
}

// The screen point at the middle of row `index`, counted from the first row shown (top_index).
POINT list_item_point(HWND h, int index) {
    return POINT{(h->rect.left + h->rect.right) / 2,
                 h->rect.top + (index - h->top_index) * kItemHeight + kItemHeight / 2};
}

HWND set_focus(HWND h) {
    HWND old = g_focus;
    if (old == h) return old;
    // Focus is updated before the messages, so handlers see the new focus. If the KILLFOCUS
    // handler moves focus elsewhere, WM_SETFOCUS is not sent.
    g_focus = h;
    if (is_live(old)) send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    if (is_live(h) && g_focus == h) send(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(is_live(old) ? old : nullptr), 0);
    // The previous window is returned only if it is still live.
    return is_live(old) ? old : nullptr;
}

POINT& cursor_position() { return g_cursor; }

namespace {
void collect_visible(const std::vector<std::unique_ptr<HTREEITEM_tag>>& items, std::vector<HTREEITEM>& out) {
    for (auto& item : items) {
        out.push_back(item.get());
        if (item->state & TVIS_EXPANDED) collect_visible(item->children, out);
    }
}
}  // namespace

std::vector<HTREEITEM> visible_tree_items(HWND tree) {
    std::vector<HTREEITEM> out;
    collect_visible(tree->roots, out);
    return out;
}

bool tree_has(HWND h, HTREEITEM item) { return is_live(h) && item && h->live_items.count(item); }

// Fires due timers one at a time in due order. The clock is set to each firing's due time, so a
// handler sees it. The timer is rescheduled before its callback runs, so the handler can kill or
// reset it. An interval of 0 counts as 1 ms, so the loop ends. Posted messages are pumped after
// each firing.
void run_timers(unsigned long long now_ms) {
    for (;;) {
        auto next = std::min_element(g_timers.begin(), g_timers.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == g_timers.end() || next->due > now_ms) break;
        // A copy, because the callback may change g_timers and invalidate the iterator.
        Timer t = *next;
        g_now = t.due;
        next->due += std::max<UINT>(t.interval, 1);
        if (t.callback) t.callback(t.window, WM_TIMER, t.id, static_cast<DWORD>(g_now));
        else send(t.window, WM_TIMER, t.id, 0);
        pump_posted();
    }
    // The clock never goes backwards and ends at least at now_ms.
    g_now = std::max(g_now, now_ms);
}

std::deque<MSG>& posted_queue() { return g_posted; }

std::vector<ui::MessageFilter>& message_filters() {
    static std::vector<ui::MessageFilter>& filters = *new std::vector<ui::MessageFilter>;
    return filters;
}

bool filter_message(MSG& m) {
    // A filter may remove itself (or another) while it runs: the loop works on a copy.
    const std::vector<ui::MessageFilter> filters = message_filters();
    for (ui::MessageFilter f : filters)
        if (f(&m)) return true;
    return false;
}

// Messages posted by handlers are delivered in the same pass. A filter returning true consumes its
// message, and invalidated windows are painted once the queue is empty.
void pump_posted() {
    while (!g_posted.empty()) {
        MSG m = g_posted.front();
        g_posted.pop_front();
        if (filter_message(m)) continue;
        send(m.hwnd, m.message, m.wParam, m.lParam);
    }
    paint_pending();
}

}  // namespace ui::detail

namespace ui {
ControlKind kind_of_window(HWND h) { return detail::is_live(h) ? h->kind : ControlKind::Custom; }
// Advances the clock relative to its current time and fires every timer that falls due.
void advance_clock(unsigned ms) { detail::run_timers(detail::g_now + ms); }
unsigned long long clock_ms() { return detail::g_now; }
void pump_messages() { detail::pump_posted(); }
bool add_message_filter(MessageFilter filter) {
    auto& filters = detail::message_filters();
    // A null filter, or one already registered, is rejected.
    if (!filter || std::find(filters.begin(), filters.end(), filter) != filters.end()) return false;
    filters.push_back(filter);
    return true;
}
bool remove_message_filter(MessageFilter filter) {
    auto& filters = detail::message_filters();
    auto it = std::find(filters.begin(), filters.end(), filter);
    if (it == filters.end()) return false;
    filters.erase(it);
    return true;
}
}  // namespace ui

using namespace ui::detail;

// ---- timers (CWnd members use these)
namespace ui::detail {
// A (window, id) pair that already exists is reset: it takes the new interval and callback, and
// its due time is counted again from now. A dead window gives 0.
UINT_PTR add_timer(HWND h, UINT_PTR id, UINT elapse, void (*callback)(HWND, UINT, UINT_PTR, DWORD)) {
    if (!is_live(h)) return 0;
    for (auto& t : g_timers)
        if (t.window == h && t.id == id) {
            t.interval = elapse;
            t.due = g_now + std::max<UINT>(elapse, 1);
            t.callback = callback;
            return id;
        }
    g_timers.push_back(Timer{h, id, elapse, g_now + std::max<UINT>(elapse, 1), callback});
    return id;
}
bool remove_timer(HWND h, UINT_PTR id) {
    auto it = std::find_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.window == h && t.id == id; });
    if (it == g_timers.end()) return false;
    g_timers.erase(it);
    return true;
}
}  // namespace ui::detail

// ---- window functions by handle
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) { return send(hwnd, message, wparam, lparam); }

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!is_live(hwnd)) return FALSE;
    // Delivered at the next pump; DestroyWindow drops it if the window goes first.
    g_posted.push_back(MSG{hwnd, message, wparam, lparam, 0, {}});
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return is_live(hwnd) ? TRUE : FALSE; }

unsigned long long ui::window_serial(HWND hwnd) { return is_live(hwnd) ? hwnd->serial : 0; }

BOOL IsWindowVisible(HWND hwnd) {
    // Visible only if the window and every ancestor are live and have WS_VISIBLE; a null handle
    // gives FALSE.
    for (HWND h = hwnd; h; h = h->parent) {
        if (!is_live(h) || !(h->style & WS_VISIBLE)) return FALSE;
    }
    return hwnd ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) { return is_live(hwnd) && !(hwnd->style & WS_DISABLED); }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    if (!is_live(hwnd)) return FALSE;
    BOOL was_disabled = (hwnd->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable) hwnd->style &= ~WS_DISABLED; else hwnd->style |= WS_DISABLED;
    // Disabling the focused window takes focus away.
    if (!enable && g_focus == hwnd) set_focus(nullptr);
    // An enable state that did not change skips WM_ENABLE.
    if (static_cast<bool>(was_disabled) == static_cast<bool>(!enable)) return was_disabled;
    send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    if (!is_live(hwnd)) return FALSE;
    BOOL was = (hwnd->style & WS_VISIBLE) ? TRUE : FALSE;
    // Any command other than SW_HIDE shows the window.
    bool show = cmd != SW_HIDE;
    if (show) hwnd->style |= WS_VISIBLE; else hwnd->style &= ~WS_VISIBLE;
    if (static_cast<bool>(was) != show) send(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    return was;
}

BOOL DestroyWindow(HWND hwnd) {
    // The destroying flag stops re-entry, for example a handler calling DestroyWindow from
    // WM_DESTROY.
    if (!is_live(hwnd) || hwnd->destroying) return FALSE;
    hwnd->destroying = true;
    send(hwnd, WM_DESTROY, 0, 0);
    // A copy, because each child's destruction removes it from this vector.
    auto children = hwnd->children;
    for (HWND c : children) DestroyWindow(c);
    send(hwnd, WM_NCDESTROY, 0, 0);
    // Timers, posted messages, focus, capture and the parent's child entry are cleared before the
    // handle leaves g_live.
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.window == hwnd; }),
                   g_timers.end());
    g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                   g_posted.end());
    if (g_focus == hwnd) g_focus = nullptr;
    if (g_capture == hwnd) g_capture = nullptr;
    if (hwnd->parent) {
        auto& siblings = hwnd->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
    g_live.erase(hwnd);
    CWnd* obj = hwnd->object;
    // The object is unlinked before PostNcDestroy, and the handle is freed only after it.
    hwnd->object = nullptr;
    if (hwnd->temporary) hwnd->temporary->m_hWnd = nullptr;
    if (obj) {
        obj->m_hWnd = nullptr;
        obj->PostNcDestroy();
    }
    delete hwnd;
    return TRUE;
}

HWND GetParent(HWND hwnd) {
    if (!is_live(hwnd)) return nullptr;
    if (hwnd->parent) return hwnd->parent;
    // A top-level window reports its owner when that owner is still live.
    return is_live(hwnd->owner) ? hwnd->owner : nullptr;
}
HWND GetDlgItem(HWND dialog, int id) { return find_child(dialog, id); }
int GetDlgCtrlID(HWND hwnd) { return is_live(hwnd) ? hwnd->id : 0; }
HWND GetFocus() { return is_live(g_focus) ? g_focus : nullptr; }
HWND SetFocus(HWND hwnd) { return set_focus(is_live(hwnd) ? hwnd : nullptr); }
HWND GetCapture() { return is_live(g_capture) ? g_capture : nullptr; }
HWND SetCapture(HWND hwnd) {
    HWND old = GetCapture();
    // The new capture is stored before the old window is told, so its handler sees the change
    // already made.
    g_capture = hwnd;
    // The window that loses the capture is told, as it is when another window takes it.
    if (old && old != hwnd) send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}
BOOL ReleaseCapture() {
    HWND old = GetCapture();
    g_capture = nullptr;
    if (old) send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

BOOL SetWindowText(HWND hwnd, LPCTSTR text) {
    if (!is_live(hwnd)) return FALSE;
    return static_cast<BOOL>(send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")));
}
int GetWindowText(HWND hwnd, LPTSTR buffer, int max_count) {
    return static_cast<int>(send(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
}
int GetWindowTextLength(HWND hwnd) { return static_cast<int>(send(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!is_live(hwnd) || !rect) return FALSE;
    *rect = hwnd->rect;
    return TRUE;
}
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    if (!is_live(hwnd) || !rect) return FALSE;
    *rect = RECT{0, 0, hwnd->rect.right - hwnd->rect.left, hwnd->rect.bottom - hwnd->rect.top};
    return TRUE;
}
BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    if (!is_live(hwnd) || !point) return FALSE;
    point->x -= hwnd->rect.left;
    point->y -= hwnd->rect.top;
    return TRUE;
}
BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    if (!is_live(hwnd) || !point) return FALSE;
    point->x += hwnd->rect.left;
    point->y += hwnd->rect.top;
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    (void)after;
    if (!is_live(hwnd)) return FALSE;
    RECT& r = hwnd->rect;
    POINT origin{0, 0};
    if (hwnd->parent) origin = POINT{hwnd->parent->rect.left, hwnd->parent->rect.top};
    int w = r.right - r.left, hgt = r.bottom - r.top;
    // x and y are relative to the parent's window rect; for a top-level window they are screen
    // coordinates. With SWP_NOSIZE the size is kept.
    if (!(flags & SWP_NOMOVE)) { r.left = origin.x + x; r.top = origin.y + y; }
    if (!(flags & SWP_NOSIZE)) { w = cx; hgt = cy; }
    r.right = r.left + w;
    r.bottom = r.top + hgt;
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
    (void)repaint;
    BOOL ok = SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER);
    // WM_SIZE carries the requested size, packed into 16-bit halves.
    if (ok) send(hwnd, WM_SIZE, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(cx), static_cast<WORD>(cy))));
    return ok;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = g_cursor;
    return TRUE;
}
BOOL SetCursorPos(int x, int y) {
    g_cursor = POINT{x, y};
    return TRUE;
}

namespace {
HCURSOR g_cursor_shape = nullptr;
}
HCURSOR SetCursor(HCURSOR cursor) {
    // The swap stores the new shape and hands back the previous one.
    std::swap(cursor, g_cursor_shape);
    return cursor;
}
HCURSOR LoadCursor(HINSTANCE instance, UINT id) {
    (void)instance;
    // Cursor handles carry their resource id; nothing is drawn.
    return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(id));
}
HICON LoadIcon(HINSTANCE instance, UINT id) {
    // A null instance means the current module; an unknown handle gives a null icon.
    ui::ResourceModule* module = instance ? ui::ResourceModule::from_handle(instance) : &ui::current_resources();
    const ui::BitmapTemplate* icon = module ? module->icon(id) : nullptr;
    // The handle is the module's icon itself: it lives as long as the module.
    return icon ? reinterpret_cast<HICON>(const_cast<ui::BitmapTemplate*>(icon)) : nullptr;
}
BOOL ClipCursor(LPCRECT rect) {
    set_cursor_clip(rect);
    return TRUE;
}
HCURSOR GetCursor() { return g_cursor_shape; }
BOOL DestroyCursor(HCURSOR cursor) {
    if (g_cursor_shape == cursor) g_cursor_shape = nullptr;
    return cursor ? TRUE : FALSE;
}
namespace {
bool g_keys_held[256] = {};
}
namespace ui::detail {
void hold_key(UINT vk, bool held) {
    if (vk < 256) g_keys_held[vk] = held;
}
}  // namespace ui::detail
namespace ui {
void hold_key(UINT vk, bool held) { detail::hold_key(vk, held); }
}  // namespace ui
SHORT GetKeyState(int key) {
    // The high bit says the key is down: the scripted mouse input holds buttons and keys, and the
    // key action holds its modifiers while the key goes.
    const bool held = (key > 0 && key_down(static_cast<UINT>(key))) || (key >= 0 && key < 256 && g_keys_held[key]);
    // 0xFF80 sets the high bit, so the result is negative when read as a SHORT.
    return held ? static_cast<SHORT>(0xFF80) : static_cast<SHORT>(0);
}
SHORT GetAsyncKeyState(int key) {
    (void)key;
    return 0;
}

HWND WindowFromPoint(POINT point) {
    // The deepest visible window under the point; top-level windows never overlap in the headless layout.
    HWND best = nullptr;
    for (HWND h : g_live) {
        if (!IsWindowVisible(h)) continue;
        const RECT& r = h->rect;
        if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) continue;
        // Depth counts ancestors, and a deeper window replaces a shallower one. On equal depth the
        // first one found stays, and g_live's iteration order is unspecified.
        int depth = 0;
        for (HWND p = h->parent; p; p = p->parent) ++depth;
        int best_depth = -1;
        if (best) {
            best_depth = 0;
            for (HWND p = best->parent; p; p = p->parent) ++best_depth;
        }
        if (depth > best_depth) best = h;
    }
    return best;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    if (!is_live(hwnd)) return 0;
    // Any other index gives 0.
    switch (index) {
        case GWL_STYLE: return static_cast<LONG_PTR>(hwnd->style);
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(hwnd->ex_style);
        case GWL_ID: return hwnd->id;
        default: return 0;
    }
}

namespace ui::detail {

void sync_spin_with_buddy(HWND h) {
    // As the common control does when asked for its position: a buddy that shows a whole number
    // within the range (put there by data exchange, or typed) gives the position.
    if (!(h->style & UDS_SETBUDDYINT) || !is_live(h->buddy)) return;
    const std::wstring& text = h->buddy->text;
    std::size_t at = 0;
    while (at < text.size() && (text[at] == L' ' || text[at] == L'\t')) ++at;
    if (at == text.size()) return;
    wchar_t* end = nullptr;
    const long long v = std::wcstoll(text.c_str() + at, &end, 10);
    while (end && (*end == L' ' || *end == L'\t')) ++end;
    // The whole buddy text must be one number, with only blanks around it: " 42 " gives 42, while
    // "4x" or blank text changes nothing. A value outside the range is ignored.
    if (!end || *end != L'\0' || end == text.c_str() + at) return;
    const int lo = std::min(h->lower, h->upper), hi = std::max(h->lower, h->upper);
    if (v >= lo && v <= hi) h->pos = static_cast<int>(v);
}

}  // namespace ui::detail
