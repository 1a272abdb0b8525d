// The layer render bar: its controls and layout, the layer list with each layer's material, block
// mode with the component groups of a picked block, the drops onto a layer or a group, storing and
// detaching materials, saving the page as a library, and the command and LISP functions over it.
#include "paintwork/render/render_layer_bar.h"

#include "render_bars_internal.h"
#include "nexcore/entity_base.h"
#include "nexcore/guards.h"
#include "nexcore/object_ptr.h"
#include "nexcore/symbol_list.h"
#include "nexcore/wcstring.h"
#include "paintwork/library/material_application.h"
#include "paintwork/library/material_record.h"
#include "paintwork/render/drawing_materials.h"
#include "paintwork/render/lisp_text.h"
#include "paintwork/render/render_block_bar.h"
#include "paintwork/render/render_client.h"
#include "paintwork/render/render_materials.h"
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/docman.h"
#include "platform/host/render_api.h"
#include "platform/host/rxentry.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/resources.h"
#include "platform/win/codepage.h"
#include "platform/win/replace_file.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace paintwork::render;

namespace {

TACString narrow_text(const CString& text) { return TACString(text.GetString()); }

/// The block definition of a picked reference (group code 2 of the reference), or a null id.
AcDbObjectId definition_of(const TEntitySet& reference) {
    // GetData runs on a copy, so the caller's set is not touched; an empty set or a reference
    // without a name gives the null id.
    TEntitySet copy = reference;
    TWCString name;
    if (!copy || !copy.GetData(2, name)) return AcDbObjectId();
    return GetBlockId(TACString(name.c_str()));
}

/// Rewrites the handle element (1005) of the entity's AVE_FINISH data with `handle`. False, the
/// entity unchanged, when it has no such element or cannot be opened for writing.
bool point_finish_at(AcDbObjectId id, const wchar_t* handle) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) != Acad::eOk || !entity) return false;
    RbPtr finish(entity->xData(L"AVE_FINISH"));
    resbuf* element = nullptr;
    // Only the first 1005 element after the head is rewritten; any later one stays as it was.
    for (resbuf* r = finish ? finish->rbnext : nullptr; r && !element; r = r->rbnext)
        if (r->restype == 1005) element = r;
    bool changed = false;
    if (element) {
        // The old string is freed before the copy takes its place, so the chain still owns one
        // string per element.
        std::free(element->resval.rstring);
        element->resval.rstring = host_strdup(handle);
        changed = entity->setXData(finish.get()) == Acad::eOk;
    }
    // The entity is closed on every path after a successful open, also when no element was found
    // and nothing was written.
    entity->close();
    return changed;
}

}  // namespace

IMPLEMENT_DYNAMIC(CRenderLayerBar, CAcUiDockControlBar)

BEGIN_MESSAGE_MAP(CRenderLayerBar, CRenderDockBar)
    ON_COMMAND(kSaveLibrary, &CRenderLayerBar::OnSaveLibrary)
    ON_COMMAND(kDetachMaterial, &CRenderLayerBar::OnDetachMaterial)
    ON_COMMAND(kEditBlock, &CRenderLayerBar::OnEditBlock)
    ON_COMMAND(kEditLayers, &CRenderLayerBar::OnEditLayers)
    ON_EN_KILLFOCUS(kFilter, &CRenderLayerBar::OnFilterKillFocus)
    ON_MESSAGE(kApplyLayerFilterMessage, &CRenderLayerBar::OnApplyFilter)
    ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CRenderLayerBar::OnKeepFocus)
    ON_NOTIFY(NM_DBLCLK, kList, &CRenderLayerBar::OnListDblClk)
END_MESSAGE_MAP()

CRenderLayerBar::CRenderLayerBar() : CRenderDockBar(kToolbar, kList, kPage, kSplitter) {}

// The controls exist before Reload reads the filter edit, and the page's snapshot switch is turned
// on only after that first load.
void CRenderLayerBar::SetupControls() {
    static const UINT kButtons[] = {kPrevPage, kNextPage, kLayout, 0, kSphere, kCube, 0, kEditBlock, kEditLayers, kClose};
    CreateSharedControls(kButtons, static_cast<int>(std::size(kButtons)));
    m_filter.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this, kFilter);
    LayOutAndAddColumns(L"图层", 40, 90);
    Reload();
    m_page.SetSnapshotSwitch(1);
}

