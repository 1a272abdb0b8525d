// CCmdTarget and CWnd: message routing through message maps, and the CWnd operations over handles.
#include "platform/mfc/ui/wnd.h"

#include <algorithm>
#include <vector>

#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "window_internal.h"

using namespace ui::detail;

namespace {

// The messages being handled, innermost last, so that Default() passes on the right one.
struct Frame {
    // The object whose WindowProc pushed this frame; Default() matches frames by this pointer, not
    // by handle.
    const CWnd* wnd;
    MSG msg;
};
// Pushed and popped by WindowProc around each message, so messages sent from inside a handler
// stack up here. Default() searches it from the back, and SendChildNotifyLastMsg reads the back.
std::vector<Frame> g_frames;

// Walks the map and then its base maps, most derived first, and returns the first entry `match`
// accepts, or nullptr. Each map's entries end at a MapKind::End sentinel, and a map whose entries
// pointer is null is skipped.
template <class F>
const ui::MessageMapEntry* find_entry(const ui::MessageMap* map, F&& match) {
    for (; map; map = map->base ? map->base() : nullptr) {
        for (const ui::MessageMapEntry* e = map->entries; e && e->kind != ui::MapKind::End; ++e)
            if (match(*e)) return e;
        if (!map->base) break;
    }
    return nullptr;
}

}  // namespace

// ---- CCmdTarget
CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", static_cast<int>(sizeof(CCmdTarget)), 0xFFFF, nullptr,
                                             RUNTIME_CLASS(CObject)};
CRuntimeClass* CCmdTarget::GetRuntimeClass() const { return RUNTIME_CLASS(CCmdTarget); }

// The root map: no entries and no base, so every walk up a chain of maps stops here.
const ui::MessageMap* CCmdTarget::GetThisMessageMap() {
    static const ui::MessageMapEntry entries[] = {{0, 0, 0, 0, ui::MapKind::End, nullptr}};
    static const ui::MessageMap map = {nullptr, entries};
    return &map;
}
const ui::MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// For CN_UPDATE_COMMAND_UI any UpdateUI entry whose id range covers nID matches, whatever its
// code; otherwise only Command entries with the same code match. Only the first match, most
// derived first, runs, and its return value is the answer. pExtra reaches the handler as its
// LPARAM. Example: an entry for ids 100..105 takes nID 103 but not 106.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    (void)pHandlerInfo;
    UINT code = static_cast<UINT>(nCode);
    for (const ui::MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const ui::MessageMapEntry* e = map->entries; e->kind != ui::MapKind::End; ++e) {
            bool wanted = code == CN_UPDATE_COMMAND_UI ? e->kind == ui::MapKind::UpdateUI
                                                       : (e->kind == ui::MapKind::Command && e->code == code);
            if (!wanted || nID < e->first_id || nID > e->last_id) continue;
            LRESULT r = 0;
            return e->fn(this, nID, 0, reinterpret_cast<LPARAM>(pExtra), &r);
        }
        if (!map->base) break;
    }
    return FALSE;
}

// ---- CWnd
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
    // Only the object attached to the window destroys it. A temporary from FromHandle has m_hWnd
    // set but is never h->object, so its destruction leaves the window alone. The link is cut
    // first, so the destruction messages go to the default behaviour rather than to this dying
    // object. The destroying flag skips the call when the window is already going away.
    if (is_live(m_hWnd)) {
        HWND h = m_hWnd;
        if (h->object == this) {
            // The object goes first; its window goes without it.
            h->object = nullptr;
            m_hWnd = nullptr;
            if (!h->destroying) ::DestroyWindow(h);
        }
    }
}

// Never makes a temporary: nullptr for a live window that has no attached object.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) { return is_live(hwnd) ? hwnd->object : nullptr; }

