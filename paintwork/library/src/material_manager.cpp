// The material manager: its resources and layout, the registry state, loading and paging the
// selected node's materials, the list beside the swatches, library, category and material
// commands, dragging materials onto the category tree, and the commands TMatMan and TMatAtt.
#include "paintwork/library/material_manager.h"

#include "nexcore/guards.h"
#include "nexcore/resource_scope.h"
#include "nexcore/settings.h"
#include "paintwork/library/dialog_utilities.h"
#include "paintwork/library/material_application.h"
#include "paintwork/library/material_edit_dialog.h"
#include "paintwork/library/material_record.h"
#include "paintwork/render/host_import.h"
#include "paintwork/render/render_client.h"
#include "paintwork/render/render_materials.h"
#include "paintwork/render/texture_folders.h"
#include "platform/host/aced.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>

namespace {

// Title text of the dialog template and of every message box the manager shows.
constexpr const wchar_t* kCaption = L"砚衡材质库管理系统";
// Subkey under GetRegLocation() that LoadRegistryState reads and SaveRegistryState writes: page
// rows and columns, the current library and category, and the numbered list of recent libraries.
constexpr const wchar_t* kRegistryKey = L"MatLib";
constexpr const wchar_t* kPickOne = L"请正确选择一材质!";
constexpr const wchar_t* kFileExists = L"已存在此文件！请换一文件。";
constexpr const wchar_t* kFileMissing = L"不存在此文件！请换一文件。";
constexpr const wchar_t* kLibraryDamaged = L"库文件只读或损坏！";
constexpr const wchar_t* kNoSelection = L"无选中材质！";
// MFC file-dialog filter: a description and a pattern separated by '|', ended by '||'. It offers
// only *.QZK library files.
constexpr const wchar_t* kLibraryFilter = L"砚衡材质库文件 (*.QZK) |*.QZK||";
/// Pixels the pointer moves from the press before a drag of materials starts.
constexpr double kDragDistance = 15.0;

// Rows and columns of one swatch page. kLayouts is indexed by a layout command id minus
// kFirstLayout, in the same order as kLayoutNames. For example, kFirstLayout + 3 gives 3 rows by 2
// columns, which is six swatches a page.
struct LayoutChoice {
    int rows, columns;
};
constexpr LayoutChoice kLayouts[] = {{1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}, {5, 4}};

// Converts between the dialog's wide text and the narrow strings that material names and library
// paths are kept in, both through TACString.
std::string ansi(const CString& text) { return TACString(static_cast<LPCTSTR>(text)).str(); }
std::wstring wide(const char* text) { return TACString(text).Wide(); }

/// Pixels of one dialog unit of the template's font (9-point).
int px(int dialog_units) { return dialog_units * 3 / 2; }

/// The template's controls with their places in dialog units.
struct Place {
    // Control id that OnInitDialog looks up with GetDlgItem.
    UINT id;
    // Position and size in dialog units, turned into pixels by px. For example, the swatch page at
    // 107,21 with size 256 becomes 160,31 with size 384 pixels, because 107 * 3 / 2 truncates to
    // 160.
    int x, y, cx, cy;
};
// One entry per template control. OnInitDialog moves each control here before the splitters and
// LayoutControls take over. The two one-unit lines separate the tree, the list and the swatches.
constexpr Place kPlaces[] = {
    {CMaterialManDlg::kTree, 0, 21, 102, 97},      {CMaterialManDlg::kHorzLine, 0, 120, 102, 1},
    {CMaterialManDlg::kList, 0, 122, 102, 155},    {CMaterialManDlg::kVertLine, 103, 21, 1, 257},
    {CMaterialManDlg::kSwatches, 107, 21, 256, 256}, {CMaterialManDlg::kScrollBar, 363, 19, 9, 258},
    {CMaterialManDlg::kStatus, 0, 280, 371, 11},
};

}  // namespace