// Starting geometry: a 20-high toolbar, the material page 100 wide from y 30, a 2-wide splitter at
// x 101, and the filter at y 32 with height 20, so the list starts below it at y 52 from x 104.
void CRenderLayerBar::StartLayout(int cx, int cy) {
    m_toolbar.MoveWindow(0, 0, cx, 20);
    m_list.MoveWindow(104, 52, 96, cy - 52);
    m_page.MoveWindow(0, 30, 100, cy - 32);
    m_splitter.MoveWindow(101, 30, 2, cy - 32);
    m_filter.MoveWindow(106, 32, 93, 20);
}

void CRenderLayerBar::LayoutOwnControls(int cx, int cy, int dW, bool halves) {
    CRect list;
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    // In block mode the filter is hidden and the list takes its place from y 32; otherwise the
    // list sits under the filter at y 52.
    const int top = m_bBlockMode ? 32 : 52;
    m_list.MoveWindow(list.left, top, list.Width(), cy - top);
    // With halves the filter fills the right half: cx 300 gives x 152 and width 148. Otherwise it
    // keeps its left edge and grows by dW.
    if (halves) {
        m_filter.MoveWindow(cx / 2 + 2, 32, cx / 2 - 2, 20);
        return;
    }
    CRect filter;
    m_filter.GetWindowRect(&filter);
    ScreenToClient(&filter);
    m_filter.MoveWindow(filter.left, 32, filter.Width() + dW, 20);
}

// Materials are reloaded first. In block mode the rows come from m_groups as of the last pick,
// without reading the block again; otherwise the layers are read again through the current filter
// text.
void CRenderLayerBar::Reload() {
    ReloadMaterials();
    if (m_bBlockMode) {
        ShowGroupRows();
        return;
    }
    CString pattern;
    m_filter.GetWindowText(pattern);
    ResetLayerList(narrow_text(pattern));
}

void CRenderLayerBar::ResetLayerList(const char* pattern) {
    // While the list shows component groups, a layer reload would overwrite them, so it is
    // ignored.
    if (m_bBlockMode) return;
    std::string p = pattern ? pattern : "";
    // The pattern always matches by prefix: "" becomes "*", "WALL" becomes "WALL*", and "W*" stays
    // as it is.
    if (p.empty()) p = "*";
    if (p.back() != '*') p += '*';
    TSymbolStringList layers;
    layers.Init(L"LAYER", p.c_str());
    layers.SortByName();
    m_list.DeleteAllItems();
    // Each layer is asked for its material in its own request. Every matched layer gets a row,
    // with an empty material cell when the request fails or answers no name.
    for (int i = 0; i < layers.Length(); ++i) {
        const char* layer = layers[i];
        AvRmatParam query;
        query.request_type = 7;
        query.layer_name = wide_copy(layer);
        query.flags = kAvLayerName;
        // The module answers the global material for a layer without one: no material to show.
        const bool found = SendRenderRequest(&query) == 0 && query.name && !is_global_material(TACString(query.name));
        const int row = m_list.InsertItem(i, TACString(layer).Wide().c_str());
        m_list.SetItemText(row, 1, found ? query.name : L"");
    }
}

// The text is not applied here. A TResetLayer call is posted instead, and it reaches
// ResetLayerList through that function below after BeginRenderRequests. A destroyed edit gives an
// empty pattern, which lists every layer.
void CRenderLayerBar::ApplyFilterText() {
    CString pattern;
    if (::IsWindow(m_filter.GetSafeHwnd())) m_filter.GetWindowText(pattern);
    post_call(L"TResetLayer", {std::wstring_view(pattern.GetString())});
}

void CRenderLayerBar::OnFilterKillFocus() { ApplyFilterText(); }

LRESULT CRenderLayerBar::OnApplyFilter(WPARAM, LPARAM) {
    ApplyFilterText();
    return 0;
}

LRESULT CRenderLayerBar::OnKeepFocus(WPARAM, LPARAM) { return 1; }

BOOL CRenderLayerBar::PreTranslateMessage(MSG* msg) {
    // Enter in the filter edit sends the user to the drawing; the edit losing the focus applies
    // its text.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && ::GetFocus() == m_filter.GetSafeHwnd()) {
        focus_drawing();
        if (::GetFocus() == m_filter.GetSafeHwnd()) ApplyFilterText();   // the focus stayed: apply it here
        return TRUE;
    }
    return CRenderDockBar::PreTranslateMessage(msg);
}

