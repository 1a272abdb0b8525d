#pragma once
// The page-layout dialog of the render dock bars (template 168, "布局"): the number of swatch
// columns, 1 to 200, typed or stepped with its spin button.
#include "platform/mfc/ui/dialog.h"

namespace ui { class ResourceModule; }

class CLayoutColumnsDlg : public CDialog {
public:
    enum : UINT { IDD = 168, kColumnsEdit = 1037, kColumnsSpin = 1044 };
    inline static constexpr int kMinColumns = 1;
    inline static constexpr int kMaxColumns = 200;

    CLayoutColumnsDlg(int columns, CWnd* parent = nullptr);
    /// Runs the dialog with the plug-in's resources current.
    INT_PTR DoModal() override;

    /// The column count; read it after OK.
    int m_nColumns;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    CSpinButtonCtrl m_spin;
};

namespace paintwork {
/// Adds template 168 to `module` unless it holds it already.
void add_layout_columns_template(ui::ResourceModule& module);
}  // namespace paintwork
