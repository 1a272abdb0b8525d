// TSunCutter and the cutter panel: cutters placed on lines given by two points, a sunlight window
// or a wall edge, with the panel's place, date, times and heights; and the cutter's edit handler,
// which runs the same panel modal on one cutter.
#include "insolar/model/cutter_dialog.h"
#include "insolar/model/sun_cutter.h"

#include "model_resources.h"
#include "slab_making.h"

#include "insolar/core/sun_building.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/list_helpers.h"
#include "insolar/shell/ui/toolbar_tips.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_point.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <memory>
#include <utility>

using insolar::model::unit_scale;

namespace {
// Size of each mode-button image on the toolbar, in pixels.
constexpr int kImageWidth = 16, kImageHeight = 15;
constexpr int kMinutesPerHour = 60;
// Results of EditSunCutter: kEditFailed when the object is not a cutter or the new times are
// refused; kEditDone otherwise, including a cancelled panel.
constexpr int kEditFailed = -5001, kEditDone = 5100;
}  // namespace

// One settings object for the whole process, created on first call. It keeps mode, restart flag,
// cutter times and lengths between panel runs, and both the panel and the command loop share it.
TCutterSettings& TCutterSettings::Get() {
    static TCutterSettings settings;
    return settings;
}

// Commands in this id range go to OnMode, which ignores any id not in kModeButtons. Tooltip
// requests from every control id go to OnToolTipText, and the date picker's drop-down and close-up
// lock and unlock auto-hide.
BEGIN_MESSAGE_MAP(CCutterDlg, CDlgSunSetup)
    ON_WM_CLOSE()
    ON_COMMAND_RANGE(32794, 32797, &CCutterDlg::OnMode)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CCutterDlg::OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, &CCutterDlg::OnToolTipText)
    ON_NOTIFY(DTN_DROPDOWN, TSunDataSet::kDatePicker, &CCutterDlg::OnDateDropDown)
    ON_NOTIFY(DTN_CLOSEUP, TSunDataSet::kDatePicker, &CCutterDlg::OnDateCloseUp)
END_MESSAGE_MAP()

CCutterDlg::CCutterDlg(CWnd* parent, UINT template_id) : CDlgSunSetup(parent, template_id) {
    // Cleared so that a restart request left over from an earlier run is not taken as a mode
    // change.
    TCutterSettings::Get().restart = 0;
    // The constructor swaps the cutter times into TSunSettings and the destructor swaps them back.
    // While a panel lives, the shared sun settings show the cutter's own start and end. Afterwards
    // they regain their earlier values, and the panel's edits stay in TCutterSettings.
    SwapTimes();
}

CCutterDlg::~CCutterDlg() { SwapTimes(); }

void CCutterDlg::SwapTimes() {
    TCutterSettings& s = TCutterSettings::Get();
    std::swap(s.start_hour, TSunSettings::StartHour);
    std::swap(s.start_minute, TSunSettings::StartMinute);
    std::swap(s.end_hour, TSunSettings::EndHour);
    std::swap(s.end_minute, TSunSettings::EndMinute);
}

// modeless_ is set before CreateModeless, because OnInitDialog runs inside it and builds the
// toolbar only for modeless panels.
BOOL CCutterDlg::OpenModeless() {
    ui::ResourceScope resources(insolar::model::model_resources());
    modeless_ = true;
    if (!CreateModeless(nullptr)) return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CCutterDlg::OnInitDialog() {
    if (!CDlgSunSetup::OnInitDialog()) return FALSE;
    if (modeless_) {
        ui::ResourceScope resources(insolar::model::model_resources());
        if (m_toolbar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_BOTTOM, CRect(), this,
                             kToolbarId)) {
            m_toolbar.SetBitmapSize(CSize(kImageWidth, kImageHeight));
            insolar::shell::add_check_group_buttons(m_toolbar, kToolbarId, kModeButtons, 3);
            const int mode = TCutterSettings::Get().mode;
            // A stored mode outside 0..2 checks the third button, matching the clamp in
            // DoDataExchange.
            m_toolbar.CheckButton(static_cast<int>(kModeButtons[mode == 0 ? 0 : mode == 1 ? 1 : 2]), TRUE);
        }
        // The modeless panel has no OK or Cancel buttons; it ends through OnClose instead.
        for (int id : {IDOK, IDCANCEL})
            if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
        UpdateData(FALSE);
    }
    return TRUE;
}

