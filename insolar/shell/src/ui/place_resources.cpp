// Templates of the place dialogs: the picker "地区" (1043), the place database editor "地区数据库"
// (1015) and its replace question "提示" (1480).
#include "insolar/shell/ui/ui_resources.h"

#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/ui_types.h"

namespace insolar::shell {
namespace {

// One control row of a template; style and geometry default to 0, so a row can give only id, kind
// and text.
struct Control {
    int id;
    ui::ControlKind kind;
    const wchar_t* text;
    // Style flags are passed as given, for example ES_READONLY or LBS_NOTIFY.
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

// Copies each row into a ControlTemplate in the order given and sets one font for the whole
// dialog.
ui::DialogTemplate make_template(UINT id, const wchar_t* caption, std::initializer_list<Control> controls) {
    ui::DialogTemplate t;
    t.id = id;
    t.caption = caption;
    // Every template here uses the same 9-point font.
    t.font_name = L"宋体";
    t.font_size = 9;
    for (const Control& c : controls) {
        ui::ControlTemplate ct;
        ct.id = c.id;
        ct.kind = c.kind;
        ct.text = c.text;
        ct.style = c.style;
        ct.x = c.x;
        ct.y = c.y;
        ct.cx = c.cx;
        ct.cy = c.cy;
        t.controls.push_back(ct);
    }
    return t;
}

}  // namespace

void add_place_templates(ui::ResourceModule& module) {
    using K = ui::ControlKind;
    // kNoId marks group boxes and labels that code never looks up.
    constexpr int kNoId = -1;
    // Ids 1 and 2 are the standard IDOK and IDCANCEL. LBS_NOTIFY makes the two list boxes send
    // selection-change and double-click messages to the dialog.
    module.add_dialog(make_template(1043, L"地区",
                                    {
                                        {kNoId, K::GroupBox, L"当前地区"},
                                        {1085, K::Static, L"地区:"},
                                        {1142, K::Edit, L"", ES_READONLY},
                                        {1086, K::Static, L"经度:"},
                                        {1126, K::Edit, L"", ES_READONLY},
                                        {1087, K::Static, L"纬度:"},
                                        {1127, K::Edit, L"", ES_READONLY},
                                        {1092, K::Static, L"说明："},
                                        {1133, K::Edit, L"", ES_READONLY},
                                        {kNoId, K::GroupBox, L"地区选择"},
                                        {1089, K::Static, L"省份"},
                                        {1122, K::ListBox, L"", LBS_NOTIFY},
                                        {1090, K::Static, L"地区和城市"},
                                        {1123, K::ListBox, L"", LBS_NOTIFY},
                                        {1134, K::Button, L"编辑数据文件"},
                                        {1, K::Button, L"确定"},
                                        {2, K::Button, L"取消"},
                                    }));
    // The list box is the only control here with a position and size given.
    module.add_dialog(make_template(1015, L"地区数据库",
                                    {
                                        {1, K::Button, L"确定"},
                                        // The grid takes the place of this list box when the dialog opens.
                                        {1304, K::ListBox, L"", 0, 7, 6, 343, 213},
                                        {2, K::Button, L"取消"},
                                        {1344, K::Button, L"导入数据"},
                                    }));
    // BS_DEFPUSHBUTTON makes the IDOK button the one Enter presses.
    module.add_dialog(make_template(1480, L"提示",
                                    {
                                        {1, K::Button, L"替换", BS_DEFPUSHBUTTON},
                                        {2, K::Button, L"取消"},
                                        {kNoId, K::Static, L"是否替换已有项？"},
                                    }));
}

}  // namespace insolar::shell
