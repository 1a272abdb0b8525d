// The page-layout dialog: the column count exchanged with edit 1037 and checked to 1..200, the
// spin button 1044 stepping it within the same range.
#include "paintwork/library/layout_columns_dialog.h"

#include "paintwork/library/material_application.h"
#include "platform/mfc/ui/resources.h"

namespace paintwork {

void add_layout_columns_template(ui::ResourceModule& module) {
    // Adds the template only once per module; a later DoModal finds it by IDD and leaves the
    // module untouched.
    if (module.dialog(CLayoutColumnsDlg::IDD)) return;
    ui::DialogTemplate t;
    t.id = CLayoutColumnsDlg::IDD;
    t.caption = L"布局";
    t.add_control(IDOK, ui::ControlKind::Button, L"确定", BS_DEFPUSHBUTTON);
    t.add_control(IDCANCEL, ui::ControlKind::Button, L"取消");
    t.add_control(IDC_STATIC, ui::ControlKind::Static, L"显示列数");
    t.add_control(CLayoutColumnsDlg::kColumnsEdit, ui::ControlKind::Edit, L"", ES_AUTOHSCROLL);
    t.add_control(CLayoutColumnsDlg::kColumnsSpin, ui::ControlKind::Spin, L"",
                  UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS);
    module.add_dialog(std::move(t));
}

}  // namespace paintwork

// m_nColumns is the value the edit shows when the dialog opens and, after OK, the count the user
// entered.
CLayoutColumnsDlg::CLayoutColumnsDlg(int columns, CWnd* parent) : CDialog(IDD, parent), m_nColumns(columns) {}

INT_PTR CLayoutColumnsDlg::DoModal() {
    ui::ResourceModule& own = paintwork::resources();
    // The template must exist before CDialog::DoModal looks up IDD, and the scope object lives
    // until the modal loop returns.
    paintwork::add_layout_columns_template(own);
    ui::ResourceScope scope(own);
    return CDialog::DoModal();
}

void CLayoutColumnsDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kColumnsSpin, m_spin);
    DDX_Text(dx, kColumnsEdit, m_nColumns);
    // MFC applies this check when saving, so on OK an entry outside kMinColumns..kMaxColumns keeps
    // the dialog open.
    DDV_MinMaxInt(dx, m_nColumns, kMinColumns, kMaxColumns);
}

BOOL CLayoutColumnsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, so the
    // arrows stop at the bounds the check uses.
    m_spin.SendMessage(UDM_SETRANGE, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(kMaxColumns), static_cast<WORD>(kMinColumns))));
    return TRUE;
}
