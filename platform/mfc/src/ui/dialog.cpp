// CDialog: dialogs built from templates, run modally by the driver or kept open modeless.
#include "platform/mfc/ui/dialog.h"

#include "platform/mfc/ui/driver.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "window_internal.h"

using namespace ui::detail;
using ui::ControlKind;

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace {

// Every control becomes a visible child unless the template hides it. Buttons, check boxes, radios
// and combos with no explicit type get a default one. Static, progress, tooltip and spin controls,
// and radios, get no tab stop here; most other kinds do. Tab stops decide which control
// create_from_template focuses first.
DWORD control_style(const ui::ControlTemplate& c) {
    DWORD style = c.style | WS_CHILD;
    if (!c.hidden) style |= WS_VISIBLE;
    if (c.disabled) style |= WS_DISABLED;
    switch (c.kind) {
        case ControlKind::CheckBox:
            // A check box written with no BS_ type becomes BS_AUTOCHECKBOX, so a click toggles it
            // without help from the dialog.
            if ((style & BS_TYPEMASK) == 0) style |= BS_AUTOCHECKBOX;
            style |= WS_TABSTOP;
            break;
        case ControlKind::Radio:
            if ((style & BS_TYPEMASK) == 0) style |= BS_AUTORADIOBUTTON;
            break;
        // A group box always gets the group-box type, replacing any button type in the template.
        case ControlKind::GroupBox: style = (style & ~BS_TYPEMASK) | BS_GROUPBOX; break;
        case ControlKind::ComboBox:
            // A combo with type bits 0 becomes a drop-down list. DDX_CBString and the driver treat
            // that type as taking no free text.
            if ((style & 0x3) == 0) style |= CBS_DROPDOWNLIST;
            style |= WS_TABSTOP;
            break;
        case ControlKind::Button:
            // Only the OK button with no explicit type becomes the default push button.
            if (c.id == IDOK && (style & BS_TYPEMASK) == 0) style |= BS_DEFPUSHBUTTON;
            style |= WS_TABSTOP;
            break;
        case ControlKind::Static:
        case ControlKind::Progress:
        case ControlKind::Tooltip:
        case ControlKind::Spin: break;
        default: style |= WS_TABSTOP; break;
    }
    return style;
}

}  // namespace

CDialog::CDialog(UINT template_id, CWnd* parent) : m_nIDHelp(template_id), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

// modal_, ended_ and the result are reset first, so a CDialog object can be run again. It returns
// false when the template is missing or the window is gone after WM_INITDIALOG.
bool CDialog::create_from_template(UINT template_id, CWnd* parent, bool modal) {
    const ui::DialogTemplate* t = ui::find_dialog(template_id);
    if (!t) return false;
    m_nIDHelp = template_id;
    modal_ = modal;
    ended_ = false;
    m_nModalResult = -1;
    DWORD style = t->style | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    HWND h = create_window(ControlKind::Dialog, L"", t->caption, style, 0, nullptr, 0);
    h->owner = parent ? parent->m_hWnd : nullptr;
    HWND previous = nullptr;
    // Children are created in template order. That order is the tab order the driver uses to find
    // a control's label and the first control to focus.
    for (const auto& c : t->controls) {
        HWND child = create_window(c.kind, c.kind == ControlKind::Custom ? c.class_name : std::wstring(), c.text,
                                   control_style(c), 0, h, c.id);
        // A spin with UDS_AUTOBUDDY takes the control created just before it as its buddy; as the
        // first control it gets none.
        if (c.kind == ControlKind::Spin && (c.style & UDS_AUTOBUDDY)) child->buddy = previous;
        previous = child;
    }
    // object and m_hWnd are set only after every child exists, so WM_INITDIALOG handlers can reach
    // all of the controls.
    h->object = this;
    m_hWnd = h;
    // A nonzero result asks for default focus; zero means the handler placed the focus itself.
    BOOL focus_default = static_cast<BOOL>(SendMessage(WM_INITDIALOG, 0, 0));
    // No focus is set when the dialog was destroyed or ended inside OnInitDialog.
    if (is_live(h) && focus_default && !ended_) {
        for (HWND c : h->children) {
            if ((c->style & WS_TABSTOP) && ::IsWindowVisible(c) && ::IsWindowEnabled(c)) {
                set_focus(c);
                break;
            }
        }
    }
    return is_live(h);
}

// The parent defaults to the main frame. The result is -1 when creation fails, otherwise the value
// given to EndDialog, and the window is destroyed before returning.
INT_PTR CDialog::DoModal() {
    CWnd* parent = m_pParentWnd ? m_pParentWnd : ui::main_frame();
    if (!create_from_template(m_nIDHelp, parent, /*modal=*/true)) {
        // The message is written only when the template is missing, not when the dialog closed
        // during initialisation.
        if (!ui::find_dialog(m_nIDHelp))
            ui::current_reader().out() << platform::strf("dialog template %u is missing from the current resources\n", m_nIDHelp);
        return -1;
    }
    ui::run_modal(*this);
    int result = m_nModalResult;
    if (is_live(m_hWnd)) DestroyWindow();
    return result;
}

// Refuses a second Create while a window exists. On success, registering the dialog as a panel
// makes run_panels route script lines to it.
BOOL CDialog::Create(UINT template_id, CWnd* parent) {
    if (m_hWnd) return FALSE;
    if (!parent) parent = m_pParentWnd;
    if (!create_from_template(template_id, parent ? parent : ui::main_frame(), /*modal=*/false)) {
        if (!ui::find_dialog(template_id))
            ui::current_reader().out() << platform::strf("dialog template %u is missing from the current resources\n", template_id);
        return FALSE;
    }
    ui::register_panel(*this);
    return TRUE;
}

// A modal dialog only records the result; run_modal sees ended() and DoModal destroys the window.
// A modeless dialog is hidden instead, which drops it from the open panels.
void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    ended_ = true;
    if (!modal_ && is_live(m_hWnd)) ShowWindow(SW_HIDE);
}

// The default loads the members into the controls and asks for default focus.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) control->SetFocus();
}

BOOL CDialog::PreTranslateMessage(MSG* msg) { return CWnd::PreTranslateMessage(msg); }

// When UpdateData(TRUE) fails, the dialog stays open with the focus on the failing control.
void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
