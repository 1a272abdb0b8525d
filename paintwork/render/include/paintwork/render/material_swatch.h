#pragma once
// The material swatch page: a list of render materials shown as a page of rendered samples in rows
// and columns, paged, with a selection, reporting the mouse to its parent. Every swatch is drawn
// off screen with the preview's scene and kept, so that repainting only copies the pictures.
#include "paintwork/render/material_preview.h"

#include "nexcore/image_draw.h"
#include "nexcore/tdptrlist.h"

#include <vector>

/// The kept picture of one cell.
class CSwatchImage : public TImageDrawDC {
public:
    ~CSwatchImage() override = default;
};

class CMaterialSwatchWnd : public CMaterialPreviewWnd {
public:
    CMaterialSwatchWnd();
    ~CMaterialSwatchWnd() override;

    /// Appends a copy of `material`.
    void AddMaterial(const CMaterialData& material);
    /// Drops every material and the selection; no material is current afterwards.
    void RemoveAllMaterials();
    /// Makes the valid indices of `indices` the selection, in their order (nothing is redrawn).
    void SetSelection(const std::vector<int>& indices);
    /// Makes swatch `index` the only selected one and the current one: the swatch that was
    /// selected is redrawn when it is on the page shown, and so is the new one; a swatch on another
    /// page brings its page. Nothing for an invalid index.
    void SelectOnly(int index);
    /// Replaces the material at `index` with a copy of `material`; 0 for an invalid index.
    int ReplaceMaterial(int index, const CMaterialData& material);
    /// Stores rows and columns when both are above 0 (unless the window is too small for cells of
    /// 5 pixels: then the old ones stay), and makes one cell per rows x columns of the arguments.
    void SetPageLayout(int rows, int columns);
    /// Draws every swatch of the current page with one off-screen bitmap and context; 0 when the
    /// bitmap cannot be made (the page is left filled with the background), else 1.
    int RenderPage();
    /// Draws the material at `index` into its cell (nothing for an invalid index).
    void RenderSwatch(int index, int refresh_dc = 0);
    /// Moves to page `page`: 1 when it moved, else 0.
    int GotoPage(int page);
    /// Sorts by the sort mode (0 by id, else by item), keeping the same materials selected.
    void SortMaterials();
    /// Copies the one selected material out: 1, or 0 unless exactly one valid swatch is selected.
    int GetSelectedMaterial(CMaterialData& material) const;

    int GetCurrentPage() const;
    int GetPageCount() const;
    int IsSelected(int index) const;
    int IsValidIndex(int index) const { return index >= 0 && index < m_materials.Length(); }
    /// The rectangle of cell `cell` of the page; empty for a cell outside the page.
    void GetCellRect(int cell, CRect& rect) const;
    /// The cell under a client point, -1 for none: a point anywhere in a cell's rectangle, its
    /// right and bottom edges included, picks that cell; the margins and a page too small for its
    /// cells pick none.
    int HitTest(CPoint point) const;

    /// Stores the shape only; the owner calls RenderPage.
    int SetShape(int shape) override;
    /// The preview's GL state without the viewport.
    void InitGL() override;

    int GetMaterialCount() const { return m_materials.Length(); }
    const CMaterialData* GetMaterialAt(int index) const;
    int GetCurIndex() const { return m_nCurIndex; }
    void SetCurIndex(int index) { m_nCurIndex = index; }
    std::vector<int> GetSelection() const;
    void SetSortMode(int mode) { m_nSortMode = mode; }
    int GetSortMode() const { return m_nSortMode; }
    int GetSelectMode() const { return m_nSelectMode; }
    void SetSelectMode(int mode) { m_nSelectMode = mode; }
    int GetRows() const { return m_nRows; }
    int GetColumns() const { return m_nColumns; }
    int GetCellCount() const { return m_cells.Length(); }
    /// The kept picture of cell `cell`, null for none.
    const CSwatchImage* GetCellImage(int cell) const;

    // Driver hooks: `click=[Ctrl+]CELL`, `dblclick=CELL` and `hover=CELL` on the page's cells;
    // `drop=[Shift+]CELL,TARGETID,WHERE` drags the selected swatches from CELL (pressed there, moved,
    // released) onto the item WHERE of control TARGETID (CWnd::ui_locate), Shift held when given.
    const char* ui_kind() const override { return "swatches"; }
    std::optional<std::wstring> ui_value() const override;
    Result<void> ui_action(const std::wstring& action, const std::wstring& args) override;

protected:
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);

private:
    int PerPage() const { return m_nRows * m_nColumns; }
    /// The largest square centred in the rectangle of cell `cell`.
    CRect SwatchSquare(int cell) const;
    void Select(int index);
    void Unselect(int index);
    void ClearSelection();
    void Notify(UINT message, WPARAM wparam, LPARAM lparam);
    Result<void> DriveDrop(const std::wstring& args);

    TDPtrList<CMaterialData> m_materials{1};
    TDPtrList<CSwatchImage> m_cells{1};
    TDPtrList<int> m_selection{1};
    int m_nRows = 3;
    int m_nColumns = 3;
    int m_nCurIndex = -1;
    int m_nSortMode = 0;
    int m_nSelectMode = 1;

    DECLARE_MESSAGE_MAP()
};