void CCutterDlg::DoDataExchange(CDataExchange* dx) {
    CDlgSunSetup::DoDataExchange(dx);
    TCutterSettings& s = TCutterSettings::Get();
    const double u = unit_scale();
    DDX_Check(dx, kMergeCheck, m_bMerge);
    DDX_Check(dx, kShowAllCheck, m_bShowAll);
    std::pair<int, double*> lengths[4] = {
        {kCalcHeightEdit, &s.calc_height}, {kLowestEdit, &s.lowest}, {kTopEdit, &s.top}, {kIntervalEdit, &s.interval}};
    // All four lengths are read before any is stored, so the settings take them together. They are
    // stored divided by unit_scale and shown multiplied by it. With a unit_scale of 0.001, a typed
    // 0.9 is kept as 900 and shown again as 0.9.
    if (dx->m_bSaveAndValidate) {
        double read[4];
        for (int k = 0; k < 4; ++k) read[k] = insolar::shell::read_length(dx, lengths[k].first);
        for (int k = 0; k < 4; ++k) *lengths[k].second = read[k] / u;
    } else {
        for (auto [id, value] : lengths) {
            CString text = insolar::shell::format_g(*value * u);
            DDX_Text(dx, id, text);
        }
        if (m_toolbar.m_hWnd)
            for (int k = 0; k < 3; ++k) m_toolbar.CheckButton(static_cast<int>(kModeButtons[k]), k == std::clamp(s.mode, 0, 2));
        // In mode 1 the height comes from the window line's z, so this edit is disabled there.
        if (CWnd* calc = GetDlgItem(kCalcHeightEdit)) calc->EnableWindow(s.mode != 1);
    }
    // The term is taken from the combo's text in both directions of the exchange.
    if (STermCombo.m_hWnd) STermCombo.GetWindowText(m_sTerm);
}

// The button's position in kModeButtons becomes the mode. With restart set, turn_of reads the
// prompt cancelled by the posted escape as Turn::Again, so TSunCutter prompts again in the new
// mode. The two UpdateData calls keep the panel's edits and refresh the checked button.
void CCutterDlg::OnMode(UINT id) {
    const UINT* button = std::find(std::begin(kModeButtons), std::end(kModeButtons), id);
    if (button == std::end(kModeButtons)) return;
    TCutterSettings& s = TCutterSettings::Get();
    s.mode = static_cast<int>(button - std::begin(kModeButtons));
    s.restart = 1;
    UpdateData(TRUE);
    UpdateData(FALSE);
    acedPostCommand(L"\x1b");   // the waiting prompt starts again in the new mode
}

// A modal panel closes normally. A modeless one is not destroyed here: with restart cleared, the
// posted escape ends the prompt loop in TSunCutter, which then destroys the window.
void CCutterDlg::OnClose() {
    if (!modeless_) {
        CDlgSunSetup::OnClose();
        return;
    }
    TCutterSettings::Get().restart = 0;
    acedPostCommand(L"\x1b");   // the waiting prompt ends the command
}

BOOL CCutterDlg::OnToolTipText(UINT, NMHDR* hdr, LRESULT* result) {
    return insolar::model::tooltip_from_resources(hdr, result);
}

// While the date calendar is open, the modeless panel's auto-hide is locked; OnDateCloseUp unlocks
// it.
void CCutterDlg::OnDateDropDown(NMHDR*, LRESULT* result) {
    if (modeless_) LockAutoHide();
    *result = 0;
}

void CCutterDlg::OnDateCloseUp(NMHDR*, LRESULT* result) {
    if (modeless_) UnlockAutoHide();
    *result = 0;
}

