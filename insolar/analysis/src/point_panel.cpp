// The point panel of TInsSunPt: its values, their exchange, and the mode toolbar with its tooltips.
#include "insolar/analysis/point_insert.h"

#include "analysis_resources.h"
#include "panel_open_internal.h"

#include "insolar/shell/ui/list_helpers.h"
#include "insolar/shell/ui/toolbar_tips.h"

#include "nexcore/drawing.h"

#include "platform/host/aced.h"
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {

using namespace insolar::analysis::control_ids;
using insolar::shell::format_g;
using insolar::shell::read_length;

// Spin ranges set when the panel starts, and the ranges the exchange checks.
constexpr int kMaxPointNo = 10000, kMaxSpinFloor = 200, kMaxFloor = 1000;
// The toolbar's bitmap and button size; the initial bar rectangle is 3 × (16 + 8) = 72 wide and 15
// + 8 = 23 high.
constexpr int kImageWidth = 16, kImageHeight = 15;
// The index in kModeButtons of the mode that turns off the spacing, repeat, floor height and floor
// number fields.
constexpr int kSingleMode = 2;

// Settings are kept in one unit and shown times this factor, and typed values are divided by it:
// with DocGetCurMeterUnitDraw set, a stored 3000 shows as 3, and a typed 3.3 is stored as 3300.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

}  // namespace

// One static instance holds the values across every opening of the panel, and between the panel
// and the callers of GetParams and SetPointNo.
TPtInsertSettings& TPtInsertSettings::Get() {
    static TPtInsertSettings settings;
    return settings;
}

IMPLEMENT_DYNAMIC(CInsSunPtDlg, CModelessDialog)

BEGIN_MESSAGE_MAP(CInsSunPtDlg, CModelessDialog)
    ON_WM_CLOSE()
    ON_EN_CHANGE(kFloorNoEdit, &CInsSunPtDlg::OnFloorChange)
    ON_COMMAND_RANGE(32798, 32800, &CInsSunPtDlg::OnMode)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CInsSunPtDlg::OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, &CInsSunPtDlg::OnToolTipText)
END_MESSAGE_MAP()

CInsSunPtDlg* CInsSunPtDlg::s_pOpen = nullptr;

CInsSunPtDlg::CInsSunPtDlg(CWnd* parent) : CModelessDialog(IDD, parent) {}
CInsSunPtDlg::~CInsSunPtDlg() = default;

CInsSunPtDlg* CInsSunPtDlg::Open() { return insolar::analysis::open_panel(s_pOpen); }

void CInsSunPtDlg::CloseOpen() { insolar::analysis::close_panel(s_pOpen); }

// s_pOpen is cleared only when it still points at this panel, so a panel opened later stays
// recorded; after delete this no member may be touched.
void CInsSunPtDlg::PostNcDestroy() {
    if (s_pOpen == this) s_pOpen = nullptr;
    delete this;
}

// The close box cancels the prompt the command waits at; with the restart flag still set the
// command then ends and takes the panel down.
void CInsSunPtDlg::OnClose() { acedPostCommand(L"\x1b"); }

// Command ids that are not in kModeButtons are ignored, and so is a click on the current mode,
// which leaves the waiting prompt alone.
void CInsSunPtDlg::OnMode(UINT id) {
    const UINT* button = std::find(std::begin(kModeButtons), std::end(kModeButtons), id);
    if (button == std::end(kModeButtons)) return;
    const int mode = static_cast<int>(button - std::begin(kModeButtons));
    TPtInsertSettings& s = TPtInsertSettings::Get();
    if (mode == s.mode) return;
    // What was typed into the fields stays: it is saved before the panel shows the new mode.
    UpdateData(TRUE);
    s.mode = mode;
    // Loading after the mode changes checks the new toolbar button and enables or disables the
    // fields for the new mode.
    UpdateData(FALSE);
    // The close box leaves the restart flag set, and here it is cleared before the escape is
    // posted.
    m_nRestart = 0;
    acedPostCommand(L"\x1b");   // the waiting prompt starts again in the new mode
}

// Both the wide and the narrow tooltip requests, for any id, take their text from the analysis
// resources.
BOOL CInsSunPtDlg::OnToolTipText(UINT, NMHDR* hdr, LRESULT* result) {
    return insolar::shell::tooltip_from_module(insolar::analysis::analysis_resources(), hdr, result);
}

