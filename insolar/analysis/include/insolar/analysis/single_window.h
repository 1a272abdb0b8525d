#pragma once
// TSingleWin: one window at a time against each main building alone, bodies merged from
// buildings, and the overlay of the bodies one after the other, written as a table.
#include "insolar/core/time_list.h"

#include "nexcore/tdptrlist.h"
#include "nexkit/grid.h"
#include "platform/mfc/ui/dialog.h"

#include <vector>

class TDbSheet;
class TSunBuildingEx;

/// The single-window dialog: the main grid lists, per model, the time in which the window has no
/// effective sunlight when only that model stands; the overlay grid adds the rows one after the
/// other.
class CDlgSunWin : public CDialog {
public:
    enum { IDD = 1130 };
    enum : int { kMainGrid = 1059, kOverlayGrid = 1060, kOverlay = 4, kReset = 5, kMerge = 6 };

    CDlgSunWin(const wchar_t* title, int startMinute, int endMinute, int longest, std::vector<TTimeList>* periods,
               TDPtrList<TSunBuildingEx>* models, int ownBuilding, CWnd* parent = nullptr);
    ~CDlgSunWin() override;

    /// One row per model (row 0 "无遮挡时", row 1 marked "(窗属建筑)" when it is the window's own
    /// building); undoes merges.
    void FillMainGrid();
    void OnMergeBodies();
    void OnOverlay();
    /// Copies the overlay grid into `sheet` (periods one a line) and adds it to model space.
    void FillSheet(TDbSheet* sheet);

    WDGrid m_MainGrid{0, 100};
    WDGrid m_OverlayGrid{0, 100};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    std::vector<TTimeList>* m_pPeriods;   // lit periods of the window against model i alone
    TDPtrList<TSunBuildingEx>* m_pModels;
    CString m_Title;
    int m_nStart, m_nEnd;
    int m_bMainView = 1;
    int m_bLongest;
    int m_bOwnBuilding;
};

/// Makes the single-window template (1130) known to the framework, as constructing CDlgSunWin does:
/// for other dialogs laid out on it.
void LoadSingleWindowTemplate();

void TSingleWin();
