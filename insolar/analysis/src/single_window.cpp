// TSingleWin: the lit periods of one window against each main building alone; the dialog shows,
// per building, the time in which the window gets no effective sunlight when that building
// stands alone, merges buildings into bodies and adds the bodies one after the other; the result
// of the last overlay is written as a table.
#include "insolar/analysis/single_window.h"

#include "analysis_resources.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/settings_runs.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/sheet.h"

#include "platform/host/aced.h"
#include "platform/host/dwgview.h"
#include "platform/win/codepage.h"

#include <cwchar>
#include <memory>

namespace {

// Column headers of the overlay grid; FillSheet compares column names against these two to decide
// which cells get their comma lists split into lines.
constexpr const wchar_t* kRemaining = L"建设后有效日照";
constexpr const wchar_t* kAddedShade = L"主体遮挡时间";

// Minutes become hours for CDegree before formatting, e.g. 90 minutes gives 1.5.
CString clock_text(double minutes) { return CDegree(minutes / 60.0).FormatTime(false); }

// The grids keep periods only as this text; OnMergeBodies and OnOverlay parse it back with the
// TTimeList text constructor.
CString format(TTimeList& list) {
    CString text;
    list.Format(text);
    return text;
}

/// Model order of the dialog: the unnamed model first, then by label.
int compare_models(const TSunBuildingEx* a, const TSunBuildingEx* b) {
    const bool ea = a->Name.IsEmpty(), eb = b->Name.IsEmpty();
    if (ea != eb) return ea ? -1 : 1;
    return TSunBuildingEx::CompareName(a, b);
}

// A control the template lacks is skipped rather than dereferenced.
void show(CWnd& dialog, int id, bool on) {
    if (CWnd* w = dialog.GetDlgItem(id)) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

// The new row goes to the end of the grid and is returned so the caller can fill its two or four
// cells.
WDGridRow* add_row(WDGrid& grid) {
    auto* row = new WDGridRow(&grid);
    grid.AppendRow(row);
    return row;
}

}  // namespace

// Reset rebuilds the main grid from the stored periods, discarding merges; Overlay toggles between
// the body list and the overlay table.
BEGIN_MESSAGE_MAP(CDlgSunWin, CDialog)
    ON_BN_CLICKED(CDlgSunWin::kReset, &CDlgSunWin::FillMainGrid)
    ON_BN_CLICKED(CDlgSunWin::kMerge, &CDlgSunWin::OnMergeBodies)
    ON_BN_CLICKED(CDlgSunWin::kOverlay, &CDlgSunWin::OnOverlay)
END_MESSAGE_MAP()

CDlgSunWin::CDlgSunWin(const wchar_t* title, int startMinute, int endMinute, int longest,
                       std::vector<TTimeList>* periods, TDPtrList<TSunBuildingEx>* models, int ownBuilding,
                       CWnd* parent)
    : CDialog(IDD, parent), m_pPeriods(periods), m_pModels(models), m_Title(title), m_nStart(startMinute),
      m_nEnd(endMinute), m_bLongest(longest), m_bOwnBuilding(ownBuilding) {
    insolar::analysis::analysis_resources();   // the template must be known before DoModal
    // The second column is created with width 0; OnInitDialog's FitLastCol stretches it over the
    // rest of the grid.
    m_MainGrid.AppendCol(L"主体建筑", 140);
    m_MainGrid.AppendCol(L"主体建筑唯一时的无效日照时间", 0);
    m_MainGrid.SetColFixLength(TRUE);
    m_MainGrid.SetColPosFix(TRUE);
    m_MainGrid.GetCol(1)->SetReadOnly(TRUE);
    // Rows are filled before OnInitDialog creates the grid windows.
    FillMainGrid();
}

CDlgSunWin::~CDlgSunWin() = default;

// Performs the same registration as the constructor, for callers that need the template without
// building a dialog.
void LoadSingleWindowTemplate() { insolar::analysis::analysis_resources(); }

void CDlgSunWin::DoDataExchange(CDataExchange* dx) { (void)dx; }

BOOL CDlgSunWin::OnInitDialog() {
    CDialog::OnInitDialog();
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP;
    // Failing to create either grid makes OnInitDialog return FALSE.
    if (!m_MainGrid.Create(this, kMainGrid, kStyle) || !m_OverlayGrid.Create(this, kOverlayGrid, kStyle)) return FALSE;
    m_MainGrid.FitLastCol();
    m_OverlayGrid.ShowWindow(SW_HIDE);
    SetWindowText(m_Title);
    return TRUE;
}

// Row i stands for model i and holds the complement of its lit periods within m_nStart..m_nEnd,
// i.e. the ineffective time when only that model is present; row 0 is the unobstructed case.
void CDlgSunWin::FillMainGrid() {
    m_MainGrid.SetRowNum(0);   // rows only: the columns stay
    const int n = m_pModels->Length();
    for (int i = 0; i < n; ++i) {
        // If there are fewer period lists than models, default-constructed lists are appended, so
        // every model row has an entry.
        if (static_cast<int>(m_pPeriods->size()) <= i) m_pPeriods->resize(static_cast<size_t>(i) + 1);
        TTimeList ineffective;
        (*m_pPeriods)[static_cast<size_t>(i)].GetComplement(m_nStart, m_nEnd, ineffective);
        WDGridRow* row = add_row(m_MainGrid);
        // Row 0 always gets the fixed label, whatever its model is named.
        CString name = i == 0 ? CString(L"无遮挡时") : CString(static_cast<const wchar_t*>((*m_pModels)[i]->Name));
        // TSingleWin moves the window's own building to index 1 and passes ownBuilding as 1 in
        // that case only.
        if (i == 1 && m_bOwnBuilding) name += L"(窗属建筑)";
        (*row)[0].SetText(name);
        (*row)[1].SetText(format(ineffective));
    }
}

// Joins the selected rows' names with "+" (A and B become "A+B") and unites their ineffective
// periods; the selected rows are then replaced by one row at the end.
void CDlgSunWin::OnMergeBodies() {
    const std::vector<WDGridRow*> selected = m_MainGrid.selected_rows();
    if (selected.empty()) {
        MessageBox(L"请先选择要合并的主体建筑!", nullptr, MB_OK);
        return;
    }
    CString name;
    TTimeList united;
    for (WDGridRow* row : selected) {
        if (!name.IsEmpty()) name += L"+";
        name += (*row)[0].GetText();
        TTimeList periods((*row)[1].GetText());
        united.Merge(periods);
    }
    // Deleting from the last index down keeps the indices of rows not yet visited valid.
    for (int i = m_MainGrid.GetRowNum() - 1; i >= 0; --i)
        if (m_MainGrid[i].IsSelected()) m_MainGrid.DeleteRow(i);
    WDGridRow* row = add_row(m_MainGrid);
    (*row)[0].SetText(name);
    (*row)[1].SetText(format(united));
    // The merged row stays selected, so a further merge can include it.
    m_MainGrid.SelectRow(m_MainGrid.GetRowNum() - 1, TRUE);
}

void CDlgSunWin::OnOverlay() {
    // Each click flips the view; the branch below restores the body list and its buttons.
    m_bMainView = !m_bMainView;
    if (m_bMainView) {
        m_OverlayGrid.ShowWindow(SW_HIDE);
        m_MainGrid.ShowWindow(SW_SHOW);
        show(*this, kMerge, true);
        show(*this, kReset, true);
        if (CWnd* w = GetDlgItem(kOverlay)) w->SetWindowText(L"叠加分析");
        return;
    }
    if (m_MainGrid.GetRowNum() == 0) {
        MessageBox(L"主体为空，无法分析!", nullptr, MB_OK);
        return;
    }
    // The overlay table is rebuilt on every switch, so it always reflects the current row order
    // and merges of the main grid.
    m_OverlayGrid.Clear();
    m_OverlayGrid.AppendCol(L"主体建筑", 140);
    m_OverlayGrid.AppendCol(kRemaining, 170);
    m_OverlayGrid.AppendCol(kAddedShade, 170);
    m_OverlayGrid.AppendCol(m_bLongest ? L"最长有效连照" : L"总有效日照", 0);
    for (int c = 1; c <= 3; ++c) m_OverlayGrid.GetCol(c)->SetReadOnly(TRUE);
    m_OverlayGrid.FitLastCol();
    // OK, which makes TSingleWin ask for the table position, is enabled once the overlay view has
    // been shown.
    if (CWnd* w = GetDlgItem(IDOK)) w->EnableWindow(TRUE);
    m_MainGrid.ShowWindow(SW_HIDE);
    m_OverlayGrid.ShowWindow(SW_SHOW);
    show(*this, kMerge, false);
    show(*this, kReset, false);
    if (CWnd* w = GetDlgItem(kOverlay)) w->SetWindowText(L"主体排序");

    // Row 0's ineffective time is the base. Each later body adds only what is not yet shaded, e.g.
    // with shaded 600–660 and body 630–700, added is 660–700 and shaded becomes 600–700. Remaining
    // is the complement within start..end. Row 0 gets no overlay row of its own.
    TTimeList shaded(m_MainGrid[0][1].GetText());
    for (int q = 1; q < m_MainGrid.GetRowNum(); ++q) {
        TTimeList body(m_MainGrid[q][1].GetText());
        TTimeList added(body);
        added.Subtract(shaded);
        shaded.Merge(body);
        TTimeList remaining;
        shaded.GetComplement(m_nStart, m_nEnd, remaining);
        // m_bLongest picks the longest effective stretch instead of the total; the minutes are
        // shown as a clock time in the last column.
        const double minutes = m_bLongest ? remaining.GetLongestEffective() : remaining.GetTotalEffective();
        WDGridRow* row = add_row(m_OverlayGrid);
        (*row)[0].SetText(m_MainGrid[q][0].GetText());
        (*row)[1].SetText(format(remaining));
        (*row)[2].SetText(format(added));
        (*row)[3].SetText(clock_text(minutes));
    }
}

// The sheet gets a header row of column names and then one row for each overlay row, in the same
// column order.
void CDlgSunWin::FillSheet(TDbSheet* sheet) {
    const int rows = m_OverlayGrid.GetRowNum(), columns = m_OverlayGrid.GetColNum();
    sheet->InitSheet(rows + 1, columns, 7, 30);
    for (int c = 0; c < columns; ++c) (*sheet)(0, c).SetText(m_OverlayGrid.GetCol(c)->GetName());
    for (int r = 0; r <= rows; ++r) sheet->GetRow(r)->SetRowHeightStyle(3);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            CString text = m_OverlayGrid[r][c].GetText();
            const CString& column = m_OverlayGrid.GetCol(c)->GetName();
            // Comma-separated period lists in the two period columns are broken into lines, one
            // period per line.
            if (column == kRemaining || column == kAddedShade) text.Replace(L",", L"\r\n");
            (*sheet)(r + 1, c).SetText(text);
        }
    }
    // Row heights are calculated only after all the text has been set.
    sheet->CalculateRowHeight(0, rows);
    // When adding the sheet to model space gives a null id, the sheet is deleted here; otherwise
    // it is not freed here.
    if (sheet->AddToMSpace(1).isNull()) delete sheet;
}

