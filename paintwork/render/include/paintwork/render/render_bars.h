#pragma once
// The render dock bars' framework: what the layer bar and the component-group bar share. A bar is
// a dock bar of the host's main frame with a toolbar on top, a swatch page of the drawing's render
// materials on the left, a list on the right and a splitter between them. Bars never change the
// drawing from a window handler: they post LISP expressions (PostBarCommand) and the LISP
// functions do the work inside the command context. The module state (the two bars, the document
// reactor and the window-message filter) lives here. Everything runs on the host's main thread.
#include "nexcore/acstring.h"
#include "nexcore/tdptrlist.h"
#include "paintwork/library/flat_toolbar.h"
#include "paintwork/library/splitters.h"
#include "paintwork/render/material_swatch.h"
#include "platform/host/docman.h"
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/host_dialogs.h"

#include <initializer_list>
#include <string>
#include <string_view>

class CRenderLayerBar;
class CRenderBlockBar;
class CRenderDockBar;

/// The splitter sends its parent this message after a drag moved it: wParam the distance, lParam
/// its control id (the splitter bars' WM_SPLITTER_MOVED).
inline constexpr UINT WM_BAR_SPLITTER_MOVED = 0x7E8;
static_assert(WM_BAR_SPLITTER_MOVED == WM_SPLITTER_MOVED);

/// The bar's vertical splitter: a window of its own (not a dialog's static control) with controls
/// on its left and right that keep their minimum widths; it shows the east-west sizing cursor.
class CBarSplitter : public paintwork::SplitterBar {
public:
    CBarSplitter() : SplitterBar(/*vertical=*/true) {}
    /// Creates the splitter as child `id` of `parent`. FALSE when the window cannot be made.
    BOOL Create(CWnd* parent, UINT id, const RECT& rect);
    void AddLeftCtrl(UINT id) { AddBefore(id); }
    void AddRightCtrl(UINT id) { AddAfter(id); }
    void SetMinWidths(int left, int right) { SetMinSizes(left, right); }
    /// Fits the linked controls to the splitter's place.
    void RecalcLayout() { Relayout(); }
    const char* ui_kind() const override { return "splitter"; }

protected:
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit_test, UINT message);
    DECLARE_MESSAGE_MAP()
};

/// One component group with its material (ANSI texts).
struct TGroupMaterial {
    TACString group;
    TACString material;
};

/// What both bars share: controls, the layout rules, the page grid, the drag onto a list row, the
/// swatch commands and the status hint. The bars fill in their own parts.
class CRenderDockBar : public CAcUiDockControlBar {
public:
    /// Command ids of the toolbars and context menus.
    enum : UINT {
        kPrevPage = 32804, kNextPage = 32803, kLayout = 32795, kSphere = 32790, kCube = 32786,
        kEditMaterial = 32773, kInsertMaterial = 32798, kDeleteMaterial = 32789, kSaveLibrary = 32828,
        kDetachMaterial = 32826, kEditBlock = 32831, kEditLayers = 32834, kClose = 32793,
        kNewGroup = 32830, kAddEntities = 32827, kDeleteGroup = 32829,
    };
    /// Menu resource of both bars: popup 0 a named swatch, 1 a layer row, 2 a group row, 3 the
    /// empty swatch. Cursor resource shown over the list while dragging.
    enum : UINT { kContextMenu = 1013, kDragCursor = 6010 };

    ~CRenderDockBar() override;

    /// Creates the bar or shows it (the commands TMaterial and TMkBlk3d): hides the other bar, stops
    /// when this one is visible, only shows it when it is hidden, and otherwise creates it (after
    /// binding the render module and switching on SYNCDATABASE) docked at the left. `slot` holds
    /// the bar's pointer and `make` makes a new bar. False when it was neither shown nor made.
    template <class Bar>
    static bool CreateOrShow(Bar*& slot, CRenderDockBar* other, const wchar_t* caption, UINT id) {
        CRenderDockBar* base = slot;
        const bool done = create_or_show(base, other, caption, id, [] { return static_cast<CRenderDockBar*>(new Bar); });
        slot = static_cast<Bar*>(base);
        return done;
    }

    int IsCreated() const { return m_bCreated; }
    CMaterialSwatchWnd& Page() { return m_page; }
    CListCtrl& List() { return m_list; }
    CFlatToolBar& ToolBar() { return m_toolbar; }
    CBarSplitter& Splitter() { return m_splitter; }
    int DropRow() const { return m_nDropRow; }
    int IsDragging() const { return m_bDragging; }
    int Shape() const { return m_nShape; }
    int Columns() const { return m_nColumns; }
    int Rows() const { return m_nRows; }
    /// The group pairs (owning).
    TDPtrList<TGroupMaterial>& Groups() { return m_groups; }

    /// Rows and columns of the page from the page's window: rows = (height / width) x columns in
    /// whole numbers; when they differ from the page's, the page gets them and is redrawn. A page
    /// without width (a bar squeezed to nothing) keeps its grid.
    void UpdatePageGrid();
    /// Completes a drop onto the list (C:DragAttachMat), then clears the drop row.
    virtual void CompleteDrop() = 0;
    /// Empties the pairs and anything the bar keeps of the drawing (RefreshRenderBars).
    virtual void ForgetDrawing() { m_groups.Reset(); }
    /// The expression that refreshes the bar after a material was deleted.
    virtual const char* RefreshExpression() const = 0;
    /// Stores the one selected swatch's material in the drawing (TInsMat, TBlkInsMat): as a new
    /// render material when `old_name` is empty or names none of the drawing's (a new material
    /// may not take the name of one the drawing has: refused with a message), else over the
    /// material `old_name`; then its swatch number and `library` go into its index record. False
    /// when nothing was stored (no single named swatch, the name taken, the replacement failed).
    bool StoreSwatchMaterial(const char* old_name, const char* library);
    /// Makes the first swatch whose material is `name` (any case) the only selected and the
    /// current one; nothing when no swatch has it.
    void SelectSwatchOf(const TACString& name);

