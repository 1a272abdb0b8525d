// The analysis parameter dialogs: their static settings, interval families, exchanges and enabling
// rules, and their parameter functions.
#include "insolar/shell/ui/analysis_dialogs.h"

#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "nexcore/drawing.h"
#include "nexcore/kernel_globals.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/win/crt.h"
#include "settings_templates.h"

#include <utility>

namespace {

using insolar::shell::with_settings_templates;
// The settings templates exist before the framework looks the dialog up.
constexpr auto with_templates = with_settings_templates;

// Used only to turn CValidSunDlg::Angle from degrees to radians: the default 30 becomes 30 * kPi /
// 180, about 0.5236.
constexpr double kPi = 3.14159265358979323846;

// Shared control ids of the family.
constexpr int kHeightEdit = 1180, kGridEdit = 1196;

// GetDlgItem yields null when the template has no such control, and the item is then skipped, so
// one rule can name controls that some templates of the family lack.
void enable(CWnd& dialog, int id, bool on) {
    if (CWnd* w = dialog.GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}
// Same guard as enable: a control absent from the current template is left alone instead of being
// dereferenced.
void show(CWnd& dialog, int id, bool on) {
    if (CWnd* w = dialog.GetDlgItem(id)) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

// A length kept in millimetres, shown in drawing units.
void exchange_length(CDataExchange* dx, int id, double& millimetres) {
    // The stored value stays in millimetres and only the shown copy is scaled: in a metre drawing
    // f is 0.001, so 2500 shows as 2.5 and typing 3 stores 3000. On loading the stored value is
    // never written, so repeated exchanges cannot drift it.
    const double f = insolar::shell::unit_factor();
    double shown = millimetres * f;
    DDX_Text(dx, id, shown);
    if (dx->m_bSaveAndValidate) millimetres = shown / f;
}

// Swaps the main interval with a family's own, at construction and again at destruction.
void swap_interval(int& saved) { std::swap(TSunSettings::Interval, saved); }

// The mask text is written back first, then hour and minute are set into it; OnInitDialog shows
// MomentHour and MomentMinute this way, 11 and 0 by default.
void show_time(CSTimeEdit& edit, int hour, int minute) {
    edit.SetWindowText(edit.m_strMask);
    edit.SetHour(hour);
    edit.SetMinute(minute);
}

}  // namespace

double insolar::shell::unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

// ---- interval families ----

int CDlgSunSetup2::SavedInterval = 10;
// Each SavedInterval holds its family's interval while no dialog of that family exists; while one
// is open, the swap moves it into TSunSettings::Interval and the main interval waits here instead.
int CDlgSunSetup3::SavedInterval = 60;
int CPoleSetDlg::SavedInterval = 20;

CDlgSunSetup2::CDlgSunSetup2(CWnd* parent, UINT template_id) : CDlgSunSetup(parent, with_templates(template_id)) {
    // With main interval M, TSunSettings::Interval becomes 10 and SavedInterval holds M until the
    // destructor swaps them back.
    swap_interval(SavedInterval);
}
CDlgSunSetup2::~CDlgSunSetup2() { swap_interval(SavedInterval); }

void CDlgSunSetup2::OnStdSelChange() { ChooseStd(*this, GlareVariant != 0, /*take_interval=*/false); }

CDlgSunSetup3::CDlgSunSetup3(CWnd* parent, UINT template_id) : CDlgSunSetup2(parent, template_id) {
    // Runs after the CDlgSunSetup2 swap, chaining a second one: main M, then 10 with
    // CDlgSunSetup2::SavedInterval = M, then 60 with this SavedInterval = 10. Destructors run in
    // reverse order, so 60 and 10 return to their holders and M comes back, which holds only while
    // construction and destruction stay nested like this.
    swap_interval(SavedInterval);
}
CDlgSunSetup3::~CDlgSunSetup3() { swap_interval(SavedInterval); }

// ---- outlines, fixed-point rays and sun poles ----

int COutlineDlg::MultiMoments = 1;
int COutlineDlg::MomentHour = 11;
int COutlineDlg::MomentMinute = 0;

namespace {
constexpr int kMultiMomentsCheck = 1230, kMomentEdit = 1075, kStartLabel = 1249;
}

// Clicking the multi-moment check box reapplies the moment rule through OnMultiMoments.
BEGIN_MESSAGE_MAP(COutlineDlg, CDlgSunSetup3)
    ON_BN_CLICKED(kMultiMomentsCheck, &COutlineDlg::OnMultiMoments)
END_MESSAGE_MAP()

COutlineDlg::COutlineDlg(CWnd* parent, UINT template_id) : CDlgSunSetup3(parent, template_id) {
    Caption = L"阴影轮廓";
    // height_ is kept in drawing units, unlike AnaHeight in millimetres: AnaHeight 1500 in a metre
    // drawing gives 1.5.
    height_ = AnaHeight * insolar::shell::unit_factor();
}

BOOL COutlineDlg::OnInitDialog() {
    // Runs before the lines below, which use MomentEdit and IntervalSpin as live controls.
    CDlgSunSetup::OnInitDialog();
    IntervalSpin.SetRange(0, 360);
    show_time(MomentEdit, MomentHour, MomentMinute);
    // Visibility and enabling follow the MultiMoments value just loaded, before the user sees the
    // dialog.
    ApplyMomentRule();
    return TRUE;
}

void COutlineDlg::DoDataExchange(CDataExchange* dx) {
    CDlgSunSetup::DoDataExchange(dx);
    DDX_Control(dx, kMomentEdit, MomentEdit);
    DDX_Check(dx, kMultiMomentsCheck, MultiMoments);
    DDX_Text(dx, kHeightEdit, height_);
    // Only on saving: the time typed in the moment edit goes to the static MomentHour and
    // MomentMinute, which outlive the dialog and seed the next one.
    if (dx->m_bSaveAndValidate) {
        MomentHour = MomentEdit.GetHour();
        MomentMinute = MomentEdit.GetMinute();
    }
}

// With several moments the interval, its spin and the end edit are enabled and the start edit is
// shown; with one moment those are disabled and the moment edit takes the start edit's place. The
// label text switches to match.
void COutlineDlg::ApplyMomentRule() {
    const bool multi = MultiMoments != 0;
    SetDlgItemText(kStartLabel, multi ? L"开始:" : L"时刻:");
    enable(*this, kIntervalEdit, multi);
    enable(*this, kIntervalSpin, multi);
    enable(*this, kEndEdit, multi);
    show(*this, kStartEdit, multi);
    show(*this, kMomentEdit, !multi);
}

void COutlineDlg::OnMultiMoments() {
    // The click is saved first so MultiMoments holds the new check state before the rule reads it.
    UpdateData(TRUE);
    ApplyMomentRule();
}

void COutlineDlg::GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation,
                               int& start, int& end, int& step, int& orientation, double& height) {
    CDlgSunSetup::GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
    // A single moment turns the range into one instant: 11:00 gives start = end = 11 * 60 + 0 =
    // 660 minutes.
    if (!MultiMoments) start = end = MomentHour * 60 + MomentMinute;
    // Unless the precision flag marks the step as the interval itself, the step is halved by
    // integer division: 10 becomes 5, 15 becomes 7.
    if (!(TSunConfig::Flags & TSunConfig::kPrecisionIsInterval)) step /= 2;
    height = height_;
    // height goes out in drawing units and AnaHeight is stored back in millimetres: 1.5 in a metre
    // drawing becomes 1500.
    AnaHeight = height_ / insolar::shell::unit_factor();
}

CPosLightDlg::CPosLightDlg(CWnd* parent, UINT template_id)
    : COutlineDlg(parent, template_id), saved_multi_moments_(MultiMoments) {
    // The base is built before saved_multi_moments_ is initialised and leaves MultiMoments alone,
    // so the saved value is the one from before this dialog. Single-moment mode is forced here and
    // the old value is restored in the destructor, keeping this dialog's choice out of later
    // outline dialogs.
    MultiMoments = 0;
}
CPosLightDlg::~CPosLightDlg() { MultiMoments = saved_multi_moments_; }

int CPoleSetDlg::MultiHeights = 1;
int CPoleSetDlg::PoleKind = 0;
// Defaults in millimetres, shown through exchange_length: from 10000 to 100000 in steps of 10000,
// which appear as 10, 100 and 10 in a metre drawing.
double CPoleSetDlg::HeightFrom = 10000;
double CPoleSetDlg::HeightTo = 100000;
double CPoleSetDlg::HeightStep = 10000;

namespace {
constexpr int kMultiHeightsCheck = 1231, kPoleKindRadio = 1252, kHeightLabel = 1254, kFromEdit = 1181,
              kToEdit = 1182, kStepEdit = 1183;
}

BEGIN_MESSAGE_MAP(CPoleSetDlg, COutlineDlg)
    ON_BN_CLICKED(kMultiHeightsCheck, &CPoleSetDlg::OnMultiHeights)
END_MESSAGE_MAP()

CPoleSetDlg::CPoleSetDlg(CWnd* parent) : COutlineDlg(parent, kPoleTemplate) {
    Caption = L"日影棒图";
    // A third swap on top of the two inherited ones: TSunSettings::Interval is 20 while this
    // dialog is open, this SavedInterval holds 60, CDlgSunSetup3's holds 10 and CDlgSunSetup2's
    // the main interval, all undone in reverse by the destructors.
    swap_interval(SavedInterval);
}
CPoleSetDlg::~CPoleSetDlg() { swap_interval(SavedInterval); }

void CPoleSetDlg::DoDataExchange(CDataExchange* dx) {
    COutlineDlg::DoDataExchange(dx);
    DDX_Check(dx, kMultiHeightsCheck, MultiHeights);
    DDX_Radio(dx, kPoleKindRadio, PoleKind);
    exchange_length(dx, kFromEdit, HeightFrom);
    exchange_length(dx, kToEdit, HeightTo);
    exchange_length(dx, kStepEdit, HeightStep);
    // On loading only the enabling rule is refreshed; the checks below apply only when saving.
    if (!dx->m_bSaveAndValidate) {
        ApplyHeightRule();
        return;
    }
    // All compared in drawing units, as shown.
    const double f = insolar::shell::unit_factor();
    // _DIST_SNAP is set together with the drawing unit and scaled by the same factor, so it is in
    // drawing units like height_.
    const double from = HeightFrom * f, to = HeightTo * f, step = HeightStep * f;
    // Rejected: a step under the snap distance; with several heights, From above To or the pole
    // height above From; and in any case a pole height above the last height, which is To with
    // several heights and From with one. With height 1.5, From 10, To 100 in a metre drawing all
    // checks pass; height 20 fails.
    bool bad = step < VskGeLib::_DIST_SNAP;
    if (!bad && MultiHeights) bad = from > to || height_ > from;
    if (!bad) bad = height_ > (MultiHeights ? to : from);
    if (bad) {
        AfxMessageBox(L"数据错误!", MB_OK);
        // Fail throws, so UpdateData returns FALSE, while the lengths and flags already stored
        // above stay in the statics.
        dx->Fail();
    }
}

// With one height only the From edit stays usable; To and Step are disabled and the label text
// switches.
void CPoleSetDlg::ApplyHeightRule() {
    enable(*this, kToEdit, MultiHeights != 0);
    enable(*this, kStepEdit, MultiHeights != 0);
    SetDlgItemText(kHeightLabel, MultiHeights ? L"竿高从" : L"竿高");
}

void CPoleSetDlg::OnMultiHeights() {
    // The rule is reapplied only when the save succeeded; after a rejected entry the controls keep
    // their previous state.
    if (UpdateData(TRUE)) ApplyHeightRule();
}

// ---- client ranges and single points ----

CClientScopeDlg::CClientScopeDlg(CWnd* parent, UINT template_id) : CDlgSunSetup2(parent, template_id) {
    // Height, unlike height_ in the sibling dialogs, is kept in millimetres and scaled only for
    // display by exchange_length.
    Height = AnaHeight;
}

void CClientScopeDlg::DoDataExchange(CDataExchange* dx) {
    CDlgSunSetup::DoDataExchange(dx);
    // Typed in drawing units, as every other height of the analyses; kept in millimetres.
    exchange_length(dx, kHeightEdit, Height);
}

void CClientScopeDlg::GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation,
                                   int& start, int& end, int& step, int& orientation, double& height) {
    CDlgSunSetup::GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
    AnaHeight = Height;
    // AnaHeight takes Height unchanged since both are millimetres; only the returned height is
    // scaled, 1500 becoming 1.5 in a metre drawing.
    height = Height * insolar::shell::unit_factor();
}

