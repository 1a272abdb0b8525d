// The window and point table dialogs: their settings, exchanges, group lists and the collection
// of the drawing's building groups.
#include "insolar/shell/ui/table_dialogs.h"

#include "insolar/core/model_filters.h"
#include "insolar/core/sun_xdata.h"
#include "insolar/shell/ui/analysis_dialogs.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/text_utils.h"
#include "settings_templates.h"

#include <cwctype>
#include <string>
#include <vector>

namespace {

using insolar::shell::with_settings_templates;
// The settings templates exist before the framework looks the dialog up.
constexpr auto with_templates = with_settings_templates;

// Control ids shared by the table dialogs' templates. Some ids serve different settings in
// different dialogs, such as kCountCheck.
constexpr int kOrderRadio = 1208, kOrderRadio2 = 1209, kOrderRadio3 = 1210, kPointOrderRadio4 = 1268,
              kMinTimeEdit = 1229, kHourRadio = 1237, kMinuteRadio = 1238, kFailOnlyCheck = 1299,
              kSkipUpperCheck = 1275, kExistingList = 1192, kProposedList = 1194, kResetButton = 1151,
              kNoGroupingCheck = 1235, kCountCheck = 1300, kReportCountCheck = 1301, kAutoFloorCheck = 1367,
              kFloorHeightEdit = 1183;

// Templates differ in which controls they contain, so an id that the current template lacks is
// skipped.
void enable(CWnd& dialog, int id, bool on) {
    if (CWnd* w = dialog.GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}

// unit 1 is the second radio, minutes: 90 with unit 1 gives 1.5 hours. Any other unit returns the
// value unchanged.
double hours_of(double value, int unit) { return unit == 1 ? value / 60.0 : value; }

std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// A case-insensitive comparison in which null counts as empty, so null and "" compare equal.
bool same_name(const wchar_t* a, const wchar_t* b) { return upper(a ? a : L"") == upper(b ? b : L""); }

}  // namespace

// ---- window tables ----

int CWinTableDlg::SortOrder = 1;
// These are static, so the values last chosen come back the next time any window table dialog
// opens.
double CWinTableDlg::MinTime = 1.0;
int CWinTableDlg::MinTimeUnit = 0;
int CWinTableDlg::FailOnly = 0;
int CWinTableDlg::SkipUpper = 1;

BEGIN_MESSAGE_MAP(CWinTableDlg, CDlgSunSetup)
    ON_BN_CLICKED(kOrderRadio, &CWinTableDlg::OnOrderClick)
    ON_BN_CLICKED(kOrderRadio2, &CWinTableDlg::OnOrderClick)
    ON_BN_CLICKED(kOrderRadio3, &CWinTableDlg::OnOrderClick)
END_MESSAGE_MAP()

CWinTableDlg::CWinTableDlg(CWnd* parent, UINT template_id) : CDlgSunSetup(parent, with_templates(template_id)) {}

// SortOrder is the index within the radio group starting at kOrderRadio. Only on load is the
// skip-upper check enabled, and only for index 1.
void CWinTableDlg::DoDataExchange(CDataExchange* dx) {
    CDlgSunSetup::DoDataExchange(dx);
    DDX_Radio(dx, kOrderRadio, SortOrder);
    DDX_Text(dx, kMinTimeEdit, MinTime);
    DDX_Radio(dx, kHourRadio, MinTimeUnit);
    DDX_Check(dx, kFailOnlyCheck, FailOnly);
    DDX_Check(dx, kSkipUpperCheck, SkipUpper);
    if (!dx->m_bSaveAndValidate) enable(*this, kSkipUpperCheck, SortOrder == 1);
}

// The save and reload re-run the enable rule in DoDataExchange. If validation fails, for example
// on a non-numeric minimum time, no reload happens.
void CWinTableDlg::OnOrderClick() {
    if (UpdateData(TRUE)) UpdateData(FALSE);
}

void CWinTableDlg::GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation,
                                int& start, int& end, int& step, int& orientation, int& sort_order,
                                double& min_hours) {
    CDlgSunSetup::GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
    sort_order = SortOrder;
    min_hours = hours_of(MinTime, MinTimeUnit);
}

// ---- grouped window table ----

