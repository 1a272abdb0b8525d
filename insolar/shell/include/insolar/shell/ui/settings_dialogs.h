#pragma once
// The dialogs of the settings commands: the colour legend of the current standard, the regional
// range values and the calculation precision with the drawing unit.
#include "insolar/shell/ui/sun_setup.h"
#include "insolar/shell/ui/tooltip_dialog.h"
#include "nexkit/grid.h"

/// The grids of the colour dialog: colour cells paint their colour and open the host colour dialog.
class TColorTableGrid : public WDGrid {
public:
    TColorTableGrid() : WDGrid(0, 100) {}
    ~TColorTableGrid() override = default;
    /// Column 1: the host colour dialog; ByLayer becomes the current layer's colour.
    BOOL OnCellButtonDown(WDGridCell* cell, CString& text) override;
    void OnBeforeRefresh(CDC* dc, WDGridCell* cell) override;
    BOOL OnCellButtonTip(int row, int col, CString& text) override;
};

/// "颜色表": the legend of the current standard in a grid of thresholds and colours.
class CDlgColorTable : public CDlgSunSetup {
public:
    static constexpr UINT kTemplate = 1149;
    explicit CDlgColorTable(CWnd* parent = nullptr);
    ~CDlgColorTable() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnStdSelChange() override;

    /// Shows the legend and category colours of the current standard.
    void FillGrid();
    /// Stores the grids into the current standard: sorted by threshold, a repeated threshold
    /// keeping its first row.
    void SaveGrid();

    TColorTableGrid ColorGrid;
    TColorTableGrid CategoryGrid;

protected:
    afx_msg void OnInsertLegend();
    afx_msg void OnNothing() {}
    DECLARE_MESSAGE_MAP()
};

/// "南京高级选项": the six range values of the regional rule, ranges shown in metres.
class CNJSetDlg : public CToolTipDialog {
public:
    static constexpr UINT kTemplate = 1135;
    explicit CNJSetDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    double ObjMinScope, ObjMaxScope, ObjRatio, MainMinScope, MainMaxScope, MainRatio;
};

/// "日照设置" (or "分析设置" for the light-pollution standards): tolerances, drawing unit, current
/// standard and place.
class CPreciSetDlg : public CAcUiDialog, public TSunDataSet {
public:
    static constexpr UINT kTemplate = 1046, kGlareTemplate = 1160;
    CPreciSetDlg(CWnd* parent, int variant);
    ~CPreciSetDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    double WinOffset;
    double AngPrec;
    double DistPrec;
    double DivPrec;
    int UnitIndex;
    int GlareVariant;
    CComboBox PlaceCombo;

protected:
    afx_msg void OnStdSelChange();
    afx_msg void OnDimSettings();
    afx_msg void OnUnitSelChange();
    afx_msg void OnPlaceSelChange();
    DECLARE_MESSAGE_MAP()
};