CSinglePointDlg::CSinglePointDlg(CWnd* parent) : CClientScopeDlg(parent, kTemplate) {
    // A second swap with the same variable undoes the CDlgSunSetup2 one: with main interval M, the
    // first swap leaves 10 in effect and M saved, and this one puts M back in effect and 10 back
    // in CDlgSunSetup2::SavedInterval. The destructors repeat the pair, so both end as they began.
    swap_interval(CDlgSunSetup2::SavedInterval);
}
CSinglePointDlg::~CSinglePointDlg() { swap_interval(CDlgSunSetup2::SavedInterval); }

double CNJClientScopeDlg::NorthRatio = 1.3;

CNJClientScopeDlg::CNJClientScopeDlg(CWnd* parent, UINT template_id) : CClientScopeDlg(parent, template_id) {}

void CNJClientScopeDlg::DoDataExchange(CDataExchange* dx) {
    CClientScopeDlg::DoDataExchange(dx);
    // A plain ratio, exchanged as typed without the unit factor.
    DDX_Text(dx, 1267, NorthRatio);
}

// ---- multi-point analysis and the regional subject range ----

double CMultiPointDlg::GridSize = 1000;
int CMultiPointDlg::Detail = 0;

CMultiPointDlg::CMultiPointDlg(CWnd* parent) : CDlgSunSetup(parent, with_templates(kTemplate)) {
    // Detail is taken from TSunConfig::MPointDetail on each construction and written back only in
    // GetSunParams.
    Detail = TSunConfig::MPointDetail ? 1 : 0;
    height_ = AnaHeight * insolar::shell::unit_factor();
}