// The temporary is made once, kept in the window's own state, and handed out again on later calls.
// An attached object always takes precedence over it.
CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!is_live(hwnd)) return nullptr;
    if (hwnd->object) return hwnd->object;
    if (!hwnd->temporary) {
        // The temporary has the class of the window's kind, so that code may use it as that control.
        std::unique_ptr<CWnd> t;
        switch (hwnd->kind) {
            case ui::ControlKind::Static: t = std::make_unique<CStatic>(); break;
            case ui::ControlKind::GroupBox:
            case ui::ControlKind::Button:
            case ui::ControlKind::CheckBox:
            case ui::ControlKind::Radio: t = std::make_unique<CButton>(); break;
            case ui::ControlKind::Edit: t = std::make_unique<CEdit>(); break;
            case ui::ControlKind::ComboBox: t = std::make_unique<CComboBox>(); break;
            case ui::ControlKind::ListBox: t = std::make_unique<CListBox>(); break;
            case ui::ControlKind::ListCtrl: t = std::make_unique<CListCtrl>(); break;
            case ui::ControlKind::TreeCtrl: t = std::make_unique<CTreeCtrl>(); break;
            case ui::ControlKind::DateTime: t = std::make_unique<CDateTimeCtrl>(); break;
            case ui::ControlKind::Spin: t = std::make_unique<CSpinButtonCtrl>(); break;
            case ui::ControlKind::Slider: t = std::make_unique<CSliderCtrl>(); break;
            case ui::ControlKind::Progress: t = std::make_unique<CProgressCtrl>(); break;
            case ui::ControlKind::Tab: t = std::make_unique<CTabCtrl>(); break;
            case ui::ControlKind::Toolbar: t = std::make_unique<CToolBarCtrl>(); break;
            case ui::ControlKind::Tooltip: t = std::make_unique<CToolTipCtrl>(); break;
            case ui::ControlKind::ScrollBar: t = std::make_unique<CScrollBar>(); break;
            default: t = std::make_unique<CWnd>(); break;
        }
        // The temporary gets the handle but is not made the window's object, so messages still go
        // to the default behaviour.
        t->m_hWnd = hwnd;
        hwnd->temporary = std::move(t);
    }
    return hwnd->temporary.get();
}

// `context` is ignored; this is CreateEx with no extended style and no create parameter.
BOOL CWnd::Create(LPCTSTR class_name, LPCTSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context) {
    (void)context;
    return CreateEx(0, class_name, window_name, style, rect, parent, id, nullptr);
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCTSTR class_name, LPCTSTR window_name, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
    // An object already bound to a handle cannot create a second window.
    if (m_hWnd) return FALSE;
    std::wstring cls = class_name ? class_name : L"";
    ui::ControlKind kind = ui::kind_of_class(cls.c_str());
    HWND parent_hwnd = parent ? parent->m_hWnd : nullptr;
    HWND h = create_window(kind, cls, window_name ? window_name : L"", style, ex_style, parent_hwnd,
                           static_cast<int>(id));
    // An all-zero rect, or one with no positive width and height, keeps the rectangle
    // create_window gave. Example: {10, 20, 110, 40} moves the window to (10, 20) with size 100 by
    // 20.
    if (!CRect(rect).IsRectNull()) {
        int w = rect.right - rect.left, hgt = rect.bottom - rect.top;
        if (w > 0 && hgt > 0) ::SetWindowPos(h, nullptr, rect.left, rect.top, w, hgt, SWP_NOZORDER);
    }
    // Attached before WM_CREATE so that the SendMessage below reaches this object's handlers.
    h->object = this;
    m_hWnd = h;
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hwndParent = parent_hwnd;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
    // A WM_CREATE answer of -1 destroys the new window and reports failure.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        ::DestroyWindow(h);
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!is_live(m_hWnd)) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::Attach(HWND hwnd) {
    // Refused when this object already has a handle, the handle is dead, or another object is
    // attached. A temporary does not count as attached.
    if (m_hWnd || !is_live(hwnd) || hwnd->object) return FALSE;
    hwnd->object = this;
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    // The window loses its object only if it is this one. m_hWnd is always cleared, and the old
    // handle is returned even when it is no longer live.
    if (is_live(h) && h->object == this) h->object = nullptr;
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!Attach(hwnd)) return FALSE;
    // Runs only after a successful attach, so PreSubclassWindow sees m_hWnd set.
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    HWND h = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() { return Detach(); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) { return ::SendMessage(m_hWnd, message, wparam, lparam); }
BOOL CWnd::PostMessage(UINT message, WPARAM wparam, LPARAM lparam) { return ::PostMessage(m_hWnd, message, wparam, lparam); }

