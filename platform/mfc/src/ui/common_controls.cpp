// Operations of the list, tree and toolbar controls over the window state.
#include <algorithm>

#include "platform/mfc/ui/controls.h"
#include "window_internal.h"

using namespace ui::detail;
using ui::ControlKind;

// ---- CListCtrl
BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The list's rows, columns and selection all live in the window state reached through m_hWnd;
    // every method below first checks that this state is still live.
    return CWnd::Create(ui::class_name_of(ControlKind::ListCtrl), L"", style, rect, parent, id);
}
int CListCtrl::InsertColumn(int index, LPCTSTR heading, int format, int width, int) {
    // The last argument is ignored. index is clamped, so 99 on a list with two columns appends as
    // column 2, and -5 inserts at 0.
    if (!is_live(m_hWnd)) return -1;
    auto& cols = m_hWnd->columns;
    index = std::clamp(index, 0, static_cast<int>(cols.size()));
    cols.insert(cols.begin() + index, Column{heading ? heading : L"", format, width});
    // Only rows that already have a cell at index get a blank one shifted in; shorter rows stay
    // short, and GetItemText reports their missing cells as empty.
    for (auto& row : m_hWnd->rows)
        if (static_cast<int>(row.cells.size()) > index) row.cells.insert(row.cells.begin() + index, L"");
    return index;
}
BOOL CListCtrl::DeleteColumn(int index) {
    if (!is_live(m_hWnd) || index < 0 || index >= GetColumnCount()) return FALSE;
    m_hWnd->columns.erase(m_hWnd->columns.begin() + index);
    // As in InsertColumn, a cell is removed only from rows long enough to hold it.
    for (auto& row : m_hWnd->rows)
        if (static_cast<int>(row.cells.size()) > index) row.cells.erase(row.cells.begin() + index);
    return TRUE;
}
int CListCtrl::GetColumnCount() const { return is_live(m_hWnd) ? static_cast<int>(m_hWnd->columns.size()) : 0; }
int CListCtrl::GetColumnWidth(int index) const {
    if (!is_live(m_hWnd) || index < 0 || index >= GetColumnCount()) return 0;
    return m_hWnd->columns[static_cast<size_t>(index)].width;
}
BOOL CListCtrl::SetColumnWidth(int index, int width) {
    if (!is_live(m_hWnd) || index < 0 || index >= GetColumnCount()) return FALSE;
    m_hWnd->columns[static_cast<size_t>(index)].width = width;
    return TRUE;
}
BOOL CListCtrl::SetColumn(int index, const LVCOLUMN* column) {
    if (!column || !is_live(m_hWnd) || index < 0 || index >= GetColumnCount()) return FALSE;
    Column& c = m_hWnd->columns[static_cast<size_t>(index)];
    if (column->mask & LVCF_FMT) c.format = column->fmt;
    if (column->mask & LVCF_WIDTH) c.width = column->cx;
    if (column->mask & LVCF_TEXT) c.heading = column->pszText ? column->pszText : L"";
    return TRUE;
}
int CListCtrl::GetItemCount() const { return is_live(m_hWnd) ? static_cast<int>(m_hWnd->rows.size()) : 0; }
int CListCtrl::InsertItem(int index, LPCTSTR text) { return InsertItem(index, text, 0); }
// Only text and image are flagged in mask, so the pointer overload reads only those fields.
int CListCtrl::InsertItem(int index, LPCTSTR text, int image) {
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    return InsertItem(&item);
}
int CListCtrl::InsertItem(const LVITEM* item) {
    if (!is_live(m_hWnd) || !item) return -1;
    auto& rows = m_hWnd->rows;
    // An out-of-range position is clamped: -1 inserts at the top and any position past the end
    // appends.
    int index = std::clamp(item->iItem, 0, static_cast<int>(rows.size()));
    ListRow row;
    // Every row gets at least one cell, even with no columns, so cells[0] can be relied on by
    // EditLabel and the label-edit ending.
    row.cells.assign(std::max<size_t>(m_hWnd->columns.size(), 1), L"");
    if ((item->mask & LVIF_TEXT) && item->pszText) row.cells[0] = item->pszText;
    if (item->mask & LVIF_PARAM) row.data = item->lParam;
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
    rows.insert(rows.begin() + index, row);
    // The mark follows its row: with the mark on row 2, inserting at 2 moves it to 3. A mark of -1
    // never moves because index is at least 0.
    if (m_hWnd->selection_mark >= index) ++m_hWnd->selection_mark;
    return index;
}
BOOL CListCtrl::DeleteItem(int index) {
    if (!is_live(m_hWnd) || index < 0 || index >= GetItemCount()) return FALSE;
    NMLISTVIEW nm;
    nm.iItem = index;
    // The parent hears of the deletion before the row goes and may destroy the list or change its
    // rows meanwhile, so liveness and bounds are checked again afterwards.
    notify_parent(m_hWnd, &nm.hdr, LVN_DELETEITEM);
    if (!is_live(m_hWnd) || index >= GetItemCount()) return FALSE;
    m_hWnd->rows.erase(m_hWnd->rows.begin() + index);
    // Deleting the marked row clears the mark; deleting a row above it moves the mark up one so it
    // keeps naming the same row.
    if (m_hWnd->selection_mark == index) m_hWnd->selection_mark = -1;
    else if (m_hWnd->selection_mark > index) --m_hWnd->selection_mark;
    return TRUE;
}
BOOL CListCtrl::DeleteAllItems() {
    if (!is_live(m_hWnd)) return FALSE;
    m_hWnd->rows.clear();
    m_hWnd->selection_mark = -1;
    return TRUE;
}
BOOL CListCtrl::SetItemText(int index, int sub_item, LPCTSTR text) {
    if (!is_live(m_hWnd) || index < 0 || index >= GetItemCount() || sub_item < 0) return FALSE;
    auto& cells = m_hWnd->rows[static_cast<size_t>(index)].cells;
    // A row may grow only up to the column count, or to one cell with no columns. With 3 columns
    // and a one-cell row, sub_item 2 grows it to 3 cells while sub_item 3 fails.
    if (static_cast<size_t>(sub_item) >= cells.size()) {
        if (sub_item >= std::max(GetColumnCount(), 1)) return FALSE;
        cells.resize(static_cast<size_t>(sub_item) + 1);
    }
    cells[static_cast<size_t>(sub_item)] = text ? text : L"";
    return TRUE;
}
CString CListCtrl::GetItemText(int index, int sub_item) const {
    if (!is_live(m_hWnd) || index < 0 || index >= GetItemCount() || sub_item < 0) return CString();
    auto& cells = m_hWnd->rows[static_cast<size_t>(index)].cells;
    return static_cast<size_t>(sub_item) < cells.size() ? CString(cells[static_cast<size_t>(sub_item)]) : CString();
}
int CListCtrl::GetItemText(int index, int sub_item, LPTSTR buffer, int max) const {
    CString t = GetItemText(index, sub_item);
    if (!buffer || max <= 0) return 0;
    // At most max - 1 characters are copied and a terminator always follows, so max 1 yields an
    // empty string; the return value is the count copied.
    int n = std::min(t.GetLength(), max - 1);
    std::copy_n(t.GetString(), n, buffer);
    buffer[n] = 0;
    return n;
}
BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
    if (!is_live(m_hWnd) || index < 0 || index >= GetItemCount()) return FALSE;
    m_hWnd->rows[static_cast<size_t>(index)].data = static_cast<LPARAM>(data);
    return TRUE;
}
DWORD_PTR CListCtrl::GetItemData(int index) const {
    if (!is_live(m_hWnd) || index < 0 || index >= GetItemCount()) return 0;
    return static_cast<DWORD_PTR>(m_hWnd->rows[static_cast<size_t>(index)].data);
}
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    if (!is_live(m_hWnd) || index >= GetItemCount()) return FALSE;
    auto apply = [&](ListRow& row) { row.state = (row.state & ~mask) | (state & mask); };
    // Any negative index applies the change to every row, without single-selection handling or
    // moving the selection mark.
    if (index < 0) {
        for (auto& row : m_hWnd->rows) apply(row);
    } else {
        apply(m_hWnd->rows[static_cast<size_t>(index)]);
        if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED)) {
            // In a single-selection list, selecting one row clears the selected bit of all the
            // others.
            if (m_hWnd->style & LVS_SINGLESEL)
                for (int i = 0; i < GetItemCount(); ++i)
                    if (i != index) m_hWnd->rows[static_cast<size_t>(i)].state &= ~LVIS_SELECTED;
            m_hWnd->selection_mark = index;
        }
    }
    return TRUE;
}
UINT CListCtrl::GetItemState(int index, UINT mask) const {
    if (!is_live(m_hWnd) || index < 0 || index >= GetItemCount()) return 0;
    return m_hWnd->rows[static_cast<size_t>(index)].state & mask;
}
BOOL CListCtrl::SetItem(const LVITEM* item) {
    if (!item || !is_live(m_hWnd) || item->iItem < 0 || item->iItem >= GetItemCount()) return FALSE;
    ListRow& row = m_hWnd->rows[static_cast<size_t>(item->iItem)];
    // Text and state go through SetItemText and SetItemState, so the cell-growth limit, single
    // selection and selection mark apply here too. A failed text write does not make SetItem fail.
    if (item->mask & LVIF_TEXT) SetItemText(item->iItem, item->iSubItem, item->pszText);
    if (item->mask & LVIF_PARAM) row.data = item->lParam;
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    if (item->mask & LVIF_STATE) SetItemState(item->iItem, item->state, item->stateMask);
    return TRUE;
}
BOOL CListCtrl::GetItem(LVITEM* item) const {
    if (!item || !is_live(m_hWnd) || item->iItem < 0 || item->iItem >= GetItemCount()) return FALSE;
    const ListRow& row = m_hWnd->rows[static_cast<size_t>(item->iItem)];
    if (item->mask & LVIF_TEXT) GetItemText(item->iItem, item->iSubItem, item->pszText, item->cchTextMax);
    if (item->mask & LVIF_PARAM) item->lParam = row.data;
    if (item->mask & LVIF_IMAGE) item->iImage = row.image;
    // Only the bits the caller asked for in stateMask are reported.
    if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
    return TRUE;
}
int CListCtrl::GetNextItem(int start, int flags) const {
    // The scan starts after start, so -1 begins at row 0. All requested flags must hold together,
    // and flags 0 returns the next row. A dead window has a count of 0, so the loop never touches
    // m_hWnd.
    for (int i = start + 1; i < GetItemCount(); ++i) {
        UINT s = m_hWnd->rows[static_cast<size_t>(i)].state;
        if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
        return i;
    }
    return -1;
}
int CListCtrl::GetSelectedCount() const {
    int n = 0;
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_hWnd->rows[static_cast<size_t>(i)].state & LVIS_SELECTED) ++n;
    return n;
}
int CListCtrl::GetSelectionMark() const { return is_live(m_hWnd) ? m_hWnd->selection_mark : -1; }
int CListCtrl::SetSelectionMark(int index) {
    if (!is_live(m_hWnd)) return -1;
    std::swap(index, m_hWnd->selection_mark);
    return index;
}
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    int i = GetNextItem(-1, LVNI_SELECTED);
    // A POSITION holds the row plus one so that row 0 is not mistaken for the null end marker.
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(i + 1));
}
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    // Returns the row pos names and moves pos on. With rows 1 and 3 selected, the first position
    // is 2; the calls then return 1 (pos becomes 4) and 3 (pos becomes null).
    int i = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(next + 1));
    return i;
}
DWORD CListCtrl::GetExtendedStyle() const { return is_live(m_hWnd) ? m_hWnd->list_ex_style : 0; }
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    if (!is_live(m_hWnd)) return 0;
    // The swap leaves the previous style in style, and that is what is returned.
    std::swap(style, m_hWnd->list_ex_style);
    return style;
}
CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
    // Slots 0..3 are accepted; the previous list of the slot is returned and stays with the
    // caller.
    if (!is_live(m_hWnd) || which < 0 || which > 3) return nullptr;
    std::swap(list, m_hWnd->image_lists[which]);
    return list;
}
BOOL CListCtrl::GetCheck(int index) const {
    return is_live(m_hWnd) && index >= 0 && index < GetItemCount() && m_hWnd->rows[static_cast<size_t>(index)].checked;
}
BOOL CListCtrl::SetCheck(int index, BOOL check) {
    if (!is_live(m_hWnd) || index < 0 || index >= GetItemCount()) return FALSE;
    m_hWnd->rows[static_cast<size_t>(index)].checked = check != FALSE;
    return TRUE;
}
int CListCtrl::HitTest(CPoint point, UINT* flags) const {
    int row = -1;
    if (is_live(m_hWnd)) {
        CRect client;
        GetClientRect(&client);
        if (client.PtInRect(point) && point.y >= 0) {
            // Rows are taken as stacked from the client top at kItemHeight each, so y = 2.5 *
            // kItemHeight hits row 2.
            const int at = point.y / kItemHeight;
            if (at < GetItemCount()) row = at;
        }
    }
    if (flags) *flags = row >= 0 ? LVHT_ONITEM : LVHT_NOWHERE;
    return row;
}
std::optional<CPoint> CListCtrl::ui_locate(const std::wstring& where) const {
    // Accepts "#3" or "3". The nine-digit limit keeps std::stoi from overflowing.
    std::wstring digits = where.size() && where[0] == L'#' ? where.substr(1) : where;
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) return std::nullopt;
    const int row = std::stoi(digits);
    if (!is_live(m_hWnd) || row >= GetItemCount()) return std::nullopt;
    CRect client;
    GetClientRect(&client);
    // Points at the middle of the row's height, 20 pixels in, or half the client width when that
    // is narrower.
    return CPoint(std::min(20, std::max(client.Width() / 2, 0)), row * kItemHeight + kItemHeight / 2);
}
CEdit* CListCtrl::EditLabel(int item) {
    if (!is_live(m_hWnd) || item < 0 || item >= GetItemCount()) return nullptr;
    // While the end of an edit is being notified, its edit stays until the notification returns.
    if (is_live(m_hWnd->label_edit) && !m_hWnd->ending_label_edit) ::DestroyWindow(m_hWnd->label_edit);
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = item;
    // The parent gets a copy of the label, so writing into pszText cannot change the row.
    std::wstring text = m_hWnd->rows[static_cast<size_t>(item)].cells[0];
    info.item.pszText = text.data();
    info.item.lParam = m_hWnd->rows[static_cast<size_t>(item)].data;
    // A nonzero answer to LVN_BEGINLABELEDIT cancels the edit. The handler may also destroy the
    // list or remove rows, hence the check that follows.
    if (notify_parent(m_hWnd, &info.hdr, LVN_BEGINLABELEDIT)) return nullptr;
    if (!is_live(m_hWnd) || item >= GetItemCount()) return nullptr;
    m_hWnd->label_edit = create_window(ControlKind::Edit, L"", m_hWnd->rows[static_cast<size_t>(item)].cells[0],
                                       WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, m_hWnd, 1);
    m_hWnd->editing_row = item;
    // Opening a new edit from inside the end notification is recorded so that the end does not
    // clear the new edit's state.
    if (m_hWnd->ending_label_edit) m_hWnd->label_reopened = true;
    return static_cast<CEdit*>(CWnd::FromHandle(m_hWnd->label_edit));
}
CEdit* CListCtrl::GetEditControl() const {
    return is_live(m_hWnd) && is_live(m_hWnd->label_edit) ? static_cast<CEdit*>(CWnd::FromHandle(m_hWnd->label_edit)) : nullptr;
}

