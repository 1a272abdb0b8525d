#pragma once
// The curtain-wall dialogs: "幕墙材料" (template 1158), which gives one model (CGlassWallEdit2) or
// several models about to become curtain walls (CGlassWallSet) a glass type, and "幕墙编辑"
// (template 1153, CGlassWallEditDlg), which edits a curtain wall drawn as a wall: base elevation,
// height, glass type and its outer side, with two buttons that lend the command line to pick a
// slab or the outer side. The glass-type combo box helpers are shared with the drawing panel.
#include "nexcore/ge_point.h"
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/host_dialogs.h"

namespace ui { class ResourceModule; }
class AcDbObject;
class TDbWall;

/// Templates 1158 "幕墙材料" and 1153 "幕墙编辑".
void add_glass_wall_dialog_templates(ui::ResourceModule& module);

/// Fills `combo` with the names of the glass-type library in list order, then "玻璃类型库...".
void FillGlassTypeCombo(CComboBox& combo);
/// Selects the item equal to `chosen` (none when missing) and shows `chosen` as the combo's text.
void ShowGlassTypeChoice(CComboBox& combo, const CString& chosen);
/// The selection change of a glass-type combo box: an item becomes the chosen name; the last item
/// ("玻璃类型库...") opens the library editor, and when it is closed with OK on a named row the combo
/// box is filled again and that row's type, found by its name, is chosen. Otherwise the previous
/// choice stays.
void OnGlassTypeComboChange(CComboBox& combo, CString& chosen);

/// The text of "玻璃类型库...", the last item of every glass-type combo box.
inline constexpr const wchar_t* kGlassLibraryItem = L"玻璃类型库...";

/// "幕墙材料" for one model that is not a wall: OK stores the chosen glass type on it.
class CGlassWallEdit2 : public CAcUiDialog {
public:
    enum { IDD = 1158 };
    static constexpr int kGlassCombo = 1312;
    /// `entity` is open for read by the caller for as long as the dialog runs.
    CGlassWallEdit2(AcDbObject* entity, CWnd* parent);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    /// Stores the choice; when the model cannot be opened for write nothing is stored and the
    /// dialog stays open.
    void OnOK() override;
    afx_msg void OnSelChangeGlassType();
    DECLARE_MESSAGE_MAP()

private:
    CComboBox m_combo;
    CString m_strGlassType;
    AcDbObject* m_pEntity;
};

/// "幕墙材料" for several models: the glass type they are to get.
class CGlassWallSet : public CAcUiDialog {
public:
    enum { IDD = 1158 };
    static constexpr int kGlassCombo = 1312;
    explicit CGlassWallSet(CWnd* parent);
    /// The chosen name; empty when the user never chose one.
    void GetGlassType(CString& name) const { name = m_strGlassType; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg void OnSelChangeGlassType();
    DECLARE_MESSAGE_MAP()

private:
    CComboBox m_combo;
    CString m_strGlassType;
};

/// "幕墙编辑" for a curtain wall drawn as a wall.
class CGlassWallEditDlg : public CAcUiDialog {
public:
    enum { IDD = 1153 };
    static constexpr int kBaseElevEdit = 1047, kHeightEdit = 1048, kTakeSlabButton = 1311, kGlassCombo = 1312,
                         kOuterSideButton = 1314;
    /// `wall` is open for read by the caller for as long as the dialog runs; its elevation and
    /// height are shown with the drawing's LUPREC decimals.
    CGlassWallEditDlg(TDbWall* wall, CWnd* parent);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    /// Stores elevation and height (each only when its text was changed: a value shown rounded is
    /// not written back rounded; a text that is no number is 0) and the glass type. When the wall
    /// cannot be opened for write nothing is stored and the dialog stays open.
    void OnOK() override;
    afx_msg void OnSelChangeGlassType();
    afx_msg void OnTakeSlabHeight();
    afx_msg void OnPickOuterSide();
    DECLARE_MESSAGE_MAP()

private:
    CString m_strElevation, m_strHeight;
    CString m_strShownElevation, m_strShownHeight;   // as first shown
    CComboBox m_combo;
    CString m_strGlassType;
    TDbWall* m_pWall;
};

/// Asks for a point on one of the two side lines of `wall` ("\n请点取当前所编辑墙体的外皮<退出>: "),
/// asking again while the point lies on neither. RTNORM with the point on the side picked;
/// RTERROR without a wall or when a projection fails ("\n请正确点取!" when the centre line or the
/// side picked has none); the prompt's own code when the user leaves it.
int PickWallOuterSide(const TDbWall* wall, TADSGePoint3d& point);
