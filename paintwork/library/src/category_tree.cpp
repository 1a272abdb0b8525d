// The category tree: filling it from the libraries' category paths, resolving a node's library and
// category, renaming by label, category drags, material drops, the node menus and deletion.
#include "paintwork/library/category_tree.h"

#include "paintwork/library/dialog_utilities.h"
#include "paintwork/library/material_library.h"
#include "platform/mfc/ui/resources.h"

namespace {

constexpr const wchar_t* kRootText = L"砚衡材质库";
constexpr const wchar_t* kNoBackslash = L"节点名称中不可包括字符'\\'!";
constexpr const wchar_t* kNoMoveIntoChild = L"对不起，不能将父类别移动至其子类别下！";
constexpr const wchar_t* kDeleteQuestion = L"注意：该类型所属的所有的图块都将删除！\n\n您是否真的删除此类型？";

// Narrow form of a control text; every label comparison below uses it against the char paths and
// category texts.
std::string ansi(const CString& text) { return TACString(static_cast<LPCTSTR>(text)).str(); }

/// The popups of the tree's menu, by position.
enum Popup { kMaintenance = 0, kRootPopup = 1, kLibraryPopup = 2, kCategoryPopup = 3 };

}  // namespace

namespace paintwork {

// Does nothing when the module already holds string 32788; otherwise it adds the tree's menu and
// its node bitmap.
void add_category_tree_resources(ui::ResourceModule& module) {
    if (module.string(32788)) return;
    using Item = ui::MenuItemTemplate;
    // "合并材质库" has no command behind it: it is shown, greyed.
    std::vector<Item> root{Item{32788, L"加入材质库", {}, 0}, Item{32787, L"新建材质库", {}, 0},
                           Item{32814, L"合并材质库", {}, MF_GRAYED}};
    // The library and category popups share the new category, new material and import commands;
    // only the category popup has delete and rename.
    std::vector<Item> library{Item{32784, L"新建类别", {}, 0}, Item{32813, L"移出材质库", {}, 0},
                              Item{32776, L"新建材质", {}, 0}, Item{32779, L"导入MLI", {}, 0}};
    std::vector<Item> category{Item{32784, L"新建类别", {}, 0}, Item{32782, L"删除类别", {}, 0},
                               Item{32775, L"重命名", {}, 0},   Item{32776, L"新建材质", {}, 0},
                               Item{32779, L"导入MLI", {}, 0}};
    // The popups are added in the order of the Popup enum, so OnRightClick's index picks them by
    // position; the first two carry the same root items.
    module.add_menu(CCategoryTree::kMenu, {Item{0, L"图库维护", root, MF_POPUP}, Item{0, L"图库组", root, MF_POPUP},
                                           Item{0, L"图库", library, MF_POPUP}, Item{0, L"图库类别", category, MF_POPUP}});
    // Four 14-pixel node images: library, category, open category, root.
    module.add_bitmap(6040, ui::BitmapTemplate{56, 14});
}

}  // namespace paintwork

BEGIN_MESSAGE_MAP(CCategoryTree, CTreeCtrl)
    ON_NOTIFY_REFLECT(TVN_BEGINLABELEDIT, &CCategoryTree::OnBeginLabelEdit)
    ON_NOTIFY_REFLECT(TVN_ENDLABELEDIT, &CCategoryTree::OnEndLabelEdit)
    ON_NOTIFY_REFLECT(NM_RCLICK, &CCategoryTree::OnRightClick)
    ON_NOTIFY_REFLECT(TVN_BEGINDRAG, &CCategoryTree::OnBeginDrag)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CCategoryTree::CCategoryTree() = default;

// Frees a drag image that EndCategoryDrag did not already free; the pointer may be null.
CCategoryTree::~CCategoryTree() { delete m_pDragImage; }

// A linear scan of direct children only: the first child whose narrow label equals `text` wins,
// and a null `text` matches an empty label.
HTREEITEM CCategoryTree::FindChildItem(HTREEITEM parent, const char* text) const {
    for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child))
        if (ansi(GetItemText(child)) == (text ? text : "")) return child;
    return nullptr;
}