namespace ui::detail {

// Ends the list's label edit: accept passes the edited text to the parent, and otherwise a null
// pszText signals cancellation.
void end_list_label_edit(HWND h, bool accept) {
    if (!is_live(h) || !is_live(h->label_edit)) return;
    HWND edit = h->label_edit;
    const int row = h->editing_row;
    // The text is copied before notifying because the edit window is destroyed afterwards and the
    // parent may change it meanwhile.
    std::wstring text = edit->text;
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = row;
    info.item.pszText = accept ? text.data() : nullptr;
    if (row >= 0 && row < static_cast<int>(h->rows.size())) info.item.lParam = h->rows[static_cast<size_t>(row)].data;
    // ending_label_edit is raised for the whole notification so that an EditLabel call from the
    // handler leaves this edit in place; label_reopened records whether such a call happened.
    h->ending_label_edit = true;
    h->label_reopened = false;
    LRESULT accepted = notify_parent(h, &info.hdr, LVN_ENDLABELEDIT);
    if (!is_live(h)) return;  // the edit went with its list
    h->ending_label_edit = false;
    // The row may have gone while the parent answered (a list filled again): nothing to rename then.
    if (accept && accepted && row >= 0 && row < static_cast<int>(h->rows.size())) h->rows[static_cast<size_t>(row)].cells[0] = text;
    // If the handler opened a new edit, label_edit and editing_row already describe it and are
    // left alone; the old edit window is destroyed in either case.
    if (!h->label_reopened) {
        h->label_edit = nullptr;
        h->editing_row = -1;
    }
    ::DestroyWindow(edit);
}

}  // namespace ui::detail

