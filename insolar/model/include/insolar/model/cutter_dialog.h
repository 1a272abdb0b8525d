#pragma once
// The sun cutter panel "光线切割器": the place, date and time block with the cutter's heights and
// contour options, beside the command line while TSunCutter places cutters (with a toolbar of the
// three ways of giving the analysis line), or modal when a cutter is edited. While it exists the
// block shows and edits the cutter family's own start and end time.
#include "insolar/shell/ui/sun_setup.h"
#include "platform/mfc/ui/controls.h"

#include "platform/host/dbid.h"

/// The panel's values, kept while the plug-in is loaded. Lengths in millimetres.
struct TCutterSettings {
    int mode = 0;      // 0 two points, 1 sunlight window, 2 wall edge
    int restart = 0;   // set by a mode button before it cancels the waiting prompt
    double calc_height = 900, lowest = 20000, top = 100000, interval = 5000;
    int start_hour = 11, start_minute = 0, end_hour = 13, end_minute = 0;
    static TCutterSettings& Get();
};

class CCutterDlg : public CDlgSunSetup {
public:
    static constexpr UINT kTemplate = 1489, kToolbarId = 1492;
    /// The mode buttons in mode order: 两点自由绘制, 选择日照窗自动生成, 选墙边自动生成.
    static constexpr UINT kModeButtons[3] = {32794, 32796, 32797};
    static constexpr int kCalcHeightEdit = 1180, kLowestEdit = 1356, kTopEdit = 1357, kIntervalEdit = 1358,
                         kMergeCheck = 1359, kShowAllCheck = 1360;

    /// Swaps the cutter family's times with the panel's (back in the destructor).
    explicit CCutterDlg(CWnd* parent = nullptr, UINT template_id = kTemplate);
    ~CCutterDlg() override;

    /// Creates the panel modeless with the plug-in's resources and shows it.
    BOOL OpenModeless();

    /// The values for a cutter: the term shown, month and day of the analysis date, the current
    /// city, the place's sun data, whole start and end minutes and the four lengths in drawing units.
    void GetCutterParams(CString& term, int& month, int& day, CString& city, double& longitude, double& latitude,
                         double& declination, double& time_equation, int& start, int& end, double& calc_height,
                         double& lowest, double& top, double& interval);
    /// Shows a cutter's values (lengths in drawing units, minutes of the day).
    void SetCutterParams(const wchar_t* term, int month, int day, const wchar_t* city, int start, int end,
                         double calc_height, double lowest, double top, double interval);

    int m_bMerge = 0;
    int m_bShowAll = 0;
    CString m_sTerm;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnMode(UINT id);
    afx_msg void OnClose();
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* hdr, LRESULT* result);
    afx_msg void OnDateDropDown(NMHDR* hdr, LRESULT* result);
    afx_msg void OnDateCloseUp(NMHDR* hdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void SwapTimes();
    bool modeless_ = false;
    CToolBarCtrl m_toolbar;
};

/// Places sun cutters on lines given by two points, a sunlight window or a building's wall edge,
/// with the panel's values, until the user ends it.
void TSunCutter();
/// The cutter's edit handler: the panel runs modal on the cutter and writes what changed. 5100;
/// -5001 for an object that is no cutter, cannot be opened for write, or whose new time range is
/// not valid (then "\n时间无效!" is printed and nothing changes).
int EditSunCutter(AcDbObjectId id);
