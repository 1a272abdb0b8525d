#pragma once
// The settings dialogs of the glare tables: "多窗分析" of the multi-window analysis and
// "光污染窗报批表" of the building-window tables. Both add to the place, date and time block a sort
// order, an influence-time limit with its unit and an only-over-limit switch; the building dialog
// also sorts the building groups into existing and proposed construction and has a statistics
// switch. The values live while the plug-in is loaded (ResetGlareTableSettings at every load); each
// dialog keeps its own sort order, the rest is shared.
#include "insolar/shell/ui/drag_list.h"
#include "insolar/shell/ui/sun_setup.h"

#include "nexcore/wcstring.h"

/// Sort order of the multi-window dialog (0 by floor, 1 by window); while the building dialog
/// exists, that dialog's order (0 "层号-户号-窗位", 1 "窗位-层号-户号", 2 "户号-窗位-层号").
extern int g_nRefOrder;
/// The building dialog's order while it does not exist (the two swap for its lifetime).
extern int g_nRefReportOrder;
/// The influence-time limit in the unit of g_nRefLimitUnit (0 hours, 1 minutes).
extern double g_dRefTimeLimit;
extern int g_nRefLimitUnit;
/// "只输出影响时间超限的窗".
extern int g_bRefOnlyOverLimit;
/// "统计时间超限或恶化的窗户数".
extern int g_bRefCountWindows;

/// Gives the values above their initial ones: order 1, building order 2, limit 2 hours, neither
/// switch. The plug-in calls it at every load, since the host keeps the library mapped.
void ResetGlareTableSettings();

/// "多窗分析" (template 1452).
class CRefTableDlg : public CDlgSunSetup {
public:
    static constexpr UINT kTemplate = 1452;
    CRefTableDlg(CWnd* parent = nullptr, UINT template_id = kTemplate);
    ~CRefTableDlg() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    /// The base values, then the order and the limit in hours.
    void GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation, int& start,
                      int& end, int& step, int& orientation, int& order, double& limit_hours) const;

protected:
    afx_msg void OnOrderClicked();
    DECLARE_MESSAGE_MAP()
};

/// "光污染窗报批表" (template 1453): the caller's existing and proposed groups in two drag lists,
/// written back on OK only.
class CRefReportTableDlg : public CRefTableDlg {
public:
    static constexpr UINT kReportTemplate = 1453;
    CRefReportTableDlg(TWCStringList* existing, TWCStringList* proposed, CWnd* parent = nullptr);
    ~CRefReportTableDlg() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CMyListBox ExistingList;
    CMyListBox ProposedList;
    TWCStringList* Existing;
    TWCStringList* Proposed;

protected:
    afx_msg void OnReset();
    DECLARE_MESSAGE_MAP()
};
