// The image library dialog and its folder tree: folder scans in type and name order, the first
// folder selection (a start image, else the folder of the last opening), paging by toolbar, scroll
// bar and file list, the layout menu, and the layout that follows the dialog's size.
#include "paintwork/library/image_library_dialog.h"

#include "nexcore/files.h"
#include "nexcore/resource_scope.h"
#include "paintwork/library/dialog_utilities.h"
#include "paintwork/library/material_application.h"
#include "paintwork/render/texture_folders.h"
#include "platform/mfc/ui/resources.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
using paintwork::sort_no_case;

/// The image types the library lists, in the order of its type order.
constexpr const char* kPatterns[] = {"*.bmp", "*.gif", "*.iff", "*.jpg", "*.ldf", "*.lwf", "*.pcx",
                                     "*.png", "*.psd", "*.ras", "*.rsb", "*.sgi", "*.tga", "*.tif"};

/// Text of the status line for a folder without images.
constexpr const wchar_t* kNoImages = L"当前位置没有图像";

/// Layout menu items: rows and columns of each choice, from the first id on.
struct LayoutChoice {
    // Rows come first, so {2, 1} is two rows of one column; OnLayout passes the pair to SetLayout
    // in that order.
    int rows, columns;
};
// Indexed by command id minus kFirstLayout, in the same order as the menu labels that
// add_image_library_resources builds; the last entry, {5, 4}, shows 20 thumbnails per page.
constexpr LayoutChoice kLayouts[] = {{1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}, {5, 4}};

/// The file-system path (UTF-8) of an ANSI path; "\\" separates as "/" does.
fs::path to_fs(const std::string& ansi) {
    // The ANSI bytes are decoded as GBK and re-encoded to UTF-8; when that decoding fails, the
    // bytes are used unchanged.
    std::string utf8;
    if (auto wide = platform::win::from_gbk(ansi)) utf8 = platform::win::narrow(*wide);
    else utf8 = ansi;
    // Backslashes become forward slashes, so "C:\tex\wood" turns into "C:/tex/wood" before the
    // path is built.
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return fs::path(utf8);
}

/// The ANSI form of a file-system name; nothing when GBK cannot hold it.
std::optional<std::string> to_ansi(const fs::path& p) {
    // The name is widened and then encoded to GBK; a name with a character GBK lacks gives
    // nullopt, and subfolders leaves that folder out.
    auto gbk = platform::win::to_gbk(platform::win::widen(p.string()));
    if (!gbk) return std::nullopt;
    return *gbk;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Strips every trailing separator but keeps a one-character string, so "/" stays "/" while
// "C:/tex//" becomes "C:/tex".
std::string without_trailing_separators(std::string s) {
    while (s.size() > 1 && is_separator(s.back())) s.pop_back();
    return s;
}

std::string with_separator(std::string s) {
    // Adds a slash only to a non-empty string that doesn't already end in either separator; an
    // empty string stays empty.
    if (!s.empty() && !is_separator(s.back())) s += '/';
    return s;
}

std::wstring wide(const std::string& ansi) { return TACString(ansi).Wide(); }
std::string ansi(const CString& text) { return TACString(static_cast<LPCTSTR>(text)).str(); }

// True only when compare_ansi, ignoring case, reports zero.
bool equal_no_case(const std::string& a, const std::string& b) {
    return nexcore::compare_ansi(a.c_str(), b.c_str(), /*no_case=*/true) == 0;
}

/// The label of a root item for the texture folder at 0-based `index`.
std::string root_label(int index, const std::string& folder) {
    // The label is a word, the number index + 1, then a colon and the at-word, then the folder;
    // GetItemPath and SelectPath later cut everything up to and including the at-word to get the
    // folder back.
    return TACString(L"位置").str() + std::to_string(index + 1) + TACString(L": 位于").str() + folder;
}

/// What stands before the root's folder in its label.
const std::string& at_word() {
    // Built once on first use; it must match the text inside root_label, or the folder can't be
    // found in a root's label.
    static const std::string word = TACString(L"位于").str();
    return word;
}

/// The sub-folders' full names of `folder`, sorted without regard to case.
std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // An unreadable folder sets ec and gives no entries; an error while advancing ends the scan
    // with what was collected so far.
    fs::directory_iterator it(to_fs(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // An entry whose type can't be read counts as not a directory and is skipped.
        if (!it->is_directory(kind)) continue;
        auto name = to_ansi(it->path().filename());
        // Each result is the folder, a separator and the entry's name, so callers get full paths.
        if (name) out.push_back(with_separator(folder) + *name);
    }
    sort_no_case(out);
    return out;
}

}  // namespace

