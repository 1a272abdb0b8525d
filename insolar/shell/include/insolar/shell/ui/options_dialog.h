#pragma once
// The advanced options dialog "高级选项": the analysis switches and ranges that config.ini supplies,
// edited in metres and written back in millimetres on OK. No command opens it.
#include "insolar/shell/ui/tooltip_dialog.h"

class CSHSetDlg : public CToolTipDialog {
    DECLARE_DYNAMIC(CSHSetDlg)
public:
    /// Full template and the reduced one that hides the lock, alarm, advanced occlusion and
    /// occlusion-range switches.
    static constexpr UINT kTemplate = 1096, kReducedTemplate = 1134;
    static constexpr int kLockPrecision = 1261, kIgnoreBalconies = 1262, kAlarm = 1263, kAlarmMinutes = 1229,
                         kAdvancedOcclusion = 1264, kLimitScope = 1265, kLimitObjScope = 1267, kObjScopeRatio = 1259,
                         kObjScopeRadius = 1257, kMainScopeRadius = 1260, kBuildLimitHeight = 1258,
                         kBuildLimitLabel = 1266;

    /// Fills the members from TSunConfig and MainScopeRadius (lengths in metres).
    explicit CSHSetDlg(UINT template_id = kTemplate, CWnd* parent = nullptr);
    ~CSHSetDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    /// Writes the members back (metres to millimetres) and rebuilds TSunConfig::Flags; only when
    /// the exchange succeeded, so a dialog left open by a bad number changes nothing.
    void OnOK() override;

    BOOL m_bLockPrecision = FALSE;
    BOOL m_bIgnoreBalconies = FALSE;
    BOOL m_bAlarm = FALSE;
    int m_nAlarmMinutes = 0;
    BOOL m_bAdvancedOcclusion = FALSE;
    BOOL m_bLimitScope = FALSE;
    BOOL m_bLimitObjScope = FALSE;
    double m_dObjScopeRatio = 0;
    double m_dObjScopeRadius = 0;
    double m_dMainScopeRadius = 0;
    double m_dBuildLimitHeight = 0;

protected:
    afx_msg void OnSwitchClicked();
    DECLARE_MESSAGE_MAP()
};

/// Runs "高级选项" on the full template with the plug-in's resources current.
void RunAdvancedOptions();
/// The same on the reduced template.
void RunReducedAdvancedOptions();