// Walks the levels from `top`, reusing a child with the level's label or inserting a category
// node, and returns the deepest node. For levels A, B with A present, A is reused and B inserted.
// A path with no levels gives null.
HTREEITEM CCategoryTree::InsertPath(HTREEITEM top, const char* path) {
    TDPtrList<char> levels(1);
    SplitCategoryPath(path, levels);
    HTREEITEM node = top;
    levels.ForEachItem([&](const char* level) {
        HTREEITEM child = FindChildItem(node, level);
        if (!child) child = InsertItem(TACString(level).Wide().c_str(), kCategoryImage, kCategorySelectedImage, node);
        node = child;
    });
    return levels.Length() > 0 ? node : nullptr;
}

// The same walk as InsertPath without inserting: null as soon as a level is missing, and null for
// a path with no levels.
HTREEITEM CCategoryTree::FindPath(HTREEITEM top, const char* path) const {
    TDPtrList<char> levels(1);
    SplitCategoryPath(path, levels);
    HTREEITEM node = levels.Length() > 0 ? top : nullptr;
    levels.ForEachItem([&](const char* level) { node = node ? FindChildItem(node, level) : nullptr; });
    return node;
}

// Rebuilds the whole tree. When nothing matches the remembered library and category, no node is
// selected and only the root is expanded.
void CCategoryTree::Fill() {
    DeleteAllItems();
    HTREEITEM root = InsertItem(kRootText, kRootImage, kRootImage);
    HTREEITEM chosen = nullptr;
    if (!m_bMerged) {
        for (int i = 0; i < m_libraries.Length(); ++i) {
            char* path = m_libraries[i];
            HTREEITEM library = InsertItem(TACString(GetFileBaseName(path).c_str()).Wide().c_str(), kLibraryImage, kLibraryImage, root);
            // The node keeps the path pointer owned by m_libraries, not a copy;
            // GetItemLibraryAndCategory reads it back as the node's library.
            SetItemData(library, reinterpret_cast<DWORD_PTR>(path));
            TACStringList categories;
            CollectCategories(path, categories);
            categories.ForEachItem([&](const char* category) { InsertPath(library, category); });
            // Only the first library whose path equals m_strCurLibrary is used; an empty current
            // category selects the library node itself.
            if (!chosen && m_strCurLibrary == path) chosen = m_strCurCategory.IsEmpty() ? library : FindPath(library, m_strCurCategory);
        }
    } else {
        std::vector<std::string> libraries;
        m_libraries.ForEachItem([&](const char* path) { libraries.emplace_back(path); });
        TACStringList categories;
        CollectCategoriesOfLibraries(libraries, categories);
        categories.ForEachItem([&](const char* category) { InsertPath(root, category); });
        // In the merged view categories hang straight under the root, and an empty current
        // category finds nothing.
        chosen = FindPath(root, m_strCurCategory);
    }
    if (chosen) {
        SelectItem(chosen);
        Expand(chosen, TVE_EXPAND);
    } else {
        Expand(root, TVE_EXPAND);
    }
}

bool CCategoryTree::IsLibraryItem(HTREEITEM item) const {
    // A node whose parent is the root; the merged view has no library nodes.
    return !m_bMerged && item && GetParentItem(item) && !GetParentItem(GetParentItem(item));
}

// Joins the labels from `item` up to the root, leaving the root out, with backslashes; the root
// itself gives an empty text.
void CCategoryTree::GetItemCategoryPath(HTREEITEM item, TACString& category) const {
    category.Empty();
    std::vector<std::string> labels;
    for (HTREEITEM node = item; node && GetParentItem(node); node = GetParentItem(node)) labels.insert(labels.begin(), ansi(GetItemText(node)));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i) category += "\\";
        category += labels[i].c_str();
    }
}

void CCategoryTree::GetItemLibraryAndCategory(HTREEITEM item, TACString& library, TACString& category) const {
    library.Empty();
    category.Empty();
    if (!item) return;
    if (m_bMerged) {
        // No library node lies above a node of the merged view: the category alone.
        GetItemCategoryPath(item, category);
        return;
    }
    // Climbs until `node` is a child of the root (a library node), collecting labels below it. For
    // root > Lib > A > B and item B, the library is Lib's path and the category is "A\B"; a
    // library node gives its path and an empty category.
    HTREEITEM node = item;
    std::vector<std::string> labels;
    while (node && GetParentItem(node) && GetParentItem(GetParentItem(node))) {
        labels.insert(labels.begin(), ansi(GetItemText(node)));
        node = GetParentItem(node);
    }
    if (!node || !GetParentItem(node)) return;  // the root
    if (const char* path = reinterpret_cast<const char*>(GetItemData(node))) library = path;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i) category += "\\";
        category += labels[i].c_str();
    }
}

