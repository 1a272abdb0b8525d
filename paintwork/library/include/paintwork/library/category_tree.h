#pragma once
// The category tree of the material manager: the material libraries of the manager's list and,
// in each, the category paths of its rows. Labels rename categories, dragged nodes move or copy
// whole categories, materials dragged from the manager's swatch page are dropped on nodes, and the
// right button opens the library and category commands. In the merged view the categories of all
// libraries form one hierarchy; its menu and drags are off.
#include "nexcore/acstring.h"
#include "platform/mfc/ui/controls.h"

#include <vector>

class CCategoryTree : public CTreeCtrl {
public:
    enum : UINT {
        kMenu = 1011,
        kDragCursor = 6010,
        kRootImage = 3,
        kLibraryImage = 0,
        kCategoryImage = 1,
        kCategorySelectedImage = 2,
    };

    CCategoryTree();
    ~CCategoryTree() override;

    /// Rebuilds every node and selects the one of the current library and category (which starts
    /// the manager's update), expanding it, or the root when there is none.
    void Fill();
    /// Per-library view: the root gives two empty texts, a library node its path and the empty
    /// category, a category node its library's path and the labels below the library node joined
    /// with '\'. In the merged view the library is empty and the category is the node's path.
    void GetItemLibraryAndCategory(HTREEITEM item, TACString& library, TACString& category) const;
    /// The labels from the root's child down to `item` joined with '\'; empty for the root.
    void GetItemCategoryPath(HTREEITEM item, TACString& category) const;
    /// The first child of `parent` labelled `text` (case counts), or nullptr.
    HTREEITEM FindChildItem(HTREEITEM parent, const char* text) const;
    /// Asks, then deletes the selected node's category with all it holds; its parent is selected.
    void DeleteCurrentCategory();
    /// Drops materials of the selected node's library (their row indices) on the drop target:
    /// copied into another library (moved with SHIFT held), moved within the same one. 1 when
    /// something was written.
    int DropMaterials(const std::vector<int>& rows);
    /// True for a library node of the per-library view.
    bool IsLibraryItem(HTREEITEM item) const;

    /// The library files in the order they were added.
    TACStringList m_libraries;
    /// The node that the next Fill selects.
    TACString m_strCurLibrary;
    TACString m_strCurCategory;
    int m_bMerged = 0;
    int m_bEditing = 0;
    int m_bDragging = 0;
    HTREEITEM m_hDragSource = nullptr;
    HTREEITEM m_hDropTarget = nullptr;
    /// Set by DropMaterials when the dropped materials left their category.
    int m_bMaterialsMoved = 0;

protected:
    afx_msg void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
    afx_msg void OnEndLabelEdit(NMHDR* header, LRESULT* result);
    afx_msg void OnRightClick(NMHDR* header, LRESULT* result);
    afx_msg void OnBeginDrag(NMHDR* header, LRESULT* result);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    /// Inserts the levels of `path` under `top`, reusing children of the same label; the deepest.
    HTREEITEM InsertPath(HTREEITEM top, const char* path);
    /// The node of `path`'s levels below `top`; nullptr for a path without levels or not shown.
    HTREEITEM FindPath(HTREEITEM top, const char* path) const;
    void EndCategoryDrag();

    CImageList* m_pDragImage = nullptr;
};

namespace ui { class ResourceModule; }

namespace paintwork {
/// Adds the tree's menu and images to `module` unless it holds them.
void add_category_tree_resources(ui::ResourceModule& module);
}  // namespace paintwork
