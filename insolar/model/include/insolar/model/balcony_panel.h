#pragma once
// The balcony panel of TSunBalcony: the balcony's dimensions and a toolbar of five balcony kinds,
// kept open beside the command line while the command draws. Its values outlive it.
#include "nexkit/modeless_dialog.h"
#include "platform/mfc/ui/controls.h"

#include <vector>

/// The balcony values, kept while the plug-in is loaded. Lengths are millimetres, shown and used
/// times the drawing's unit scale (0.001 in a metre drawing) and stored back divided by it.
struct TBalconySettings {
    double rail_height = 1000;   // the balcony's height: its rail above the slab
    double projection = 1500;    // depth of the rectangular kinds
    double elevation = 0;        // of the first balcony
    double floor_height = 3000;  // between repeated balconies
    int floors = 1;              // balconies stacked, the first included
    int kind = 1;                // 0..4, see CSunBalconyDlg::kKindButtons
    int flip = 1;                // side of the wall line the rectangular kinds project to: 1 right, 0 left
    /// Floor heights typed into the panel that were not among its items, newest first.
    std::vector<CString> floor_height_history;

    static TBalconySettings& Get();
};

class CSunBalconyDlg : public CModelessDialog {
    DECLARE_DYNAMIC(CSunBalconyDlg)
public:
    enum { IDD = 5117 };
    static constexpr UINT kToolbarId = 5125;
    /// The kind buttons in kind order: 凹阳台, 矩形三面阳台, 阴角阳台, 任意绘制, 选择已有路径生成.
    static constexpr UINT kKindButtons[5] = {32896, 32906, 32905, 32893, 32892};
    /// Kinds 0 to 2 are rectangles dragged along a wall line; only they use the projection.
    static bool IsRectKind(int kind) { return kind >= 0 && kind <= 2; }

    explicit CSunBalconyDlg(CWnd* parent = nullptr);
    ~CSunBalconyDlg() override;

    /// Creates the panel modeless with the plug-in's resources and shows it; null when it cannot.
    static CSunBalconyDlg* Open();
    /// Destroys the open panel, if any.
    static void CloseOpen();
    /// The open panel, or null.
    static CSunBalconyDlg* s_pOpen;

    /// Set to 1 by the command before each prompt; a kind button clears it before it cancels the
    /// prompt, so that the command knows to start again in the new kind.
    int m_nRestart = 1;

    /// While a balcony is being drawn only the current kind's button is enabled; then all again.
    void EnableOnlyKind(int kind);
    void EnableAllKinds();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    afx_msg void OnClose();
    afx_msg void OnKind(UINT id);
    /// Tooltips of the kind buttons (wide and narrow requests): the string whose number is the
    /// button's id, at most 79 characters.
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* hdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()
    friend double ReadFloorHeight(CSunBalconyDlg* panel);

    CSpinButtonCtrl m_spinFloors;
    CComboBox m_floorHeightCombo;
    CToolBarCtrl m_toolbar;
};

/// Saves the panel's fields and returns the floor height in drawing units, as its "%g" text reads;
/// a text that is not an item of the combo box becomes its first item, selected, and the head of the
/// typed heights.
double ReadFloorHeight(CSunBalconyDlg* panel);

/// Draws balconies: rectangles along a wall line, paths drawn with straight and arc segments, or
/// existing curves, with the panel's values, repeated over its floors. Edges along a wall get no
/// rail.
void TSunBalcony();