namespace paintwork {

// A function-local static, so one state outlives each dialog: the folder and its two lists from
// one opening are used by FirstFolderSelection at the next.
ImageLibraryState& image_library_state() {
    static ImageLibraryState state;
    return state;
}

// Appends to both vectors without clearing them: by_type holds each pattern's matches sorted
// within the pattern, with the patterns in kPatterns order, and by_name holds the same entries
// sorted as a whole.
void ScanImageFolder(const char* folder, std::vector<std::string>& by_type, std::vector<std::string>& by_name) {
    // A null folder scans with an empty base, so the patterns are looked up on their own.
    const std::string base = with_separator(folder ? folder : "");
    for (const char* pattern : kPatterns) {
        TDPtrList<char> found;
        VskExport::FindFiles((base + pattern).c_str(), found, 0, 0);
        std::vector<std::string> group;
        found.ForEachItem([&](const char* name) { group.emplace_back(name); });
        sort_no_case(group);
        by_type.insert(by_type.end(), group.begin(), group.end());
    }
    // by_name is sorted from a copy of all of by_type, including anything it held before the call.
    std::vector<std::string> sorted = by_type;
    sort_no_case(sorted);
    by_name.insert(by_name.end(), sorted.begin(), sorted.end());
}

void add_image_library_resources(ui::ResourceModule& module) {
    using ui::ControlKind;
    // The templates are registered once: if the dialog id is already in the module, nothing is
    // added again.
    if (module.dialog(CImageManDlg::IDD)) return;
    ui::DialogTemplate t;
    t.id = CImageManDlg::IDD;
    t.caption = L"砚衡图像库";
    t.add_control(CImageManDlg::kTree, ControlKind::TreeCtrl, L"",
                  TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    t.add_control(CImageManDlg::kHorzLine, ControlKind::Static, L"");
    t.add_control(CImageManDlg::kFileList, ControlKind::ListCtrl, L"", LVS_SMALLICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    t.add_control(CImageManDlg::kVertLine, ControlKind::Static, L"");
    t.add_control(CImageManDlg::kThumbnails, ControlKind::Static, L"");
    t.add_control(CImageManDlg::kScrollBar, ControlKind::ScrollBar, L"", SBS_VERT);
    t.add_control(CImageManDlg::kStatus, ControlKind::Static, L"");
    module.add_dialog(std::move(t));

    std::vector<ui::MenuItemTemplate> layouts;
    static const wchar_t* const kItems[] = {L"1x1", L"2x1", L"2x2", L"3x2", L"3x3", L"4x3", L"4x4", L"5x4"};
    // kItems, kLayouts and the ids from kFirstLayout line up by index; each item also gets a
    // string resource under its own id, built from that layout's rows and columns.
    for (UINT i = 0; i < std::size(kItems); ++i) {
        layouts.push_back(ui::MenuItemTemplate{CImageManDlg::kFirstLayout + i, kItems[i], {}, 0});
        const LayoutChoice& l = kLayouts[i];
        module.add_string(CImageManDlg::kFirstLayout + i,
                          std::to_wstring(l.rows) + L"行 x " + std::to_wstring(l.columns) + L"列");
    }
    // A single popup whose sub-items are the layouts; TrackLayoutMenu opens it through kLayoutMenu
    // at position 0.
    module.add_menu(CImageManDlg::kLayoutMenu, {ui::MenuItemTemplate{0, L"布局", std::move(layouts), MF_POPUP}});
    module.add_string(CImageManDlg::kLayoutButton, L"布局");
    module.add_string(CImageManDlg::kPrevPage, L"上一页");
    module.add_string(CImageManDlg::kNextPage, L"下一页");
    module.add_string(CImageManDlg::kSortButton, L"排序");
    module.add_string(IDOK, L"确定");
    // Five 16-pixel toolbar images; three 14-pixel images for the tree and the file list.
    module.add_bitmap(CImageManDlg::kToolbar, ui::BitmapTemplate{80, 16});
    // 42 by 14 holds three 14-pixel images: tree items use images 1 and 2, and list rows use image
    // 0.
    module.add_bitmap(CImageManDlg::kImagesBitmap, ui::BitmapTemplate{42, 14});
}

void TImgMan() {
    // The plug-in's resources stay in scope for the dialog's whole modal run.
    TResourceScope resources;
    CImageManDlg dialog;
    dialog.DoModal();  // browsing only: the choice is dropped
}

}  // namespace paintwork

using paintwork::image_library_state;
using paintwork::thumbnail_state;

// ---- CFolderTree

BEGIN_MESSAGE_MAP(CFolderTree, CTreeCtrl)
    ON_NOTIFY_REFLECT(TVN_ITEMEXPANDED, &CFolderTree::OnItemExpanded)
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CFolderTree::~CFolderTree() = default;

// An empty child with images 1 and 2 gives a folder its expand button before its sub-folders are
// read; OnItemExpanded replaces it with the real children.
void CFolderTree::AddPlaceholder(HTREEITEM item) { InsertItem(L"", 1, 2, item); }

// Stops at the first directory entry found; an unreadable folder counts as having none.
bool CFolderTree::HasSubfolders(const char* folder) {
    std::error_code ec;
    fs::directory_iterator it(to_fs(folder ? folder : ""), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind)) return true;
    }
    return false;
}

