#pragma once
// Command targets, message maps and CWnd: the window model under every headless dialog and control.
// A window (HWND) holds the state of a dialog or a control (text, style, items, check, range...);
// a CWnd object attached to it receives its messages through its message map, and whatever the map
// leaves unhandled gets the control's default behaviour. Nothing is drawn.
#include <optional>
#include <string>

#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/mfc/ui/ui_types.h"
#include "platform/result.h"

class CCmdTarget;
class CCmdUI;
struct CCreateContext;
class CDataExchange;
class CMenu;
class CScrollBar;
class CWnd;

namespace ui {

/// The error code of CWnd::ui_set_value and ui_action when a control leaves the value or action
/// to the driver's handling of its window kind.
inline constexpr int kHookDeclined = 0x4B1D;

/// What a message-map entry answers to.
enum class MapKind : UINT {
    End,
    Message,          ///< a window message (WM_TIMER, WM_CLOSE, ON_MESSAGE...)
    Command,          ///< WM_COMMAND with a notification code from a control or menu id range
    UpdateUI,         ///< command-enabling request (ON_UPDATE_COMMAND_UI)
    Notify,           ///< WM_NOTIFY code from a control id range
    NotifyEx,         ///< the same, the handler answering whether it consumed the notification
    ReflectCommand,   ///< a control's own WM_COMMAND notification, reflected back to it
    ReflectCommandEx,
    ReflectNotify,    ///< a control's own WM_NOTIFY, reflected back to it
    ReflectNotifyEx,
};

/// Calls the handler on `target`; returns whether the message counts as handled.
using MapThunk = BOOL (*)(CCmdTarget* target, UINT id, WPARAM wparam, LPARAM lparam, LRESULT* result);

struct MessageMapEntry {
    UINT message;
    UINT code;
    UINT first_id;
    UINT last_id;
    MapKind kind;
    MapThunk fn;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

/// Data of WM_CTLCOLOR as the map thunk receives it.
struct CtlColorRequest {
    CDC* dc;
    CWnd* control;
    UINT kind;
};

}  // namespace ui

inline constexpr UINT CN_COMMAND = 0;
inline constexpr UINT CN_UPDATE_COMMAND_UI = static_cast<UINT>(-1);
/// One message for every WM_CTLCOLOR kind (lParam: ui::CtlColorRequest*).
inline constexpr UINT WM_CTLCOLOR = 0x0019;

struct CREATESTRUCT {
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0, cx = 0, y = 0, x = 0;
    LONG style = 0;
    LPCWSTR lpszName = nullptr;
    LPCWSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    /// Routes a command (or, with CN_UPDATE_COMMAND_UI, an enabling request whose pExtra is the
    /// CCmdUI) through the message map. TRUE when a handler took it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);
    virtual const ui::MessageMap* GetMessageMap() const;
    static const ui::MessageMap* GetThisMessageMap();
};

#define afx_msg

#define DECLARE_MESSAGE_MAP()                               \
protected:                                                  \
    static const ::ui::MessageMap* GetThisMessageMap();     \
    const ::ui::MessageMap* GetMessageMap() const override; \
                                                            \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const ::ui::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::ui::MessageMap* theClass::GetThisMessageMap() {                           \
        using ThisClass = theClass;                                                   \
        using TheBaseClass = baseClass;                                               \
        static const ::ui::MessageMapEntry entries_[] = {
#define END_MESSAGE_MAP()                                                            \
    {0, 0, 0, 0, ::ui::MapKind::End, nullptr}};                                      \
    static_assert(sizeof(ThisClass) > 0);                                            \
    static const ::ui::MessageMap map_ = {&TheBaseClass::GetThisMessageMap, entries_}; \
    return &map_;                                                                    \
    }

#define SUITE_MAP_THUNK(body) \
    [](CCmdTarget* t_, UINT id_, WPARAM w_, LPARAM l_, LRESULT* r_) -> BOOL { \
        auto* self_ = static_cast<ThisClass*>(t_); (void)self_; (void)id_; (void)w_; (void)l_; (void)r_; body }

// Commands and control notifications (WM_COMMAND)
#define ON_COMMAND(id, fn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), ::ui::MapKind::Command, \
     SUITE_MAP_THUNK((self_->*(fn))(); return TRUE;)},
#define ON_COMMAND_RANGE(id1, id2, fn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id1), static_cast<UINT>(id2), ::ui::MapKind::Command, \
     SUITE_MAP_THUNK((self_->*(fn))(id_); return TRUE;)},
