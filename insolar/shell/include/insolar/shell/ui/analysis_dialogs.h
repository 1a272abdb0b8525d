#pragma once
// The parameter dialogs of the analysis commands: the place, date and time block of CDlgSunSetup
// plus each command's own fields. Lengths are kept in millimetres and shown in drawing units
// (x 0.001 in a drawing in metres). Every field lives in a static setting of its class, so a
// command finds its last values when it runs again before the plug-in is unloaded; the save
// exchange writes them, also when the dialog is then cancelled. Some families keep an interval of
// their own: it is swapped with TSunSettings::Interval for the dialog's lifetime, so the main
// settings' interval is the same after the dialog and each family finds its own last interval.
#include "insolar/shell/ui/masked_edit.h"
#include "insolar/shell/ui/sun_setup.h"

namespace insolar::shell {
/// 0.001 for a drawing in metres, else 1: millimetres times this are drawing units.
double unit_factor();
}  // namespace insolar::shell

/// Keeps an interval of its own; a change of standard leaves the interval as it is.
class CDlgSunSetup2 : public CDlgSunSetup {
public:
    /// The family's interval while none of its dialogs exists (minutes).
    static int SavedInterval;
    CDlgSunSetup2(CWnd* parent, UINT template_id);
    ~CDlgSunSetup2() override;
    void OnStdSelChange() override;
};

/// The outline family's interval.
class CDlgSunSetup3 : public CDlgSunSetup2 {
public:
    static int SavedInterval;
    CDlgSunSetup3(CWnd* parent, UINT template_id);
    ~CDlgSunSetup3() override;
};

/// Shadow outlines ("阴影轮廓"): several moments from start to end, or one moment.
class COutlineDlg : public CDlgSunSetup3 {
public:
    static constexpr UINT kTemplate = 1040;
    static int MultiMoments;   // 1: "计算多个时刻"
    static int MomentHour;     // 11
    static int MomentMinute;   // 0

    explicit COutlineDlg(CWnd* parent = nullptr, UINT template_id = kTemplate);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    /// The base values (start and end both the single moment when several moments are off; the
    /// step always the plain interval), then the height in drawing units.
    void GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation, int& start,
                      int& end, int& step, int& orientation, double& height);
    /// Opens the height field at `height` (drawing units) instead of the shared analysis height,
    /// which changes only when the dialog is confirmed.
    void SetHeight(double height) { height_ = height; }

    CSTimeEdit MomentEdit;

protected:
    /// Shows the start edit or the single-moment edit and enables the interval and end time.
    void ApplyMomentRule();
    afx_msg void OnMultiMoments();
    DECLARE_MESSAGE_MAP()

protected:
    double height_ = 0;   // drawing units
};

/// The fixed-point ray dialog: the outline dialog with a single moment for its lifetime.
class CPosLightDlg : public COutlineDlg {
public:
    explicit CPosLightDlg(CWnd* parent = nullptr, UINT template_id = kTemplate);
    ~CPosLightDlg() override;

private:
    int saved_multi_moments_;
};

/// Sun-pole diagrams ("日影棒图").
class CPoleSetDlg : public COutlineDlg {
public:
    static constexpr UINT kPoleTemplate = 1053;
    static int SavedInterval;   // 20
    static int MultiHeights;    // 1
    static int PoleKind;        // 0 "绘制反日影棒图", 1 "绘制正日影棒图"
    static double HeightFrom;   // mm
    static double HeightTo;     // mm
    static double HeightStep;   // mm

    explicit CPoleSetDlg(CWnd* parent = nullptr);
    ~CPoleSetDlg() override;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    void ApplyHeightRule();
    afx_msg void OnMultiHeights();
    DECLARE_MESSAGE_MAP()
};

/// Client ranges ("遮挡分析", "遮挡范围"): the analysis height, shown as stored.
class CClientScopeDlg : public CDlgSunSetup2 {
public:
    CClientScopeDlg(CWnd* parent, UINT template_id);
    void DoDataExchange(CDataExchange* dx) override;
    /// The base values, then the height in drawing units; the height becomes the shared one.
    void GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation, int& start,
                      int& end, int& step, int& orientation, double& height);

    double Height = 0;
};

/// The single-point dialog; it edits the main interval, not the client family's.
class CSinglePointDlg : public CClientScopeDlg {
public:
    static constexpr UINT kTemplate = 1080;
    explicit CSinglePointDlg(CWnd* parent = nullptr);
    ~CSinglePointDlg() override;
};

/// The regional client range ("南京客体范围设置").
class CNJClientScopeDlg : public CClientScopeDlg {
public:
    static constexpr UINT kTemplate = 1136;
    static double NorthRatio;   // 1.3
    explicit CNJClientScopeDlg(CWnd* parent = nullptr, UINT template_id = kTemplate);
    void DoDataExchange(CDataExchange* dx) override;
};

/// Multi-point analysis ("多点分析").
class CMultiPointDlg : public CDlgSunSetup {
public:
    static constexpr UINT kTemplate = 1039;
    static double GridSize;   // mm, 1000
    static int Detail;        // "输出详细结果", copied from TSunConfig::MPointDetail

    explicit CMultiPointDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    /// The base values, then grid size and height (drawing units), the statistics method of the
    /// current standard and the detail flag, which goes back into TSunConfig::MPointDetail.
    void GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation, int& start,
                      int& end, int& step, int& orientation, double& grid_size, double& height, int& stat_method,
                      int& detail);

