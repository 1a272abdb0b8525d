// The render dock bars' shared mechanics: creation and showing, the layout rules and the page
// grid, the splitter, the drag from the swatch page onto a list row, the swatch commands, the
// status hint, posting, and the document reactor and message filter that keep the bars in step.
#include "paintwork/render/render_bars.h"

#include "render_bars_internal.h"
#include "nexcore/doc_data.h"
#include "nexcore/entity_base.h"
#include "nexcore/files.h"
#include "nexcore/guards.h"
#include "nexcore/wcstring.h"
#include "paintwork/library/layout_columns_dialog.h"
#include "paintwork/library/material_application.h"
#include "paintwork/library/material_edit_dialog.h"
#include "paintwork/library/material_manager.h"
#include "paintwork/render/drawing_materials.h"
#include "paintwork/render/lisp_text.h"
#include "paintwork/render/render_block_bar.h"
#include "paintwork/render/render_client.h"
#include "paintwork/render/render_layer_bar.h"
#include "paintwork/render/render_materials.h"
#include "paintwork/render/render_requests.h"
#include "platform/host/aced.h"
#include "platform/host/dwgview.h"
#include "platform/host/render_api.h"
#include "platform/mfc/ui/frame.h"
#include "platform/mfc/ui/resources.h"
#include "platform/win/codepage.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace paintwork::render {

// A function-local static, so there is one state for the whole module, built on first use. It
// holds the layer and group bar pointers, the document reactor and the filter flag, which every
// function below reads.
RenderBarState& render_bars() {
    static RenderBarState state;
    return state;
}

void add_render_bar_resources() {
    ui::ResourceModule& module = paintwork::resources();
    // Only the menu's presence is checked, and the bitmaps, tool tips and layout template are
    // added in the same pass. So every bar creation can call this, but the resources are
    // registered once.
    if (module.menu(CRenderDockBar::kContextMenu)) return;
    using Item = ui::MenuItemTemplate;
    // OnContextMenu and ListPopup choose the sub menu by position, so this order is part of the
    // contract. Position 0 is for a named swatch, 3 for the empty swatch, 2 for a group row, and 1
    // holds the layer popup.
    module.add_menu(CRenderDockBar::kContextMenu,
                    {Item{0, L"材质",
                          {Item{CRenderDockBar::kEditMaterial, L"编辑材质", {}, 0}, Item{CRenderDockBar::kDeleteMaterial, L"删除材质", {}, 0},
                           Item{CRenderDockBar::kSaveLibrary, L"存盘...", {}, 0}},
                          MF_POPUP},
                     Item{0, L"层", {Item{CRenderDockBar::kDetachMaterial, L"拆离材质", {}, 0}}, MF_POPUP},
                     Item{0, L"图块",
                          {Item{CRenderDockBar::kAddEntities, L"增加图元", {}, 0}, Item{CRenderDockBar::kDetachMaterial, L"拆离材质", {}, 0},
                           Item{CRenderDockBar::kDeleteGroup, L"删除构件", {}, 0}},
                          MF_POPUP},
                     Item{0, L"新材质",
                          {Item{CRenderDockBar::kInsertMaterial, L"插入材质", {}, 0}, Item{CRenderDockBar::kSaveLibrary, L"存盘...", {}, 0}},
                          MF_POPUP}});
    // The toolbars, 16 x 16 pixels a button: the layer bar's eight, the group bar's seven; and
    // their tool tips.
    module.add_bitmap(CRenderLayerBar::kToolbar, ui::BitmapTemplate{8 * 16, 16});
    // The strip is 112 pixels wide. The group bar's button list has nine entries, two of them 0
    // separators, which leaves seven buttons of 16 pixels each.
    module.add_bitmap(CRenderBlockBar::kToolbar, ui::BitmapTemplate{7 * 16, 16});
    const std::pair<UINT, const wchar_t*> tips[] = {
        {CRenderDockBar::kPrevPage, L"前页"},  {CRenderDockBar::kNextPage, L"后页"},   {CRenderDockBar::kLayout, L"布局"},
        {CRenderDockBar::kSphere, L"球"},      {CRenderDockBar::kCube, L"立方体"},     {CRenderDockBar::kEditBlock, L"编辑图块"},
        {CRenderDockBar::kEditLayers, L"编辑图层"}, {CRenderDockBar::kNewGroup, L"新建构件"}, {CRenderDockBar::kClose, L"关闭"},
    };
    // Each tool tip is stored as a string resource under the command id of its button.
    for (const auto& [id, text] : tips) module.add_string(id, text);
    add_layout_columns_template(module);
}

