// The glare table settings dialogs, their templates and the values they share.
#include "insolar/reflection/glare_table_dlg.h"

#include "insolar/shell/ui/table_dialogs.h"

#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/resources.h"

#include <initializer_list>
#include <utility>

// Shared by both settings dialogs and kept between their uses. It holds the index of the chosen
// order radio, counted from kOrderRadio. While a report dialog exists, this slot holds the
// report's order instead (see the swap in its constructor).
int g_nRefOrder = 1;
// Holds the report dialog's order (0 to 2, one for each of its three order radios) while no report
// dialog exists.
int g_nRefReportOrder = 2;
// Given in hours when g_nRefLimitUnit is 0 and in minutes when it is 1. GetSunParams turns it into
// hours.
double g_dRefTimeLimit = 2.0;
int g_nRefLimitUnit = 0;
// The two flags are int rather than bool because DDX_Check exchanges an int.
int g_bRefOnlyOverLimit = 0;
int g_bRefCountWindows = 0;

// Writes back the same values as the initialisers above, so the two places must change together.
void ResetGlareTableSettings() {
    g_nRefOrder = 1;
    g_nRefReportOrder = 2;
    g_dRefTimeLimit = 2.0;
    g_nRefLimitUnit = 0;
    g_bRefOnlyOverLimit = 0;
    g_bRefCountWindows = 0;
}

