// The grid: rows of text cells under named columns, selection, and cell editing through editors that
// derived grids may replace (OnGetCellEdit).
#include "nexkit/grid.h"

#include <algorithm>

#include "platform/strfmt.h"
#include "platform/win/codepage.h"

using platform::strf;
using platform::win::narrow;

namespace {

// Child-window id of the TextCellEdit made over a cell. BeginEditCell ends any open editor before
// it makes another, so one id is enough.
constexpr UINT kEditorId = 101;

/// The grid's own cell editor: a plain edit over the cell.
class TextCellEdit : public CEdit, public WCellCtrl {
public:
    // The cell is kept in WCellCtrl's m_pCell; Show reads the grid and the starting text from it.
    explicit TextCellEdit(WDGridCell* cell) : WCellCtrl(cell) {}
    // The grid clears editor_ before it calls Destroy and does not touch the editor afterwards.
    // OnGetCellEdit makes this editor with new, which is what lets it delete itself.
    void Destroy() override { delete this; }
    CWnd* GetWnd() override { return this; }
    // Makes the edit a child of the grid at the cell's rectangle and loads the cell's text. The
    // whole text is selected, so typing replaces it. FALSE when the window cannot be made;
    // BeginEditCell then destroys the editor.
    BOOL Show(const CRect& rect) override {
        WDGrid* grid = m_pCell->GetGrid();
        if (!CEdit::Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rect, grid, kEditorId)) return FALSE;
        SetWindowText(m_pCell->GetText());
        SetSel(0, -1);
        SetFocus();
        return TRUE;
    }
    // The edit control's modify flag. EndEditCell copies the text back only when it is set, so an
    // editor that was opened and left untouched does not change the cell.
    BOOL IsModified() override { return GetModify(); }
    void GetText(CString& text) override { GetWindowText(text); }
    // GetSel gives the start and end of the selection; only the start is compared, with 0.
    BOOL IsSelStartAtBegin() override {
        int s = 0, e = 0;
        GetSel(s, e);
        return s == 0;
    }
    // True when the selection reaches the end of the text, or goes past it.
    BOOL IsSelEndAtEnd() override {
        int s = 0, e = 0;
        GetSel(s, e);
        return e >= GetWindowTextLength();
    }
    void SetModified(BOOL modified) override { SetModify(modified); }
    void SetText(LPCTSTR text) override { SetWindowText(text); }
};

// Strips only spaces and tabs, not other whitespace: " 12\t" gives "12", and an all-blank string
// gives "".
std::wstring trim(const std::wstring& s) {
    auto b = s.find_first_not_of(L" \t");
    if (b == std::wstring::npos) return {};
    return s.substr(b, s.find_last_not_of(L" \t") - b + 1);
}

