// The thumbnail pane: cell geometry, frames and colours, paging and row moves, and the mouse.
#include "paintwork/library/thumbnail_grid.h"

#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <algorithm>

namespace paintwork {

// A single state holds rows, columns, current index and sort mode, shared by every grid and kept
// between panes.
ThumbnailState& thumbnail_state() {
    static ThumbnailState state;
    return state;
}

// Passes repeat until one makes no exchange. Names equal apart from case keep their order.
void sort_no_case(std::vector<std::string>& texts) {
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (std::size_t i = 1; i < texts.size(); ++i)
            if (nexcore::compare_ansi(texts[i - 1].c_str(), texts[i].c_str(), /*no_case=*/true) > 0) {
                std::swap(texts[i - 1], texts[i]);
                exchanged = true;
            }
    }
}

}  // namespace paintwork

namespace {

using paintwork::thumbnail_state;
using paintwork::ThumbnailState;

// Colours of the pane and its cells.
constexpr COLORREF kPaneBack = RGB(192, 192, 192);
constexpr COLORREF kCellBack = RGB(170, 170, 170);
constexpr COLORREF kSunkenDark = RGB(128, 128, 128), kSunkenLight = RGB(240, 240, 240);
constexpr COLORREF kRaisedLight = RGB(240, 240, 240), kRaisedDark = RGB(88, 88, 88);
// The current cell's frame is red.
constexpr COLORREF kCurrentFrame = RGB(255, 0, 0);
/// Pixels the frames take on each side of a cell: two bevels and two frames for the current
/// cell, one bevel and three frames for the others.
constexpr int kFrameWidth = 4;

// Keeps PerPage and the column arithmetic from dividing by zero when rows or columns are not
// positive.
int at_least_one(int v) { return v > 0 ? v : 1; }

// Each coordinate is cut to 16 bits, the way Windows packs mouse positions into LPARAM.
LPARAM point_param(CPoint p) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))); }

}  // namespace

BEGIN_MESSAGE_MAP(CThumbnailGrid, CStatic)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CThumbnailGrid::CThumbnailGrid() { BuildCells(); }

CThumbnailGrid::~CThumbnailGrid() = default;

// Creates one drawing surface per cell; none when rows or columns are not positive.
void CThumbnailGrid::BuildCells() {
    m_cells.Reset();
    const ThumbnailState& s = thumbnail_state();
    const int cells = std::max(s.rows, 0) * std::max(s.columns, 0);
    for (int i = 0; i < cells; ++i) m_cells.Append(new TImageDrawDCEx);
}

void CThumbnailGrid::PreSubclassWindow() {
    BuildCells();
    // A pane that was never painted has no pictures yet: its first paint reads the files.
    m_bSizeChanged = true;
}

int CThumbnailGrid::GetRows() const { return thumbnail_state().rows; }
int CThumbnailGrid::GetColumns() const { return thumbnail_state().columns; }
int CThumbnailGrid::GetCurrentIndex() const { return thumbnail_state().current; }
// PerPage is always at least 1.
int CThumbnailGrid::PerPage() const { return at_least_one(GetRows()) * at_least_one(GetColumns()); }

// Sort mode 1 selects the sorted names; any other mode keeps the order given.
const std::vector<std::string>& CThumbnailGrid::Files() const {
    return thumbnail_state().sort_mode == 1 ? m_sorted : m_given;
}

// Both lists hold the same names after SetFiles, so their sizes agree.
int CThumbnailGrid::GetFileCount() const { return static_cast<int>(std::min(m_given.size(), m_sorted.size())); }

int CThumbnailGrid::GetPageCount() const {
    const int n = GetFileCount();
    // For example, 10 files at 4 per page make 3 pages.
    return n == 0 ? 0 : (n - 1) / PerPage() + 1;
}

// A negative current index shows page 0, and an index past the files shows the last page.
int CThumbnailGrid::GetCurrentPage() const {
    const int current = GetCurrentIndex();
    if (current < 0) return 0;
    if (current < GetFileCount()) return current / PerPage();
    return std::max(GetPageCount() - 1, 0);
}

bool CThumbnailGrid::OnPage(int index) const { return IsValid(index) && index / PerPage() == GetCurrentPage(); }

std::string CThumbnailGrid::GetFile(int index) const {
    const std::vector<std::string>& files = Files();
    if (index < 0 || index >= static_cast<int>(files.size())) return {};
    return files[static_cast<std::size_t>(index)];
}

std::string CThumbnailGrid::GetCurrentFile() const {
    // The index is checked against the sorted list in either order, as both hold the same names.
    const int current = GetCurrentIndex();
    if (current < 0 || current >= static_cast<int>(m_sorted.size())) return {};
    return GetFile(current);
}

