#pragma once
// The thumbnail pane of the image library: the image files of one folder as pages of rows x
// columns thumbnails, with a current image moved by mouse, rows and pages. Files are read only
// when a page is rendered; other repaints draw the pictures each cell keeps.
#include "nexcore/image_draw.h"
#include "nexcore/tdptrlist.h"
#include "platform/mfc/ui/controls.h"

#include <string>
#include <vector>

/// Posted to the parent (wParam: the new current index) after a click made another image current.
inline constexpr UINT WM_THUMB_SELCHANGED = WM_USER + 303;
/// Posted to the parent (wParam: the current index) after a double click on an image.
inline constexpr UINT WM_THUMB_DBLCLK = WM_USER + 302;

namespace paintwork {
/// What every thumbnail pane shares while the plug-in is loaded: the page layout, the current
/// index and the sort mode (0 the order handed in, 1 sorted without regard to case).
struct ThumbnailState {
    int rows = 3;
    int columns = 2;
    int current = 0;
    int sort_mode = 0;
};
ThumbnailState& thumbnail_state();

/// Sorts ANSI texts ascending without regard to case (double-byte characters compared whole), by
/// passes over neighbouring pairs until a pass exchanges nothing; equal texts keep their order.
void sort_no_case(std::vector<std::string>& texts);
}  // namespace paintwork

class CThumbnailGrid : public CStatic {
public:
    CThumbnailGrid();
    ~CThumbnailGrid() override;

    /// The files to show: `folder` (a separator is added when it has none) joined with each name,
    /// in the order handed in; the sorted list is made from them.
    void SetFiles(const char* folder, const std::vector<std::string>& names);
    /// Rows and columns of a page; the cells are made again when their number changes. Does not
    /// repaint.
    void SetLayout(int rows, int columns);
    /// Switches the order; the current file stays current at its index in the other order. Does
    /// not repaint.
    void SetSortMode(int mode);
    /// Makes `index` current: the two cells are redrawn when it lies on the page shown, else its
    /// page is rendered.
    void SetCurrent(int index);
    /// Moves to page `page`, keeping the place on the page (the last image when that is past the
    /// end); below the first page the first image, past the last the last one. 1 when it moved.
    int GotoPage(int page);
    /// One row down (at most to the last image); 0 on the last row.
    int NextRow();
    /// One row up (at least to the first image); 0 on the first row.
    int PrevRow();
    /// To row `row`, keeping the column (at most the last image); 0 for the current row or a row
    /// that does not exist.
    int GotoRow(int row);
    /// Paints the whole page, reading each cell's file.
    void RenderPage();
    /// Gives the old cell the plain frame and the new one the current frame, repainting both from
    /// their kept pictures; only when both lie on the page shown.
    void RedrawSelection(int old_index, int new_index);

    /// The current file's full name; empty when the index names none.
    std::string GetCurrentFile() const;
    /// The full name of file `index` in the current order; empty for an invalid index.
    std::string GetFile(int index) const;
    int GetFileCount() const;
    int GetPageCount() const;
    int GetCurrentPage() const;
    int GetCurrentIndex() const;
    int GetCellCount() const { return m_cells.Length(); }
    int GetRows() const;
    int GetColumns() const;
    CPoint GetRightClickPoint() const { return m_ptRight; }
    /// The rectangle of cell `cell` of the page (inside its 2-pixel gap); empty outside the page.
    CRect GetCellRect(int cell) const;
    /// The cell under a client point, -1 for none. A point on a cell's right or bottom edge belongs
    /// to that cell; a pane too small for its cells has none.
    int HitTest(CPoint point) const;
    /// The picture cell `cell` keeps, null for none.
    const TImageDrawDCEx* GetCellImage(int cell) const;

    // Driver hooks: `click=CELL` and `dblclick=CELL` on the page's cells.
    const char* ui_kind() const override { return "thumbnails"; }
    std::optional<std::wstring> ui_value() const override;
    Result<void> ui_action(const std::wstring& action, const std::wstring& args) override;

protected:
    void PreSubclassWindow() override;
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    int PerPage() const;
    bool IsValid(int index) const { return index >= 0 && index < GetFileCount(); }
    bool OnPage(int index) const;
    const std::vector<std::string>& Files() const;
    void BuildCells();
    /// Moves the current index to `index`, repainting what changed.
    void MoveTo(int index);
    void DrawFrame(CDC& dc, int cell, bool current) const;
    /// Draws cell `cell` for `index`: its frame and its picture, read again when `read`.
    void DrawCell(CDC& dc, int cell, int index, bool read);
    void PickCell(CPoint point);

    TDPtrList<TImageDrawDCEx> m_cells{1};
    std::vector<std::string> m_given;
    std::vector<std::string> m_sorted;
    CPoint m_ptRight{0, 0};
    bool m_bSizeChanged = false;
};