#define ON_UPDATE_COMMAND_UI(id, fn) \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id), ::ui::MapKind::UpdateUI, \
     SUITE_MAP_THUNK((self_->*(fn))(reinterpret_cast<CCmdUI*>(l_)); return TRUE;)},
#define ON_CONTROL(code, id, fn) \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), ::ui::MapKind::Command, \
     SUITE_MAP_THUNK((self_->*(fn))(); return TRUE;)},
#define ON_CONTROL_RANGE(code, id1, id2, fn) \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id1), static_cast<UINT>(id2), ::ui::MapKind::Command, \
     SUITE_MAP_THUNK((self_->*(fn))(id_); return TRUE;)},
#define ON_CONTROL_REFLECT(code, fn) \
    {WM_COMMAND, static_cast<UINT>(code), 0, 0, ::ui::MapKind::ReflectCommand, \
     SUITE_MAP_THUNK((self_->*(fn))(); return TRUE;)},
#define ON_CONTROL_REFLECT_EX(code, fn) \
    {WM_COMMAND, static_cast<UINT>(code), 0, 0, ::ui::MapKind::ReflectCommandEx, \
     SUITE_MAP_THUNK(return (self_->*(fn))();)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)

// Common-control notifications (WM_NOTIFY)
#define ON_NOTIFY(code, id, fn) \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), ::ui::MapKind::Notify, \
     SUITE_MAP_THUNK((self_->*(fn))(reinterpret_cast<NMHDR*>(l_), r_); return TRUE;)},
#define ON_NOTIFY_RANGE(code, id1, id2, fn) \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id1), static_cast<UINT>(id2), ::ui::MapKind::Notify, \
     SUITE_MAP_THUNK((self_->*(fn))(id_, reinterpret_cast<NMHDR*>(l_), r_); return TRUE;)},
#define ON_NOTIFY_EX(code, id, fn) \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), ::ui::MapKind::NotifyEx, \
     SUITE_MAP_THUNK(return (self_->*(fn))(id_, reinterpret_cast<NMHDR*>(l_), r_);)},
#define ON_NOTIFY_EX_RANGE(code, id1, id2, fn) \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id1), static_cast<UINT>(id2), ::ui::MapKind::NotifyEx, \
     SUITE_MAP_THUNK(return (self_->*(fn))(id_, reinterpret_cast<NMHDR*>(l_), r_);)},
#define ON_NOTIFY_REFLECT(code, fn) \
    {WM_NOTIFY, static_cast<UINT>(code), 0, 0, ::ui::MapKind::ReflectNotify, \
     SUITE_MAP_THUNK((self_->*(fn))(reinterpret_cast<NMHDR*>(l_), r_); return TRUE;)},
#define ON_NOTIFY_REFLECT_EX(code, fn) \
    {WM_NOTIFY, static_cast<UINT>(code), 0, 0, ::ui::MapKind::ReflectNotifyEx, \
     SUITE_MAP_THUNK(return (self_->*(fn))(reinterpret_cast<NMHDR*>(l_), r_);)},

// Window messages
#define SUITE_ON_MSG(msg, body) {msg, 0, 0, 0, ::ui::MapKind::Message, SUITE_MAP_THUNK(body)},
#define ON_MESSAGE(msg, fn) SUITE_ON_MSG(static_cast<UINT>(msg), *r_ = (self_->*(fn))(w_, l_); return TRUE;)
#define ON_WM_CREATE() SUITE_ON_MSG(WM_CREATE, *r_ = self_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(l_)); return TRUE;)
#define ON_WM_DESTROY() SUITE_ON_MSG(WM_DESTROY, self_->OnDestroy(); return TRUE;)
#define ON_WM_CLOSE() SUITE_ON_MSG(WM_CLOSE, self_->OnClose(); return TRUE;)
#define ON_WM_TIMER() SUITE_ON_MSG(WM_TIMER, self_->OnTimer(static_cast<UINT_PTR>(w_)); return TRUE;)
#define ON_WM_CHAR() SUITE_ON_MSG(WM_CHAR, self_->OnChar(static_cast<UINT>(w_), LOWORD(l_), HIWORD(l_)); return TRUE;)
#define ON_WM_KEYDOWN() SUITE_ON_MSG(WM_KEYDOWN, self_->OnKeyDown(static_cast<UINT>(w_), LOWORD(l_), HIWORD(l_)); return TRUE;)
#define ON_WM_KEYUP() SUITE_ON_MSG(WM_KEYUP, self_->OnKeyUp(static_cast<UINT>(w_), LOWORD(l_), HIWORD(l_)); return TRUE;)
#define ON_WM_SETFOCUS() SUITE_ON_MSG(WM_SETFOCUS, self_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w_))); return TRUE;)
#define ON_WM_KILLFOCUS() SUITE_ON_MSG(WM_KILLFOCUS, self_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w_))); return TRUE;)
#define ON_WM_SETCURSOR() SUITE_ON_MSG(WM_SETCURSOR, *r_ = self_->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(w_)), LOWORD(l_), HIWORD(l_)); return TRUE;)
#define ON_WM_CTLCOLOR() SUITE_ON_MSG(WM_CTLCOLOR, { auto* q_ = reinterpret_cast<::ui::CtlColorRequest*>(l_); \
    *r_ = reinterpret_cast<LRESULT>(self_->OnCtlColor(q_->dc, q_->control, q_->kind)); } return TRUE;)