// ---- CTreeCtrl
namespace {

// A null parent means the top level, whose items are owned by the tree's roots.
std::vector<std::unique_ptr<HTREEITEM_tag>>& siblings_of(HWND tree, HTREEITEM parent) {
    return parent ? parent->children : tree->roots;
}

// Removes item and all its descendants from live_items so their handles stop passing tree_has, and
// clears any selection, drop highlight or edit that points at them. It must run before the owning
// unique_ptr is erased, which frees the whole subtree.
void forget(HWND tree, HTREEITEM item) {
    for (auto& c : item->children) forget(tree, c.get());
    tree->live_items.erase(item);
    if (tree->selected == item) tree->selected = nullptr;
    if (tree->drop_hilite == item) tree->drop_hilite = nullptr;
    if (tree->editing == item) tree->editing = nullptr;
}

// TVI_ROOT and null both mean the top level.
HTREEITEM real_parent(HTREEITEM p) { return (p == TVI_ROOT || p == nullptr) ? nullptr : p; }

}  // namespace

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(ui::class_name_of(ControlKind::TreeCtrl), L"", style, rect, parent, id);
}
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCT ins;
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<LPWSTR>(text);
    return InsertItem(&ins);
}
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, int image, int selected_image, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCT ins;
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.iImage = image;
    ins.item.iSelectedImage = selected_image;
    return InsertItem(&ins);
}
HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* insert) {
    if (!is_live(m_hWnd) || !insert) return nullptr;
    HTREEITEM parent = real_parent(insert->hParent);
    // A parent handle must be a live item of this tree; stale or foreign handles make the insert
    // fail.
    if (parent && !tree_has(m_hWnd, parent)) return nullptr;
    auto node = std::make_unique<HTREEITEM_tag>();
    node->tree = m_hWnd;
    node->parent = parent;
    const TVITEM& it = insert->item;
    if ((it.mask & TVIF_TEXT) && it.pszText) node->text = it.pszText;
    if (it.mask & TVIF_IMAGE) node->image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE) node->selected_image = it.iSelectedImage;
    if (it.mask & TVIF_PARAM) node->data = it.lParam;
    if (it.mask & TVIF_STATE) node->state = it.state & it.stateMask;
    auto& list = siblings_of(m_hWnd, parent);
    auto pos = list.end();
    HTREEITEM after = insert->hInsertAfter;
    if (after == TVI_FIRST) {
        pos = list.begin();
    } else if (after == TVI_SORT) {
        // TVI_SORT inserts before the first sibling whose text compares greater, so with "a" and
        // "c" present, "b" goes between them and a repeated label goes after its equals.
        pos = std::find_if(list.begin(), list.end(), [&](auto& s) { return s->text.compare(node->text) > 0; });
    } else if (after && after != TVI_LAST) {
        auto f = std::find_if(list.begin(), list.end(), [&](auto& s) { return s.get() == after; });
        // A handle that is not a sibling here falls back to appending, as TVI_LAST and null do.
        if (f != list.end()) pos = f + 1;
    }
    // The raw handle is taken before the node is moved into the sibling list, which then owns it.
    HTREEITEM h = node.get();
    list.insert(pos, std::move(node));
    m_hWnd->live_items.insert(h);
    return h;
}
BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    if (!is_live(m_hWnd)) return FALSE;
    // Deleting TVI_ROOT or null clears the whole tree.
    if (item == TVI_ROOT || item == nullptr) return DeleteAllItems();
    if (!tree_has(m_hWnd, item)) return FALSE;
    forget(m_hWnd, item);
    auto& list = siblings_of(m_hWnd, item->parent);
    // forget has already unregistered the subtree; erasing the owner then frees it.
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& s) { return s.get() == item; }), list.end());
    return TRUE;
}
BOOL CTreeCtrl::DeleteAllItems() {
    if (!is_live(m_hWnd)) return FALSE;
    // Clearing roots frees every node, so live_items and the pointers into the tree are reset with
    // it.
    m_hWnd->roots.clear();
    m_hWnd->live_items.clear();
    m_hWnd->selected = m_hWnd->drop_hilite = m_hWnd->editing = nullptr;
    return TRUE;
}
CString CTreeCtrl::GetItemText(HTREEITEM item) const { return tree_has(m_hWnd, item) ? CString(item->text) : CString(); }
BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCTSTR text) {
    if (!tree_has(m_hWnd, item)) return FALSE;
    item->text = text ? text : L"";
    return TRUE;
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const { return tree_has(m_hWnd, item) ? static_cast<DWORD_PTR>(item->data) : 0; }
BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    if (!tree_has(m_hWnd, item)) return FALSE;
    item->data = static_cast<LPARAM>(data);
    return TRUE;
}
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selected_image) const {
    if (!tree_has(m_hWnd, item)) return FALSE;
    image = item->image;
    selected_image = item->selected_image;
    return TRUE;
}
BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selected_image) {
    if (!tree_has(m_hWnd, item)) return FALSE;
    item->image = image;
    item->selected_image = selected_image;
    return TRUE;
}
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const { return tree_has(m_hWnd, item) ? item->state & mask : 0; }
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    if (!tree_has(m_hWnd, item)) return FALSE;
    item->state = (item->state & ~mask) | (state & mask);
    return TRUE;
}
BOOL CTreeCtrl::GetItem(TVITEM* item) const {
    if (!item || !tree_has(m_hWnd, item->hItem)) return FALSE;
    HTREEITEM h = item->hItem;
    if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // The label is cut to cchTextMax - 1 characters and always terminated.
        size_t n = std::min(h->text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::copy_n(h->text.data(), n, item->pszText);
        item->pszText[n] = 0;
    }
    if (item->mask & TVIF_IMAGE) item->iImage = h->image;
    if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = h->selected_image;
    if (item->mask & TVIF_PARAM) item->lParam = h->data;
    if (item->mask & TVIF_STATE) item->state = h->state & item->stateMask;
    // cChildren is reported only as 0 or 1.
    if (item->mask & TVIF_CHILDREN) item->cChildren = h->children.empty() ? 0 : 1;
    return TRUE;
}
BOOL CTreeCtrl::SetItem(TVITEM* item) {
    if (!item || !tree_has(m_hWnd, item->hItem)) return FALSE;
    HTREEITEM h = item->hItem;
    if ((item->mask & TVIF_TEXT) && item->pszText) h->text = item->pszText;
    if (item->mask & TVIF_IMAGE) h->image = item->iImage;
    if (item->mask & TVIF_SELECTEDIMAGE) h->selected_image = item->iSelectedImage;
    if (item->mask & TVIF_PARAM) h->data = item->lParam;
    // Only the bits in stateMask change; the rest of the state is kept.
    if (item->mask & TVIF_STATE) h->state = (h->state & ~item->stateMask) | (item->state & item->stateMask);
    return TRUE;
}
HTREEITEM CTreeCtrl::GetRootItem() const {
    return is_live(m_hWnd) && !m_hWnd->roots.empty() ? m_hWnd->roots.front().get() : nullptr;
}
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return tree_has(m_hWnd, item) ? item->parent : nullptr; }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    if (item == TVI_ROOT || item == nullptr) return GetRootItem();
    return tree_has(m_hWnd, item) && !item->children.empty() ? item->children.front().get() : nullptr;
}
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    if (!tree_has(m_hWnd, item)) return nullptr;
    auto& list = siblings_of(m_hWnd, item->parent);
    // The next and previous siblings are found by a linear search of the sibling list.
    auto f = std::find_if(list.begin(), list.end(), [&](auto& s) { return s.get() == item; });
    return (f == list.end() || f + 1 == list.end()) ? nullptr : (f + 1)->get();
}
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    if (!tree_has(m_hWnd, item)) return nullptr;
    auto& list = siblings_of(m_hWnd, item->parent);
    auto f = std::find_if(list.begin(), list.end(), [&](auto& s) { return s.get() == item; });
    return (f == list.begin() || f == list.end()) ? nullptr : (f - 1)->get();
}
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
    switch (code) {
        case TVGN_ROOT: return GetRootItem();
        case TVGN_NEXT: return GetNextSiblingItem(item);
        case TVGN_PREVIOUS: return GetPrevSiblingItem(item);
        case TVGN_PARENT: return GetParentItem(item);
        case TVGN_CHILD: return GetChildItem(item);
        case TVGN_CARET: return GetSelectedItem();
        case TVGN_DROPHILITE: return GetDropHilightItem();
        // TVGN_FIRSTVISIBLE returns the first top-level item.
        case TVGN_FIRSTVISIBLE: return GetRootItem();
        default: return nullptr;
    }
}
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const { return tree_has(m_hWnd, item) && !item->children.empty(); }
UINT CTreeCtrl::GetCount() const { return is_live(m_hWnd) ? static_cast<UINT>(m_hWnd->live_items.size()) : 0; }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return is_live(m_hWnd) ? m_hWnd->selected : nullptr; }

