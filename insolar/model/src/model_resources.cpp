// The dialog templates of the building-model commands.
#include "model_resources.h"

#include "build_elev_dlg.h"

#include "platform/mfc/ui/resources.h"

namespace insolar::model {

using namespace control_ids;

ui::ResourceModule& model_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("insolar_model");
        ui::DialogTemplate t;
        t.id = CBuildElev::IDD;
        t.caption = L"建筑标高选项";
        auto add = [&](int id, ui::ControlKind kind, const wchar_t* text, DWORD style = 0) {
            ui::ControlTemplate c;
            c.id = id;
            c.kind = kind;
            c.text = text;
            c.style = style;
            t.controls.push_back(c);
        };
        // Tab order gives the radio indexes: top 0, height 1, base 2.
        add(kTopElevationRadio, ui::ControlKind::Radio, L"标注建筑顶标高", WS_GROUP);
        add(kHeightRadio, ui::ControlKind::Radio, L"标注建筑高度");
        add(kBaseElevationRadio, ui::ControlKind::Radio, L"标注建筑底标高");
        add(IDOK, ui::ControlKind::Button, L"确定", WS_GROUP);
        add(IDCANCEL, ui::ControlKind::Button, L"取消");
        m->add_dialog(t);
        return m;
    }();
    return *module;
}

}  // namespace insolar::model
