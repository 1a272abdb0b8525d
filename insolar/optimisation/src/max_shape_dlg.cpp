// The envelope search settings dialog: its data exchange in drawing units, the window-group
// buttons that pick windows in the drawing, and showing a group's windows by zooming to them.
#include "insolar/optimisation/max_shape_dlg.h"

#include "max_shape_internal.h"

#include "nexcore/drawing.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/view.h"
#include "platform/host/aced.h"
#include "platform/host/acstatus.h"

#include <climits>
#include <cmath>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>

using insolar::optimisation::max_shape_settings;

namespace {

/// The tip of the check box "自动保存每次优化结果".
constexpr const wchar_t* kSaveEveryTip =
    L"将中间优化结果全部自动保存于同一文件夹下的<原文件名+_N>DWG文件中,N代表第N次优化结果";

/// The range of a grid size or floor height, in millimetres: the search divides by both, so
/// zero and below are refused; the upper end only keeps the cell count finite.
constexpr double kMinLengthMm = 1, kMaxLengthMm = 1e8;

UINT with_template(UINT id) {
    insolar::optimisation::max_shape_dialog_resources();
    return id;
}

/// Drawing units to millimetres: 1000 in a metre drawing (exact, where dividing by 0.001 is
/// not: 2.8 m would become 2799.9999999999995 mm), else 1.
double to_millimetres(double value) { return insolar::optimisation::drawing_unit_factor() == 1.0 ? value : value * 1000; }

/// A number typed in an edit, or none while the text is not one.
std::optional<double> parse_length(const CString& text) {
    const std::wstring t = text.GetString();
    const size_t begin = t.find_first_not_of(L" \t");
    if (begin == std::wstring::npos) return std::nullopt;
    const size_t end = t.find_last_not_of(L" \t") + 1;
    const std::wstring s = t.substr(begin, end - begin);
    wchar_t* stop = nullptr;
    const double v = std::wcstod(s.c_str(), &stop);
    if (stop != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

/// The number of grid cells of `area` (drawing units squared) for cells of side `grid`, as a
/// whole number; 0 for a side that is not positive, and no more than INT_MAX.
int grid_cells(double area, double grid) {
    if (!(grid > 0)) return 0;
    const double cells = area / (grid * grid);
    if (!(cells >= 0)) return 0;
    return cells >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(cells);
}

}  // namespace

// ---- the dialog

BEGIN_MESSAGE_MAP(CMaxShapeDlg, CDlgSunSetup)
    ON_BN_CLICKED(CMaxShapeDlg::kAddGroup, &CMaxShapeDlg::OnAddGroup)
    ON_BN_CLICKED(CMaxShapeDlg::kDeleteGroup, &CMaxShapeDlg::OnDeleteGroup)
    ON_BN_CLICKED(CMaxShapeDlg::kRestoreLast, &CMaxShapeDlg::OnRestoreLast)
    ON_BN_CLICKED(CMaxShapeDlg::kSelectWindows, &CMaxShapeDlg::OnSelectWindows)
    ON_EN_CHANGE(CMaxShapeDlg::kGridSize, &CMaxShapeDlg::OnRefresh)
    ON_BN_CLICKED(CMaxShapeDlg::kLimitRatio, &CMaxShapeDlg::OnRefresh)
END_MESSAGE_MAP()

CMaxShapeDlg::CMaxShapeDlg(double total_area, CWnd* parent)
    : CDlgSunSetup(parent, with_template(kTemplate)), m_dTotalArea(total_area), values_(max_shape_settings()) {}

CMaxShapeDlg::~CMaxShapeDlg() = default;

void CMaxShapeDlg::DoDataExchange(CDataExchange* dx) {
    // Showing a value in the grid size edit notifies a change: no refresh in the middle of this.
    const bool was_exchanging = exchanging_;
    exchanging_ = true;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{exchanging_, was_exchanging};

    CDlgSunSetup::DoDataExchange(dx);
    DDX_Control(dx, kAdvancedGroup, m_GroupCtrl);
    const double unit = insolar::optimisation::drawing_unit_factor();
    DDX_Text(dx, kMinSunTime, values_.min_sun_minutes);
    DDX_Text(dx, kMaxScale, values_.max_scale);
    double grid = values_.grid_size_mm * unit, floor = values_.floor_height_mm * unit;
    DDX_Text(dx, kGridSize, grid);
    DDV_MinMaxDouble(dx, grid, kMinLengthMm * unit, kMaxLengthMm * unit);
    DDX_Text(dx, kFloorHeight, floor);
    DDV_MinMaxDouble(dx, floor, kMinLengthMm * unit, kMaxLengthMm * unit);
    if (dx->m_bSaveAndValidate) {
        values_.grid_size_mm = to_millimetres(grid);
        values_.floor_height_mm = to_millimetres(floor);
    }
    DDX_Text(dx, kMaxRatio, values_.max_ratio);
    DDX_Text(dx, kMinRatio, values_.min_ratio);
    DDX_Check(dx, kLimitRatio, values_.limit_ratio);
    DDX_Check(dx, kSaveEvery, values_.save_every_result);
    DDX_Check(dx, kNoWorsening, values_.no_worsening);
    if (!dx->m_bSaveAndValidate) show_derived();
}

void CMaxShapeDlg::show_derived() {
    CString count;
    count.Format(L"网格数量:%d", grid_cells(m_dTotalArea, values_.grid_size_mm * insolar::optimisation::drawing_unit_factor()));
    SetDlgItemText(kGridCount, count);
    for (int id : {kMaxRatio, kMinRatio})
        if (CWnd* edit = GetDlgItem(id)) edit->EnableWindow(values_.limit_ratio ? TRUE : FALSE);
}

BOOL CMaxShapeDlg::OnInitDialog() {
    CDlgSunSetup::OnInitDialog();
    m_Grid.Create(this, kGroupGrid, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP);
    m_Grid.FitLastCol();
    AddTip(kSaveEvery, kSaveEveryTip);
    if (!max_shape_settings().advanced_open) m_GroupCtrl.Fold();
    return TRUE;
}

void CMaxShapeDlg::OnOK() {
    max_shape_settings().advanced_open = m_GroupCtrl.IsOpened() ? 1 : 0;
    CDlgSunSetup::OnOK();
    if (!ended()) return;   // a value was refused: the dialog stays open
    const int open = max_shape_settings().advanced_open;
    max_shape_settings() = values_;
    max_shape_settings().advanced_open = open;
}

void CMaxShapeDlg::OnCancel() {
    max_shape_settings().advanced_open = m_GroupCtrl.IsOpened() ? 1 : 0;
    CDlgSunSetup::OnCancel();
}

void CMaxShapeDlg::OnRefresh() {
    if (exchanging_) return;
    // Only what the cell count and the ratio edits depend on, and without messages: a grid size
    // being typed ("-", "0.") is checked when the dialog is confirmed, not at every keystroke.
    CString text;
    GetDlgItemText(kGridSize, text);
    if (auto grid = parse_length(text)) values_.grid_size_mm = to_millimetres(*grid);
    values_.limit_ratio = IsDlgButtonChecked(kLimitRatio) == BST_CHECKED ? 1 : 0;
    show_derived();
}

int CMaxShapeDlg::selected_row() {
    for (int i = 0; i < m_Grid.GetRowNum(); ++i)
        if (m_Grid[i].IsSelected()) return i;
    return -1;
}

void CMaxShapeDlg::OnAddGroup() {
    const int row = selected_row();
    if (row >= 0) {
        m_Grid.SelectRow(row, TRUE);   // the new row goes below the selected one
        m_Grid.DoInsertRowAfter();
    } else {
        m_Grid.DoAppendRow(TRUE);
    }
    OnSelectWindows();
}

void CMaxShapeDlg::OnDeleteGroup() {
    if (selected_row() >= 0) m_Grid.DoDelete();
    else MessageBoxW(L"请先选择要删除的日照窗组", nullptr, MB_OK);
}

void CMaxShapeDlg::OnRestoreLast() {}

void CMaxShapeDlg::OnSelectWindows() {
    const int row = selected_row();
    if (row < 0) {
        MessageBoxW(L"请先选择一个日照窗组", nullptr, MB_OK);
        return;
    }
    auto picked = std::make_unique<WGroupWinData>();
    TRBList filter;
    filter.Append(RTDXF0, L"INSERT").Append(8, LAY_SUN_WINDOW).Append(2, L"_SUNWD,_SUNPT");

    BeginEditorCommand();
    // The windows of the other groups are erased for the selection and brought back after it, so
    // that no window belongs to two groups.
    TPickEntSet others;
    for (int i = 0; i < m_Grid.GetRowNum(); ++i)
        if (WGroupWinData* data = i == row ? nullptr : m_Grid.GroupData(i)) others += data->m_Set;
    others.Delete();
    const int rc = SelectEntities(L"\n请选择需要分析的日照窗<取消>:", picked->m_Set, filter);
    others.Delete();
    acedUpdateDisplay();
    CompleteEditorCommand(TRUE);

    if (rc != RTNORM) return;   // the row keeps its windows
    CString count;
    count.Format(L"数量:%d", picked->m_Set.Length());
    m_Grid[row][WWinGroupGrid::kWindows].SetText(count);
    m_Grid[row].SetExtendData(picked.release());
}

void CMaxShapeDlg::ShowGroupWindows(int row) {
    if (row < 0 || row >= m_Grid.GetRowNum()) return;
    WGroupWinData* data = m_Grid.GroupData(row);
    if (!data || data->m_Set.Length() == 0) {
        MessageBoxW(L"未选择日照窗！", nullptr, MB_OK);
        return;
    }
    BeginEditorCommand();
    data->m_Set.Redraw(3);
    AcGePoint3d lower_left, upper_right, low, high;
    VskExport::GetScreenCorner(lower_left, upper_right);
    if (data->m_Set.GetExtend(low, high)) VskExport::ArxZoom(low, high);
    // Any answer returns: a point, Enter, Escape, or any text (taken as a keyword).
    ads_point answer = {0, 0, 0};
    acedInitGet(RSG_OTHER, nullptr);
    acedGetPoint(nullptr, L"\n按任意键返回:", answer);
    VskExport::ArxZoom(lower_left, upper_right);
    data->m_Set.Redraw(4);
    acedUpdateDisplay();
    CompleteEditorCommand(TRUE);
}

// ---- the window-group grid

BEGIN_MESSAGE_MAP(WWinGroupGrid, WDGrid)
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

WWinGroupGrid::WWinGroupGrid() : WDGrid(0, 100) {
    AppendCol(L"编号", 34)->SetReadOnly();
    AppendCol(L"总日照时间要求(分钟)", 140);
    AppendCol(L"日照时间段", 80);
    AppendCol(L"日照窗", 60)->SetReadOnly();
    AppendCol(L"备注", 0);
    SetColFixLength(TRUE);
    SetColPosFix(TRUE);
}

WGroupWinData* WWinGroupGrid::GroupData(int row) {
    if (row < 0 || row >= GetRowNum()) return nullptr;
    return dynamic_cast<WGroupWinData*>((*this)[row].GetExtendData());
}

void WWinGroupGrid::OnDataChanged() {
    WDGrid::OnDataChanged();
    for (int i = 0; i < GetRowNum(); ++i) {
        CString number;
        number.Format(L"%d", i + 1);
        (*this)[i][kNumber].SetText(number);
    }
}

void WWinGroupGrid::OnInsertRow(WDGridRow* row) {
    (*row)[kTimeRange].SetText(L"00:00～00:00");
    (*row)[kWindows].SetText(L"未选择!");
    OnDataChanged();
}

WCellCtrl* WWinGroupGrid::OnGetCellEdit(WDGridCell* cell) {
    if (!cell || !cell->GetCol() || cell->GetCol()->GetIndex() != kTimeRange) return WDGrid::OnGetCellEdit(cell);
    if (cell->GetText().IsEmpty()) cell->SetText(L"00:00～00:00");
    return new CGridTimeEdit(cell);
}

BOOL WWinGroupGrid::OnCellTip(int row, int col, CString& text) {
    (void)row;
    if (col != kWindows) return FALSE;
    text = L"双击单元格查看日照窗";
    return TRUE;
}

void WWinGroupGrid::OnLButtonDblClk(UINT flags, CPoint point) {
    WDGrid::OnLButtonDblClk(flags, point);
    int row = -1, col = -1;
    PtToCell(point, row, col);
    if (row < 0 || row >= GetRowNum() || col != kWindows) return;
    if (auto* dialog = dynamic_cast<CMaxShapeDlg*>(GetParent())) dialog->ShowGroupWindows(row);
}

// ---- the time-range cell editor

BEGIN_MESSAGE_MAP(CGridTimeEdit, CSEdit)
    ON_WM_KILLFOCUS()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CGridTimeEdit::CGridTimeEdit(WDGridCell* cell) : WCellCtrl(cell) {
    m_strMask = L"__:__～__:__";
    m_strTemplate = L"00:00～00:00";
    m_strValidChars = L"0123456789";
}

BOOL CGridTimeEdit::Create(const CRect& cell_rect) {
    WDGrid* grid = m_pCell->GetGrid();
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | ES_MULTILINE | ES_AUTOHSCROLL;
    if (m_pCell->GetCol() && m_pCell->GetCol()->IsCenterAlign()) style |= ES_CENTER;
    if (!grid || !CEdit::Create(style, CRect(0, 0, 0, 0), grid, kEditorId)) return FALSE;
    SetFont(grid->GetFont());
    CRect rect = cell_rect;
    rect.left += 2;
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
    ShowWindow(SW_SHOW);
    CRect format;
    GetClientRect(&format);
    format.top += grid->GetRowSpace();
    SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
    SetWindowText(m_pCell->GetText());
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET, 0, 0);
    SetFocus();
    return TRUE;
}

void CGridTimeEdit::Destroy() {
    if (m_hWnd) DestroyWindow();   // PostNcDestroy deletes the editor
    else delete this;
}

BOOL CGridTimeEdit::IsModified() { return SendMessage(EM_GETMODIFY, 0, 0) == 1 ? TRUE : FALSE; }

void CGridTimeEdit::SetModified(BOOL modified) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified), 0); }

void CGridTimeEdit::OnKillFocus(CWnd* new_wnd) {
    if (IsMyFocus(new_wnd)) return;
    CSEdit::OnKillFocus(new_wnd);
    WDGrid* grid = m_pCell->GetGrid();
    if (!grid->IsMyFocus(new_wnd)) grid->ShowActive(FALSE);
    grid->EndEditCell();   // may destroy this editor: nothing of it is used afterwards
}

void CGridTimeEdit::OnSetFocus(CWnd* old_wnd) {
    CSEdit::OnSetFocus(old_wnd);
    m_pCell->GetGrid()->ShowActive(TRUE);
}