void CMultiPointDlg::DoDataExchange(CDataExchange* dx) {
    CDlgSunSetup::DoDataExchange(dx);
    DDX_Text(dx, kHeightEdit, height_);
    const double f = insolar::shell::unit_factor();
    double grid = GridSize * f;
    DDX_Text(dx, kGridEdit, grid);
    // The edit shows the grid in drawing units and the range of 0.0001 to 1e7 millimetres is
    // scaled to match, 1e-7 to 1e4 in a metre drawing. The check follows its exchange directly; on
    // failure it throws before GridSize is assigned, so the old size stays.
    DDV_MinMaxDouble(dx, grid, 0.0001 * f, 1e7 * f);
    if (dx->m_bSaveAndValidate) GridSize = grid / f;
    DDX_Check(dx, 1360, Detail);
}

void CMultiPointDlg::GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation,
                                  int& start, int& end, int& step, int& orientation, double& grid_size, double& height,
                                  int& stat_method, int& detail) {
    CDlgSunSetup::GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
    const double f = insolar::shell::unit_factor();
    // grid_size goes out in drawing units: the default 1000 becomes 1 in a metre drawing.
    grid_size = GridSize * f;
    height = height_;
    AnaHeight = height_ / f;
    stat_method = GetCurSunStd()->StatMethod;
    detail = Detail;
    // Only here does the detail choice reach the shared configuration.
    TSunConfig::MPointDetail = Detail != 0;
}