#define ON_WM_CONTEXTMENU() SUITE_ON_MSG(WM_CONTEXTMENU, self_->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(w_)), \
    CPoint(static_cast<short>(LOWORD(l_)), static_cast<short>(HIWORD(l_)))); return TRUE;)
#define SUITE_ON_MOUSE(msg, name) SUITE_ON_MSG(msg, self_->name(static_cast<UINT>(w_), \
    CPoint(static_cast<short>(LOWORD(l_)), static_cast<short>(HIWORD(l_)))); return TRUE;)
#define ON_WM_MOUSEMOVE() SUITE_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() SUITE_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() SUITE_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() SUITE_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() SUITE_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() SUITE_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MBUTTONDOWN() SUITE_ON_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() SUITE_ON_MOUSE(WM_MBUTTONUP, OnMButtonUp)
// The wheel message carries the delta in the high word of wparam and a screen point.
#define ON_WM_MOUSEWHEEL() SUITE_ON_MSG(WM_MOUSEWHEEL, *r_ = self_->OnMouseWheel(LOWORD(w_), static_cast<short>(HIWORD(w_)), \
    CPoint(static_cast<short>(LOWORD(l_)), static_cast<short>(HIWORD(l_)))); return TRUE;)
#define ON_WM_SIZE() SUITE_ON_MSG(WM_SIZE, self_->OnSize(static_cast<UINT>(w_), LOWORD(l_), HIWORD(l_)); return TRUE;)
#define ON_WM_PAINT() SUITE_ON_MSG(WM_PAINT, self_->OnPaint(); return TRUE;)
#define ON_WM_SYSCOMMAND() SUITE_ON_MSG(WM_SYSCOMMAND, self_->OnSysCommand(static_cast<UINT>(w_), l_); return TRUE;)
#define ON_WM_QUERYDRAGICON() SUITE_ON_MSG(WM_QUERYDRAGICON, *r_ = reinterpret_cast<LRESULT>(self_->OnQueryDragIcon()); return TRUE;)
#define ON_WM_ERASEBKGND() SUITE_ON_MSG(WM_ERASEBKGND, *r_ = self_->OnEraseBkgnd(reinterpret_cast<CDC*>(w_)); return TRUE;)
#define ON_WM_SHOWWINDOW() SUITE_ON_MSG(WM_SHOWWINDOW, self_->OnShowWindow(static_cast<BOOL>(w_), static_cast<UINT>(l_)); return TRUE;)
#define ON_WM_HSCROLL() SUITE_ON_MSG(WM_HSCROLL, self_->OnHScroll(LOWORD(w_), HIWORD(w_), \
    reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(l_)))); return TRUE;)
#define ON_WM_VSCROLL() SUITE_ON_MSG(WM_VSCROLL, self_->OnVScroll(LOWORD(w_), HIWORD(w_), \
    reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(l_)))); return TRUE;)

