#pragma once
// The sunlight standards manager: create, rename and delete the named standards of the settings,
// choose the current one and edit its values. The controls work on the live standards; Cancel puts
// back the standards and settings as they were when the manager opened. "日照分析标准" edits every
// value, "幕墙光污染分析标准" the window and time values of the curtain-wall analysis. Also the small
// name dialog "新建标准" / "重命名标准".
#include <optional>

#include "insolar/shell/ui/std_snapshot.h"
#include "insolar/shell/ui/sun_data_set.h"
#include "insolar/shell/ui/tooltip_dialog.h"

/// Asks for the name of a new standard or a new name of the current one. Saving refuses a name
/// that a standard already has (exact, case-sensitive) with a message and keeps the dialog open.
class CNewStdDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 1052;
    static constexpr int kNameEdit = 1247;

    explicit CNewStdDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    /// With the rename flag the title becomes "重命名标准".
    BOOL OnInitDialog() override;

    CString m_strName = L"新建标准";
    bool m_bRename = false;
};

/// What both managers share: the standard list buttons, the window-method and width controls and
/// the date and time controls of the current standard.
class CSunStdDlgBase : public CToolTipDialog, public TSunDataSet {
    DECLARE_DYNAMIC(CSunStdDlgBase)
public:
    static constexpr int kNew = 3, kRename = 6, kDelete = 4, kRuleCombo = 1247, kMinWallAngle = 1221,
                         kTotalStat = 1236, kLongestStat = 1237, kAccumAll = 1240, kAccumTwo = 1238,
                         kAccumThree = 1239, kAccumGroup = 1300, kLongestMin = 1223, kOtherMin = 1222,
                         kAccumAtLeast = 1372, kAccumAtLeastMinutes = 1047, kSillMidpoint = 1233,
                         kFullWindow = 1232, kLimitWidth = 1215, kMaxWidth = 1219, kMinWidth = 1220,
                         kStdDatePicker = 1242, kTrueSolarTime = 1262, kBeijingTime = 1263;

    CSunStdDlgBase(UINT template_id, CWnd* parent);
    ~CSunStdDlgBase() override;

    void DoDataExchange(CDataExchange* dx) override;
    /// Ends with IDCANCEL and puts the standards and settings back as they were at opening.
    void OnCancel() override;

protected:
    /// Opening: the tooltip base, sunSet.dat written with the present settings, the snapshot that
    /// Cancel returns to, and the block loaded from the current standard.
    void InitManager();
    /// Data exchange to the controls, then the tips of the controls the template holds.
    void FinishInit();
    /// The value bindings a variant adds after the width fields; the base has none.
    virtual void ExchangeRules(CDataExchange* dx, TSunStdSet& standard);
    /// Loading the variant's own controls and enabling them; the base enables the width controls.
    virtual void LoadRules(const TSunStdSet& standard);
    void EnableItem(int id, bool enable);

    afx_msg void OnLimitWidth();
    afx_msg void OnFullWindow();
    afx_msg void OnSillMidpoint();
    afx_msg void OnNewStd();
    afx_msg void OnRenameStd();
    afx_msg void OnDeleteStd();
    afx_msg void OnSTermSelChange();
    afx_msg void OnStdSelChange();
    afx_msg void OnDateChange(NMHDR* hdr, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    std::optional<insolar::shell::StdListSnapshot> snapshot_;
};

/// "日照分析标准" (template 1148): every value of the current standard.
class CSunStdDlg : public CSunStdDlgBase {
    DECLARE_DYNAMIC(CSunStdDlg)
public:
    static constexpr UINT kTemplate = 1148;
    explicit CSunStdDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void ExchangeRules(CDataExchange* dx, TSunStdSet& standard) override;
    void LoadRules(const TSunStdSet& standard) override;

    afx_msg void OnTotalStat();
    afx_msg void OnLongestStat();
    afx_msg void OnAccumAtLeast();
    afx_msg void OnRuleSelChange();
    DECLARE_MESSAGE_MAP()

    CComboBox m_RuleCombo;
};

/// "幕墙光污染分析标准" (template 1159): window method, widths, date, time basis, times, interval.
class CSunStdDlg2 : public CSunStdDlgBase {
    DECLARE_DYNAMIC(CSunStdDlg2)
public:
    static constexpr UINT kTemplate = 1159;
    explicit CSunStdDlg2(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
};
