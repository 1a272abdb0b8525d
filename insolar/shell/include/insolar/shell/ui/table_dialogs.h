#pragma once
// The parameter dialogs of the window and point sunlight tables: sort or numbering order, the
// minimum sunlight time, output switches and, when buildings are grouped, the building groups in
// drag lists that the user orders, empties or moves between existing and proposed buildings. On
// OK the group dialogs write the result back into the lists the command passed in.
#include "insolar/shell/ui/drag_list.h"
#include "insolar/shell/ui/sun_setup.h"
#include "nexcore/wcstring.h"

/// "窗日照表" without building groups, and the base of the window table dialogs.
class CWinTableDlg : public CDlgSunSetup {
public:
    static constexpr UINT kTemplate = 1044;
    static int SortOrder;      // 1
    static double MinTime;     // 1.0
    static int MinTimeUnit;    // 0 hours, 1 minutes
    static int FailOnly;       // 0
    static int SkipUpper;      // 1

    explicit CWinTableDlg(CWnd* parent = nullptr, UINT template_id = kTemplate);
    void DoDataExchange(CDataExchange* dx) override;
    /// The base values, then the sort order and the minimum sunlight time in hours.
    void GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation, int& start,
                      int& end, int& step, int& orientation, int& sort_order, double& min_hours);

protected:
    afx_msg void OnOrderClick();
    DECLARE_MESSAGE_MAP()
};

/// "窗日照表(高级分组分析)": the groups of the drawing in the order the user gives them.
class CSunAdvanceDlg : public CWinTableDlg {
public:
    static constexpr UINT kAdvanceTemplate = 1047;
    /// `groups` holds the subject group first; it is emptied here and refilled on OK with the
    /// subject group and the chosen groups in order (or left empty when grouping is cancelled).
    CSunAdvanceDlg(const wchar_t* title, TWCStringList* groups, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    /// The window table values, then whether grouping was cancelled.
    void GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation, int& start,
                      int& end, int& step, int& orientation, int& sort_order, double& min_hours, bool& no_grouping);

    /// Collects the group names of the drawing's building models and sunlight windows and points:
    /// each name once (names differing only in letter case count as one), the subject group left
    /// out, in label order.
    void CollectGroups();
    void FillGroupList();

    CMyListBox GroupList;
    CString Title;
    TWCStringList* Groups;
    CString SubjectGroup;
    int NoGrouping = 0;

protected:
    afx_msg void OnReset() { FillGroupList(); }
    afx_msg void OnNoGrouping();
    DECLARE_MESSAGE_MAP()
};

/// The two group lists of a table dialog (existing and proposed buildings) and the command's lists
/// they show.
struct TGroupLists {
    /// Shows the command's lists as they were passed in (an absent list shows empty).
    static void Reset(CMyListBox& existing_box, CMyListBox& proposed_box, const TWCStringList* existing,
                      const TWCStringList* proposed);
    /// Makes the boxes partners: a group moves between them and is never deleted.
    static void Pair(CMyListBox& existing_box, CMyListBox& proposed_box);
    /// Refills the command's lists from the boxes, top to bottom, without their empty last lines.
    static void Store(CMyListBox& existing_box, CMyListBox& proposed_box, TWCStringList* existing,
                      TWCStringList* proposed);
    /// Appends the box's items from top to bottom, without the empty last line.
    static void Read(CMyListBox& box, TWCStringList& names);
};

/// "窗报批表": existing and proposed groups, and a sort order of its own.
class CSunTableDlg : public CWinTableDlg {
public:
    static int SavedSort;       // 2 "户号-窗位-层号"
    static int CountFailing;    // 0
    CSunTableDlg(int flag, TWCStringList* existing, TWCStringList* proposed, CWnd* parent = nullptr);
    ~CSunTableDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    CMyListBox ExistingList;
    CMyListBox ProposedList;
    TWCStringList* Existing;
    TWCStringList* Proposed;

protected:
    afx_msg void OnResetGroups();
    DECLARE_MESSAGE_MAP()
};

/// "日照报告".
class CSunReportDlg : public CWinTableDlg {
public:
    static constexpr UINT kReportTemplate = 1146;
    static int UseExisting;    // 1
    static int CountFailing;   // 0
    explicit CSunReportDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;

protected:
    DECLARE_MESSAGE_MAP()
};

/// "沿线分析": sunlight points along lines, with existing and proposed groups.
class CSunPtTableDlg : public CDlgSunSetup {
public:
    static int Numbering;       // 3 "编号-层号"
    static double MinTime;      // 1.0
    static int MinTimeUnit;     // 0 hours
    static int SkipUpper;       // 0
    static int AutoFloor;       // 0
    static double FloorHeight;  // mm, 3000

    CSunPtTableDlg(int flag, TWCStringList* existing, TWCStringList* proposed, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    /// The base values, then the numbering and the minimum sunlight time in hours.
    void GetSunParams(double& longitude, double& latitude, double& declination, double& time_equation, int& start,
                      int& end, int& step, int& orientation, int& numbering, double& min_hours);
    /// The floor height in drawing units with "自动分层", else 0.
    void GetFloorHeight(double& height);

    CMyListBox ExistingList;
    CMyListBox ProposedList;
    TWCStringList* Existing;
    TWCStringList* Proposed;

protected:
    afx_msg void OnOrderClick();
    afx_msg void OnResetGroups();
    DECLARE_MESSAGE_MAP()
};