void focus_drawing() { platform::host::focus_drawing_view(); }

// The handler returns at once: the LISP call text is built from the function name and texts, then
// queued through PostBarCommand so it runs later as a command.
void post_call(const wchar_t* function, std::initializer_list<std::wstring_view> texts) {
    const std::wstring line = lisp_call(function, texts);
    PostBarCommand(TACString(line.c_str()));
}

// Returns a fresh host-heap copy of the wide form for a request record; the caller takes the
// pointer.
ACHAR* wide_copy(const char* text) { return host_strdup(TACString(text).Wide().c_str()); }

// Prints nothing when the module has no text for the code; the text is C-heap memory and is freed
// here.
void print_render_error(int code) {
    if (ACHAR* text = GetRenderErrorText(code)) {
        acutPrintf(L"%ls", text);
        std::free(text);
    }
}

// Unlike print_render_error, this always prints the prefix and prints an empty text when there is
// none; free of a null pointer does nothing.
void print_detach_error(int code) {
    ACHAR* text = GetRenderErrorText(code);
    acutPrintf(L"Detach Mat error: %ls \n", text ? text : L"");
    std::free(text);
}

// RbPtr owns the list that acedGetArgs returns. Reading stops at the first non-string, so the
// arguments ("A" 5 "B") give just "A", and a null string gives an empty text.
std::vector<TACString> text_arguments() {
    std::vector<TACString> texts;
    RbPtr args(acedGetArgs());
    for (const resbuf* r = args.get(); r && r->restype == RTSTR; r = r->rbnext)
        texts.emplace_back(r->resval.rstring ? r->resval.rstring : L"");
    return texts;
}

namespace {

// The child's screen rectangle is turned into parent client coordinates, so passing it back to
// MoveWindow leaves the child where it is.
CRect child_rect(CWnd& parent, CWnd& child) {
    CRect r;
    child.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
}

}  // namespace
}  // namespace paintwork::render

using namespace paintwork::render;

// ---- CBarSplitter

BEGIN_MESSAGE_MAP(CBarSplitter, paintwork::SplitterBar)
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL CBarSplitter::Create(CWnd* parent, UINT id, const RECT& rect) {
    m_pParent = parent;
    return CWnd::Create(nullptr, L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rect, parent, id);
}

// Shows the west-east sizing cursor wherever the pointer is over the splitter, whatever the hit
// test says.
BOOL CBarSplitter::OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
    return TRUE;
}

// ---- CRenderDockBar

BEGIN_MESSAGE_MAP(CRenderDockBar, CAcUiDockControlBar)
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CONTEXTMENU()
    ON_MESSAGE(WM_BAR_SPLITTER_MOVED, &CRenderDockBar::OnSplitterMoved)
    ON_COMMAND(kPrevPage, &CRenderDockBar::OnPrevPage)
    ON_COMMAND(kNextPage, &CRenderDockBar::OnNextPage)
    ON_COMMAND(kLayout, &CRenderDockBar::OnLayout)
    ON_COMMAND(kSphere, &CRenderDockBar::OnSphere)
    ON_COMMAND(kCube, &CRenderDockBar::OnCube)
    ON_COMMAND(kEditMaterial, &CRenderDockBar::OnEditMaterial)
    ON_COMMAND(kInsertMaterial, &CRenderDockBar::OnInsertMaterial)
    ON_COMMAND(kDeleteMaterial, &CRenderDockBar::OnDeleteMaterial)
    ON_COMMAND(kClose, &CRenderDockBar::OnCloseBar)
END_MESSAGE_MAP()

CRenderDockBar::CRenderDockBar(UINT toolbar_id, UINT list_id, UINT page_id, UINT splitter_id)
    : m_toolbarId(toolbar_id), m_listId(list_id), m_pageId(page_id), m_splitterId(splitter_id) {}

