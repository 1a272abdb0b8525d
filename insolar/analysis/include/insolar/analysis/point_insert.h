#pragma once
// Analysis points placed on the outer lines of buildings: the point values, the modeless panel that
// edits them beside the command line with its toolbar of placement modes, and TInsSunPt.
#include "nexkit/modeless_dialog.h"
#include "platform/mfc/ui/controls.h"

#include <vector>

/// The point values, kept while the plug-in is loaded. Lengths are millimetres, shown and used
/// times the unit factor (0.001 in a metre drawing) and stored back divided by it.
struct TPtInsertSettings {
    double spacing = 1000;        // between points spread along a side or a line
    double floor_height = 3000;
    double elevation = 1500;      // absolute z of the lowest point
    int floor_count = 1;          // floors each point is stacked over
    int floor_no = 1;
    int point_no = 1;
    int mode = 0;                 // 0 fill a side, 1 fill between two points, 2 one point on a side
    /// Floor heights typed into the panel that were not among its items, newest first.
    std::vector<CString> floor_height_history;

    static TPtInsertSettings& Get();
};

/// The point values as the panel gives them back: lengths in drawing units.
struct TPtInsertValues {
    int point_no = 0, floor_no = 0, floor_count = 0;
    double elevation = 0, spacing = 0, floor_height = 0;
};

/// The point panel, template 1495 "布分析点", with the mode toolbar 5126 along its bottom. A mode
/// button sets the mode, clears the restart flag and cancels the waiting prompt, so that the
/// command starts again in the new mode; the close box cancels the prompt with the flag set, which
/// ends the command.
class CInsSunPtDlg : public CModelessDialog {
    DECLARE_DYNAMIC(CInsSunPtDlg)
public:
    enum { IDD = 1495 };
    static constexpr UINT kToolbarId = 5126;
    /// The mode buttons in mode order: 选墙边自动插入, 点取两点自动插入, 选墙边插入一点.
    static constexpr UINT kModeButtons[3] = {32798, 32799, 32800};

    explicit CInsSunPtDlg(CWnd* parent = nullptr);
    ~CInsSunPtDlg() override;

    /// Creates the panel modeless with the plug-in's resources and shows it; null when it cannot.
    static CInsSunPtDlg* Open();
    /// Destroys the open panel, if any.
    static void CloseOpen();
    /// The open panel, or null.
    static CInsSunPtDlg* s_pOpen;

    /// Set to 1 by the command before each prompt; a mode button clears it.
    int m_nRestart = 1;

    /// Reads the fields into the settings (a failed range check shows its message and gives false)
    /// and returns all values; a floor height that is not an item of its combo goes first in it and
    /// in the history.
    bool GetParams(TPtInsertValues& values);
    /// The single-point read-back: point number, elevation and floor number (a disabled field
    /// keeps what it showed).
    bool GetShortParams(TPtInsertValues& values);
    /// Stores the point number and shows it.
    void SetPointNo(int number);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    afx_msg void OnClose();
    afx_msg void OnMode(UINT id);
    afx_msg void OnFloorChange();
    /// Tooltips of the mode buttons (wide and narrow requests): the string whose number is the
    /// button's id.
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* hdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    CComboBox m_floorHeightCombo;
    CSpinButtonCtrl m_countSpin, m_floorSpin, m_numberSpin;
    CToolBarCtrl m_toolbar;
    bool m_bStarting = true;
    bool m_bLoading = false;   // values are being shown: the floor edit's change is not the user's
};

/// Places analysis points, stacked over floors and numbered on: spread along a picked side, spread
/// between two picked points, or one at a time on a side, as the panel's mode says.
void TInsSunPt();
