#pragma once
// The envelope search settings dialog "方案优化": the place, date and time block of the analysis
// dialogs, the search settings, and a foldable group with a grid of window groups, each row
// giving a set of windows its own required minutes and time range. The windows of a row are
// picked in the drawing while the dialog lends the command line. The settings are stored on OK
// (the open state of the group on OK and Cancel); the window groups live as long as the dialog.
#include "insolar/optimisation/max_shape_settings.h"
#include "insolar/shell/ui/masked_edit.h"
#include "insolar/shell/ui/sun_setup.h"
#include "nexcore/selection.h"
#include "nexkit/grid.h"
#include "nexkit/modeless_dialog.h"

/// The windows of one group: a row of the window-group grid owns it as its extend data.
class WGroupWinData : public WRowData {
public:
    WGroupWinData() : m_Set(TPickEntSet::kAutoFree) {}
    TPickEntSet m_Set;
};

/// The in-cell editor of a time range "hh:mm～hh:mm". It deletes itself when its window goes.
class CGridTimeEdit : public CSEdit, public WCellCtrl {
public:
    static constexpr UINT kEditorId = 101;
    explicit CGridTimeEdit(WDGridCell* cell);

    /// Creates the edit over the cell rectangle `rect` (grid client coordinates), fills it with the
    /// cell's text, selects it all and takes the focus.
    BOOL Create(const CRect& rect);

    // The cell-editor slots.
    void Destroy() override;
    CWnd* GetWnd() override { return this; }
    BOOL Show(const CRect& rect) override { return Create(rect); }
    BOOL IsModified() override;
    void GetText(CString& text) override { GetWindowText(text); }
    BOOL IsSelStartAtBegin() override { return FALSE; }
    BOOL IsSelEndAtEnd() override { return FALSE; }
    BOOL CanLeaveUp() override { return TRUE; }
    BOOL CanLeaveDown() override { return TRUE; }
    void SetModified(BOOL modified) override;
    void SetText(LPCTSTR text) override { SetWindowText(text); }

protected:
    void PostNcDestroy() override { delete this; }
    afx_msg void OnKillFocus(CWnd* new_wnd);
    afx_msg void OnSetFocus(CWnd* old_wnd);
    DECLARE_MESSAGE_MAP()
};

/// The window-group grid: number, required minutes, time range, windows, remark.
class WWinGroupGrid : public WDGrid {
public:
    enum Column { kNumber = 0, kMinutes = 1, kTimeRange = 2, kWindows = 3, kRemark = 4 };
    WWinGroupGrid();

    void OnDataChanged() override;
    void OnInsertRow(WDGridRow* row) override;
    WCellCtrl* OnGetCellEdit(WDGridCell* cell) override;
    BOOL OnCellTip(int row, int col, CString& text) override;

    /// The windows of row `row`, or null when it has none attached.
    WGroupWinData* GroupData(int row);

protected:
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CMaxShapeDlg : public CDlgSunSetup {
public:
    static constexpr UINT kTemplate = 1140;
    static constexpr int kMinSunTime = 1259, kFloorHeight = 1260, kGridSize = 1276, kGridCount = 1275,
                         kLimitRatio = 1302, kMaxRatio = 1264, kMinRatio = 1266, kAdvancedGroup = 1351,
                         kAddGroup = 3, kDeleteGroup = 4, kRestoreLast = 5, kSelectWindows = 6, kGroupGrid = 1306,
                         kNoWorsening = 1305, kSaveEvery = 1304, kMaxScale = 1262;

    /// `total_area`: plan area of the proposed outlines (drawing units squared), for the number of
    /// grid cells shown.
    explicit CMaxShapeDlg(double total_area, CWnd* parent = nullptr);
    ~CMaxShapeDlg() override;

    BOOL OnInitDialog() override;
    /// Beyond the base block: the settings in drawing units; a grid size or floor height that is
    /// not a positive length is refused with the range message when the dialog is confirmed.
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

    /// Shows the windows of grid row `row`: zooms to them, waits for any input and zooms back.
    void ShowGroupWindows(int row);

    /// The window groups, as the command reads them after OK.
    WWinGroupGrid& GroupGrid() { return m_Grid; }

protected:
    afx_msg void OnAddGroup();
    afx_msg void OnDeleteGroup();
    afx_msg void OnRestoreLast();
    afx_msg void OnSelectWindows();
    afx_msg void OnRefresh();
    DECLARE_MESSAGE_MAP()

private:
    /// Shows the cell count and enables the ratio edits for the values as they are.
    void show_derived();
    /// The row the user selected, or -1.
    int selected_row();

    double m_dTotalArea;
    WWinGroupGrid m_Grid;
    WGroupCtrl m_GroupCtrl{0};
    /// The settings as the dialog edits them; they become the stored ones on OK.
    insolar::optimisation::MaxShapeSettings values_;
    /// Set during a data exchange, whose own changes to the edits refresh nothing.
    bool exchanging_ = false;
};
