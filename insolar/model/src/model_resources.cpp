// The dialog templates of the building-model commands.
#include "model_resources.h"

#include "build_elev_dlg.h"

#include "insolar/model/balcony_panel.h"

#include "platform/mfc/ui/resources.h"

namespace insolar::model {

using namespace control_ids;

namespace {
/// Appends a control to `t`, in tab order.
void add(ui::DialogTemplate& t, int id, ui::ControlKind kind, const wchar_t* text = L"", DWORD style = 0) {
    ui::ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.style = style;
    t.controls.push_back(c);
}
}  // namespace

ui::ResourceModule& model_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("insolar_model");
        ui::DialogTemplate t;
        t.id = CBuildElev::IDD;
        t.caption = L"建筑标高选项";
        // Tab order gives the radio indexes: top 0, height 1, base 2.
        add(t, kTopElevationRadio, ui::ControlKind::Radio, L"标注建筑顶标高", WS_GROUP);
        add(t, kHeightRadio, ui::ControlKind::Radio, L"标注建筑高度");
        add(t, kBaseElevationRadio, ui::ControlKind::Radio, L"标注建筑底标高");
        add(t, IDOK, ui::ControlKind::Button, L"确定", WS_GROUP);
        add(t, IDCANCEL, ui::ControlKind::Button, L"取消");
        m->add_dialog(t);

        ui::DialogTemplate balcony;
        balcony.id = CSunBalconyDlg::IDD;
        balcony.caption = L"绘制阳台";
        add(balcony, -1, ui::ControlKind::Static, L"阳台高度:");
        add(balcony, kRailHeightEdit, ui::ControlKind::Edit);
        add(balcony, -1, ui::ControlKind::Static, L"伸出距离:");
        add(balcony, kProjectionEdit, ui::ControlKind::Edit);
        add(balcony, -1, ui::ControlKind::Static, L"标高:");
        add(balcony, kElevationEdit, ui::ControlKind::Edit);
        add(balcony, -1, ui::ControlKind::Static, L"层高:");
        add(balcony, kFloorHeightCombo, ui::ControlKind::ComboBox, L"", CBS_DROPDOWN);
        add(balcony, -1, ui::ControlKind::Static, L"重复层数:");
        add(balcony, kFloorsEdit, ui::ControlKind::Edit);
        // The spin follows its edit and is its buddy: the arrows write the number into it.
        add(balcony, kFloorsSpin, ui::ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS);
        m->add_dialog(balcony);
        // The kind toolbar: five 16 x 15 images, and its tooltips by button id.
        m->add_bitmap(CSunBalconyDlg::kToolbarId, {5 * 16, 15});
        const wchar_t* tips[5] = {L"凹阳台", L"矩形三面阳台", L"阴角阳台", L"任意绘制", L"选择已有路径生成"};
        for (int k = 0; k < 5; ++k) m->add_string(CSunBalconyDlg::kKindButtons[k], tips[k]);
        return m;
    }();
    return *module;
}

}  // namespace insolar::model