void CRenderLayerBar::StoreSelectedMaterial(const char* old_name, const char* library) {
    if (!StoreSwatchMaterial(old_name, library)) return;
    const std::string old = old_name ? old_name : "";
    const CMaterialData& material = *m_page.GetMaterialAt(SelectedIndex());
    // In block mode every group row still showing the old name is relabelled with the stored name;
    // layer rows are instead read again by posting TResetLayer with an empty pattern.
    if (m_bBlockMode) {
        const std::wstring old_wide = TACString(old).Wide(), new_wide = TACString(material.name).Wide();
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            if (m_list.GetItemText(row, 1) == CString(old_wide.c_str())) m_list.SetItemText(row, 1, new_wide.c_str());
        return;
    }
    PostBarCommand("(TResetLayer \"\")\n");
}

void CRenderLayerBar::DetachLayerMaterial(const char* layer) {
    if (m_bBlockMode || !layer) return;
    AvRmatParam detach;
    detach.request_type = 5;
    detach.layer_name = wide_copy(layer);
    detach.flags = kAvLayerName;
    // A nonzero result is reported by print_detach_error; OnDetachMaterial has already cleared the
    // row's material cell.
    if (const int r = SendRenderRequest(&detach)) print_detach_error(r);
}

void CRenderLayerBar::AfterInsert(const TACString&, const TACString&) {
    // Works on the selected swatch and ignores both names passed in; with no selection nothing
    // happens.
    const int index = SelectedIndex();
    if (index < 0) return;
    const CMaterialData material = *m_page.GetMaterialAt(index);
    // The document stays locked while the material is created in the database and then sent as
    // request type 1, the in-place redefinition ReplaceDrawingMaterial uses; its result is
    // ignored.
    AcAxDocLock lock;
    if (!material.DbCreate()) return;
    AvRmatParam modify;
    if (!material.ConvertTo(&modify)) return;
    modify.request_type = 1;
    (void)SendRenderRequest(&modify);
}

// 1 only in layer mode with a selected row whose layer cell is not empty; -1 otherwise.
int CRenderLayerBar::ListPopup() const {
    if (m_bBlockMode) return -1;
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    return row >= 0 && !m_list.GetItemText(row, 0).IsEmpty() ? 1 : -1;
}

void CRenderLayerBar::OnDetachMaterial() {
    if (m_bBlockMode) return;
    std::vector<int> rows;
    // Each selected row's material cell is cleared at once, and a TDetachMat call naming its layer
    // is posted; the module detaches the material later, in that call.
    for (POSITION pos = m_list.GetFirstSelectedItemPosition(); pos;) rows.push_back(m_list.GetNextSelectedItem(pos));
    for (int row : rows) {
        m_list.SetItemText(row, 1, L"");
        focus_drawing();
        post_call(L"TDetachMat", {std::wstring_view(m_list.GetItemText(row, 0).GetString())});
    }
}

void CRenderLayerBar::OnListDblClk(NMHDR* header, LRESULT* result) {
    *result = 0;
    // The result is already 0 for every early return. A double click picks the swatch named in the
    // row's material cell, which is empty for a layer without a material.
    const int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    if (row < 0 || row >= m_list.GetItemCount()) return;
    SelectSwatchOf(narrow_text(m_list.GetItemText(row, 1)));
}

void CRenderLayerBar::OnSaveLibrary() {
    CFileDialog dialog(FALSE, L"*.QZK", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"砚衡材质库文件 (*.QZK) |*.QZK||", this);
    // Cancelling writes nothing, and a failed save prints its reason on the command line rather
    // than in a box.
    if (dialog.DoModal() != IDOK) return;
    std::string error;
    if (!save_page_library(m_page, TACString(dialog.GetPathName().GetString()), error))
        acutPrintf(L"\n%ls\n", TACString(error).Wide().c_str());
}

// Goes through the PickBlk command (C_PickBlk below) so that the selection prompt runs on the
// command line; the trailing space ends the command name.
void CRenderLayerBar::OnEditBlock() { PostBarCommand("PickBlk "); }

void CRenderLayerBar::OnEditLayers() { ShowLayers(); }

void CRenderLayerBar::PickBlock() {
    RbPtr filter(acutBuildList(RTDXF0, L"INSERT,VSK_BLOCK_INSERT,VSK_MVINSERT", 0));
    TEntitySet picked;
    // A cancelled or failed pick leaves the mode, the groups and the block as they were.
    if (SelectEntity(L"\n请选择图块<退出>:", picked, filter.get()) != RTNORM) return;
    const AcDbObjectId definition = definition_of(picked);
    // Each entity with a non-empty group adds that group once, with the first material seen: three
    // entities in group DOOR with materials A, B and A give one row, DOOR/A.
    m_groups.Reset();
    for (AcDbObjectId id : BlockEntityIds(definition)) {
        TACString group, material;
        if (!GetGroupName(id, group, material) || group.IsEmpty()) continue;
        bool known = false;
        m_groups.ForEachItem([&](const TGroupMaterial* pair) { known = known || pair->group == group; });
        if (!known) m_groups.Append(new TGroupMaterial{group, material});
    }
    m_bBlockMode = 1;
    // The picked reference is kept so that GroupDrop can find the group's members again when a
    // material is dropped.
    m_block = picked;
    ShowGroupRows();
}

