// The curtain-wall dialogs "幕墙材料" and "幕墙编辑", their templates, and the glass-type combo box
// that every curtain-wall dialog and the drawing panel share.
#include "insolar/reflection/glass_wall_dialogs.h"

#include "insolar/reflection/curtain_wall_data.h"
#include "insolar/reflection/glass_library_dlg.h"
#include "insolar/reflection/glass_type.h"
#include "insolar/shell/ui/list_helpers.h"

#include "insolar/core/sun_building.h"
#include "nexcore/ge_curve.h"
#include "nexcore/input.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/wall.h"
#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/ui_types.h"
#include "platform/win/crt.h"

namespace {
constexpr const wchar_t* kPickSlabPrompt = L"\n 请选择平板建筑模型<退出>：";
constexpr const wchar_t* kPickOuterSidePrompt = L"\n请点取当前所编辑墙体的外皮<退出>: ";
constexpr const wchar_t* kBadPick = L"\n请正确点取!";
// Plan distance, in drawing units, within which a picked point counts as lying on one of the
// wall's two side curves.
constexpr double kOnSideTolerance = 1e-6;
}  // namespace

// Both templates use dialog units and the same font. The combo's height includes its dropped-down
// list. The control ids are the ones the message maps below bind to.
void add_glass_wall_dialog_templates(ui::ResourceModule& module) {
    using K = ui::ControlKind;
    auto dialog = [](UINT id, const wchar_t* caption, int cx, int cy) {
        ui::DialogTemplate t;
        t.id = id;
        t.caption = caption;
        t.font_name = L"宋体";
        t.font_size = 9;
        t.cx = cx;
        t.cy = cy;
        return t;
    };
    auto control = [](ui::DialogTemplate& t, int id, K kind, const wchar_t* text, DWORD style, int x, int y, int cx,
                      int cy) {
        ui::ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.text = text;
        c.style = style;
        c.x = x;
        c.y = y;
        c.cx = cx;
        c.cy = cy;
        t.controls.push_back(c);
    };
    ui::DialogTemplate material = dialog(CGlassWallSet::IDD, L"幕墙材料", 224, 56);
    control(material, IDOK, K::Button, L"确定", BS_DEFPUSHBUTTON, 15, 35, 50, 14);
    control(material, IDCANCEL, K::Button, L"取消", 0, 111, 35, 50, 14);
    control(material, -1, K::Static, L"玻璃类型", 0, 9, 11, 34, 9);
    control(material, CGlassWallSet::kGlassCombo, K::ComboBox, L"", CBS_DROPDOWNLIST, 45, 9, 172, 160);
    module.add_dialog(std::move(material));

    ui::DialogTemplate edit = dialog(CGlassWallEditDlg::IDD, L"幕墙编辑", 293, 65);
    control(edit, IDOK, K::Button, L"确定", BS_DEFPUSHBUTTON, 65, 44, 50, 14);
    control(edit, IDCANCEL, K::Button, L"取消", 0, 149, 44, 50, 14);
    control(edit, -1, K::Static, L"底高：", 0, 7, 12, 25, 9);
    control(edit, CGlassWallEditDlg::kBaseElevEdit, K::Edit, L"", ES_AUTOHSCROLL, 33, 7, 48, 14);
    control(edit, -1, K::Static, L"高度：", 0, 7, 28, 25, 10);
    control(edit, CGlassWallEditDlg::kHeightEdit, K::Edit, L"", ES_AUTOHSCROLL, 34, 25, 48, 14);
    control(edit, CGlassWallEditDlg::kTakeSlabButton, K::Button, L"获取高度数据<", 0, 177, 25, 65, 13);
    control(edit, -1, K::Static, L"玻璃类型：", 0, 94, 11, 42, 10);
    control(edit, CGlassWallEditDlg::kGlassCombo, K::ComboBox, L"", CBS_DROPDOWNLIST, 134, 8, 152, 173);
    control(edit, CGlassWallEditDlg::kOuterSideButton, K::Button, L"指定外侧<", 0, 94, 24, 50, 14);
    module.add_dialog(std::move(edit));
}