// The const_cast reaches the list's non-const indexer.
const TImageDrawDCEx* CThumbnailGrid::GetCellImage(int cell) const {
    if (cell < 0 || cell >= m_cells.Length()) return nullptr;
    return const_cast<TDPtrList<TImageDrawDCEx>&>(m_cells)[cell];
}

void CThumbnailGrid::SetFiles(const char* folder, const std::vector<std::string>& names) {
    std::string base = folder ? folder : "";
    // A separator is added only when the folder doesn't already end with one.
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    m_given.clear();
    for (const std::string& name : names) m_given.push_back(base + name);
    m_sorted = m_given;
    paintwork::sort_no_case(m_sorted);
}

// The values are stored even when not positive. The cells are rebuilt only when their count
// changes.
void CThumbnailGrid::SetLayout(int rows, int columns) {
    ThumbnailState& s = thumbnail_state();
    const int cells = std::max(rows, 0) * std::max(columns, 0);
    s.rows = rows;
    s.columns = columns;
    if (cells != m_cells.Length()) BuildCells();
}

// The same file stays current across the switch. For example, with names given as [b, a] and b
// current at 0, switching to sorted [a, b] makes the current index 1. An empty or unknown file
// leaves the index as it is.
void CThumbnailGrid::SetSortMode(int mode) {
    ThumbnailState& s = thumbnail_state();
    const std::string file = GetCurrentFile();
    const std::vector<std::string>& other = mode == 1 ? m_sorted : m_given;
    const auto found = std::find(other.begin(), other.end(), file);
    if (!file.empty() && found != other.end()) s.current = static_cast<int>(found - other.begin());
    s.sort_mode = mode;
}

// On the same page only the two frames are redrawn; otherwise the whole page is rendered from the
// files.
void CThumbnailGrid::MoveTo(int index) {
    ThumbnailState& s = thumbnail_state();
    const int old = s.current;
    const bool same_page = IsValid(old) && IsValid(index) && old / PerPage() == index / PerPage();
    s.current = index;
    if (same_page) RedrawSelection(old, index);
    else RenderPage();
}

void CThumbnailGrid::SetCurrent(int index) {
    if (index == GetCurrentIndex()) return;
    MoveTo(index);
}

// Returns 1 when the current file moved. A page before the first goes to the first file and one
// past the last goes to the last file. Any other page keeps the position within the page: 6 per
// page, current 8, page 3 of 20 files gives min(20, 19) = 19.
int CThumbnailGrid::GotoPage(int page) {
    const int n = GetFileCount();
    const int current = GetCurrentIndex();
    // Without files there is no page to go to.
    if (n == 0) return 0;
    if (page < 0 && current == 0) return 0;
    if (page >= GetPageCount() && current == n - 1) return 0;
    if (page == GetCurrentPage()) return 0;
    if (page < 0) {
        MoveTo(0);
        return 1;
    }
    if (page >= GetPageCount()) {
        MoveTo(n - 1);
        return 1;
    }
    const int on_page = IsValid(current) ? current - PerPage() * GetCurrentPage() : 0;
    thumbnail_state().current = std::min(page * PerPage() + on_page, n - 1);
    RenderPage();
    return 1;
}

// Refuses on the last row. With 10 files in 4 columns the last row starts at 8, so 8 and 9 return
// 0, 5 moves to 9, and 7 moves to min(11, 9) = 9.
int CThumbnailGrid::NextRow() {
    const int n = GetFileCount();
    const int columns = at_least_one(GetColumns());
    const int current = GetCurrentIndex();
    if (n == 0 || current >= n - 1 || current >= columns * ((n - 1) / columns)) return 0;
    MoveTo(std::min(current + columns, n - 1));
    return 1;
}

int CThumbnailGrid::PrevRow() {
    const int columns = at_least_one(GetColumns());
    const int current = GetCurrentIndex();
    // Refuses within the first row; a current of -1 also counts as the first row.
    if (GetFileCount() == 0 || current <= columns - 1) return 0;
    MoveTo(std::max(current - columns, 0));
    return 1;
}

// Keeps the column. For example, with 4 columns and current 6, row 0 gives index 2. A negative
// current counts as 0.
int CThumbnailGrid::GotoRow(int row) {
    const int n = GetFileCount();
    const int columns = at_least_one(GetColumns());
    const int current = std::max(GetCurrentIndex(), 0);
    if (n == 0 || row < 0 || row == current / columns || row > (n - 1) / columns) return 0;
    MoveTo(std::min(current % columns + row * columns, n - 1));
    return 1;
}