void CRenderLayerBar::ShowListAs(const wchar_t* heading, int top) {
    LVCOLUMN column;
    column.mask = LVCF_TEXT;
    // pszText is not const, so the heading is copied into writable storage that lives until
    // SetColumn returns.
    std::wstring text = heading;
    column.pszText = text.data();
    m_list.SetColumn(0, &column);
    // A negative top only renames the column; otherwise the list runs from top to the bottom of
    // the client area.
    if (top < 0) return;
    CRect list, client;
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    GetClientRect(&client);
    m_list.MoveWindow(list.left, top, list.Width(), client.Height() - top);
}

void CRenderLayerBar::ShowGroupRows() {
    // The list takes the filter edit's place (placed, not moved, so that showing the rows again
    // leaves it where it is).
    ShowListAs(L"构件", 30);
    m_filter.ShowWindow(SW_HIDE);
    m_list.DeleteAllItems();
    int row = 0;
    m_groups.ForEachItem([&](const TGroupMaterial* pair) {
        const int at = m_list.InsertItem(row++, pair->group.Wide().c_str());
        m_list.SetItemText(at, 1, pair->material.Wide().c_str());
    });
}

void CRenderLayerBar::ShowLayers() {
    // The list moves back under the filter, to y 52, only when leaving block mode. The flag is
    // cleared before TResetLayer is posted, because ResetLayerList ignores calls in block mode;
    // m_groups and m_block are kept.
    ShowListAs(L"图层", m_bBlockMode ? 52 : -1);
    m_filter.ShowWindow(SW_SHOW);
    m_bBlockMode = 0;
    focus_drawing();
    PostBarCommand("(TResetLayer \"\")\n");
}

void CRenderLayerBar::ForgetDrawing() {
    CRenderDockBar::ForgetDrawing();
    m_block = TEntitySet();
}

void CRenderLayerBar::CompleteDrop() {
    if (m_bBlockMode) GroupDrop();
    else LayerDrop();
    // The drop row is cleared after either handler, so a later drop never reuses it.
    m_nDropRow = -1;
}

void CRenderLayerBar::LayerDrop() {
    const int index = SelectedIndex();
    if (index < 0 || m_nDropRow < 0 || m_nDropRow >= m_list.GetItemCount()) return;
    const std::string& name = m_page.GetMaterialAt(index)->name;
    AvRmatParam attach;
    attach.request_type = 3;
    attach.name = wide_copy(name.c_str());
    attach.layer_name = host_strdup(m_list.GetItemText(m_nDropRow, 0).GetString());
    attach.flags = kAvAttachedColor | kAvLayerName | kAvName;   // 0x8012
    // The material cell changes only when the module accepts request type 3.
    if (SendRenderRequest(&attach) == 0) m_list.SetItemText(m_nDropRow, 1, TACString(name).Wide().c_str());
}

void CRenderLayerBar::GroupDrop() {
    const int index = SelectedIndex();
    if (!m_block || index < 0 || m_nDropRow < 0 || m_nDropRow >= m_list.GetItemCount()) return;
    const TACString group = narrow_text(m_list.GetItemText(m_nDropRow, 0));
    const TACString material(m_page.GetMaterialAt(index)->name);
    // The drop row's group members are found again from the picked block's definition when the
    // drop happens.
    std::vector<AcDbObjectId> members;
    for (AcDbObjectId id : BlockEntityIds(definition_of(m_block))) {
        TACString g, m;
        if (GetGroupName(id, g, m) && g == group) members.push_back(id);
    }
    // Without the material's reference there is no handle to point at: nothing is written.
    const AcDbObjectId reference = MaterialName2IdFromBlock(VskExport::GetMSpaceId(nullptr), material);
    if (reference.isNull()) return;
    ACHAR handle[17] = {};
    reference.handle().getIntoAsciiBuffer(handle);
    int changed = 0;
    for (AcDbObjectId id : members) {
        // A member whose finish data has no handle element is skipped and keeps its group record.
        // The row is relabelled when at least one member changed.
        if (!point_finish_at(id, handle)) continue;
        SetGroupName(id, group, material);
        ++changed;
    }
    if (changed) m_list.SetItemText(m_nDropRow, 1, material.Wide().c_str());
}

