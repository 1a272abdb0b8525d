// The drawing's material list: TListMat and its dialog.
#include "paintwork/render/material_list.h"

#include "paintwork/library/material_application.h"
#include "paintwork/render/drawing_materials.h"
#include "paintwork/render/render_client.h"
#include "platform/host/render_api.h"
#include "platform/mfc/ui/resources.h"

#include <string>
#include <vector>

namespace paintwork::render {

// Returns at once when the module already holds a dialog under IDD, so DoModal can call this on
// every opening without adding the template twice.
void add_material_list_template(ui::ResourceModule& module) {
    if (module.dialog(CMaterialListDlg::IDD)) return;
    ui::DialogTemplate t;
    t.id = CMaterialListDlg::IDD;
    t.caption = L"材料列表";
    t.cx = 303;
    t.cy = 287;
    t.add_control(CMaterialListDlg::kSwatches, ui::ControlKind::Static, L"", SS_NOTIFY);
    t.add_control(IDOK, ui::ControlKind::Button, L"确定", BS_DEFPUSHBUTTON);
    t.add_control(IDCANCEL, ui::ControlKind::Button, L"取消");
    module.add_dialog(std::move(t));
}

}  // namespace paintwork::render

// Asks the renderer for the name list (request 6, no flags), then reads each name again with
// kAvName; if the list request fails the page stays empty.
CMaterialListDlg::CMaterialListDlg(CWnd* parent) : CDialog(IDD, parent) {
    AvRmatParam listing;
    listing.request_type = 6;
    listing.flags = 0;
    if (SendRenderRequest(&listing) != 0) return;
    std::vector<std::wstring> names;
    // Only string entries with a non-null text that is_global_material rejects are kept; other
    // entries of the answer chain are passed over.
    for (const resbuf* r = listing.answer; r; r = r->rbnext)
        if (r->restype == RTSTR && r->resval.rstring && !paintwork::render::is_global_material(TACString(r->resval.rstring)))
            names.emplace_back(r->resval.rstring);
    for (const std::wstring& name : names) {
        AvRmatParam read;
        read.request_type = 6;
        read.name = host_strdup(name.c_str());
        read.flags = kAvName;
        // A failed read or a material that is not kAvStandard is skipped, so only standard
        // materials reach the page.
        if (SendRenderRequest(&read) != 0 || read.material_kind != kAvStandard) continue;
        const AvColor& diffuse = read.kind_block.standard.diffuse;
        // With the diffuse flag set, any channel at or below -0.000001 drops the material; for
        // example, a diffuse of (-1, 0.5, 0.5) is not listed.
        if ((read.kind_flags & kAvStdDiffuse) &&
            (diffuse.value[0] <= -0.000001 || diffuse.value[1] <= -0.000001 || diffuse.value[2] <= -0.000001))
            continue;
        CMaterialData material;
        if (!material.ConvertFrom(&read)) continue;
        // The name comes from the listing after ConvertFrom, so the entry carries the name it was
        // asked for.
        material.name = TACString(name.c_str()).str();
        m_page.AddMaterial(material);
    }
}

// The template is added to the module before the scope is opened, and the scope lives for the
// whole of CDialog::DoModal.
INT_PTR CMaterialListDlg::DoModal() {
    ui::ResourceModule& own = paintwork::resources();
    paintwork::render::add_material_list_template(own);
    ui::ResourceScope scope(own);
    return CDialog::DoModal();
}

BOOL CMaterialListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The swatch page takes over the kSwatches static; if subclassing fails, the dialog still
    // opens, but without the swatch page set up.
    if (m_page.SubclassDlgItem(kSwatches, this)) {
        m_page.SetWindowPos(nullptr, 0, 0, paintwork::render::kMaterialListWidth, paintwork::render::kMaterialListHeight,
                            SWP_NOMOVE | SWP_NOZORDER);
        m_page.SetBackColor(192, 192, 192);
        m_page.SetShape(0);
        m_page.SetCurIndex(0);
        m_page.SetPageLayout(3, 3);
        m_page.RenderPage();
    }
    return TRUE;
}

// Returns without showing anything when open_render_api fails.
void TListMat() {
    if (!paintwork::render::open_render_api()) return;
    CMaterialListDlg dialog;
    dialog.DoModal();
}