CRect CThumbnailGrid::GetCellRect(int cell) const {
    if (!m_hWnd || cell < 0 || cell >= PerPage()) return CRect(0, 0, 0, 0);
    const int rows = at_least_one(GetRows()), columns = at_least_one(GetColumns());
    CRect client;
    GetClientRect(&client);
    client.DeflateRect(2, 2);
    const int w = client.Width(), h = client.Height();
    const int column = cell % columns, row = cell / columns;
    const int left = client.left + w * column / columns;
    const int top = client.top + row * h / rows;
    CRect r(left, top, left + w / columns, top + h / rows);
    r.DeflateRect(2, 2);
    return r;
}

int CThumbnailGrid::HitTest(CPoint point) const {
    // Each cell owns its whole share of the pane, gap included, with its right and bottom edges;
    // a share without width or height (a pane smaller than its rows or columns) owns no point.
    for (int cell = 0; cell < PerPage(); ++cell) {
        CRect r = GetCellRect(cell);
        // Inflating by 2 restores the share that GetCellRect's gap removed. Because edges are
        // inclusive, a point on a shared edge goes to the lower-numbered cell.
        r.InflateRect(2, 2);
        if (r.Width() <= 0 || r.Height() <= 0) continue;
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom) return cell;
    }
    return -1;
}

// Both frame styles take 4 pixels on each side, matching kFrameWidth.
void CThumbnailGrid::DrawFrame(CDC& dc, int cell, bool current) const {
    CRect r = GetCellRect(cell);
    if (current) {
        for (int i = 0; i < 2; ++i, r.DeflateRect(1, 1)) dc.Draw3dRect(&r, kSunkenDark, kSunkenLight);
        for (int i = 0; i < 2; ++i, r.DeflateRect(1, 1)) dc.Draw3dRect(&r, kCurrentFrame, kCurrentFrame);
    } else {
        dc.Draw3dRect(&r, kRaisedLight, kRaisedDark);
        r.DeflateRect(1, 1);
        for (int i = 0; i < 3; ++i, r.DeflateRect(1, 1)) dc.Draw3dRect(&r, kCellBack, kCellBack);
    }
}

// With `read` the picture is loaded from the file again; otherwise the surface redraws the picture
// it holds. The DC is detached at the end because the caller's DC is released when its handler
// returns.
void CThumbnailGrid::DrawCell(CDC& dc, int cell, int index, bool read) {
    TImageDrawDCEx* surface = m_cells[cell];
    if (!surface) return;
    DrawFrame(dc, cell, index == GetCurrentIndex());
    CRect inner = GetCellRect(cell);
    inner.DeflateRect(kFrameWidth, kFrameWidth);
    if (inner.Width() <= 0 || inner.Height() <= 0) return;
    if (read) {
        surface->InitDC(dc.GetSafeHdc(), inner, kCellBack);
        // A file that cannot be read leaves the cell empty: the surface paints its background.
        surface->PaintImage(GetFile(index).c_str());
    } else {
        surface->InitDC(dc.GetSafeHdc(), inner, kCellBack);
        surface->Redraw();
    }
    surface->SetDC(nullptr);
}

// Paints the whole page from the files. Cells past the last file free their pictures and are left
// as pane background.
void CThumbnailGrid::RenderPage() {
    if (!m_hWnd) return;
    if (m_cells.Length() != PerPage()) BuildCells();
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    client.DeflateRect(1, 1);
    dc.FillSolidRect(&client, kPaneBack);
    ThumbnailState& s = thumbnail_state();
    const int n = GetFileCount();
    const int page = GetCurrentPage();
    if (IsValid(s.current)) s.current = page * PerPage() + (s.current - page * PerPage());
    else s.current = n - 1;
    for (int cell = 0; cell < m_cells.Length(); ++cell) {
        const int index = page * PerPage() + cell;
        if (!IsValid(index)) {
            if (TImageDrawDCEx* surface = m_cells[cell]) surface->FreeImage();
            continue;
        }
        DrawCell(dc, cell, index, /*read=*/true);
    }
}

// Nothing is drawn unless both indexes are on the current page. Only the frames and the held
// pictures are redrawn, without reading the files.
void CThumbnailGrid::RedrawSelection(int old_index, int new_index) {
    if (!m_hWnd || !OnPage(old_index) || !OnPage(new_index)) return;
    CClientDC dc(this);
    const int first = GetCurrentPage() * PerPage();
    for (int index : {old_index, new_index}) {
        const int cell = index - first;
        if (cell < 0 || cell >= m_cells.Length()) continue;
        TImageDrawDCEx* surface = m_cells[cell];
        if (!surface) continue;
        DrawFrame(dc, cell, index == new_index);
        surface->SetDC(dc.GetSafeHdc());
        surface->SetBackColor(kCellBack);
        surface->Redraw();
        surface->SetDC(nullptr);
    }
}