// Hands out drawing values: the stored lengths times unit_scale, the reverse of SetCutterParams.
// The step and orientation from GetSunParams are dropped.
void CCutterDlg::GetCutterParams(CString& term, int& month, int& day, CString& city, double& longitude,
                                 double& latitude, double& declination, double& time_equation, int& start, int& end,
                                 double& calc_height, double& lowest, double& top, double& interval) {
    term = m_sTerm;
    month = TSunSettings::AnaDate.Month;
    day = TSunSettings::AnaDate.Day;
    city = TSunSettings::CurCity;
    int step = 0, orientation = 0;
    GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
    const TCutterSettings& s = TCutterSettings::Get();
    const double u = unit_scale();
    calc_height = s.calc_height * u;
    lowest = s.lowest * u;
    top = s.top * u;
    interval = s.interval * u;
}

// Start and end are minutes of the day, split into hour and minute; for example, 510 becomes 8:30.
// The term is selected in the combo only on an exact match but is kept in m_sTerm either way. A
// null city leaves CurCity as it was.
void CCutterDlg::SetCutterParams(const wchar_t* term, int month, int day, const wchar_t* city, int start, int end,
                                 double calc_height, double lowest, double top, double interval) {
    if (STermCombo.m_hWnd && term) {
        const int index = STermCombo.FindStringExact(-1, term);
        if (index >= 0) STermCombo.SetCurSel(index);
    }
    m_sTerm = term ? term : L"";
    TSunSettings::AnaDate.Month = month;
    TSunSettings::AnaDate.Day = day;
    if (city) TSunSettings::CurCity = city;
    TSunSettings::StartHour = start / kMinutesPerHour;
    TSunSettings::StartMinute = start % kMinutesPerHour;
    TSunSettings::EndHour = end / kMinutesPerHour;
    TSunSettings::EndMinute = end % kMinutesPerHour;
    TCutterSettings& s = TCutterSettings::Get();
    const double u = unit_scale();
    s.calc_height = calc_height / u;
    s.lowest = lowest / u;
    s.top = top / u;
    s.interval = interval / u;
    LookUpCurrentCity(false);
}