// ---- Label editing

void CCategoryTree::OnBeginLabelEdit(NMHDR*, LRESULT* result) {
    // The merged view shows no library to write a new name into.
    *result = m_bMerged ? TRUE : FALSE;
    // Cleared again on every exit of OnEndLabelEdit except those that reopen the edit.
    if (!m_bMerged) m_bEditing = 1;
}

void CCategoryTree::OnEndLabelEdit(NMHDR* header, LRESULT* result) {
    *result = FALSE;  // the node's text is set here, never taken by the control
    auto* info = reinterpret_cast<NMTVDISPINFO*>(header);
    // The typed text is read from the edit control, not from pszText; a null pszText marks a
    // cancelled edit.
    HTREEITEM item = info->item.hItem ? info->item.hItem : GetSelectedItem();
    CEdit* edit = GetEditControl();
    if (!info->item.pszText || !edit || !item) {  // cancelled
        m_bEditing = 0;
        return;
    }
    CString typed;
    edit->GetWindowText(typed);
    const std::string text = ansi(typed);
    // EditLabel reopens the edit and m_bEditing stays set.
    if (text.empty()) {  // an empty name: the edit goes on
        EditLabel(item);
        return;
    }
    TACString library, category;
    GetItemLibraryAndCategory(item, library, category);
    // Nothing is renamed for root or library nodes (empty category), or when the text equals the
    // whole category path or the present label.
    if (category.IsEmpty() || category == text.c_str() || ansi(GetItemText(item)) == text) {
        m_bEditing = 0;
        return;
    }
    if (text.find('\\') != std::string::npos) {
        // Refused with its message; the edit stays open for another name.
        MessageBox(kNoBackslash, nullptr, MB_OK);
        EditLabel(item);
        return;
    }
    // The label changes only when RenameCategory reports success.
    if (RenameCategory(library, category, text.c_str())) SetItemText(item, TACString(text).Wide().c_str());
    m_bEditing = 0;
}

// ---- Menu

void CCategoryTree::OnRightClick(NMHDR*, LRESULT* result) {
    *result = TRUE;  // the tree's own menu, or none: never the dialog's as well
    // The selection is checked before the hit test, so a tree with no selected node shows no menu
    // even over a node.
    if (m_bMerged || !GetSelectedItem()) return;
    CPoint screen;
    ::GetCursorPos(&screen);
    CPoint client = screen;
    ScreenToClient(&client);
    // Selects the node under the cursor so the menu's commands act on it.
    if (HTREEITEM hit = HitTest(client)) SelectItem(hit);
    HTREEITEM item = GetSelectedItem();
    if (!item) return;
    // Root, library node or deeper category node picks the popup.
    const int popup = !GetParentItem(item) ? kRootPopup : IsLibraryItem(item) ? kLibraryPopup : kCategoryPopup;
    if (CWnd* owner = GetParent()) TrackPluginMenu(*owner, kMenu, popup, screen.x, screen.y);
}

// ---- Category drags

void CCategoryTree::OnBeginDrag(NMHDR* header, LRESULT* result) {
    *result = 0;
    auto* nm = reinterpret_cast<NMTREEVIEW*>(header);
    HTREEITEM item = nm->itemNew.hItem;
    // Drags are refused in the merged view and for the root; library nodes may be dragged.
    if (m_bMerged || !item || !GetParentItem(item)) return;
    SelectItem(item);
    m_hDragSource = item;
    m_hDropTarget = nullptr;
    // Frees any image left from an earlier drag before making the new one.
    delete m_pDragImage;
    m_pDragImage = CreateDragImage(item);
    if (m_pDragImage) {
        m_pDragImage->BeginDrag(0, CPoint(0, 0));
        CImageList::DragEnter(this, CPoint(nm->ptDrag));
    }
    // Capture brings mouse moves and the button-up to the tree while the pointer is outside it.
    SetCapture();
    m_bDragging = 1;
}

void CCategoryTree::OnMouseMove(UINT flags, CPoint point) {
    if (m_bDragging && (flags & MK_LBUTTON)) {
        ::SetCursor(::LoadCursor(nullptr, kDragCursor));
        if (m_pDragImage) CImageList::DragMove(point);
        // The last node hit stays the drop target while the pointer crosses empty space.
        if (HTREEITEM hit = HitTest(point)) {
            SelectDropTarget(hit);
            m_hDropTarget = hit;
        }
        return;
    }
    CTreeCtrl::OnMouseMove(flags, point);
}