namespace paintwork {

// Category tree resources are added on every call. Everything after the dialog check (dialog,
// menus, strings, toolbar bitmap) is added only when the dialog template is not yet in the module,
// so the repeated calls from DoModal add nothing twice.
void add_material_manager_resources(ui::ResourceModule& module) {
    using ui::ControlKind;
    add_category_tree_resources(module);
    if (module.dialog(CMaterialManDlg::IDD)) return;
    ui::DialogTemplate t;
    t.id = CMaterialManDlg::IDD;
    t.caption = kCaption;
    // 372 by 291 dialog units, the same figures OnInitDialog converts with px to size the window.
    t.cx = 372;
    t.cy = 291;
    t.font_name = L"宋体";
    // TVS_EDITLABELS lets the rename-category command and NewCategory open label editing on a
    // node.
    t.add_control(CMaterialManDlg::kTree, ControlKind::TreeCtrl, L"Tree1",
                  TVS_HASBUTTONS | TVS_HASLINES | TVS_EDITLABELS | TVS_SHOWSELALWAYS);
    t.add_control(CMaterialManDlg::kHorzLine, ControlKind::Static, L"");
    // A report list whose labels can be edited; OnListBeginLabelEdit and OnListEndLabelEdit handle
    // the edit. Its single column is inserted in OnInitDialog.
    t.add_control(CMaterialManDlg::kList, ControlKind::ListCtrl, L"List1", LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS);
    t.add_control(CMaterialManDlg::kVertLine, ControlKind::Static, L"");
    t.add_control(CMaterialManDlg::kSwatches, ControlKind::Static, L"");
    t.add_control(CMaterialManDlg::kScrollBar, ControlKind::ScrollBar, L"", SBS_VERT);
    // UpdateStatusLine and SetStatus replace this text once materials load.
    t.add_control(CMaterialManDlg::kStatus, ControlKind::Static, L"Ready");
    module.add_dialog(std::move(t));

    using Item = ui::MenuItemTemplate;
    // Layout items that are shared by the toolbar's layout popup and the swatch page's popup.
    std::vector<Item> layouts;
    static const wchar_t* const kLayoutNames[] = {L"1x1", L"2x1", L"2x2", L"3x2", L"3x3", L"4x3", L"4x4", L"5x4"};
    // Item i gets id kFirstLayout + i and a string resource built from kLayouts[i]. kLayoutNames
    // and kLayouts must keep the same length and order, since OnCommand maps an id back through
    // kLayouts[id - kFirstLayout].
    for (UINT i = 0; i < std::size(kLayoutNames); ++i) {
        layouts.push_back(Item{CMaterialManDlg::kFirstLayout + i, kLayoutNames[i], {}, 0});
        module.add_string(CMaterialManDlg::kFirstLayout + i,
                          std::to_wstring(kLayouts[i].rows) + L"行 x " + std::to_wstring(kLayouts[i].columns) + L"列");
    }
    // Edit, new and delete material items. They go both into the swatch-page popup and into a
    // popup of their own.
    std::vector<Item> edits{Item{CMaterialManDlg::kEditMaterial, L"编辑", {}, 0}, Item{CMaterialManDlg::kNewMaterial, L"新建", {}, 0},
                            Item{CMaterialManDlg::kDeleteMaterials, L"删除", {}, 0}};
    // The swatch-page popup is the edit items, then a separator, then every layout item.
    std::vector<Item> on_swatches = edits;
    on_swatches.push_back(Item{0, L"", {}, MF_SEPARATOR});
    on_swatches.insert(on_swatches.end(), layouts.begin(), layouts.end());
    // Popup positions matter. Position 0 is opened by TrackLayoutMenu, position 1 by a right click
    // inside the swatch page, and position 2 by a right click anywhere else in the dialog (see
    // OnContextMenu).
    module.add_menu(CMaterialManDlg::kContextMenu, {Item{0, L"布局", layouts, MF_POPUP}, Item{0, L"材质", on_swatches, MF_POPUP},
                                                    Item{0, L"材质", edits, MF_POPUP}});

    // Tooltip strings, stored under the same ids as the toolbar buttons they describe.
    const std::pair<UINT, const wchar_t*> tips[] = {
        {CMaterialManDlg::kNewLibrary, L"新建材质库"},   {CMaterialManDlg::kAddLibrary, L"打开材质库"},
        {CMaterialManDlg::kPerLibraryView, L"还原"},     {CMaterialManDlg::kMergedView, L"归并"},
        {CMaterialManDlg::kImportHostLibrary, L"导入MLI"}, {CMaterialManDlg::kNewMaterial, L"新建材质"},
        {CMaterialManDlg::kEditMaterial, L"编辑材质"},   {CMaterialManDlg::kDeleteCategoryButton, L"删除类别"},
        {CMaterialManDlg::kDeleteMaterials, L"删除材质"}, {CMaterialManDlg::kLayoutButton, L"布局"},
        {CMaterialManDlg::kPrevPage, L"前页"},           {CMaterialManDlg::kNextPage, L"后页"},
        {CMaterialManDlg::kSort, L"排序"},               {CMaterialManDlg::kSphere, L"球"},
        {CMaterialManDlg::kCube, L"立方体"},             {IDOK, L"确定"}};
    for (const auto& [id, text] : tips) module.add_string(id, text);
    // Sixteen 16-pixel toolbar images, one per button.
    module.add_bitmap(CMaterialManDlg::kToolbar, ui::BitmapTemplate{256, 16});
}

// Runs the manager modally with this module's resources in scope for as long as the dialog lives.
// The dialog's result and selection are not used.
void TMatMan() {
    TResourceScope resources;
    CMaterialManDlg manager;
    manager.DoModal();
}

// Prompts for a layer, defaulting to the current one, and opens the manager. After OK it attaches
// the selected material to that layer. A render start-up failure is reported; every other failure
// or cancel returns without a message.
void TMatAtt() {
    // A nonzero result means the render interface did not start, and nothing further runs.
    if (InitRenderApi() != 0) {
        acdbFail(kRenderInitFailed);
        return;
    }
    BeginRenderRequests();
    std::string current;
    // The CLAYER system variable gives the layer name shown as the default in the prompt.
    if (GetSysVarString("CLAYER", current) != RTNORM) return;
    acutPrintf(L"\n输入图层名称<%ls>:", wide(current.c_str()).c_str());
    ACHAR answer[256] = {};
    // With a first argument of 0, acedGetString ends input at a space. Any status other than
    // RTNORM (for example a cancel) ends the command.
    if (acedGetString(0, L"", answer) != RTNORM) return;
    // An empty answer, i.e. Enter alone, keeps the current layer.
    const std::string layer = answer[0] ? TACString(answer).str() : current;
    TResourceScope resources;
    CMaterialManDlg manager;
    // Cancel or close leaves the layer without a material.
    if (manager.DoModal() != IDOK) return;
    CMaterialData material;
    // When the swatch page reports no selected material, nothing is attached.
    if (!manager.swatches().GetSelectedMaterial(material)) return;
    DefineAndAttachToLayer(material, layer.c_str());
}

}  // namespace paintwork

// Window messages plus the notifications from the list, the tree and the toolbar's layout
// drop-down arrow.
BEGIN_MESSAGE_MAP(CMaterialManDlg, CAcUiDialog)
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_VSCROLL()
    ON_WM_CONTEXTMENU()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_NOTIFY(TVN_SELCHANGED, CMaterialManDlg::kTree, &CMaterialManDlg::OnTreeSelChanged)
    ON_NOTIFY(NM_DBLCLK, CMaterialManDlg::kList, &CMaterialManDlg::OnListDblClk)
    ON_NOTIFY(NM_CLICK, CMaterialManDlg::kList, &CMaterialManDlg::OnListClick)
    ON_NOTIFY(LVN_ITEMCHANGED, CMaterialManDlg::kList, &CMaterialManDlg::OnListItemChanged)
    ON_NOTIFY(LVN_BEGINLABELEDIT, CMaterialManDlg::kList, &CMaterialManDlg::OnListBeginLabelEdit)
    ON_NOTIFY(LVN_ENDLABELEDIT, CMaterialManDlg::kList, &CMaterialManDlg::OnListEndLabelEdit)
    ON_NOTIFY(TBN_DROPDOWN, CMaterialManDlg::kToolbar, &CMaterialManDlg::OnLayoutDropDown)
END_MESSAGE_MAP()

CMaterialManDlg::CMaterialManDlg(CWnd* parent) : CAcUiDialog(IDD, parent) {}

CMaterialManDlg::~CMaterialManDlg() = default;

// Mode 0 is pick mode. In it, OnOK demands a selection, a double click on the swatches accepts,
// the list is single-select, and RefreshMaterials preselects the named material once. Call this
// before DoModal, because OnInitDialog reads the library and name to choose the starting category.
void CMaterialManDlg::SetPickMode(const char* library, const char* name) {
    m_nMode = 0;
    m_strLibrary = library;
    m_strMaterialName = name;
}

// Resources are registered before every modal run. add_material_manager_resources returns early
// once the dialog template is present.
INT_PTR CMaterialManDlg::DoModal() {
    paintwork::add_material_manager_resources(paintwork::resources());
    return CAcUiDialog::DoModal();
}

// GetDlgItem returns null when the control is absent. FillMaterialList checks for that; the other
// callers use the pointer directly.
CListCtrl* CMaterialManDlg::List() { return static_cast<CListCtrl*>(GetDlgItem(kList)); }