namespace {
// pszText points into the item's own label, so a described item stays readable only while it lives
// and its text is unchanged.
TVITEM describe(HTREEITEM h) {
    TVITEM it;
    it.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT;
    it.hItem = h;
    if (h) {
        it.lParam = h->data;
        it.state = h->state;
        it.pszText = const_cast<LPWSTR>(h->text.c_str());
    }
    return it;
}
}  // namespace

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    // Passing null clears the selection; a handle that is not in this tree fails.
    if (!is_live(m_hWnd) || (item && !tree_has(m_hWnd, item))) return FALSE;
    HTREEITEM old = m_hWnd->selected;
    // Reselecting the current item succeeds without sending any notification.
    if (old == item) return TRUE;
    NMTREEVIEW nm;
    nm.action = ui::detail::tree_select_action();
    nm.itemOld = describe(old);
    nm.itemNew = describe(item);
    // A nonzero answer to TVN_SELCHANGING vetoes the change. The handler may delete items or
    // destroy the tree, so liveness and the old item are checked again.
    if (notify_parent(m_hWnd, &nm.hdr, TVN_SELCHANGING)) return FALSE;
    if (!is_live(m_hWnd)) return FALSE;
    if (old && tree_has(m_hWnd, old)) old->state &= ~TVIS_SELECTED;
    m_hWnd->selected = item;
    if (item) item->state |= TVIS_SELECTED;
    NMTREEVIEW done;
    done.action = nm.action;
    // TVN_SELCHANGED reports no old item if the handler deleted it.
    done.itemOld = describe(old && tree_has(m_hWnd, old) ? old : nullptr);
    done.itemNew = describe(item);
    notify_parent(m_hWnd, &done.hdr, TVN_SELCHANGED);
    return TRUE;
}
BOOL CTreeCtrl::Select(HTREEITEM item, UINT code) {
    if (code == TVGN_CARET) return SelectItem(item);
    if (code == TVGN_DROPHILITE) return SelectDropTarget(item);
    return FALSE;
}
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM item) {
    if (!is_live(m_hWnd) || (item && !tree_has(m_hWnd, item))) return FALSE;
    // The previous drop target loses its highlight bit; no notification is sent.
    if (m_hWnd->drop_hilite) m_hWnd->drop_hilite->state &= ~TVIS_DROPHILITED;
    m_hWnd->drop_hilite = item;
    if (item) item->state |= TVIS_DROPHILITED;
    return TRUE;
}
HTREEITEM CTreeCtrl::GetDropHilightItem() const { return is_live(m_hWnd) ? m_hWnd->drop_hilite : nullptr; }
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    if (!tree_has(m_hWnd, item)) return FALSE;
    // Only the expanded bit changes and no notification is sent; an unknown code leaves the state
    // alone yet still returns TRUE.
    if (code == TVE_EXPAND) item->state |= TVIS_EXPANDED;
    else if (code == TVE_COLLAPSE) item->state &= ~TVIS_EXPANDED;
    else if (code == TVE_TOGGLE) item->state ^= TVIS_EXPANDED;
    return TRUE;
}
BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
    if (!tree_has(m_hWnd, item)) return FALSE;
    // All ancestors are marked expanded, without the notifications that expand_item sends.
    for (HTREEITEM p = item->parent; p; p = p->parent) p->state |= TVIS_EXPANDED;
    return TRUE;
}
HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
    if (flags) *flags = TVHT_NOWHERE;
    if (!is_live(m_hWnd) || point.y < 0) return nullptr;
    auto items = visible_tree_items(m_hWnd);
    // The row indexes the list returned by visible_tree_items, one kItemHeight per entry.
    size_t row = static_cast<size_t>(point.y / kItemHeight);
    if (row >= items.size()) return nullptr;
    if (flags) *flags = TVHT_ONITEMLABEL;
    return items[row];
}
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL) const {
    if (!tree_has(m_hWnd, item) || !rect) return FALSE;
    auto items = visible_tree_items(m_hWnd);
    auto f = std::find(items.begin(), items.end(), item);
    // An item hidden under a collapsed parent has no rectangle.
    if (f == items.end()) return FALSE;
    int top = static_cast<int>(f - items.begin()) * kItemHeight;
    *rect = RECT{0, top, m_hWnd->rect.right - m_hWnd->rect.left, top + kItemHeight};
    return TRUE;
}
CImageList* CTreeCtrl::SetImageList(CImageList* list, int which) {
    if (!is_live(m_hWnd) || which < 0 || which > 3) return nullptr;
    std::swap(list, m_hWnd->image_lists[which]);
    return list;
}
CImageList* CTreeCtrl::GetImageList(int which) const {
    return is_live(m_hWnd) && which >= 0 && which <= 3 ? m_hWnd->image_lists[which] : nullptr;
}
CImageList* CTreeCtrl::CreateDragImage(HTREEITEM item) {
    if (!tree_has(m_hWnd, item)) return nullptr;
    // A fresh 16x16 list is allocated on every call and handed to the caller, who then owns it.
    auto* list = new CImageList;
    list->Create(16, 16, 0, 1, 0);
    return list;
}
CEdit* CTreeCtrl::EditLabel(HTREEITEM item) {
    if (!tree_has(m_hWnd, item)) return nullptr;
    // While the end of an edit is being notified, its edit stays until the notification returns.
    if (is_live(m_hWnd->label_edit) && !m_hWnd->ending_label_edit) ::DestroyWindow(m_hWnd->label_edit);
    NMTVDISPINFO info;
    info.item = describe(item);
    // A nonzero answer to TVN_BEGINLABELEDIT cancels the edit.
    if (notify_parent(m_hWnd, &info.hdr, TVN_BEGINLABELEDIT)) return nullptr;
    if (!is_live(m_hWnd)) return nullptr;
    m_hWnd->label_edit = create_window(ControlKind::Edit, L"", item->text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, m_hWnd, 1);
    m_hWnd->editing = item;
    if (m_hWnd->ending_label_edit) m_hWnd->label_reopened = true;
    return static_cast<CEdit*>(CWnd::FromHandle(m_hWnd->label_edit));
}
namespace ui::detail {

// Ends the tree's label edit in the same order as end_list_label_edit: copy the text, notify with
// ending_label_edit raised, then rename and clear unless a new edit was opened.
void end_label_edit(HWND h, bool accept) {
    if (!is_live(h) || !is_live(h->label_edit)) return;
    HWND edit = h->label_edit;
    HTREEITEM item = h->editing;
    std::wstring text = edit->text;
    NMTVDISPINFO info;
    info.item = describe(item);
    info.item.pszText = accept ? text.data() : nullptr;
    h->ending_label_edit = true;
    h->label_reopened = false;
    LRESULT accepted = notify_parent(h, &info.hdr, TVN_ENDLABELEDIT);
    if (!is_live(h)) return;  // the edit went with its tree
    h->ending_label_edit = false;
    // The item may have been deleted during the notification, so it is renamed only if it is still
    // in the tree.
    if (accept && accepted && tree_has(h, item)) item->text = text;
    if (!h->label_reopened) {
        h->label_edit = nullptr;
        h->editing = nullptr;
    }
    ::DestroyWindow(edit);
}

HTREEITEM find_tree_path(HWND h, const std::wstring& path) {
    // Parts are separated by "/"; a label that holds "/" itself (a folder) matches as a whole, the
    // longest label that fits winning.
    const std::vector<std::unique_ptr<HTREEITEM_tag>>* level = &h->roots;
    HTREEITEM found = nullptr;
    std::wstring rest = path;
    for (;;) {
        HTREEITEM next = nullptr;
        for (auto& item : *level) {
            const std::wstring& t = item->text;
            // A label fits when it is the whole remaining path or is followed there by '/'. With
            // top-level items "a/b" and "a", the path "a/b" fits both and the longer "a/b" wins;
            // "a/c" fits only "a" and goes on to look for "c" among its children.
            const bool fits = rest == t || (rest.size() > t.size() && rest.compare(0, t.size(), t) == 0 && rest[t.size()] == L'/');
            if (fits && (!next || t.size() > next->text.size())) next = item.get();
        }
        if (!next) return nullptr;
        found = next;
        // Once the matched label uses up the rest of the path, that item is the result; otherwise
        // the search drops one level past the '/'.
        if (rest.size() == next->text.size()) return found;
        rest = rest.substr(next->text.size() + 1);
        level = &found->children;
    }
}

bool expand_item(HWND h, HTREEITEM item) {
    // An item already expanded succeeds without notifying.
    if (item->state & TVIS_EXPANDED) return true;
    NMTREEVIEW nm;
    nm.action = TVE_EXPAND;
    nm.itemNew.hItem = item;
    nm.itemNew.state = item->state;
    nm.itemNew.lParam = item->data;
    // A nonzero answer to TVN_ITEMEXPANDING vetoes the expansion, and the handler may delete the
    // item, hence the check before setting the bit.
    if (notify_parent(h, &nm.hdr, TVN_ITEMEXPANDING)) return false;
    if (!tree_has(h, item)) return false;
    item->state |= TVIS_EXPANDED;
    NMTREEVIEW done = nm;
    done.itemNew.state = item->state;
    notify_parent(h, &done.hdr, TVN_ITEMEXPANDED);
    return true;
}

POINT tree_item_point(HWND h, HTREEITEM item) {
    auto items = visible_tree_items(h);
    auto f = std::find(items.begin(), items.end(), item);
    // An item that is not visible gets the row just past the last visible one.
    int row = f == items.end() ? static_cast<int>(items.size()) : static_cast<int>(f - items.begin());
    return POINT{20, row * kItemHeight + kItemHeight / 2};
}

void drag_tree_item(HWND h, HTREEITEM from, HTREEITEM to) {
    NMTREEVIEW nm;
    nm.itemNew = describe(from);
    nm.ptDrag = tree_item_point(h, from);
    // cursor_position is set to the source in screen coordinates before TVN_BEGINDRAG, so the
    // handler sees the pointer on the dragged item.
    cursor_position() = nm.ptDrag;
    ::ClientToScreen(h, &cursor_position());
    notify_parent(h, &nm.hdr, TVN_BEGINDRAG);
    if (!is_live(h)) return;
    // The target point is computed only after TVN_BEGINDRAG because the handler may change which
    // items are visible.
    POINT target = tree_item_point(h, to);
    POINT screen = target;
    ::ClientToScreen(h, &screen);
    cursor_position() = screen;
    // The client point is packed with x in the low word and y in the high word.
    LPARAM at = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(target.x), static_cast<WORD>(target.y)));
    // The move goes to the window that took the capture in TVN_BEGINDRAG, or else to the tree. The
    // receiver is looked up again for the button release because the move handler may release or
    // change the capture.
    HWND receiver = is_live(::GetCapture()) ? ::GetCapture() : h;
    send(receiver, WM_MOUSEMOVE, 0x0001 /*MK_LBUTTON*/, at);
    receiver = is_live(::GetCapture()) ? ::GetCapture() : h;
    if (is_live(receiver)) send(receiver, WM_LBUTTONUP, 0, at);
}

}  // namespace ui::detail