// Only plain digits are accepted, so "-1" and "+3" give nullopt while "007" gives 7. A value too
// large for int makes stoi throw, and that also becomes nullopt.
std::optional<int> number(const std::wstring& s) {
    std::wstring t = trim(s);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) return std::nullopt;
    try {
        return std::stoi(t);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// ---- cells, rows, editors
WDGridCol* WDGridCell::GetCol() const { return row_ && row_->GetGrid() ? row_->GetGrid()->GetCol(col_) : nullptr; }
// Null for a cell that belongs to no row.
WDGrid* WDGridCell::GetGrid() const { return row_ ? row_->GetGrid() : nullptr; }

// The row starts with one cell per column the grid has now; with a null grid it starts empty.
WDGridRow::WDGridRow(WDGrid* grid) : grid_(grid) {
    int n = grid ? grid->GetColNum() : 0;
    for (int i = 0; i < n; ++i) (*this)[i];
}

WDGridRow::~WDGridRow() = default;

// Never fails. A negative index is read as 0, and a missing cell is made along with every cell
// before it. Example: a row of 2 cells indexed with 4 gains cells 2, 3 and 4, each knowing its row
// and column.
WDGridCell& WDGridRow::operator[](int col) {
    if (col < 0) col = 0;
    while (static_cast<int>(cells_.size()) <= col) {
        auto cell = std::make_unique<WDGridCell>();
        cell->row_ = this;
        cell->col_ = static_cast<int>(cells_.size());
        cells_.push_back(std::move(cell));
    }
    return *cells_[static_cast<size_t>(col)];
}

// A linear search of the grid's rows; -1 when the row has no grid or is not in it.
int WDGridRow::GetIndex() const { return grid_ ? grid_->IndexOf(this) : -1; }

// True when wnd is the editor's own window or one of its children. FALSE when either has no
// window.
BOOL WCellCtrl::IsMyFocus(CWnd* wnd) {
    CWnd* own = GetWnd();
    if (!wnd || !own || !own->m_hWnd) return FALSE;
    return wnd->m_hWnd == own->m_hWnd || own->IsChild(wnd);
}

// ---- grid
IMPLEMENT_DYNAMIC(WDGrid, CWnd)

BEGIN_MESSAGE_MAP(WDGrid, CWnd)
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

WDGrid::WDGrid(BOOL tree_lines, LONG max_undo) : tree_lines_(tree_lines != FALSE), max_undo_(max_undo) {}

// editor_ is cleared before Destroy so nothing sees a freed editor. The text is not copied back to
// the cell, unlike EndEditCell.
WDGrid::~WDGrid() {
    if (editor_) {
        WCellCtrl* e = editor_;
        editor_ = nullptr;
        e->Destroy();
    }
}

// The grid takes the place of a dialog control with the same id: that control's rectangle is
// converted to parent coordinates and the control is destroyed. Without such a control the
// rectangle stays empty.
BOOL WDGrid::Create(CWnd* parent, UINT id, DWORD style) {
    if (!parent || !parent->m_hWnd) return FALSE;
    CRect rect;
    if (CWnd* placeholder = parent->GetDlgItem(static_cast<int>(id))) {
        placeholder->GetWindowRect(&rect);
        parent->ScreenToClient(&rect);
        placeholder->DestroyWindow();
    }
    return CWnd::Create(L"WDGrid", L"", style, rect, parent, id);
}

// Existing rows get no cell for the new column here; they gain it on demand through
// WDGridRow::operator[].
WDGridCol* WDGrid::AppendCol(LPCTSTR name, int width) {
    auto col = std::make_unique<WDGridCol>();
    col->grid_ = this;
    col->index_ = GetColNum();
    col->name_ = name;
    col->width_ = width;
    cols_.push_back(std::move(col));
    return cols_.back().get();
}

WDGridCol* WDGrid::GetCol(int index) const {
    return index >= 0 && index < GetColNum() ? cols_[static_cast<size_t>(index)].get() : nullptr;
}

// Widens the last column to fill the client width the other columns leave; it never narrows it.
// Example: client 500, widths 100, 150, 80: used is 250, so the last column becomes 250.
void WDGrid::FitLastCol() {
    if (cols_.empty()) return;
    CRect client;
    GetClientRect(&client);
    int used = 0;
    for (size_t i = 0; i + 1 < cols_.size(); ++i) used += cols_[i]->width_;
    cols_.back()->width_ = std::max(cols_.back()->width_, static_cast<int>(client.Width()) - used);
}

int WDGrid::AppendRow(WDGridRow* row) { return InsertRow(GetRowNum(), row); }

// The grid owns the row from here on, and a null row gives -1. The row is padded to the column
// count. The current row moves down when the insert lands at or above it. Example: current 2,
// insert at 2, current becomes 3, the same row.
int WDGrid::InsertRow(int index, WDGridRow* row) {
    if (!row) return -1;
    index = std::clamp(index, 0, GetRowNum());
    row->grid_ = this;
    for (int i = row->GetCellNum(); i < GetColNum(); ++i) (*row)[i];
    rows_.insert(rows_.begin() + index, std::unique_ptr<WDGridRow>(row));
    if (cur_row_ >= index) ++cur_row_;
    return index;
}

// Any open edit is ended first, since its cell may be freed. When the current row goes, the next
// row takes its place, or else the new last row, or -1 when the grid is empty. Example: 3 rows,
// current 2, delete 2, current becomes 1.
BOOL WDGrid::DeleteRow(int index) {
    if (index < 0 || index >= GetRowNum()) return FALSE;
    if (editor_) EndEditCell();
    rows_.erase(rows_.begin() + index);
    if (cur_row_ == index) cur_row_ = std::min(index, GetRowNum() - 1);
    else if (cur_row_ > index) --cur_row_;
    return TRUE;
}

// Removes columns as well as rows.
void WDGrid::Clear() {
    if (editor_) EndEditCell();
    rows_.clear();
    cols_.clear();
    cur_row_ = -1;
    cur_col_ = 0;
}

// Rows are taken off the end or added empty at the end until the count is reached; a negative
// count means 0.
void WDGrid::SetRowNum(int count) {
    count = std::max(count, 0);
    while (GetRowNum() > count) DeleteRow(GetRowNum() - 1);
    while (GetRowNum() < count) AppendRow(new WDGridRow(this));
}

// Precondition: 0 <= row < GetRowNum(). It is checked only by the assert.
WDGridRow& WDGrid::operator[](int row) {
    assert(row >= 0 && row < GetRowNum() && "grid row index in range");
    return *rows_[static_cast<size_t>(row)];
}

// The column bound is the larger of the column count and this row's cell count, so extra cells of
// a row can still be reached. Out of range gives null.
WDGridCell* WDGrid::GetCell(int row, int col) {
    if (row < 0 || row >= GetRowNum() || col < 0 || col >= std::max(GetColNum(), rows_[static_cast<size_t>(row)]->GetCellNum()))
        return nullptr;
    return &(*rows_[static_cast<size_t>(row)])[col];
}

int WDGrid::IndexOf(const WDGridRow* row) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].get() == row) return static_cast<int>(i);
    return -1;
}