BEGIN_MESSAGE_MAP(CSunAdvanceDlg, CWinTableDlg)
    ON_BN_CLICKED(kResetButton, &CSunAdvanceDlg::OnReset)
    ON_BN_CLICKED(kNoGroupingCheck, &CSunAdvanceDlg::OnNoGrouping)
END_MESSAGE_MAP()

CSunAdvanceDlg::CSunAdvanceDlg(const wchar_t* title, TWCStringList* groups, CWnd* parent)
    : CWinTableDlg(parent, kAdvanceTemplate), Title(title), Groups(groups) {
    // The first group is kept as SubjectGroup before the list is emptied for CollectGroups to
    // refill.
    if (Groups && Groups->Head()) SubjectGroup = Groups->Head();
    if (Groups) Groups->Reset();
}

// The base initialisation binds GroupList through the exchange before it is filled.
BOOL CSunAdvanceDlg::OnInitDialog() {
    CWinTableDlg::OnInitDialog();
    CollectGroups();
    FillGroupList();
    SetWindowText(Title);
    return TRUE;
}

void CSunAdvanceDlg::DoDataExchange(CDataExchange* dx) {
    CWinTableDlg::DoDataExchange(dx);
    DDX_Control(dx, kExistingList, GroupList);
}

// If the selection does not succeed, Groups stays empty. Otherwise each object's group name is
// added once, ignoring case. Empty names and the subject group are skipped, and the result is
// sorted with UCmpLabel.
void CSunAdvanceDlg::CollectGroups() {
    if (!Groups) return;
    const TRBList filter(BuildSunGroupFilter());
    TPickEntSet set;
    if (set.Get(L"X", nullptr, nullptr, filter) != RTNORM) return;

    for (int i = 0; i < set.Length(); ++i) {
        TWCString name, group;
        ReadSunlightXData(set[i], name, group);
        // A group is one whatever the letter case its objects were given.
        if (group.IsEmpty() || same_name(group.c_str(), SubjectGroup)) continue;
        if (Groups->IndexOf(group.c_str(), /*no_case=*/true) >= 0) continue;
        Groups->AddString(group.c_str());
    }
    Groups->QuickSort([](const wchar_t* a, const wchar_t* b) { return VskExport::UCmpLabel(a, b); });
}

// Entries go in before the box's last item, the one that Read leaves out.
void CSunAdvanceDlg::FillGroupList() {
    GroupList.ResetList();
    if (!Groups) return;
    for (int i = 0; i < Groups->Length(); ++i) GroupList.InsertBeforeLast((*Groups)[i]);
}

// The flag is toggled here rather than by the exchange. While it is on, the group list and reset
// button are disabled.
void CSunAdvanceDlg::OnNoGrouping() {
    NoGrouping = !NoGrouping;
    enable(*this, kExistingList, NoGrouping == 0);
    enable(*this, kResetButton, NoGrouping == 0);
}

// After validation, Groups is rebuilt with the subject group first, followed by the list's
// entries. With NoGrouping set, it stays empty.
void CSunAdvanceDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (Groups) {
        Groups->Reset();
        if (!NoGrouping) {
            Groups->AddString(SubjectGroup);
            TGroupLists::Read(GroupList, *Groups);
        }
    }
    CWinTableDlg::OnOK();
}

void CSunAdvanceDlg::GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation,
                                  int& start, int& end, int& step, int& orientation, int& sort_order,
                                  double& min_hours, bool& no_grouping) {
    CWinTableDlg::GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation,
                               sort_order, min_hours);
    no_grouping = NoGrouping != 0;
}

// ---- group lists ----

namespace {
// A null list leaves the box empty apart from what ResetList keeps.
void fill(CMyListBox& box, const TWCStringList* names) {
    box.ResetList();
    if (!names) return;
    for (int i = 0; i < names->Length(); ++i) box.InsertBeforeLast(&(*names)[i]);
}
// The caller's list is emptied before reading, so it ends up holding exactly the box's entries; a
// null list is skipped.
void store(CMyListBox& box, TWCStringList* names) {
    if (!names) return;
    names->Reset();
    TGroupLists::Read(box, *names);
}
}  // namespace

// Used at initialisation and by the reset button, so any moves made since the last store are
// discarded.
void TGroupLists::Reset(CMyListBox& existing_box, CMyListBox& proposed_box, const TWCStringList* existing,
                        const TWCStringList* proposed) {
    fill(existing_box, existing);
    fill(proposed_box, proposed);
}