    /// Driver hook: the bar lists as "dockbar".
    const char* ui_kind() const override { return "dockbar"; }

protected:
    CRenderDockBar(UINT toolbar_id, UINT list_id, UINT page_id, UINT splitter_id);

    /// Creates and links the bar's controls (while the bar is created).
    virtual void SetupControls() = 0;
    /// The fixed layout before the bar is marked created (cx, cy: the client size).
    virtual void StartLayout(int cx, int cy) = 0;
    /// After the shared layout rules placed toolbar, page, splitter and list: the bar's own
    /// controls (dW the change of width; `halves` when the bar was split in halves).
    virtual void LayoutOwnControls(int cx, int cy, int dW, bool halves) { (void)cx, (void)cy, (void)dW, (void)halves; }
    /// The LISP function that stores the selected material ("TInsMat", "TBlkInsMat").
    virtual const wchar_t* StoreFunction() const = 0;
    /// What follows a material inserted from a library (bar-specific).
    virtual void AfterInsert(const TACString& old_name, const TACString& library) = 0;
    /// The popup of the context menu over the list, or -1 for none.
    virtual int ListPopup() const = 0;

    /// Creates toolbar `ids`, list, splitter and page as the bars share them.
    void CreateSharedControls(const UINT* ids, int count);
    /// Lays the created controls out in the bar's start size and gives the list its two columns
    /// (`first` and "材质", widths in pixels) with full-row selection.
    void LayOutAndAddColumns(const wchar_t* first, int first_width, int second_width);
    /// Reloads the page from the drawing's materials (read back through the render module; one
    /// that cannot be read stays an empty swatch), one empty swatch at the end, the first current.
    void ReloadMaterials();
    /// The layout on a size change (the shared rules, then LayoutOwnControls).
    void LayoutControls(int cx, int cy);

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg LRESULT OnSplitterMoved(WPARAM distance, LPARAM id);
    afx_msg void OnPrevPage();
    afx_msg void OnNextPage();
    afx_msg void OnLayout();
    afx_msg void OnSphere();
    afx_msg void OnCube();
    afx_msg void OnEditMaterial();
    afx_msg void OnInsertMaterial();
    afx_msg void OnDeleteMaterial();
    afx_msg void OnCloseBar();
    DECLARE_MESSAGE_MAP()

protected:
    /// The one selected swatch's index, or -1 unless exactly one valid swatch is selected.
    int SelectedIndex() const;
    /// Shows the status hint for the cursor's place (screen point).
    void ShowStatusHint(CPoint screen);

    CFlatToolBar m_toolbar;
    CMaterialSwatchWnd m_page;
    CListCtrl m_list;
    CBarSplitter m_splitter;
    TDPtrList<TGroupMaterial> m_groups{1};
    TACStringList m_names;
    int m_bCreated = 0;
    int m_bDragging = 0;
    int m_bButtonDown = 0;
    int m_nDropRow = -1;
    int m_nShape = 0;
    int m_nColumns = 1;
    int m_nRows = 5;
    CSize m_lastSize{200, 500};
    const UINT m_toolbarId, m_listId, m_pageId, m_splitterId;

private:
    static bool create_or_show(CRenderDockBar*& slot, CRenderDockBar* other, const wchar_t* caption, UINT id,
                               CRenderDockBar* (*make)());
};

/// Posts `text` (ANSI) to the host's command line (VskExport::PostCommand); while the current
/// drawing's kernel flag byte is set, it is preceded by one escape.
void PostBarCommand(const char* text);
/// With 1: adds the document reactor to the host's document manager and registers the
/// window-message filter (once); with 0: removes both and deletes the reactor.
void EnableDropFilter(int flag);
/// Destroys both bars' windows and objects (unload).
void DestroyRenderBars();
/// The layer bar forgets its pairs and picked block and posts "(C:RESETMAT)\n"; the block bar
/// posts "(C:ResetGroupName)\n"; each when it exists.
void RefreshRenderBars();
/// The window-message filter: 0x501 applies the layer bar's filter text (consumed), 0x502
/// refreshes the bars (not consumed).
BOOL RenderBarMessageFilter(MSG* msg);
/// Completes a drag onto a bar's list (LISP C:DragAttachMat).
void DragAttachMat();

/// Keeps the bars in step with the drawing: enabled only while one is open, refreshed when one
/// is activated.
class RenderBarDocReactor : public AcApDocManagerReactor {
public:
    void documentCreated(AcApDocument* doc) override;
    void documentToBeDestroyed(AcApDocument* doc) override;
    void documentActivated(AcApDocument* doc) override;
};

namespace paintwork::render {
/// Window messages the plug-in's filter answers.
inline constexpr UINT kApplyLayerFilterMessage = 0x501, kRefreshBarsMessage = 0x502;

/// The module state: the bars (null when absent), the reactor and the filter's registration.
struct RenderBarState {
    CRenderLayerBar* layer = nullptr;
    CRenderBlockBar* block = nullptr;
    RenderBarDocReactor* reactor = nullptr;
    bool filter_registered = false;
};
RenderBarState& render_bars();

/// The bars' resources (toolbar bitmaps, menu, tool tips) in the plug-in's module.
void add_render_bar_resources();
/// Sends the user to the drawing: the drawing view takes the focus and the cursor its centre.
void focus_drawing();
/// Posts the call line of `function` with `texts` as LISP strings (PostBarCommand).
void post_call(const wchar_t* function, std::initializer_list<std::wstring_view> texts = {});
}  // namespace paintwork::render