// When saving, each value is read into a local and the floor and repeat counts are checked against
// 1..kMaxFloor before anything is stored. A failed check ends the exchange before the assignments,
// so a rejected entry leaves every setting as it was.
void CInsSunPtDlg::DoDataExchange(CDataExchange* dx) {
    CModelessDialog::DoDataExchange(dx);
    TPtInsertSettings& s = TPtInsertSettings::Get();
    const double u = unit_factor();
    DDX_Control(dx, kFloorHeightCombo, m_floorHeightCombo);
    DDX_Control(dx, kRepeatSpin, m_countSpin);
    DDX_Control(dx, kFloorNoSpin, m_floorSpin);
    DDX_Control(dx, kWindowNoSpin, m_numberSpin);
    if (dx->m_bSaveAndValidate) {
        const double elevation = read_length(dx, kSillEdit);
        const double floor_height = read_length(dx, kFloorHeightCombo);
        const double spacing = read_length(dx, kPointSpacingEdit);
        int floor_no = s.floor_no, count = s.floor_count, point_no = s.point_no;
        DDX_Text(dx, kFloorNoEdit, floor_no);
        DDV_MinMaxInt(dx, floor_no, 1, kMaxFloor);
        DDX_Text(dx, kRepeatEdit, count);
        DDV_MinMaxInt(dx, count, 1, kMaxFloor);
        DDX_Text(dx, kWindowNoEdit, point_no);
        s.elevation = elevation / u;
        s.floor_height = floor_height / u;
        s.spacing = spacing / u;
        s.floor_no = floor_no;
        s.floor_count = count;
        s.point_no = point_no;
    } else {
        // Setting the floor edit notifies EN_CHANGE as typing does; that is no change by the user.
        const bool was_loading = m_bLoading;
        // The flag is restored to its earlier value, not simply set to false, so an exchange run
        // during another load keeps it set.
        m_bLoading = true;
        for (auto [id, value] : {std::pair<int, double>{kSillEdit, s.elevation}, std::pair<int, double>{kFloorHeightCombo, s.floor_height},
                                 std::pair<int, double>{kPointSpacingEdit, s.spacing}}) {
            CString text = format_g(value * u);
            DDX_Text(dx, id, text);
        }
        DDX_Text(dx, kFloorNoEdit, s.floor_no);
        DDX_Text(dx, kRepeatEdit, s.floor_count);
        DDX_Text(dx, kWindowNoEdit, s.point_no);
        // Before the toolbar exists, or if creating it failed, only the fields are loaded.
        if (m_toolbar.m_hWnd)
            for (int k = 0; k < 3; ++k) m_toolbar.CheckButton(static_cast<int>(kModeButtons[k]), k == s.mode);
        m_bLoading = was_loading;
    }
    // One point at a time takes neither spacing nor floors.
    for (int id : {int{kPointSpacingEdit}, int{kRepeatEdit}, int{kFloorHeightCombo}, int{kFloorNoEdit}})
        if (CWnd* field = GetDlgItem(id)) field->EnableWindow(s.mode != kSingleMode);
}

BOOL CInsSunPtDlg::OnInitDialog() {
    CModelessDialog::OnInitDialog();
    TPtInsertSettings& s = TPtInsertSettings::Get();
    m_numberSpin.SetRange32(1, kMaxPointNo);
    // The floor spins stop at 200, but typed floor numbers and counts up to kMaxFloor (1000) still
    // pass the exchange.
    m_floorSpin.SetRange32(1, kMaxSpinFloor);
    m_countSpin.SetRange32(1, kMaxSpinFloor);
    insolar::shell::fill_length_combo(m_floorHeightCombo, s.floor_height_history, 2400, 5700, unit_factor(),
                                      s.floor_height);
    CRect bar(0, 0, 3 * (kImageWidth + 8), kImageHeight + 8);   // along the bottom of the panel
    if (m_toolbar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_BOTTOM, bar, this, kToolbarId)) {
        m_toolbar.SetBitmapSize(CSize(kImageWidth, kImageHeight));
        m_toolbar.SetButtonSize(CSize(kImageWidth, kImageHeight));
        insolar::shell::add_check_group_buttons(m_toolbar, kToolbarId, kModeButtons, 3);
        m_toolbar.AutoSize();
        if (CToolTipCtrl* tips = m_toolbar.GetToolTips()) tips->Activate(TRUE);
    }
    // This first load runs after the toolbar is built, so the current mode's button shows checked.
    // m_bStarting is cleared only afterwards, so the EN_CHANGE this load raises is ignored.
    UpdateData(FALSE);
    m_bStarting = false;
    return TRUE;
}

// When the user changes the floor number, the elevation moves by whole floors. From floor 3 to
// floor 5 with a floor height of 3000, 2 × 3000 = 6000 is added. An empty field is skipped so that
// clearing it to type a new number does not fail validation.
void CInsSunPtDlg::OnFloorChange() {
    if (m_bStarting || m_bLoading) return;
    CString text;
    GetDlgItemText(kFloorNoEdit, text);
    if (text.IsEmpty()) return;
    TPtInsertSettings& s = TPtInsertSettings::Get();
    // This is taken before UpdateData(TRUE) overwrites s.floor_no with the typed number.
    const int old_floor = s.floor_no;
    if (!UpdateData(TRUE)) return;
    s.elevation += (s.floor_no - old_floor) * s.floor_height;
    // Showing the moved elevation sets m_bLoading, so the EN_CHANGE it raises does not shift the
    // elevation a second time.
    UpdateData(FALSE);
}

// Returns false, with v left unfilled, when a field fails validation. The elevation goes through
// the same "%g" text as the field, so the caller gets the number that is shown.
bool CInsSunPtDlg::GetShortParams(TPtInsertValues& v) {
    if (!UpdateData(TRUE)) return false;
    const TPtInsertSettings& s = TPtInsertSettings::Get();
    v.point_no = s.point_no;
    v.floor_no = s.floor_no;
    v.elevation = std::wcstod(format_g(s.elevation * unit_factor()), nullptr);
    return true;
}

bool CInsSunPtDlg::GetParams(TPtInsertValues& v) {
    if (!GetShortParams(v)) return false;
    TPtInsertSettings& s = TPtInsertSettings::Get();
    const double u = unit_factor();
    // Through the "%g" text, as shown: at most six significant digits survive.
    v.spacing = std::wcstod(format_g(s.spacing * u), nullptr);
    v.floor_height = std::wcstod(format_g(s.floor_height * u), nullptr);
    v.floor_count = s.floor_count;
    // The floor height that was used is recorded in the combo's history.
    insolar::shell::remember_length(m_floorHeightCombo, s.floor_height_history, v.floor_height);
    return true;
}

void CInsSunPtDlg::SetPointNo(int number) {
    TPtInsertSettings::Get().point_no = number;
    // Reloading the panel also replaces any unsaved typing in the other fields with the stored
    // settings.
    UpdateData(FALSE);
}
