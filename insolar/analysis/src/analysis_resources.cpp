// The dialog templates of the analysis commands.
#include "analysis_resources.h"

#include "insolar/analysis/building_table_dlg.h"
#include "insolar/analysis/fast_window_insert.h"
#include "insolar/analysis/point_insert.h"
#include "insolar/analysis/single_window.h"
#include "insolar/analysis/window_insert.h"

#include "platform/mfc/ui/resources.h"

#include <utility>

namespace insolar::analysis {

using namespace control_ids;

namespace {

// Each spin follows its edit and is its buddy: the arrows write the number into it.
constexpr DWORD kBuddySpin = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS;

/// An edit labelled `label`, with its spin when `spin` is not 0.
void add_edit(ui::DialogTemplate& t, const wchar_t* label, int edit, int spin = 0) {
    // The label takes id -1, and the edit is added right after it. The spin is added last because
    // UDS_AUTOBUDDY makes the control just before it in tab order its buddy, so moving the spin
    // ahead of its edit would attach it to the label.
    t.add_control(-1, ui::ControlKind::Static, label);
    t.add_control(edit, ui::ControlKind::Edit, L"");
    if (spin) t.add_control(spin, ui::ControlKind::Spin, L"", kBuddySpin);
}

void add_combo(ui::DialogTemplate& t, const wchar_t* label, int combo) {
    t.add_control(-1, ui::ControlKind::Static, label);
    // CBS_DROPDOWN makes the combo editable, so a value can be typed in as well as picked from the
    // list.
    t.add_control(combo, ui::ControlKind::ComboBox, L"", CBS_DROPDOWN);
}

/// The point panel of TInsSunPt, the bitmap of its mode toolbar and the buttons' tooltips.
void add_point_panel(ui::ResourceModule& m) {
    ui::DialogTemplate t;
    t.id = CInsSunPtDlg::IDD;
    t.caption = L"布分析点";
    add_edit(t, L"层号", kFloorNoEdit, kFloorNoSpin);
    add_edit(t, L"编号", kWindowNoEdit, kWindowNoSpin);
    add_edit(t, L"层数", kRepeatEdit, kRepeatSpin);
    add_combo(t, L"层高", kFloorHeightCombo);
    add_edit(t, L"标高", kSillEdit);
    add_edit(t, L"间距", kPointSpacingEdit);
    m.add_dialog(t);
    // The mode toolbar bitmap is 3 × 16 wide and 15 high: one 16-wide image for each of the three
    // mode buttons, side by side.
    m.add_bitmap(CInsSunPtDlg::kToolbarId, {3 * 16, 15});
    const wchar_t* tips[3] = {L"选墙边自动插入", L"点取两点自动插入", L"选墙边插入一点"};
    // Each tooltip is stored under its button's id. tips[k] pairs with kModeButtons[k] by
    // position, so the two arrays must stay in the same order.
    for (int k = 0; k < 3; ++k) m.add_string(CInsSunPtDlg::kModeButtons[k], tips[k]);
}

/// The fast window panel of TAutoSunWin.
void add_fast_window_panel(ui::ResourceModule& m) {
    ui::DialogTemplate t;
    t.id = CDlgFastInWin::IDD;
    t.caption = L"快速插窗";
    add_edit(t, L"层    号", kFloorNoEdit, kFloorNoSpin);
    add_edit(t, L"窗    位", kWindowNoEdit, kWindowNoSpin);
    add_edit(t, L"窗台标高", kSillEdit);
    add_edit(t, L"重复层数", kRepeatEdit, kRepeatSpin);
    add_combo(t, L"层高", kFloorHeightCombo);
    add_combo(t, L"窗高", kHeightCombo);
    add_combo(t, L"窗宽", kWidthCombo);
    add_edit(t, L"窗距墙端", kWallEndEdit);
    add_edit(t, L"窗间距离", kWindowGapEdit);
    m.add_dialog(t);
}

}  // namespace

ui::ResourceModule& analysis_resources() {
    // The lambda runs once, on the first call (function-local static). The module is created with
    // new and is never deleted here, so its templates stay registered for every later dialog.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("insolar_analysis");
        // The window panel: 1054 with the width combo, 1026 without.
        for (UINT id : {CDlgInsWin::kSequenceTemplate, CDlgInsWin::kTwoPointTemplate}) {
            ui::DialogTemplate t;
            t.id = id;
            t.caption = L"顺序插窗";
            // The window panel pushes ControlTemplates directly instead of using add_edit and
            // add_combo, because those helpers cannot set the hidden flag.
            auto add = [&](int control, ui::ControlKind kind, const wchar_t* text, DWORD style = 0, bool hidden = false) {
                ui::ControlTemplate c;
                c.id = control;
                c.kind = kind;
                c.text = text;
                c.style = style;
                c.hidden = hidden;
                t.controls.push_back(c);
            };
            const bool no_width = id == CDlgInsWin::kTwoPointTemplate;
            // Each spin follows its edit and is its buddy: the arrows write the number into it.
            constexpr DWORD kBuddySpin = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS;
            add(-1, ui::ControlKind::Static, L"层号");
            add(kFloorNoEdit, ui::ControlKind::Edit, L"");
            // As in add_edit, each spin comes straight after its edit so that it becomes that
            // edit's buddy.
            add(kFloorNoSpin, ui::ControlKind::Spin, L"", kBuddySpin);
            add(-1, ui::ControlKind::Static, L"窗位");
            add(kWindowNoEdit, ui::ControlKind::Edit, L"");
            add(kWindowNoSpin, ui::ControlKind::Spin, L"", kBuddySpin);
            add(-1, ui::ControlKind::Static, L"窗台标高");
            add(kSillEdit, ui::ControlKind::Edit, L"");
            add(-1, ui::ControlKind::Static, L"重复层数");
            add(kRepeatEdit, ui::ControlKind::Edit, L"");
            add(kRepeatSpin, ui::ControlKind::Spin, L"", kBuddySpin);
            add(-1, ui::ControlKind::Static, L"层高");
            add(kFloorHeightCombo, ui::ControlKind::ComboBox, L"", CBS_DROPDOWN);
            add(-1, ui::ControlKind::Static, L"窗高");
            add(kHeightCombo, ui::ControlKind::ComboBox, L"", CBS_DROPDOWN);
            add(-1, ui::ControlKind::Static, L"窗宽", 0, no_width);
            // For id 1026, no_width is true, so kWidthCombo still exists in the template but is
            // never shown.
            add(kWidthCombo, ui::ControlKind::ComboBox, L"", CBS_DROPDOWN, no_width);
            m->add_dialog(t);
        }
        add_point_panel(*m);
        add_fast_window_panel(*m);
        // The building-table options are four check boxes followed by OK and Cancel. None of these
        // controls is given a position here.
        ui::DialogTemplate table;
        table.id = CBuildingTableDlg::IDD;
        table.caption = L"建筑统计列表";
        auto check = [&](int control, const wchar_t* text) {
            ui::ControlTemplate c;
            c.id = control;
            c.kind = ui::ControlKind::CheckBox;
            c.text = text;
            table.controls.push_back(c);
        };
        check(kPlannedInSite, L"统计基地内拟建建筑");
        check(kSubjectsOutside, L"统计基地外参与叠加分析的主体建筑");
        check(kObjectsOutside, L"统计基地外阴影分析范围内的客体建筑");
        check(kBaseElevation, L"输出建筑底标高");
        // Each pair is unpacked into a button id and its caption. OK comes before Cancel.
        for (auto [id, text] : {std::pair{IDOK, L"确定"}, std::pair{IDCANCEL, L"取消"}}) {
            ui::ControlTemplate c;
            c.id = id;
            c.kind = ui::ControlKind::Button;
            c.text = text;
            table.controls.push_back(c);
        }
        m->add_dialog(table);

        // The single-window dialog: the two grids take the places of these list boxes.
        ui::DialogTemplate single;
        single.id = CDlgSunWin::IDD;
        single.caption = L"单窗分析";
        auto put = [&](int control, ui::ControlKind kind, const wchar_t* text, int x, int y, int cx, int cy,
                       bool disabled = false) {
            ui::ControlTemplate c;
            c.id = control;
            c.kind = kind;
            c.text = text;
            c.x = x;
            c.y = y;
            c.cx = cx;
            c.cy = cy;
            c.disabled = disabled;
            single.controls.push_back(c);
        };
        // Both grid placeholders share the rectangle 7,7 to 407,167, so they overlap exactly.
        put(CDlgSunWin::kMainGrid, ui::ControlKind::ListBox, L"", 7, 7, 400, 160);
        put(CDlgSunWin::kOverlayGrid, ui::ControlKind::ListBox, L"", 7, 7, 400, 160);
        // The buttons are 60 wide and step by 68 (an 8 gap): 7, 75, 143. On the right, 279 and 347
        // end at 347 + 60 = 407, the grids' right edge.
        put(CDlgSunWin::kReset, ui::ControlKind::Button, L"初始状态", 7, 175, 60, 14);
        put(CDlgSunWin::kMerge, ui::ControlKind::Button, L"主体合并", 75, 175, 60, 14);
        put(CDlgSunWin::kOverlay, ui::ControlKind::Button, L"叠加分析", 143, 175, 60, 14);
        // The table-output button starts disabled. Nothing in this template enables it.
        put(IDOK, ui::ControlKind::Button, L"输出表格", 279, 175, 60, 14, /*disabled=*/true);
        put(IDCANCEL, ui::ControlKind::Button, L"取消", 347, 175, 60, 14);
        m->add_dialog(single);
        return m;
    }();
    return *module;
}

}  // namespace insolar::analysis
