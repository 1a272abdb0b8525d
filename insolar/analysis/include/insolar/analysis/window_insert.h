#pragma once
// Sunlight window insertion: the window values shared by the insertion commands, the modeless
// panel that edits them beside the command line, and the commands TSeqSunWin and TInsWin2p.
#include "nexkit/modeless_dialog.h"
#include "platform/mfc/ui/controls.h"

#include <vector>

/// The values that describe the windows to insert, kept while the plug-in is loaded. Lengths are
/// millimetres (the units of a millimetre drawing); they are shown and used times the unit factor
/// (0.001 in a metre drawing) and stored back divided by it.
struct TWinInsertSettings {
    double window_height = 1500;
    double window_width = 1800;
    double floor_height = 3000;
    double sill_elevation = 1500;     // absolute z of the lowest window's bottom
    int repeat_count = 1;             // floors the window is stacked over
    int window_no = 1;
    int floor_no = 1;
    double window_spacing = 1000;     // TSeqSunWin's spacing between windows
    double wall_end_distance = 0;     // the fast panel's distance from the wall end
    double window_gap = 0;            // the fast panel's distance between windows
    // Texts typed into the three combos that were not among their items, newest first.
    std::vector<CString> height_history, width_history, floor_height_history;

    /// The one instance of the plug-in.
    static TWinInsertSettings& Get();
};

/// One window as read back from the panel: lengths in drawing units.
struct TWinInsertValues {
    double height = 0, width = 0, sill = 0, floor_height = 0;
    int window_no = 0, floor_no = 0, repeat_count = 0;
};

/// The window panel: template 1054 (TSeqSunWin) or 1026 (TInsWin2p, no width combo). It is
/// created modeless and lives while its command prompts; closing it cancels the running prompt.
class CDlgInsWin : public CModelessDialog {
    DECLARE_DYNAMIC(CDlgInsWin)
public:
    static constexpr UINT kSequenceTemplate = 1054;
    static constexpr UINT kTwoPointTemplate = 1026;

    explicit CDlgInsWin(CWnd* parent = nullptr);
    CDlgInsWin(UINT template_id, CWnd* parent);
    ~CDlgInsWin() override;

    /// The open panel, or null.
    static CDlgInsWin* s_pOpen;

    /// Creates the open panel on `template_id` with `caption` (null keeps the template's) and
    /// shows it; false when it cannot be created.
    static bool Open(UINT template_id, const wchar_t* caption);
    /// Destroys the open panel, if any.
    static void CloseOpen();

    /// Reads the controls into the settings (a failed range check shows its message and gives
    /// false) and returns the window values in drawing units. Each length passes through its "%g"
    /// text; a combo text that is not one of its items goes to the top of the list and of its
    /// history.
    bool GetWinParams(TWinInsertValues& values);
    /// Stores the window number and shows it.
    void SetWindowNo(int number);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    afx_msg void OnClose();
    afx_msg void OnFloorChange();
    DECLARE_MESSAGE_MAP()

    CComboBox m_floorHeightCombo, m_widthCombo, m_heightCombo;
    CSpinButtonCtrl m_repeatSpin, m_floorSpin, m_windowSpin;
    bool m_bStarting = true;
    bool m_bLoading = false;
    CString m_sCaption;   // replaces the template's caption when not empty   // values are being shown: the floor edit's change is not the user's
};

/// Lays windows one after another along one side of a building outline, each a typed spacing
/// after the previous one, stacked over the panel's repeat count of floors.
void TSeqSunWin();
/// Places one window between two picked sill points, stacked as in TSeqSunWin.
void TInsWin2p();
