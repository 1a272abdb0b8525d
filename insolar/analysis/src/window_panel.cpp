// The window panel of the insertion commands: its templates, its values and their exchange.
#include "insolar/analysis/window_insert.h"

#include "analysis_resources.h"

#include "insolar/shell/ui/list_helpers.h"

#include "nexcore/drawing.h"

#include "platform/host/aced.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/resources.h"

#include <cwchar>

namespace {

using namespace insolar::analysis::control_ids;
using insolar::shell::fill_length_combo;
using insolar::shell::format_g;
using insolar::shell::read_length;
using insolar::shell::remember_length;

// Spin ranges set when the panel starts, and the ranges the exchange checks.
constexpr int kMaxWindowNo = 10000, kMaxSpinFloor = 200, kMaxFloor = 1000;

// Multiplies stored millimetres into drawing units: 0.001 when the drawing works in metres, else
// 1. For example, a 1500 mm height is shown as 1.5 in a metre drawing, and typed values are
// divided by it again before they are stored.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

}  // namespace

// A function-local static, created on first call and kept for the program's life. Every panel
// reads and writes this one object, so values typed for one insertion carry over to the next
// panel.
TWinInsertSettings& TWinInsertSettings::Get() {
    static TWinInsertSettings settings;
    return settings;
}

IMPLEMENT_DYNAMIC(CDlgInsWin, CModelessDialog)

BEGIN_MESSAGE_MAP(CDlgInsWin, CModelessDialog)
    ON_WM_CLOSE()
    ON_EN_CHANGE(kFloorNoEdit, &CDlgInsWin::OnFloorChange)
END_MESSAGE_MAP()

CDlgInsWin* CDlgInsWin::s_pOpen = nullptr;

CDlgInsWin::CDlgInsWin(CWnd* parent) : CModelessDialog(kTwoPointTemplate, parent) {}
CDlgInsWin::CDlgInsWin(UINT template_id, CWnd* parent) : CModelessDialog(template_id, parent) {}
CDlgInsWin::~CDlgInsWin() = default;

// Closes any panel already open first, so s_pOpen names at most one live panel. If Create fails,
// the new panel is deleted and s_pOpen stays null; on success the panel owns itself until
// PostNcDestroy.
bool CDlgInsWin::Open(UINT template_id, const wchar_t* caption) {
    CloseOpen();
    ui::ResourceScope resources(insolar::analysis::analysis_resources());
    auto* panel = new CDlgInsWin(template_id, nullptr);
    if (caption) panel->m_sCaption = caption;
    if (!panel->Create(template_id, nullptr)) {
        delete panel;
        return false;
    }
    s_pOpen = panel;
    panel->ShowWindow(SW_SHOW);
    return true;
}

void CDlgInsWin::CloseOpen() {
    if (s_pOpen) s_pOpen->DestroyWindow();   // PostNcDestroy deletes it and clears s_pOpen
}

// Clears s_pOpen only when it still names this panel, so an older panel destroyed late cannot
// forget a newer one.
void CDlgInsWin::PostNcDestroy() {
    if (s_pOpen == this) s_pOpen = nullptr;
    delete this;
}

void CDlgInsWin::OnClose() {
    // After this call PostNcDestroy has deleted the object, so nothing that follows may touch
    // members; the posted escape is a free call.
    DestroyWindow();
    acedPostCommand(L"\x1b");   // cancels the prompt the command waits at, which ends it
}

