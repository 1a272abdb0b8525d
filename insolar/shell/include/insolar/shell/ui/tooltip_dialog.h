#pragma once
// The base of the option dialogs that explain their controls: one tooltip control shows a help text
// while the mouse rests on a control that has one, and those controls draw their text blue so that
// the user sees where help is available. Also the button of the simulation dialogs that ignores the
// focus.
#include "platform/mfc/ui/host_dialogs.h"

class CToolTipDialog : public CAcUiDialog {
    DECLARE_DYNAMIC(CToolTipDialog)
public:
    /// The dialog on `template_id` with `parent`; the resources are the current module's.
    explicit CToolTipDialog(UINT template_id, CWnd* parent = nullptr);
    ~CToolTipDialog() override;

    /// Relays mouse messages to the tooltip as if they came from the dialog's direct child that
    /// holds the window under the mouse, so a control built of several windows shows its tip over
    /// all of them; then the host's pre-translation.
    BOOL PreTranslateMessage(MSG* msg) override;
    /// Creates and activates the tooltip: tips wrap at 250 pixels and stay four times the usual
    /// time. Derived dialogs call it first, then add their tips.
    BOOL OnInitDialog() override;

    /// Gives control `id` the tip `text`; 0 when the dialog has no such control.
    int AddToolTipText(UINT id, LPCTSTR text);
    /// Gives control `id` the string-table entry of the same id; 0 when there is no such string
    /// or control.
    int AddToolTipById(UINT id);

    /// Text colour of the controls that have a tip (COLORREF, blue).
    static constexpr COLORREF kTipTextColour = 0xFF0000;
    /// Tips longer than this many pixels wrap.
    static constexpr int kMaxTipWidth = 250;

protected:
    /// The direct child of this dialog that is or holds `window`, climbing parents until the next
    /// one is none or the dialog; nullptr for no window.
    CWnd* ToolWindowOf(HWND window) const;

    afx_msg void OnDestroy();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctl_colour);

    CToolTipCtrl m_ToolTip;

    DECLARE_MESSAGE_MAP()
};

/// A push button that never takes the focus message, so clicking it leaves the focus where it was.
class CUncheckButton : public CButton {
public:
    using CButton::Create;
    BOOL Create(LPCTSTR class_name, LPCTSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;

protected:
    afx_msg void OnSetFocus(CWnd* old_wnd);
    DECLARE_MESSAGE_MAP()
};
