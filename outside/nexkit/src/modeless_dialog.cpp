// The companion library's dialog bases.
#include "nexkit/modeless_dialog.h"

#include "platform/mfc/ui/common_dialogs.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"

IMPLEMENT_DYNAMIC(CModelessDialog, CAcUiDialog)
IMPLEMENT_DYNAMIC(WGroupDlg, CModelessDialog)

BEGIN_MESSAGE_MAP(CModelessDialog, CAcUiDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(WGroupDlg, CModelessDialog)
END_MESSAGE_MAP()

CModelessDialog::CModelessDialog(UINT template_id, CWnd* parent) : CAcUiDialog(template_id, parent) {}

CModelessDialog::~CModelessDialog() = default;

INT_PTR CModelessDialog::DoModal() { return CAcUiDialog::DoModal(); }

// Uses m_nIDHelp as the template id, which MFC's CDialog constructor sets from the template id.
// Without a parent argument it falls back to the parent given at construction.
BOOL CModelessDialog::CreateModeless(CWnd* parent) { return CDialog::Create(m_nIDHelp, parent ? parent : m_pParentWnd); }

BOOL CModelessDialog::AddTip(UINT id, LPCTSTR text) { return AddTip(GetDlgItem(static_cast<int>(id)), text); }

BOOL CModelessDialog::AddTip(CWnd* control, LPCTSTR text) {
    if (!control || !m_hWnd) return FALSE;
    // The tooltip is created lazily on the first AddTip. Before the dialog has a window, no tip
    // can be added.
    if (!tips_.m_hWnd && !tips_.Create(this)) return FALSE;
    return tips_.AddTool(control, text);
}

CString CModelessDialog::GetTip(UINT id) const {
    CString text;
    // Gives an empty string when no tip has been added yet.
    if (tips_.m_hWnd) tips_.GetText(text, GetDlgItem(static_cast<int>(id)));
    return text;
}

int CModelessDialog::MessageBoxW(LPCTSTR text, LPCTSTR caption, UINT type) { return ::MessageBox(m_hWnd, text, caption, type); }

void CModelessDialog::OnDestroy() {
    // The tooltip window is destroyed before the dialog's own teardown.
    if (tips_.m_hWnd) tips_.DestroyWindow();
    CAcUiDialog::OnDestroy();
}

// Collects the sibling windows that follow this control in z-order, up to the next group box,
// which ends the group.
std::vector<HWND> WGroupCtrl::members() const {
    std::vector<HWND> out;
    CWnd* parent = GetParent();
    if (!parent) return out;
    bool after = false;
    for (CWnd* w = parent->GetTopWindow(); w; w = w->GetNextWindow()) {
        if (w->m_hWnd == m_hWnd) {
            after = true;
            continue;
        }
        if (!after) continue;
        if (ui::kind_of_window(w->m_hWnd) == ui::ControlKind::GroupBox) break;
        out.push_back(w->m_hWnd);
    }
    return out;
}

// Hides only the members that are visible and remembers them. Open then shows those again and
// leaves members that were already hidden as they were.
void WGroupCtrl::Fold() {
    if (!opened_) return;
    opened_ = false;
    hidden_by_fold_.clear();
    for (HWND h : members()) {
        if (::GetWindowLongPtr(h, GWL_STYLE) & WS_VISIBLE) {
            ::ShowWindow(h, SW_HIDE);
            hidden_by_fold_.push_back(h);
        }
    }
}

void WGroupCtrl::Open() {
    if (opened_) return;
    opened_ = true;
    for (HWND h : hidden_by_fold_)
        if (::IsWindow(h)) ::ShowWindow(h, SW_SHOW);
    hidden_by_fold_.clear();
}

Result<void> WGroupCtrl::ui_action(const std::wstring& action, const std::wstring& args) {
    if (action == L"click") {
        // A scripted click toggles between folded and open.
        if (opened_) Fold();
        else Open();
        return {};
    }
    return CButton::ui_action(action, args);
}

BOOL WGroupDlg::OnInitDialog() { return CModelessDialog::OnInitDialog(); }