// The save direction reads everything into locals and writes the settings only after both range
// checks pass. An MFC validation failure throws out of here, so a rejected floor or repeat count
// (allowed range 1 to 1000, though the spins stop at 200) leaves every setting unchanged.
void CDlgInsWin::DoDataExchange(CDataExchange* dx) {
    CModelessDialog::DoDataExchange(dx);
    TWinInsertSettings& s = TWinInsertSettings::Get();
    const double u = unit_factor();
    DDX_Control(dx, kFloorHeightCombo, m_floorHeightCombo);
    DDX_Control(dx, kHeightCombo, m_heightCombo);
    DDX_Control(dx, kWidthCombo, m_widthCombo);
    DDX_Control(dx, kRepeatSpin, m_repeatSpin);
    DDX_Control(dx, kFloorNoSpin, m_floorSpin);
    DDX_Control(dx, kWindowNoSpin, m_windowSpin);
    if (dx->m_bSaveAndValidate) {
        double height = read_length(dx, kHeightCombo);
        double width = read_length(dx, kWidthCombo);
        double sill = read_length(dx, kSillEdit);
        double floor_height = read_length(dx, kFloorHeightCombo);
        int floor_no = s.floor_no, repeat = s.repeat_count, window_no = s.window_no;
        DDX_Text(dx, kFloorNoEdit, floor_no);
        DDV_MinMaxInt(dx, floor_no, 1, kMaxFloor);
        DDX_Text(dx, kRepeatEdit, repeat);
        DDV_MinMaxInt(dx, repeat, 1, kMaxFloor);
        DDX_Text(dx, kWindowNoEdit, window_no);
        s.window_height = height / u;
        s.window_width = width / u;
        s.sill_elevation = sill / u;
        s.floor_height = floor_height / u;
        s.floor_no = floor_no;
        s.repeat_count = repeat;
        s.window_no = window_no;
    } else {
        // Setting the floor edit notifies EN_CHANGE as typing does; that is no change by the user.
        const bool was_loading = m_bLoading;
        // The previous flag is saved and restored so that a nested load keeps the outer caller's
        // flag.
        m_bLoading = true;
        CString text;
        for (auto [id, value] : {std::pair{kHeightCombo, s.window_height}, std::pair{kWidthCombo, s.window_width},
                                 std::pair{kSillEdit, s.sill_elevation}, std::pair{kFloorHeightCombo, s.floor_height}}) {
            text = format_g(value * u);
            DDX_Text(dx, id, text);
        }
        DDX_Text(dx, kFloorNoEdit, s.floor_no);
        DDX_Text(dx, kRepeatEdit, s.repeat_count);
        DDX_Text(dx, kWindowNoEdit, s.window_no);
        m_bLoading = was_loading;
    }
}

// m_bStarting is cleared only after the first UpdateData(FALSE), so the EN_CHANGE raised by that
// initial load never reaches OnFloorChange. The combo bounds are given in millimetres together
// with the unit factor.
BOOL CDlgInsWin::OnInitDialog() {
    CModelessDialog::OnInitDialog();
    if (!m_sCaption.IsEmpty()) SetWindowText(m_sCaption);
    TWinInsertSettings& s = TWinInsertSettings::Get();
    m_windowSpin.SetRange32(1, kMaxWindowNo);
    m_floorSpin.SetRange32(1, kMaxSpinFloor);
    m_repeatSpin.SetRange32(1, kMaxSpinFloor);
    fill_length_combo(m_widthCombo, s.width_history, 600, 3600, unit_factor(), s.window_width);
    fill_length_combo(m_heightCombo, s.height_history, 600, 3000, unit_factor(), s.window_height);
    fill_length_combo(m_floorHeightCombo, s.floor_height_history, 2400, 5700, unit_factor(), s.floor_height);
    UpdateData(FALSE);
    m_bStarting = false;
    return TRUE;
}

// Moves the sill by whole floors when the user edits the floor number. old_floor is read before
// UpdateData(TRUE) overwrites it. For example, going from floor 1 to floor 3 with a 3000 floor
// height turns a 900 sill into 900 + 2·3000 = 6900. An empty edit is ignored, so clearing the
// field while typing does not trip validation.
void CDlgInsWin::OnFloorChange() {
    if (m_bStarting || m_bLoading) return;
    CString text;
    GetDlgItemText(kFloorNoEdit, text);
    if (text.IsEmpty()) return;
    TWinInsertSettings& s = TWinInsertSettings::Get();
    const int old_floor = s.floor_no;
    if (!UpdateData(TRUE)) return;
    s.sill_elevation += (s.floor_no - old_floor) * s.floor_height;
    UpdateData(FALSE);
}

// Returns false with v untouched when validation fails. Lengths come out in drawing units, not
// millimetres, and the rounded values are what gets added to the combo histories.
bool CDlgInsWin::GetWinParams(TWinInsertValues& v) {
    if (!UpdateData(TRUE)) return false;
    TWinInsertSettings& s = TWinInsertSettings::Get();
    const double u = unit_factor();
    // Through the "%g" text, as shown: at most six significant digits survive.
    auto shown = [&](double mm) { return std::wcstod(format_g(mm * u), nullptr); };
    v.height = shown(s.window_height);
    v.width = shown(s.window_width);
    v.sill = shown(s.sill_elevation);
    v.floor_height = shown(s.floor_height);
    v.window_no = s.window_no;
    v.floor_no = s.floor_no;
    v.repeat_count = s.repeat_count;
    remember_length(m_heightCombo, s.height_history, v.height);
    remember_length(m_widthCombo, s.width_history, v.width);
    remember_length(m_floorHeightCombo, s.floor_height_history, v.floor_height);
    return true;
}

// Reloads every control from the settings, so any unsaved typing in the other fields is replaced
// by the stored values.
void CDlgInsWin::SetWindowNo(int number) {
    TWinInsertSettings::Get().window_no = number;
    UpdateData(FALSE);
}
