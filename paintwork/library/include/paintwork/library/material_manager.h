#pragma once
// The material manager (template 1001, "砚衡材质库管理系统"): the library list and its categories in
// the category tree, the selected category's materials as swatches and as a name list, and every
// command on libraries, categories and materials. Manager mode keeps libraries; pick mode lets an
// opener choose one material. The library list, the selected node and the page layout are kept in
// the registry key "MatLib" between runs.
#include "nexcore/material.h"
#include "paintwork/library/category_tree.h"
#include "paintwork/library/flat_toolbar.h"
#include "paintwork/library/material_library.h"
#include "paintwork/library/splitters.h"
#include "paintwork/render/material_swatch.h"
#include "platform/mfc/ui/host_dialogs.h"

#include <string>
#include <vector>

namespace ui { class ResourceModule; }

class CMaterialManDlg : public CAcUiDialog {
public:
    enum : UINT {
        IDD = 1001,
        kTree = 1002,
        kHorzLine = 1003,
        kVertLine = 1004,
        kList = 6006,
        kSwatches = 1016,
        kScrollBar = 1017,
        kStatus = 211,
        kToolbar = 1012,
        kContextMenu = 133,
        kMaterialCursor = 6011,
        // Commands.
        kNewLibrary = 32787,
        kAddLibrary = 32788,
        kRemoveLibrary = 32813,
        kNewCategory = 32784,
        kDeleteCategory = 32782,
        kDeleteCategoryButton = 32802,
        kRenameCategory = 32775,
        kPerLibraryView = 32780,
        kMergedView = 32781,
        kImportHostLibrary = 32779,
        kNewMaterial = 32776,
        kEditMaterial = 32773,
        kDeleteMaterials = 32789,
        kLayoutButton = 32799,
        kFirstLayout = 33815,
        kLastLayout = 33822,
        kPrevPage = 32804,
        kNextPage = 32803,
        kSort = 32806,
        kSphere = 32790,
        kCube = 32786,
    };

    /// Manager mode, no preset library, category or material, 2 x 2 swatches, sphere.
    explicit CMaterialManDlg(CWnd* parent = nullptr);
    ~CMaterialManDlg() override;

    /// Adds the manager's resources, then runs it.
    INT_PTR DoModal() override;

    // Set by the opener before DoModal.
    /// 1 manager mode, 0 pick mode.
    int m_nMode = 1;
    /// 0 sphere, 1 cube.
    int m_nShape = 0;
    /// Pick mode: the library and material to start on (the material is selected once).
    TACString m_strLibrary;
    TACString m_strCategory;
    TACString m_strMaterialName;
    /// Pick mode: the chosen material after IDOK.
    CMaterialData m_PickedMaterial;

    /// Pick mode: opened on `library`, with the material `name` selected when found.
    void SetPickMode(const char* library, const char* name);
    /// The material chosen in pick mode (valid after IDOK).
    const CMaterialData& GetPickedMaterial() const { return m_PickedMaterial; }

    CMaterialSwatchWnd& swatches() { return m_swatches; }
    CCategoryTree& tree() { return m_tree; }
    int GetRows() const { return m_nRows; }
    int GetColumns() const { return m_nColumns; }

    // Internal operations (public for the tests that drive them).
    void RefreshMaterials(int keep);
    void UpdateStatusLine();
    void LoadRegistryState();
    void SaveRegistryState();
    void FillMaterialList();
    void UpdateScrollBar();
    void EditMaterial(int index);
    void NewMaterial();
    /// Busy: the list is being set by the program or a label edited, a tree label is being
    /// edited, or the tree shows the merged view.
    bool IsBusy() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnListDblClk(NMHDR* header, LRESULT* result);
    afx_msg void OnListClick(NMHDR* header, LRESULT* result);
    afx_msg void OnListItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnListBeginLabelEdit(NMHDR* header, LRESULT* result);
    afx_msg void OnListEndLabelEdit(NMHDR* header, LRESULT* result);
    afx_msg void OnLayoutDropDown(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CListCtrl* List();
    /// Loads the materials of the selected node into the page (its list is replaced).
    void LoadSelectedNode();
    /// Puts the loaded materials on the page, keeping nothing selected.
    void ShowLoadedMaterials();
    /// Shows page `page` of the swatches again, rendering it when it is already on show.
    void ShowPage(int page);
    void SetStatus(const wchar_t* text);
    void OpenLibrary(bool create);
    void NewCategory();
    void RemoveLibrary();
    void SetView(int merged);
    void DeleteMaterials();
    void ImportHostLibrary();
    void SetLayout(int rows, int columns);
    void GotoPage(int page);
    void ToggleSort();
    void SetShape(int shape);
    void TrackLayoutMenu(CPoint screen);
    void LayoutControls(int dx, int dy);
    std::vector<int> SelectedRows() const;
    void EndMaterialDrag();

    CCategoryTree m_tree;
    CMaterialSwatchWnd m_swatches;
    CFlatToolBar m_toolbar;
    CHorzSplitter m_horzSplitter;
    CVertSplitter m_vertSplitter;
    CImageList m_treeImages;
    TMaterialList m_materials;
    int m_nRows = 2;
    int m_nColumns = 2;
    int m_nGuard = 0;
    CPoint m_ptPress{-1, -1};
    int m_bDragPending = 0;
    int m_bDragging = 0;
    std::string m_strLastLibrary;
    CSize m_szCreate{0, 0};
    CSize m_szLast{0, 0};
    bool m_bReady = false;
};

namespace paintwork {
/// Adds the manager's dialog, menus, strings and bitmaps to `module` unless it holds them.
void add_material_manager_resources(ui::ResourceModule& module);
/// The command TMatMan: the manager in manager mode.
void TMatMan();
/// The command TMatAtt: names a layer, picks one material in the manager and attaches it to every
/// object of that layer.
void TMatAtt();
}  // namespace paintwork