// True while a list label edit is open (m_nGuard), while a tree label edit is open, or while the
// merged view is shown. OnCommand and OnLButtonDown use it to refuse library, category and
// material changes and to refuse drags.
bool CMaterialManDlg::IsBusy() const { return m_nGuard || m_tree.m_bEditing || m_tree.m_bMerged; }

// Does nothing if the status control is missing.
void CMaterialManDlg::SetStatus(const wchar_t* text) {
    if (CWnd* status = GetDlgItem(kStatus)) status->SetWindowText(text);
}

// ---- Start and layout

BOOL CMaterialManDlg::OnInitDialog() {
    // The base call first, so the controls exist before they are moved.
    CAcUiDialog::OnInitDialog();
    // The window is sized in pixels from the template units: px(372) = 558 and px(291) = 436.
    MoveWindow(0, 0, px(372), px(291));
    for (const Place& p : kPlaces)
        if (CWnd* w = GetDlgItem(static_cast<int>(p.id))) w->MoveWindow(px(p.x), px(p.y), std::max(px(p.cx), 1), std::max(px(p.cy), 1));
    CRect client;
    GetClientRect(&client);
    // The client size right after the initial placement. It is the baseline the first
    // LayoutControls call measures its deltas against.
    m_szCreate = CSize(client.Width(), client.Height());

    // The horizontal line divides the tree from the list. The vertical line has the tree, the
    // horizontal line and the list before it and the swatches after it. The minimum sizes, 50/50
    // and 20/320, keep each pane usable.
    m_horzSplitter.Attach(this, kHorzLine);
    m_horzSplitter.AddBefore(kTree);
    m_horzSplitter.AddAfter(kList);
    m_horzSplitter.Relayout();
    m_horzSplitter.SetMinSizes(50, 50);
    m_vertSplitter.Attach(this, kVertLine);
    m_vertSplitter.AddBefore(kTree);
    m_vertSplitter.AddBefore(kHorzLine);
    m_vertSplitter.AddBefore(kList);
    m_vertSplitter.AddAfter(kSwatches);
    m_vertSplitter.Relayout();
    m_vertSplitter.SetMinSizes(20, 320);

    // Subclassing routes the tree's and swatch page's messages to the CCategoryTree and swatch
    // page objects.
    m_tree.SubclassDlgItem(kTree, this);
    m_swatches.SubclassDlgItem(kSwatches, this);
    {
        TResourceScope resources;
        // Tree images come from bitmap 6040 in 14-pixel frames; white is the mask colour.
        m_treeImages.Create(6040, 14, 1, RGB(255, 255, 255));
        m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);
        GetClientRect(&client);
        // m_szLast is set to the creation size first, so this LayoutControls moves controls by the
        // difference between creation and now. m_szLast then takes the current size. OnSize
        // ignores every call until m_bReady is set.
        m_szLast = m_szCreate;
        LayoutControls(client.Width() - m_szCreate.cx, client.Height() - m_szCreate.cy);
        m_szLast = CSize(client.Width(), client.Height());
        m_bReady = true;
        CListCtrl* list = List();
        list->InsertColumn(0, L"图块名称", LVCFMT_LEFT, 130);
        // SS_NOTIFY makes the static swatch control report mouse clicks.
        m_swatches.ModifyStyle(0, SS_NOTIFY);
        // Pick mode chooses one material, so the list allows only one selected row.
        if (m_nMode == 0) list->ModifyStyle(0, LVS_SINGLESEL);
        // Sixteen nonzero ids, matching the sixteen images of the kToolbar bitmap. The zeros sit
        // between button groups.
        static const UINT kButtons[] = {kNewLibrary, kAddLibrary, 0, kPerLibraryView, kMergedView, 0, kImportHostLibrary,
                                        kNewMaterial, kEditMaterial, 0, kDeleteCategoryButton, kDeleteMaterials, 0,
                                        kLayoutButton, kPrevPage, kNextPage, kSort, 0, kSphere, kCube, 0, IDOK};
        m_toolbar.CreateButtons(kButtons, static_cast<int>(std::size(kButtons)), kToolbar, this);
        m_toolbar.MoveWindow(0, 0, client.Width(), px(19));
        // The view pair and the shape pair each act as a radio group. Sort is a plain toggle.
        // Layout gets a drop-down arrow that sends TBN_DROPDOWN to OnLayoutDropDown.
        m_toolbar.AddButtonStyle(kPerLibraryView, TBSTYLE_CHECKGROUP);
        m_toolbar.AddButtonStyle(kMergedView, TBSTYLE_CHECKGROUP);
        m_toolbar.AddButtonStyle(kSphere, TBSTYLE_CHECKGROUP);
        m_toolbar.AddButtonStyle(kCube, TBSTYLE_CHECKGROUP);
        m_toolbar.AddButtonStyle(kSort, TBSTYLE_CHECK);
        m_toolbar.AddButtonStyle(kLayoutButton, TBSTYLE_DROPDOWN);
        // The dialog opens in the per-library view, with the shape button that matches m_nShape
        // checked.
        m_toolbar.CheckButton(kPerLibraryView, TRUE);
        m_toolbar.CheckButton(m_nShape ? kCube : kSphere, TRUE);
    }
    // The opener's material decides the category to start on.
    bool preset = false;
    // Kept because LoadRegistryState may overwrite m_strLibrary with the registry's library.
    const TACString opener_library = m_strLibrary;
    if (!m_strLibrary.IsEmpty() && !m_strMaterialName.IsEmpty()) {
        TACString category;
        // A nonzero result means the opener's material was found in its library, and its category
        // is where the tree starts.
        preset = FindMaterialCategory(m_strLibrary, m_strMaterialName, category) != 0;
        if (preset) m_strCategory = category;
    }
    // In mode 1, or when the opener gave no library or category, this replaces them from the
    // registry. It also sets the page size and rebuilds the recent-library list.
    LoadRegistryState();
    if (preset) {
        // A material at the top of its library has no category: its library still decides.
        m_strLibrary = opener_library;
        // The tree is pointed at the opener's library and found category, so Fill selects that
        // node rather than the registry's.
        m_tree.m_strCurLibrary = m_strLibrary;
        m_tree.m_strCurCategory = m_strCategory;
    }
    // Rows and columns come from the registry, or stay at their defaults when the registry has
    // none.
    m_swatches.SetPageLayout(m_nRows, m_nColumns);
    m_swatches.SetShape(m_nShape);
    // When Fill leaves no node selected, the materials are loaded here directly. LoadSelectedNode
    // then passes an empty library and category.
    m_tree.Fill();
    if (!m_tree.GetSelectedItem()) RefreshMaterials(0);
    return TRUE;
}