double CNJShadowScopeDlg::SouthRatio = 1.3;
double CNJShadowScopeDlg::MaxHighRise = 100;

CNJShadowScopeDlg::CNJShadowScopeDlg(CWnd* parent, UINT template_id)
    : CDlgSunSetup(parent, with_templates(template_id)) {}

void CNJShadowScopeDlg::DoDataExchange(CDataExchange* dx) {
    CDlgSunSetup::DoDataExchange(dx);
    // SouthRatio is a plain number exchanged as typed, while MaxHighRise is a length kept in
    // millimetres.
    DDX_Text(dx, 1247, SouthRatio);
    exchange_length(dx, 1258, MaxHighRise);
}

// ---- equal-sunlight curves ----

CString CTimeLineDlg::Series = L"1,";
int CTimeLineDlg::Unit = 0;
int CTimeLineDlg::Facade = 0;
// Method 1 is the fitting choice: the facade rule at the end of DoDataExchange checks kFitRadio
// when it sets 1.
int CTimeLineDlg::Method = 1;
double CTimeLineDlg::GridSize = 1000;
int CTimeLineDlg::Smooth = 1;
int CTimeLineDlg::DigitGrid = 0;
int CTimeLineDlg::LabelStep = 1;

namespace {
constexpr int kSeriesEdit = 1016, kUnitRadio = 1237, kMinuteRadio = 1238, kPlanRadio = 1248, kFacadeRadio = 1247,
              kCellRadio = 1240, kFitRadio = 1239, kSmoothCheck = 1275, kDigitGridCheck = 1272, kLabelStepCombo = 1008;
}

