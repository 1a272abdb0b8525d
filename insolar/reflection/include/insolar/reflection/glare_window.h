#pragma once
// TReflectWin: when, for how long and how brightly sunlight reflected by each numbered curtain
// wall reaches one sunlight window; the walls are listed in a dialog that merges them into
// combined rows and writes the list as a table.
#include "insolar/core/time_list.h"

#include "nexcore/ge_point.h"
#include "nexcore/tdptrlist.h"
#include "nexcore/tdualptrlist.h"
#include "nexkit/grid.h"
#include "platform/host/dbid.h"
#include "platform/mfc/ui/dialog.h"

#include <memory>

class TDbSheet;
class TSunGlassWall;

/// The result dialog of the single-window glare analysis, on the single-window template: one row
/// per curtain wall ("幕墙主体", "影响时间段", "累计影响时间", "亮度(Cd/m^U2^U)"). The caller's lists
/// describe wall i at index i and outlive the dialog.
class CDlgRefWin : public CDialog {
public:
    enum { IDD = 1130 };
    enum : int { kGrid = 1059, kSuperpose = 4, kReset = 5, kMerge = 6 };

    CDlgRefWin(const wchar_t* title, int startMinute, int endMinute, TDualPtrList<TTimeList>* periods,
               TADSGePointList* luminance, TDPtrList<TSunGlassWall>* walls, CWnd* parent = nullptr);
    ~CDlgRefWin() override;

    /// One row per curtain wall in the walls' order (undoes merges).
    void FillGrid();
    /// Merges the selected rows, in the order they were selected, into one row at the end.
    void OnMergeBodies();
    /// Toggles between editing (merge and refill shown) and output (the output button enabled).
    void OnSuperpose();
    /// Writes the grid into `sheet` (column names in row 0, grid row r in row r + 1) and adds it
    /// to model space; the null id (the sheet deleted) when it could not be added.
    AcDbObjectId OutputTable(std::unique_ptr<TDbSheet> sheet);

    WDGrid m_Grid{FALSE, 100};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    /// Writes the periods `list` (and their total) into grid row `row`.
    void write_periods(int row, TTimeList& list);

    TDualPtrList<TTimeList>* m_pPeriods;
    TDPtrList<TSunGlassWall>* m_pWalls;
    TADSGePointList* m_pLuminance;
    CString m_Title;
    int m_nStart, m_nEnd;
    bool m_bEditing = true;
};

/// The single-window glare analysis command.
void TReflectWin();
