// Message loops of our own: GetMessage, PeekMessage, TranslateMessage and DispatchMessage over the
// posted queue and an input queue that the driver fills with the mouse and key events of a
// scripted action, so that a control tracking the mouse in a loop of its own (a splitter bar being
// dragged) receives the moves, releases and keys of that action while other windows are served.
#include <algorithm>
#include <deque>
#include <set>

#include "platform/mfc/ui/driver.h"
#include "window_internal.h"

namespace ui::detail {

namespace {

struct InputEvent {
    UINT message;
    POINT screen;  // mouse messages
    WPARAM key;    // key messages: the virtual key
    HWND target;   // the window the action addressed
};

std::deque<InputEvent>& g_input = *new std::deque<InputEvent>;
std::set<UINT>& g_down = *new std::set<UINT>;
bool g_clipped = false;
RECT g_clip{};

bool is_mouse(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

bool in_range(UINT message, UINT min, UINT max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

bool belongs_to(HWND h, HWND filter) {
    if (!filter) return true;
    for (HWND p = h; p; p = p->parent)
        if (p == filter) return true;
    return false;
}

WPARAM mouse_flags() {
    WPARAM flags = 0;
    if (g_down.count(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (g_down.count(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (g_down.count(VK_SHIFT)) flags |= MK_SHIFT;
    if (g_down.count(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

/// The window an input event goes to now: mouse to the capture, keys to the focus, else its target.
HWND recipient(const InputEvent& e) {
    if (is_mouse(e.message)) {
        if (HWND c = ::GetCapture()) return c;
        if (is_live(e.target)) return e.target;
        return WindowFromPoint(e.screen);
    }
    if (HWND f = ::GetFocus()) return f;
    return is_live(e.target) ? e.target : nullptr;
}

/// The message an input event becomes for its recipient; `take` applies it to the key state.
MSG to_message(const InputEvent& e, bool take) {
    MSG m;
    m.hwnd = recipient(e);
    m.message = e.message;
    m.time = static_cast<DWORD>(ui::clock_ms());
    m.pt = e.screen;
    if (is_mouse(e.message)) {
        if (g_clipped && g_clip.right > g_clip.left && g_clip.bottom > g_clip.top) {
            m.pt.x = std::clamp(m.pt.x, g_clip.left, g_clip.right - 1);
            m.pt.y = std::clamp(m.pt.y, g_clip.top, g_clip.bottom - 1);
        }
        if (take) {
            cursor_position() = m.pt;
            if (e.message == WM_LBUTTONDOWN) g_down.insert(VK_LBUTTON);
            if (e.message == WM_LBUTTONUP) g_down.erase(VK_LBUTTON);
            if (e.message == WM_RBUTTONDOWN) g_down.insert(VK_RBUTTON);
            if (e.message == WM_RBUTTONUP) g_down.erase(VK_RBUTTON);
        }
        POINT client = m.pt;
        if (m.hwnd) ::ScreenToClient(m.hwnd, &client);
        m.wParam = mouse_flags();
        m.lParam = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
    } else {
        if (take && e.message == WM_KEYDOWN) g_down.insert(static_cast<UINT>(e.key));
        if (take && e.message == WM_KEYUP) g_down.erase(static_cast<UINT>(e.key));
        m.wParam = e.key;
        m.lParam = e.message == WM_KEYUP ? static_cast<LPARAM>(0xC0000001) : 1;
    }
    return m;
}

/// The next message for `filter` within the range, posted ones first; nothing when none waits.
bool take(MSG& out, HWND filter, UINT min, UINT max, bool remove) {
    auto& posted = posted_queue();
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (!belongs_to(it->hwnd, filter) || !in_range(it->message, min, max)) continue;
        out = *it;
        if (remove) posted.erase(it);
        return true;
    }
    for (auto it = g_input.begin(); it != g_input.end(); ++it) {
        if (!in_range(it->message, min, max)) continue;
        MSG m = to_message(*it, /*take=*/false);
        if (!belongs_to(m.hwnd, filter)) continue;
        if (remove) {
            InputEvent e = *it;
            g_input.erase(it);
            m = to_message(e, /*take=*/true);
        }
        out = m;
        return true;
    }
    return false;
}

/// The character a key gives, or 0.
wchar_t key_character(UINT vk) {
    if (vk >= '0' && vk <= '9') return static_cast<wchar_t>(vk);
    if (vk >= 'A' && vk <= 'Z') return static_cast<wchar_t>(g_down.count(VK_SHIFT) ? vk : vk - 'A' + 'a');
    switch (vk) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_SPACE: return static_cast<wchar_t>(vk);
        default: return 0;
    }
}

}  // namespace

void queue_input(UINT message, POINT screen, WPARAM key, HWND target) {
    g_input.push_back(InputEvent{message, screen, key, target});
}

void run_input() {
    while (!g_input.empty()) {
        MSG m;
        if (!take(m, nullptr, 0, 0, /*remove=*/true)) break;
        if (m.message == WM_QUIT) continue;
        ::TranslateMessage(&m);
        bool translated = false;
        for (HWND h = m.hwnd; h && !translated; h = h->parent)
            if (is_live(h) && h->object && h->object->PreTranslateMessage(&m)) translated = true;
        if (!translated) ::DispatchMessage(&m);
    }
    pump_posted();
}

void clear_input() {
    g_input.clear();
    g_down.erase(VK_LBUTTON);
    g_down.erase(VK_RBUTTON);
}

bool key_down(UINT vk) { return g_down.count(vk) != 0; }

void set_cursor_clip(LPCRECT rect) {
    g_clipped = rect != nullptr;
    if (rect) g_clip = *rect;
}

}  // namespace ui::detail

using namespace ui::detail;

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT min, UINT max) {
    if (!msg) return -1;
    while (take(*msg, hwnd, min, max, /*remove=*/true)) {
        if (msg->message != WM_QUIT && filter_message(*msg)) continue;   // a filter consumed it
        return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    paint_pending();
    *msg = MSG{};
    if (::GetCapture()) {
        // No user is left to release the button: the capture goes, as when another window takes it.
        ReleaseCapture();
        msg->message = WM_NULL;
        return TRUE;
    }
    msg->message = WM_QUIT;
    return FALSE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT remove) {
    if (!msg) return FALSE;
    return take(*msg, hwnd, min, max, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    wchar_t ch = key_character(static_cast<UINT>(msg->wParam));
    if (!ch) return FALSE;
    POINT none{};
    g_input.push_front(InputEvent{WM_CHAR, none, static_cast<WPARAM>(ch), msg->hwnd});
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !is_live(msg->hwnd)) return 0;
    return send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
