#pragma once
// The companion library's grid: columns, rows of text cells, per-row data, selection and cell
// editors. Programs derive from WDGrid and answer its virtual notifications. The driver edits a
// cell with `@ID:cell=row,col,text` (the text typed into the cell's editor), presses a cell button
// with `@ID:button=row,col`, double-clicks with `@ID:dblclick=row[,col]`, selects with `@ID=#row` and
// selects several rows, one after the other, with `@ID:select=r1,r2,...` (every other row unselected).
#include <memory>
#include <vector>

#include "platform/mfc/ui/controls.h"

class WDGrid;
class WDGridRow;

/// Data a program attaches to a row; the row owns and deletes it.
class WRowData {
public:
    virtual ~WRowData() = default;
};

class WDGridCol {
public:
    int GetIndex() const { return index_; }
    const CString& GetName() const { return name_; }
    int GetWidth() const { return width_; }
    void SetWidth(int width) { width_ = width; }
    void SetReadOnly(BOOL read_only = TRUE) { read_only_ = read_only != FALSE; }
    BOOL IsReadOnly() const { return read_only_; }
    void SetCenterAlign(BOOL center = TRUE) { center_ = center != FALSE; }
    BOOL IsCenterAlign() const { return center_; }
    /// A button at the right of the column's cells (OnCellButtonDown).
    void SetCellButton(BOOL button = TRUE) { button_ = button != FALSE; }
    BOOL HasCellButton() const { return button_; }

private:
    friend class WDGrid;
    WDGrid* grid_ = nullptr;
    int index_ = 0;
    CString name_;
    int width_ = 0;
    bool read_only_ = false;
    bool center_ = false;
    bool button_ = false;
};

class WDGridCell {
public:
    CString GetText() const { return text_; }
    void SetText(LPCTSTR text) { text_ = text; }
    operator LPCTSTR() const { return text_; }
    WDGridCol* GetCol() const;
    WDGridRow* GetRow() const { return row_; }
    WDGrid* GetGrid() const;

private:
    friend class WDGridRow;
    WDGridRow* row_ = nullptr;
    int col_ = 0;
    CString text_;
};

class WDGridRow {
public:
    explicit WDGridRow(WDGrid* grid);
    virtual ~WDGridRow();
    WDGridRow(const WDGridRow&) = delete;
    WDGridRow& operator=(const WDGridRow&) = delete;

    /// Cell `col`; cells are added up to `col` when the row is shorter.
    WDGridCell& operator[](int col);
    int GetCellNum() const { return static_cast<int>(cells_.size()); }
    /// Index of the row in its grid, -1 before it is appended.
    int GetIndex() const;
    WDGrid* GetGrid() const { return grid_; }
    /// Attaches `data`, deleting what was attached before.
    void SetExtendData(WRowData* data) { data_.reset(data); }
    WRowData* GetExtendData() const { return data_.get(); }
    BOOL IsSelected() const { return selected_; }

private:
    friend class WDGrid;
    WDGrid* grid_;
    std::vector<std::unique_ptr<WDGridCell>> cells_;
    std::unique_ptr<WRowData> data_;
    bool selected_ = false;
    unsigned long selected_at_ = 0;   // when it was last selected (the grid's count), 0: unknown
};

/// The editor of one cell while it is edited. The grid owns it and ends it through Destroy.
class WCellCtrl {
public:
    explicit WCellCtrl(WDGridCell* cell) : m_pCell(cell) {}
    virtual ~WCellCtrl() = default;
    virtual void Destroy() = 0;
    virtual CWnd* GetWnd() = 0;
    /// Creates and shows the editor over `rect` (grid client coordinates) and gives it the focus.
    virtual BOOL Show(const CRect& rect) = 0;
    virtual BOOL IsModified() = 0;
    virtual void GetText(CString& text) = 0;
    virtual BOOL IsSelStartAtBegin() = 0;
    virtual BOOL IsSelEndAtEnd() = 0;
    virtual BOOL CanLeaveUp() { return TRUE; }
    virtual BOOL CanLeaveDown() { return TRUE; }
    virtual void SetModified(BOOL modified) = 0;
    virtual void SetText(LPCTSTR text) = 0;

    /// True when `wnd` is the editor's window or one of its children.
    BOOL IsMyFocus(CWnd* wnd);
    WDGridCell* GetCell() const { return m_pCell; }

protected:
    WDGridCell* m_pCell;
};

class WDGrid : public CWnd {
    DECLARE_DYNAMIC(WDGrid)
public:
    /// `tree_lines` draws tree lines; `max_undo` is the depth of the edit history (kept for callers).
    explicit WDGrid(BOOL tree_lines = FALSE, LONG max_undo = 100);
    ~WDGrid() override;