void TGroupLists::Store(CMyListBox& existing_box, CMyListBox& proposed_box, TWCStringList* existing,
                        TWCStringList* proposed) {
    store(existing_box, existing);
    store(proposed_box, proposed);
}

// Appends without clearing, and reads every item but the last: a count of 4 reads items 0 to 2.
void TGroupLists::Read(CMyListBox& box, TWCStringList& names) {
    for (int i = 0; i + 1 < box.GetCount(); ++i) {
        CString text;
        box.GetText(i, text);
        names.AddString(text);
    }
}

// Each box gets the other as Partner, with roles 0 and 1 and KeepItems set on both.
void TGroupLists::Pair(CMyListBox& existing, CMyListBox& proposed) {
    existing.Partner = &proposed;
    proposed.Partner = &existing;
    existing.Role = 0;
    proposed.Role = 1;
    existing.KeepItems = proposed.KeepItems = true;
}

// ---- approval tables ----

int CSunTableDlg::SavedSort = 2;
// Kept apart from CSunReportDlg::CountFailing, although both are bound to checkboxes.
int CSunTableDlg::CountFailing = 0;

BEGIN_MESSAGE_MAP(CSunTableDlg, CWinTableDlg)
    ON_BN_CLICKED(kResetButton, &CSunTableDlg::OnResetGroups)
END_MESSAGE_MAP()

CSunTableDlg::CSunTableDlg(int flag, TWCStringList* existing, TWCStringList* proposed, CWnd* parent)
    : CWinTableDlg(parent, flag ? 1490 : 1036), Existing(existing), Proposed(proposed) {
    // While this dialog exists, the shared SortOrder holds the table's own value, starting at 2,
    // and the destructor swaps it back. Example: with window order 1, this dialog shows 2; a
    // choice of 0 is then kept in SavedSort, and SortOrder returns to 1.
    std::swap(SortOrder, SavedSort);
}
CSunTableDlg::~CSunTableDlg() { std::swap(SortOrder, SavedSort); }

void CSunTableDlg::DoDataExchange(CDataExchange* dx) {
    CWinTableDlg::DoDataExchange(dx);
    DDX_Control(dx, kExistingList, ExistingList);
    DDX_Control(dx, kProposedList, ProposedList);
    DDX_Check(dx, kCountCheck, CountFailing);
    // This runs after the base rule, so on load the check is enabled for index 2 instead of 1.
    if (!dx->m_bSaveAndValidate) enable(*this, kSkipUpperCheck, SortOrder == 2);
}

BOOL CSunTableDlg::OnInitDialog() {
    CWinTableDlg::OnInitDialog();
    OnResetGroups();
    // The boxes are filled before they are linked.
    TGroupLists::Pair(ExistingList, ProposedList);
    return TRUE;
}

void CSunTableDlg::OnResetGroups() {
    TGroupLists::Reset(ExistingList, ProposedList, Existing, Proposed);
}

void CSunTableDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    TGroupLists::Store(ExistingList, ProposedList, Existing, Proposed);
    CWinTableDlg::OnOK();
}

// ---- report ----

int CSunReportDlg::UseExisting = 1;
int CSunReportDlg::CountFailing = 0;

// A click re-runs the exchange so the enable rule below follows the check.
BEGIN_MESSAGE_MAP(CSunReportDlg, CWinTableDlg)
    ON_BN_CLICKED(kCountCheck, &CSunReportDlg::OnOrderClick)
END_MESSAGE_MAP()

CSunReportDlg::CSunReportDlg(CWnd* parent) : CWinTableDlg(parent, kReportTemplate) {}

// UseExisting is bound to kCountCheck here, overriding the base's enabling of the skip-upper check
// on load.
void CSunReportDlg::DoDataExchange(CDataExchange* dx) {
    CWinTableDlg::DoDataExchange(dx);
    DDX_Check(dx, kCountCheck, UseExisting);
    DDX_Check(dx, kReportCountCheck, CountFailing);
    if (dx->m_bSaveAndValidate) return;
    // Results already in the drawing need no minimum time.
    for (int id : {kMinTimeEdit, kHourRadio, kMinuteRadio, kSkipUpperCheck}) enable(*this, id, UseExisting == 0);
}