// Each of these clicks only saves the dialog; the enabling rules at the end of DoDataExchange then
// follow the new choice.
BEGIN_MESSAGE_MAP(CTimeLineDlg, CDlgSunSetup)
    ON_BN_CLICKED(kFitRadio, &CTimeLineDlg::OnSaveClick)
    ON_BN_CLICKED(kCellRadio, &CTimeLineDlg::OnSaveClick)
    ON_BN_CLICKED(kPlanRadio, &CTimeLineDlg::OnSaveClick)
    ON_BN_CLICKED(kFacadeRadio, &CTimeLineDlg::OnSaveClick)
    ON_BN_CLICKED(kDigitGridCheck, &CTimeLineDlg::OnSaveClick)
END_MESSAGE_MAP()

CTimeLineDlg::CTimeLineDlg(CWnd* parent, UINT template_id) : CDlgSunSetup(parent, with_templates(template_id)) {
    height_ = AnaHeight * insolar::shell::unit_factor();
}

BOOL CTimeLineDlg::OnInitDialog() {
    // The label step list gets the items 1 to 10 before the base initialisation, so they are there
    // for the first exchange of LabelStep.
    if (auto* steps = static_cast<CComboBox*>(GetDlgItem(kLabelStepCombo))) {
        for (int i = 1; i <= 10; ++i) {
            CString item;
            item.Format(L"%d", i);
            steps->AddString(item);
        }
    }
    CDlgSunSetup::OnInitDialog();
    return TRUE;
}

