// The dialog templates of the building-model commands.
#include "model_resources.h"

#include "build_elev_dlg.h"
#include "floor_import_dlg.h"

#include "insolar/model/balcony_panel.h"
#include "insolar/model/cutter_dialog.h"

#include "insolar/shell/ui/toolbar_tips.h"

#include "platform/mfc/ui/resources.h"

namespace insolar::model {

using namespace control_ids;

namespace {
/// The sun cutter panel: the place, date and time block (standard, interval and standard time
/// hidden), the heights and contour options, and the bitmap and tooltips of its mode toolbar.
void add_cutter_panel(ui::ResourceModule& m) {
    // The template is filled here as a local value and handed to the module whole by add_dialog,
    // so every control has to be added before that call.
    ui::DialogTemplate t;
    t.id = CCutterDlg::kTemplate;
    t.caption = L"光线切割器";
    t.font_name = L"宋体";
    t.font_size = 9;
    // Adds a control and then flags the newest entry of t.controls, so it must run right after its
    // own add_control. The hidden controls keep their ids in the template and are only marked as
    // not shown.
    auto hidden = [&](int id, ui::ControlKind kind, const wchar_t* text = L"", DWORD style = 0) {
        t.add_control(id, kind, text, style);
        t.controls.back().hidden = true;
    };
    // The standard label and combo are hidden. Together with the interval edit, spin, minute label
    // and standard-time button further down, this makes the hidden set of the place, date and time
    // block.
    hidden(1315, ui::ControlKind::Static, L"日照标准:");
    hidden(TSunDataSet::kStdCombo, ui::ControlKind::ComboBox, L"", CBS_DROPDOWNLIST);
    // Labels that no code addresses take the id -1.
    t.add_control(-1, ui::ControlKind::Static, L"地点:");
    t.add_control(TSunDataSet::kPlaceCombo, ui::ControlKind::ComboBox, L"", CBS_DROPDOWNLIST);
    hidden(TSunDataSet::kPickPlace, ui::ControlKind::Button, L"地点选择");
    t.add_control(-1, ui::ControlKind::Static, L"纬度:");
    // Latitude, longitude and time difference are read-only: the panel shows them but does not
    // take them as input.
    t.add_control(TSunDataSet::kLatitude, ui::ControlKind::Edit, L"", ES_READONLY);
    t.add_control(-1, ui::ControlKind::Static, L"经度:");
    t.add_control(TSunDataSet::kLongitude, ui::ControlKind::Edit, L"", ES_READONLY);
    t.add_control(-1, ui::ControlKind::Static, L"时差:");
    t.add_control(TSunDataSet::kTimeDiff, ui::ControlKind::Edit, L"", ES_READONLY);
    t.add_control(-1, ui::ControlKind::Static, L"时间:");
    t.add_control(TSunDataSet::kDatePicker, ui::ControlKind::DateTime);
    t.add_control(-1, ui::ControlKind::Static, L"节气:");
    t.add_control(TSunDataSet::kSTermCombo, ui::ControlKind::ComboBox, L"", CBS_DROPDOWNLIST);
    t.add_control(-1, ui::ControlKind::Static, L"开始:");
    t.add_control(TSunDataSet::kStartEdit, ui::ControlKind::Edit);
    t.add_control(-1, ui::ControlKind::Static, L"结束:");
    t.add_control(TSunDataSet::kEndEdit, ui::ControlKind::Edit);
    hidden(TSunDataSet::kIntervalEdit, ui::ControlKind::Edit);
    // UDS_AUTOBUDDY makes the spin's buddy the control added just before it, the interval edit.
    // Moving either line would give the spin another buddy.
    hidden(TSunDataSet::kIntervalSpin, ui::ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS);
    hidden(1120, ui::ControlKind::Static, L"分钟");
    hidden(TSunDataSet::kStdTime, ui::ControlKind::Button, L"标准时间");
    t.add_control(-1, ui::ControlKind::Static, L"计算高度:");
    t.add_control(CCutterDlg::kCalcHeightEdit, ui::ControlKind::Edit);
    t.add_control(-1, ui::ControlKind::Static, L"等高线高度：从");
    t.add_control(CCutterDlg::kLowestEdit, ui::ControlKind::Edit);
    t.add_control(-1, ui::ControlKind::Static, L"到");
    t.add_control(CCutterDlg::kTopEdit, ui::ControlKind::Edit);
    t.add_control(-1, ui::ControlKind::Static, L",间隔;");
    t.add_control(CCutterDlg::kIntervalEdit, ui::ControlKind::Edit);
    t.add_control(CCutterDlg::kMergeCheck, ui::ControlKind::CheckBox, L"自动与相邻光线切割器的等高线合并");
    t.add_control(CCutterDlg::kShowAllCheck, ui::ControlKind::CheckBox, L"显示所有等高线");
    // WS_GROUP on OK closes the group of the controls before it, so arrow keys stay inside the
    // groups above.
    t.add_control(IDOK, ui::ControlKind::Button, L"确定", WS_GROUP);
    t.add_control(IDCANCEL, ui::ControlKind::Button, L"退出");
    m.add_dialog(t);
    // One strip of three 16-pixel images side by side: 3 * 16 = 48 wide and 15 high.
    m.add_bitmap(CCutterDlg::kToolbarId, {3 * 16, 15});
    const wchar_t* tips[3] = {L"两点自由绘制", L"选择日照窗自动生成", L"选墙边自动生成"};
    // Each tip is stored under its button's id, which is how tooltip_from_resources finds it. The
    // order of tips must match kModeButtons.
    for (int k = 0; k < 3; ++k) m.add_string(CCutterDlg::kModeButtons[k], tips[k]);
}
}  // namespace

ui::ResourceModule& model_resources() {
    // The lambda runs once, on the first call. The module is allocated with new and never deleted,
    // so the reference returned stays valid for the rest of the process.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("insolar_model");
        ui::DialogTemplate t;
        t.id = CBuildElev::IDD;
        t.caption = L"建筑标高选项";
        // Tab order gives the radio indexes: top 0, height 1, base 2.
        t.add_control(kTopElevationRadio, ui::ControlKind::Radio, L"标注建筑顶标高", WS_GROUP);
        t.add_control(kHeightRadio, ui::ControlKind::Radio, L"标注建筑高度");
        t.add_control(kBaseElevationRadio, ui::ControlKind::Radio, L"标注建筑底标高");
        // WS_GROUP on OK ends the radio group, so the three radios form one group.
        t.add_control(IDOK, ui::ControlKind::Button, L"确定", WS_GROUP);
        t.add_control(IDCANCEL, ui::ControlKind::Button, L"取消");
        m->add_dialog(t);

        // The three check boxes use the ids that CImportOptionDlg declares, so the dialog class
        // and this template agree.
        ui::DialogTemplate import;
        import.id = CImportOptionDlg::IDD;
        import.caption = L"导入建筑模型";
        import.add_control(-1, ui::ControlKind::GroupBox, L"除建筑轮廓外,还导入");
        import.add_control(CImportOptionDlg::kWindowsCheck, ui::ControlKind::CheckBox, L"窗");
        import.add_control(CImportOptionDlg::kRoofsCheck, ui::ControlKind::CheckBox, L"屋顶");
        import.add_control(CImportOptionDlg::kBalconiesCheck, ui::ControlKind::CheckBox, L"阳台");
        import.add_control(IDOK, ui::ControlKind::Button, L"确定", WS_GROUP);
        import.add_control(IDCANCEL, ui::ControlKind::Button, L"取消");
        m->add_dialog(import);

        ui::DialogTemplate balcony;
        balcony.id = CSunBalconyDlg::IDD;
        balcony.caption = L"绘制阳台";
        balcony.add_control(-1, ui::ControlKind::Static, L"阳台高度:");
        balcony.add_control(kRailHeightEdit, ui::ControlKind::Edit);
        balcony.add_control(-1, ui::ControlKind::Static, L"伸出距离:");
        balcony.add_control(kProjectionEdit, ui::ControlKind::Edit);
        balcony.add_control(-1, ui::ControlKind::Static, L"标高:");
        balcony.add_control(kElevationEdit, ui::ControlKind::Edit);
        balcony.add_control(-1, ui::ControlKind::Static, L"层高:");
        // CBS_DROPDOWN, unlike the CBS_DROPDOWNLIST combos of the cutter panel, lets the user type
        // a floor height that is not in the list.
        balcony.add_control(kFloorHeightCombo, ui::ControlKind::ComboBox, L"", CBS_DROPDOWN);
        balcony.add_control(-1, ui::ControlKind::Static, L"重复层数:");
        balcony.add_control(kFloorsEdit, ui::ControlKind::Edit);
        // The spin follows its edit and is its buddy: the arrows write the number into it.
        balcony.add_control(kFloorsSpin, ui::ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS);
        m->add_dialog(balcony);
        // The kind toolbar: five 16 x 15 images, and its tooltips by button id.
        m->add_bitmap(CSunBalconyDlg::kToolbarId, {5 * 16, 15});
        const wchar_t* tips[5] = {L"凹阳台", L"矩形三面阳台", L"阴角阳台", L"任意绘制", L"选择已有路径生成"};
        // The tips are keyed by kKindButtons in array order, so both arrays must list the five
        // kinds in the same order.
        for (int k = 0; k < 5; ++k) m->add_string(CSunBalconyDlg::kKindButtons[k], tips[k]);
        // The cutter panel goes into the same module, so its templates and tooltips are found
        // through model_resources as well.
        add_cutter_panel(*m);
        return m;
    }();
    return *module;
}

BOOL tooltip_from_resources(NMHDR* hdr, LRESULT* result) {
    // Calling model_resources() here builds the table if no dialog has built it yet, so tooltips
    // resolve even before any template is used.
    return insolar::shell::tooltip_from_module(model_resources(), hdr, result);
}

}  // namespace insolar::model