// The library entry always goes last, after every type name in list order, and
// `OnGlassTypeComboChange` depends on that position. The combo is not cleared here, so a refill
// must call `ResetContent` first. The loop also moves the shared list's cursor past its end.
void FillGlassTypeCombo(CComboBox& combo) {
    for (g_GlassTypeList.MoveToFirst(); !g_GlassTypeList.IsOut(); g_GlassTypeList.MoveToNext())
        combo.AddString(g_GlassTypeList.GetCurData()->m_strName);
    combo.AddString(kGlassLibraryItem);
}

// A name that is not in the list, such as an empty one or a type that was removed, leaves no item
// selected. The name is still written as the combo's text.
void ShowGlassTypeChoice(CComboBox& combo, const CString& chosen) {
    if (!SelectComboString(combo, chosen)) combo.SetCurSel(-1);
    combo.SetWindowText(chosen);
}

// With three glass types the combo holds four items, and picking index 3 opens the library.
void OnGlassTypeComboChange(CComboBox& combo, CString& chosen) {
    const int selected = combo.GetCurSel();
    if (selected >= 0 && selected == combo.GetCount() - 1) {
        // The library's grid may hold rows without a name, which the type list leaves out: the
        // type is found by the name of the chosen row, not by its number.
        CString name;
        bool confirmed = false;
        {
            // The library dialog loads its resources from this module's scope, and the scope ends
            // before the combo is refilled.
            TResourceScope resources;
            CGlassBaseDlg library(nullptr);
            if (library.DoModal() == IDOK) {
                confirmed = true;
                const int row = library.grid().GetCurRowIndex();
                if (row >= 0 && row < library.grid().GetRowNum())
                    if (WDGridCell* cell = library.grid().GetCell(row, 0)) name = cell->GetText();
            }
        }
        name.Trim();
        // If the library is cancelled, `chosen` keeps its old value. The call at the end then
        // shows that value again, so the library entry does not stay selected.
        if (confirmed) {
            // The library was saved: the list may have changed even without a usable row.
            combo.ResetContent();
            FillGlassTypeCombo(combo);
            // The name is taken only if it survived the refill and is not the library entry's own
            // text. Otherwise the previous choice stays.
            if (!name.IsEmpty() && FindComboString(combo, name) >= 0 && name != kGlassLibraryItem) chosen = name;
        }
    } else if (selected >= 0) {
        // Any other row copies its text into the caller's string, which is the value the owning
        // dialog writes or keeps.
        combo.GetLBText(selected, chosen);
    }
    ShowGlassTypeChoice(combo, chosen);
}

// ---- 幕墙材料 for one model

BEGIN_MESSAGE_MAP(CGlassWallEdit2, CAcUiDialog)
    ON_CBN_SELCHANGE(kGlassCombo, &CGlassWallEdit2::OnSelChangeGlassType)
END_MESSAGE_MAP()

CGlassWallEdit2::CGlassWallEdit2(AcDbObject* entity, CWnd* parent) : CAcUiDialog(IDD, parent), m_pEntity(entity) {}

void CGlassWallEdit2::DoDataExchange(CDataExchange* dx) {
    CAcUiDialog::DoDataExchange(dx);
    DDX_Control(dx, kGlassCombo, m_combo);
}

BOOL CGlassWallEdit2::OnInitDialog() {
    CAcUiDialog::OnInitDialog();
    FillGlassTypeCombo(m_combo);
    // Without an entity, the combo shows whatever `m_strGlassType` already held.
    if (m_pEntity) GetCurtainWallGlassType(m_pEntity, m_strGlassType);
    ShowGlassTypeChoice(m_combo, m_strGlassType);
    return TRUE;
}

void CGlassWallEdit2::OnSelChangeGlassType() {
    UpdateData(TRUE);
    OnGlassTypeComboChange(m_combo, m_strGlassType);
    UpdateData(FALSE);
}

void CGlassWallEdit2::OnOK() {
    // If there is no entity or it cannot be opened for write, the dialog stays open and nothing is
    // written.
    if (!m_pEntity || m_pEntity->upgradeOpen() != Acad::eOk) return;
    SetCurtainWallGlassType(m_pEntity, m_strGlassType);
    // The entity goes back to read access whether or not the glass type was written.
    m_pEntity->downgradeOpen();
    CAcUiDialog::OnOK();
}