// The stamp from selections_ is taken only when a row goes from unselected to selected;
// selected_rows orders by it. Deselecting leaves cur_row_ as it was.
void WDGrid::SelectRow(int index, BOOL select) {
    if (index < 0 || index >= GetRowNum()) return;
    WDGridRow& row = *rows_[static_cast<size_t>(index)];
    // A row selected again keeps its place in the selection order.
    if (select && !row.selected_) row.selected_at_ = ++selections_;
    row.selected_ = select != FALSE;
    if (select) cur_row_ = index;
}

WDGridRow* WDGrid::CurRow() const {
    return cur_row_ >= 0 && cur_row_ < GetRowNum() ? rows_[static_cast<size_t>(cur_row_)].get() : nullptr;
}

WDGridCell* WDGrid::GetCur() const {
    WDGridRow* row = CurRow();
    return row ? &(*row)[cur_col_] : nullptr;
}

// Selected rows in the order they were selected; the stable sort keeps grid order among equal
// stamps.
std::vector<WDGridRow*> WDGrid::selected_rows() const {
    std::vector<WDGridRow*> out;
    for (auto& r : rows_)
        if (r->selected_) out.push_back(r.get());
    std::stable_sort(out.begin(), out.end(),
                     [](const WDGridRow* a, const WDGridRow* b) { return a->selected_at_ < b->selected_at_; });
    return out;
}

// Order matters. A read-only or absent column refuses. An editor that is already open is committed
// first. Then the cell becomes current, and OnGetCellEdit may return null to refuse. editor_ is
// set before Show, and cleared again, with the editor destroyed, if Show fails.
BOOL WDGrid::BeginEditCell(int row, int col) {
    WDGridCell* cell = GetCell(row, col);
    WDGridCol* column = GetCol(col);
    if (!cell || !column || column->IsReadOnly()) return FALSE;
    if (editor_) EndEditCell();
    cur_row_ = row;
    cur_col_ = col;
    WCellCtrl* editor = OnGetCellEdit(cell);
    if (!editor) return FALSE;
    editor_ = editor;
    if (!editor->Show(CellRect(row, col))) {
        editor_ = nullptr;
        editor->Destroy();
        return FALSE;
    }
    return TRUE;
}

