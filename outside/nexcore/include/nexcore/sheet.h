#pragma once
// The table entity TDbSheet (DXF VSK_SHEET) and its parts: cell styles, cells, rows, columns,
// the title and merge ranges. Rows and columns count from 0; the title is not a row. Sizes are
// paper sizes: the table draws them multiplied by its print scale.
#include "nexcore/entity_base.h"

#include <cstdint>
#include <memory>
#include <vector>

class TFieldStream;

/// The look of a cell: text height, style, alignment (host text modes), wrapping, colour and
/// flag bits (0..127).
class TGridStyle {
public:
    TGridStyle() = default;
    TGridStyle(const TGridStyle&) = default;
    TGridStyle& operator=(const TGridStyle&) = default;
    bool operator==(const TGridStyle&) const = default;

    /// A style with override-all set wins over its column's style.
    void SetOverrideAll(bool on = true) { override_ = on; }
    bool IsOverrideAll() const { return override_; }
    void SetTextWrap(bool on = true) { wrap_ = on; }
    bool IsTextWrap() const { return wrap_; }
    void SetTextHeight(double h) { if (h > 0) height_ = h; }
    double GetTextHeight() const { return height_; }
    void SetTextStyleId(AcDbObjectId id);
    /// The text style, found again by name in the database when it was read from a file.
    AcDbObjectId GetTextStyleId() const { return style_id_; }
    const std::wstring& GetTextStyleName() const { return style_name_; }
    void SetHorMode(int mode) { hmode_ = static_cast<std::int16_t>(mode); }
    int GetHorMode() const { return hmode_; }
    void SetVerMode(int mode) { vmode_ = static_cast<std::int16_t>(mode); }
    int GetVerMode() const { return vmode_; }
    void SetFlagBit(int bit, int on);
    bool GetFlagBit(int bit) const;
    /// Host colour index of the text; 0 when never set.
    void SetTextColor(int color) { color_ = static_cast<std::int16_t>(color); }
    int GetTextColor() const { return color_; }

    void File(TFieldStream& s, AcDbDatabase* db);

private:
    bool override_ = false, wrap_ = false;
    double height_ = 3.5;
    AcDbObjectId style_id_;
    std::wstring style_name_;
    std::int16_t hmode_ = AcDb::kTextMid, vmode_ = AcDb::kTextVertMid, color_ = 0;
    std::uint64_t flags_[2] = {0, 0};
};

/// A merged block of cells: coordinates by axis, 0 the column and 1 the row.
class TGridRange {
public:
    TGridRange() = default;
    TGridRange(int firstRow, int firstColumn, int lastRow, int lastColumn)
        : min_{firstColumn, firstRow}, max_{lastColumn, lastRow} {}
    int GetCoordMin(int axis) const { return min_[axis ? 1 : 0]; }
    int GetCoordMax(int axis) const { return max_[axis ? 1 : 0]; }
    void SetCoordMin(int axis, int v) { min_[axis ? 1 : 0] = v; }
    void SetCoordMax(int axis, int v) { max_[axis ? 1 : 0] = v; }
    bool Contains(int row, int column) const {
        return row >= min_[1] && row <= max_[1] && column >= min_[0] && column <= max_[0];
    }
    bool operator==(const TGridRange&) const = default;

private:
    int min_[2] = {0, 0}, max_[2] = {0, 0};
};

/// One cell: its text exactly as set, its style, and the merge range it belongs to.
class TGridCell {
public:
    TGridCell() = default;
    explicit TGridCell(const TGridStyle& style) : style_(style) {}
    TGridCell(const TGridCell&) = default;
    TGridCell& operator=(const TGridCell&) = default;

    void SetText(const wchar_t* text) { text_ = text ? text : L""; }
    const wchar_t* GetText() const { return text_.c_str(); }
    TGridStyle& GetGridStyle() { return style_; }
    const TGridStyle& GetGridStyle() const { return style_; }
    void SetGridStyle(const TGridStyle& style) { style_ = style; }
    /// True when the cell is part of merged cells.
    bool IsRange() const { return in_range_; }
    const TGridRange& GetRange() const { return range_; }

private:
    friend class TDbSheet;
    std::wstring text_;
    TGridStyle style_;
    TGridRange range_;
    bool in_range_ = false;
};

/// A row: height (paper units) and how it is kept: style 0 fixed, any other value grows with
/// its wrapped texts when the sheet recomputes heights.
class TSheetRow {
public:
    TSheetRow() = default;
    explicit TSheetRow(double height) : height_(height) {}
    virtual ~TSheetRow() = default;
    void SetHeight(double h) { if (h > 0) height_ = h; }
    double GetHeight() const { return height_; }
    void SetRowHeightStyle(int style) { style_ = style; }
    int GetRowHeightStyle() const { return style_; }

protected:
    friend class TDbSheet;
    double height_ = 7.0;
    int style_ = 0;
};

/// The title above row 0: a row with its own cell (and its style) that can be hidden.
class TSheetTitle : public TSheetRow {
public:
    TSheetTitle() : TSheetRow(10.0) {}
    bool IsVisible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    TGridCell& GetCell() { return cell_; }
    const TGridCell& GetCell() const { return cell_; }

private:
    friend class TDbSheet;
    TGridCell cell_;
    bool visible_ = true;
};

