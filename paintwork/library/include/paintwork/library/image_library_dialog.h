#pragma once
// The image library: a modal browser over the host's texture folders. A folder tree with a file
// list under it on the left, the folder's images as pages of thumbnails on the right, a status
// line below; it returns the chosen image file. The folder, its file lists and the sort mode are
// kept while the plug-in is loaded, so a second opening starts where the first one ended.
#include "paintwork/library/flat_toolbar.h"
#include "paintwork/library/splitters.h"
#include "paintwork/library/thumbnail_grid.h"
#include "platform/mfc/ui/dialog.h"

#include <string>
#include <vector>

namespace ui { class ResourceModule; }

/// The folder tree over the texture folders: one root item per folder ("位置%d: 位于%s"), sub-items
/// named after their folders and read when an item is expanded.
class CFolderTree : public CTreeCtrl {
public:
    CFolderTree() = default;
    ~CFolderTree() override;

    /// Empties the tree and adds one root per texture folder, with an expand button when the folder
    /// has sub-folders.
    void FillRoots();
    /// Whether `folder` holds a sub-folder; false for a folder that cannot be read.
    static bool HasSubfolders(const char* folder);
    /// Adds one child per sub-folder of `folder` under `item`, sorted without regard to case.
    void AddSubfolders(HTREEITEM item, const char* folder);
    /// The folder of `item`: the root's folder joined with the labels below it, without trailing
    /// separators.
    std::string GetItemPath(HTREEITEM item) const;
    /// Whether `path` names an existing folder (asked of the file system).
    static bool FolderExists(const char* path);
    /// Finds the root whose label begins the label that `path` would get; 1 and the root label
    /// kept, else 0.
    int FindRootLabel(const char* path);
    /// Walks the tree to `path` (an existing folder below a root), reading each folder on the way
    /// again, and selects it: 1, or 0 when a part of the path is not found.
    int SelectPath(const char* path);

    const std::vector<std::string>& folders() const { return m_folders; }

protected:
    afx_msg void OnItemExpanded(NMHDR* header, LRESULT* result);
    afx_msg void OnSetFocus(CWnd* old_wnd);
    DECLARE_MESSAGE_MAP()

private:
    /// Reads the sub-folders of `item` again and shows them.
    void Refill(HTREEITEM item);
    void AddPlaceholder(HTREEITEM item);

    CImageList m_images;
    std::vector<std::string> m_folders;
    std::vector<std::string> m_rootLabels;
    std::string m_matchedRoot;
};

class CImageManDlg : public CDialog {
public:
    enum : UINT {
        IDD = 1002,
        kTree = 1002,
        kHorzLine = 202,
        kVertLine = 203,
        kThumbnails = 1016,
        kScrollBar = 1017,
        kStatus = 211,
        kFileList = 6006,
        kToolbar = 1014,
        kLayoutMenu = 1012,
        kImagesBitmap = 211,
        kLayoutButton = 32772,
        kPrevPage = 32778,
        kNextPage = 32785,
        kSortButton = 32783,
        kFirstLayout = 33815,
        kLastLayout = 33822,
    };

    explicit CImageManDlg(CWnd* parent = nullptr);
    ~CImageManDlg() override;

    /// The image to start on (full name); empty for none.
    void SetInitialImage(const char* file) { m_strInitial = file ? file : ""; }
    /// IDOK with the chosen image (the current thumbnail, empty when the folder shows none), or
    /// IDCANCEL.
    INT_PTR DoModal() override;
    /// The chosen image's full name.
    std::string GetSelectedImage() const { return m_strSelected; }

    CThumbnailGrid& grid() { return m_grid; }
    CFolderTree& tree() { return m_tree; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnFolderChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnPrevPage();
    afx_msg void OnNextPage();
    afx_msg void OnSort();
    afx_msg void OnLayoutButton();
    afx_msg void OnLayoutDropDown(NMHDR* header, LRESULT* result);
    afx_msg void OnLayout(UINT id);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnListClick(NMHDR* header, LRESULT* result);
    afx_msg void OnListItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnListKeyDown(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnThumbChanged(WPARAM index, LPARAM);
    afx_msg LRESULT OnThumbDblClk(WPARAM index, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void LayoutImageManDlg(int dx, int dy);
    void FirstFolderSelection();
    void RescanCurrentFolder();
    void AfterFolderSelection();
    void FillFileList();
    void UpdateScrollBar();
    void UpdateStatusText();
    /// Shows the layout menu's choices with the top-left corner at the screen point.
    void TrackLayoutMenu(CPoint screen);
    /// After the grid moved: scroll position, status text and list selection follow.
    void FollowGrid();

    CFolderTree m_tree;
    CThumbnailGrid m_grid;
    CFlatToolBar m_toolbar;
    CVertSplitter m_vertSplitter;
    CHorzSplitter m_horzSplitter;
    CImageList m_images;
    std::string m_strSelected;
    std::string m_strInitial;
    CSize m_szRef{500, 300};
    CSize m_szLast{0, 0};
    bool m_bReady = false;
    bool m_bFirstSelection = false;
    bool m_bRefillList = false;
    bool m_bKeySelection = false;
    bool m_bWalking = false;   // the first selection walks the tree itself
};

namespace paintwork {
/// The image library's module state: the current folder and its names in type and in name order.
struct ImageLibraryState {
    std::string folder;
    std::vector<std::string> by_type;
    std::vector<std::string> by_name;
};
ImageLibraryState& image_library_state();

/// The image names of `folder`: in type order (bmp, gif, iff, jpg, ldf, lwf, pcx, png, psd, ras,
/// rsb, sgi, tga, tif; each group sorted without regard to case) and all of them in name order.
void ScanImageFolder(const char* folder, std::vector<std::string>& by_type, std::vector<std::string>& by_name);

/// Adds the image library's dialog, menu, strings and bitmaps to `module` unless it holds them.
void add_image_library_resources(ui::ResourceModule& module);

/// The command TImgMan: the image library to browse; the choice is dropped.
void TImgMan();
}  // namespace paintwork
