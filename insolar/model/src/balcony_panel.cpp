// The balcony panel: its values, their exchange, the kind toolbar with its tooltips, and the floor
// height read by the drawing code.
#include "insolar/model/balcony_panel.h"

#include "model_resources.h"
#include "slab_making.h"

#include "insolar/shell/ui/list_helpers.h"
#include "insolar/shell/ui/toolbar_tips.h"

#include "platform/host/aced.h"
#include "platform/mfc/ui/resources.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

using namespace insolar::model::control_ids;
using insolar::model::unit_scale;
using insolar::shell::format_g;

namespace {
// Upper end of the floors spin's range, set in OnInitDialog; the lower end is 1.
constexpr int kMaxSpinFloors = 200;
// Size of each kind button's bitmap. OnInitDialog sizes the toolbar as five buttons of this width
// plus 8 each, which gives 5 * (16 + 8) = 120 by 15 + 8 = 23.
constexpr int kImageWidth = 16, kImageHeight = 15;
}  // namespace

// Function-local static: one settings object is shared by the panel's exchange, OnKind and
// ReadFloorHeight. It is built on the first call, so values outlive any one panel and show again
// when the panel is reopened.
TBalconySettings& TBalconySettings::Get() {
    static TBalconySettings settings;
    return settings;
}

IMPLEMENT_DYNAMIC(CSunBalconyDlg, CModelessDialog)

BEGIN_MESSAGE_MAP(CSunBalconyDlg, CModelessDialog)
    ON_WM_CLOSE()
    ON_COMMAND_RANGE(32892, 32906, &CSunBalconyDlg::OnKind)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CSunBalconyDlg::OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, &CSunBalconyDlg::OnToolTipText)
END_MESSAGE_MAP()

CSunBalconyDlg* CSunBalconyDlg::s_pOpen = nullptr;

CSunBalconyDlg::CSunBalconyDlg(CWnd* parent) : CModelessDialog(IDD, parent) {}
CSunBalconyDlg::~CSunBalconyDlg() = default;

// Any panel already open is destroyed first, so s_pOpen names at most one panel. Create runs
// inside the model resource scope so the dialog template is found there. If Create fails, the
// object is deleted and nullptr is returned without touching s_pOpen.
CSunBalconyDlg* CSunBalconyDlg::Open() {
    CloseOpen();
    ui::ResourceScope resources(insolar::model::model_resources());
    auto* panel = new CSunBalconyDlg(nullptr);
    if (!panel->Create(IDD, nullptr)) {
        delete panel;
        return nullptr;
    }
    s_pOpen = panel;
    panel->ShowWindow(SW_SHOW);
    return panel;
}

void CSunBalconyDlg::CloseOpen() {
    if (s_pOpen) s_pOpen->DestroyWindow();   // PostNcDestroy deletes it and clears s_pOpen
}

// The panel is heap-allocated by Open and deletes itself here. s_pOpen is cleared only when it
// still points at this panel, so a pointer to another panel is left alone. Nothing may touch
// members after the delete.
void CSunBalconyDlg::PostNcDestroy() {
    if (s_pOpen == this) s_pOpen = nullptr;
    delete this;
}

// The close box cancels the prompt the command waits at; with the restart flag still set the
// command then ends and takes the panel down.
void CSunBalconyDlg::OnClose() { acedPostCommand(L"\x1b"); }

// The command id is mapped to its index in kKindButtons; ids that are not in the array are
// ignored. Clicking the current kind only re-disables the projection edit for kinds that are not
// rect kinds.
void CSunBalconyDlg::OnKind(UINT id) {
    const UINT* button = std::find(std::begin(kKindButtons), std::end(kKindButtons), id);
    if (button == std::end(kKindButtons)) return;
    const int kind = static_cast<int>(button - std::begin(kKindButtons));
    TBalconySettings& s = TBalconySettings::Get();
    if (kind == s.kind) {
        if (!IsRectKind(kind)) GetDlgItem(kProjectionEdit)->EnableWindow(FALSE);
        return;
    }
    // Typed values are saved into the settings before the kind changes, because UpdateData(FALSE)
    // below rewrites every control from the settings and would otherwise drop them.
    UpdateData(TRUE);
    s.kind = kind;
    UpdateData(FALSE);
    // Clearing the restart flag makes the cancel posted next restart the prompt instead of ending
    // the command, which is what OnClose gets by leaving it set.
    m_nRestart = 0;
    acedPostCommand(L"\x1b");   // the waiting prompt starts again in the new kind
}

