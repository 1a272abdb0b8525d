// The sunlight standards manager, both variants, and the name dialog.
#include "insolar/shell/ui/std_manager.h"

#include "insolar/shell/sun_std.h"
#include "nexcore/resource_scope.h"
#include "insolar/shell/ui/ui_resources.h"
#include "templates_internal.h"

namespace {
// Shown by the name dialog when the typed name matches a listed standard; the dialog then stays
// open.
constexpr const wchar_t* kNameInUse = L"该名称已经被使用,请修改名称";
// Shown when a delete would leave the standards combo empty, so at least one standard always
// remains.
constexpr const wchar_t* kListCannotBeEmpty = L"标准列表不能空!";
}  // namespace

// ---- CNewStdDlg

CNewStdDlg::CNewStdDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

// The template's caption is kept for a new standard. m_bRename must be set before DoModal for the
// rename caption to appear.
BOOL CNewStdDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_bRename) SetWindowText(L"重命名标准");
    return TRUE;
}

void CNewStdDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kNameEdit, m_strName);
    // The check runs only when saving. A match makes Fail keep the dialog open, so OK never
    // returns with a name that FindSunStd already finds.
    if (dx->m_bSaveAndValidate && FindSunStd(m_strName) >= 0) {
        MessageBox(kNameInUse, nullptr, MB_OK);
        dx->Fail();
    }
}

// ---- CSunStdDlgBase

IMPLEMENT_DYNAMIC(CSunStdDlgBase, CToolTipDialog)

BEGIN_MESSAGE_MAP(CSunStdDlgBase, CToolTipDialog)
    ON_BN_CLICKED(CSunStdDlgBase::kLimitWidth, &CSunStdDlgBase::OnLimitWidth)
    ON_BN_CLICKED(CSunStdDlgBase::kFullWindow, &CSunStdDlgBase::OnFullWindow)
    ON_BN_CLICKED(CSunStdDlgBase::kSillMidpoint, &CSunStdDlgBase::OnSillMidpoint)
    ON_BN_CLICKED(CSunStdDlgBase::kNew, &CSunStdDlgBase::OnNewStd)
    ON_BN_CLICKED(CSunStdDlgBase::kRename, &CSunStdDlgBase::OnRenameStd)
    ON_BN_CLICKED(CSunStdDlgBase::kDelete, &CSunStdDlgBase::OnDeleteStd)
    ON_CBN_SELCHANGE(TSunDataSet::kSTermCombo, &CSunStdDlgBase::OnSTermSelChange)
    ON_CBN_SELCHANGE(TSunDataSet::kStdCombo, &CSunStdDlgBase::OnStdSelChange)
    ON_NOTIFY(DTN_DATETIMECHANGE, CSunStdDlgBase::kStdDatePicker, &CSunStdDlgBase::OnDateChange)
END_MESSAGE_MAP()

CSunStdDlgBase::CSunStdDlgBase(UINT template_id, CWnd* parent) : CToolTipDialog(template_id, parent) {}

CSunStdDlgBase::~CSunStdDlgBase() = default;

// The base OnInitDialog creates the controls first. The snapshot is then taken after
// SaveSunSettings and before any edit, so OnCancel's Restore returns the list and globals to this
// point. Derived dialogs call this before filling their own controls and then call FinishInit.
void CSunStdDlgBase::InitManager() {
    CToolTipDialog::OnInitDialog();
    SaveSunSettings();
    snapshot_.emplace();
    LoadSettings(/*from_standard=*/true);
}

void CSunStdDlgBase::FinishInit() {
    // This second load runs after LoadSettings and after any combo the derived dialog filled, so
    // the controls show the current standard and LoadRules can select entries that now exist.
    UpdateData(FALSE);
    AddToolTipText(kFullWindow, L"要求光照覆盖整个日照窗");
    AddToolTipText(kSillMidpoint, L"要求光线照射到日照窗的中心点");
    AddToolTipText(kLimitWidth, L"使用满窗日照计算方法时，窗越大，计算所得的日照时间却可能越短,因此要考虑限定宽度");
    AddToolTipText(kLongestStat, L"以最长、连续、有效日照时间段作为日照分析的依据");
    AddToolTipText(kTotalStat, L"以所有有效日照时间段的时间累计作为日照分析的依据");
}