// ---- 幕墙材料 for several models

BEGIN_MESSAGE_MAP(CGlassWallSet, CAcUiDialog)
    ON_CBN_SELCHANGE(kGlassCombo, &CGlassWallSet::OnSelChangeGlassType)
END_MESSAGE_MAP()

CGlassWallSet::CGlassWallSet(CWnd* parent) : CAcUiDialog(IDD, parent) {}

void CGlassWallSet::DoDataExchange(CDataExchange* dx) {
    CAcUiDialog::DoDataExchange(dx);
    DDX_Control(dx, kGlassCombo, m_combo);
}

// No current choice is shown, so the combo opens with no item selected until the user picks one.
BOOL CGlassWallSet::OnInitDialog() {
    CAcUiDialog::OnInitDialog();
    FillGlassTypeCombo(m_combo);
    return TRUE;
}

void CGlassWallSet::OnSelChangeGlassType() {
    UpdateData(TRUE);
    OnGlassTypeComboChange(m_combo, m_strGlassType);
    UpdateData(FALSE);
}

// ---- 幕墙编辑

BEGIN_MESSAGE_MAP(CGlassWallEditDlg, CAcUiDialog)
    ON_BN_CLICKED(kTakeSlabButton, &CGlassWallEditDlg::OnTakeSlabHeight)
    ON_CBN_SELCHANGE(kGlassCombo, &CGlassWallEditDlg::OnSelChangeGlassType)
    ON_BN_CLICKED(kOuterSideButton, &CGlassWallEditDlg::OnPickOuterSide)
END_MESSAGE_MAP()

CGlassWallEditDlg::CGlassWallEditDlg(TDbWall* wall, CWnd* parent) : CAcUiDialog(IDD, parent), m_pWall(wall) {
    // The texts are formatted from the wall once. Copies are kept so that `OnOK` can tell which
    // values the user edited.
    if (m_pWall) {
        m_strElevation = static_cast<const wchar_t*>(FormatLinearValue(m_pWall->GetElevation()));
        m_strHeight = static_cast<const wchar_t*>(FormatLinearValue(m_pWall->GetHeight()));
    }
    m_strShownElevation = m_strElevation;
    m_strShownHeight = m_strHeight;
}

void CGlassWallEditDlg::DoDataExchange(CDataExchange* dx) {
    CAcUiDialog::DoDataExchange(dx);
    DDX_Text(dx, kHeightEdit, m_strHeight);
    DDX_Text(dx, kBaseElevEdit, m_strElevation);
    DDX_Control(dx, kGlassCombo, m_combo);
}

BOOL CGlassWallEditDlg::OnInitDialog() {
    CAcUiDialog::OnInitDialog();
    FillGlassTypeCombo(m_combo);
    if (m_pWall) GetCurtainWallGlassType(m_pWall, m_strGlassType);
    ShowGlassTypeChoice(m_combo, m_strGlassType);
    return TRUE;
}

void CGlassWallEditDlg::OnSelChangeGlassType() {
    UpdateData(TRUE);
    OnGlassTypeComboChange(m_combo, m_strGlassType);
    UpdateData(FALSE);
}

void CGlassWallEditDlg::OnOK() {
    // The edits are read before any check, so the typed values are used even when only the glass
    // type changed.
    UpdateData(TRUE);
    if (!m_pWall || m_pWall->upgradeOpen() != Acad::eOk) return;
    // A value shown with fewer decimals than it has is written back only when the user changed it.
    if (m_strElevation != m_strShownElevation) m_pWall->ChangeElevation(_wtof(m_strElevation), 0);
    // Height follows the same rule as elevation: an unchanged text leaves the stored value
    // untouched.
    if (m_strHeight != m_strShownHeight) m_pWall->SetHeight(_wtof(m_strHeight));
    SetCurtainWallGlassType(m_pWall, m_strGlassType);
    m_pWall->downgradeOpen();
    CAcUiDialog::OnOK();
}