// Destroys a window that still exists before the MFC object goes away.
CRenderDockBar::~CRenderDockBar() {
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

// Hides the other bar if it is shown. A live window in the slot is only shown again, and a slot
// whose window is gone is deleted and rebuilt. It returns false, with the slot left null, when the
// render API fails to start or Create fails.
bool CRenderDockBar::create_or_show(CRenderDockBar*& slot, CRenderDockBar* other, const wchar_t* caption, UINT id,
                                    CRenderDockBar* (*make)()) {
    CMDIFrameWnd* frame = ui::main_frame_window();
    // Only one of the two bars is visible after this call.
    if (other && ::IsWindow(other->GetSafeHwnd()) && other->IsWindowVisible()) frame->ShowControlBar(other, FALSE, FALSE);
    if (slot) {
        if (::IsWindow(slot->GetSafeHwnd())) {
            if (slot->IsWindowVisible()) return true;
            // Showing the bar would take the focus, so it is handed back to the drawing view.
            frame->ShowControlBar(slot, TRUE, TRUE);
            focus_drawing();
            return true;
        }
        delete slot;
        slot = nullptr;
    }
    // A nonzero status means the render API did not start: nothing is created.
    if (InitRenderApi() != 0) {
        acutPrintf(kRenderInitFailed);
        return false;
    }
    BeginRenderRequests();
    RenderPrefRequest sync;
    sync.type = 0;
    sync.flags = kPrefToggles;
    // The mask bit and the toggle entry name the same toggle, kToggleSyncDatabase, and its value
    // is set to 1.
    sync.toggle_mask = 1 << kToggleSyncDatabase;
    sync.toggles[kToggleSyncDatabase] = 1;
    // A failing preference request is only reported; creation goes on.
    if (const int r = SendRenderPrefRequest(&sync)) print_render_error(r);

    add_render_bar_resources();
    // The unique_ptr deletes the bar if Create fails, so the slot never receives a half-built bar.
    std::unique_ptr<CRenderDockBar> bar(make());
    {
        // Creation, setup and docking run inside this scope, so resource lookups use paintwork's
        // module.
        ui::ResourceScope scope(paintwork::resources());
        constexpr DWORD kBarStyle = 0x50000020;   // child, visible, top alignment
        if (!bar->Create(frame, caption, id, kBarStyle, CRect(0, 0, 200, 500))) return false;
        bar->SetupControls();
        bar->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT);
        bar->EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
        frame->DockControlBar(bar.get(), AFX_IDW_DOCKBAR_LEFT);
        frame->ShowControlBar(bar.get(), TRUE, FALSE);
        frame->RecalcLayout();
    }
    // Until this flag is set, LayoutControls hands every size to StartLayout, the fixed first
    // layout. The shared layout from then on works from the positions StartLayout set.
    bar->m_bCreated = 1;
    VeskoCmdReactor::s_bLayerChanged = 0;
    // The slot is filled only after everything succeeded.
    slot = bar.release();
    return true;
}

// Zero ids in the list act as separators. Sphere and cube form one check group with sphere
// checked. The splitter moves the page on its left and the list on its right, and keeps each at
// least 20 pixels wide.
void CRenderDockBar::CreateSharedControls(const UINT* ids, int count) {
    m_toolbar.CreateButtons(ids, count, m_toolbarId, this);
    m_toolbar.AddButtonStyle(kSphere, TBSTYLE_CHECKGROUP);
    m_toolbar.AddButtonStyle(kCube, TBSTYLE_CHECKGROUP);
    m_toolbar.CheckButton(kSphere, TRUE);
    m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, CRect(0, 0, 10, 10), this, m_listId);
    m_splitter.Create(this, m_splitterId, CRect(0, 0, 2, 10));
    m_page.Create(L"STATIC", L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, m_pageId);
    m_list.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    m_page.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    m_page.SetSelectMode(0);
    m_splitter.AddLeftCtrl(m_pageId);
    m_splitter.AddRightCtrl(m_listId);
    m_splitter.SetMinWidths(20, 20);
}