// Searches from the innermost frame for one of this object. This lets Default() work even when
// other windows' frames sit above it. It returns 0 when this object is handling no message.
LRESULT CWnd::Default() {
    for (auto it = g_frames.rbegin(); it != g_frames.rend(); ++it)
        if (it->wnd == this) return DefWindowProc(it->msg.message, it->msg.wParam, it->msg.lParam);
    return 0;
}

// FALSE means not consumed: the message goes on to the windows above and then to its own window.
BOOL CWnd::PreTranslateMessage(MSG* msg) {
    (void)msg;
    return FALSE;
}

// Passes whatever message is innermost, whichever object is handling it, to this object's
// OnChildNotify; FALSE when no message is being handled.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* result) {
    if (g_frames.empty()) return FALSE;
    const MSG& m = g_frames.back().msg;
    return OnChildNotify(m.message, m.wParam, m.lParam, result);
}

// OnWndMsg gets first chance; DefWindowProc runs only when no handler took the message.
LRESULT CWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    g_frames.push_back(Frame{this, MSG{m_hWnd, message, wparam, lparam, 0, {}}});
    LRESULT result = 0;
    if (!OnWndMsg(message, wparam, lparam, &result)) result = DefWindowProc(message, wparam, lparam);
    g_frames.pop_back();
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    // WM_COMMAND and WM_NOTIFY never reach plain Message entries; a handled WM_COMMAND answers 1.
    if (message == WM_COMMAND) {
        if (!OnCommand(wparam, lparam)) return FALSE;
        *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        if (!OnNotify(wparam, lparam, &r)) return FALSE;
        *result = r;
        return TRUE;
    }
    // The first Message entry for this message, most derived first, runs; its BOOL decides whether
    // DefWindowProc still runs.
    const ui::MessageMapEntry* e = find_entry(GetMessageMap(), [&](const ui::MessageMapEntry& x) {
        return x.kind == ui::MapKind::Message && x.message == message;
    });
    if (!e) return FALSE;
    return e->fn(this, 0, wparam, lparam, result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) { return default_proc(m_hWnd, message, wparam, lparam); }

// Example: wparam MAKEWPARAM(1001, BN_CLICKED) gives id 1001 and code BN_CLICKED.
BOOL CWnd::OnCommand(WPARAM wparam, LPARAM lparam) {
    UINT id = LOWORD(wparam);
    UINT code = HIWORD(wparam);
    HWND control = reinterpret_cast<HWND>(lparam);
    // The control gets the notification first, reflected, and only through a permanent object, so
    // temporaries never reflect. When it handles it, this window's map never sees it. The check
    // against this keeps a window from reflecting to itself.
    if (control) {
        CWnd* child = FromHandlePermanent(control);
        if (child && child != this && child->OnChildNotify(WM_COMMAND, wparam, lparam, nullptr)) return TRUE;
    }
    return OnCmdMsg(id, static_cast<int>(code), nullptr, nullptr);
}

// A null header is left unhandled. A Notify entry ends the search after running. A NotifyEx entry
// ends it only by returning TRUE, so on FALSE later entries, including those of base maps, get
// their turn.
BOOL CWnd::OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result) {
    (void)wparam;
    auto* hdr = reinterpret_cast<NMHDR*>(lparam);
    if (!hdr) return FALSE;
    if (hdr->hwndFrom) {
        CWnd* child = FromHandlePermanent(hdr->hwndFrom);
        if (child && child != this && child->OnChildNotify(WM_NOTIFY, wparam, lparam, result)) return TRUE;
    }
    UINT id = static_cast<UINT>(hdr->idFrom);
    for (const ui::MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const ui::MessageMapEntry* e = map->entries; e->kind != ui::MapKind::End; ++e) {
            if ((e->kind != ui::MapKind::Notify && e->kind != ui::MapKind::NotifyEx) || e->code != hdr->code ||
                id < e->first_id || id > e->last_id)
                continue;
            BOOL handled = e->fn(this, id, wparam, lparam, result);
            if (e->kind == ui::MapKind::Notify || handled) return TRUE;
        }
        if (!map->base) break;
    }
    return FALSE;
}

