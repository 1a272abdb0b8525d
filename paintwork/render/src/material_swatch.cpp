// The material swatch page: layout of the cells, paging, selection by mouse, and the swatches drawn
// off screen with the preview's scene, one bitmap and one GL context for a whole page.
#include "paintwork/render/material_swatch.h"

#include "nexcore/pixel_format.h"
#include "platform/mfc/ui/held_keys.h"
#include "platform/win/codepage.h"

#include <GL/gl.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>

namespace {

/// A memory DC with a DIB section of `size` and a GL context drawing into it, made current; the
/// context that was current before is made current again at the end.
class OffscreenTarget {
public:
    OffscreenTarget(CMaterialPreviewWnd& wnd, HDC window_dc, CSize size)
        : saved_rc_(wglGetCurrentContext()), saved_dc_(wglGetCurrentDC()) {
        if (size.cx <= 0 || size.cy <= 0) return;
        memory_ = ::CreateCompatibleDC(window_dc);
        if (!memory_) return;
        section_ = wnd.CreateDibSection24(memory_, CRect(0, 0, size.cx, size.cy));
        if (!section_ || !wnd.ChooseBitmapPixelFormat(memory_, section_)) return;
        rc_ = wglCreateContext(memory_);
        ready_ = rc_ && wglMakeCurrent(memory_, rc_);
    }
    ~OffscreenTarget() {
        if (rc_) wglDeleteContext(rc_);
        if (memory_) ::DeleteDC(memory_);
        if (section_) ::DeleteObject(section_);
        if (saved_rc_) wglMakeCurrent(saved_dc_, saved_rc_);
    }
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool ready() const { return ready_; }
    HBITMAP section() const { return section_; }

private:
    HGLRC saved_rc_;
    HDC saved_dc_;
    HDC memory_ = nullptr;
    HBITMAP section_ = nullptr;
    HGLRC rc_ = nullptr;
    bool ready_ = false;
};

bool ctrl_held(UINT flags) { return (flags & MK_CONTROL) || GetKeyState(VK_CONTROL) < 0; }
bool shift_held(UINT flags) { return (flags & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CMaterialSwatchWnd, CMaterialPreviewWnd)
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CMaterialSwatchWnd::CMaterialSwatchWnd() {
    m_bOffscreen = 1;  // swatches are always drawn off screen
}

CMaterialSwatchWnd::~CMaterialSwatchWnd() = default;

// Appends a heap copy of `material` to the list. Nothing is redrawn here, so the new swatch shows
// only on a later RenderPage.
void CMaterialSwatchWnd::AddMaterial(const CMaterialData& material) { m_materials.Append(new CMaterialData(material)); }

// Once m_nCurIndex is -1, GetCurrentPage gives 0 and GotoPage treats the first swatch of a page as
// current.
void CMaterialSwatchWnd::RemoveAllMaterials() {
    m_selection.Reset();
    m_materials.Reset();
    m_nCurIndex = -1;
}

// Replaces the selection without redrawing and without moving m_nCurIndex. Indices outside the
// list are dropped, and Select collapses duplicates, so {3, 3, 99} with 20 materials leaves just
// {3}.
void CMaterialSwatchWnd::SetSelection(const std::vector<int>& indices) {
    m_selection.Reset();
    for (int i : indices)
        if (IsValidIndex(i)) Select(i);
}

// m_nCurIndex moves to `index` before the page is taken, so `page` is the page holding `index`.
// Swatches that were selected on that page are redrawn without their highlight, then the new one
// is redrawn with it.
void CMaterialSwatchWnd::SelectOnly(int index) {
    if (!IsValidIndex(index)) return;
    const std::vector<int> old = GetSelection();
    ClearSelection();
    Select(index);
    m_nCurIndex = index;
    const int page = std::max(GetCurrentPage(), 0);
    for (int o : old)
        if (o != index && o / PerPage() == page) RenderSwatch(o);
    if (index / PerPage() == page) RenderSwatch(index);
    else GotoPage(index / PerPage());
}

int CMaterialSwatchWnd::ReplaceMaterial(int index, const CMaterialData& material) {
    if (!IsValidIndex(index)) return 0;
    // A new copy takes the old one's place in its node, and the list destroys the old one; the
    // copy is made first, so that a failed allocation leaves the page as it was.
    auto copy = std::make_unique<CMaterialData>(material);
    // If SetAt fails, the unique_ptr still owns the copy and deletes it on return. release hands
    // the copy to the list only after SetAt succeeds.
    if (!m_materials.SetAt(index, copy.get())) return 0;
    copy.release();
    return 1;
}

const CMaterialData* CMaterialSwatchWnd::GetMaterialAt(int index) const {
    // An index outside the material list gives null.
    if (!IsValidIndex(index)) return nullptr;
    return &m_materials[index];
}

// `cell` counts within a page, from 0 to PerPage()-1. The const_cast lets the list's indexing be
// used from this const method.
const CSwatchImage* CMaterialSwatchWnd::GetCellImage(int cell) const {
    if (cell < 0 || cell >= m_cells.Length()) return nullptr;
    return const_cast<TDPtrList<CSwatchImage>&>(m_cells)[cell];
}

// Copies the selected indices in the order ForEachItem visits them, which is the order the list
// holds them.
std::vector<int> CMaterialSwatchWnd::GetSelection() const {
    std::vector<int> out;
    m_selection.ForEachItem([&](const int* i) { out.push_back(*i); });
    return out;
}

// A layout with a zero or negative side, or one too small for the window, keeps the old rows and
// columns. Without a window every positive layout is taken.
void CMaterialSwatchWnd::SetPageLayout(int rows, int columns) {
    if (rows > 0 && columns > 0) {
        bool fits = true;
        if (m_hWnd) {
            // Cells narrower or lower than 5 pixels could not show a swatch: the layout stays.
            CRect client;
            GetClientRect(&client);
            client.DeflateRect(2, 2);
            // Example: a 202-pixel-wide client deflates to 198, and 198 / 40 = 4, so 40 columns
            // are refused.
            fits = client.Width() / columns >= 5 && client.Height() / rows >= 5;
        }
        if (fits) {
            m_nRows = rows;
            m_nColumns = columns;
        }
    }
    // The cell images are rebuilt on every call, so their swatches must be drawn again afterwards.
    m_cells.Reset();
    const int cells = std::max(rows, 0) * std::max(columns, 0);
    // Cells are made only when rows*columns equals PerPage(), that is, when the requested layout
    // was taken. A refused 50x50 request on a 3x3 page leaves m_cells empty. RenderPage and
    // OnPaint notice the mismatch, and RenderPage rebuilds the cells from m_nRows and m_nColumns.
    for (int i = 0; i < cells && cells == PerPage(); ++i) m_cells.Append(new CSwatchImage);
}

int CMaterialSwatchWnd::GetCurrentPage() const {
    // Example with 9 per page: index 13 is on page 1. An index past the end maps to the last page,
    // or to -1 when the list is empty, which is why callers clamp the page with std::max(…, 0).
    if (m_nCurIndex < 0) return 0;
    if (m_nCurIndex >= m_materials.Length()) return m_materials.Length() == 0 ? -1 : (m_materials.Length() - 1) / PerPage();
    return m_nCurIndex / PerPage();
}

int CMaterialSwatchWnd::GetPageCount() const {
    // Rounds up: 10 materials at 9 per page give (10-1)/9+1 = 2 pages, 9 materials give 1 page,
    // and none gives 0.
    return m_materials.Length() == 0 ? 0 : (m_materials.Length() - 1) / PerPage() + 1;
}

// A linear scan of the selection; the result is 1 or 0, not a bool.
int CMaterialSwatchWnd::IsSelected(int index) const {
    bool found = false;
    m_selection.ForEachItem([&](const int* i) { found = found || *i == index; });
    return found ? 1 : 0;
}

// The client area less a 2-pixel margin is split into the grid. Left edges use
// w*column/m_nColumns, so rounding is spread across the row, and each cell is then inset 2 pixels.
// Example: a 198-pixel inner width with 4 columns puts column 1 at left 2+49=51, right 100, and
// 53..98 after the inset.
void CMaterialSwatchWnd::GetCellRect(int cell, CRect& rect) const {
    rect.SetRectEmpty();
    if (!m_hWnd || cell < 0 || cell >= PerPage()) return;
    CRect client;
    GetClientRect(&client);
    client.DeflateRect(2, 2);
    const int w = client.Width(), h = client.Height();
    const int column = cell % m_nColumns, row = cell / m_nColumns;
    const int left = client.left + w * column / m_nColumns;
    const int top = client.top + row * h / m_nRows;
    rect.SetRect(left, top, left + w / m_nColumns, top + h / m_nRows);
    rect.DeflateRect(2, 2);
}

// Every cell of the page can be hit, including those past the last material, so callers check the
// index. Inflating undoes GetCellRect's inset so clicks in the gaps count. The first cell in order
// wins.
int CMaterialSwatchWnd::HitTest(CPoint point) const {
    for (int cell = 0; cell < PerPage(); ++cell) {
        CRect r;
        GetCellRect(cell, r);
        // The cell's whole share of the page: the swatch and the gap around it.
        r.InflateRect(2, 2);
        if (r.Width() > 0 && r.Height() > 0 && r.PtInRect(point)) return cell;
    }
    return -1;
}

CRect CMaterialSwatchWnd::SwatchSquare(int cell) const {
    CRect r;
    GetCellRect(cell, r);
    // The largest square centred in the cell; a 45x30 cell gives half = 15 and a 30x30 square.
    const int half = std::max(0, std::min(r.Width(), r.Height()) / 2);
    const CPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return CRect(centre.x - half, centre.y - half, centre.x + half, centre.y + half);
}

int CMaterialSwatchWnd::SetShape(int shape) {
    // Only stores the shape and draws nothing; the return value tells whether the window exists
    // yet.
    m_nShape = shape;
    return m_hWnd ? 1 : 0;
}

// Every render makes a fresh GL context, so this state is set again each time, with the clear
// colour taken from m_back and an alpha of 0.
void CMaterialSwatchWnd::InitGL() {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glClearColor(m_back[0] / 255.0f, m_back[1] / 255.0f, m_back[2] / 255.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    SetupLight();
}

void CMaterialSwatchWnd::RenderSwatch(int index, int refresh_dc) {
    // Only a swatch of the page on show has a cell to go into.
    if (!IsValidIndex(index) || index / PerPage() != GetCurrentPage()) return;
    if (refresh_dc) RefreshDC();
    // The cell is the position within the page: with 9 per page, index 13 goes into cell 4.
    CSwatchImage* image = m_cells[index % PerPage()];
    if (!m_pDC || !image) return;
    // m_material is set to this swatch's material before RenderScene draws.
    m_material = *m_materials[index];
    const CRect square = SwatchSquare(index % PerPage());
    // The off-screen bitmap is only as large as the swatch square, and the context is made current
    // for the rest of this call.
    OffscreenTarget target(*this, m_pDC->GetSafeHdc(), square.Size());
    if (!target.ready()) return;
    InitGL();
    SetViewport(0, 0, square.Width(), square.Height());
    RenderScene(IsSelected(index) ? 1 : 0);
    // glFinish makes the drawing complete in the DIB section before Bitmap2Dib copies it.
    glFinish();
    // This single swatch is painted into its centred square, while RenderPage paints into the
    // whole cell rectangle.
    image->InitDC(m_pDC->GetSafeHdc(), square, RGB(m_back[0], m_back[1], m_back[2]));
    if (image->Bitmap2Dib(target.section())) image->PaintDIB();
}

int CMaterialSwatchWnd::RenderPage() {
    // Outside Windows NT the DC is refreshed on every call; otherwise only when there is none.
    if (!VskExport::IsWindowsNT()) RefreshDC();
    if (!m_pDC) RefreshDC();
    if (!m_pDC) return 0;
    // Rebuilds the cells when an earlier layout request left them out of step with PerPage().
    if (m_cells.Length() != PerPage()) SetPageLayout(m_nRows, m_nColumns);
    CRect client;
    GetClientRect(&client);
    const COLORREF back = RGB(m_back[0], m_back[1], m_back[2]);
    {
        TImageDrawDC fill;
        fill.InitDC(m_pDC->GetSafeHdc(), client, back);
        fill.PaintDIB();
    }
    const CRect square = SwatchSquare(0);
    // One bitmap and one context, sized from cell 0's square, serve every cell of the page. If
    // setup fails, 0 is returned after the background has already been filled.
    OffscreenTarget target(*this, m_pDC->GetSafeHdc(), square.Size());
    if (!target.ready()) return 0;
    InitGL();
    SetViewport(0, 0, square.Width(), square.Height());
    // The index of the page's first swatch; an empty list still starts at 0.
    const int first = std::max(GetCurrentPage(), 0) * PerPage();
    for (int cell = 0; cell < m_cells.Length(); ++cell) {
        CSwatchImage* image = m_cells[cell];
        const int index = first + cell;
        if (!image) continue;
        if (!IsValidIndex(index)) {
            // Cells past the last material drop their image, so no swatch from an earlier page
            // stays behind.
            image->FreeImage();
            continue;
        }
        m_material = *m_materials[index];
        RenderScene(IsSelected(index) ? 1 : 0);
        glFinish();
        CRect rect;
        GetCellRect(cell, rect);
        image->InitDC(m_pDC->GetSafeHdc(), rect, back);
        if (image->Bitmap2Dib(target.section())) image->PaintDIB();
    }
    return 1;
}

// No GL here: the window is repainted from the images RenderPage and RenderSwatch stored. Nothing
// is drawn while the cells and the layout disagree.
void CMaterialSwatchWnd::OnPaint() {
    RefreshDC();
    if (!m_pDC || m_cells.Length() != PerPage()) return;
    CRect client;
    GetClientRect(&client);
    const COLORREF back = RGB(m_back[0], m_back[1], m_back[2]);
    TImageDrawDC fill;
    fill.InitDC(m_pDC->GetSafeHdc(), client, back);
    fill.PaintDIB();
    const int first = std::max(GetCurrentPage(), 0) * PerPage();
    for (int cell = 0; cell < m_cells.Length(); ++cell) {
        CSwatchImage* image = m_cells[cell];
        if (!image) continue;
        if (!IsValidIndex(first + cell)) {
            image->FreeImage();
            continue;
        }
        CRect rect;
        GetCellRect(cell, rect);
        image->InitDC(m_pDC->GetSafeHdc(), rect, back);
        image->Redraw();
        // Detaches the window DC from the image after each redraw.
        image->SetDC(nullptr);
    }
}

int CMaterialSwatchWnd::GotoPage(int page) {
    // Returns 0 for a page out of range or the page already shown.
    if (page < 0 || page >= GetPageCount() || page == GetCurrentPage()) return 0;
    // Without a current material the first swatch of the new page becomes current.
    const int position = IsValidIndex(m_nCurIndex) ? m_nCurIndex % PerPage() : 0;
    m_nCurIndex = position + PerPage() * page;
    if (!IsValidIndex(m_nCurIndex)) m_nCurIndex = m_materials.Length() - 1;
    RenderPage();
    return 1;
}

void CMaterialSwatchWnd::SortMaterials() {
    // Indices change when sorting, so the selected materials are copied and found again afterwards
    // by name and id. Every material matching a copy becomes selected, duplicates included.
    std::vector<CMaterialData> selected;
    m_selection.ForEachItem([&](const int* i) {
        if (IsValidIndex(*i)) selected.push_back(*m_materials[*i]);
    });
    // m_nSortMode chooses the comparator: nonzero sorts with SortByItem, zero with SortByID.
    m_materials.QuickSort(m_nSortMode ? &CMaterialData::SortByItem : &CMaterialData::SortByID);
    m_selection.Reset();
    for (int i = 0; i < m_materials.Length(); ++i) {
        const CMaterialData& m = *m_materials[i];
        if (std::any_of(selected.begin(), selected.end(), [&](const CMaterialData& s) { return s.name == m.name && s.id == m.id; }))
            m_selection.Append(new int(i));
    }
    RenderPage();
}

int CMaterialSwatchWnd::GetSelectedMaterial(CMaterialData& material) const {
    const std::vector<int> selection = GetSelection();
    // Succeeds only when exactly one valid swatch is selected.
    if (selection.size() != 1 || !IsValidIndex(selection[0])) return 0;
    material = m_materials[selection[0]];
    return 1;
}

void CMaterialSwatchWnd::Select(int index) {
    // The IsSelected check keeps each index in the selection at most once, so Unselect needs to
    // remove only the first match.
    if (!IsSelected(index)) m_selection.Append(new int(index));
}

void CMaterialSwatchWnd::Unselect(int index) {
    for (int i = 0; i < m_selection.Length(); ++i)
        if (*m_selection[i] == index) {
            m_selection.Remove(i);
            return;
        }
}

void CMaterialSwatchWnd::ClearSelection() { m_selection.Reset(); }

void CMaterialSwatchWnd::Notify(UINT message, WPARAM wparam, LPARAM lparam) {
    // The message is sent synchronously to the parent, with coordinates still in this window's
    // client space. Without a parent it is dropped.
    if (CWnd* parent = GetParent()) parent->SendMessage(message, wparam, lparam);
}

void CMaterialSwatchWnd::OnMouseMove(UINT flags, CPoint point) {
    // Every move is forwarded with x and y packed as 16-bit words, the same way point_param packs
    // them.
    Notify(WM_MOUSEMOVE, flags, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(point.x), static_cast<WORD>(point.y))));
}

void CMaterialSwatchWnd::OnLButtonDown(UINT flags, CPoint point) {
    const int cell = HitTest(point);
    // Cells are numbered within the page, so the material index adds the first index of the page.
    const int index = cell >= 0 ? std::max(GetCurrentPage(), 0) * PerPage() + cell : -1;
    // In select mode 0 the selection changes on the press, and only the first previously selected
    // swatch is redrawn. In mode 1 the press changes nothing, and the selection is handled on
    // button-up.
    if (m_nSelectMode == 0 && cell >= 0) {
        // A press on an empty cell past the last material does nothing and notifies no one.
        if (index >= m_materials.Length()) return;
        m_nCurIndex = index;
        if (!IsSelected(index)) {
            const std::vector<int> old = GetSelection();
            ClearSelection();
            if (!old.empty() && old[0] / PerPage() == GetCurrentPage()) RenderSwatch(old[0]);
            Select(index);
            RenderSwatch(index);
        }
    }
    // A press on a selected swatch without Ctrl is passed to the parent with wparam 0; DriveDrop
    // relies on this to start the owner's drag.
    if (cell >= 0 && IsSelected(index) && !ctrl_held(flags))
        Notify(WM_LBUTTONDOWN, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(point.x), static_cast<WORD>(point.y))));
}

