#pragma once
// Automatic window insertion: a side of a building, or the line between two points, filled with as
// many sunlight windows as fit between two margins, from the window panel with two more distances.
#include "insolar/analysis/window_insert.h"

/// The window values read back from the fast panel: those of the window panel, and the two
/// distances in drawing units.
struct TFastWinValues : TWinInsertValues {
    double wall_end_distance = 0, window_gap = 0;
};

/// The fast window panel, template 1488 "快速插窗": the window panel's fields, the distance from
/// the wall end (1047) and the distance between windows (1048).
class CDlgFastInWin : public CDlgInsWin {
    DECLARE_DYNAMIC(CDlgFastInWin)
public:
    enum { IDD = 1488 };

    explicit CDlgFastInWin(CWnd* parent = nullptr);
    ~CDlgFastInWin() override;

    /// The open fast panel, or null.
    static CDlgFastInWin* s_pOpen;
    /// Creates and shows the fast panel with the plug-in's resources; null when it cannot.
    static CDlgFastInWin* Open();
    /// Destroys the open fast panel, if any.
    static void CloseOpen();

    /// The window panel's read-back, then the two distances through their "%g" texts.
    bool GetFastParams(TFastWinValues& values);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()
};

/// Fills a picked side of a building, or the line between two picked points, with evenly spread
/// windows stacked over the panel's floors; the keywords E and D switch between the two.
void TAutoSunWin();