bool CFolderTree::FolderExists(const char* path) {
    // Null and empty paths give false without touching the file system; trailing separators are
    // stripped before the check.
    if (!path || !*path) return false;
    std::error_code ec;
    return fs::is_directory(to_fs(without_trailing_separators(path)), ec);
}

// Rebuilds the roots from the texture search paths; m_folders, m_rootLabels and the root items are
// filled in step, so index i of each refers to the i-th root.
void CFolderTree::FillRoots() {
    // Label editing is switched off; item texts are read back as paths by GetItemPath.
    if (GetStyle() & TVS_EDITLABELS) ModifyStyle(TVS_EDITLABELS, 0);
    DeleteAllItems();
    m_folders.clear();
    m_rootLabels.clear();
    TResourceScope resources;
    // The image list is created only on the first fill; later refills reuse it.
    if (m_images.GetImageCount() == 0) m_images.Create(CImageManDlg::kImagesBitmap, 14, 0, RGB(255, 255, 255));
    SetImageList(&m_images, TVSIL_NORMAL);
    TDPtrList<char> folders;
    GetTextureSearchPaths(folders);
    folders.ForEachItem([&](const char* f) { m_folders.emplace_back(f); });
    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        const std::string label = root_label(static_cast<int>(i), m_folders[i]);
        m_rootLabels.push_back(label);
        HTREEITEM item = InsertItem(wide(label).c_str(), 1, 2);
        // Only roots with a sub-folder get a placeholder, so the others show no expand button.
        if (HasSubfolders(m_folders[i].c_str())) AddPlaceholder(item);
    }
}

// Redraw is off and the wait cursor is shown while the folder is scanned; both are restored
// afterwards.
void CFolderTree::AddSubfolders(HTREEITEM item, const char* folder) {
    const std::vector<std::string> children = subfolders(folder ? folder : "");
    SetRedraw(FALSE);
    const HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    for (const std::string& child : children) {
        // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole string
        // becomes the label.
        const std::string name = child.substr(child.find_last_of("/\\") + 1);
        HTREEITEM added = InsertItem(wide(name).c_str(), 1, 2, item);
        if (HasSubfolders(child.c_str())) AddPlaceholder(added);
    }
    ::SetCursor(previous);
    SetRedraw(TRUE);
}

// Deletes every child, placeholder included, and reads the folder again, so the children match the
// disk at the time of the call.
void CFolderTree::Refill(HTREEITEM item) {
    while (HTREEITEM child = GetChildItem(item)) DeleteItem(child);
    AddSubfolders(item, GetItemPath(item).c_str());
}

void CFolderTree::OnItemExpanded(NMHDR* header, LRESULT* result) {
    *result = 0;
    auto* nm = reinterpret_cast<NMTREEVIEW*>(header);
    HTREEITEM item = nm->itemNew.hItem;
    if (!item) return;
    if (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) {
        Refill(item);
    } else {
        while (HTREEITEM child = GetChildItem(item)) DeleteItem(child);
        AddPlaceholder(item);
    }
}

void CFolderTree::OnSetFocus(CWnd* old_wnd) {
    CTreeCtrl::OnSetFocus(old_wnd);
    // As the system's tree does: the first focus selects the first item when none is selected.
    if (!GetSelectedItem())
        if (HTREEITEM root = GetRootItem()) SelectItem(root);
}

// Joins the labels from the root down to the item, then keeps only the text after the at-word. For
// example, a root whose label ends in the at-word and "D:/tex/", with a child "wood", gives
// "D:/tex/wood".
std::string CFolderTree::GetItemPath(HTREEITEM item) const {
    std::vector<std::string> labels;
    // Each parent's label is inserted at the front while climbing, so the root's label ends up
    // first.
    for (HTREEITEM p = item; p; p = GetParentItem(p)) labels.insert(labels.begin(), ansi(GetItemText(p)));
    if (labels.empty()) return {};
    std::string path;
    // with_separator adds a slash only when the part so far lacks one, so a root label that
    // already ends with a separator is not doubled.
    for (const std::string& label : labels) path = path.empty() ? label : with_separator(path) + label;
    const std::size_t at = path.find(at_word());
    if (at != std::string::npos) path = path.substr(at + at_word().size());
    return without_trailing_separators(path);
}