void CMaterialSwatchWnd::OnLButtonUp(UINT flags, CPoint point) {
    // Only select mode 1 handles button-up.
    if (m_nSelectMode != 1) return;
    const int cell = HitTest(point);
    const int index = cell >= 0 ? std::max(GetCurrentPage(), 0) * PerPage() + cell : -1;
    // Ctrl toggles one swatch, and a plain click selects only the swatch under the pointer. With
    // Shift and no Ctrl the selection stays as it is, but the parent is still told.
    if (ctrl_held(flags)) {
        if (IsValidIndex(index)) {
            m_nCurIndex = index;
            if (IsSelected(index))
                Unselect(index);
            else
                Select(index);
            RenderSwatch(index);
        }
    } else if (!shift_held(flags)) {
        // A plain release outside any material returns without notifying the parent.
        if (!IsValidIndex(index)) return;
        m_nCurIndex = index;
        const std::vector<int> old = GetSelection();
        ClearSelection();
        for (int o : old)
            if (o != index && o / PerPage() == GetCurrentPage()) RenderSwatch(o);
        Select(index);
        // The clicked swatch is redrawn only if it was not already drawn highlighted.
        if (std::find(old.begin(), old.end(), index) == old.end()) RenderSwatch(index);
    }
    // lparam -1 carries no coordinates.
    Notify(WM_LBUTTONUP, flags, -1);
}

