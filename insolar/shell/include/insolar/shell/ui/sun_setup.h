#pragma once
// The analysis settings dialog "日照设置": the place, date and time block on the group dialog base.
// Commands run it (or a dialog derived from it), and after OK read the numbers the sun-position
// code needs with GetSunParams. Every choice is written to the settings at once, so Cancel keeps
// what was chosen; OK adds the final save exchange.
#include "insolar/shell/ui/sun_data_set.h"
#include "nexkit/modeless_dialog.h"

class CDlgSunSetup : public WGroupDlg, public TSunDataSet {
    DECLARE_DYNAMIC(CDlgSunSetup)
public:
    /// "日照设置", and the same with the button "标准时间".
    static constexpr UINT kTemplate = 1000, kStdTimeTemplate = 1055;
    static constexpr int kStdLabel = 1315;

    /// Creates the place picker and looks the current city up in it, so that GetSunParams has the
    /// current place even when the dialog is never shown.
    CDlgSunSetup(CWnd* parent = nullptr, UINT template_id = kTemplate);
    ~CDlgSunSetup() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    /// The reaction to the standard combo; derived dialogs may change it.
    virtual void OnStdSelChange();

    /// The analysis numbers from the current place and the settings as the last exchange left
    /// them: longitude and latitude (degrees; 0 for a place without coordinates), declination
    /// (degrees) and time equation (hours) of the analysis date, start and end (minutes of the
    /// day), the step (the interval, doubled unless TSunConfig::kPrecisionIsInterval is set) and
    /// the orientation flag (1 when the current standard's effective-sunlight rule is 0).
    void GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation, int& start,
                      int& end, int& step, int& orientation) const;

    /// When set, the window text shown by OnInitDialog.
    const wchar_t* Caption = nullptr;
    /// Non-zero for the curtain-wall light-pollution analyses: the standards manager is
    /// "幕墙光污染分析标准" and the standard's label reads "分析标准:".
    int GlareVariant = 0;
    /// The analysis height (millimetres) shared by the parameter dialogs that have one: each opens
    /// with it and stores the height typed there when its parameters are read. 0 at load.
    static double AnaHeight;

protected:
    afx_msg void OnStdSelChangeForward();
    afx_msg void OnPlaceSelChange();
    afx_msg void OnPickPlace();
    afx_msg void OnSTermSelChange();
    afx_msg void OnDateTimeChange(NMHDR* hdr, LRESULT* result);
    afx_msg void OnStdTime();
    DECLARE_MESSAGE_MAP()
};