CEdit* CTreeCtrl::GetEditControl() const {
    return is_live(m_hWnd) && is_live(m_hWnd->label_edit) ? static_cast<CEdit*>(CWnd::FromHandle(m_hWnd->label_edit)) : nullptr;
}
std::optional<CPoint> CTreeCtrl::ui_locate(const std::wstring& where) const {
    if (!is_live(m_hWnd)) return std::nullopt;
    HTREEITEM item = find_tree_path(m_hWnd, where);
    if (!item) return std::nullopt;
    // As a user would, the branch is opened down to the item so that it can be pointed at.
    std::vector<HTREEITEM> ancestors;
    for (HTREEITEM p = item->parent; p; p = p->parent) ancestors.insert(ancestors.begin(), p);
    // Ancestors are expanded top-down through expand_item, so the parent is notified and may veto.
    // A vetoed branch leaves the item hidden, and its point then falls past the last visible row.
    for (HTREEITEM p : ancestors)
        if (tree_has(m_hWnd, p)) expand_item(m_hWnd, p);
    // A handler reached during expansion may delete the item.
    if (!tree_has(m_hWnd, item)) return std::nullopt;
    return CPoint(tree_item_point(m_hWnd, item));
}
BOOL CTreeCtrl::SortChildren(HTREEITEM item) {
    if (!is_live(m_hWnd)) return FALSE;
    // Null or TVI_ROOT sorts the top level. Only the direct children are sorted, not their
    // descendants.
    auto& list = siblings_of(m_hWnd, real_parent(item));
    // The stable sort compares labels by character code, so case matters and equal labels keep
    // their order.
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a->text < b->text; });
    return TRUE;
}