void CMaterialSwatchWnd::OnLButtonDblClk(UINT flags, CPoint point) {
    // Any cell counts, including one with no material.
    if (HitTest(point) >= 0) Notify(WM_LBUTTONDBLCLK, flags, -1);
}

std::optional<std::wstring> CMaterialSwatchWnd::ui_value() const {
    // Example: "page 2/3, current 12, selected 12 14". The page is 1-based, and an empty list
    // reads "page 1/0".
    std::wstring out = L"page " + std::to_wstring(GetCurrentPage() + 1) + L"/" + std::to_wstring(GetPageCount()) +
                       L", current " + std::to_wstring(m_nCurIndex) + L", selected";
    const std::vector<int> selection = GetSelection();
    if (selection.empty()) out += L" none";
    for (int i : selection) out += L" " + std::to_wstring(i);
    return out;
}

namespace {

// Coordinates are cut to 16 bits each, low word x and high word y, as in a mouse message's lParam.
LPARAM point_param(CPoint p) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))); }

/// The window that gets the mouse at a screen point: the one holding the capture, else `fallback`;
/// with the point in its client coordinates.
CWnd* mouse_receiver(CWnd* fallback, CPoint screen, CPoint& client) {
    // During a drag the window holding the capture gets the mouse, not necessarily the window
    // under the point.
    CWnd* receiver = CWnd::GetCapture();
    if (!receiver || !receiver->GetSafeHwnd()) receiver = fallback;
    client = screen;
    receiver->ScreenToClient(&client);
    return receiver;
}

}  // namespace