void CTimeLineDlg::DoDataExchange(CDataExchange* dx) {
    CDlgSunSetup::DoDataExchange(dx);
    DDX_Text(dx, kHeightEdit, height_);
    DDX_Text(dx, kSeriesEdit, Series);
    DDX_Radio(dx, kUnitRadio, Unit);
    DDX_Radio(dx, kPlanRadio, Facade);
    DDX_Radio(dx, kCellRadio, Method);
    exchange_length(dx, kGridEdit, GridSize);
    DDX_Check(dx, kSmoothCheck, Smooth);
    DDX_Check(dx, kDigitGridCheck, DigitGrid);
    CString step;
    step.Format(L"%d", LabelStep);
    DDX_CBString(dx, kLabelStepCombo, step);
    // LabelStep goes through its text: 3 shows as "3" and choosing "5" stores 5. An empty combo
    // text on saving leaves LabelStep as it was.
    if (dx->m_bSaveAndValidate && !step.IsEmpty()) LabelStep = _wtoi(step);

    // A facade is only drawn by fitting.
    if (Facade == 1) {
        // Runs on loading and saving alike: choosing the facade overrides the saved Method with 1
        // and checks the fit radio so the shown choice agrees.
        Method = 1;
        CheckRadioButton(kCellRadio, kFitRadio, kFitRadio);
    }
    // The grid, smoothing and digit-grid controls belong to fitting, the label step needs digit
    // grid as well, and the height edit and cell radio are usable only on the plan.
    enable(*this, kGridEdit, Method == 1);
    enable(*this, kSmoothCheck, Method == 1);
    enable(*this, kDigitGridCheck, Method == 1);
    enable(*this, kLabelStepCombo, Method == 1 && DigitGrid);
    enable(*this, kHeightEdit, Facade == 0);
    enable(*this, kCellRadio, Facade == 0);
}

void CTimeLineDlg::OnSaveClick() { UpdateData(TRUE); }

void CTimeLineDlg::GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation,
                                int& start, int& end, int& step, int& orientation, CString& series, double& height,
                                int& stat_method, double& grid_size, int& label_step) {
    CDlgSunSetup::GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
    const double f = insolar::shell::unit_factor();
    series = Series;
    height = height_;
    AnaHeight = height_ / f;
    stat_method = GetCurSunStd()->StatMethod;
    grid_size = GridSize * f;
    label_step = LabelStep;
}

int CNJTimeLineDlg::TotalOn = 1;
double CNJTimeLineDlg::TotalValue = 2.0;
int CNJTimeLineDlg::TotalUnit = 0;
int CNJTimeLineDlg::ContOn = 1;
double CNJTimeLineDlg::ContValue = 1.0;
int CNJTimeLineDlg::ContUnit = 0;

CNJTimeLineDlg::CNJTimeLineDlg(CWnd* parent, UINT template_id)
    : CTimeLineDlg(parent, template_id), saved_method_(Method), saved_facade_(Facade) {
    // Method and Facade are saved before fitting on the plan is forced; the destructor restores
    // both, so the values used here do not carry over to a plain CTimeLineDlg opened afterwards.
    Method = 1;
    Facade = 0;
}
CNJTimeLineDlg::~CNJTimeLineDlg() {
    Method = saved_method_;
    Facade = saved_facade_;
}

void CNJTimeLineDlg::DoDataExchange(CDataExchange* dx) {
    CTimeLineDlg::DoDataExchange(dx);
    DDX_Check(dx, 1273, TotalOn);
    DDX_Text(dx, 1236, TotalValue);
    DDX_Radio(dx, 1268, TotalUnit);
    DDX_Check(dx, 1274, ContOn);
    DDX_Text(dx, 1182, ContValue);
    DDX_Radio(dx, 1270, ContUnit);
}

CString CDecreaseAnaDlg::Series = L"0.5,1";

CDecreaseAnaDlg::CDecreaseAnaDlg(CWnd* parent)
    : CTimeLineDlg(parent, kDecreaseTemplate), saved_method_(Method), saved_facade_(Facade) {
    Method = 1;
    Facade = 0;
    // While this dialog is open CTimeLineDlg::Series holds the decrease series, 0.5,1 by default,
    // and edits go into it; the destructor swaps back, keeping the edited series here and
    // restoring the time line one.
    std::swap(CTimeLineDlg::Series, CDecreaseAnaDlg::Series);
}
CDecreaseAnaDlg::~CDecreaseAnaDlg() {
    std::swap(CTimeLineDlg::Series, CDecreaseAnaDlg::Series);
    Method = saved_method_;
    Facade = saved_facade_;
}