// The dialog is hidden while the user picks in the drawing. The filter accepts only entities whose
// DXF type name is `VSK_SLAB`.
void CGlassWallEditDlg::OnTakeSlabHeight() {
    BeginEditorCommand();
    TEntitySet slab;
    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SLAB");
    const int rc = slab.FilterSelect(kPickSlabPrompt, filter);
    CompleteEditorCommand(TRUE);
    // On a cancelled or failed pick the dialog is shown again, and the fields keep their values.
    if (rc != RTNORM) {
        ShowWindow(SW_SHOW);
        return;
    }
    TSunBuilding building;
    building.InitFromEntity(slab, 0);
    // Both fields are replaced from the slab building. The wall itself changes only on OK, and
    // only for texts that differ from those first shown.
    m_strHeight = static_cast<const wchar_t*>(FormatLinearValue(building.Height));
    m_strElevation = static_cast<const wchar_t*>(FormatLinearValue(building.Elevation));
    UpdateData(FALSE);
}

void CGlassWallEditDlg::OnPickOuterSide() {
    // Typed edits are read first so that the `UpdateData(FALSE)` at the end does not overwrite
    // them.
    UpdateData(TRUE);
    BeginEditorCommand();
    TADSGePoint3d point;
    // Picks repeat until the prompt returns anything but `RTNORM`. Each accepted pick writes to
    // the wall at once, so cancelling the dialog afterwards does not undo it. With no wall, the
    // picker returns `RTERROR` and the loop never runs.
    while (PickWallOuterSide(m_pWall, point) == RTNORM) {
        const QVGeCurveSegment centre = m_pWall->OffsetGeomCenter(0, 0);
        // The returned point lies on a side curve. Which side of the centre line it falls on
        // decides which face is outer.
        const int side = centre.OnWhichSide(point);
        // A wall that cannot be opened for write skips this pick, and the prompt is shown again.
        if (m_pWall->upgradeOpen() != Acad::eOk) continue;
        m_pWall->SetExternal(1);
        // The side picked faces outwards, the other inwards.
        m_pWall->SetExternal(1, side != 0 ? 1 : 0);
        m_pWall->SetExternal(0, side != 0 ? 0 : 1);
        m_pWall->downgradeOpen();
    }
    CompleteEditorCommand(TRUE);
    UpdateData(FALSE);
}

// Returns `RTNORM` with the picked point moved onto the nearer side curve. A cancelled prompt
// returns the prompt's own code. Missing sides or a failed projection return `RTERROR`.
int PickWallOuterSide(const TDbWall* wall, TADSGePoint3d& point) {
    if (!wall) return RTERROR;
    QVGeCurveSegment side[2];
    if (!wall->GetSideCurve(side[0], side[1], 0.0, 0, true)) return RTERROR;
    TADSGePoint3d picked, foot[2];
    double dist[2] = {0, 0};
    for (;;) {
        ads_point answer = {0, 0, 0};
        const int rc = acedGetPoint(nullptr, kPickOuterSidePrompt, answer);
        if (rc != RTNORM) return rc;
        // `acedGetPoint` gives the point in the current UCS, while the side curves are compared in
        // world coordinates.
        picked = UcsToWcs(TADSGePoint3d(answer[0], answer[1], answer[2]), 0);
        for (int k = 0; k < 2; ++k) {
            if (side[k].ProjectToMe(picked, foot[k]) != RTNORM) return RTERROR;
            // In plan: the sides lie at the wall's elevation, the pick wherever it was given.
            dist[k] = picked.Distance2d(foot[k]);
        }
        // A pick away from both sides repeats the prompt without a message. For example, distances
        // {2e-7, 350} stop the loop.
        if (dist[0] <= kOnSideTolerance || dist[1] <= kOnSideTolerance) break;
    }
    // In that example side 0 is chosen. On an exact tie, side 1 wins.
    const int chosen = dist[0] < dist[1] ? 0 : 1;
    TADSGePoint3d on_centre, on_side;
    const QVGeCurveSegment centre = wall->OffsetGeomCenter(0, 0);
    // The chosen side must also project the point, because the result is that foot rather than the
    // raw pick.
    if (centre.ProjectToMe(picked, on_centre) != RTNORM || side[chosen].ProjectToMe(picked, on_side) != RTNORM) {
        acutPrintf(L"%ls", kBadPick);
        return RTERROR;
    }
    point = on_side;
    return RTNORM;
}
