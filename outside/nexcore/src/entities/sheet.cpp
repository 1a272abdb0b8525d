// The table entity: cells, styles, merges, row and column edits, heights from wrapped texts,
// drawing and filing.
#include "nexcore/sheet.h"

#include "nexcore/annotation.h"

#include "entities_internal.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using nexcore::entities::style_id_of;
using nexcore::entities::style_name_of;

namespace {
// Multiplies a style's text height to give the distance between the baselines of wrapped lines.
// CalculateRowHeight and draw_cell_text both use it, so a row's height fits its text as drawn.
constexpr double kLinePitch = 1.5;   // line pitch in text heights
// Added once per row on top of the lines' pitch: three lines of height 2.5 need 3 × 1.5 × 2.5 +
// 0.5 × 2.5 = 12.5.
constexpr double kPadding = 0.5;     // extra height of a row in text heights
// Upper bound on rows times columns. The product is taken in 64 bits, so 1000 × 1000 passes and
// 1001 × 1000 fails without overflow. InitSheet and reading a file both refuse larger sheets.
constexpr int kMaxCells = 1000000;

/// The width factor of a cell style's text style (1 for none): cell texts are as wide as their
/// style makes them. A style read from a file before the table joined a drawing has only its name:
/// it is found by that name in `db` (else the working drawing), so that a table reopened draws as
/// it was made.
double width_factor_of(const TGridStyle& style, AcDbDatabase* db) {
    AcDbObjectId id = style.GetTextStyleId();
    if (id.isNull() && !style.GetTextStyleName().empty()) {
        if (!db) db = acdbHostApplicationServices()->workingDatabase();
        if (db) id = style_id_of(db, style.GetTextStyleName());
    }
    if (id.isNull()) return 1.0;
    AcDbTextStyleTableRecord* rec = nullptr;
    // A text style record that cannot be opened for read also gives 1, so drawing goes on instead
    // of failing.
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return 1.0;
    double f = rec->xScale();
    rec->close();
    // A zero, negative or NaN x scale falls back to 1.
    return f > 0 ? f : 1.0;
}

}  // namespace

// --- TGridStyle -------------------------------------------------------------------------------

void TGridStyle::SetTextStyleId(AcDbObjectId id) {
    // The name is kept beside the id, so filing can write the name and reading can find the id
    // again by it.
    style_id_ = id;
    style_name_ = style_name_of(id);
}

// Flags fill 128 bits in two 64-bit words: bit 70 goes to word 1 as mask 1 << 6. Bits outside
// 0..127 are ignored, and GetFlagBit reads them as false.
void TGridStyle::SetFlagBit(int bit, int on) {
    if (bit < 0 || bit >= 128) return;
    std::uint64_t mask = std::uint64_t(1) << (bit % 64);
    if (on) flags_[bit / 64] |= mask;
    else flags_[bit / 64] &= ~mask;
}

bool TGridStyle::GetFlagBit(int bit) const {
    if (bit < 0 || bit >= 128) return false;
    return (flags_[bit / 64] >> (bit % 64)) & 1;
}

// One routine both writes and reads. Each field call fills the member on reading and emits it on
// writing, so the order of these calls is the file format and must be the same in both directions.
void TGridStyle::File(TFieldStream& s, AcDbDatabase* db) {
    s.Flag(280, override_);
    s.Flag(281, wrap_);
    s.Real(40, height_);
    s.Text(7, style_name_);
    s.Short(72, hmode_);
    s.Short(73, vmode_);
    s.Short(62, color_);
    for (auto& word : flags_) {
        // Each 64-bit word is filed as two signed 32-bit halves, low in 93 and high in 94. When
        // rebuilt, the halves pass through uint32 so that a negative low half does not sign-extend
        // into the high bits. On writing, the rebuilt word equals the original.
        std::int32_t lo = static_cast<std::int32_t>(word & 0xFFFFFFFFu), hi = static_cast<std::int32_t>(word >> 32);
        s.Long(93, lo);
        s.Long(94, hi);
        word = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) | static_cast<std::uint32_t>(lo);
    }
    // After reading, only the name is known, so the id is looked up by name in `db`.
    if (s.IsReading()) style_id_ = style_id_of(db, style_name_);
}

