// The advanced options dialog and its two templates.
#include "insolar/shell/ui/options_dialog.h"

#include "insolar/shell/sun_config.h"
#include "nexcore/resource_scope.h"
#include "nexcore/text_utils.h"
#include "insolar/shell/ui/ui_resources.h"
#include "templates_internal.h"

IMPLEMENT_DYNAMIC(CSHSetDlg, CToolTipDialog)

BEGIN_MESSAGE_MAP(CSHSetDlg, CToolTipDialog)
    ON_BN_CLICKED(CSHSetDlg::kAlarm, &CSHSetDlg::OnSwitchClicked)
    ON_BN_CLICKED(CSHSetDlg::kLimitScope, &CSHSetDlg::OnSwitchClicked)
    ON_BN_CLICKED(CSHSetDlg::kLimitObjScope, &CSHSetDlg::OnSwitchClicked)
END_MESSAGE_MAP()

namespace {
// The dialog shows metres; the settings keep millimetres.
constexpr double kMillimetresPerMetre = 1000.0;
}  // namespace

// Loads the dialog members from TSunConfig, converting lengths from millimetres to metres: an
// ObjScopeRadius of 50000 shows as 50.
CSHSetDlg::CSHSetDlg(UINT template_id, CWnd* parent) : CToolTipDialog(template_id, parent) {
    const TWFlag flags(static_cast<std::uint32_t>(TSunConfig::Flags));
    // The setting stores "unlocked" and the box shows "locked", so the value is inverted here and
    // again when saving.
    m_bLockPrecision = flags.IsNot(TSunConfig::kPrecisionUnlocked);
    m_bIgnoreBalconies = flags.Is(TSunConfig::kIgnoreOwnBalconies);
    m_bAlarm = flags.Is(TSunConfig::kManagementAlarm);
    m_nAlarmMinutes = TSunConfig::AlarmMinutes;
    m_bAdvancedOcclusion = flags.Is(TSunConfig::kAdvancedOcclusion);
    m_bLimitScope = flags.Is(TSunConfig::kLimitObjectRange);
    m_bLimitObjScope = flags.Is(TSunConfig::kLimitObjectRangeOcclusion);
    m_dObjScopeRatio = TSunConfig::ObjScopeRatio;
    m_dObjScopeRadius = TSunConfig::ObjScopeRadius / kMillimetresPerMetre;
    m_dMainScopeRadius = MainScopeRadius / kMillimetresPerMetre;
    m_dBuildLimitHeight = TSunConfig::BuildLimitHeight / kMillimetresPerMetre;
}

CSHSetDlg::~CSHSetDlg() = default;

// Along with moving values, each exchange sets which edits are enabled from the members just
// exchanged. This happens both when the dialog opens and when a switch is clicked.
void CSHSetDlg::DoDataExchange(CDataExchange* dx) {
    CAcUiDialog::DoDataExchange(dx);
    DDX_Text(dx, kObjScopeRadius, m_dObjScopeRadius);
    DDX_Text(dx, kMainScopeRadius, m_dMainScopeRadius);
    DDX_Text(dx, kBuildLimitHeight, m_dBuildLimitHeight);
    DDX_Text(dx, kObjScopeRatio, m_dObjScopeRatio);
    DDX_Text(dx, kAlarmMinutes, m_nAlarmMinutes);
    DDX_Check(dx, kLockPrecision, m_bLockPrecision);
    DDX_Check(dx, kIgnoreBalconies, m_bIgnoreBalconies);
    DDX_Check(dx, kAlarm, m_bAlarm);
    DDX_Check(dx, kAdvancedOcclusion, m_bAdvancedOcclusion);
    DDX_Check(dx, kLimitScope, m_bLimitScope);
    DDX_Check(dx, kLimitObjScope, m_bLimitObjScope);

    // Ids that aren't in the template are skipped, since GetDlgItem returns null for them.
    auto enable = [this](int id, bool on) {
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
    };
    enable(kAlarmMinutes, m_bAlarm);
    // Radius and ratio feed both limits, so either switch enables them.
    enable(kObjScopeRadius, m_bLimitScope || m_bLimitObjScope);
    enable(kObjScopeRatio, m_bLimitScope || m_bLimitObjScope);
    // The height limit is used only by the first limit switch.
    enable(kBuildLimitHeight, m_bLimitScope);
}

// UpdateData(TRUE) also reads every number edit; if one holds no number, the exchange stops there
// and the enable states are not refreshed.
void CSHSetDlg::OnSwitchClicked() { UpdateData(TRUE); }

BOOL CSHSetDlg::OnInitDialog() {
    // Tool tips are added after base initialisation, once the controls exist.
    CToolTipDialog::OnInitDialog();
    AddToolTipText(kLockPrecision, L"禁止精度设置，影响命令【日照设置】");
    AddToolTipText(kIgnoreBalconies, L"忽略阳台对自身建筑的日照窗的影响，影响命令【窗日照表】、【窗报批表】和【单窗分析】");
    AddToolTipText(kAlarm, L"启用日照管理控制标准，即对满足法定标准，但不满足规划管理日照标准的给予警示（绿色）。"
                           L"影响命令【窗日照表】和【窗报批表】。");
    AddToolTipText(kAdvancedOcclusion,
                   L"使用建筑平面投影范围和其他建筑的遮挡范围是否有重叠来判断其他建筑对该建筑是否遮挡；否则，"
                   L"使用其他建筑各个时刻的阴影，对该建筑最低轮廓是否构成遮挡来判断遮挡关系。影响命令【遮挡分析】。");
    AddToolTipText(kLimitScope, L"计算遮挡范围时,限定计算范围不能超过由建筑限高、客体范围半径和系数共同确定的最大客体范围，"
                                L"否则计算实际客体范围。影响命令【遮挡范围】");
    AddToolTipText(kLimitObjScope, L"遮挡分析时采用的客体范围不能超过由客体范围半径和系数确定的最大客体范围，"
                                   L"否则按实际客体范围来计算。影响命令【遮挡分析】");
    // This tip is attached to the label of the height edit, not to the edit.
    AddToolTipText(kBuildLimitLabel, L"建筑高度不大于建筑限高时，遮挡范围采用建筑的实际阴影范围计算，否则限定建筑高度;"
                                     L"当建筑限高为0时代表不考虑建筑限高,影响命令【遮挡范围】");
    return TRUE;
}