void CSunStdDlgBase::EnableItem(int id, bool enable) {
    // Ids absent from the active template are skipped instead of dereferenced, so shared code can
    // name controls that only one template has.
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

void CSunStdDlgBase::DoDataExchange(CDataExchange* dx) {
    CToolTipDialog::DoDataExchange(dx);
    DDX_Control(dx, kStdCombo, StdCombo);
    DDX_Control(dx, kSTermCombo, STermCombo);
    DDX_Control(dx, kStdDatePicker, DatePicker);
    DDX_Control(dx, kIntervalSpin, IntervalSpin);
    DDX_Control(dx, kStartEdit, StartEdit);
    DDX_Control(dx, kEndEdit, EndEdit);

    // Every field is bound to whichever standard CurStdIndex names at this moment. Changing the
    // index before an exchange changes which standard is read or written. The pointer is used
    // unchecked, so a current standard must exist.
    TSunStdSet& standard = *GetCurSunStd();
    // DDX_Radio counts from the group's first button: sill midpoint gives 0 and full window gives
    // 1. The time-basis pair works the same way.
    DDX_Radio(dx, kSillMidpoint, standard.WinMethod);
    DDX_Check(dx, kLimitWidth, standard.LimitWidth);
    DDX_Text(dx, kMaxWidth, standard.MaxWidth);
    DDX_Text(dx, kMinWidth, standard.MinWidth);
    ExchangeRules(dx, standard);
    DDX_Radio(dx, kTrueSolarTime, standard.TimeBasis);
    DDX_Text(dx, kIntervalEdit, standard.Interval);

    // The date and times are not DDX fields. On save they are read straight from the controls and
    // the function returns early, so the enable refresh in LoadRules runs only when loading. The
    // date is replaced only when the picker reports a valid time; otherwise the old date is kept.
    if (dx->m_bSaveAndValidate) {
        SYSTEMTIME st;
        if (DatePicker.GetTime(&st) == GDT_VALID) standard.Date = TSunDate(st.wYear, st.wMonth, st.wDay);
        standard.StartHour = StartEdit.GetHour();
        standard.StartMinute = StartEdit.GetMinute();
        standard.EndHour = EndEdit.GetHour();
        standard.EndMinute = EndEdit.GetMinute();
        return;
    }
    show_date(standard.Date);
    put_time(StartEdit, standard.StartHour, standard.StartMinute);
    put_time(EndEdit, standard.EndHour, standard.EndMinute);
    LoadRules(standard);
}

// Has no rule fields. CSunStdDlg overrides it, and CSunStdDlg2 uses this empty version.
void CSunStdDlgBase::ExchangeRules(CDataExchange* dx, TSunStdSet& standard) {
    (void)dx;
    (void)standard;
}

void CSunStdDlgBase::LoadRules(const TSunStdSet& standard) {
    // WinMethod 1 is full window, matching OnFullWindow. The width edits need both full window and
    // a nonzero LimitWidth. For example, WinMethod 0 with LimitWidth 1 disables all three
    // controls.
    const bool full_window = standard.WinMethod == 1;
    EnableItem(kLimitWidth, full_window);
    EnableItem(kMaxWidth, full_window && standard.LimitWidth);
    EnableItem(kMinWidth, full_window && standard.LimitWidth);
}

void CSunStdDlgBase::OnCancel() {
    CToolTipDialog::OnCancel();
    // The handlers write into the standards directly, so Cancel must roll back through the
    // snapshot. This undoes edits, new standards and deletions together. If InitManager never ran,
    // there is nothing to restore.
    if (snapshot_) snapshot_->Restore();
}

void CSunStdDlgBase::OnLimitWidth() {
    // Pulls every control into the current standard so LimitWidth reflects the check box before
    // the width edits are enabled from it.
    UpdateData(TRUE);
    const bool limit = GetCurSunStd()->LimitWidth != 0;
    EnableItem(kMaxWidth, limit);
    EnableItem(kMinWidth, limit);
}

void CSunStdDlgBase::OnFullWindow() {
    TSunStdSet* standard = GetCurSunStd();
    // Writes WinMethod itself instead of exchanging, keeping field and radio in step. A repeated
    // click on the already selected button changes nothing.
    if (standard->WinMethod == 1) return;
    standard->WinMethod = 1;
    EnableItem(kLimitWidth, true);
    EnableItem(kMaxWidth, standard->LimitWidth != 0);
    EnableItem(kMinWidth, standard->LimitWidth != 0);
}

void CSunStdDlgBase::OnSillMidpoint() {
    TSunStdSet* standard = GetCurSunStd();
    if (standard->WinMethod == 0) return;
    standard->WinMethod = 0;
    // All width controls are disabled whatever LimitWidth holds. The flag is kept for when full
    // window is chosen again.
    EnableItem(kLimitWidth, false);
    EnableItem(kMaxWidth, false);
    EnableItem(kMinWidth, false);
}

void CSunStdDlgBase::OnNewStd() {
    CNewStdDlg name(this);
    {
        TResourceScope resources;
        // A cancelled name dialog returns with nothing added. The resource scope closes before the
        // combo is touched.
        if (name.DoModal() != IDOK) return;
    }
    StdCombo.SetCurSel(StdCombo.AddString(name.m_strName));
    // CurStdIndex still names the previously selected standard when GetCurSunStd is passed here.
    // CurStdIndex is then taken from the combo's selection, so the new combo entry's position must
    // match where AddSunStd puts the standard in the list.
    AddSunStd(GetCurSunStd());
    TSunSettings::CurStdIndex = StdCombo.GetCurSel();
    GetCurSunStd()->Name = name.m_strName;
}

void CSunStdDlgBase::OnRenameStd() {
    CNewStdDlg name(this);
    name.m_bRename = true;
    // Prefills the current name; m_bRename switches the caption. After OK the combo is refilled
    // from the list so the new name shows.
    name.m_strName = GetCurSunStd()->Name;
    {
        TResourceScope resources;
        if (name.DoModal() != IDOK) return;
    }
    GetCurSunStd()->Name = name.m_strName;
    FillSunStdCombo(&StdCombo);
}

void CSunStdDlgBase::OnDeleteStd() {
    // A single remaining standard is never removed.
    if (StdCombo.GetCount() == 1) {
        MessageBox(kListCannotBeEmpty, nullptr, MB_OK);
        return;
    }
    const int index = StdCombo.GetCurSel();
    if (index < 0) return;
    // Taken out rather than deleted: Cancel brings the same standard back.
    snapshot_->Detach(index);
    StdCombo.DeleteString(static_cast<UINT>(index));
    // Selection, CurStdIndex and the controls all move to the first standard. This relies on combo
    // positions matching list positions.
    StdCombo.SetCurSel(0);
    TSunSettings::CurStdIndex = 0;
    UpdateData(FALSE);
}

void CSunStdDlgBase::OnStdSelChange() {
    const int index = StdCombo.GetCurSel();
    if (index < 0) return;
    // The controls are saved into the standard that is still current. If validation fails, the
    // combo snaps back so the user keeps editing that standard. Only on success does CurStdIndex
    // move and the controls reload from the new one.
    if (!UpdateData(TRUE)) {
        StdCombo.SetCurSel(TSunSettings::CurStdIndex);
        return;
    }
    TSunSettings::CurStdIndex = index;
    UpdateData(FALSE);
}

void CSunStdDlgBase::OnSTermSelChange() {
    const int index = STermCombo.GetCurSel();
    if (index < 0) return;
    TSunDate& date = GetCurSunStd()->Date;
    const CSTerm* term = date.GetSTerm(index);
    // Parse takes the solar term's date text, but the year saved before Parse is written back, so
    // only the month and day change.
    const std::int32_t year = date.Year;
    date.Parse(term->DateText);
    date.Year = year;
    show_date(date);
}

void CSunStdDlgBase::OnDateChange(NMHDR* hdr, LRESULT* result) {
    const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(hdr);
    TSunDate& date = GetCurSunStd()->Date;
    date = TSunDate(change->st.wYear, change->st.wMonth, change->st.wDay);
    bool exact = false;
    const std::int32_t term = date.FindSTerm(exact);
    // The term combo shows a term only when the date falls exactly on it; otherwise -1 clears the
    // selection.
    STermCombo.SetCurSel(exact ? term : -1);
    *result = 0;
}

// ---- CSunStdDlg

IMPLEMENT_DYNAMIC(CSunStdDlg, CSunStdDlgBase)

BEGIN_MESSAGE_MAP(CSunStdDlg, CSunStdDlgBase)
    ON_BN_CLICKED(CSunStdDlgBase::kTotalStat, &CSunStdDlg::OnTotalStat)
    ON_BN_CLICKED(CSunStdDlgBase::kLongestStat, &CSunStdDlg::OnLongestStat)
    ON_BN_CLICKED(CSunStdDlgBase::kAccumAtLeast, &CSunStdDlg::OnAccumAtLeast)
    ON_CBN_SELCHANGE(CSunStdDlgBase::kRuleCombo, &CSunStdDlg::OnRuleSelChange)
END_MESSAGE_MAP()

CSunStdDlg::CSunStdDlg(CWnd* parent) : CSunStdDlgBase(kTemplate, parent) {}

BOOL CSunStdDlg::OnInitDialog() {
    // The rule combo is filled between InitManager and FinishInit so that FinishInit's load can
    // select EffectiveRule: index 0 is the first listed rule and 1 the custom one.
    InitManager();
    m_RuleCombo.AddString(L"上海规定");
    m_RuleCombo.AddString(L"自定义");
    FinishInit();
    return TRUE;
}

void CSunStdDlg::DoDataExchange(CDataExchange* dx) {
    // Subclassed before the base exchange because that exchange ends in LoadRules, which uses
    // m_RuleCombo.
    DDX_Control(dx, kRuleCombo, m_RuleCombo);
    CSunStdDlgBase::DoDataExchange(dx);
}

void CSunStdDlg::ExchangeRules(CDataExchange* dx, TSunStdSet& standard) {
    DDX_Text(dx, kMinWallAngle, standard.MinWallAngle);
    DDX_Text(dx, kOtherMin, standard.OtherMinMinutes);
    DDX_Radio(dx, kAccumAll, standard.AccumRule);
    DDX_Text(dx, kLongestMin, standard.LongestMinMinutes);
    DDX_Check(dx, kAccumAtLeast, standard.AccumAtLeast);
    DDX_Text(dx, kAccumAtLeastMinutes, standard.AccumAtLeastMinutes);
}

void CSunStdDlg::LoadRules(const TSunStdSet& standard) {
    // StatMethod is not a DDX field, so its radio pair is set here by CheckRadioButton. StatMethod
    // 0 (total) enables the accumulation controls and disables the at-least pair; 1 (longest) does
    // the reverse. EffectiveRule 0 disables the wall angle edit.
    m_RuleCombo.SetCurSel(standard.EffectiveRule);
    CSunStdDlgBase::LoadRules(standard);
    EnableItem(kMinWallAngle, standard.EffectiveRule != 0);
    const bool total = standard.StatMethod == 0;
    for (int id : {kAccumAll, kAccumTwo, kAccumThree, kLongestMin, kOtherMin}) EnableItem(id, total);
    EnableItem(kAccumAtLeast, !total);
    EnableItem(kAccumAtLeastMinutes, !total && standard.AccumAtLeast);
    CheckRadioButton(kTotalStat, kLongestStat, total ? kTotalStat : kLongestStat);
    if (m_RuleCombo.GetCount() > 0) m_RuleCombo.SetCurSel(standard.EffectiveRule);
}

void CSunStdDlg::OnTotalStat() {
    TSunStdSet* standard = GetCurSunStd();
    // Mirrors the total case of LoadRules, written straight into the standard. Returns early when
    // total is already chosen.
    if (standard->StatMethod == 0) return;
    standard->StatMethod = 0;
    for (int id : {kOtherMin, kLongestMin, kAccumAll, kAccumTwo, kAccumThree}) EnableItem(id, true);
    EnableItem(kAccumAtLeast, false);
    EnableItem(kAccumAtLeastMinutes, false);
}

void CSunStdDlg::OnLongestStat() {
    TSunStdSet* standard = GetCurSunStd();
    // Mirrors the longest case of LoadRules. The minutes edit follows the stored AccumAtLeast
    // flag.
    if (standard->StatMethod == 1) return;
    standard->StatMethod = 1;
    for (int id : {kOtherMin, kLongestMin, kAccumAll, kAccumTwo, kAccumThree}) EnableItem(id, false);
    EnableItem(kAccumAtLeast, true);
    EnableItem(kAccumAtLeastMinutes, standard->AccumAtLeast != 0);
}

void CSunStdDlg::OnAccumAtLeast() {
    TSunStdSet* standard = GetCurSunStd();
    // Flips the stored flag on each click, in step with the check box's own toggle, and enables
    // the minutes edit only when the flag is on.
    standard->AccumAtLeast = standard->AccumAtLeast ? 0 : 1;
    EnableItem(kAccumAtLeastMinutes, standard->AccumAtLeast != 0);
}

void CSunStdDlg::OnRuleSelChange() {
    const int index = m_RuleCombo.GetCurSel();
    if (index < 0) return;
    // The selection index is stored as EffectiveRule, using the same wall angle rule as LoadRules.
    GetCurSunStd()->EffectiveRule = index;
    EnableItem(kMinWallAngle, index != 0);
}

// ---- CSunStdDlg2

IMPLEMENT_DYNAMIC(CSunStdDlg2, CSunStdDlgBase)

CSunStdDlg2::CSunStdDlg2(CWnd* parent) : CSunStdDlgBase(kTemplate, parent) {}

BOOL CSunStdDlg2::OnInitDialog() {
    // No rule combo to fill, so initialisation goes straight from InitManager to FinishInit.
    InitManager();
    FinishInit();
    return TRUE;
}

// ---- Templates

namespace insolar::shell {

using templates::Builder;
namespace {

using Dlg = CSunStdDlgBase;

// Shared by both manager templates. The button ids are the ones the base message map handles.
void add_list_buttons(Builder& b) {
    b.label(L"当前标准:").drop_list(TSunDataSet::kStdCombo);
    b.button(Dlg::kNew, L"新建").button(Dlg::kRename, L"改名").button(Dlg::kDelete, L"删除");
}

void add_widths(Builder& b) {
    b.check(Dlg::kLimitWidth, L"限定宽度");
    b.label(L"最大宽度(mm):").edit(Dlg::kMaxWidth);
    b.label(L"最小宽度(mm):").edit(Dlg::kMinWidth);
}

// Both manager templates get the date picker, term combo, time edits and spin, so the base
// DDX_Control calls find them in either dialog. OK and Cancel close the group.
void add_time_group(Builder& b) {
    b.group(L"时间设置");
    b.add(Dlg::kStdDatePicker, ui::ControlKind::DateTime);
    b.label(L"节气:").drop_list(TSunDataSet::kSTermCombo);
    b.radio(Dlg::kTrueSolarTime, L"真太阳时", /*first=*/true).radio(Dlg::kBeijingTime, L"北京时间");
    b.label(L"开始:", 1091).edit(TSunDataSet::kStartEdit);
    b.label(L"结束:", 1095).edit(TSunDataSet::kEndEdit);
    b.label(L"计算精度:", 1190).edit(TSunDataSet::kIntervalEdit);
    // UDS_AUTOBUDDY pairs the spin with the control added just before it, the interval edit.
    b.add(TSunDataSet::kIntervalSpin, ui::ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS);
    b.label(L"分钟", 1120);
    b.button(IDOK, L"确定").button(IDCANCEL, L"取消");
}

}  // namespace

// Registers three templates. Only the first has the rule and accumulation controls that CSunStdDlg
// exchanges. Each radio marked first starts a group, which fixes the 0, 1 and 2 values DDX_Radio
// stores.
void add_std_manager_templates(ui::ResourceModule& module) {
    {
        Builder b(CSunStdDlg::kTemplate, L"日照分析标准");
        add_list_buttons(b);
        b.group(L"有效日照设置");
        b.label(L"有效日照:").drop_list(Dlg::kRuleCombo);
        b.label(L"光线与墙面的最小方位夹角").edit(Dlg::kMinWallAngle).label(L"度");
        b.radio(Dlg::kTotalStat, L"总有效日照分析(累计)", /*first=*/true).radio(Dlg::kLongestStat, L"最长有效连照分析(连续)");
        b.group(L"累计方法", Dlg::kAccumGroup);
        b.radio(Dlg::kAccumAll, L"累计所有时间段", /*first=*/true)
            .radio(Dlg::kAccumTwo, L"累计最长两个时间段")
            .radio(Dlg::kAccumThree, L"累计最长三个时间段");
        b.label(L"最长时间段不小于").edit(Dlg::kLongestMin);
        b.label(L"分钟，并且其它时间段不小于").edit(Dlg::kOtherMin).label(L"分钟时进行累计");
        b.check(Dlg::kAccumAtLeast, L"累计不少于").edit(Dlg::kAccumAtLeastMinutes);
        b.label(L"分钟的所有最长有效连续日照时间段");
        b.group(L"日照窗分析设置");
        b.radio(Dlg::kSillMidpoint, L"窗台中点分析", /*first=*/true).radio(Dlg::kFullWindow, L"满窗日照分析");
        add_widths(b);
        add_time_group(b);
        module.add_dialog(b.get());
    }
    {
        // Lacks every rule control, matching CSunStdDlg2's use of the empty ExchangeRules.
        Builder b(CSunStdDlg2::kTemplate, L"幕墙光污染分析标准");
        add_list_buttons(b);
        b.group(L"窗分析设置");
        b.radio(Dlg::kSillMidpoint, L"中点分析", /*first=*/true).radio(Dlg::kFullWindow, L"满窗分析");
        add_widths(b);
        add_time_group(b);
        module.add_dialog(b.get());
    }
    {
        Builder b(CNewStdDlg::kTemplate, L"新建标准");
        b.label(L"名称：").edit(CNewStdDlg::kNameEdit);
        b.button(IDOK, L"确定").button(IDCANCEL, L"取消");
        module.add_dialog(b.get());
    }
}

}  // namespace insolar::shell