private:
    double height_ = 0;
};

/// The regional subject range ("南京主体范围设置").
class CNJShadowScopeDlg : public CDlgSunSetup {
public:
    static constexpr UINT kTemplate = 1137;
    static double SouthRatio;    // 1.3
    static double MaxHighRise;   // 100, shown x the unit factor
    explicit CNJShadowScopeDlg(CWnd* parent = nullptr, UINT template_id = kTemplate);
    void DoDataExchange(CDataExchange* dx) override;
};

/// Equal-sunlight curves ("等照时线").
class CTimeLineDlg : public CDlgSunSetup {
public:
    static constexpr UINT kTemplate = 1041;
    static CString Series;    // "1,"
    static int Unit;          // 0 hours, 1 minutes
    static int Facade;        // 0 plan, 1 facade
    static int Method;        // 0 "微区法", 1 "拟合法"
    static double GridSize;   // mm, 1000
    static int Smooth;        // 1
    static int DigitGrid;     // 0
    static int LabelStep;     // 1 (1 to 10)

    explicit CTimeLineDlg(CWnd* parent = nullptr, UINT template_id = kTemplate);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    /// The base values, then the series text, the height (drawing units), the statistics method,
    /// the grid size (drawing units) and the label step.
    void GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation, int& start,
                      int& end, int& step, int& orientation, CString& series, double& height, int& stat_method,
                      double& grid_size, int& label_step);

protected:
    afx_msg void OnSaveClick();
    DECLARE_MESSAGE_MAP()

protected:
    double height_ = 0;   // drawing units
};

/// Sunlight control lines ("日照控制线"): the fitting method on the plan for its lifetime.
class CNJTimeLineDlg : public CTimeLineDlg {
public:
    static constexpr UINT kNJTemplate = 1138;
    static int TotalOn;          // 1
    static double TotalValue;    // 2.0
    static int TotalUnit;        // 0 hours
    static int ContOn;           // 1
    static double ContValue;     // 1.0
    static int ContUnit;         // 0 hours

    explicit CNJTimeLineDlg(CWnd* parent = nullptr, UINT template_id = kNJTemplate);
    ~CNJTimeLineDlg() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    int saved_method_, saved_facade_;
};

/// Deterioration curves ("日照等恶化线"): a series of their own.
class CDecreaseAnaDlg : public CTimeLineDlg {
public:
    static constexpr UINT kDecreaseTemplate = 1139;
    static CString Series;   // "0.5,1"

    explicit CDecreaseAnaDlg(CWnd* parent = nullptr);
    ~CDecreaseAnaDlg() override;

private:
    int saved_method_, saved_facade_;
};

/// Sunlight on sloped ground ("坡地日照").
class CSurfaceDlg : public CDlgSunSetup {
public:
    static constexpr UINT kTemplate = 1486;
    static CString Series;    // "1,"
    static int Unit;          // 0 hours
    static double GridSize;   // mm, 1000
    static double Height;     // mm, 0
    static int ShowGrid;      // 0
    static int ShowDigits;    // 0
    static int ManualGrid;    // 0
    static int OnBuilding;    // 0

    explicit CSurfaceDlg(CWnd* parent = nullptr, UINT template_id = kTemplate);
    void DoDataExchange(CDataExchange* dx) override;
    /// The base values, then series, statistics method, grid size (drawing units), show digits,
    /// show grid, manual grid position and building surface.
    void GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation, int& start,
                      int& end, int& step, int& orientation, CString& series, int& stat_method, double& grid_size,
                      int& show_digits, int& show_grid, int& manual_grid, int& on_building);

protected:
    afx_msg void OnSaveClick();
    DECLARE_MESSAGE_MAP()
};

/// Dynamic sunlight ("动态日照") and, through COutlineSunDlg, sunlight on outlines.
class CValidSunDlg : public CDlgSunSetup {
public:
    static constexpr UINT kTemplate = 1042;
    static int MoveMode;        // 0 "移动客体", 1 "移动主体"
    static int SampleMode;      // 0 "窗位置日照", 1 "采样点日照"
    static int ShowDigits;      // 1
    static int ShowShort;       // 0
    static double SampleDist;   // mm, 1000
    static double Angle;        // degrees, 30 (no control)

    explicit CValidSunDlg(CWnd* parent = nullptr, UINT template_id = kTemplate);
    void DoDataExchange(CDataExchange* dx) override;
    /// The base values, then the height (drawing units), the statistics method, the orientation
    /// flag again and the angle in radians.
    void GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation, int& start,
                      int& end, int& step, int& orientation, double& height, int& stat_method, int& orientation2,
                      double& angle);

protected:
    afx_msg void OnSaveClick();
    DECLARE_MESSAGE_MAP()

protected:
    double height_ = 0;   // drawing units
};

/// Sunlight on outlines ("线上日照"): sample points for its lifetime.
class COutlineSunDlg : public CValidSunDlg {
public:
    static constexpr UINT kOutlineTemplate = 1133;
    static int Deteriorate;     // 0
    static double AlarmHours;   // 2.0

    explicit COutlineSunDlg(CWnd* parent = nullptr);
    ~COutlineSunDlg() override;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    afx_msg void OnDeteriorate();
    DECLARE_MESSAGE_MAP()

private:
    int saved_sample_mode_;
};