namespace {

// Each id must match the template entries below and the message maps. DDX_Radio counts radios in
// template order from the one that carries WS_GROUP, so each radio group is listed as a run of
// consecutive entries.
constexpr int kOrderRadio = 1208, kOrderRadio2 = 1209, kOrderRadio3 = 1210, kLimitEdit = 1229, kHourRadio = 1237,
              kMinuteRadio = 1238, kOverLimitCheck = 1299, kCountCheck = 1300, kGroupBox = 1200,
              kExistingList = 1192, kProposedList = 1194, kResetButton = 1151;

using ui::ControlKind;

// One control entry: an id of -1 marks a label or box the code never addresses. `first` starts a
// new group.
struct Ctl {
    int id;
    ControlKind kind;
    const wchar_t* text = L"";
    bool first = false;
    DWORD style = 0;
};

// Controls are appended in list order, which sets their tab order and where each radio group ends.
void add(ui::DialogTemplate& t, std::initializer_list<Ctl> controls) {
    for (const Ctl& c : controls) {
        ui::ControlTemplate ct;
        ct.id = c.id;
        ct.kind = c.kind;
        ct.text = c.text;
        ct.style = c.style | (c.first ? WS_GROUP : 0);
        // A combo box given no style becomes a drop-down list. Any explicit style replaces that
        // default.
        if (c.kind == ControlKind::ComboBox && !c.style) ct.style |= CBS_DROPDOWNLIST;
        t.controls.push_back(ct);
    }
}

/// The place, date and time block of the settings dialogs, with the labels of `report`'s template.
void add_block(ui::DialogTemplate& t, bool report) {
    using K = ControlKind;
    // The two templates differ only in label texts. The ids and their order are the same in both.
    add(t, {{1315, K::Static, report ? L"日照标准：" : L"分析标准:"},
            {1244, K::ComboBox},
            {-1, K::GroupBox, L"地点"},
            {-1, K::Static, report ? L"当前地点：" : L"当前地点:"},
            {1007, K::ComboBox},
            {1170, K::Button, L"地点选择"},
            {-1, K::Static, L"纬度："},
            {1027, K::Edit, L"", false, ES_READONLY},
            {-1, K::Static, L"经度："},
            {1028, K::Edit, L"", false, ES_READONLY},
            {-1, K::Static, L"时差："},
            {1227, K::Edit, L"", false, ES_READONLY},
            {-1, K::GroupBox, report ? L"时间" : L"时间："},
            {1243, K::DateTime},
            {-1, K::Static, L"节气："},
            {1009, K::ComboBox},
            {1256, K::Button, L"标准时间"},
            {1091, K::Static, L"开始："},
            {1245, K::Edit},
            {1095, K::Static, L"结束："},
            {1246, K::Edit},
            {1190, K::Static, report ? L"精度：" : L"计算精度："},
            {1116, K::Edit},
            {1030, K::Spin, L"", false, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS},
            {1120, K::Static, L"分钟"}});
}

ui::DialogTemplate make(UINT id, const wchar_t* caption, int cx, int cy) {
    ui::DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.font_name = L"宋体";
    t.font_size = 9;
    t.cx = cx;
    t.cy = cy;
    return t;
}

// The module is built on the first call only, through the static's initialiser, and the pointer is
// kept for the rest of the program.
ui::ResourceModule& glare_dialog_resources() {
    static ui::ResourceModule* module = [] {
        using K = ControlKind;
        auto* m = new ui::ResourceModule("insolar-glare-dialogs");
        ui::DialogTemplate multi = make(CRefTableDlg::kTemplate, L"多窗分析", 274, 208);
        add_block(multi, false);
        add(multi, {{-1, K::GroupBox, L"输出"},
                    {kOrderRadio, K::Radio, L"按层号排序", true},
                    {kOrderRadio2, K::Radio, L"按窗号排序"},
                    {-1, K::Static, L"窗影响时间上限："},
                    {kLimitEdit, K::Edit},
                    {kHourRadio, K::Radio, L"小时", true},
                    {kMinuteRadio, K::Radio, L"分钟"},
                    {kOverLimitCheck, K::CheckBox, L"只输出影响时间超限的窗", true},
                    {IDOK, K::Button, L"确定", true},
                    {IDCANCEL, K::Button, L"取消"}});
        m->add_dialog(multi);

        // The report template has three order radios, so the swapped-in g_nRefOrder ranges over 0
        // to 2 there, against 0 to 1 in the multi-window template.
        ui::DialogTemplate report = make(CRefReportTableDlg::kReportTemplate, L"光污染窗报批表", 353, 242);
        add_block(report, true);
        add(report, {{-1, K::GroupBox, L"输出"},
                     {kOrderRadio, K::Radio, L"层号-户号-窗位", true},
                     {kOrderRadio2, K::Radio, L"窗位-层号-户号"},
                     {kOrderRadio3, K::Radio, L"户号-窗位-层号"},
                     {-1, K::Static, L"窗影响时间上限："},
                     {kLimitEdit, K::Edit},
                     {kHourRadio, K::Radio, L"小时", true},
                     {kMinuteRadio, K::Radio, L"分钟"},
                     {kCountCheck, K::CheckBox, L"统计时间超限或恶化的窗户数", true},
                     {kOverLimitCheck, K::CheckBox, L"只输出影响时间超限的窗"},
                     {kGroupBox, K::GroupBox, L"主体组设置"},
                     {-1, K::Static, L"已建组"},
                     {kExistingList, K::ListBox},
                     {-1, K::Static, L"拟建组"},
                     {kProposedList, K::ListBox},
                     {-1, K::Static, L"请将组拖放到正确的表中"},
                     {kResetButton, K::Button, L"重新设置"},
                     {IDOK, K::Button, L"确定", true},
                     {IDCANCEL, K::Button, L"取消"}});
        m->add_dialog(report);
        return m;
    }();
    return *module;
}

/// `id`, after making sure the templates exist: for the base-class argument of the constructors.
UINT with_templates(UINT id) {
    // Called for its side effect: the templates are registered before the dialog base class
    // receives the id.
    glare_dialog_resources();
    return id;
}

}  // namespace

// ---- multi-window dialog ----

BEGIN_MESSAGE_MAP(CRefTableDlg, CDlgSunSetup)
    ON_BN_CLICKED(kOrderRadio, &CRefTableDlg::OnOrderClicked)
    ON_BN_CLICKED(kOrderRadio2, &CRefTableDlg::OnOrderClicked)
    ON_BN_CLICKED(kOrderRadio3, &CRefTableDlg::OnOrderClicked)