// dx and dy are the size change since the last layout, and the panes move or grow by that much.
void CMaterialManDlg::LayoutControls(int dx, int dy) {
    LayoutLibraryPanes(*this, kSwatches, kScrollBar, kStatus, kList, kVertLine, dx, dy);
}

// Deltas are measured from m_szLast. For example, widening the client from 558 to 658 gives dx =
// 100. A minimize is skipped so the panes are not shrunk to zero, and the toolbar keeps the full
// width and a height of px(19) = 28.
void CMaterialManDlg::OnSize(UINT type, int cx, int cy) {
    CAcUiDialog::OnSize(type, cx, cy);
    if (!m_bReady || type == SIZE_MINIMIZED) return;
    LayoutControls(cx - m_szLast.cx, cy - m_szLast.cy);
    m_szLast = CSize(cx, cy);
    if (m_toolbar.GetSafeHwnd()) m_toolbar.MoveWindow(0, 0, cx, px(19));
}

// ---- Registry

void CMaterialManDlg::LoadRegistryState() {
    // Reads the registry state that SaveRegistryState writes.
    TRegProperty reg(GetRegLocation(), kRegistryKey);
    int value = 0;
    // A missing or non-positive value keeps the current rows or columns.
    if (reg.GetValue(L"PageRow", value) && value > 0) m_nRows = value;
    if (reg.GetValue(L"PageColumn", value) && value > 0) m_nColumns = value;
    // The saved library and category are used only when the dialog is not a pick with a known
    // library and category.
    if (m_nMode == 1 || m_strLibrary.IsEmpty() || m_strCategory.IsEmpty()) {
        TWCString text;
        if (reg.GetValue(L"CurMatLibName", text)) m_strLibrary = TACString(text.c_str());
        // Cleared so a missing CurMatType cannot leave the library text in the category.
        text = L"";
        if (reg.GetValue(L"CurMatType", text)) m_strCategory = TACString(text.c_str());
    }
    m_tree.m_strCurLibrary = m_strLibrary;
    m_tree.m_strCurCategory = m_strCategory;
    // The recent list is rebuilt from scratch on every load.
    m_tree.m_libraries.Reset();
    int count = 0;
    // A missing MatLibNum leaves the count at 0, so the list stays empty.
    reg.GetValue(L"MatLibNum", count);
    for (int n = 1; n <= count; ++n) {
        TWCString path;
        // Keys run from 1 to MatLibNum. A missing or empty entry is skipped.
        if (!reg.GetValue((L"The recent MatLib" + std::to_wstring(n)).c_str(), path) || !*path.c_str()) continue;
        // A library that is gone is left out, and so drops out of the list saved next.
        wchar_t found[256];
        if (!VskExport::FindFile(path.c_str(), found)) continue;
        const TACString library(path.c_str());
        // A path already in the list is not added again, so repeated entries appear once.
        if (m_tree.m_libraries.Index(library, 1) < 0) m_tree.m_libraries.AddString(library);
    }
}

// The library and category saved are those of the tree's selected node, not m_strLibrary. Empty
// strings are saved when the tree window is gone. Numbered keys are rewritten from 1 up to the
// list's length. A key above the new MatLibNum stays in the registry, but LoadRegistryState never
// reads past MatLibNum.
void CMaterialManDlg::SaveRegistryState() {
    TRegProperty reg(GetRegLocation(), kRegistryKey);
    TACString library, category;
    if (m_tree.GetSafeHwnd()) m_tree.GetItemLibraryAndCategory(m_tree.GetSelectedItem(), library, category);
    reg.SetValue(L"CurMatLibName", library.Wide().c_str());
    reg.SetValue(L"CurMatType", category.Wide().c_str());
    reg.SetValue(L"PageRow", m_nRows);
    reg.SetValue(L"PageColumn", m_nColumns);
    reg.SetValue(L"MatLibNum", m_tree.m_libraries.Length());
    for (int n = 1; n <= m_tree.m_libraries.Length(); ++n)
        reg.SetValue((L"The recent MatLib" + std::to_wstring(n)).c_str(), wide(m_tree.m_libraries[n - 1]).c_str());
}

// ---- Materials of the selected node

void CMaterialManDlg::LoadSelectedNode() {
    // The loader is given the swatch page's sort mode, so the materials arrive in the order
    // already being shown.
    m_materials.sort_by_item = m_swatches.GetSortMode();
    HTREEITEM item = m_tree.GetSafeHwnd() ? m_tree.GetSelectedItem() : nullptr;
    TACString library, category;
    // In the merged view, the node's category path is gathered from every listed library. In the
    // per-library view, the node's own library and category are loaded; with no node both are
    // empty.
    if (item && m_tree.m_bMerged) {
        m_tree.GetItemCategoryPath(item, category);
        std::vector<std::string> libraries;
        m_tree.m_libraries.ForEachItem([&](const char* path) { libraries.emplace_back(path); });
        LoadMergedCategoryMaterials(m_materials, libraries, category);
    } else {
        if (item) m_tree.GetItemLibraryAndCategory(item, library, category);
        LoadCategoryMaterials(m_materials, library, category, 1);
    }
    ShowLoadedMaterials();
}

// m_materials only carries one load into the swatch page. Its lists are reset afterwards so the
// next load starts empty. The loader's current index becomes the swatch page's current material.
void CMaterialManDlg::ShowLoadedMaterials() {
    m_swatches.RemoveAllMaterials();
    m_materials.materials.ForEachItem([&](const CMaterialData* m) { m_swatches.AddMaterial(*m); });
    m_swatches.SetCurIndex(m_materials.current);
    m_materials.materials.Reset();
    m_materials.selection.Reset();
}

// Renders the shown page when the page is negative, when it is already current, or when GotoPage
// refuses it. For example, after every material is deleted, pages = 0 and min(page, -1) = -1 leads
// here to a plain render.
void CMaterialManDlg::ShowPage(int page) {
    if (page < 0 || page == m_swatches.GetCurrentPage() || !m_swatches.GotoPage(page)) m_swatches.RenderPage();
}

// The page and the selection are captured before LoadSelectedNode replaces the materials, so keep
// != 0 can restore them afterwards. With keep == 0, the old selection and page are not restored.
void CMaterialManDlg::RefreshMaterials(int keep) {
    const int page = m_swatches.GetCurrentPage();
    const std::vector<int> selected = m_swatches.GetSelection();
    LoadSelectedNode();
    // In pick mode the opener's material is selected once. The name is then cleared so later
    // refreshes keep the user's choice.
    if (m_nMode == 0 && !m_strMaterialName.IsEmpty()) {
        for (int i = 0; i < m_swatches.GetMaterialCount(); ++i)
            if (m_swatches.GetMaterialAt(i)->name == m_strMaterialName.str()) {
                m_swatches.SetSelection({i});
                m_swatches.SetCurIndex(i);
                break;
            }
        m_strMaterialName.Empty();
    }
    if (keep) {
        m_swatches.SetSelection(selected);
        // A page that no longer exists (materials were deleted or dropped) gives way to the last
        // one that does.
        const int pages = m_swatches.GetPageCount();
        // For example, a view on page index 4 with three pages left moves to page 2.
        ShowPage(std::min(page, pages - 1));
    } else {
        m_swatches.RenderPage();
    }
    UpdateScrollBar();
    FillMaterialList();
    UpdateStatusLine();
}