void CSHSetDlg::OnOK() {
    CAcUiDialog::OnOK();
    if (!ended()) return;  // a number failed its check: the dialog stays open, nothing is written
    // Metres go back to millimetres: 50 becomes 50000.
    TSunConfig::ObjScopeRadius = m_dObjScopeRadius * kMillimetresPerMetre;
    MainScopeRadius = m_dMainScopeRadius * kMillimetresPerMetre;
    TSunConfig::BuildLimitHeight = m_dBuildLimitHeight * kMillimetresPerMetre;
    TSunConfig::ObjScopeRatio = m_dObjScopeRatio;
    TSunConfig::AlarmMinutes = m_nAlarmMinutes;
    // Flags is rebuilt from zero, so any bit of TSunConfig::Flags other than these six is cleared
    // on OK.
    TWFlag flags(0);
    flags.Set(TSunConfig::kPrecisionUnlocked, !m_bLockPrecision);
    flags.Set(TSunConfig::kIgnoreOwnBalconies, m_bIgnoreBalconies);
    flags.Set(TSunConfig::kManagementAlarm, m_bAlarm);
    flags.Set(TSunConfig::kAdvancedOcclusion, m_bAdvancedOcclusion);
    flags.Set(TSunConfig::kLimitObjectRange, m_bLimitScope);
    flags.Set(TSunConfig::kLimitObjectRangeOcclusion, m_bLimitObjScope);
    // The flags are set through unsigned and stored as int, matching how the constructor reads
    // them.
    TSunConfig::Flags = static_cast<int>(static_cast<std::uint32_t>(flags));
}

namespace {
// resources is declared first, so it outlives the dialog and stays in effect for the whole modal
// run.
void run_options(UINT template_id) {
    TResourceScope resources;
    CSHSetDlg dialog(template_id, nullptr);
    // The qualified call runs CAdUiBaseDialog::DoModal directly, skipping any override of DoModal
    // in the classes between.
    dialog.CAdUiBaseDialog::DoModal();
}
}  // namespace

void RunAdvancedOptions() { run_options(CSHSetDlg::kTemplate); }
void RunReducedAdvancedOptions() { run_options(CSHSetDlg::kReducedTemplate); }

namespace insolar::shell {

using templates::Builder;

// Builds the full and the reduced options template from one sequence. In the reduced template
// hidden() is called after the marked controls, but every control is still added, so both
// templates carry each id that DoDataExchange binds.
void add_option_templates(ui::ResourceModule& module) {
    for (UINT id : {CSHSetDlg::kTemplate, CSHSetDlg::kReducedTemplate}) {
        const bool reduced = id == CSHSetDlg::kReducedTemplate;
        Builder b(id, L"高级选项");
        // The lambda reads reduced and b by reference, so it acts on the builder of the current
        // pass.
        auto hide_if_reduced = [&] {
            if (reduced) b.hidden();
        };
        b.check(CSHSetDlg::kLockPrecision, L"锁定计算精度");
        hide_if_reduced();
        b.check(CSHSetDlg::kIgnoreBalconies, L"忽略阳台对自身建筑的遮挡");
        b.check(CSHSetDlg::kAlarm, L"启用管理控制报警");
        hide_if_reduced();
        b.label(L"管理控制标准高于法定标准：");
        hide_if_reduced();
        // The alarm minutes edit is always created; in the reduced template hidden() is called
        // after it.
        b.edit(CSHSetDlg::kAlarmMinutes);
        hide_if_reduced();
        b.label(L"分钟");
        hide_if_reduced();
        b.check(CSHSetDlg::kAdvancedOcclusion, L"启用高级遮挡分析");
        hide_if_reduced();
        b.check(CSHSetDlg::kLimitScope, L"遮挡范围计算时限定最大范围");
        b.check(CSHSetDlg::kLimitObjScope, L"遮挡分析时限定最大客体范围");
        hide_if_reduced();
        // label returns the builder, so a label and its edit are chained in one statement.
        b.label(L"客体范围系数：").edit(CSHSetDlg::kObjScopeRatio);
        b.label(L"客体范围半径(m)：").edit(CSHSetDlg::kObjScopeRadius);
        b.label(L"主体范围半径(m)：").edit(CSHSetDlg::kMainScopeRadius);
        b.label(L"建筑限高(m)：", CSHSetDlg::kBuildLimitLabel).edit(CSHSetDlg::kBuildLimitHeight);
        b.button(IDOK, L"确定").button(IDCANCEL, L"取消");
        module.add_dialog(b.get());
    }
}

}  // namespace insolar::shell