void CCategoryTree::EndCategoryDrag() {
    if (m_pDragImage) {
        CImageList::DragLeave(this);
        CImageList::EndDrag();
        delete m_pDragImage;
        m_pDragImage = nullptr;
    }
    ::ReleaseCapture();
    SelectDropTarget(nullptr);
    m_bDragging = 0;
}

// Drops are ignored on the source, its own parent or the root; a target below the source is
// refused with a message.
void CCategoryTree::OnLButtonUp(UINT flags, CPoint point) {
    if (!m_bDragging) {
        CTreeCtrl::OnLButtonUp(flags, point);
        return;
    }
    EndCategoryDrag();
    HTREEITEM source = m_hDragSource, target = m_hDropTarget;
    m_hDragSource = nullptr;
    if (target && source && target != source && target != GetParentItem(source) && GetParentItem(target)) {
        bool below_source = false;
        // Climbs from the target's parent to the root; true when the source is one of its
        // ancestors.
        for (HTREEITEM p = GetParentItem(target); p; p = GetParentItem(p)) below_source = below_source || p == source;
        if (below_source) {
            MessageBox(kNoMoveIntoChild, nullptr, MB_OK);
        } else {
            TACString target_library, target_category, source_library, source_category;
            GetItemLibraryAndCategory(target, target_library, target_category);
            GetItemLibraryAndCategory(source, source_library, source_category);
            const std::string label = ansi(GetItemText(source));
            if (source_library == target_library) {
                // Same library: the category moves, and the remembered category becomes its new
                // path, e.g. label B under "X\Y" gives "X\Y\B", and under a library node just "B".
                if (MoveCategory(source_library, source_category, target_category))
                    m_strCurCategory = target_category.IsEmpty() ? TACString(label) : target_category + "\\" + label.c_str();
            } else {
                CopyCategoryToLibrary(source_library, target_library, source_category, target_category);
            }
            // The source library becomes current even after a copy; Fill then reselects from
            // m_strCurCategory within it.
            m_strCurLibrary = source_library;
            Fill();
            if (HTREEITEM selected = GetSelectedItem()) Expand(selected, TVE_EXPAND);
        }
    }
    // Repaints and forgets the target whether or not anything moved.
    Invalidate();
    m_hDropTarget = nullptr;
}

// ---- Materials dropped from the swatch page

int CCategoryTree::DropMaterials(const std::vector<int>& rows) {
    // The target is m_hDropTarget and the source is the selected node; 0 when there is no target,
    // it is the selected node or the root, or there are no rows.
    HTREEITEM target = m_hDropTarget, selected = GetSelectedItem();
    if (!target || target == selected || !GetParentItem(target) || rows.empty()) return 0;
    TACString target_library, target_category, source_library, source_category;
    GetItemLibraryAndCategory(target, target_library, target_category);
    GetItemLibraryAndCategory(selected, source_library, source_category);
    // Both sides need a library, so the merged view never takes a drop.
    if (source_library.IsEmpty() || target_library.IsEmpty()) return 0;
    if (source_library == target_library) {
        const int done = MoveMaterialsToCategory(source_library, rows, target_category);
        // Set to 1 whatever count MoveMaterialsToCategory returns.
        m_bMaterialsMoved = 1;
        return done;
    }
    int moved = 0;
    const int done = CopyMaterialsToLibrary(source_library, target_library, rows, target_category, &moved);
    // The flag comes from the copy's out-parameter, not from its return value.
    m_bMaterialsMoved = moved;
    return done;
}

// ---- Deletion

void CCategoryTree::DeleteCurrentCategory() {
    HTREEITEM item = GetSelectedItem();
    if (!item || !GetParentItem(item)) return;
    TACString library, category;
    GetItemLibraryAndCategory(item, library, category);
    // Root and library nodes have an empty category and are never deleted here.
    if (category.IsEmpty()) return;
    if (MessageBox(kDeleteQuestion, L"警告", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // The node and its subtree leave the tree, and the parent is selected, only after
    // DeleteCategory succeeds.
    if (!DeleteCategory(library, category)) return;
    HTREEITEM parent = GetParentItem(item);
    DeleteItem(item);
    SelectItem(parent);
}