// The scroll bar counts rows, not materials or pages. Example: a 2 x 2 layout with 10 materials
// gives per_page 4 and (9 / 4) + 1 = 3 pages, so nMax = 5, nPage = 2, and page 1 sits at position
// 2. The bar is hidden when everything fits on one page.
void CMaterialManDlg::UpdateScrollBar() {
    auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScrollBar));
    if (!bar) return;
    const int rows = std::max(m_swatches.GetRows(), 1), per_page = rows * std::max(m_swatches.GetColumns(), 1);
    const int n = m_swatches.GetMaterialCount();
    if (n == 0 || per_page >= n) {
        bar->ShowScrollBar(FALSE);
        return;
    }
    bar->ShowScrollBar(TRUE);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = rows * ((n - 1) / per_page + 1) - 1;
    info.nPage = static_cast<UINT>(rows);
    info.nPos = rows * std::max(m_swatches.GetCurrentPage(), 0);
    bar->SetScrollInfo(&info, TRUE);
}

// Rebuilds the list so that row i is swatch i. The double-click, item-change and label-edit
// handlers rely on that match. The guard keeps OnListItemChanged from reacting to the rebuild and
// restores the old value on return.
void CMaterialManDlg::FillMaterialList() {
    CListCtrl* list = List();
    if (!list) return;
    TPushValue<int> guard(m_nGuard, 1);
    list->DeleteAllItems();
    for (int i = 0; i < m_swatches.GetMaterialCount(); ++i) list->InsertItem(i, wide(m_swatches.GetMaterialAt(i)->name.c_str()).c_str());
    for (int i : m_swatches.GetSelection()) list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    if (m_swatches.IsValidIndex(m_swatches.GetCurIndex())) list->EnsureVisible(m_swatches.GetCurIndex(), FALSE);
    // Focus goes to the list so that keyboard selection follows the swatches.
    list->SetFocus();
}

// Shows the selected names, the page as 1-based "current/total", and the material count.
void CMaterialManDlg::UpdateStatusLine() {
    std::string names;
    for (int i : m_swatches.GetSelection())
        if (const CMaterialData* m = m_swatches.GetMaterialAt(i)) names += m->name + " ";
    std::wstring shown = names.empty() ? std::wstring(kNoSelection) : wide(names.c_str());
    std::wstring status = L"当前选中材质：" + shown + L"     页号：" + std::to_wstring(m_swatches.GetCurrentPage() + 1) + L"/" +
                          std::to_wstring(m_swatches.GetPageCount()) + L"    总记录： " + std::to_wstring(m_swatches.GetMaterialCount());
    // A library whose path contains the standard library's name also shows the material number of
    // the selection. Its index is built the first time it is needed.
    if (m_strLibrary.str().find(TACString(L"砚衡标准材质").str()) != std::string::npos) {
        if (!HasStandardIndex(m_strLibrary)) BuildStandardIndex(m_strLibrary);
        std::string trimmed = names;
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        // With no selection, find_first_not_of returns npos and the first erase clears the string;
        // npos + 1 is 0, so the second erase is harmless. With several names selected, all of them
        // are looked up together as one trimmed string.
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        const int number = LookupStandardNumber(m_strLibrary, trimmed.c_str());
        if (number > 0) status += L"    材料号： " + std::to_wstring(number);
    }
    SetStatus(status.c_str());
}

// The row numbers the selected materials have in their library records. These are what a drop onto
// the tree moves.
std::vector<int> CMaterialManDlg::SelectedRows() const {
    std::vector<int> rows;
    for (int i : m_swatches.GetSelection())
        if (const CMaterialData* m = m_swatches.GetMaterialAt(i)) rows.push_back(m->row);
    return rows;
}

// ---- Tree and list

void CMaterialManDlg::OnTreeSelChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    // In the merged view the tree's current library and category are left as they were, and
    // library stays empty.
    HTREEITEM item = m_tree.GetSelectedItem();
    TACString library, category;
    if (!m_tree.m_bMerged && item) {
        m_tree.GetItemLibraryAndCategory(item, library, category);
        m_tree.m_strCurCategory = category;
        m_tree.m_strCurLibrary = library;
    }
    RefreshMaterials(0);
    // On a library node this message replaces the material status that RefreshMaterials just
    // wrote.
    if (!m_tree.m_bMerged && m_tree.IsLibraryItem(item)) SetStatus((L"当前库文件：" + library.Wide()).c_str());
}

// The row index is the swatch index, because FillMaterialList builds the list that way.
void CMaterialManDlg::OnListDblClk(NMHDR* header, LRESULT* result) {
    *result = 0;
    const int item = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    if (m_swatches.IsValidIndex(item)) EditMaterial(item);
}

// A click on empty list space with nothing selected clears the swatch selection. Only the swatches
// that were selected are redrawn.
void CMaterialManDlg::OnListClick(NMHDR* header, LRESULT* result) {
    *result = 0;
    CListCtrl* list = List();
    if (reinterpret_cast<NMITEMACTIVATE*>(header)->iItem >= 0 || list->GetSelectedCount() > 0) return;
    const std::vector<int> old = m_swatches.GetSelection();
    m_swatches.SetSelection({});
    for (int i : old) m_swatches.RenderSwatch(i);
    UpdateStatusLine();
}

// Mirrors the list's whole selection onto the swatch page, unless a rebuild or a label edit holds
// m_nGuard. Swatches that lost their selection are redrawn. When the changed row is on another
// page and several rows are selected, the page does not move, so extending a selection does not
// jump away.
void CMaterialManDlg::OnListItemChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    if (m_nGuard) return;
    auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
    CListCtrl* list = List();
    const std::vector<int> old = m_swatches.GetSelection();
    std::vector<int> selected;
    for (int i = list->GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list->GetNextItem(i, LVNI_SELECTED)) selected.push_back(i);
    m_swatches.SetSelection(selected);
    if (selected.empty()) {
        for (int i : old) m_swatches.RenderSwatch(i);
        UpdateStatusLine();
        return;
    }
    const int item = nm->iItem;
    if (!m_swatches.IsValidIndex(item)) return;
    // Example: with 3 x 2 swatches a page, row 13 is on page 13 / 6 = 2.
    const int per_page = std::max(m_swatches.GetRows() * m_swatches.GetColumns(), 1);
    for (int i : old)
        if (std::find(selected.begin(), selected.end(), i) == selected.end()) m_swatches.RenderSwatch(i);
    if (item / per_page == m_swatches.GetCurrentPage()) {
        m_swatches.RenderSwatch(item);
    } else if (selected.size() > 1) {
        return;
    } else {
        m_swatches.GotoPage(item / per_page);
    }
    m_swatches.SetCurIndex(item);
    m_swatches.Invalidate();
    // The position is in rows, the same units UpdateScrollBar uses.
    if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScrollBar))) bar->SetScrollPos(m_swatches.GetCurrentPage() * m_swatches.GetRows());
    UpdateStatusLine();
}