// For each index, builds the label this path would have as that root and tests, ignoring case,
// whether the stored label is its prefix. For example, stored "…D:/tex/" at index 0 and path
// "d:/TEX/wood" give "…d:/TEX/wood/", which matches. The first match is kept in m_matchedRoot, and
// the result is 1; otherwise it is 0.
int CFolderTree::FindRootLabel(const char* path) {
    // The folders of the roots end with a separator: so does the path compared with them.
    const std::string p = with_separator(path ? path : "");
    // Both vectors come from FillRoots; the loop stops at the shorter one.
    for (std::size_t i = 0; i < m_folders.size() && i < m_rootLabels.size(); ++i) {
        const std::string label = root_label(static_cast<int>(i), p);
        const std::string& root = m_rootLabels[i];
        if (label.size() >= root.size() && equal_no_case(label.substr(0, root.size()), root)) {
            m_matchedRoot = with_separator(root);
            return 1;
        }
    }
    return 0;
}

// Returns 1 only when the path exists, lies under a root, and every part below the root is found
// among the refreshed children; only then is the last item selected.
int CFolderTree::SelectPath(const char* path) {
    if (!FolderExists(path) || !FindRootLabel(path)) return 0;
    SetRedraw(FALSE);
    int found = 0;
    HTREEITEM item = nullptr;
    for (HTREEITEM root = GetRootItem(); root && !item; root = GetNextSiblingItem(root))
        if (equal_no_case(with_separator(ansi(GetItemText(root))), m_matchedRoot)) item = root;
    if (item) {
        // Collapsed and emptied first when open, so that its sub-folders are read again.
        if (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) Expand(item, TVE_COLLAPSE);
        Refill(item);
        Expand(item, TVE_EXPAND);
        // The rest of the path below the root's folder, part by part.
        const std::string folder = m_matchedRoot.substr(m_matchedRoot.find(at_word()) + at_word().size());
        // Only the root folder's length is cut off the path: "D:/tex/" (7 characters) and
        // "D:/tex/wood/oak" leave "wood/oak". FindRootLabel has already matched that prefix,
        // ignoring case.
        std::string rest = std::string(path).size() > folder.size() ? std::string(path).substr(folder.size()) : std::string();
        found = 1;
        std::size_t start = 0;
        while (found && start < rest.size()) {
            std::size_t end = rest.find_first_of("/\\", start);
            if (end == std::string::npos) end = rest.size();
            const std::string part = rest.substr(start, end - start);
            start = end + 1;
            // Empty parts, from doubled or trailing separators, are skipped.
            if (part.empty()) continue;
            HTREEITEM next = nullptr;
            for (HTREEITEM child = GetChildItem(item); child && !next; child = GetNextSiblingItem(child))
                if (equal_no_case(ansi(GetItemText(child)), part)) next = child;
            if (!next) {
                found = 0;
                break;
            }
            item = next;
            // Each matched child is refilled from disk and expanded, so the next part is looked up
            // among its current children.
            Refill(item);
            Expand(item, TVE_EXPAND);
        }
        if (found) SelectItem(item);
    }
    // Redraw comes back on whether or not the walk succeeded; a failed walk leaves the matched
    // items expanded.
    SetRedraw(TRUE);
    return found;
}

// ---- CImageManDlg