// ending_edit_ makes a nested call during this one return at once. OnDataChanged runs only after
// the editor is gone and the flag is reset, and only when the text was modified.
void WDGrid::EndEditCell() {
    if (!editor_ || ending_edit_) return;
    ending_edit_ = true;
    WCellCtrl* editor = editor_;
    bool changed = false;
    if (editor->IsModified()) {
        CString text;
        editor->GetText(text);
        editor->GetCell()->SetText(text);
        changed = true;
    }
    editor_ = nullptr;
    editor->Destroy();
    ending_edit_ = false;
    if (changed) OnDataChanged();
}

// The delay is ignored; the edit is ended at once.
void WDGrid::AutoCloseCell(int delay_ms) {
    (void)delay_ms;  // the headless grid closes at once
    EndEditCell();
}

BOOL WDGrid::IsMyFocus(CWnd* wnd) const {
    if (!wnd || !m_hWnd) return FALSE;
    return wnd->m_hWnd == m_hWnd || IsChild(wnd);
}

// Deletes the selected rows in selection order, or the current row when none is selected. IndexOf
// is asked again for each row, because every delete shifts the indexes. OnDataChanged is called
// once.
BOOL WDGrid::DoDelete() {
    auto sel = selected_rows();
    if (sel.empty() && CurRow()) sel.push_back(CurRow());
    if (sel.empty()) return FALSE;
    for (WDGridRow* r : sel) DeleteRow(IndexOf(r));
    OnDataChanged();
    return TRUE;
}

// The new row goes after the current row, or at the end when there is none. It then becomes the
// only selected row and the current one before OnInsertRow sees it.
BOOL WDGrid::DoInsertRowAfter() {
    int at = cur_row_ >= 0 ? cur_row_ + 1 : GetRowNum();
    auto* row = new WDGridRow(this);
    int index = InsertRow(at, row);
    for (auto& r : rows_) r->selected_ = false;
    SelectRow(index, TRUE);
    OnInsertRow(row);
    return TRUE;
}

// Like DoInsertRowAfter, but at the end; it can then open an editor on column 0.
BOOL WDGrid::DoAppendRow(BOOL edit) {
    auto* row = new WDGridRow(this);
    int index = AppendRow(row);
    for (auto& r : rows_) r->selected_ = false;
    SelectRow(index, TRUE);
    OnInsertRow(row);
    if (edit && GetColNum() > 0) BeginEditCell(index, 0);
    return TRUE;
}

// x is the sum of the widths of the columns before col, and y leaves one row height for the
// header. Example: widths 100 and 50, row height 20: cell (1,1) is 100,40 to 150,60. The width is
// at least 1.
CRect WDGrid::CellRect(int row, int col) const {
    int x = 0;
    for (int i = 0; i < col && i < GetColNum(); ++i) x += cols_[static_cast<size_t>(i)]->width_;
    int w = col < GetColNum() ? cols_[static_cast<size_t>(col)]->width_ : 0;
    int y = (row + 1) * GetRowHeight();  // the header is row -1
    return CRect(x, y, x + std::max(w, 1), y + GetRowHeight());
}

// The inverse of CellRect. Example: y 45 with height 20 gives row 1. A point in the header gives
// row -1, and one right of all columns gives col -1; both return FALSE.
BOOL WDGrid::PtToCell(CPoint point, int& row, int& col) const {
    row = point.y / GetRowHeight() - 1;
    col = -1;
    int x = 0;
    for (int i = 0; i < GetColNum(); ++i) {
        int w = cols_[static_cast<size_t>(i)]->width_;
        if (point.x >= x && point.x < x + w) {
            col = i;
            break;
        }
        x += w;
    }
    return row >= 0 && row < GetRowNum() && col >= 0;
}