// --- TDbSheet ---------------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbSheet, TDbEntity, 0, 0, 1, VSK_SHEET, NEXCORE)

TDbSheet::TDbSheet() { title_.cell_.GetGridStyle().SetTextHeight(7.0); }
TDbSheet::~TDbSheet() = default;

// Copies the whole title style out when `style` is given; either way the return is the title's
// text colour.
int TDbSheet::GetTitleTextColor(TGridStyle* style) const {
    if (style) *style = title_.cell_.GetGridStyle();
    return title_.cell_.GetGridStyle().GetTextColor();
}

// Non-positive and NaN heights are ignored. The new default applies to rows added later; existing
// rows change only when `applyToRows` is nonzero.
void TDbSheet::SetRowHeight(double height, int applyToRows) {
    if (!(height > 0)) return;
    row_height_ = height;
    if (applyToRows)
        for (auto& r : rows_) r.SetHeight(height);
}

// Replaces the whole grid: rows, columns, cells and merges. A non-positive row height keeps the
// current default, and a non-positive column width gives 20. Each cell starts with a copy of the
// sheet style.
bool TDbSheet::InitSheet(int rows, int columns, double rowHeight, double columnWidth) {
    assertWriteEnabled();
    if (rows < 0 || columns < 0 || static_cast<long long>(rows) * columns > kMaxCells) return false;
    if (rowHeight > 0) row_height_ = rowHeight;
    rows_.assign(rows, TSheetRow(row_height_));
    columns_.clear();
    for (int c = 0; c < columns; ++c) columns_.push_back(std::make_unique<TSheetColumn>(columnWidth > 0 ? columnWidth : 20.0));
    cells_.assign(rows, std::vector<TGridCell>(columns, TGridCell(style_)));
    ranges_.clear();
    return true;
}

TGridCell& TDbSheet::operator()(int row, int column) {
    // Access outside the grid is a broken precondition. The process prints the cell and the sheet
    // size and aborts, rather than return a reference to nothing.
    if (row < 0 || row >= GetRowNum() || column < 0 || column >= GetColumnNum()) {
        std::fprintf(stderr, "TDbSheet: cell (%d, %d) outside a %d x %d sheet\n", row, column, GetRowNum(), GetColumnNum());
        std::abort();
    }
    return cells_[row][column];
}

// The const form reuses the checked mutable one; the cast only lets the two share one bounds
// check.
const TGridCell& TDbSheet::operator()(int row, int column) const { return const_cast<TDbSheet&>(*this)(row, column); }

// Out-of-range rows, like out-of-range columns in GetColumn, give null instead of aborting.
TSheetRow* TDbSheet::GetRow(int row) { return row >= 0 && row < GetRowNum() ? &rows_[row] : nullptr; }

TSheetColumn* TDbSheet::GetColumn(int column) {
    return column >= 0 && column < GetColumnNum() ? columns_[column].get() : nullptr;
}

// Widths are stored in paper units. A zero `paper` scales by pscale_, so a 20-wide column at
// pscale_ 100 measures 2000 in the drawing.
double TDbSheet::GetColumnWidth(int column, int paper) const {
    if (column < 0 || column >= GetColumnNum()) return 0;
    return columns_[column]->GetWidth() * (paper ? 1.0 : pscale_);
}

double TDbSheet::GetSheetWidth(int paper) const {
    double w = 0;
    for (const auto& c : columns_) w += c->GetWidth();
    return w * (paper ? 1.0 : pscale_);
}

// A hidden title adds nothing; a visible one sits above the first row.
double TDbSheet::GetSheetHeight(int paper) const {
    double h = title_.IsVisible() ? title_.GetHeight() : 0;
    for (const auto& r : rows_) h += r.GetHeight();
    return h * (paper ? 1.0 : pscale_);
}