BEGIN_MESSAGE_MAP(CImageManDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_VSCROLL()
    ON_WM_RBUTTONDOWN()
    ON_NOTIFY(TVN_SELCHANGED, CImageManDlg::kTree, &CImageManDlg::OnFolderChanged)
    ON_COMMAND(CImageManDlg::kPrevPage, &CImageManDlg::OnPrevPage)
    ON_COMMAND(CImageManDlg::kNextPage, &CImageManDlg::OnNextPage)
    ON_COMMAND(CImageManDlg::kSortButton, &CImageManDlg::OnSort)
    ON_COMMAND(CImageManDlg::kLayoutButton, &CImageManDlg::OnLayoutButton)
    ON_NOTIFY(TBN_DROPDOWN, CImageManDlg::kToolbar, &CImageManDlg::OnLayoutDropDown)
    ON_COMMAND_RANGE(CImageManDlg::kFirstLayout, CImageManDlg::kLastLayout, &CImageManDlg::OnLayout)
    ON_NOTIFY(NM_CLICK, CImageManDlg::kFileList, &CImageManDlg::OnListClick)
    ON_NOTIFY(NM_RCLICK, CImageManDlg::kFileList, &CImageManDlg::OnListClick)
    ON_NOTIFY(LVN_ITEMCHANGED, CImageManDlg::kFileList, &CImageManDlg::OnListItemChanged)
    ON_NOTIFY(LVN_KEYDOWN, CImageManDlg::kFileList, &CImageManDlg::OnListKeyDown)
    ON_MESSAGE(WM_THUMB_SELCHANGED, &CImageManDlg::OnThumbChanged)
    ON_MESSAGE(WM_THUMB_DBLCLK, &CImageManDlg::OnThumbDblClk)
END_MESSAGE_MAP()

CImageManDlg::CImageManDlg(CWnd* parent) : CDialog(IDD, parent) {}

CImageManDlg::~CImageManDlg() = default;

INT_PTR CImageManDlg::DoModal() {
    // The templates must be in the plug-in's module before CDialog builds the dialog from IDD;
    // later openings add nothing.
    paintwork::add_image_library_resources(paintwork::resources());
    return CDialog::DoModal();
}

BOOL CImageManDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    TResourceScope resources;
    // The controls' places (pixels): tool bar on top, tree over list on the left, thumbnails with
    // their scroll bar on the right, the status line along the bottom.
    MoveWindow(0, 0, 600, 400);
    struct Place {
        UINT id;
        int x, y, cx, cy;
    } const places[] = {{kTree, 4, 28, 150, 196},      {kHorzLine, 4, 224, 150, 4},  {kFileList, 4, 228, 150, 144},
                        {kVertLine, 154, 28, 4, 344},  {kThumbnails, 158, 28, 420, 344}, {kScrollBar, 578, 28, 16, 344},
                        {kStatus, 4, 376, 590, 20}};
    // Controls missing from the template are skipped.
    for (const Place& p : places)
        if (CWnd* w = GetDlgItem(static_cast<int>(p.id))) w->MoveWindow(p.x, p.y, p.cx, p.cy);
    CRect client;
    GetClientRect(&client);
    // The reference and last sizes start equal, so the layout call below moves by dx = dy = 0;
    // OnSize then passes changes measured from m_szLast.
    m_szRef = CSize(client.Width(), client.Height());
    m_szLast = m_szRef;
    // Until this point OnSize ignores size messages, since the controls are not yet in place.
    m_bReady = true;
    // The first tree selection change is sent to FirstFolderSelection instead of a plain rescan.
    m_bFirstSelection = true;
    LayoutImageManDlg(client.Width() - m_szRef.cx, client.Height() - m_szRef.cy);

    // The vertical line trades width between the left column (tree, list, horizontal line) and the
    // thumbnails; the horizontal line trades height between the tree and the list.
    m_vertSplitter.Attach(this, kVertLine);
    m_vertSplitter.AddBefore(kTree);
    m_vertSplitter.AddBefore(kFileList);
    m_vertSplitter.AddBefore(kHorzLine);
    m_vertSplitter.AddAfter(kThumbnails);
    m_vertSplitter.SetMinSizes(20, 320);
    m_horzSplitter.Attach(this, kHorzLine);
    m_horzSplitter.AddBefore(kTree);
    m_horzSplitter.AddAfter(kFileList);
    m_horzSplitter.SetMinSizes(50, 50);

    m_grid.SubclassDlgItem(kThumbnails, this);
    // SS_NOTIFY lets the static control send click notifications.
    m_grid.ModifyStyle(0, SS_NOTIFY);

    // The zero becomes a separator in CreateButtons, so IDOK stands apart from the four paging and
    // layout buttons.
    const UINT buttons[] = {kLayoutButton, kPrevPage, kNextPage, kSortButton, 0, IDOK};
    m_toolbar.CreateButtons(buttons, static_cast<int>(std::size(buttons)), kToolbar, this);
    m_toolbar.MoveWindow(0, 0, client.Width(), 24);
    m_toolbar.AddButtonStyle(kSortButton, TBSTYLE_CHECK);
    // TBSTYLE_DROPDOWN also turns on the toolbar's drop-down arrows in AddButtonStyle; the sort
    // button shows checked for sort_mode 1, which uses the by_name list.
    m_toolbar.AddButtonStyle(kLayoutButton, TBSTYLE_DROPDOWN);
    m_toolbar.CheckButton(kSortButton, thumbnail_state().sort_mode == 1);

    m_images.Create(kImagesBitmap, 14, 0, RGB(255, 255, 255));
    auto* list = static_cast<CListCtrl*>(GetDlgItem(kFileList));
    list->SetImageList(&m_images, LVSIL_SMALL);
    // The template's LVS_SHOWSELALWAYS is taken off again here.
    if (list->GetStyle() & LVS_SHOWSELALWAYS) list->ModifyStyle(LVS_SHOWSELALWAYS, 0);

    m_tree.SubclassDlgItem(kTree, this);
    // FillRoots selects nothing; the first selection, from OnSetFocus or a click, reaches
    // FirstFolderSelection through OnFolderChanged.
    m_tree.FillRoots();
    // Until a folder is selected the pane shows nothing.
    UpdateScrollBar();
    UpdateStatusText();
    return TRUE;
}