void CMaterialManDlg::OnListBeginLabelEdit(NMHDR*, LRESULT* result) {
    *result = 0;
    // Stops OnListItemChanged from resyncing the selection while the label is being edited.
    m_nGuard = 1;
}

void CMaterialManDlg::OnListEndLabelEdit(NMHDR* header, LRESULT* result) {
    *result = FALSE;  // the list is filled again from the materials
    // A null pszText means the edit was cancelled. The name is read from the edit control, and an
    // empty name is ignored.
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    CEdit* edit = List()->GetEditControl();
    const int index = info->item.iItem;
    if (info->item.pszText && edit && m_swatches.IsValidIndex(index)) {
        CString typed;
        edit->GetWindowText(typed);
        const std::string name = ansi(typed);
        if (!name.empty()) {
            CMaterialData renamed = *m_swatches.GetMaterialAt(index);
            // Only a rename that RenameMaterial accepts reaches the swatch page. The list is
            // rebuilt either way, so it shows the accepted or the old name.
            if (RenameMaterial(renamed, name.c_str())) m_swatches.ReplaceMaterial(index, renamed);
            FillMaterialList();
        }
    }
    // Cleared last: FillMaterialList restores the guard to the 1 it found, so the guard must be
    // reset here.
    m_nGuard = 0;
}

// ---- Scrolling and pages

void CMaterialManDlg::GotoPage(int page) {
    // When the swatch page refuses the page (GotoPage returns false), the scroll bar and status
    // stay as they were.
    if (!m_swatches.GotoPage(page)) return;
    if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScrollBar))) bar->SetScrollPos(page * m_swatches.GetRows());
    UpdateStatusLine();
}

// Other scroll bars go to the base class. Both the line and page codes move one page. A thumb
// release gives a position in rows, which is divided by rows: with 2 rows, position 5 is page 2.
// Thumb tracking is ignored, so the page changes only when the thumb is released.
void CMaterialManDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (!bar || bar->GetDlgCtrlID() != static_cast<int>(kScrollBar)) {
        CAcUiDialog::OnVScroll(code, pos, bar);
        return;
    }
    const int page = m_swatches.GetCurrentPage();
    switch (code) {
        case SB_LINEUP:
        case SB_PAGEUP: GotoPage(page - 1); break;
        case SB_LINEDOWN:
        case SB_PAGEDOWN: GotoPage(page + 1); break;
        case SB_THUMBPOSITION: GotoPage(static_cast<int>(pos) / std::max(m_swatches.GetRows(), 1)); break;
        default: break;
    }
    UpdateStatusLine();
}

// Rows and columns are read back from the swatch page, so the saved values are what it actually
// uses.
void CMaterialManDlg::SetLayout(int rows, int columns) {
    m_swatches.SetPageLayout(rows, columns);
    m_nRows = m_swatches.GetRows();
    m_nColumns = m_swatches.GetColumns();
    m_swatches.RenderPage();
    UpdateScrollBar();
    UpdateStatusLine();
}

// Sorts the materials already on the swatch page without reloading them. LoadSelectedNode passes
// the new mode to the next load.
void CMaterialManDlg::ToggleSort() {
    const int on = m_swatches.GetSortMode() ? 0 : 1;
    m_swatches.SetSortMode(on);
    m_toolbar.CheckButton(kSort, on);
    m_swatches.SortMaterials();
    UpdateScrollBar();
    FillMaterialList();
    SetStatus(on ? L"按排序材质名次序显示" : L"按材质入库次序显示");
}

// Kept in m_nShape so an opened editor draws its preview in the same shape.
void CMaterialManDlg::SetShape(int shape) {
    m_nShape = shape;
    m_swatches.SetShape(shape);
    m_swatches.RenderPage();
}

// Opens popup 0, the layout items, at a screen point.
void CMaterialManDlg::TrackLayoutMenu(CPoint screen) { TrackPluginMenu(*this, kContextMenu, 0, screen.x, screen.y); }

// Reacts only to the layout button's arrow. The menu opens under the button's bottom-left corner,
// converted to screen coordinates.
void CMaterialManDlg::OnLayoutDropDown(NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<NMTOOLBAR*>(header);
    *result = TBDDRET_DEFAULT;
    if (nm->iItem != static_cast<int>(kLayoutButton)) return;
    CPoint below(nm->rcButton.left, nm->rcButton.bottom);
    m_toolbar.ClientToScreen(&below);
    TrackLayoutMenu(below);
}

// The point is in screen coordinates. One outside the dialog, such as the (-1,-1) sent when the
// menu is called up from the keyboard, is ignored. Popup 1 is used inside the swatch page and
// popup 2 elsewhere.
void CMaterialManDlg::OnContextMenu(CWnd*, CPoint point) {
    CRect dialog, page;
    GetWindowRect(&dialog);
    m_swatches.GetWindowRect(&page);
    if (!dialog.PtInRect(point)) return;
    TrackPluginMenu(*this, kContextMenu, page.PtInRect(point) ? 1 : 2, point.x, point.y);
}

// ---- Commands