// The default editor; derived grids override this to give other editors, or null to refuse
// editing.
WCellCtrl* WDGrid::OnGetCellEdit(WDGridCell* cell) { return new TextCellEdit(cell); }

void WDGrid::OnInsertRow(WDGridRow* row) { (void)row; }

BOOL WDGrid::OnCellButtonDown(WDGridCell* cell, CString& text) {
    (void)cell;
    (void)text;
    return FALSE;
}

void WDGrid::OnBeforeRefresh(CDC* dc, WDGridCell* cell) {
    (void)dc;
    (void)cell;
}

BOOL WDGrid::OnCellButtonTip(int row, int col, CString& text) {
    (void)row;
    (void)col;
    (void)text;
    return FALSE;
}

BOOL WDGrid::OnCellTip(int row, int col, CString& text) {
    (void)row;
    (void)col;
    (void)text;
    return FALSE;
}

// Delete removes the selected rows or the current row; Insert adds a row after the current one.
void WDGrid::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    (void)repeat;
    (void)flags;
    if (key == VK_DELETE) DoDelete();
    else if (key == VK_INSERT) DoInsertRowAfter();
}

// OnDblClick gets the row under the point; a point in the header or beyond the columns is ignored.
void WDGrid::OnLButtonDblClk(UINT flags, CPoint point) {
    (void)flags;
    int row = -1, col = -1;
    if (PtToCell(point, row, col)) OnDblClick(rows_[static_cast<size_t>(row)].get());
}

// A pending edit is committed while the window still exists.
void WDGrid::OnDestroy() {
    if (editor_) EndEditCell();
    CWnd::OnDestroy();
}

// ---- driver hooks
std::optional<std::wstring> WDGrid::ui_value() const {
    // Row count, current row and the column names, then at most 20 rows of cell texts, with "..."
    // when there are more.
    std::wstring out = L"rows " + std::to_wstring(GetRowNum()) + L", current " + std::to_wstring(cur_row_) + L" {";
    for (int c = 0; c < GetColNum(); ++c) out += (c ? L" | " : L"") + cols_[static_cast<size_t>(c)]->name_.str();
    out += L"}";
    constexpr int kShown = 20;
    for (int r = 0; r < GetRowNum() && r < kShown; ++r) {
        out += L"\n           #" + std::to_wstring(r) + L": ";
        auto& row = *rows_[static_cast<size_t>(r)];
        for (int c = 0; c < row.GetCellNum(); ++c) out += (c ? L" | " : L"") + row[c].GetText().str();
    }
    if (GetRowNum() > kShown) out += L"\n           ...";
    return out;
}

// "#n" makes row n the only selected row and the current one. Example: "#3" selects row 3 of 4 or
// more rows.
Result<void> WDGrid::ui_set_value(const std::wstring& value) {
    auto row = value.size() > 1 && value[0] == L'#' ? number(value.substr(1)) : std::nullopt;
    if (!row || *row >= GetRowNum()) return platform::fail(strf("the grid takes a row as #n (0 to %d), not \"%s\"", GetRowNum() - 1, narrow(value).c_str()));
    for (auto& r : rows_) r->selected_ = false;
    SelectRow(*row, TRUE);
    return {};
}