/// The window class: a handle to a window's state plus message routing. Control classes derived
/// from it add operations only (no data), so a CWnd* for a dialog item may be used as a CEdit*.
class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }

    /// The permanent object attached to `hwnd`, or a temporary CWnd owned by the window.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);

    // Creation and destruction
    virtual BOOL Create(LPCTSTR class_name, LPCTSTR window_name, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, CCreateContext* context = nullptr);
    virtual BOOL CreateEx(DWORD ex_style, LPCTSTR class_name, LPCTSTR window_name, DWORD style,
                          const RECT& rect, CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    BOOL Attach(HWND hwnd);
    HWND Detach();
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // Messages
    LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
    BOOL PostMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG* msg);
    BOOL SendChildNotifyLastMsg(LRESULT* result = nullptr);

    // State
    void SetWindowText(LPCTSTR text);
    int GetWindowText(LPTSTR buffer, int max_count) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    // Family
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* parent);
    CWnd* GetOwner() const { return GetParent(); }
    CWnd* GetDlgItem(int id) const;
    void GetDlgItem(int id, HWND* out) const;
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetTopWindow() const { return GetWindow(GW_CHILD); }
    CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const { return GetWindow(cmd); }
    BOOL IsChild(const CWnd* wnd) const;

    // Dialog items
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
    void SetRedraw(BOOL redraw = TRUE) { (void)redraw; }
    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, LPTSTR buffer, int max_count) const;
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL is_signed = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL is_signed = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first_id, int last_id, int check_id);
    int GetCheckedRadioButton(int first_id, int last_id);

    // Geometry (screen coordinates; the headless layout gives every window a distinct place)
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void CenterWindow(CWnd* alternate_owner = nullptr) { (void)alternate_owner; }
    /// Marks the window for a WM_PAINT when messages are next pumped.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    /// Sends the pending WM_PAINT now.
    void UpdateWindow();
    /// RDW_INVALIDATE marks the whole window for painting (the rectangle and region are not
    /// followed); RDW_UPDATENOW then paints it at once. FALSE for a window that is gone.
    BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN rgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void BringWindowToTop() {}
    BOOL SetForegroundWindow() { return TRUE; }
    CDC* GetDC();
    /// Ends a DC from GetDC; 0 for any other.
    int ReleaseDC(CDC* dc);

    // Focus and capture
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();

    // Timers: delivered by the driver's clock (ui::advance_clock, `@WAIT ms`).
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse_ms, void (*callback)(HWND, UINT, UINT_PTR, DWORD) = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Data exchange
    virtual BOOL UpdateData(BOOL save_and_validate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }

    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

    // System menu and icons
    /// The window's system menu. With `revert` FALSE: the window's own copy of the standard one
    /// ("移动(&M)" SC_MOVE, a separator, "关闭(&C)" SC_CLOSE), made on the first call, which the
    /// caller may change; the driver lists it with the dialog and chooses from it by
    /// `@0:sysmenu=COMMANDID` (WM_SYSCOMMAND). With TRUE the copy is dropped and nullptr returned.
    CMenu* GetSystemMenu(BOOL revert) const;
    /// Sets the big (TRUE) or small icon of the window (WM_SETICON); returns the one it had.
    HICON SetIcon(HICON icon, BOOL big);
    /// The big (TRUE) or small icon of the window (WM_GETICON); nullptr when none was set.
    HICON GetIcon(BOOL big) const;

    // Routing
    virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam);
    virtual BOOL OnCommand(WPARAM wparam, LPARAM lparam);
    virtual BOOL OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result);
    virtual BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
    virtual void PreSubclassWindow() {}
    virtual void PostNcDestroy() {}

    // Driver hooks for controls of our own (grids, custom buttons, splitter bars). The driver
    // offers every value and action to them first, whatever the window's kind; the defaults
    // decline (error code ui::kHookDeclined), and the window is then driven by its standard kind.
    /// The kind shown in the driver's listing ("grid"); nullptr: the window class's kind.
    virtual const char* ui_kind() const { return nullptr; }
    /// The value shown in the listing; nothing: the window class's value.
    virtual std::optional<std::wstring> ui_value() const { return std::nullopt; }
    /// `@ID=value` for a control the driver does not know; fails with the message to show.
    virtual Result<void> ui_set_value(const std::wstring& value);
    /// `@ID:action=args` for a control the driver does not know.
    virtual Result<void> ui_action(const std::wstring& action, const std::wstring& args);
    /// The client point of the item WHERE names (a tree's PATH, a list's ROW), for drags that other
    /// controls' actions end over this one; nothing when this control has no such item.
    virtual std::optional<CPoint> ui_locate(const std::wstring& where) const { (void)where; return std::nullopt; }

    // Default handlers (each passes the message to the default window behaviour).
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSetFocus(CWnd* old_wnd);
    afx_msg void OnKillFocus(CWnd* new_wnd);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit_test, UINT message);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctl_colour);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnMButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnSysCommand(UINT id, LPARAM lparam);
    /// The cursor shown while the minimised window is dragged; the default answers none.
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);

    DECLARE_MESSAGE_MAP()
};

/// The enabling request for one menu command or toolbar button.
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    BOOL enabled = TRUE;
    int checked = 0;
    std::optional<std::wstring> text;
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE) { enabled = on; }
    virtual void SetCheck(int check = 1) { checked = check; }
    virtual void SetText(LPCTSTR t) { text = t ? t : L""; }
};