Result<void> CMaterialSwatchWnd::DriveDrop(const std::wstring& args) {
    static const char* const kForm = "a drop takes [Shift+]CELL,TARGETID,WHERE";
    std::wstring rest = args;
    bool shift = false;
    // The Shift+ prefix is matched in any letter case, and only when more text follows it.
    if (rest.size() > 6) {
        std::wstring head = rest.substr(0, 6);
        for (wchar_t& c : head) c = static_cast<wchar_t>(std::towupper(c));
        if (head == L"SHIFT+") {
            shift = true;
            rest = rest.substr(6);
        }
    }
    // Two commas are needed. WHERE is everything after the second comma, so it may contain further
    // commas.
    const std::size_t first = rest.find(L','), second = first == std::wstring::npos ? first : rest.find(L',', first + 1);
    if (second == std::wstring::npos) return platform::fail(std::string(kForm) + ", not \"" + platform::win::narrow(args) + "\"");
    int cell = -1, target_id = 0;
    try {
        std::size_t used = 0;
        const std::wstring c = rest.substr(0, first), t = rest.substr(first + 1, second - first - 1);
        // Each number must use its whole text, so "3x" gives cell -1. If either stoi throws, the
        // failure is reported as a bad cell, even when the bad number is the target's.
        cell = std::stoi(c, &used);
        if (used != c.size()) cell = -1;
        target_id = std::stoi(t, &used);
        if (used != t.size()) target_id = 0;
    } catch (...) {
        cell = -1;
    }
    const std::wstring where = rest.substr(second + 1);
    if (cell < 0 || cell >= PerPage())
        return platform::fail("no cell \"" + platform::win::narrow(args) + "\": the page has cells 0 to " + std::to_string(PerPage() - 1) +
                              " (" + kForm + ")");
    const int index = std::max(GetCurrentPage(), 0) * PerPage() + cell;
    if (!IsValidIndex(index)) return platform::fail("cell " + std::to_string(cell) + " holds no material");
    if (m_nSelectMode == 1 && !IsSelected(index))
        return platform::fail("cell " + std::to_string(cell) + " is not selected: a drag starts on a selected swatch (click=" +
                              std::to_string(cell) + " first)");
    CWnd* target = nullptr;
    // Walks up the parent chain and takes the first control with the target id found at the
    // nearest level.
    for (CWnd* level = GetParent(); level && !target; level = level->GetParent()) target = level->GetDlgItem(target_id);
    if (target_id <= 0 || !target) return platform::fail("no control " + platform::win::narrow(rest.substr(first + 1, second - first - 1)) + " to drop on");
    // ui_locate gives the item's point in the target's client coordinates, which is then turned
    // into screen coordinates.
    const std::optional<CPoint> at = target->ui_locate(where);
    if (!at) return platform::fail("control " + std::to_string(target_id) + " has no item \"" + platform::win::narrow(where) + "\"");
    CPoint drop = *at;
    target->ClientToScreen(&drop);
    CRect r;
    GetCellRect(cell, r);
    CPoint press = r.CenterPoint();
    ClientToScreen(&press);

    // Press on the swatch, move over the target (the first move starts the owner's drag, the
    // second is its move while dragging), release there; Shift held throughout when asked.
    const UINT keys = shift ? MK_SHIFT : 0;
    // hold_key makes GetKeyState report Shift too, since shift_held reads both the key flags and
    // the live key state.
    if (shift) ui::hold_key(VK_SHIFT, true);
    ::SetCursorPos(press.x, press.y);
    CPoint client = press;
    ScreenToClient(&client);
    SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, point_param(client));
    ::SetCursorPos(drop.x, drop.y);
    // Stops if the window is destroyed. The receiver is looked up again on each move, because the
    // first move may set the capture.
    for (int move = 0; move < 2 && GetSafeHwnd(); ++move) {
        CWnd* receiver = mouse_receiver(this, drop, client);
        receiver->SendMessage(WM_MOUSEMOVE, MK_LBUTTON | keys, point_param(client));
    }
    if (GetSafeHwnd()) {
        CWnd* receiver = mouse_receiver(this, drop, client);
        receiver->SendMessage(WM_LBUTTONUP, keys, point_param(client));
    }
    if (shift) ui::hold_key(VK_SHIFT, false);
    return {};
}