// Rebuilds each cell's copy of its merge from ranges_. Every cell is cleared first, so cells of
// dissolved or moved merges lose their stale range. Cells are indexed without checks, so every
// merge must lie inside the grid.
void TDbSheet::SyncRanges() {
    for (auto& row : cells_)
        for (auto& cell : row) cell.in_range_ = false;
    for (const auto& r : ranges_)
        for (int i = r.GetCoordMin(1); i <= r.GetCoordMax(1); ++i)
            for (int j = r.GetCoordMin(0); j <= r.GetCoordMax(0); ++j) {
                cells_[i][j].in_range_ = true;
                cells_[i][j].range_ = r;
            }
}

// Corners may come in any order, and a single cell is refused. Each existing merge that overlaps
// the new block is removed before the block is added, which keeps merges from overlapping one
// another.
bool TDbSheet::MergeCells(int r0, int c0, int r1, int c1) {
    if (r0 > r1) std::swap(r0, r1);
    if (c0 > c1) std::swap(c0, c1);
    if (r0 < 0 || c0 < 0 || r1 >= GetRowNum() || c1 >= GetColumnNum()) return false;
    if (r0 == r1 && c0 == c1) return false;
    TGridRange n(r0, c0, r1, c1);
    // Two blocks overlap unless one lies wholly above, below, left or right of the other.
    const size_t dissolved = std::erase_if(ranges_, [&](const TGridRange& r) {
        return !(r.GetCoordMax(1) < r0 || r.GetCoordMin(1) > r1 || r.GetCoordMax(0) < c0 || r.GetCoordMin(0) > c1);
    });
    ranges_.push_back(n);
    // A dissolved merge may have covered cells outside the new block, and those cells must be
    // cleared, so a full resync is needed.
    if (dissolved) {
        SyncRanges();
        return true;
    }
    // Nothing else changed: only the new block's cells learn their range (a whole pass per merge
    // made tables of many merges slow to build).
    for (int i = r0; i <= r1; ++i)
        for (int j = c0; j <= c1; ++j) {
            cells_[i][j].in_range_ = true;
            cells_[i][j].range_ = n;
        }
    return true;
}

// Removes the merge that covers the cell; the result tells whether there was one. The resync runs
// even when nothing was removed.
bool TDbSheet::UnmergeCells(int row, int column) {
    auto before = ranges_.size();
    std::erase_if(ranges_, [&](const TGridRange& r) { return r.Contains(row, column); });
    SyncRanges();
    return ranges_.size() != before;
}

namespace {
// Merges left a single cell or none end.
void drop_collapsed(std::vector<TGridRange>& ranges) {
    // Example: a merge over row 2 only and columns 0..1 has rows 2..1 after row 2 is removed, so
    // it is dropped as empty.
    std::erase_if(ranges, [](const TGridRange& r) {
        return r.GetCoordMax(0) < r.GetCoordMin(0) || r.GetCoordMax(1) < r.GetCoordMin(1) ||
               (r.GetCoordMin(0) == r.GetCoordMax(0) && r.GetCoordMin(1) == r.GetCoordMax(1));
    });
}
// Removing index `at` on one axis: ranges after it move down, ranges over it shrink, ranges
// that end up a single cell (or empty) end.
void ranges_after_removal(std::vector<TGridRange>& ranges, int axis, int at) {
    // Axis 0 is columns, axis 1 is rows. Removing row 3: rows 2..4 shrink to 2..3, rows 5..6 move
    // to 4..5, and rows 0..1 stay.
    for (auto& r : ranges) {
        int lo = r.GetCoordMin(axis), hi = r.GetCoordMax(axis);
        if (lo > at) { r.SetCoordMin(axis, lo - 1); r.SetCoordMax(axis, hi - 1); }
        else if (hi >= at) r.SetCoordMax(axis, hi - 1);
    }
    drop_collapsed(ranges);
}
// Inserting before `at`: ranges from it on move up, ranges across it widen.
void ranges_after_insertion(std::vector<TGridRange>& ranges, int axis, int at) {
    // Inserting at a merge's first index moves the merge rather than widening it. Inserting at 3:
    // rows 3..4 become 4..5, while rows 2..4 become 2..5.
    for (auto& r : ranges) {
        int lo = r.GetCoordMin(axis), hi = r.GetCoordMax(axis);
        if (lo >= at) { r.SetCoordMin(axis, lo + 1); r.SetCoordMax(axis, hi + 1); }
        else if (hi >= at) r.SetCoordMax(axis, hi + 1);
    }
}
}  // namespace