// After the size is restored, the controls are laid out for the real client area and the splitter
// takes the new positions. Only then are the two columns added; the second is always titled with
// the material heading.
void CRenderDockBar::LayOutAndAddColumns(const wchar_t* first, int first_width, int second_width) {
    // The headless layout stacks new children and grows their parent: the bar keeps its size.
    SetWindowPos(nullptr, 0, 0, m_lastSize.cx, m_lastSize.cy, SWP_NOMOVE | SWP_NOZORDER);
    CRect client;
    GetClientRect(&client);
    LayoutControls(client.Width(), client.Height());
    m_splitter.RecalcLayout();
    m_list.InsertColumn(0, first, LVCFMT_LEFT, first_width);
    m_list.InsertColumn(1, L"材质", LVCFMT_LEFT, second_width);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
}

// A material that cannot be read gets an empty default, so cell i still matches m_names[i]. The
// last cell is the empty one for a new material. The stored m_nRows and m_nColumns set the grid.
void CRenderDockBar::ReloadMaterials() {
    m_page.RemoveAllMaterials();
    ListDrawingMaterials(m_names);
    for (int i = 0; i < m_names.Length(); ++i) {
        CMaterialData material;
        if (!ReadDrawingMaterial(m_names[i], material)) material = CMaterialData();
        m_page.AddMaterial(material);
    }
    m_page.AddMaterial(CMaterialData());   // the cell for a new material
    m_page.SetCurIndex(0);
    m_page.SetPageLayout(m_nRows, m_nColumns);
    m_page.RenderPage();
}

void CRenderDockBar::OnSize(UINT, int cx, int cy) { LayoutControls(cx, cy); }

void CRenderDockBar::OnShowWindow(BOOL show, UINT) {
    // A hidden bar keeps its page's picture; a shown one redraws it.
    m_page.SetSnapshotSwitch(show ? 0 : 1);
}

// dW and dH are the change since the last call. In the normal case the list takes all of the width
// change and every control takes the height change. When both page and list would end up narrower
// than 20, they are reset to halves: for 200 x 500 the page is 0 to 98, the splitter sits at 99
// and is 2 wide, and the list starts at 102 and is 98 wide, all 478 high from y 30.
void CRenderDockBar::LayoutControls(int cx, int cy) {
    if (!::IsWindow(m_page.GetSafeHwnd())) return;
    const int dW = cx - m_lastSize.cx, dH = cy - m_lastSize.cy;
    m_lastSize = CSize(cx, cy);
    if (!m_bCreated) {
        StartLayout(cx, cy);
        return;
    }
    m_toolbar.MoveWindow(0, 0, cx, 20);
    // The current positions, in the bar's client coordinates, are the base that the deltas are
    // added to.
    CRect list = child_rect(*this, m_list), page = child_rect(*this, m_page), bar = child_rect(*this, m_splitter);
    const int list_width = list.Width() + dW;
    bool halves = false;
    if (page.right + dW < 20 && list_width < 20) {
        halves = true;
        m_page.MoveWindow(0, 30, cx / 2 - 2, cy - 22);
        m_splitter.MoveWindow(cx / 2 - 1, 30, 2, cy - 22);
        m_list.MoveWindow(cx / 2 + 2, 30, cx / 2 - 2, cy - 22);
    } else {
        m_list.MoveWindow(list.left, list.top, list_width, list.Height() + dH);
        m_page.MoveWindow(page.left, page.top, page.Width(), page.Height() + dH);
        m_splitter.MoveWindow(bar.left, bar.top, bar.Width(), bar.Height() + dH);
    }
    // The subclass moves its own controls after the shared ones, and is told whether the halves
    // reset happened.
    LayoutOwnControls(cx, cy, dW, halves);
    UpdatePageGrid();
}

// Rows are the page's height-to-width ratio, in integer division, times the column count. A page
// 100 wide and 468 high with 3 columns gives 468 / 100 = 4, so 12 rows. The page is laid out again
// only when rows or columns change, but m_nRows is always stored for ReloadMaterials.
void CRenderDockBar::UpdatePageGrid() {
    if (!::IsWindow(m_page.GetSafeHwnd())) return;
    CRect r;
    m_page.GetWindowRect(&r);
    const int h = r.Height(), w = r.Width();
    // A page squeezed to no width has no grid to compute: it keeps the one it has.
    if (w <= 0) return;
    const int rows = (h / w) * m_nColumns;
    if (rows != m_page.GetRows() || m_nColumns != m_page.GetColumns()) {
        m_page.SetPageLayout(rows, m_nColumns);
        m_page.RenderPage();
    }
    m_nRows = rows;
}