// OnCommand passes no result pointer, so a local one stands in.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    LRESULT scratch = 0;
    if (!result) result = &scratch;
    UINT code;
    ui::MapKind plain, ex;
    if (message == WM_COMMAND) {
        code = HIWORD(wparam);
        plain = ui::MapKind::ReflectCommand;
        ex = ui::MapKind::ReflectCommandEx;
    } else if (message == WM_NOTIFY) {
        // Reached from OnNotify only after its null-header check.
        code = reinterpret_cast<NMHDR*>(lparam)->code;
        plain = ui::MapKind::ReflectNotify;
        ex = ui::MapKind::ReflectNotifyEx;
    } else {
        return FALSE;
    }
    // Reflection entries match on the code alone, with no id range, and only the first match runs.
    const ui::MessageMapEntry* e = find_entry(GetMessageMap(), [&](const ui::MessageMapEntry& x) {
        return (x.kind == plain || x.kind == ex) && x.code == code;
    });
    if (!e) return FALSE;
    BOOL handled = e->fn(this, 0, wparam, lparam, result);
    // A plain reflect entry counts as handled whatever it returns; an Ex entry only when it
    // returns TRUE.
    return e->kind == plain ? TRUE : handled;
}

void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }
int CWnd::GetWindowText(LPTSTR buffer, int max_count) const { return ::GetWindowText(m_hWnd, buffer, max_count); }
void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLength(m_hWnd);
    // One extra slot for the terminator. The resize keeps only what was copied, and a negative
    // count gives an empty string. Example: "abc" gives n 3, a buffer of 4, got 3, then "abc".
    std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
    int got = ::GetWindowText(m_hWnd, buffer.data(), n + 1);
    buffer.resize(static_cast<size_t>(std::max(got, 0)));
    text = CString(std::move(buffer));
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
DWORD CWnd::GetStyle() const { return is_live(m_hWnd) ? m_hWnd->style : 0; }
DWORD CWnd::GetExStyle() const { return is_live(m_hWnd) ? m_hWnd->ex_style : 0; }
// `flags` is ignored: no repositioning or redraw. Returns whether the style changed. Example:
// style 0x10 with remove 0x20 and add 0x10 stays 0x10, so FALSE.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    (void)flags;
    if (!is_live(m_hWnd)) return FALSE;
    DWORD before = m_hWnd->style;
    m_hWnd->style = (before & ~remove) | add;
    return before != m_hWnd->style;
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    (void)flags;
    if (!is_live(m_hWnd)) return FALSE;
    DWORD before = m_hWnd->ex_style;
    m_hWnd->ex_style = (before & ~remove) | add;
    return before != m_hWnd->ex_style;
}
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// Swaps the new id in and returns the old one; 0 when the window is not live.
int CWnd::SetDlgCtrlID(int id) {
    if (!is_live(m_hWnd)) return 0;
    std::swap(id, m_hWnd->id);
    return id;
}
void CWnd::SetFont(CFont* font, BOOL redraw) {
    (void)redraw;
    // `redraw` is ignored; a null font sends a null HFONT.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(*font) : nullptr), 0);
}
CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)));
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
// Leaves the old parent's child list (its tab order) and goes to the end of the new one's. A null
// or dead parent leaves the window without one. The return is the old parent, possibly a
// temporary.
CWnd* CWnd::SetParent(CWnd* parent) {
    if (!is_live(m_hWnd)) return nullptr;
    CWnd* old = GetParent();
    HWND p = parent ? parent->m_hWnd : nullptr;
    if (m_hWnd->parent) {
        auto& s = m_hWnd->parent->children;
        s.erase(std::remove(s.begin(), s.end(), m_hWnd), s.end());
    }
    m_hWnd->parent = is_live(p) ? p : nullptr;
    if (m_hWnd->parent) m_hWnd->parent->children.push_back(m_hWnd);
    return old;
}
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
void CWnd::GetDlgItem(int id, HWND* out) const {
    if (out) *out = ::GetDlgItem(m_hWnd, id);
}
// GW_OWNER answers the parent, not the owner field. Siblings come from the parent's tab-order
// list, so a window without a parent has none. A window missing from that list gives nullptr for
// next and previous.
CWnd* CWnd::GetWindow(UINT cmd) const {
    if (!is_live(m_hWnd)) return nullptr;
    if (cmd == GW_CHILD) return m_hWnd->children.empty() ? nullptr : FromHandle(m_hWnd->children.front());
    if (cmd == GW_OWNER) return GetParent();
    HWND p = m_hWnd->parent;
    if (!p) return nullptr;
    auto& s = p->children;
    auto it = std::find(s.begin(), s.end(), m_hWnd);
    switch (cmd) {
        case GW_HWNDFIRST: return FromHandle(s.front());
        case GW_HWNDLAST: return FromHandle(s.back());
        case GW_HWNDNEXT: return (it == s.end() || it + 1 == s.end()) ? nullptr : FromHandle(*(it + 1));
        case GW_HWNDPREV: return (it == s.begin() || it == s.end()) ? nullptr : FromHandle(*(it - 1));
        default: return nullptr;
    }
}
// Follows the parent chain, so grandchildren count too; a window is not its own child.
BOOL CWnd::IsChild(const CWnd* wnd) const {
    if (!wnd || !is_live(wnd->m_hWnd)) return FALSE;
    for (HWND p = wnd->m_hWnd->parent; p; p = p->parent)
        if (p == m_hWnd) return TRUE;
    return FALSE;
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wparam, LPARAM lparam) {
    return ::SendMessage(::GetDlgItem(m_hWnd, id), message, wparam, lparam);
}
void CWnd::SetDlgItemText(int id, LPCTSTR text) { ::SetWindowText(::GetDlgItem(m_hWnd, id), text); }
int CWnd::GetDlgItemText(int id, LPTSTR buffer, int max_count) const {
    return ::GetWindowText(::GetDlgItem(m_hWnd, id), buffer, max_count);
}
int CWnd::GetDlgItemText(int id, CString& text) const {
    // Emptied first, so a missing item leaves an empty string and returns 0.
    text.Empty();
    CWnd* item = GetDlgItem(id);
    if (!item) return 0;
    item->GetWindowText(text);
    return text.GetLength();
}
void CWnd::SetDlgItemInt(int id, UINT value, BOOL is_signed) {
    // Signed output reads the bits as int, so 0xFFFFFFFF shows "-1".
    std::wstring s = is_signed ? std::to_wstring(static_cast<int>(value)) : std::to_wstring(value);
    SetDlgItemText(id, s.c_str());
}
// Only spaces and tabs may surround a base-10 number. Anything else, a value std::stoll cannot
// hold, or a negative value when unsigned gives 0 with translated FALSE. Example: "  42 " gives 42
// and TRUE; "42x" gives 0 and FALSE.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL is_signed) const {
    CString text;
    GetDlgItemText(id, text);
    std::wstring s = text.str();
    size_t b = s.find_first_not_of(L" \t");
    if (translated) *translated = FALSE;
    if (b == std::wstring::npos) return 0;
    try {
        size_t used = 0;
        long long v = std::stoll(s.substr(b), &used, 10);
        if (s.find_first_not_of(L" \t", b + used) != std::wstring::npos) return 0;
        if (!is_signed && v < 0) return 0;
        if (translated) *translated = TRUE;
        return static_cast<UINT>(v);
    } catch (...) {
        return 0;
    }
}
void CWnd::CheckDlgButton(int id, UINT check) { ::SendMessage(::GetDlgItem(m_hWnd, id), BM_SETCHECK, check, 0); }
UINT CWnd::IsDlgButtonChecked(int id) const {
    return static_cast<UINT>(::SendMessage(::GetDlgItem(m_hWnd, id), BM_GETCHECK, 0, 0));
}
// Only direct children whose id lies in the range are touched, and each gets BM_SETCHECK. An id
// outside the range unchecks them all.
void CWnd::CheckRadioButton(int first_id, int last_id, int check_id) {
    if (!is_live(m_hWnd)) return;
    for (HWND c : m_hWnd->children)
        if (c->id >= first_id && c->id <= last_id)
            ::SendMessage(c, BM_SETCHECK, c->id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
}
// The first checked button in tab order wins; 0 when none in the range is checked.
int CWnd::GetCheckedRadioButton(int first_id, int last_id) {
    if (!is_live(m_hWnd)) return 0;
    for (HWND c : m_hWnd->children)
        if (c->id >= first_id && c->id <= last_id && ::SendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED) return c->id;
    return 0;
}

void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, width, height, repaint); }
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    if (rect) ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
// Converts the top-left and bottom-right corners as two POINTs laid out inside the RECT.
void CWnd::ScreenToClient(LPRECT rect) const {
    if (!rect) return;
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::ClientToScreen(LPRECT rect) const {
    if (!rect) return;
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}
// Marks the window as drawn outside painting. The caller owns the returned DC and hands it back to
// ReleaseDC.
CDC* CWnd::GetDC() {
    if (ui::detail::is_live(m_hWnd)) m_hWnd->drawn_outside_paint = true;
    return new CWindowPictureDC(m_hWnd);
}
int CWnd::ReleaseDC(CDC* dc) {
    // Deletes the DC only when CDC::FromHandle still knows its handle; 0 otherwise.
    if (!dc || !CDC::FromHandle(dc->GetSafeHdc())) return 0;
    delete dc;
    return 1;
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse_ms, void (*callback)(HWND, UINT, UINT_PTR, DWORD)) {
    return add_timer(m_hWnd, id, elapse_ms, callback);
}
BOOL CWnd::KillTimer(UINT_PTR id) { return remove_timer(m_hWnd, id) ? TRUE : FALSE; }

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) { return ::MessageBox(m_hWnd, text, caption, type); }