    /// Creates the grid window as control `id` of `parent`, over the template control of that id
    /// when there is one (which it replaces). Non-zero on success.
    BOOL Create(CWnd* parent, UINT id, DWORD style);

    // Columns
    WDGridCol* AppendCol(LPCTSTR name, int width);
    int GetColNum() const { return static_cast<int>(cols_.size()); }
    WDGridCol* GetCol(int index) const;
    void SetColFixLength(BOOL fixed) { fixed_length_ = fixed != FALSE; }
    void SetColPosFix(BOOL fixed) { fixed_position_ = fixed != FALSE; }
    void SetTreeLine(BOOL lines) { tree_lines_ = lines != FALSE; }
    /// Stretches the last column over the width the others leave.
    void FitLastCol();

    // Rows (appended rows belong to the grid)
    int AppendRow(WDGridRow* row);
    int InsertRow(int index, WDGridRow* row);
    BOOL DeleteRow(int index);
    /// Removes every row and column.
    void Clear();
    int GetRowNum() const { return static_cast<int>(rows_.size()); }
    /// Grows with empty rows or shrinks to `count` rows.
    void SetRowNum(int count);
    BOOL IsEmpty() const { return rows_.empty(); }
    WDGridRow& operator[](int row);
    WDGridCell* GetCell(int row, int col);
    int IndexOf(const WDGridRow* row) const;

    // Selection
    void SelectRow(int index, BOOL select);
    int GetCurRowIndex() const { return cur_row_; }
    WDGridRow* CurRow() const;
    WDGridCell* GetCur() const;
    /// The selected rows in the order they were selected (rows whose order is not known, in row
    /// order).
    std::vector<WDGridRow*> selected_rows() const;
    /// Appends the selected rows, in the order of selected_rows, to a table (anything with
    /// AddTail); returns how many.
    template <class Table>
    int GetSel(Table& rows) const {
        auto sel = selected_rows();
        for (WDGridRow* r : sel) rows.AddTail(r);
        return static_cast<int>(sel.size());
    }

    // Editing
    /// Starts editing a cell with the editor of OnGetCellEdit; FALSE for read-only columns.
    BOOL BeginEditCell(int row, int col);
    /// Ends the current edit: a modified text goes into the cell and OnDataChanged runs.
    void EndEditCell();
    void AutoCloseCell(int delay_ms);
    WCellCtrl* GetEditCtrl() const { return editor_; }
    void ShowActive(BOOL show) { show_active_ = show != FALSE; }
    BOOL IsActiveShown() const { return show_active_; }
    /// True when `wnd` is the grid or a window inside it.
    BOOL IsMyFocus(CWnd* wnd) const;
    int GetRowSpace() const { return 2; }
    int GetRowHeight() const { return 20; }
    /// Deletes the selected rows (or the current one).
    BOOL DoDelete();
    BOOL DoInsertRowAfter();
    BOOL DoAppendRow(BOOL edit = TRUE);
    /// The cell under a client point.
    BOOL PtToCell(CPoint point, int& row, int& col) const;
    CRect CellRect(int row, int col) const;

    // Notifications for derived grids
    virtual WCellCtrl* OnGetCellEdit(WDGridCell* cell);
    virtual void OnInsertRow(WDGridRow* row);
    virtual void OnDataChanged() {}
    virtual void OnDblClick(WDGridRow* row) { (void)row; }
    virtual BOOL OnCellButtonDown(WDGridCell* cell, CString& text);
    virtual void OnBeforeRefresh(CDC* dc, WDGridCell* cell);
    virtual BOOL OnCellButtonTip(int row, int col, CString& text);
    /// The tip of cell (row, col) while the mouse rests on it: TRUE with `text` set to show one,
    /// FALSE for none (the default).
    virtual BOOL OnCellTip(int row, int col, CString& text);

    // Driver hooks
    const char* ui_kind() const override { return "grid"; }
    std::optional<std::wstring> ui_value() const override;
    Result<void> ui_set_value(const std::wstring& value) override;
    Result<void> ui_action(const std::wstring& action, const std::wstring& args) override;

protected:
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::unique_ptr<WDGridCol>> cols_;
    std::vector<std::unique_ptr<WDGridRow>> rows_;
    int cur_row_ = -1;
    int cur_col_ = 0;
    WCellCtrl* editor_ = nullptr;
    bool ending_edit_ = false;
    bool tree_lines_;
    LONG max_undo_;
    bool fixed_length_ = false;
    bool fixed_position_ = false;
    bool show_active_ = true;
    unsigned long selections_ = 0;   // rows selected so far: the stamp of the next one
};