// Dragging the splitter only changes the page's size, so only the grid is recomputed.
LRESULT CRenderDockBar::OnSplitterMoved(WPARAM, LPARAM) {
    UpdatePageGrid();
    return 0;
}

// Gives -1 unless exactly one cell is selected and that cell is valid, so every swatch command
// works on a single swatch.
int CRenderDockBar::SelectedIndex() const {
    const std::vector<int> selection = m_page.GetSelection();
    return selection.size() == 1 && m_page.IsValidIndex(selection[0]) ? selection[0] : -1;
}

void CRenderDockBar::OnLButtonDown(UINT flags, CPoint) {
    // The page reports a press on a selected swatch with wParam 0; other presses are the bar's own.
    if (flags != 0) return;
    // With no single selection the drag still starts. OnLButtonUp then posts nothing, because
    // SelectedIndex is -1.
    const int index = SelectedIndex();
    if (index >= 0 && m_page.GetMaterialAt(index)->name.empty()) return;   // the empty swatch drags nothing
    // Capturing the mouse sends moves and the release to the bar even when the pointer is over the
    // list or outside.
    SetCapture();
    m_bDragging = 1;
    m_bButtonDown = 1;
    m_nDropRow = -1;
}

void CRenderDockBar::OnMouseMove(UINT, CPoint) {
    CPoint screen;
    ::GetCursorPos(&screen);
    // With no drag running, a move only updates the status hint for the swatch under the pointer.
    if (!m_bDragging) {
        ShowStatusHint(screen);
        return;
    }
    CRect list;
    m_list.GetWindowRect(&list);
    const bool over_list = list.PtInRect(screen) != FALSE;
    ::SetCursor(over_list ? ::LoadCursor(paintwork::resources().handle(), kDragCursor) : ::LoadCursor(nullptr, IDC_NO));
    CPoint at = screen;
    m_list.ScreenToClient(&at);
    // The hit row is kept for CompleteDrop. Leaving the list sets it back to -1, so a release
    // there attaches nothing.
    m_nDropRow = over_list ? m_list.HitTest(at) : -1;
    if (m_nDropRow >= 0) {
        // The list gets the focus and only the hit row stays selected, so the user sees the target
        // row while dragging.
        m_list.SetFocus();
        m_list.SetItemState(-1, 0, LVIS_SELECTED);
        m_list.SetItemState(m_nDropRow, LVIS_SELECTED, LVIS_SELECTED);
    }
}

void CRenderDockBar::OnLButtonUp(UINT, CPoint) {
    if (m_bDragging) {
        ::ReleaseCapture();
        m_bDragging = 0;
        // A drop needs both a single swatch and a row. The attach is posted as a command, and
        // DragAttachMat then lets each visible bar finish it with the m_nDropRow kept here.
        if (SelectedIndex() >= 0 && m_nDropRow >= 0) {
            focus_drawing();
            PostBarCommand("(C:DragAttachMat)\n");
        }
    }
    m_bButtonDown = 0;
}

void CRenderDockBar::OnLButtonDblClk(UINT, CPoint point) {
    // The page reports a double click on a swatch with the point (-1, -1).
    if (point.x == -1 && point.y == -1) OnEditMaterial();
}