/// A menu: items with command ids and texts, popups nested. Menus come from the current resource
/// module (LoadMenu) or are built by code.
class CMenu : public CObject {
public:
    CMenu() = default;
    ~CMenu() override;
    HMENU m_hMenu = nullptr;
    BOOL LoadMenu(UINT id);
    BOOL CreatePopupMenu();
    BOOL CreateMenu() { return CreatePopupMenu(); }
    BOOL DestroyMenu();
    BOOL AppendMenu(UINT flags, UINT_PTR id_or_popup = 0, LPCTSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id_or_popup = 0, LPCTSTR text = nullptr);
    BOOL DeleteMenu(UINT position, UINT flags);
    BOOL RemoveMenu(UINT position, UINT flags) { return DeleteMenu(position, flags); }
    UINT EnableMenuItem(UINT id, UINT enable);
    UINT CheckMenuItem(UINT id, UINT check);
    CMenu* GetSubMenu(int position) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    int GetMenuString(UINT id, CString& text, UINT flags) const;
    /// Shows the menu as a pop-up. Headless: answers the driver's pending `menu=COMMANDID` choice.
    /// With TPM_RETURNCMD it returns the chosen command; otherwise the command is sent to `owner`
    /// as WM_COMMAND after the call and TRUE is returned. 0 when nothing was chosen.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
    operator HMENU() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU h);

private:
    bool owns_ = false;
    mutable std::vector<std::unique_ptr<CMenu>> temporaries_;
};

namespace ui {
/// Asks the parent of `control` for the control's colours as painting would (WM_CTLCOLOR with the
/// kind that fits the control); returns the brush and leaves the text colour in `dc`.
HBRUSH paint_colours(CWnd& control, CDC& dc);
/// A number unique to each window ever created (handles of destroyed windows are reused); 0 for a
/// handle that is not a live window.
unsigned long long window_serial(HWND hwnd);
}  // namespace ui

// ---- Window functions by handle
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL DestroyWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
HWND GetFocus();
HWND SetFocus(HWND hwnd);
HWND GetCapture();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
BOOL SetWindowText(HWND hwnd, LPCTSTR text);
int GetWindowText(HWND hwnd, LPTSTR buffer, int max_count);
int GetWindowTextLength(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR LoadCursor(HINSTANCE instance, UINT id);
/// Icon `id` of the resource module of `instance` (the current module when null); nullptr when the
/// module has no such icon. The handle stays valid as long as the module.
HICON LoadIcon(HINSTANCE instance, UINT id);
BOOL DestroyCursor(HCURSOR cursor);
/// The cursor last set with SetCursor (null when none, or when it was destroyed).
HCURSOR GetCursor();
BOOL ClipCursor(LPCRECT rect);
/// The state of a key as the driver holds it: the high bit while it is down (the driver holds
/// Ctrl and Shift during `@ID:key=Ctrl+Shift+NAME`), else 0.
SHORT GetKeyState(int key);
SHORT GetAsyncKeyState(int key);
HWND WindowFromPoint(POINT point);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);

// ---- message loops of our own (a control tracking the mouse, a dialog peeking for timers)
// Messages come from the posted queue first, then from the input queue that the driver fills with
// the mouse and key events of a scripted action (`@ID:ldrag=...`). Mouse events go to the window
// holding the capture, else to the window the action addressed; keys to the focus window.
/// Takes the next message for `hwnd` (or any window when null) within [min, max] (0, 0: all).
/// FALSE for WM_QUIT. Headless, the input ends: when both queues are empty, a capture still held
/// is released (its window gets WM_CAPTURECHANGED) and WM_NULL returned, so that a tracking loop
/// sees it lost; after that WM_QUIT ends the loop.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT min, UINT max);
/// As GetMessage without waiting: FALSE when no message is queued. PM_REMOVE takes it.
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT remove);
/// Queues WM_CHAR ahead of the next input for a key down that gives a character; TRUE then.
BOOL TranslateMessage(const MSG* msg);
/// Sends the message to its window; 0 for none.
LRESULT DispatchMessage(const MSG* msg);
inline constexpr int GWL_STYLE = -16, GWL_EXSTYLE = -20, GWL_ID = -12;

/// Standard cursors for LoadCursor(nullptr, ...).
inline constexpr UINT IDC_ARROW = 32512, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_NO = 32648,
                      IDC_SIZENS = 32645, IDC_SIZEWE = 32644;