Result<void> WDGrid::ui_action(const std::wstring& action, const std::wstring& args) {
    // Splits args at commas into at most max pieces; the last piece keeps any further commas.
    // Example: "2,1,a,b" with max 3 gives "2", "1", "a,b". A max of size_t(-1) means no limit.
    auto parts = [&](size_t max) {
        std::vector<std::wstring> out;
        size_t start = 0;
        while (out.size() + 1 < max) {
            auto p = args.find(L',', start);
            if (p == std::wstring::npos) break;
            out.push_back(args.substr(start, p - start));
            start = p + 1;
        }
        out.push_back(args.substr(start));
        return out;
    };
    // The row may equal the row count, which appends a new row first. The text is sent as WM_CHAR
    // over a full selection, so the editor sees it as typing. The loop stops if the editor's
    // window goes away, and EndEditCell then commits the result.
    if (action == L"cell") {
        auto p = parts(3);
        auto row = p.size() == 3 ? number(p[0]) : std::nullopt;
        auto col = p.size() == 3 ? number(p[1]) : std::nullopt;
        if (!row || !col) return platform::fail(strf("cell takes row,col,text, not \"%s\"", narrow(args).c_str()));
        if (*col >= GetColNum()) return platform::fail(strf("the grid has no column %d", *col));
        if (*row > GetRowNum()) return platform::fail(strf("the grid has no row %d (rows 0 to %d, or %d for a new one)", *row, GetRowNum() - 1, GetRowNum()));
        if (cols_[static_cast<size_t>(*col)]->IsReadOnly()) return platform::fail(strf("column %d is read-only", *col));
        if (*row == GetRowNum()) DoAppendRow(FALSE);
        for (auto& r : rows_) r->selected_ = false;
        SelectRow(*row, TRUE);
        if (!BeginEditCell(*row, *col)) return platform::fail(strf("cell %d,%d cannot be edited", *row, *col));
        if (CWnd* wnd = editor_ ? editor_->GetWnd() : nullptr) {
            HWND h = wnd->m_hWnd;
            ::SendMessage(h, EM_SETSEL, 0, -1);
            for (wchar_t ch : p[2]) {
                if (!::IsWindow(h)) break;
                ::SendMessage(h, WM_CHAR, static_cast<WPARAM>(ch), 1);
            }
        }
        EndEditCell();
        if (m_hWnd) SetFocus();
        return {};
    }
    // The text goes back to the cell, and data-changed is signalled, only when OnCellButtonDown
    // returns TRUE.
    if (action == L"button") {
        auto p = parts(2);
        auto row = p.size() == 2 ? number(p[0]) : std::nullopt;
        auto col = p.size() == 2 ? number(p[1]) : std::nullopt;
        WDGridCell* cell = row && col ? GetCell(*row, *col) : nullptr;
        if (!cell) return platform::fail(strf("the grid has no cell \"%s\"", narrow(args).c_str()));
        if (!cols_[static_cast<size_t>(*col)]->HasCellButton()) return platform::fail(strf("column %d has no cell button", *col));
        cur_row_ = *row;
        cur_col_ = *col;
        CString text = cell->GetText();
        if (OnCellButtonDown(cell, text)) {
            cell->SetText(text);
            OnDataChanged();
        }
        return {};
    }
    // The column is optional and defaults to 0. A real double-click message is sent at the cell's
    // centre, so it takes the same path through PtToCell as a mouse click.
    if (action == L"dblclick") {
        auto p = parts(2);
        auto row = number(p[0]);
        auto col = p.size() == 2 ? number(p[1]) : std::optional<int>(0);
        if (!row || !col || *row >= GetRowNum() || *col >= std::max(GetColNum(), 1))
            return platform::fail(strf("the grid has no cell \"%s\"", narrow(args).c_str()));
        for (auto& r : rows_) r->selected_ = false;
        SelectRow(*row, TRUE);
        CPoint at = CellRect(*row, *col).CenterPoint();
        SendMessage(WM_LBUTTONDBLCLK, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(at.x), static_cast<WORD>(at.y))));
        return {};
    }
    if (action == L"select") {
        // Rows from 0, comma separated: those selected, every other row not.
        std::vector<int> chosen;
        // Every item is checked before the selection changes, so a bad item leaves the selection
        // as it was. The order of the items becomes the selection order.
        for (const std::wstring& item : parts(static_cast<size_t>(-1))) {
            auto row = number(item);
            if (!row || *row >= GetRowNum())
                return platform::fail(strf("select takes rows 0 to %d, not \"%s\"", GetRowNum() - 1, narrow(args).c_str()));
            chosen.push_back(*row);
        }
        for (auto& r : rows_) r->selected_ = false;
        for (int row : chosen) SelectRow(row, TRUE);
        return {};
    }
    // Actions this grid does not know go to the base window.
    return CWnd::ui_action(action, args);
}