// The page's hit test gives the cell on the current page, and the material index adds whole pages
// before it. With a 4 x 3 grid on page 2, cell 5 is index 5 + 12 * 2 = 29. A negative page counts
// as 0.
void CRenderDockBar::ShowStatusHint(CPoint screen) {
    CPoint at = screen;
    m_page.ScreenToClient(&at);
    CRect client;
    m_page.GetClientRect(&client);
    const int cell = client.PtInRect(at) ? m_page.HitTest(at) : -1;
    const int index = cell + m_page.GetRows() * m_page.GetColumns() * std::max(m_page.GetCurrentPage(), 0);
    const CMaterialData* material = cell >= 0 ? m_page.GetMaterialAt(index) : nullptr;
    // Over the empty swatch, or over no swatch, the host's own status text comes back.
    if (!material || material->name.empty()) {
        acedRestoreStatusBar();
        return;
    }
    TWCString text;
    text.Format(L"%S    共%d个材质    模型尺寸:%.0f", material->name.c_str(), m_page.GetMaterialCount(),
                static_cast<double>(material->sample_size));
    CMDIFrameWnd* frame = ui::main_frame_window();
    const std::wstring wide = text.c_str();
    // The text is set only when it changes, so moving within one swatch does not rewrite the
    // status bar on each mouse move.
    if (frame->message_text() != wide) frame->SetMessageText(wide.c_str());
}