// The row, its cells and the merges change together, so the grid stays rectangular and merge
// indices are valid before SyncRanges runs.
bool TDbSheet::RemoveRow(int row) {
    if (row < 0 || row >= GetRowNum()) return false;
    rows_.erase(rows_.begin() + row);
    cells_.erase(cells_.begin() + row);
    ranges_after_removal(ranges_, 1, row);
    SyncRanges();
    return true;
}

// Indices are sorted and deduplicated first, so their order and any repeats do not matter. An
// empty list succeeds, and any index out of range fails with nothing changed.
bool TDbSheet::RemoveRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty()) return true;
    if (rows.front() < 0 || rows.back() >= GetRowNum()) return false;
    // Rows and cells close up in one pass.
    size_t to = 0, next = 0;
    for (size_t from = 0; from < rows_.size(); ++from) {
        // `next` walks the sorted removal list in step with `from`, so each kept row moves down
        // once.
        if (next < rows.size() && rows[next] == static_cast<int>(from)) {
            ++next;
            continue;
        }
        if (to != from) {
            rows_[to] = std::move(rows_[from]);
            cells_[to] = std::move(cells_[from]);
        }
        ++to;
    }
    rows_.resize(to);
    cells_.resize(to);
    // A merge moves up by the rows gone above it and shrinks by those gone inside it; one left a
    // single cell or none ends: as one removal after another would leave it.
    auto gone_before = [&](int row) {
        // Counts the removed rows below `row`. Example: removing rows 2 and 5 from a merge over
        // rows 3..6 gives min 3 − 1 = 2 and max 6 − gone_before(7) = 6 − 2 = 4, which matches the
        // surviving rows 3, 4 and 6, now at 2..4.
        return static_cast<int>(std::lower_bound(rows.begin(), rows.end(), row) - rows.begin());
    };
    for (auto& r : ranges_) {
        const int lo = r.GetCoordMin(1), hi = r.GetCoordMax(1);
        r.SetCoordMin(1, lo - gone_before(lo));
        r.SetCoordMax(1, hi - gone_before(hi + 1));
    }
    drop_collapsed(ranges_);
    SyncRanges();
    return true;
}

// Works like RemoveRow on the column axis: the column's cell leaves every row of cells.
bool TDbSheet::RemoveColumn(int column) {
    if (column < 0 || column >= GetColumnNum()) return false;
    columns_.erase(columns_.begin() + column);
    for (auto& r : cells_) r.erase(r.begin() + column);
    ranges_after_removal(ranges_, 0, column);
    SyncRanges();
    return true;
}

// Takes ownership of `column` at once, so the column is deleted when the call fails. The new cells
// copy the column's own style if it has one, else the sheet style. `index` may equal the column
// count, to append.
bool TDbSheet::AddColumnAt(int index, TSheetColumn* column) {
    std::unique_ptr<TSheetColumn> owned(column);
    if (!owned || index < 0 || index > GetColumnNum()) return false;
    const TGridStyle& st = owned->GetGridStyle() ? *owned->GetGridStyle() : style_;
    for (auto& r : cells_) r.insert(r.begin() + index, TGridCell(st));
    columns_.insert(columns_.begin() + index, std::move(owned));
    ranges_after_insertion(ranges_, 0, index);
    SyncRanges();
    return true;
}

bool TDbSheet::AddRowAt(int index, double height) {
    if (index < 0 || index > GetRowNum()) return false;
    // A non-positive height gives the default row height.
    rows_.insert(rows_.begin() + index, TSheetRow(height > 0 ? height : row_height_));
    std::vector<TGridCell> cells;
    // Each new cell takes its column's style when the column has one, as in AddColumnAt.
    for (const auto& c : columns_) cells.emplace_back(c->GetGridStyle() ? *c->GetGridStyle() : style_);
    cells_.insert(cells_.begin() + index, std::move(cells));
    ranges_after_insertion(ranges_, 1, index);
    SyncRanges();
    return true;
}