BOOL CMaterialManDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
    // IsBusy is read once, before the command runs. Opening libraries, switching views, editing,
    // deleting materials, paging, sorting and shape changes still run while it is true; the merged
    // view can only be left through kPerLibraryView.
    const UINT id = LOWORD(wparam);
    const bool busy = IsBusy();
    switch (id) {
        case kNewLibrary: OpenLibrary(true); return TRUE;
        case kAddLibrary: OpenLibrary(false); return TRUE;
        case kRemoveLibrary: if (!busy) RemoveLibrary(); return TRUE;
        case kNewCategory: if (!busy) NewCategory(); return TRUE;
        case kDeleteCategory:
        case kDeleteCategoryButton:
            // The category is deleted through the tree, then the materials of the new selection
            // are loaded.
            if (!busy) {
                m_tree.DeleteCurrentCategory();
                RefreshMaterials(0);
                SetStatus(L"删除选中类别下所有图块");
            }
            return TRUE;
        case kRenameCategory:
            // Only label editing opens here; the tree handles the finished label.
            if (!busy && m_tree.GetSelectedItem()) {
                m_tree.SetFocus();
                m_tree.EditLabel(m_tree.GetSelectedItem());
            }
            return TRUE;
        case kPerLibraryView: SetView(0); return TRUE;
        case kMergedView: SetView(1); return TRUE;
        case kImportHostLibrary: if (!busy) ImportHostLibrary(); return TRUE;
        case kNewMaterial: if (!busy) NewMaterial(); return TRUE;
        case kEditMaterial: {
            const std::vector<int> selected = m_swatches.GetSelection();
            // Editing needs exactly one selected material.
            if (selected.size() == 1) EditMaterial(selected[0]);
            return TRUE;
        }
        case kDeleteMaterials: DeleteMaterials(); return TRUE;
        case kLayoutButton: {
            CRect bar;
            m_toolbar.GetWindowRect(&bar);
            // A click on the button itself opens the same menu, placed at the toolbar's
            // bottom-left rather than the button's.
            TrackLayoutMenu(CPoint(bar.left, bar.bottom));
            return TRUE;
        }
        case kPrevPage: GotoPage(m_swatches.GetCurrentPage() - 1); return TRUE;
        case kNextPage: GotoPage(m_swatches.GetCurrentPage() + 1); return TRUE;
        case kSort: ToggleSort(); return TRUE;
        case kSphere: SetShape(0); return TRUE;
        case kCube: SetShape(1); return TRUE;
        default: break;
    }
    // Example: kFirstLayout + 5 selects 4 rows by 3 columns.
    if (id >= kFirstLayout && id <= kLastLayout) {
        const LayoutChoice& l = kLayouts[id - kFirstLayout];
        SetLayout(l.rows, l.columns);
        return TRUE;
    }
    return CAcUiDialog::OnCommand(wparam, lparam);
}

// One open-file dialog serves both New and Open. Creating over an existing file and opening a
// missing file are both refused with a message. An accepted path joins the recent list once, the
// tree is refilled, and the registry is written at once.
void CMaterialManDlg::OpenLibrary(bool create) {
    CFileDialog dialog(TRUE, L"*.QZK", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kLibraryFilter, this);
    if (dialog.DoModal() != IDOK) return;
    const std::string path = ansi(dialog.GetPathName());
    wchar_t found[256];
    // FindFile's nonzero result means the file exists.
    const bool exists = VskExport::FindFile(wide(path.c_str()).c_str(), found) != 0;
    if (create && exists) {
        MessageBox(kFileExists, kCaption, MB_OK);
        return;
    }
    if (!create && !exists) {
        MessageBox(kFileMissing, kCaption, MB_OK);
        return;
    }
    // A library that could not be made stays out of the list.
    if (create && !CreateLibraryFile(path.c_str())) {
        MessageBox((wide(path.c_str()) + L"文件只读或损坏！").c_str(), kCaption, MB_OK);
        return;
    }
    // So does one that does not open for writing as a library (empty, cut short, another table, a
    // file the user may not write): it would list nothing and take no change.
    if (!create) {
        CMaterialRecord probe;
        if (!probe.Open(path.c_str())) {
            MessageBox(kLibraryDamaged, kCaption, MB_OK);
            return;
        }
    }
    m_strLastLibrary = path;
    if (m_tree.m_libraries.Index(path.c_str(), 1) < 0) m_tree.m_libraries.AddString(path.c_str());
    m_tree.Fill();
    RefreshMaterials(0);
    SaveRegistryState();
}

// Takes the selected node's library off the recent list and saves the list. Nothing happens when
// no library is found. The file itself is not touched by this code.
void CMaterialManDlg::RemoveLibrary() {
    TACString library, category;
    m_tree.GetItemLibraryAndCategory(m_tree.GetSelectedItem(), library, category);
    const int index = library.IsEmpty() ? -1 : m_tree.m_libraries.Index(library, 0);
    if (index < 0) return;
    m_tree.m_libraries.Remove(index);
    m_tree.Fill();
    RefreshMaterials(0);
    SaveRegistryState();
}

// The new category's path nests under the selected node's category with a backslash. For example,
// under "A\B" it becomes "A\B\" followed by the fixed new name; on a library node it is top-level.
// Label editing then opens so the user can rename it.
void CMaterialManDlg::NewCategory() {
    HTREEITEM parent = m_tree.GetSelectedItem();
    if (!parent) return;
    TACString library, category;
    m_tree.GetItemLibraryAndCategory(parent, library, category);
    const TACString name(L"新类别");
    const TACString path = category.IsEmpty() ? name : category + "\\" + name.c_str();
    // The row is written first, so that a library that cannot be written gets no node.
    if (!AddCategoryRecord(library, path)) return;
    HTREEITEM node = m_tree.InsertItem(name.Wide().c_str(), CCategoryTree::kCategoryImage, CCategoryTree::kCategorySelectedImage, parent);
    m_tree.SelectItem(node);
    m_tree.SetFocus();
    m_tree.EditLabel(node);
    SetStatus(L"新建类别");
}

// The tree is refilled for the chosen view and its root expanded. Because the merged view makes
// IsBusy true, most edits are refused until the per-library view returns.
void CMaterialManDlg::SetView(int merged) {
    m_tree.m_bMerged = merged;
    m_toolbar.CheckButton(kPerLibraryView, !merged);
    m_toolbar.CheckButton(kMergedView, merged);
    m_tree.Fill();
    // Expands the root so its children are shown.
    if (HTREEITEM root = m_tree.GetRootItem()) m_tree.Expand(root, TVE_EXPAND);
    RefreshMaterials(0);
    SetStatus(merged ? L"合并TK显示" : L"还原TK显示");
}

// Pointers are gathered first, then deleted together. The selection is cleared before
// RefreshMaterials(1), so the page is kept, clamped to the pages left, and no stale indices are
// reselected.
void CMaterialManDlg::DeleteMaterials() {
    std::vector<const CMaterialData*> chosen;
    for (int i : m_swatches.GetSelection())
        if (const CMaterialData* m = m_swatches.GetMaterialAt(i)) chosen.push_back(m);
    if (chosen.empty()) return;
    ::DeleteMaterials(chosen);
    m_swatches.SetSelection({});
    RefreshMaterials(1);
    SetStatus(L"删除所有选中图块");
}

// Imports into the selected node's library and category. Without a library nothing is imported.
void CMaterialManDlg::ImportHostLibrary() {
    TACString library, category;
    m_tree.GetItemLibraryAndCategory(m_tree.GetSelectedItem(), library, category);
    if (library.IsEmpty()) return;
    ::ImportHostLibrary(library.Wide(), category.Wide());
    RefreshMaterials(0);
}