// On the page, a selected named swatch opens popup 0, and the empty swatch or no selection opens
// 3. On the list, the subclass picks the popup, and -1 shows none.
void CRenderDockBar::OnContextMenu(CWnd* wnd, CPoint point) {
    if (!wnd) return;
    int popup = -1;
    if (wnd->GetSafeHwnd() == m_page.GetSafeHwnd()) {
        CMaterialData material;
        popup = m_page.GetSelectedMaterial(material) && !material.name.empty() ? 0 : 3;
    } else if (wnd->GetSafeHwnd() == m_list.GetSafeHwnd()) {
        popup = ListPopup();
    }
    if (popup < 0) return;
    CMenu menu;
    {
        ui::ResourceScope scope(paintwork::resources());
        // The menu is loaded inside the resource scope because it lives in paintwork's module.
        if (!menu.LoadMenu(kContextMenu)) return;
    }
    if (CMenu* sub = menu.GetSubMenu(popup)) sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CRenderDockBar::OnPrevPage() { m_page.GotoPage(m_page.GetCurrentPage() - 1); }
void CRenderDockBar::OnNextPage() { m_page.GotoPage(m_page.GetCurrentPage() + 1); }

// Both OK with the same column count and Cancel leave the grid alone.
void CRenderDockBar::OnLayout() {
    CLayoutColumnsDlg dialog(m_nColumns, this);
    if (dialog.DoModal() != IDOK) return;
    const bool changed = dialog.m_nColumns != m_nColumns;
    m_nColumns = dialog.m_nColumns;
    if (changed) UpdatePageGrid();
}

// m_nShape is kept so the edit and pick dialogs preview in the shape the page shows.
void CRenderDockBar::OnSphere() {
    m_nShape = 0;
    m_page.SetShape(0);
    m_page.RenderPage();
}

void CRenderDockBar::OnCube() {
    m_nShape = 1;
    m_page.SetShape(1);
    m_page.RenderPage();
}

// The old material is copied because ReplaceMaterial overwrites the cell. Naming the empty cell
// adds a new empty cell and redraws the whole page; otherwise only that swatch is redrawn. The
// store then runs later as the posted StoreFunction call, with the old name and an empty library
// text.
void CRenderDockBar::OnEditMaterial() {
    const int index = SelectedIndex();
    if (index < 0) return;
    const CMaterialData before = *m_page.GetMaterialAt(index);
    CMaterialEditDlg editor(this);
    editor.m_nShape = m_nShape;
    editor.SetMaterialData(before);
    if (editor.DoModal() != IDOK) return;
    const CMaterialData edited = editor.GetMaterialData();
    m_page.ReplaceMaterial(index, edited);
    m_page.SetCurIndex(index);
    if (before.name.empty() && !edited.name.empty()) {
        m_page.AddMaterial(CMaterialData());   // the cell for the next new material
        m_page.RenderPage();
    } else {
        m_page.RenderSwatch(index);
    }
    post_call(StoreFunction(), {TACString(before.name).Wide(), L""});
}

void CRenderDockBar::OnInsertMaterial() {
    const int index = SelectedIndex();
    if (index < 0) return;
    const CMaterialData current = *m_page.GetMaterialAt(index);
    TACString library;
    // The library is looked up by the current swatch name and opens the manager at that library
    // and material.
    GetMaterialIndex(current.name.c_str(), library);
    CMaterialManDlg manager(this);
    manager.SetPickMode(library, current.name.c_str());
    manager.m_nShape = m_nShape;
    {
        ui::ResourceScope scope(paintwork::resources());
        if (manager.DoModal() != IDOK) return;
    }
    const CMaterialData picked = manager.GetPickedMaterial();
    // A cancelled or empty pick changes nothing.
    if (picked.name.empty()) return;
    // A material the page shows already is not taken twice.
    for (int i = 0; i < m_page.GetMaterialCount(); ++i)
        if (i != index && nexcore::compare_ansi(m_page.GetMaterialAt(i)->name.c_str(), picked.name.c_str(), true) == 0) return;
    m_page.ReplaceMaterial(index, picked);
    m_page.SetCurIndex(index);
    if (current.name.empty()) {
        m_page.AddMaterial(CMaterialData());
        m_page.RenderPage();
    } else {
        m_page.RenderSwatch(index);
    }
    // The subclass stores the pick, given the replaced name and the library the pick came from.
    AfterInsert(TACString(current.name), TACString(picked.library));
}

// Acts on the first selected cell, even when several are selected. An empty swatch sends no
// request, but the refresh is still posted.
void CRenderDockBar::OnDeleteMaterial() {
    const std::vector<int> selection = m_page.GetSelection();
    if (selection.empty() || !m_page.IsValidIndex(selection[0])) return;
    const std::string name = m_page.GetMaterialAt(selection[0])->name;
    if (!name.empty()) {
        // The document stays locked while the library request runs.
        AcAxDocLock lock;
        RenderLibraryRequest request;
        request.type = 2;
        request.first_text = wide_copy(name.c_str());
        request.flags = kLibFirstText;
        if (const int r = DispatchLibraryRequest(&request)) {
            print_render_error(r);
            MessageBox(L"删除失败!");
        }
    }
    PostBarCommand(RefreshExpression());
    focus_drawing();
}

void CRenderDockBar::OnCloseBar() { OnClosing(); }

// Stores the single selected swatch. If the old name is empty or not in the drawing, the swatch is
// added as a new material; otherwise the drawing's old material is replaced. It returns false for
// no selection, an empty swatch, a name clash or a failed replace.
bool CRenderDockBar::StoreSwatchMaterial(const char* old_name, const char* library) {
    const int index = SelectedIndex();
    if (index < 0) return false;
    const CMaterialData material = *m_page.GetMaterialAt(index);
    if (material.name.empty()) return false;
    const std::string old = old_name ? old_name : "";
    CMaterialData previous = material;
    previous.name = old;
    if (old.empty() || !MaterialExistsInDrawing(previous)) {
        // A new material may not take the name of one the drawing has: its swatch number would go
        // onto that material.
        if (MaterialExistsInDrawing(material)) {
            acutPrintf(L"\n图中已有材质 %ls，新材质未存入。\n", TACString(material.name).Wide().c_str());
            return false;
        }
        AvRmatParam definition;
        if (material.ConvertTo(&definition)) {
            definition.request_type = 0;
            (void)SendRenderRequest(&definition);
        }
    } else if (!ReplaceDrawingMaterial(material, old.c_str())) {
        return false;
    }
    // The swatch number is one-based: cell 0 is stored as 1, along with the library text or an
    // empty one.
    SetMaterialIndex(material.name.c_str(), index + 1, library ? library : "");
    return true;
}

// Selects the first swatch whose name compares equal. An empty name or no match leaves the
// selection as it is.
void CRenderDockBar::SelectSwatchOf(const TACString& name) {
    if (name.IsEmpty()) return;
    for (int i = 0; i < m_page.GetMaterialCount(); ++i)
        if (nexcore::compare_ansi(m_page.GetMaterialAt(i)->name.c_str(), name, true) == 0) {
            m_page.SelectOnly(i);
            return;
        }
}

// ---- module functions

void PostBarCommand(const char* text) {
    // A null text posts nothing.
    if (!text) return;
    VeskoPerDocData* data = GetCurDocData();
    // When the current document's flag byte is set, the text is posted behind an ESC character;
    // otherwise it is posted as given.
    if (data && data->GetFlagByte()) {
        TACString escaped(256);
        escaped += '\x1b';
        escaped += text;
        VskExport::PostCommand(escaped, false);
        return;
    }
    VskExport::PostCommand(text, false);
}

// Enabling can be repeated, because the reactor is created once and the filter registered once.
// Disabling removes both, deletes the reactor and clears the pointers, so a later enable starts
// fresh.
void EnableDropFilter(int flag) {
    RenderBarState& state = render_bars();
    if (flag) {
        if (!state.reactor) {
            state.reactor = new RenderBarDocReactor;
            acDocManager->addReactor(state.reactor);
        }
        if (!state.filter_registered) state.filter_registered = acedRegisterFilterWinMsg(RenderBarMessageFilter);
        return;
    }
    if (state.reactor) acDocManager->removeReactor(state.reactor);
    if (state.filter_registered) {
        acedRemoveFilterWinMsg(RenderBarMessageFilter);
        state.filter_registered = false;
    }
    delete state.reactor;
    state.reactor = nullptr;
}

// Windows are destroyed before their objects are deleted. The pointers are cleared so
// create_or_show and the LISP functions find no bar.
void DestroyRenderBars() {
    RenderBarState& state = render_bars();
    if (state.layer && ::IsWindow(state.layer->GetSafeHwnd())) state.layer->DestroyWindow();
    delete state.layer;
    state.layer = nullptr;
    if (state.block && ::IsWindow(state.block->GetSafeHwnd())) state.block->DestroyWindow();
    delete state.block;
    state.block = nullptr;
}

// Each existing bar drops its view of the drawing through a posted command, which runs outside the
// caller's message.
void RefreshRenderBars() {
    RenderBarState& state = render_bars();
    if (state.layer) {
        state.layer->ForgetDrawing();
        PostBarCommand("(C:RESETMAT)\n");
    }
    if (state.block) PostBarCommand("(C:ResetGroupName)\n");
}

// The apply message is consumed only when the layer bar exists. The refresh message is handled but
// returns FALSE, so the host still processes it.
BOOL RenderBarMessageFilter(MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message == kApplyLayerFilterMessage && render_bars().layer) {
        render_bars().layer->ApplyFilterText();
        return TRUE;
    }
    if (msg->message == kRefreshBarsMessage) RefreshRenderBars();
    return FALSE;
}