// Every control class that does not override these answers with ui::kHookDeclined.
Result<void> CWnd::ui_set_value(const std::wstring& value) {
    (void)value;
    return platform::fail("this control takes no value", ui::kHookDeclined);
}
Result<void> CWnd::ui_action(const std::wstring& action, const std::wstring& args) {
    (void)args;
    return platform::fail(platform::strf("this control has no action \"%s\"", platform::win::narrow(action).c_str()),
                          ui::kHookDeclined);
}

// These handlers pass the current message on through Default(), so an override that calls its base
// gets the default behaviour.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    // One light-grey brush, built on first use and shared by every call; no default behaviour is
    // asked.
    static CBrush face(RGB(240, 240, 240));
    return face;
}
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
// The flag picks ICON_BIG or ICON_SMALL; the answer to WM_SETICON is returned as an icon.
HICON CWnd::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}
HICON CWnd::GetIcon(BOOL big) const {
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
}
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }

// Only ExchangeFailed, thrown by CDataExchange::Fail, turns into FALSE; other exceptions pass
// through.
BOOL CWnd::UpdateData(BOOL save_and_validate) {
    CDataExchange dx(this, save_and_validate);
    try {
        DoDataExchange(&dx);
    } catch (const ui::detail::ExchangeFailed&) {
        return FALSE;
    }
    return TRUE;
}