// ---- sloped ground ----

CString CSurfaceDlg::Series = L"1,";
int CSurfaceDlg::Unit = 0;
double CSurfaceDlg::GridSize = 1000;
double CSurfaceDlg::Height = 0;
int CSurfaceDlg::ShowGrid = 0;
int CSurfaceDlg::ShowDigits = 0;
int CSurfaceDlg::ManualGrid = 0;
int CSurfaceDlg::OnBuilding = 0;

namespace {
constexpr int kShowGridCheck = 1345, kManualGridCheck = 1348, kOnBuildingCheck = 1350, kShowDigitsCheck = 1272;
}

BEGIN_MESSAGE_MAP(CSurfaceDlg, CDlgSunSetup)
    ON_BN_CLICKED(kShowGridCheck, &CSurfaceDlg::OnSaveClick)
    ON_BN_CLICKED(kOnBuildingCheck, &CSurfaceDlg::OnSaveClick)
END_MESSAGE_MAP()

CSurfaceDlg::CSurfaceDlg(CWnd* parent, UINT template_id) : CDlgSunSetup(parent, with_templates(template_id)) {}

void CSurfaceDlg::DoDataExchange(CDataExchange* dx) {
    CDlgSunSetup::DoDataExchange(dx);
    DDX_Text(dx, kSeriesEdit, Series);
    DDX_Radio(dx, kUnitRadio, Unit);
    exchange_length(dx, kGridEdit, GridSize);
    exchange_length(dx, kHeightEdit, Height);
    DDX_Check(dx, kShowGridCheck, ShowGrid);
    DDX_Check(dx, kShowDigitsCheck, ShowDigits);
    DDX_Check(dx, kManualGridCheck, ManualGrid);
    DDX_Check(dx, kOnBuildingCheck, OnBuilding);
    // Manual grid needs the grid shown; the height edit is usable only when the analysis is not on
    // a building.
    enable(*this, kManualGridCheck, ShowGrid != 0);
    enable(*this, kHeightEdit, OnBuilding == 0);
}

void CSurfaceDlg::OnSaveClick() { UpdateData(TRUE); }

void CSurfaceDlg::GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation,
                               int& start, int& end, int& step, int& orientation, CString& series, int& stat_method,
                               double& grid_size, int& show_digits, int& show_grid, int& manual_grid,
                               int& on_building) {
    CDlgSunSetup::GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
    series = Series;
    stat_method = GetCurSunStd()->StatMethod;
    // Only the grid size is scaled; the flags go out as stored.
    grid_size = GridSize * insolar::shell::unit_factor();
    show_digits = ShowDigits;
    show_grid = ShowGrid;
    manual_grid = ManualGrid;
    on_building = OnBuilding;
}

// ---- dynamic sunlight and sunlight on outlines ----

int CValidSunDlg::MoveMode = 1;
int CValidSunDlg::SampleMode = 0;
int CValidSunDlg::ShowDigits = 1;
int CValidSunDlg::ShowShort = 0;
// Default sample distance of 1000 millimetres, shown as 1 in a metre drawing.
double CValidSunDlg::SampleDist = 1000;
double CValidSunDlg::Angle = 30;

namespace {
constexpr int kMoveObjectRadio = 1238, kMoveSubjectRadio = 1239, kWindowRadio = 1241, kSampleRadio = 1242,
              kDigitsCheck = 1240, kShortCheck = 1248, kSampleDistEdit = 1182, kDeteriorateCheck = 1247,
              kAlarmEdit = 1229;
}

