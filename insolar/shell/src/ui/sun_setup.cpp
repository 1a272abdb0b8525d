// The analysis settings dialog and its two templates.
#include "insolar/shell/ui/sun_setup.h"

#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/place_dlg.h"
#include "platform/win/crt.h"
#include "insolar/shell/ui/ui_resources.h"
#include "templates_internal.h"

IMPLEMENT_DYNAMIC(CDlgSunSetup, WGroupDlg)

double CDlgSunSetup::AnaHeight = 0;

// Every TSunDataSet control reaction is routed to the shared TSunDataSet methods with this dialog
// as host. The standard combo goes through OnStdSelChangeForward, which calls OnStdSelChange.
BEGIN_MESSAGE_MAP(CDlgSunSetup, WGroupDlg)
    ON_CBN_SELCHANGE(TSunDataSet::kStdCombo, &CDlgSunSetup::OnStdSelChangeForward)
    ON_CBN_SELCHANGE(TSunDataSet::kPlaceCombo, &CDlgSunSetup::OnPlaceSelChange)
    ON_CBN_SELCHANGE(TSunDataSet::kSTermCombo, &CDlgSunSetup::OnSTermSelChange)
    ON_BN_CLICKED(TSunDataSet::kPickPlace, &CDlgSunSetup::OnPickPlace)
    ON_BN_CLICKED(TSunDataSet::kStdTime, &CDlgSunSetup::OnStdTime)
    ON_NOTIFY(DTN_DATETIMECHANGE, TSunDataSet::kDatePicker, &CDlgSunSetup::OnDateTimeChange)
END_MESSAGE_MAP()

namespace {
// The sampling step is twice the interval shown as "计算精度" unless configured otherwise.
constexpr int kStepsPerInterval = 2;
// Start and end are passed on as minutes after midnight.
constexpr int kMinutesPerHour = 60;
}  // namespace

// PlaceDlg is created here and later deleted by TSunDataSet's destructor. The current city is
// looked up silently, so Zone is filled before OnInitDialog runs.
CDlgSunSetup::CDlgSunSetup(CWnd* parent, UINT template_id) : WGroupDlg(template_id, parent) {
    PlaceDlg = new CPlaceDlg(nullptr);
    PlaceDlg->FindCity(TSunSettings::CurCity, Zone);
}

CDlgSunSetup::~CDlgSunSetup() = default;

// LoadSettings fills the combos before UpdateData(FALSE) exchanges values into them. The manager
// entry is added after that fill so it stays last. The glare variant only relabels the standard
// caption.
BOOL CDlgSunSetup::OnInitDialog() {
    WGroupDlg::OnInitDialog();
    LoadSettings(/*from_standard=*/false);
    UpdateData(FALSE);
    AddStdManagerItem();
    if (Caption) SetWindowText(Caption);
    if (GlareVariant) SetDlgItemText(kStdLabel, L"分析标准:");
    return TRUE;
}

// Derived table dialogs call this first and then exchange their own controls.
void CDlgSunSetup::DoDataExchange(CDataExchange* dx) {
    CAcUiDialog::DoDataExchange(dx);
    ExchangeSunData(dx);
}

void CDlgSunSetup::OnStdSelChangeForward() { OnStdSelChange(); }

void CDlgSunSetup::OnStdSelChange() { ChooseStd(*this, GlareVariant != 0); }

void CDlgSunSetup::OnPlaceSelChange() { ChoosePlace(*this); }

void CDlgSunSetup::OnPickPlace() { PickPlace(*this); }

void CDlgSunSetup::OnSTermSelChange() { ChooseSTerm(*this); }

void CDlgSunSetup::OnDateTimeChange(NMHDR* hdr, LRESULT* result) {
    // For DTN_DATETIMECHANGE the header begins an NMDATETIMECHANGE, so the cast reaches the new
    // date.
    ChangeDate(*this, *reinterpret_cast<const NMDATETIMECHANGE*>(hdr));
    *result = 0;
}

void CDlgSunSetup::OnStdTime() { ResetToStdTimes(*this); }

// Worked example: 8:30 to 16:00 gives start 510 and end 960. An interval of 5 gives a step of 5
// when kPrecisionIsInterval is set, and 10 otherwise. orientation is 1 only when the standard's
// EffectiveRule is 0.
void CDlgSunSetup::GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation,
                                int& start, int& end, int& step, int& orientation) const {
    longitude = _wtof(Zone.Longitude);
    latitude = _wtof(Zone.Latitude);
    declination = TSunSettings::AnaDate.GetDeclination();
    time_equation = TSunSettings::AnaDate.GetTimeEquation();
    start = TSunSettings::StartHour * kMinutesPerHour + TSunSettings::StartMinute;
    end = TSunSettings::EndHour * kMinutesPerHour + TSunSettings::EndMinute;
    step = (TSunConfig::Flags & TSunConfig::kPrecisionIsInterval) ? TSunSettings::Interval
                                                                   : kStepsPerInterval * TSunSettings::Interval;
    orientation = GetCurSunStd()->EffectiveRule == 0 ? 1 : 0;
}

namespace insolar::shell {

using templates::Builder;

// Builds two templates that differ only in the standard-time button. Controls are added in tab
// order. Latitude, longitude and time difference are read-only because ExchangeSunData fills them.
// UDS_AUTOBUDDY makes the spin take the control created just before it, the interval edit, as its
// buddy.
void add_sun_setup_templates(ui::ResourceModule& module) {
    for (UINT id : {CDlgSunSetup::kTemplate, CDlgSunSetup::kStdTimeTemplate}) {
        Builder b(id, L"日照设置");
        b.label(L"日照标准:", CDlgSunSetup::kStdLabel).drop_list(TSunDataSet::kStdCombo);
        b.group(L"地点");
        b.label(L"当前地点:").drop_list(TSunDataSet::kPlaceCombo);
        b.button(TSunDataSet::kPickPlace, L"地点选择");
        b.label(L"纬度:").edit(TSunDataSet::kLatitude, ES_READONLY);
        b.label(L"经度:").edit(TSunDataSet::kLongitude, ES_READONLY);
        b.label(L"时差:").edit(TSunDataSet::kTimeDiff, ES_READONLY);
        b.group(L"时间");
        b.add(TSunDataSet::kDatePicker, ui::ControlKind::DateTime);
        b.label(L"节气:").drop_list(TSunDataSet::kSTermCombo);
        b.label(L"开始:", 1091).edit(TSunDataSet::kStartEdit);
        b.label(L"结束:", 1095).edit(TSunDataSet::kEndEdit);
        b.label(L"计算精度:", 1190).edit(TSunDataSet::kIntervalEdit);
        b.add(TSunDataSet::kIntervalSpin, ui::ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS);
        b.label(L"分钟", 1120);
        if (id == CDlgSunSetup::kStdTimeTemplate) b.button(TSunDataSet::kStdTime, L"标准时间");
        b.button(IDOK, L"确定").button(IDCANCEL, L"退出");
        module.add_dialog(b.get());
    }
}

}  // namespace insolar::shell