BOOL CSunBalconyDlg::OnToolTipText(UINT, NMHDR* hdr, LRESULT* result) {
    return insolar::model::tooltip_from_resources(hdr, result);
}

// The settings hold lengths in base units and the controls show them multiplied by unit_scale().
// For example, with u = 0.001 a stored 3000 shows as "3", and a typed 3 is stored back as 3000.
void CSunBalconyDlg::DoDataExchange(CDataExchange* dx) {
    CModelessDialog::DoDataExchange(dx);
    TBalconySettings& s = TBalconySettings::Get();
    const double u = unit_scale();
    DDX_Control(dx, kFloorHeightCombo, m_floorHeightCombo);
    DDX_Control(dx, kFloorsSpin, m_spinFloors);
    // All four lengths and the floors count are read into locals first, so no settings field is
    // written until every read has returned.
    if (dx->m_bSaveAndValidate) {
        const double rail = insolar::shell::read_length(dx, kRailHeightEdit);
        const double projection = insolar::shell::read_length(dx, kProjectionEdit);
        const double elevation = insolar::shell::read_length(dx, kElevationEdit);
        const double floor_height = insolar::shell::read_length(dx, kFloorHeightCombo);
        int floors = s.floors;
        DDX_Text(dx, kFloorsEdit, floors);   // taken as typed: the spin's range does not apply
        s.rail_height = rail / u;
        s.projection = projection / u;
        s.elevation = elevation / u;
        s.floor_height = floor_height / u;
        s.floors = floors;
    } else {
        for (auto [id, value] : {std::pair{kRailHeightEdit, s.rail_height}, std::pair{kProjectionEdit, s.projection},
                                 std::pair{kElevationEdit, s.elevation}, std::pair{kFloorHeightCombo, s.floor_height}}) {
            CString text = format_g(value * u);
            DDX_Text(dx, id, text);
        }
        DDX_Text(dx, kFloorsEdit, s.floors);
        // The toolbar exists only once OnInitDialog has created it, so an exchange that runs
        // before then skips the check marks.
        if (m_toolbar.m_hWnd)
            for (int k = 0; k < 5; ++k) m_toolbar.CheckButton(static_cast<int>(kKindButtons[k]), k == s.kind);
    }
    // This runs in both directions: the projection edit is usable only for rect kinds.
    if (CWnd* projection = GetDlgItem(kProjectionEdit)) projection->EnableWindow(IsRectKind(s.kind));
}

BOOL CSunBalconyDlg::OnInitDialog() {
    CModelessDialog::OnInitDialog();
    TBalconySettings& s = TBalconySettings::Get();
    // The rect is only the initial size: CCS_BOTTOM and AutoSize place the bar and fit it to its
    // buttons.
    CRect bar(0, 0, 5 * (kImageWidth + 8), kImageHeight + 8);   // at the bottom of the panel
    if (m_toolbar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_BOTTOM, bar, this, kToolbarId)) {
        m_toolbar.SetBitmapSize(CSize(kImageWidth, kImageHeight));
        insolar::shell::add_check_group_buttons(m_toolbar, kToolbarId, kKindButtons, 5);
        m_toolbar.AutoSize();
        if (CToolTipCtrl* tips = m_toolbar.GetToolTips()) tips->Activate(TRUE);
    }
    m_spinFloors.SetRange32(1, kMaxSpinFloors);
    // The combo gets the remembered heights and the current floor height, scaled for display by
    // unit_scale().
    insolar::shell::fill_length_combo(m_floorHeightCombo, s.floor_height_history, 2400, 5700, unit_scale(), s.floor_height);
    UpdateData(FALSE);
    return TRUE;
}

// Only the button at index `kind` stays enabled. Without a toolbar, this does nothing.
void CSunBalconyDlg::EnableOnlyKind(int kind) {
    if (!m_toolbar.m_hWnd) return;
    for (int k = 0; k < 5; ++k) m_toolbar.EnableButton(static_cast<int>(kKindButtons[k]), k == kind);
}

void CSunBalconyDlg::EnableAllKinds() {
    if (!m_toolbar.m_hWnd) return;
    for (UINT id : kKindButtons) m_toolbar.EnableButton(static_cast<int>(id), TRUE);
}

double ReadFloorHeight(CSunBalconyDlg* panel) {
    TBalconySettings& s = TBalconySettings::Get();
    if (panel) panel->UpdateData(TRUE);
    const CString text = format_g(s.floor_height * unit_scale());
    if (panel) insolar::shell::remember_length(panel->m_floorHeightCombo, s.floor_height_history, std::wcstod(text, nullptr));
    return std::wcstod(text, nullptr);
}