void CImageManDlg::LayoutImageManDlg(int dx, int dy) {
    // dx and dy are the client-size changes since the last layout.
    LayoutLibraryPanes(*this, kThumbnails, kScrollBar, kStatus, kFileList, kVertLine, dx, dy);
}

void CImageManDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // Minimized and other sizes are skipped and m_szLast is kept, so the next restore is measured
    // from the last real size.
    if (!m_bReady || (type != SIZE_RESTORED && type != SIZE_MAXIMIZED)) return;
    // For example, going from 600 by 372 to 700 by 400 gives dx = 100 and dy = 28.
    LayoutImageManDlg(cx - m_szLast.cx, cy - m_szLast.cy);
    m_szLast = CSize(cx, cy);
}

void CImageManDlg::OnDestroy() {
    // The list's image list is freed before the base class destroys the window.
    m_images.DeleteImageList();
    CDialog::OnDestroy();
}

void CImageManDlg::OnFolderChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    if (m_bWalking) return;  // the first selection walks the tree to its folder itself
    if (m_bFirstSelection) {
        m_bFirstSelection = false;
        FirstFolderSelection();
    } else {
        HTREEITEM item = m_tree.GetSelectedItem();
        if (!item) return;
        // A later selection takes the item's folder, goes back to the first image and rescans.
        image_library_state().folder = m_tree.GetItemPath(item);
        thumbnail_state().current = 0;
        RescanCurrentFolder();
    }
    // Both branches end by refilling the file list and updating the scroll bar and status line.
    AfterFolderSelection();
}

// Tries three sources in order: a start image's folder, then the folder kept from the last
// opening, then the item just selected.
void CImageManDlg::FirstFolderSelection() {
    paintwork::ImageLibraryState& state = image_library_state();
    // A start image that exists and lies in a texture folder: its own folder, when it lists it.
    if (!m_strInitial.empty()) {
        std::error_code ec;
        const bool exists = fs::is_regular_file(to_fs(m_strInitial), ec);
        const std::string image = without_trailing_separators(m_strInitial);
        const std::size_t cut = image.find_last_of("/\\");
        for (const std::string& folder : m_tree.folders()) {
            // The image's path must contain the texture folder's text (an exact, case-sensitive
            // find), the file must exist, and the path must have a separator.
            if (!exists || cut == std::string::npos || image.find(folder) == std::string::npos) continue;
            // dir keeps its trailing separator: "D:/tex/wood/oak.jpg" gives "D:/tex/wood/" and
            // "oak.jpg".
            const std::string dir = image.substr(0, cut + 1), name = image.substr(cut + 1);
            std::vector<std::string> by_type, by_name;
            paintwork::ScanImageFolder(dir.c_str(), by_type, by_name);
            // The folder is used only when its scan lists the image's name, ignoring case;
            // otherwise the next texture folder is tried.
            if (std::none_of(by_type.begin(), by_type.end(), [&](const std::string& n) { return equal_no_case(n, name); }))
                continue;
            state.folder = dir;
            state.by_type = by_type;
            state.by_name = by_name;
            m_grid.SetFiles(dir.c_str(), state.by_type);
            m_grid.SetSortMode(thumbnail_state().sort_mode);
            // While set, OnFolderChanged ignores the selection changes SelectPath causes, so the
            // lists just set are not rescanned.
            m_bWalking = true;
            m_tree.SelectPath(without_trailing_separators(dir).c_str());
            m_bWalking = false;
            const std::vector<std::string>& names = thumbnail_state().sort_mode == 1 ? state.by_name : state.by_type;
            const auto at = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return equal_no_case(n, name); });
            // The new files are on show from the start image's page on.
            thumbnail_state().current = static_cast<int>(at - names.begin());
            m_grid.RenderPage();
            return;
        }
    }
    if (!state.folder.empty()) {
        // The folder of the last opening, with the position it had.
        const std::vector<std::string>& names = thumbnail_state().sort_mode == 1 ? state.by_name : state.by_type;
        // With no saved names, the grid is left as it is.
        if (names.empty()) return;
        m_bWalking = true;
        const int walked = m_tree.SelectPath(without_trailing_separators(state.folder).c_str());
        m_bWalking = false;
        // On success the saved lists and thumbnail position are reused without a rescan.
        if (walked) {
            m_grid.SetFiles(state.folder.c_str(), state.by_type);
            m_grid.RenderPage();
            return;
        }
        // The folder is gone or no longer below a texture folder: start again from the tree.
        m_tree.FillRoots();
        state.folder.clear();
        if (HTREEITEM root = m_tree.GetRootItem()) {
            state.folder = m_tree.GetItemPath(root);
            m_bWalking = true;
            // Guarded like the walks above, so this selection doesn't reach RescanCurrentFolder
            // through OnFolderChanged; the rescan follows explicitly.
            m_tree.SelectItem(root);
            m_bWalking = false;
        }
        thumbnail_state().current = 0;
        RescanCurrentFolder();
        return;
    }
    // No start image and no saved folder: the item just selected gives the folder.
    if (HTREEITEM item = m_tree.GetSelectedItem()) state.folder = m_tree.GetItemPath(item);
    RescanCurrentFolder();
}