// ---- CToolBarCtrl
BOOL CToolBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(ui::class_name_of(ControlKind::Toolbar), L"", style, rect, parent, id)) return FALSE;
    if (style & TBSTYLE_TOOLTIPS) {
        // The tooltip is a separate popup window with no parent, created only when
        // TBSTYLE_TOOLTIPS is given.
        m_hWnd->tooltip = create_window(ControlKind::Tooltip, L"", L"", WS_POPUP, 0, nullptr, 0);
    }
    return TRUE;
}
BOOL CToolBarCtrl::AddButtons(int count, LPTBBUTTON buttons) {
    // A count of 0 with null buttons succeeds and adds nothing.
    if (!is_live(m_hWnd) || count < 0 || (count > 0 && !buttons)) return FALSE;
    for (int i = 0; i < count; ++i) {
        m_hWnd->buttons.push_back(buttons[i]);
        // button_texts is kept parallel to buttons: every insert and erase on one is mirrored on
        // the other.
        m_hWnd->button_texts.emplace_back();
    }
    return TRUE;
}
BOOL CToolBarCtrl::InsertButton(int index, LPTBBUTTON button) {
    if (!is_live(m_hWnd) || !button) return FALSE;
    // The position is clamped, so a position past the end appends.
    index = std::clamp(index, 0, GetButtonCount());
    m_hWnd->buttons.insert(m_hWnd->buttons.begin() + index, *button);
    m_hWnd->button_texts.insert(m_hWnd->button_texts.begin() + index, std::wstring());
    return TRUE;
}
BOOL CToolBarCtrl::DeleteButton(int index) {
    if (!is_live(m_hWnd) || index < 0 || index >= GetButtonCount()) return FALSE;
    m_hWnd->buttons.erase(m_hWnd->buttons.begin() + index);
    m_hWnd->button_texts.erase(m_hWnd->button_texts.begin() + index);
    return TRUE;
}
int CToolBarCtrl::GetButtonCount() const { return is_live(m_hWnd) ? static_cast<int>(m_hWnd->buttons.size()) : 0; }
BOOL CToolBarCtrl::GetButton(int index, LPTBBUTTON button) const {
    if (!is_live(m_hWnd) || !button || index < 0 || index >= GetButtonCount()) return FALSE;
    *button = m_hWnd->buttons[static_cast<size_t>(index)];
    return TRUE;
}
int CToolBarCtrl::CommandToIndex(UINT command) const {
    for (int i = 0; i < GetButtonCount(); ++i) {
        const TBBUTTON& b = m_hWnd->buttons[static_cast<size_t>(i)];
        // Separators are skipped because their idCommand is not a command.
        if (!(b.fsStyle & TBSTYLE_SEP) && static_cast<UINT>(b.idCommand) == command) return i;
    }
    return -1;
}
BOOL CToolBarCtrl::SetBitmapSize(CSize size) {
    if (!is_live(m_hWnd)) return FALSE;
    m_hWnd->bitmap_size = size;
    return TRUE;
}
BOOL CToolBarCtrl::SetButtonSize(CSize size) {
    if (!is_live(m_hWnd)) return FALSE;
    m_hWnd->button_size = size;
    return TRUE;
}
int CToolBarCtrl::AddBitmap(int count, UINT bitmap_id) {
    if (!is_live(m_hWnd) || !ui::find_bitmap(bitmap_id)) return -1;
    int first = m_hWnd->image_count;
    // Only an image count is kept. The index of the first new image is returned: with 4 images,
    // adding 3 returns 4 and the count becomes 7.
    m_hWnd->image_count += count;
    return first;
}
int CToolBarCtrl::AddBitmap(int count, CBitmap* bitmap) {
    if (!is_live(m_hWnd) || !bitmap) return -1;
    int first = m_hWnd->image_count;
    m_hWnd->image_count += count;
    return first;
}
namespace {
// Returns a pointer into buttons, which any later insert or delete may invalidate.
TBBUTTON* button_of(HWND h, int command) {
    if (!is_live(h)) return nullptr;
    for (auto& b : h->buttons)
        if (!(b.fsStyle & TBSTYLE_SEP) && b.idCommand == command) return &b;
    return nullptr;
}
BOOL set_state_bit(HWND h, int command, BYTE bit, BOOL on) {
    TBBUTTON* b = button_of(h, command);
    if (!b) return FALSE;
    // fsState is a BYTE, so the complement is cast back to BYTE before masking.
    if (on) b->fsState |= bit; else b->fsState &= static_cast<BYTE>(~bit);
    return TRUE;
}
}  // namespace
BOOL CToolBarCtrl::CheckButton(int command, BOOL check) {
    TBBUTTON* b = button_of(m_hWnd, command);
    if (!b) return FALSE;
    if (check && (b->fsStyle & TBSTYLE_GROUP)) {
        // Checking one button of a check group releases the others of its group.
        int i = CommandToIndex(static_cast<UINT>(command));
        // The walk covers only the contiguous run of group buttons around i, stopping at a
        // separator or a non-group button. With buttons G1 G2 G3, a separator and G4, checking G2
        // releases G1 and G3 but not G4. Unchecking releases nothing else.
        for (int j = i - 1; j >= 0 && (m_hWnd->buttons[static_cast<size_t>(j)].fsStyle & TBSTYLE_GROUP) &&
                            !(m_hWnd->buttons[static_cast<size_t>(j)].fsStyle & TBSTYLE_SEP); --j)
            m_hWnd->buttons[static_cast<size_t>(j)].fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
        for (int j = i + 1; j < GetButtonCount() && (m_hWnd->buttons[static_cast<size_t>(j)].fsStyle & TBSTYLE_GROUP) &&
                            !(m_hWnd->buttons[static_cast<size_t>(j)].fsStyle & TBSTYLE_SEP); ++j)
            m_hWnd->buttons[static_cast<size_t>(j)].fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
    }
    return set_state_bit(m_hWnd, command, TBSTATE_CHECKED, check);
}
BOOL CToolBarCtrl::IsButtonChecked(int command) const {
    TBBUTTON* b = button_of(m_hWnd, command);
    return b && (b->fsState & TBSTATE_CHECKED);
}
BOOL CToolBarCtrl::EnableButton(int command, BOOL enable) { return set_state_bit(m_hWnd, command, TBSTATE_ENABLED, enable); }
BOOL CToolBarCtrl::IsButtonEnabled(int command) const {
    TBBUTTON* b = button_of(m_hWnd, command);
    return b && (b->fsState & TBSTATE_ENABLED);
}
BOOL CToolBarCtrl::PressButton(int command, BOOL press) { return set_state_bit(m_hWnd, command, TBSTATE_PRESSED, press); }
BOOL CToolBarCtrl::HideButton(int command, BOOL hide) { return set_state_bit(m_hWnd, command, TBSTATE_HIDDEN, hide); }
BOOL CToolBarCtrl::SetState(int command, UINT state) {
    TBBUTTON* b = button_of(m_hWnd, command);
    if (!b) return FALSE;
    // Every state bit is replaced at once, unlike the single-bit setters.
    b->fsState = static_cast<BYTE>(state);
    return TRUE;
}
int CToolBarCtrl::GetState(int command) const {
    TBBUTTON* b = button_of(m_hWnd, command);
    // An unknown command gives -1.
    return b ? b->fsState : -1;
}
BOOL CToolBarCtrl::GetButtonInfo(int command, TBBUTTONINFO* info) const {
    // Any non-negative message result counts as success.
    return ::SendMessage(m_hWnd, TB_GETBUTTONINFO, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(info)) >= 0;
}
BOOL CToolBarCtrl::SetButtonInfo(int command, TBBUTTONINFO* info) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TB_SETBUTTONINFO, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(info)));
}
void CToolBarCtrl::SetStyle(DWORD style) {
    // The high 16 bits of the window style are kept and only the low 16 bits are replaced by the
    // new control style.
    if (is_live(m_hWnd)) m_hWnd->style = (m_hWnd->style & 0xFFFF0000u) | (style & 0xFFFF);
}
DWORD CToolBarCtrl::SetExtendedStyle(DWORD style) {
    if (!is_live(m_hWnd)) return 0;
    std::swap(style, m_hWnd->toolbar_ex_style);
    return style;
}
DWORD CToolBarCtrl::GetExtendedStyle() const { return is_live(m_hWnd) ? m_hWnd->toolbar_ex_style : 0; }
CToolTipCtrl* CToolBarCtrl::GetToolTips() const {
    // Returns null when the toolbar was created without TBSTYLE_TOOLTIPS or its tooltip window is
    // gone.
    return is_live(m_hWnd) && is_live(m_hWnd->tooltip) ? static_cast<CToolTipCtrl*>(CWnd::FromHandle(m_hWnd->tooltip)) : nullptr;
}