// The result of starting the render API is ignored here. Only visible bars complete a drop.
void DragAttachMat() {
    (void)InitRenderApi();
    BeginRenderRequests();
    RenderBarState& state = render_bars();
    if (state.layer && ::IsWindow(state.layer->GetSafeHwnd()) && state.layer->IsWindowVisible()) {
        // TPushValue holds s_bLayerChanged at 0 while the layer bar attaches, and the flag is
        // cleared again after both bars.
        TPushValue<int> hold(VeskoCmdReactor::s_bLayerChanged, 0);
        state.layer->CompleteDrop();
    }
    if (state.block && ::IsWindow(state.block->GetSafeHwnd()) && state.block->IsWindowVisible()) state.block->CompleteDrop();
    VeskoCmdReactor::s_bLayerChanged = 0;
}

namespace {
// Greys out or enables both bars when their windows exist.
void enable_bars(BOOL enable) {
    RenderBarState& state = render_bars();
    if (state.layer && ::IsWindow(state.layer->GetSafeHwnd())) state.layer->EnableWindow(enable);
    if (state.block && ::IsWindow(state.block->GetSafeHwnd())) state.block->EnableWindow(enable);
}
}  // namespace

// A count of 1 means the first document just opened, so the bars come back to life.
void RenderBarDocReactor::documentCreated(AcApDocument*) {
    if (acDocManager->documentCount() == 1) enable_bars(TRUE);
}

// A count of 1 here means the last document is going, so the bars are greyed out.
void RenderBarDocReactor::documentToBeDestroyed(AcApDocument*) {
    if (acDocManager->documentCount() == 1) enable_bars(FALSE);
}

// Each switch of document makes the bars reload from the newly active drawing.
void RenderBarDocReactor::documentActivated(AcApDocument*) { RefreshRenderBars(); }
