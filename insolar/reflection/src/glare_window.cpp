// TReflectWin: the influence periods and luminance of every numbered curtain wall on one sunlight
// window, shown in CDlgRefWin, which merges walls into combined rows and writes the table.
#include "insolar/reflection/glare_window.h"

#include "insolar/reflection/glare_sampling.h"
#include "insolar/reflection/glare_table.h"
#include "insolar/reflection/glass_wall.h"
#include "insolar/reflection/light_sets.h"
#include "insolar/reflection/reflection_frame.h"

#include "insolar/analysis/single_window.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/settings_runs.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/sheet.h"

#include "platform/host/aced.h"
#include "platform/host/ssget.h"
#include "platform/win/codepage.h"

#include <string>
#include <vector>

namespace {

// Header texts of the grid. OutputTable copies them as the printed table's column names.
constexpr const wchar_t* kColumns[] = {L"幕墙主体", L"影响时间段", L"累计影响时间", L"亮度(Cd/m^U2^U)"};
// The last column has no width of its own; OnInitDialog calls FitLastCol on the grid.
constexpr int kColumnWidths[] = {80, 100, 40, 0};
enum : int { kWallColumn = 0, kPeriodColumn = 1, kTotalColumn = 2, kLuminanceColumn = 3 };

// An id with no control is ignored.
void show(CWnd& dialog, int id, bool on) {
    if (CWnd* w = dialog.GetDlgItem(id)) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

}  // namespace

// Reset is wired straight to FillGrid, which rebuilds the rows from the analysis data and drops
// any merged rows.
BEGIN_MESSAGE_MAP(CDlgRefWin, CDialog)
    ON_BN_CLICKED(CDlgRefWin::kMerge, &CDlgRefWin::OnMergeBodies)
    ON_BN_CLICKED(CDlgRefWin::kSuperpose, &CDlgRefWin::OnSuperpose)
    ON_BN_CLICKED(CDlgRefWin::kReset, &CDlgRefWin::FillGrid)
END_MESSAGE_MAP()

CDlgRefWin::CDlgRefWin(const wchar_t* title, int startMinute, int endMinute, TDualPtrList<TTimeList>* periods,
                       TADSGePointList* luminance, TDPtrList<TSunGlassWall>* walls, CWnd* parent)
    : CDialog(IDD, parent), m_pPeriods(periods), m_pWalls(walls), m_pLuminance(luminance), m_Title(title),
      m_nStart(startMinute), m_nEnd(endMinute) {
    LoadSingleWindowTemplate();   // the template must be known before DoModal
    // Columns and rows are filled here, before the grid window exists. OnInitDialog creates that
    // window afterwards.
    for (int c = 0; c < 4; ++c) m_Grid.AppendCol(kColumns[c], kColumnWidths[c]);
    // The period column cannot be typed in; period texts change only through FillGrid and merging.
    m_Grid.GetCol(kPeriodColumn)->SetReadOnly(TRUE);
    FillGrid();
}

CDlgRefWin::~CDlgRefWin() = default;

void CDlgRefWin::DoDataExchange(CDataExchange* dx) { (void)dx; }

BOOL CDlgRefWin::OnInitDialog() {
    if (!CDialog::OnInitDialog()) return FALSE;
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP;
    if (!m_Grid.Create(this, kGrid, kStyle)) return FALSE;
    m_Grid.FitLastCol();
    m_Grid.ShowWindow(SW_SHOW);
    // The template's second grid place belongs to the sunlight dialog.
    show(*this, 1060, false);
    SetWindowText(m_Title);
    return TRUE;
}

// Used by both FillGrid and OnMergeBodies, so a merged row's total is computed again from the
// united periods rather than added up from the source rows.
void CDlgRefWin::write_periods(int row, TTimeList& list) {
    CString text;
    list.Format(text);
    m_Grid[row][kPeriodColumn].SetText(text);
    // The total as the current standard counts effective time, so that merged rows and the
    // printed table show it too.
    m_Grid[row][kTotalColumn].SetText(insolar::reflection::GlareTotalText(list.GetTotalEffective()).c_str());
}

void CDlgRefWin::FillGrid() {
    const int n = m_pWalls ? m_pWalls->Length() : 0;
    m_Grid.SetRowNum(0);   // merged rows go; the columns stay
    m_Grid.SetRowNum(n);
    // The periods are a linked list: walked beside the rows rather than indexed.
    const TTimeList* wall_periods = m_pPeriods ? m_pPeriods->GetFirst() : nullptr;
    for (int i = 0; i < n; ++i) {
        m_Grid[i][kWallColumn].SetText(static_cast<const wchar_t*>((*m_pWalls)[i]->Number));
        TTimeList periods;
        // When there are fewer period lists than walls, the remaining rows show an empty list.
        if (wall_periods) {
            periods = *wall_periods;
            wall_periods = m_pPeriods->GetNext(wall_periods);
        }
        write_periods(i, periods);
        TADSGePoint3d range(0, 0, 0);
        // A wall with no luminance entry keeps the range (0, 0). With zero_as_0 false this shows
        // as "0～0".
        if (m_pLuminance && i < m_pLuminance->Length()) range = *(*m_pLuminance)[i];
        m_Grid[i][kLuminanceColumn].SetText(insolar::reflection::GlareLuminanceText(range.x, range.y, false).c_str());
    }
}

// Joins the selected walls' names with "+" (rows "A1" and "B2" give "A1+B2") and unites their
// periods. The new row's luminance cell is not written.
void CDlgRefWin::OnMergeBodies() {
    const std::vector<WDGridRow*> selected = m_Grid.selected_rows();
    if (selected.empty()) {
        MessageBox(L"请先选择要合并的幕墙主体!", nullptr, MB_OK);
        return;
    }
    CString name;
    TTimeList united;
    for (size_t k = 0; k < selected.size(); ++k) {
        name += (*selected[k])[kWallColumn].GetText();
        // Periods are parsed back from the cell text, so a merged row can itself be merged again.
        TTimeList periods((*selected[k])[kPeriodColumn].GetText());
        united.Merge(periods);
        if (k + 1 < selected.size()) name += L"+";
    }
    // The source rows are deleted before the combined row is appended. The new row is then left as
    // the only selected one.
    m_Grid.DoDelete();
    const int row = m_Grid.AppendRow(new WDGridRow(&m_Grid));
    for (WDGridRow* r : m_Grid.selected_rows()) m_Grid.SelectRow(r->GetIndex(), FALSE);
    m_Grid.SelectRow(row, TRUE);
    m_Grid[row][kWallColumn].SetText(name);
    write_periods(row, united);
}

// Switches between editing and done. Leaving editing needs a non-empty grid, enables OK and hides
// the merge and reset buttons. Entering editing shows them again.
void CDlgRefWin::OnSuperpose() {
    if (m_bEditing) {
        if (m_Grid.IsEmpty()) {
            MessageBox(L"幕墙主体为空，无法分析!", nullptr, MB_OK);
            return;
        }
        m_bEditing = false;
        if (CWnd* w = GetDlgItem(IDOK)) w->EnableWindow(TRUE);
        show(*this, kMerge, false);
        show(*this, kReset, false);
        if (CWnd* w = GetDlgItem(kSuperpose)) w->SetWindowText(L"主体排序");
        return;
    }
    m_bEditing = true;
    show(*this, kMerge, true);
    show(*this, kReset, true);
    if (CWnd* w = GetDlgItem(kSuperpose)) w->SetWindowText(L"叠加分析");
}

// Copies every column name and cell text in grid order into the sheet. A null sheet gives a null
// id.
AcDbObjectId CDlgRefWin::OutputTable(std::unique_ptr<TDbSheet> sheet) {
    if (!sheet) return AcDbObjectId();
    std::vector<std::wstring> names;
    for (int c = 0; c < m_Grid.GetColNum(); ++c) names.emplace_back(m_Grid.GetCol(c)->GetName().str());
    std::vector<std::vector<std::wstring>> rows;
    for (int r = 0; r < m_Grid.GetRowNum(); ++r) {
        std::vector<std::wstring> cells;
        for (int c = 0; c < m_Grid.GetColNum(); ++c) cells.emplace_back(m_Grid[r][c].GetText().str());
        rows.push_back(std::move(cells));
    }
    insolar::reflection::FillSingleWindowTable(*sheet, names, rows);
    return insolar::reflection::AddGlareTable(std::move(sheet));
}

// Selects numbered curtain walls and obstacles and reads the time settings. It then samples one
// picked sunlight window, collects periods and luminance for each wall, lets the dialog edit the
// rows, and writes the table at a picked point.
void TReflectWin() {
    using insolar::reflection::ReflectionParams;
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    const double u = insolar::reflection::ReflectionUnitFactor();
    // The distance precision is scaled by the drawing's unit factor; the angle precision is not.
    TPushPrec precision(SunDistPrec * u, SunAngPrec);

    TSunBuildingEx model(true);
    {
        // The braces end the selector's life right after the selection.
        TSunModelSelector selector(0);
        if (SelectCurtainWallsAndObstacles(selector, model.Buildings, model.Sources, model.GlassWalls,
                                           /*numbered_only=*/true) != RTNORM)
            return;
    }

    ReflectionParams p;
    if (!RunWindowSetupDialog(&p.longitude, &p.latitude, &p.declination, &p.time_equation, &p.start, &p.end, &p.step,
                              &p.orientation, L"单窗分析"))
        return;
    if (Result<void> steps = CheckTimeSteps(p.start, p.end, p.step); !steps) {
        acutPrintf(L"\n%ls", platform::win::widen(steps.error().message).c_str());
        return;
    }

    // Clears any pick-first selection before the window prompt.
    acedSSSetFirst(nullptr, nullptr);
    TRBList filter;
    // Only block references named _SUNWD on the sun window layer can be picked (group 2 is the
    // block name, 8 the layer).
    filter.Append(RTDXF0, L"INSERT").Append(2, L"_SUNWD").Append(8, LAY_SUN_WINDOW);
    TEntitySet picked;
    if (SelectEntity(L"\n选择待分析的日照窗:", picked, filter) != RTNORM) return;
    TWinSunlightInfo window(picked, 1);
    TDPtrList<TADSGePoint3d> points(1);
    window.GetSamplePoints(points, /*raise=*/true);

    // The walls leave the model, which keeps the buildings and obstructions of the reflected rays.
    TDPtrList<TSunGlassWall> walls(1);
    walls.AppendList(model.GlassWalls);
    // Sorted by number, so the grid rows follow wall numbers.
    walls.QuickSort(TSunGlassWall::CompareNumber);
    // Extents are computed after the walls have left the model.
    model.CalcExtents();

    TDualPtrList<TTimeList> periods;
    TADSGePointList ranges(1);
    for (int w = 0; w < walls.Length(); ++w) {
        TSunGlassWall& wall = *walls[w];
        TADSGePointList runs(1);
        TDualPtrList<double> values;
        // The callback captures the current wall, so each pass measures reflection from that wall
        // alone.
        CollectGlarePeriods(
            p, points,
            [&](TLights& light, double, const TADSGePoint3d& point) {
                return light.GetWindowReflection(wall, model, point);
            },
            runs, values);
        TTimeList list;
        // Runs are clipped to the start and end minutes of the analysis.
        list.InitClipped(runs, p.start, p.end);
        periods.AddTail(list);
        // One entry per wall, in the same order as `periods` and `walls`. FillGrid pairs them by
        // that order.
        ranges.Append(new TADSGePoint3d(GlareLuminanceRange(values)));
    }

    CString title;
    title.Format(L"%ls建筑%d层%d号窗(分户号：%ls)影响分析表", static_cast<const wchar_t*>(window.BuildingName),
                 window.FloorNo, window.WindowNo, static_cast<const wchar_t*>(window.Household));

    TResourceScope resources;
    CDlgRefWin dialog(title, p.start, p.end, &periods, &ranges, &walls, nullptr);
    if (dialog.DoModal() != IDOK) return;
    ads_point at;
    if (acedGetPoint(nullptr, L"\n表格位置<退出>:", at) != RTNORM) return;
    const TADSGePoint3d w = UcsToWcs(TADSGePoint3d(at[0], at[1], at[2]), 0);
    // 7 and 3.5 are the title row and title text heights, the same values the single-window table
    // uses.
    dialog.OutputTable(insolar::reflection::NewGlareSheet(AcGePoint3d(w.x, w.y, w.z), title, 7, 3.5));
}
