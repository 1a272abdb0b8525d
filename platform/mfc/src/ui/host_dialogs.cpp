// The host's dialog bases.
#include "platform/mfc/ui/host_dialogs.h"

#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"

// Dialog and dock-bar bases for the host. DoModal runs the dialog inside a ResourceScope for the
// module that matches the resource handle given at construction, or runs it plainly when no module
// matches. BeginEditorCommand hides the dialog and sets lends_command_line_ while a command uses
// the command line. CompleteEditorCommand clears the flag and can show the dialog again, printing
// it to the current reader's output. The dock bar takes its parent frame as dock site on Create,
// and docking and closing go through that frame.
IMPLEMENT_DYNAMIC(CAdUiBaseDialog, CDialog)
IMPLEMENT_DYNAMIC(CAcUiDialog, CAdUiBaseDialog)
IMPLEMENT_DYNAMIC(CAdUiDockControlBar, CControlBar)
IMPLEMENT_DYNAMIC(CAcUiDockControlBar, CAdUiDockControlBar)

BEGIN_MESSAGE_MAP(CAdUiBaseDialog, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CAcUiDialog, CAdUiBaseDialog)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CAdUiDockControlBar, CControlBar)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CAdUiBaseDialog::CAdUiBaseDialog(UINT template_id, CWnd* parent, HINSTANCE resources)
    : CDialog(template_id, parent), resources_(resources) {}

INT_PTR CAdUiBaseDialog::DoModal() {
    ui::ResourceModule* module = ui::ResourceModule::from_handle(resources_);
    if (!module) return CDialog::DoModal();
    // The scope lives until DoModal returns, so the template and anything the dialog loads while
    // open come from that module.
    ui::ResourceScope scope(*module);
    return CDialog::DoModal();
}

BOOL CAdUiBaseDialog::PreTranslateMessage(MSG* msg) { return CDialog::PreTranslateMessage(msg); }

HBRUSH CAdUiBaseDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctl_colour) { return CDialog::OnCtlColor(dc, wnd, ctl_colour); }

BOOL CAcUiDialog::OnInitDialog() { return CAdUiBaseDialog::OnInitDialog(); }

void CAcUiDialog::DoDataExchange(CDataExchange* dx) { CAdUiBaseDialog::DoDataExchange(dx); }

void CAcUiDialog::OnOK() { CAdUiBaseDialog::OnOK(); }

void CAcUiDialog::BeginEditorCommand() {
    lends_command_line_ = true;
    if (::IsWindow(m_hWnd)) ShowWindow(SW_HIDE);
}

void CAcUiDialog::CompleteEditorCommand(BOOL restore_dialogs) {
    lends_command_line_ = false;
    // The flag is cleared in every case, but the dialog stays hidden when restore_dialogs is FALSE
    // or the window is gone.
    if (!restore_dialogs || !::IsWindow(m_hWnd)) return;
    ShowWindow(SW_SHOW);
    // The prompts printed over the dialog: show it again, as a user would see it come back.
    ui::print_dialog(*this, ui::current_reader().out());
}

BOOL CAdUiDockControlBar::Create(CWnd* parent, LPCTSTR title, UINT id, DWORD style, const RECT& rect) {
    if (!CWnd::Create(nullptr, title, style | WS_CHILD, rect, parent, id)) return FALSE;
    // A parent that is not a frame leaves m_pDockSite null, so RestoreControlBar does nothing and
    // OnClosing only hides the window.
    m_pDockSite = dynamic_cast<CFrameWnd*>(parent);
    return TRUE;
}

void CAdUiDockControlBar::RestoreControlBar(UINT default_dock_bar, void* state) {
    (void)state;
    if (m_pDockSite) m_pDockSite->DockControlBar(this, default_dock_bar);
}

void CAdUiDockControlBar::OnClosing() {
    if (m_pDockSite) m_pDockSite->ShowControlBar(this, FALSE, FALSE);
    else ShowWindow(SW_HIDE);
}

void CAdUiDockControlBar::OnClose() { OnClosing(); }