BEGIN_MESSAGE_MAP(CValidSunDlg, CDlgSunSetup)
    ON_BN_CLICKED(kMoveObjectRadio, &CValidSunDlg::OnSaveClick)
    ON_BN_CLICKED(kMoveSubjectRadio, &CValidSunDlg::OnSaveClick)
    ON_BN_CLICKED(kWindowRadio, &CValidSunDlg::OnSaveClick)
    ON_BN_CLICKED(kSampleRadio, &CValidSunDlg::OnSaveClick)
END_MESSAGE_MAP()

CValidSunDlg::CValidSunDlg(CWnd* parent, UINT template_id) : CDlgSunSetup(parent, with_templates(template_id)) {
    height_ = AnaHeight * insolar::shell::unit_factor();
}

void CValidSunDlg::DoDataExchange(CDataExchange* dx) {
    CDlgSunSetup::DoDataExchange(dx);
    DDX_Text(dx, kHeightEdit, height_);
    DDX_Radio(dx, kMoveObjectRadio, MoveMode);
    DDX_Radio(dx, kWindowRadio, SampleMode);
    DDX_Check(dx, kDigitsCheck, ShowDigits);
    DDX_Check(dx, kShortCheck, ShowShort);
    exchange_length(dx, kSampleDistEdit, SampleDist);
    // Moving the object samples points only.
    if (MoveMode == 0) {
        // Forces the sampling choice even if the window radio was saved, and checks the sample
        // radio so the controls agree with SampleMode.
        SampleMode = 1;
        CheckRadioButton(kWindowRadio, kSampleRadio, kSampleRadio);
    }
    enable(*this, kWindowRadio, MoveMode == 1);
    // Sample distance and height apply only when points are sampled, which moving the object
    // always does.
    const bool sampling = MoveMode == 0 || SampleMode == 1;
    enable(*this, kSampleDistEdit, sampling);
    enable(*this, kHeightEdit, sampling);
}

void CValidSunDlg::OnSaveClick() { UpdateData(TRUE); }

void CValidSunDlg::GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation,
                                int& start, int& end, int& step, int& orientation, double& height, int& stat_method,
                                int& orientation2, double& angle) {
    CDlgSunSetup::GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
    height = height_;
    AnaHeight = height_ / insolar::shell::unit_factor();
    stat_method = GetCurSunStd()->StatMethod;
    // Only orientation 1 maps to 1; 0, 2 or any other value gives 0.
    orientation2 = orientation == 1 ? 1 : 0;
    angle = Angle * kPi / 180.0;
}

int COutlineSunDlg::Deteriorate = 0;
double COutlineSunDlg::AlarmHours = 2.0;

BEGIN_MESSAGE_MAP(COutlineSunDlg, CValidSunDlg)
    ON_BN_CLICKED(kDeteriorateCheck, &COutlineSunDlg::OnDeteriorate)
END_MESSAGE_MAP()

COutlineSunDlg::COutlineSunDlg(CWnd* parent) : CValidSunDlg(parent, kOutlineTemplate), saved_sample_mode_(SampleMode) {
    // The mode is saved after the base is built, then sampling is forced; the destructor restores
    // it for later CValidSunDlg use.
    SampleMode = 1;
}
COutlineSunDlg::~COutlineSunDlg() { SampleMode = saved_sample_mode_; }

void COutlineSunDlg::DoDataExchange(CDataExchange* dx) {
    CValidSunDlg::DoDataExchange(dx);
    DDX_Check(dx, kDeteriorateCheck, Deteriorate);
    DDX_Text(dx, kAlarmEdit, AlarmHours);
    // The alarm hours edit is usable only while deterioration is checked.
    enable(*this, kAlarmEdit, Deteriorate != 0);
}

void COutlineSunDlg::OnDeteriorate() {
    // The saved values are loaded back into the controls only when the save succeeded, refreshing
    // every control and enabling rule, the alarm edit included.
    if (UpdateData(TRUE)) UpdateData(FALSE);
}