// A column style wins over the cell's own style, unless the cell style overrides all or the column
// has no style. The cell access aborts for positions outside the grid.
const TGridStyle& TDbSheet::EffectiveStyle(int row, int column) const {
    const TGridCell& cell = (*this)(row, column);
    const TGridStyle* col = columns_[column]->GetGridStyle();
    if (cell.GetGridStyle().IsOverrideAll() || !col) return cell.GetGridStyle();
    return *col;
}

std::vector<std::wstring> TDbSheet::CellLines(int row, int column) const {
    const TGridCell& cell = (*this)(row, column);
    const TGridStyle& st = EffectiveStyle(row, column);
    double width = columns_[column]->GetWidth();
    // A merged block wraps its text across the summed width of its columns: columns of 20 and 30
    // give 50, and with text height 3.5 the wrap width is 46.5.
    if (cell.IsRange()) {
        width = 0;
        for (int c = cell.GetRange().GetCoordMin(0); c <= cell.GetRange().GetCoordMax(0); ++c) width += columns_[c]->GetWidth();
    }
    double h = st.GetTextHeight();
    // One text height is taken off the width as margin; when wrapping is off, 0 is passed as the
    // width.
    return WrapText(cell.GetText(), st.IsTextWrap() ? width - h : 0, h);
}

// Row bounds may come in either order and are clamped to the grid. Rows whose height style is 0
// keep their height. The others get the tallest need of their cells, never less than the default
// height.
void TDbSheet::CalculateRowHeight(int first, int last) {
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, GetRowNum() - 1);
    for (int r = first; r <= last; ++r) {
        TSheetRow& row = rows_[r];
        if (row.GetRowHeightStyle() == 0) continue;
        double need = row_height_;
        for (int c = 0; c < GetColumnNum(); ++c) {
            const TGridCell& cell = cells_[r][c];
            // A block merged over several rows spreads its text over them: not this row's alone.
            if (cell.IsRange() && cell.GetRange().GetCoordMin(1) != cell.GetRange().GetCoordMax(1)) continue;
            // Only a block's first column counts its text, so a merged block is measured once.
            if (cell.IsRange() && cell.GetRange().GetCoordMin(0) != c) continue;
            // An empty text needs no more than the default height.
            if (!*cell.GetText()) continue;
            double h = EffectiveStyle(r, c).GetTextHeight();
            double lines = static_cast<double>(CellLines(r, c).size());
            need = std::max(need, lines * kLinePitch * h + kPadding * h);
        }
        row.height_ = need;
    }
}

// Left edge of `column` in paper units, measured from the sheet's left side.
double TDbSheet::ColumnX(int column) const {
    double x = 0;
    for (int c = 0; c < column; ++c) x += columns_[c]->GetWidth();
    return x;
}

// Top of `row` in paper units, measured down from the sheet top, below the title when it is shown.
double TDbSheet::RowY(int row) const {
    double y = title_.IsVisible() ? title_.GetHeight() : 0;
    for (int r = 0; r < row; ++r) y += rows_[r].GetHeight();
    return y;
}