namespace {

/// How one prompt of the command loop ended.
enum class Turn { Line, Again, End };

/// What a prompt's status means for the loop: a line, a restart by a mode button, or the end (an
/// escape, an empty answer, or input that failed, as it does for good once a script has stopped).
Turn turn_of(int rc) {
    TCutterSettings& s = TCutterSettings::Get();
    if (rc == RTNORM) return Turn::Line;
    // Clearing restart means only the one escape posted by OnMode counts as a restart.
    if (rc == RTCAN && s.restart) {
        s.restart = 0;
        return Turn::Again;
    }
    return Turn::End;
}

// Prompt points are in the UCS, while the cutter stores world coordinates.
TADSGePoint3d to_wcs(const ads_point p) { return UcsToWcs(TADSGePoint3d(p[0], p[1], p[2]), 0); }

// The second prompt rubber-bands from the first point. Nodes are appended only when both points
// were given, so a cancelled or restarted turn leaves the line empty.
Turn two_points(QVGePoly2D& line) {
    ads_point a, b;
    Turn t = turn_of(acedGetPoint(nullptr, L"\n起点<退出>:", a));
    if (t != Turn::Line) return t;
    t = turn_of(acedGetPoint(a, L"\n终点<退出>:", b));
    if (t != Turn::Line) return t;
    line.AppendNode(to_wcs(a));
    line.AppendNode(to_wcs(b));
    return Turn::Line;
}

/// A wall edge: the edge of a building outline that the pick lies on, away from its corners.
Turn wall_edge(QVGePoly2D& line, double& base) {
    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SLAB,LWPOLYLINE,POLYLINE,CIRCLE");
    TEntitySet entity;
    AcGePoint3d picked;
    // The pick aperture is 100 times unit_scale.
    const Turn t = turn_of(entity.FilterSelect1(100 * unit_scale(), L"\n请点取外墙线<退出>:", filter, &picked));
    if (t != Turn::Line) return t;
    TSunBuilding building;
    building.InitFromEntity(entity, 0);
    const QVGePoly2D& outline = building.Outline;
    TADSGePoint3d at = UcsToWcs(TADSGePoint3d(picked.x, picked.y, 0), 0);
    at.z = 0;
    // A positive hit names the edge from node hit-1 to node hit % n. With 4 nodes, hit 4 is the
    // closing edge from node 3 to node 0. A miss asks again rather than ending the command.
    const int hit = outline.HitTestOnCurve(at, VskGeLib::_DIST_SNAP);
    if (hit <= 0) return Turn::Again;
    const int n = outline.Length();
    TADSGePoint3d s = outline[hit - 1], e = outline[hit % n];
    s.z = e.z = 0;
    // A pick on a corner tells no edge.
    if (at.distanceTo(s) <= VskGeLib::_DIST_SNAP || at.distanceTo(e) <= VskGeLib::_DIST_SNAP) return Turn::Again;
    line.AppendNode(s);
    line.AppendNode(e);
    // The building's elevation becomes the base that TSunCutter adds to the panel's calculation
    // height.
    base = building.Elevation;
    return Turn::Line;
}

Turn sunlight_window(QVGePoly2D& line) {
    TRBList filter;
    // Only inserts of block _SUNWD on the sunlight-window layer can be picked.
    filter.Append(RTDXF0, L"INSERT").Append(8, LAY_SUN_WINDOW).Append(2, L"_SUNWD");
    TEntitySet entity;
    const Turn t = turn_of(SelectEntity(L"\n请选择日照窗:", entity, filter));
    if (t != Turn::Line) return t;
    TWinSunlightInfo window(entity);
    TADSGePoint3d a, b;
    // The window's two side points become the analysis line; TSunCutter takes the first point's z
    // as the calculation height.
    window.GetSidePoints(a, b);
    line.AppendNode(a);
    line.AppendNode(b);
    return Turn::Line;
}

/// Lets every cutter of the drawing take the cutters that overlap it into its clip list.
void update_cutter_clips() {
    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SUN_CUTTER");
    TPickEntSet all;
    // "X" selects the whole drawing; when the selection fails, for example because there are no
    // cutters, nothing is done.
    if (all.Get(L"X", nullptr, nullptr, filter) != RTNORM) return;
    for (int i = 0; i < all.Length(); ++i) {
        TAcDbObjectPtr object(all[i].ObjectId(), 1);
        if (const auto* cutter = TDbSunCutter::cast(object.get())) VeskoCmdReactor::UpdateClip(*cutter);
    }
}

}  // namespace

// Runs while the modeless panel is visible. Each turn reads the mode afresh, so a mode button
// takes effect at the next prompt. Turn::Again prompts again without placing anything, and
// Turn::End leaves the loop.
void TSunCutter() {
    CCutterDlg dialog(nullptr);
    if (!dialog.OpenModeless()) return;
    TCutterSettings& s = TCutterSettings::Get();
    while (dialog.m_hWnd && dialog.IsWindowVisible()) {
        QVGePoly2D line;
        double base = 0;
        const int mode = s.mode;
        const Turn turn = mode == 0 ? two_points(line) : mode == 2 ? wall_edge(line, base) : sunlight_window(line);
        if (turn == Turn::End) break;
        if (turn == Turn::Again) continue;
        // The panel may have been closed while the prompt was waiting.
        if (!dialog.m_hWnd) break;
        dialog.UpdateData(TRUE);
        CString term, city;
        int month = 0, day = 0, start = 0, end = 0;
        double longitude = 0, latitude = 0, declination = 0, time_equation = 0;
        double calc = 0, lowest = 0, top = 0, interval = 0;
        dialog.GetCutterParams(term, month, day, city, longitude, latitude, declination, time_equation, start, end,
                               calc, lowest, top, interval);
        // The unique_ptr owns the new cutter until the drawing takes it, so a refused cutter or a
        // failed add frees it.
        std::unique_ptr<TDbSunCutter> cutter(static_cast<TDbSunCutter*>(TDbSunCutter::Create()));
        cutter->SetSunParams(term, month, day, city, longitude, latitude, declination, time_equation);
        cutter->SetContourRange(lowest, top, interval);
        cutter->SetMergeContours(dialog.m_bMerge != 0);
        cutter->SetShowAllContours(dialog.m_bShowAll != 0);
        cutter->SetAnalysisLine(line);
        cutter->setLayer(InitLayer(L"QV_GRID", 1));
        // Mode 1 takes the height from the window line's z. The other modes add the panel's height
        // to base, which is the building elevation in mode 2 and 0 for two points.
        cutter->SetCalcHeight(mode == 1 ? std::as_const(line)[0].z : base + calc);
        // An invalid cutter is reported, and the loop goes on to the next prompt.
        if (cutter->SetTimeRange(start, end) && cutter->IsValid()) {
            if (!cutter->AddToMSpace(1).isNull()) {
                cutter.release();   // the drawing owns it now
                // Every cutter's clip list is refreshed after each addition, since the new cutter
                // may overlap others.
                update_cutter_clips();
            }
        } else {
            acutPrintf(L"\n参数无效!");
        }
    }
    if (dialog.m_hWnd) dialog.DestroyWindow();
}