END_MESSAGE_MAP()

CRefTableDlg::CRefTableDlg(CWnd* parent, UINT template_id) : CDlgSunSetup(parent, with_templates(template_id)) {}

CRefTableDlg::~CRefTableDlg() = default;

// Controls are bound straight to the globals. Any UpdateData(TRUE) writes them at once, even if
// the dialog is cancelled later.
void CRefTableDlg::DoDataExchange(CDataExchange* dx) {
    CDlgSunSetup::DoDataExchange(dx);
    DDX_Radio(dx, kOrderRadio, g_nRefOrder);
    DDX_Radio(dx, kHourRadio, g_nRefLimitUnit);
    DDX_Check(dx, kOverLimitCheck, g_bRefOnlyOverLimit);
    // Text that does not read as a number fails validation, and UpdateData(TRUE) then returns
    // FALSE.
    DDX_Text(dx, kLimitEdit, g_dRefTimeLimit);
}

BOOL CRefTableDlg::OnInitDialog() { return CDlgSunSetup::OnInitDialog(); }

// Reads the controls and writes them back, but only when the read succeeds. With an invalid limit
// text nothing is written back.
void CRefTableDlg::OnOrderClicked() {
    if (UpdateData(TRUE)) UpdateData(FALSE);
}

void CRefTableDlg::GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation,
                                int& start, int& end, int& step, int& orientation, int& order,
                                double& limit_hours) const {
    CDlgSunSetup::GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
    order = g_nRefOrder;
    // In minutes (unit 1), a limit of 90 gives 90 / 60 = 1.5 hours. In hours (unit 0) the value
    // passes through unchanged.
    limit_hours = g_nRefLimitUnit == 1 ? g_dRefTimeLimit / 60.0 : g_dRefTimeLimit;
}

// ---- building dialog ----

BEGIN_MESSAGE_MAP(CRefReportTableDlg, CRefTableDlg)
    ON_BN_CLICKED(kResetButton, &CRefReportTableDlg::OnReset)
END_MESSAGE_MAP()

CRefReportTableDlg::CRefReportTableDlg(TWCStringList* existing, TWCStringList* proposed, CWnd* parent)
    : CRefTableDlg(parent, kReportTemplate), Existing(existing), Proposed(proposed) {
    // The base exchange binds g_nRefOrder, so it now works on the report's order. For example, 1
    // and 2 become 2 and 1. If the user picks 0, the destructor's swap leaves the multi order at 1
    // and stores 0 as the report order.
    std::swap(g_nRefOrder, g_nRefReportOrder);
}

CRefReportTableDlg::~CRefReportTableDlg() { std::swap(g_nRefOrder, g_nRefReportOrder); }

void CRefReportTableDlg::DoDataExchange(CDataExchange* dx) {
    CRefTableDlg::DoDataExchange(dx);
    // The list boxes are attached by this exchange. OnReset and Pair work on them only after the
    // base initialisation has run.
    DDX_Control(dx, kExistingList, ExistingList);
    DDX_Control(dx, kProposedList, ProposedList);
    DDX_Check(dx, kCountCheck, g_bRefCountWindows);
}

BOOL CRefReportTableDlg::OnInitDialog() {
    CRefTableDlg::OnInitDialog();
    OnReset();
    TGroupLists::Pair(ExistingList, ProposedList);
    // TRUE lets the system give focus to the first control.
    return TRUE;
}

void CRefReportTableDlg::OnReset() { TGroupLists::Reset(ExistingList, ProposedList, Existing, Proposed); }

// When validation fails the dialog stays open. Otherwise the list contents are stored back before
// the base class closes the dialog.
void CRefReportTableDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    TGroupLists::Store(ExistingList, ProposedList, Existing, Proposed);
    CRefTableDlg::OnOK();
}