void TSingleWin() {
    // Drawings measured in meters scale the distance precision by 0.001.
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TPushValue<int> box_test(g_bRayBoxTest, 1);

    TDPtrList<TSunBuildingEx> models;
    TSunModelSelector selector(0);
    if (selector.SelectBuildingGroups(models, L"\n选择可能对待分析日照窗造成遮挡的主体建筑<退出>:") != RTNORM) return;
    // The unobstructed model sits at index 0, so periods[0] and the first grid row describe the
    // window with nothing in front of it.
    auto* unobstructed = new TSunBuildingEx(true);
    if (models.Length() == 0) models.Append(unobstructed);
    else {
        (void)models[0];   // insert before the first model
        models.Insert(unobstructed);
    }
    // Extents are computed once, before any window is analysed.
    for (int i = 0; i < models.Length(); ++i) models[i]->CalcExtents();

    double longitude = 0, latitude = 0, declination = 0, time_equation = 0;
    int start = 0, end = 0, step = 0, orientation = 0;
    if (!RunWindowSetupDialog(&longitude, &latitude, &declination, &time_equation, &start, &end, &step, &orientation,
                              L"单窗分析"))
        return;
    if (Result<void> steps = CheckTimeSteps(start, end, step); !steps) {
        acutPrintf(L"\n%ls", platform::win::widen(steps.error().message).c_str());
        return;
    }
    TSunAnaParam param;
    param.Longitude = longitude;
    param.Latitude = latitude;
    param.Declination = declination;
    param.TimeEquation = time_equation;
    param.StartMinute = start;
    param.EndMinute = end;
    param.Step = step;
    // longest is 1 only when the current standard's StatMethod is 1.
    const int longest = GetCurSunStd()->StatMethod == 1 ? 1 : 0;

    TRBList filter;
    // Only block references named _SUNWD on the sun-window layer can be picked.
    filter.Append(RTDXF0, L"INSERT").Append(8, LAY_SUN_WINDOW).Append(2, L"_SUNWD");
    // One window is analysed per pass; the command ends when a selection or the table point is
    // cancelled.
    for (;;) {
        TEntitySet entity;
        if (entity.FilterSelect(L"\n选择一个日照窗<退出>:", filter) != RTNORM) return;
        TWinSunlightInfo window(entity, 1);

        // Sorting again restores the dialog order, which undoes the previous window's move of its
        // own building to index 1.
        models.QuickSort(compare_models);
        int own = 0;
        if (!window.BuildingName.IsEmpty()) {
            for (int i = 0; i < models.Length(); ++i) {
                if (std::wcscmp(models[i]->Name, window.BuildingName) != 0) continue;
                if (i != 0) {
                    // Ownership is switched off during Remove so the model is taken out of the
                    // list without being destroyed, then switched back on.
                    const int owns = models.owns;
                    models.owns = 0;
                    TSunBuildingEx* m = models[i];
                    models.Remove(i);
                    models.owns = owns;
                    // The matching model goes to index 1, directly after the unobstructed model; a
                    // match already at index 0 is left in place and own stays 0.
                    if (models.Length() < 2) models.Append(m);
                    else {
                        (void)models[1];
                        models.Insert(m);
                    }
                    own = 1;
                }
                break;
            }
        }

        // One list of lit periods per model, each computed with that model alone in front of the
        // window.
        std::vector<TTimeList> periods(static_cast<size_t>(models.Length()));
        for (int i = 0; i < models.Length(); ++i) models[i]->GetWindowSunPeriods(param, window, periods[i]);

        CString title;
        if (window.Household.IsEmpty())
            title.Format(L"%ls%d层%d号窗日照分析表", static_cast<const wchar_t*>(window.BuildingName), window.FloorNo,
                         window.WindowNo);
        else
            title.Format(L"%ls%d层%d号窗(分户号：%ls)日照分析表", static_cast<const wchar_t*>(window.BuildingName),
                         window.FloorNo, window.WindowNo, static_cast<const wchar_t*>(window.Household));

        TResourceScope resources;
        CDlgSunWin dialog(title, start, end, longest, &periods, &models, own, acedGetAcadFrame());
        // Cancelling the dialog moves on to the next window rather than ending the command.
        if (dialog.DoModal() != IDOK) continue;

        ads_point picked;
        if (acedGetPoint(nullptr, L"\n表格位置<退出>:", picked) != RTNORM) return;
        // The picked point is converted from UCS to WCS before it becomes the table location.
        const TADSGePoint3d at = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);
        TGridStyle style;
        style.SetOverrideAll(true);
        style.SetTextWrap(false);
        style.SetTextHeight(3.5);
        style.SetTextStyleId(InitTextStyle(8));
        style.SetHorMode(4);
        style.SetVerMode(2);
        auto* sheet = new TDbSheet;
        sheet->SetLocation(AcGePoint3d(at.x, at.y, at.z));
        // Paper sizes, printed at the drawing's scale like every other result table.
        sheet->SetPScale(DocGetPScale());
        sheet->SetTitleText(title);
        sheet->GetTitle()->SetHeight(7);
        TGridStyle& ts = sheet->GetTitle()->GetCell().GetGridStyle();
        ts.SetFlagBit(67, 1);
        ts.SetTextHeight(3.5);
        ts.SetHorMode(4);
        ts.SetVerMode(2);
        sheet->SetGridStyle(style);
        sheet->SetRowHeight(7, 1);
        // FillSheet fills the rows and adds the sheet to model space.
        dialog.FillSheet(sheet);
    }
}