void CThumbnailGrid::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    client.DeflateRect(1, 1);
    dc.FillSolidRect(&client, kPaneBack);
    if (m_cells.Length() != PerPage()) BuildCells();
    const int first = GetCurrentPage() * PerPage();
    // Files are read only on the first paint and after a resize. Other paints redraw the pictures
    // already held, which keeps ordinary repaints from reading files.
    const bool read = m_bSizeChanged;
    m_bSizeChanged = false;
    for (int cell = 0; cell < m_cells.Length(); ++cell) {
        if (!IsValid(first + cell)) break;
        DrawCell(dc, cell, first + cell, read);
    }
}

// Runs on both press and release. The parent is told only when there was a valid selection before
// and it changed; Default then gives the static its own handling.
void CThumbnailGrid::PickCell(CPoint point) {
    const int cell = HitTest(point);
    const int index = cell >= 0 ? GetCurrentPage() * PerPage() + cell : -1;
    if (!IsValid(index)) return;  // handled: nothing under the mouse
    const int old = GetCurrentIndex();
    thumbnail_state().current = index;
    if (IsValid(old) && old != index) {
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_THUMB_SELCHANGED, static_cast<WPARAM>(index), 0);
        RedrawSelection(old, index);
    }
    Default();
}

void CThumbnailGrid::OnLButtonDown(UINT, CPoint point) { PickCell(point); }
void CThumbnailGrid::OnLButtonUp(UINT, CPoint point) { PickCell(point); }

void CThumbnailGrid::OnLButtonDblClk(UINT, CPoint point) {
    const int cell = HitTest(point);
    const int index = cell >= 0 ? GetCurrentPage() * PerPage() + cell : -1;
    if (!IsValid(index)) {
        Default();
        return;
    }
    const int old = GetCurrentIndex();
    thumbnail_state().current = index;
    if (old != index) RedrawSelection(old, index);
    // The double-click is reported only when a valid file was current before.
    if (IsValid(old))
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_THUMB_DBLCLK, static_cast<WPARAM>(index), 0);
}

void CThumbnailGrid::OnRButtonDown(UINT flags, CPoint point) {
    m_ptRight = point;
    // The parent opens its layout menu at the point kept here.
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_RBUTTONDOWN, flags, static_cast<LPARAM>(-1));
    Default();
}

void CThumbnailGrid::OnSize(UINT, int, int) {
    Default();
    // The next paint reads the files again for the new cell sizes.
    m_bSizeChanged = true;
}

std::optional<std::wstring> CThumbnailGrid::ui_value() const {
    const int n = GetFileCount();
    // The text reads, for example, "page 2/3, 2x3, current 8 of 15". Without files the page shows
    // as 0/0.
    std::wstring out = L"page " + std::to_wstring(n ? GetCurrentPage() + 1 : 0) + L"/" + std::to_wstring(GetPageCount()) +
                       L", " + std::to_wstring(GetRows()) + L"x" + std::to_wstring(GetColumns()) + L", current ";
    out += IsValid(GetCurrentIndex()) ? std::to_wstring(GetCurrentIndex() + 1) + L" of " + std::to_wstring(n) : L"none";
    return out;
}

Result<void> CThumbnailGrid::ui_action(const std::wstring& action, const std::wstring& args) {
    if (action != L"click" && action != L"dblclick") return CStatic::ui_action(action, args);
    // The whole argument must be a number: "3x" and an overflowing value are both rejected as no
    // cell.
    int cell = -1;
    try {
        std::size_t used = 0;
        cell = std::stoi(args, &used);
        if (used != args.size()) cell = -1;
    } catch (...) {
        cell = -1;
    }
    if (cell < 0 || cell >= PerPage())
        return platform::fail(platform::strf("no cell \"%s\": the page has cells 0 to %d", platform::win::narrow(args).c_str(),
                                             PerPage() - 1));
    const CRect r = GetCellRect(cell);
    if (r.Width() <= 0 || r.Height() <= 0)
        return platform::fail(platform::strf("cell %d has no room on the pane", cell));
    const LPARAM at = point_param(r.CenterPoint());
    // The same press and release sequence a real click sends, with the double-click message and a
    // second release added for "dblclick", at the cell's centre.
    SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(WM_LBUTTONUP, 0, at);
    if (action == L"dblclick") {
        SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessage(WM_LBUTTONUP, 0, at);
    }
    return {};
}
