#pragma once
// The host's dialog bases that plug-in dialogs derive from or call.
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/frame.h"

/// The host's base dialog: MFC's dialog plus the host's message pre-translation and colours.
class CAdUiBaseDialog : public CDialog {
    DECLARE_DYNAMIC(CAdUiBaseDialog)
public:
    CAdUiBaseDialog() = default;
    explicit CAdUiBaseDialog(UINT template_id, CWnd* parent = nullptr, HINSTANCE resources = nullptr);
    /// Runs the dialog with its own resource module current when one was given.
    INT_PTR DoModal() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctl_colour);

protected:
    HINSTANCE resources_ = nullptr;
    DECLARE_MESSAGE_MAP()
};

/// The host's dialog for plug-ins: data exchange and validation on OK as CDialog does.
class CAcUiDialog : public CAdUiBaseDialog {
    DECLARE_DYNAMIC(CAcUiDialog)
public:
    CAcUiDialog() = default;
    explicit CAcUiDialog(UINT template_id, CWnd* parent = nullptr, HINSTANCE resources = nullptr)
        : CAdUiBaseDialog(template_id, parent, resources) {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    /// Lends the command line to the drawing editor while the dialog waits (to pick entities,
    /// to zoom): the dialog is hidden, and the prompts that follow read the next input lines.
    void BeginEditorCommand();
    /// Takes the command line back. With `restore_dialogs` the dialog is shown again and printed
    /// anew, and the lines that follow go to it again; without, it stays hidden for the caller
    /// to end or show.
    void CompleteEditorCommand(BOOL restore_dialogs = TRUE);
    /// True between BeginEditorCommand and CompleteEditorCommand.
    bool lends_command_line() const { return lends_command_line_; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    bool lends_command_line_ = false;
};

/// The host's dock bar: a control bar of the main frame that stays open across commands. Headless
/// it is a panel once its frame has shown it (ShowControlBar): while shown, `@ID=value` and `@ID`
/// lines at a prompt go to it; `@CLOSE` runs its closing handler, which hides it (the object and
/// its window stay for the next show).
class CAdUiDockControlBar : public CControlBar {
    DECLARE_DYNAMIC(CAdUiDockControlBar)
public:
    /// Creates the bar's window as a child of `parent` (the main frame), with `title` as its
    /// caption. FALSE when the window cannot be made.
    virtual BOOL Create(CWnd* parent, LPCTSTR title, UINT id, DWORD style = WS_CHILD | WS_VISIBLE,
                        const RECT& rect = CRect(0, 0, 200, 500));
    using CWnd::Create;
    /// Puts the bar where it was last time; without a remembered place (always, headless) it is
    /// docked at `default_dock_bar`.
    void RestoreControlBar(UINT default_dock_bar = AFX_IDW_DOCKBAR_TOP, void* state = nullptr);
    /// The closing handler (the close box, `@CLOSE`): hides the bar through its frame.
    virtual void OnClosing();

protected:
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()
};

/// The dock bar base of plug-ins.
class CAcUiDockControlBar : public CAdUiDockControlBar {
    DECLARE_DYNAMIC(CAcUiDockControlBar)
};