// ---- library file

int paintwork::render::save_page_library(const CMaterialSwatchWnd& page, const char* path, std::string& error) {
    // Returns 1 on success; otherwise returns 0 with the reason in error.
    const std::string target = path ? path : "";
    if (target.empty()) {
        error = "no library file named";
        return 0;
    }
    // The table is made in a private folder and its bytes replace the library as a whole: a link
    // stays a link to the library it names, which keeps its mode.
    auto saved = platform::win::replace_with_file_made(
        platform::win::narrow(TACString(target).Wide()), [&](const std::string& name) -> platform::Result<void> {
            CMaterialRecord record;
            bool written = record.Create(TACString(platform::win::widen(name).c_str()).c_str());
            // Writing stops at the first failed Append; a page of swatches empty, Brick and Glass
            // writes two records.
            for (int i = 0; written && i < page.GetMaterialCount(); ++i) {
                const CMaterialData* material = page.GetMaterialAt(i);
                if (!material || material->name.empty()) continue;   // the empty swatch is no material
                record.SetData(*material);
                written = record.Append();
            }
            const std::string why = record.last_error();
            record.Close();
            if (!written) return platform::fail(target + ": the library could not be written" + (why.empty() ? "" : ": " + why));
            return {};
        });
    if (!saved) {
        error = saved.error().message;
        return 0;
    }
    return 1;
}

// ---- commands and LISP functions

namespace {

CRenderLayerBar* layer_bar() { return render_bars().layer; }

}  // namespace

void TMaterial() { CRenderDockBar::CreateOrShow(render_bars().layer, render_bars().block, CRenderLayerBar::kCaption, CRenderLayerBar::kControlId); }

void TInsMat() {
    // The text arguments are the old material name and then the library; a missing one is passed
    // as empty.
    const std::vector<TACString> args = text_arguments();
    BeginRenderRequests();
    // This guard holds s_bLayerChanged at 0 while the store runs; the functions below clear it
    // after their work instead.
    TPushValue<int> hold(VeskoCmdReactor::s_bLayerChanged, 0);
    if (CRenderLayerBar* bar = layer_bar(); bar && ::IsWindow(bar->GetSafeHwnd()))
        bar->StoreSelectedMaterial(args.size() > 0 ? args[0].c_str() : "", args.size() > 1 ? args[1].c_str() : "");
    acedRetVoid();
}

void TDetachMat() {
    const std::vector<TACString> args = text_arguments();
    BeginRenderRequests();
    if (CRenderLayerBar* bar = layer_bar(); bar && !args.empty()) bar->DetachLayerMaterial(args[0]);
    VeskoCmdReactor::s_bLayerChanged = 0;
    acedRetVoid();
}

void TResetLayer() {
    const std::vector<TACString> args = text_arguments();
    BeginRenderRequests();
    // This is the target of the filter edit and of each posted (TResetLayer ""); without an
    // argument the list is left as it is.
    if (CRenderLayerBar* bar = layer_bar(); bar && ::IsWindow(bar->GetSafeHwnd()) && !args.empty()) bar->ResetLayerList(args[0]);
    VeskoCmdReactor::s_bLayerChanged = 0;
    acedRetVoid();
}

void C_PickBlk() {
    if (CRenderLayerBar* bar = layer_bar(); bar && ::IsWindow(bar->GetSafeHwnd())) bar->PickBlock();
}

void C_RESETMAT() {
    if (CRenderLayerBar* bar = layer_bar(); bar && ::IsWindow(bar->GetSafeHwnd())) {
        bar->Page().SetSnapshotSwitch(0);
        bar->Reload();
        bar->Page().SetSnapshotSwitch(1);
    }
    VeskoCmdReactor::s_bLayerChanged = 0;
}

void C_DragAttachMat() { DragAttachMat(); }

void startupReset() {
    if (CRenderLayerBar* bar = layer_bar()) {
        // The snapshot switch is turned off and on again only around a visible bar, while the
        // reload runs whenever the window exists; the block bar's groups are reset on their own.
        const bool shown = ::IsWindow(bar->GetSafeHwnd()) && bar->IsWindowVisible();
        if (shown) bar->Page().SetSnapshotSwitch(0);
        if (::IsWindow(bar->GetSafeHwnd())) bar->Reload();
        if (shown) bar->Page().SetSnapshotSwitch(1);
        VeskoCmdReactor::s_bLayerChanged = 0;
    }
    if (CRenderBlockBar* bar = render_bars().block; bar && ::IsWindow(bar->GetSafeHwnd())) bar->ResetGroups();
}
