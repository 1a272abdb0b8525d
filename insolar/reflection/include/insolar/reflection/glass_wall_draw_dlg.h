#pragma once
// The curtain-wall drawing panel "绘制幕墙": base elevation, height and glass type of the walls about
// to be drawn, and a toolbar that chooses how the next wall is drawn (straight, arc, rectangle, or
// along an existing outline). It stays open beside the drawing command and steers the waiting
// prompt by posting a keyword or an escape to the command line.
#include "nexkit/modeless_dialog.h"
#include "platform/mfc/ui/controls.h"

namespace ui { class ResourceModule; }

/// The values of the panel, shared by every run while the plug-in is loaded: glass-type name
/// (empty at load), base elevation text ("0") and height text ("24000" in a millimetre drawing;
/// see CDrawGlassWallDlg for metre drawings).
extern CString g_strWallGlassType;
extern CString g_strWallBaseElev;
extern CString g_strWallHeight;

/// Template 1150 of the panel, bitmap and toolbar 1151, and the tooltips of its buttons.
void add_glass_wall_draw_templates(ui::ResourceModule& module);

class CDrawGlassWallDlg : public CModelessDialog {
    DECLARE_DYNAMIC(CDrawGlassWallDlg)
public:
    enum { IDD = 1150 };
    static constexpr UINT kToolbarId = 1151;
    static constexpr int kBaseElevEdit = 1047, kHeightEdit = 1048, kAutoHeightCheck = 1307, kGlassCombo = 1312;
    static constexpr UINT kStraightButton = 32791, kArcButton = 32785, kRectButton = 32789, kOutlineButton = 32792,
                          kAutoSnapButton = 32790;
    /// The mode buttons in mode order: 0 straight, 1 arc, 2 rectangle, 3 along an outline.
    static constexpr UINT kModeButtons[4] = {kStraightButton, kArcButton, kRectButton, kOutlineButton};
    /// The glass type when the library holds none.
    static constexpr const wchar_t* kPlainGlass = L"普通玻璃";

    /// Takes the first glass type of the library (or kPlainGlass) when none is chosen yet. The
    /// height text, while nobody has typed one, becomes 24000 mm in the drawing's unit (24 in a
    /// metre drawing).
    explicit CDrawGlassWallDlg(CWnd* parent = nullptr);
    ~CDrawGlassWallDlg() override;

    /// Reads the controls and gives the height (or base elevation) text as a number in drawing
    /// units; a text that is no number gives 0.
    double GetHeight();
    double GetBaseElevation();
    /// With 1 the straight, arc and rectangle buttons are disabled, otherwise enabled; the outline
    /// button stays enabled.
    void EnableDrawButtons(int disable);

    int DrawMode = 0;             // 0 straight, 1 arc, 2 rectangle, 3 along an outline
    BOOL AutoHeight = FALSE;      // mode 3: base elevation and height from the chosen building
    BOOL CancelEndsCommand = TRUE;   // cleared just before the panel cancels the waiting prompt
    BOOL SegmentJigActive = FALSE;   // a straight-segment or rectangle prompt waits

    CComboBox& GlassCombo() { return m_comboGlass; }
    CToolBarCtrl& Toolbar() { return m_toolbar; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg void OnAutoHeight();
    afx_msg void OnDrawStraight();
    afx_msg void OnDrawArc();
    afx_msg void OnDrawRect();
    afx_msg void OnDrawFromSlab();
    afx_msg void OnAutoSnap();
    afx_msg void OnSelChangeGlassType();
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    /// Tooltips of the toolbar buttons: the string whose number is the button's command id.
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* hdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    /// The shared rule of the straight, arc and rectangle buttons: mode `mode`, keyword `keyword`.
    void ChooseMode(int mode, const wchar_t* keyword);
    CComboBox m_comboGlass;
    CToolTipCtrl m_tips;
    CToolBarCtrl m_toolbar;
};