Result<void> CMaterialSwatchWnd::ui_action(const std::wstring& action, const std::wstring& args) {
    if (action == L"drop") return DriveDrop(args);
    if (action != L"click" && action != L"dblclick" && action != L"hover") return CMaterialPreviewWnd::ui_action(action, args);
    std::wstring rest = args;
    bool ctrl = false;
    // A Ctrl prefix is taken only for a click, written exactly "Ctrl+" or "ctrl+".
    if (action == L"click" && rest.size() > 5 && (rest.rfind(L"Ctrl+", 0) == 0 || rest.rfind(L"ctrl+", 0) == 0)) {
        ctrl = true;
        rest = rest.substr(5);
    }
    int cell = -1;
    try {
        std::size_t used = 0;
        cell = std::stoi(rest, &used);
        if (used != rest.size()) cell = -1;
    } catch (...) {
        cell = -1;
    }
    // A cell past the last material is accepted here, because HitTest still returns it.
    if (cell < 0 || cell >= PerPage())
        return platform::fail("no cell \"" + platform::win::narrow(args) + "\": the page has cells 0 to " +
                              std::to_string(PerPage() - 1) + (action == L"click" ? " (Ctrl+CELL adds Ctrl)" : ""));
    CRect r;
    GetCellRect(cell, r);
    const CPoint p = r.CenterPoint();
    const LPARAM at = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    CPoint screen = p;
    ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    const UINT keys = ctrl ? MK_CONTROL : 0;
    if (ctrl) ui::hold_key(VK_CONTROL, true);
    // A hover sends only a move, which OnMouseMove forwards to the parent.
    if (action == L"hover") {
        SendMessage(WM_MOUSEMOVE, keys, at);
    } else {
        // A double click follows a full click with the double-click message and a second release.
        SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        SendMessage(WM_LBUTTONUP, keys, at);
        if (action == L"dblclick") {
            SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON | keys, at);
            SendMessage(WM_LBUTTONUP, keys, at);
        }
    }
    if (ctrl) ui::hold_key(VK_CONTROL, false);
    return {};
}