// ---- point tables ----

int CSunPtTableDlg::Numbering = 3;
double CSunPtTableDlg::MinTime = 1.0;
int CSunPtTableDlg::MinTimeUnit = 0;
int CSunPtTableDlg::SkipUpper = 0;
int CSunPtTableDlg::AutoFloor = 0;
// Kept unscaled. The exchange shows it multiplied by unit_factor.
double CSunPtTableDlg::FloorHeight = 3000;

BEGIN_MESSAGE_MAP(CSunPtTableDlg, CDlgSunSetup)
    ON_BN_CLICKED(kOrderRadio, &CSunPtTableDlg::OnOrderClick)
    ON_BN_CLICKED(kOrderRadio2, &CSunPtTableDlg::OnOrderClick)
    ON_BN_CLICKED(kOrderRadio3, &CSunPtTableDlg::OnOrderClick)
    ON_BN_CLICKED(kPointOrderRadio4, &CSunPtTableDlg::OnOrderClick)
    ON_BN_CLICKED(kAutoFloorCheck, &CSunPtTableDlg::OnOrderClick)
    ON_BN_CLICKED(kResetButton, &CSunPtTableDlg::OnResetGroups)
END_MESSAGE_MAP()

CSunPtTableDlg::CSunPtTableDlg(int flag, TWCStringList* existing, TWCStringList* proposed, CWnd* parent)
    : CDlgSunSetup(parent, with_templates(flag ? 5118 : 5119)), Existing(existing), Proposed(proposed) {}

// Example: if unit_factor were 0.001, 3000 would show as 3, and a typed 2.8 would be stored as
// 2800. The floor edit is enabled only with AutoFloor set, and the skip-upper check only for
// numbering 2 or 3.
void CSunPtTableDlg::DoDataExchange(CDataExchange* dx) {
    CDlgSunSetup::DoDataExchange(dx);
    DDX_Radio(dx, kOrderRadio, Numbering);
    DDX_Radio(dx, kHourRadio, MinTimeUnit);
    DDX_Text(dx, kMinTimeEdit, MinTime);
    DDX_Control(dx, kExistingList, ExistingList);
    DDX_Control(dx, kProposedList, ProposedList);
    DDX_Check(dx, kSkipUpperCheck, SkipUpper);
    DDX_Check(dx, kAutoFloorCheck, AutoFloor);
    const double f = insolar::shell::unit_factor();
    double floor = FloorHeight * f;
    DDX_Text(dx, kFloorHeightEdit, floor);
    if (dx->m_bSaveAndValidate) {
        FloorHeight = floor / f;
        return;
    }
    enable(*this, kFloorHeightEdit, AutoFloor != 0);
    enable(*this, kSkipUpperCheck, Numbering == 2 || Numbering == 3);
}

BOOL CSunPtTableDlg::OnInitDialog() {
    CDlgSunSetup::OnInitDialog();
    OnResetGroups();
    TGroupLists::Pair(ExistingList, ProposedList);
    AddTip(kAutoFloorCheck, L"只有各层层高相同，并且只布了第一层分析点，才可以使用自动分层!");
    return TRUE;
}

// The save and reload re-run the enable rules; nothing reloads if validation fails.
void CSunPtTableDlg::OnOrderClick() {
    if (UpdateData(TRUE)) UpdateData(FALSE);
}

void CSunPtTableDlg::OnResetGroups() {
    TGroupLists::Reset(ExistingList, ProposedList, Existing, Proposed);
}

// Validation comes first, so invalid input keeps the dialog open and leaves the caller's lists as
// they were.
void CSunPtTableDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    TGroupLists::Store(ExistingList, ProposedList, Existing, Proposed);
    CDlgSunSetup::OnOK();
}

void CSunPtTableDlg::GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation,
                                  int& start, int& end, int& step, int& orientation, int& numbering,
                                  double& min_hours) {
    CDlgSunSetup::GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
    numbering = Numbering;
    min_hours = hours_of(MinTime, MinTimeUnit);
}

// 0 when auto floor is off. Otherwise the stored height is scaled by unit_factor, as in the
// display.
void CSunPtTableDlg::GetFloorHeight(double& height) {
    height = AutoFloor ? FloorHeight * insolar::shell::unit_factor() : 0.0;
}
