#pragma once
// The command TListMat: the drawing's standard render materials as a page of 3 x 3 spheres on grey
// 192 in the modal dialog "材料列表" (template 213), which only closes with OK or Cancel.
#include "paintwork/render/material_swatch.h"
#include "platform/mfc/ui/dialog.h"

namespace ui { class ResourceModule; }

class CMaterialListDlg : public CDialog {
public:
    enum { IDD = 213, kSwatches = 303 };

    /// Reads the drawing's render materials into the page: every standard material but the global
    /// one whose diffuse colour has no negative component (the render module's own colour). The
    /// render module must be bound.
    explicit CMaterialListDlg(CWnd* parent = nullptr);
    /// Runs the dialog with the plug-in's resources current.
    INT_PTR DoModal() override;

    CMaterialSwatchWnd& GetSwatchPage() { return m_page; }

protected:
    BOOL OnInitDialog() override;

private:
    CMaterialSwatchWnd m_page;
};

/// Binds the render module ("Library initialization failed.\n" when it cannot) and shows the list.
void TListMat();

namespace paintwork::render {
/// Client size of the swatch page in pixels.
inline constexpr int kMaterialListWidth = 434, kMaterialListHeight = 375;
/// Adds template 213 to `module` unless it holds it already.
void add_material_list_template(ui::ResourceModule& module);
}  // namespace paintwork::render