// ---- Editing materials

void CMaterialManDlg::EditMaterial(int index) {
    const CMaterialData* material = m_swatches.GetMaterialAt(index);
    if (!material) return;
    TResourceScope resources;
    CMaterialEditDlg editor(this);
    editor.m_nShape = m_nShape;
    editor.SetMaterialData(*material);
    if (editor.DoModal() != IDOK) return;
    CMaterialData edited = editor.GetMaterialData();
    edited.row = material->row;
    edited.library = material->library;
    edited.category = material->category;
    if (!WriteBackMaterial(edited)) return;
    m_swatches.ReplaceMaterial(index, edited);
    m_swatches.SetCurIndex(index);
    m_swatches.RenderSwatch(index);
    m_swatches.Invalidate();
    FillMaterialList();
    UpdateStatusLine();
}

// A top-level node is refused. When exactly one material is selected, the editor starts from a
// copy whose name gets "new" appended, so "Oak" becomes "Oaknew". After AppendMaterial succeeds,
// the materials are reloaded and the new one is found by row and library and selected.
void CMaterialManDlg::NewMaterial() {
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item || !m_tree.GetParentItem(item)) return;
    TACString library, category;
    m_tree.GetItemLibraryAndCategory(item, library, category);
    TResourceScope resources;
    CMaterialEditDlg editor(this);
    const std::vector<int> selected = m_swatches.GetSelection();
    if (selected.size() == 1 && m_swatches.GetMaterialAt(selected[0])) {
        CMaterialData model = *m_swatches.GetMaterialAt(selected[0]);
        model.name += "new";
        editor.SetMaterialData(model);
    }
    editor.m_nShape = m_nShape;
    editor.m_strLibrary = library.str();
    if (editor.DoModal() != IDOK) return;
    CMaterialData created = editor.GetMaterialData();
    if (!AppendMaterial(library, category, created)) return;
    LoadSelectedNode();
    for (int i = 0; i < m_swatches.GetMaterialCount(); ++i)
        if (m_swatches.GetMaterialAt(i)->row == created.row && m_swatches.GetMaterialAt(i)->library == created.library) {
            m_swatches.SetSelection({i});
            m_swatches.SetCurIndex(i);
            break;
        }
    // The page is rendered directly rather than through RefreshMaterials, which would restore the
    // old selection over the new one.
    m_swatches.RenderPage();
    UpdateScrollBar();
    FillMaterialList();
    UpdateStatusLine();
}

// ---- Mouse: the swatch page's reports and dragging materials onto the tree

void CMaterialManDlg::OnLButtonDown(UINT, CPoint) {
    // Reported by the swatch page for a press on a selected swatch.
    if (m_nMode == 0) FillMaterialList();
    // The press point is saved in screen coordinates only when not busy. A drag starts later in
    // OnMouseMove once the pointer has moved far enough.
    if (IsBusy()) return;
    ::GetCursorPos(&m_ptPress);
    m_bDragPending = 1;
}

// Runs only while the left button is down. A pending press becomes a drag once the pointer is more
// than kDragDistance from it: moving 9 right and 12 down gives exactly 15 and does not start one.
// Capture keeps moves arriving when the pointer leaves the dialog.
void CMaterialManDlg::OnMouseMove(UINT flags, CPoint) {
    if (!(flags & MK_LBUTTON)) return;
    CPoint at;
    ::GetCursorPos(&at);
    if (m_bDragPending && !m_bDragging) {
        if (std::hypot(at.x - m_ptPress.x, at.y - m_ptPress.y) <= kDragDistance) return;
        m_bDragPending = 0;
        m_tree.m_hDropTarget = nullptr;
        SetCapture();
        m_bDragging = 1;
    }
    if (!m_bDragging) return;
    CRect tree;
    m_tree.GetWindowRect(&tree);
    HTREEITEM hit = nullptr;
    if (tree.PtInRect(at)) {
        ::SetCursor(::LoadCursor(nullptr, kMaterialCursor));
        CPoint client = at;
        m_tree.ScreenToClient(&client);
        hit = m_tree.HitTest(client);
    } else {
        ::SetCursor(::LoadCursor(nullptr, IDC_NO));
    }
    // Only a node under the pointer takes the drop.
    m_tree.m_hDropTarget = hit;
    // Highlights the node under the pointer, or clears the highlight when there is none.
    m_tree.SelectDropTarget(hit);
}

// Ends the drag and drops the selected rows. m_hDropTarget is reset only after the drop call, so
// it still holds the node last hit while the drop runs. After a move the selection is cleared,
// since its indices no longer match, and the page is kept.
void CMaterialManDlg::EndMaterialDrag() {
    ::ReleaseCapture();
    m_bDragging = 0;
    m_tree.SelectDropTarget(nullptr);
    if (m_tree.DropMaterials(SelectedRows())) {
        if (m_tree.m_bMaterialsMoved) {
            m_tree.m_bMaterialsMoved = 0;
            m_swatches.SetSelection({});
        }
        RefreshMaterials(1);
    }
    m_tree.m_hDropTarget = nullptr;
}

// Any release cancels a drag that has not started yet. A plain click syncs the list and status
// with the swatch selection.
void CMaterialManDlg::OnLButtonUp(UINT, CPoint) {
    m_bDragPending = 0;
    if (m_bDragging) {
        EndMaterialDrag();
        return;
    }
    FillMaterialList();
    UpdateStatusLine();
}

// In pick mode a double click accepts the dialog. Otherwise it edits the single selected material.
void CMaterialManDlg::OnLButtonDblClk(UINT, CPoint) {
    if (m_nMode == 0) {
        OnOK();
        return;
    }
    const std::vector<int> selected = m_swatches.GetSelection();
    if (selected.size() == 1) EditMaterial(selected[0]);
}

// ---- Ending

void CMaterialManDlg::OnOK() {
    // Pick mode stores the selected material in m_PickedMaterial. Without a selection it shows a
    // message and the dialog stays open.
    if (m_nMode == 0) {
        if (!m_swatches.GetSelectedMaterial(m_PickedMaterial)) {
            MessageBox(kPickOne, kCaption, MB_OK);
            return;
        }
    }
    SaveRegistryState();
    EndDialog(IDOK);
}

// Every way of closing (OK, cancel, close box) saves the registry state first.
void CMaterialManDlg::OnCancel() {
    SaveRegistryState();
    CAcUiDialog::OnCancel();
}

// The close box ends the dialog with IDCANCEL.
void CMaterialManDlg::OnClose() {
    SaveRegistryState();
    EndDialog(IDCANCEL);
}