/// A column: width (paper units) and, optionally, a style for its cells.
class TSheetColumn {
public:
    TSheetColumn() = default;
    explicit TSheetColumn(double width) : width_(width) {}
    void SetWidth(double w) { if (w > 0) width_ = w; }
    double GetWidth() const { return width_; }
    void SetGridStyle(const TGridStyle& style) { style_ = style; has_style_ = true; }
    const TGridStyle* GetGridStyle() const { return has_style_ ? &style_ : nullptr; }

private:
    friend class TDbSheet;
    double width_ = 20.0;
    TGridStyle style_;
    bool has_style_ = false;
};

/// The table entity. Its location is the top-left corner of the title (or of row 0 when the
/// title is hidden).
class TDbSheet : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbSheet);
    TDbSheet();
    ~TDbSheet() override;

    void SetLocation(const AcGePoint3d& p) { assertWriteEnabled(); location_ = p; }
    const AcGePoint3d& GetLocation() const { return location_; }

    void SetTitleText(const wchar_t* text) { title_.cell_.SetText(text); }
    const wchar_t* GetTitleText() const { return title_.cell_.GetText(); }
    /// The title's text colour (0 when never set); `style` when given receives its style.
    int GetTitleTextColor(TGridStyle* style = nullptr) const;
    TSheetTitle* GetTitle() { return &title_; }
    const TSheetTitle* GetTitle() const { return &title_; }

    /// The default style of new cells.
    void SetGridStyle(const TGridStyle& style) { style_ = style; }
    const TGridStyle& GetGridStyle() const { return style_; }
    /// The default height of new rows; with `applyToRows` non-zero every row takes it too.
    void SetRowHeight(double height, int applyToRows = 0);
    double GetRowHeight() const { return row_height_; }

    /// Makes a rows x columns sheet of empty cells with the default style; earlier cells and
    /// merges are dropped. False for negative counts.
    bool InitSheet(int rows, int columns, double rowHeight, double columnWidth);
    int GetRowNum() const { return static_cast<int>(rows_.size()); }
    int GetColumnNum() const { return static_cast<int>(columns_.size()); }

    /// The cell at (row, column); out-of-range indexes are a caller's fault and abort.
    TGridCell& operator()(int row, int column);
    const TGridCell& operator()(int row, int column) const;
    TSheetRow* GetRow(int row);
    TSheetColumn* GetColumn(int column);
    /// A column's width: in paper units with `paper` non-zero, else in drawing units.
    double GetColumnWidth(int column, int paper = 1) const;
    /// The total width: in drawing units for 0, in paper units otherwise.
    double GetSheetWidth(int paper = 0) const;
    /// The total height (title included when visible), likewise.
    double GetSheetHeight(int paper = 0) const;

    /// Merges the block; ranges it overlaps are dissolved first. False when the block leaves
    /// the sheet or is a single cell.
    bool MergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn);
    /// Splits the range holding (row, column); false when there is none.
    bool UnmergeCells(int row, int column);
    const std::vector<TGridRange>& GetRanges() const { return ranges_; }

    /// Remove one row or column; later ones move down by one index and merges shrink or move
    /// with them (a merge reduced to one cell ends). False for a bad index.
    bool RemoveRow(int row);
    /// Removes the rows at `rows`, numbered as before any of them goes (in any order, repeats
    /// counted once): the same sheet as removing them one by one, in one pass. False, with
    /// nothing removed, when an index is bad.
    bool RemoveRows(std::vector<int> rows);
    bool RemoveColumn(int column);
    /// Inserts `column` (taken over) before `index` (GetColumnNum() appends) with empty cells in
    /// its style or the default; merges spanning the place widen. False (and `column` deleted) for
    /// a bad index.
    bool AddColumnAt(int index, TSheetColumn* column);
    /// Inserts an empty row before `index`.
    bool AddRowAt(int index, double height = 0);

    /// Recomputes the heights of rows first..last (style other than 0) from their wrapped
    /// texts: the tallest cell's lines need 1.5 text heights each plus half a height; a row never
    /// ends below the default row height.
    void CalculateRowHeight(int row) { CalculateRowHeight(row, row); }
    void CalculateRowHeight(int firstRow, int lastRow);

    /// The style a cell draws with: its own when override-all is set or its column has none,
    /// else its column's.
    const TGridStyle& EffectiveStyle(int row, int column) const;
    /// The lines the text of a cell (or merged block) draws in, wrapped to its width.
    std::vector<std::wstring> CellLines(int row, int column) const;

    bool IsValid() const override { return !rows_.empty() && !columns_.empty(); }
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbSheet"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;

private:
    void SyncRanges();
    double ColumnX(int column) const;   // paper offset of the column's left edge
    double RowY(int row) const;         // paper offset of the row's top edge below the location

    AcGePoint3d location_;
    TSheetTitle title_;
    TGridStyle style_;
    double row_height_ = 7.0;
    std::vector<TSheetRow> rows_;
    std::vector<std::unique_ptr<TSheetColumn>> columns_;
    std::vector<std::vector<TGridCell>> cells_;   // [row][column]
    std::vector<TGridRange> ranges_;
};