// Clears both lists and scans again; the folder gets a trailing separator first, and an empty
// folder is not scanned, which leaves the grid with no files.
void CImageManDlg::RescanCurrentFolder() {
    paintwork::ImageLibraryState& state = image_library_state();
    state.by_type.clear();
    state.by_name.clear();
    state.folder = with_separator(state.folder);
    if (!state.folder.empty()) paintwork::ScanImageFolder(state.folder.c_str(), state.by_type, state.by_name);
    m_grid.SetFiles(state.folder.c_str(), state.by_type);
    m_grid.RenderPage();
}

void CImageManDlg::AfterFolderSelection() {
    // The rows must be rebuilt, because the file lists have changed.
    m_bRefillList = true;
    FillFileList();
    UpdateScrollBar();
    UpdateStatusText();
}

void CImageManDlg::FillFileList() {
    auto* list = static_cast<CListCtrl*>(GetDlgItem(kFileList));
    if (!list) return;
    // Rows are rebuilt only when flagged; otherwise only the selection moves to the grid's current
    // image.
    if (m_bRefillList) {
        list->DeleteAllItems();
        const paintwork::ImageLibraryState& state = image_library_state();
        const std::vector<std::string>& names = thumbnail_state().sort_mode == 1 ? state.by_name : state.by_type;
        for (std::size_t i = 0; i < names.size(); ++i) list->InsertItem(static_cast<int>(i), wide(names[i]).c_str(), 0);
        m_bRefillList = false;
    }
    // Cleared before SetItemState, so the LVN_ITEMCHANGED it causes is not taken as a key
    // selection and sent back to the grid.
    m_bKeySelection = false;
    const int current = m_grid.GetCurrentIndex();
    if (current >= 0 && current < list->GetItemCount()) {
        list->SetItemState(current, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list->EnsureVisible(current, FALSE);
    }
}

// The bar is shown only when the files don't fit on one page, and it counts rows. For example, 30
// files in 3 columns by 2 rows give nMax = 29 / 3 = 9, and current image 14 puts the thumb at row
// 4.
void CImageManDlg::UpdateScrollBar() {
    auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScrollBar));
    if (!bar) return;
    const int n = m_grid.GetFileCount();
    // A layout of zero rows or columns is treated as 1, so the divisions below can't divide by
    // zero.
    const int rows = std::max(m_grid.GetRows(), 1), columns = std::max(m_grid.GetColumns(), 1);
    if (n == 0 || rows * columns >= n) {
        bar->ShowScrollBar(FALSE);
        return;
    }
    bar->ShowScrollBar(TRUE);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = (n - 1) / columns;
    info.nPage = 1;
    info.nPos = std::max(m_grid.GetCurrentIndex(), 0) / columns;
    bar->SetScrollInfo(&info, TRUE);
}

void CImageManDlg::UpdateStatusText() {
    CWnd* status = GetDlgItem(kStatus);
    if (!status) return;
    const int n = m_grid.GetFileCount();
    if (n == 0) {
        status->SetWindowText(kNoImages);
        return;
    }
    wchar_t text[1024];
    // The image number and the page are shown 1-based.
    std::swprintf(text, std::size(text), L"当前选中图像：%d   路径：%ls   总图像数：%d   页号：%d/%d", m_grid.GetCurrentIndex() + 1,
                  wide(m_grid.GetCurrentFile()).c_str(), n, m_grid.GetCurrentPage() + 1, m_grid.GetPageCount());
    status->SetWindowText(text);
}

void CImageManDlg::FollowGrid() {
    if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScrollBar)))
        bar->SetScrollPos(std::max(m_grid.GetCurrentIndex(), 0) / std::max(m_grid.GetColumns(), 1));
    UpdateStatusText();
    FillFileList();
}

void CImageManDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    // Scroll messages from other bars go to the base class.
    if (!bar || bar->GetDlgCtrlID() != static_cast<int>(kScrollBar)) {
        CDialog::OnVScroll(code, pos, bar);
        return;
    }
    int moved = 0;
    switch (code) {
        case SB_LINEUP: moved = m_grid.PrevRow(); break;
        case SB_LINEDOWN: moved = m_grid.NextRow(); break;
        case SB_PAGEUP: moved = m_grid.GotoPage(m_grid.GetCurrentPage() - 1); break;
        case SB_PAGEDOWN: moved = m_grid.GotoPage(m_grid.GetCurrentPage() + 1); break;
        // Only the release of the thumb moves the grid; SB_THUMBTRACK while dragging falls to the
        // default case.
        case SB_THUMBPOSITION: moved = m_grid.GotoRow(static_cast<int>(pos)); break;
        default: break;
    }
    // The thumb follows the current image's row, which is where a page step lands too.
    if (moved) FollowGrid();
}

void CImageManDlg::OnPrevPage() {
    if (m_grid.GotoPage(m_grid.GetCurrentPage() - 1)) FollowGrid();
}

void CImageManDlg::OnNextPage() {
    if (m_grid.GotoPage(m_grid.GetCurrentPage() + 1)) FollowGrid();
}

void CImageManDlg::OnSort() {
    // Toggles between 0 and 1; the list is refilled after this, since its order follows sort_mode.
    m_grid.SetSortMode(thumbnail_state().sort_mode == 1 ? 0 : 1);
    m_toolbar.CheckButton(kSortButton, thumbnail_state().sort_mode == 1);
    m_grid.RenderPage();
    UpdateScrollBar();
    UpdateStatusText();
    m_bRefillList = true;
    FillFileList();
}

void CImageManDlg::TrackLayoutMenu(CPoint screen) { TrackPluginMenu(*this, kLayoutMenu, 0, screen.x, screen.y); }

void CImageManDlg::OnLayoutButton() {
    // The menu opens under the toolbar's left edge rather than the button; the button lookup only
    // confirms that the button exists.
    const int index = m_toolbar.CommandToIndex(kLayoutButton);
    TBBUTTON button;
    if (index < 0 || !m_toolbar.GetButton(index, &button)) return;
    CRect bar;
    m_toolbar.GetWindowRect(&bar);
    TrackLayoutMenu(CPoint(bar.left, bar.bottom));
}

void CImageManDlg::OnLayoutDropDown(NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<NMTOOLBAR*>(header);
    *result = TBDDRET_DEFAULT;
    if (nm->iItem != static_cast<int>(kLayoutButton)) return;
    CPoint below(nm->rcButton.left, nm->rcButton.bottom);
    m_toolbar.ClientToScreen(&below);
    TrackLayoutMenu(below);
}

void CImageManDlg::OnLayout(UINT id) {
    // The message map limits id to kFirstLayout through kLastLayout; index 3, for example, gives 3
    // rows by 2 columns.
    const LayoutChoice& l = kLayouts[id - kFirstLayout];
    m_grid.SetLayout(l.rows, l.columns);
    m_grid.RenderPage();
    UpdateStatusText();
    UpdateScrollBar();
}

void CImageManDlg::OnRButtonDown(UINT, CPoint) {
    // The menu's position comes from the grid's recorded right-click point, not from this
    // message's point.
    CPoint at = m_grid.GetRightClickPoint();
    m_grid.ClientToScreen(&at);
    TrackLayoutMenu(at);
}

void CImageManDlg::OnListClick(NMHDR* header, LRESULT* result) {
    *result = 0;
    // A row index is also a grid index, because the list's rows follow the active sort's order.
    const int item = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    if (item < 0 || item >= m_grid.GetFileCount()) return;
    m_grid.SetCurrent(item);
    UpdateStatusText();
    UpdateScrollBar();
}

void CImageManDlg::OnListItemChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
    // Only selections that follow a key press in the list are passed on; selections set by
    // FillFileList are ignored.
    if (!m_bKeySelection || !(nm->uNewState & LVIS_SELECTED) || nm->iItem < 0 || nm->iItem >= m_grid.GetFileCount()) return;
    m_grid.SetCurrent(nm->iItem);
    UpdateStatusText();
    UpdateScrollBar();
}

void CImageManDlg::OnListKeyDown(NMHDR*, LRESULT* result) {
    *result = 0;
    m_bKeySelection = true;
}

LRESULT CImageManDlg::OnThumbChanged(WPARAM, LPARAM) {
    FillFileList();
    UpdateStatusText();
    UpdateScrollBar();
    return 0;
}

LRESULT CImageManDlg::OnThumbDblClk(WPARAM index, LPARAM lparam) {
    // Refreshes the list, status and scroll bar for the clicked image before closing with it.
    OnThumbChanged(index, lparam);
    OnOK();
    return 0;
}

void CImageManDlg::OnOK() {
    // The current file is kept in m_strSelected; TImgMan drops the dialog's result.
    m_strSelected = m_grid.GetCurrentFile();
    EndDialog(IDOK);
}