namespace {
// Draws `lines` in the box (x0, y0)-(x1, y1) (y0 the top) by the style's alignment, clipped.
void draw_cell_text(QVGiDrawStreamBase& s, const std::vector<std::wstring>& lines, const TGridStyle& st,
                    double x0, double y0, double x1, double y1, double z, double scale, AcDbDatabase* db) {
    // No lines, or one empty line, draws nothing and leaves the colour and clip untouched.
    if (lines.empty() || (lines.size() == 1 && lines[0].empty())) return;
    // Heights here are in drawing units, already scaled; the margin is a quarter of the text
    // height.
    double h = st.GetTextHeight() * scale, pitch = kLinePitch * h, pad = h * 0.25;
    // `block` runs from the first line's top to the last baseline: 3 lines of height 2 give 2 + 2
    // × 3 = 8.
    double block = h + pitch * (static_cast<double>(lines.size()) - 1);
    int hm = st.GetHorMode(), vm = st.GetVerMode();
    double x = hm == AcDb::kTextLeft || hm == AcDb::kTextAlign ? x0 + pad
               : hm == AcDb::kTextRight ? x1 - pad : (x0 + x1) / 2;
    // Aligned text is drawn left-aligned, and every mode other than left, align or right is
    // centred.
    int hmode = hm == AcDb::kTextRight ? AcDb::kTextRight : (hm == AcDb::kTextLeft || hm == AcDb::kTextAlign) ? AcDb::kTextLeft : AcDb::kTextCenter;
    // y falls downward in the box. Top mode starts just below y0. Bottom and base modes raise the
    // block above y1 by its height plus the margin. Any other mode centres it.
    double top = vm == AcDb::kTextTop ? y0 - pad
                 : (vm == AcDb::kTextBottom || vm == AcDb::kTextBase) ? y1 + pad + block
                 : (y0 + y1) / 2 + block / 2;
    // The stream's colour is restored afterwards, so one cell's colour does not leak into later
    // cells. A text colour of 0 keeps the current colour.
    int keep = s.GetColor();
    if (st.GetTextColor() != 0) s.SetColor(st.GetTextColor());
    s.PushClip(AcGePoint3d(x0, y1, z), AcGePoint3d(x1, y0, z));
    for (size_t i = 0; i < lines.size(); ++i)
        s.Text(AcGePoint3d(x, top - h - pitch * static_cast<double>(i), z), lines[i], h, 0, hmode, AcDb::kTextBase,
               width_factor_of(st, db), st.GetTextStyleName());
    s.PopClip();
    s.SetColor(keep);
}
}  // namespace

// Paper coordinates run right and down from the sheet's location; P scales them by pscale_ and
// flips y.
int TDbSheet::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    const double k = pscale_, X = location_.x, Y = location_.y, z = location_.z;
    const double width = GetSheetWidth(1), height = GetSheetHeight(1);
    // Nothing to draw returns 0.
    if (width <= 0 && !title_.IsVisible()) return 0;
    auto P = [&](double px, double py) { return AcGePoint3d(X + px * k, Y - py * k, z); };
    double top = 0;
    if (title_.IsVisible()) {
        const TGridStyle& st = title_.cell_.GetGridStyle();
        draw_cell_text(s, WrapText(title_.cell_.GetText(), st.IsTextWrap() ? width - st.GetTextHeight() : 0, st.GetTextHeight()),
                       st, X, Y, X + width * k, Y - title_.GetHeight() * k, z, k, database());
        top = title_.GetHeight();
    }
    // A title alone still counts as drawn.
    if (rows_.empty() || columns_.empty()) return 1;
    s.Polyline({P(0, top), P(width, top), P(width, height), P(0, height)}, true);
    int R = GetRowNum(), C = GetColumnNum();
    // Row tops and column lefts, summed as RowY and ColumnX sum them (once, not per cell).
    std::vector<double> ys(static_cast<size_t>(R) + 1), xs(static_cast<size_t>(C) + 1);
    // ys and xs hold R + 1 and C + 1 edges, so the bottom of the last row and the right side of
    // the last column can be indexed too.
    for (int r = 0; r <= R; ++r) ys[r] = r == 0 ? RowY(0) : ys[r - 1] + rows_[r - 1].GetHeight();
    for (int c = 0; c <= C; ++c) xs[c] = c == 0 ? ColumnX(0) : xs[c - 1] + columns_[c - 1]->GetWidth();
    auto row_y = [&](int r) { return ys[static_cast<size_t>(r)]; };
    auto column_x = [&](int c) { return xs[static_cast<size_t>(c)]; };
    // Inner lines, each cut where it would cross a merged block.
    auto inside_merge = [&](int r, int c, int r2, int c2) {
        const TGridCell& a = cells_[r][c];
        return a.IsRange() && a.GetRange().Contains(r2, c2);
    };
    // Each line between rows r − 1 and r is drawn per column, so it can leave out the columns
    // where one merged block spans both rows.
    for (int r = 1; r < R; ++r) {
        double y = row_y(r);
        for (int c = 0; c < C; ++c)
            if (!inside_merge(r - 1, c, r, c)) s.Line(P(column_x(c), y), P(column_x(c + 1), y));
    }
    for (int c = 1; c < C; ++c) {
        double x = column_x(c);
        for (int r = 0; r < R; ++r)
            if (!inside_merge(r, c - 1, r, c)) s.Line(P(x, row_y(r)), P(x, row_y(r + 1)));
    }
    // Each merge's text is drawn once, in the box from its top-left cell to its bottom-right
    // corner; its other cells are skipped.
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            const TGridCell& cell = cells_[r][c];
            int r1 = r, c1 = c;
            if (cell.IsRange()) {
                if (cell.GetRange().GetCoordMin(1) != r || cell.GetRange().GetCoordMin(0) != c) continue;
                r1 = cell.GetRange().GetCoordMax(1);
                c1 = cell.GetRange().GetCoordMax(0);
            }
            AcGePoint3d a = P(column_x(c), row_y(r)), b = P(column_x(c1 + 1), row_y(r1 + 1));
            draw_cell_text(s, CellLines(r, c), EffectiveStyle(r, c), a.x, a.y, b.x, b.y, z, k, database());
        }
    return 1;
}