// The values are read inside a block, so the cutter is closed again before the modal panel runs.
// Cancelling the panel changes nothing and still returns kEditDone.
int EditSunCutter(AcDbObjectId id) {
    QVGePoly2D line;
    TWCString term, city;
    int month = 0, day = 0;
    double longitude = 0, latitude = 0, declination = 0, time_equation = 0, start = 0, end = 0;
    double lowest = 0, top = 0, interval = 0, calc = 0;
    std::uint32_t flags = 0;
    {
        TAcDbObjectPtr object(id);
        const auto* cutter = TDbSunCutter::cast(object.get());
        if (!cutter) return kEditFailed;
        line = cutter->GetAnalysisLine();
        cutter->GetSunParams(term, month, day, city, longitude, latitude, declination, time_equation, start, end);
        cutter->GetContourRange(lowest, top, interval);
        calc = cutter->GetCalcHeight();
        flags = cutter->GetFlags();
    }
    ui::ResourceScope resources(insolar::model::model_resources());
    CCutterDlg dialog(nullptr);
    dialog.m_bShowAll = (flags & TDbSunCutter::kShowAllContours) ? 1 : 0;
    dialog.m_bMerge = (flags & TDbSunCutter::kMergeContours) ? 1 : 0;
    dialog.SetCutterParams(term, month, day, city, static_cast<int>(start), static_cast<int>(end), calc, lowest, top,
                           interval);
    if (dialog.DoModal() != IDOK) return kEditDone;

    CString new_term, new_city;
    int new_start = 0, new_end = 0;
    dialog.GetCutterParams(new_term, month, day, new_city, longitude, latitude, declination, time_equation, new_start,
                           new_end, calc, lowest, top, interval);
    auto apply = [&](TDbSunCutter& c) {
        c.SetSunParams(new_term, month, day, new_city, longitude, latitude, declination, time_equation);
        c.SetAnalysisLine(line);
        c.SetMergeContours(dialog.m_bMerge != 0);
        c.SetShowAllContours(dialog.m_bShowAll != 0);
        c.SetCalcHeight(calc);
        c.SetContourRange(lowest, top, interval);
        return c.SetTimeRange(new_start, new_end);
    };
    // The new values are tried on a scratch cutter first: a time range they do not allow leaves
    // the cutter as it was.
    std::unique_ptr<TDbSunCutter> scratch(static_cast<TDbSunCutter*>(TDbSunCutter::Create()));
    if (!apply(*scratch)) {
        acutPrintf(L"\n时间无效!");
        return kEditFailed;
    }
    TAcDbObjectPtr object(id, 1);
    auto* cutter = TDbSunCutter::cast(object.get());
    if (!cutter) return kEditFailed;
    // The same values already passed SetTimeRange on the scratch cutter, so the result is not
    // checked again here.
    apply(*cutter);
    return kEditDone;
}