namespace ui {
// Asks the parent for a brush with WM_CTLCOLOR: the DC handle in wparam and a CtlColorRequest in
// lparam. Returns nullptr for a dead or parentless control.
HBRUSH paint_colours(CWnd& control, CDC& dc) {
    HWND h = control.m_hWnd;
    if (!is_live(h) || !h->parent) return nullptr;
    UINT kind = CTLCOLOR_STATIC;
    // Read-only edits and combo boxes count as statics. Check boxes, radios, group boxes and every
    // other unlisted kind also fall to CTLCOLOR_STATIC; only ControlKind::Button gets
    // CTLCOLOR_BTN.
    switch (h->kind) {
        case ControlKind::Edit:
        case ControlKind::ComboBox: kind = (h->style & ES_READONLY) ? CTLCOLOR_STATIC : CTLCOLOR_EDIT; break;
        case ControlKind::ListBox: kind = CTLCOLOR_LISTBOX; break;
        case ControlKind::Button: kind = CTLCOLOR_BTN; break;
        case ControlKind::Dialog: kind = CTLCOLOR_DLG; break;
        default: break;
    }
    CtlColorRequest request{&dc, &control, kind};
    return reinterpret_cast<HBRUSH>(::SendMessage(h->parent, WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                                  reinterpret_cast<LPARAM>(&request)));
}
}  // namespace ui