// As in TGridStyle::File, the same sequence writes and reads, so the field order is the format.
// Reading rebuilds the rows, columns and cells to the filed sizes before their fields are read.
void TDbSheet::FileFields(TFieldStream& s) {
    AcDbDatabase* db = database();
    s.Point(10, location_);
    s.Real(41, row_height_);
    style_.File(s, db);
    // Title.
    s.Flag(283, title_.visible_);
    s.Real(42, title_.height_);
    // The title text goes through a local copy and back.
    std::wstring tt = title_.cell_.text_;
    s.Text(1, tt);
    title_.cell_.text_ = tt;
    title_.cell_.style_.File(s, db);
    // Rows and columns.
    std::int32_t nr = GetRowNum(), nc = GetColumnNum();
    s.Long(90, nr);
    s.Long(91, nc);
    if (s.IsReading()) {
        // The counts are checked before anything is allocated. A bad stream or an oversized sheet
        // fails and leaves the grid unchanged.
        if (!s.Ok() || nr < 0 || nc < 0 || static_cast<long long>(nr) * nc > kMaxCells) { s.Fail(); return; }
        rows_.assign(nr, TSheetRow(row_height_));
        columns_.clear();
        for (int c = 0; c < nc; ++c) columns_.push_back(std::make_unique<TSheetColumn>());
        cells_.assign(nr, std::vector<TGridCell>(nc));
    }
    for (auto& r : rows_) {
        s.Real(43, r.height_);
        s.Int(92, r.style_);
    }
    for (auto& c : columns_) {
        s.Real(44, c->width_);
        s.Flag(281, c->has_style_);
        if (c->has_style_) c->style_.File(s, db);
    }
    for (auto& row : cells_)
        for (auto& cell : row) {
            s.Text(1, cell.text_);
            cell.style_.File(s, db);
        }
    // Merges.
    s.Count(95, ranges_);
    for (auto& r : ranges_)
        for (int k = 0; k < 4; ++k) {
            // Four values per merge, in order: column min, row min, column max, row max.
            int v = k < 2 ? r.GetCoordMin(k % 2) : r.GetCoordMax(k % 2);
            s.Int(96, v);
            if (k < 2) r.SetCoordMin(k % 2, v);
            else r.SetCoordMax(k % 2, v);
        }
    if (s.IsReading() && s.Ok()) {
        // A merge that lies outside the read grid, or is inverted, fails the read and drops all
        // merges, because SyncRanges indexes cells without checks.
        for (const auto& r : ranges_)
            if (r.GetCoordMin(0) < 0 || r.GetCoordMin(1) < 0 || r.GetCoordMax(0) >= nc || r.GetCoordMax(1) >= nr ||
                r.GetCoordMin(0) > r.GetCoordMax(0) || r.GetCoordMin(1) > r.GetCoordMax(1)) {
                s.Fail();
                ranges_.clear();
                break;
            }
        SyncRanges();
    }
}

// Only the insertion point moves; widths and heights are not changed by the matrix.
Acad::ErrorStatus TDbSheet::TransformPoints(const AcGeMatrix3d& m) {
    location_.transformBy(m);
    return Acad::eOk;
}
