// The dialog templates of the settings commands and of the analysis parameter and table dialogs.
// Every analysis template repeats the controls of the place, date and time block (hidden where a
// dialog does not show them, so that the block's data exchange still finds them) and adds its own.
#include "settings_templates.h"

#include "platform/mfc/ui/controls.h"

#include <initializer_list>

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::DialogTemplate;

constexpr ControlKind kStatic = ControlKind::Static, kGroup = ControlKind::GroupBox, kButton = ControlKind::Button,
                      kCheck = ControlKind::CheckBox, kRadio = ControlKind::Radio, kEdit = ControlKind::Edit,
                      kCombo = ControlKind::ComboBox, kList = ControlKind::ListBox;

// One control: id, kind, text; `first` starts a radio group; `hidden` keeps it out of sight.
struct Ctl {
    // Only id and kind are needed in a brace list; the other fields keep these defaults.
    int id;
    ControlKind kind;
    const wchar_t* text = L"";
    bool first = false;
    bool hidden = false;
    DWORD style = 0;
};

// `first` adds WS_GROUP, which starts a new tab/radio group and ends the previous one. A combo box
// with no style of its own becomes a drop-down list; any explicit style replaces that default.
void add(DialogTemplate& t, const Ctl& c) {
    ControlTemplate ct;
    ct.id = c.id;
    ct.kind = c.kind;
    ct.text = c.text;
    ct.style = c.style | (c.first ? WS_GROUP : 0);
    if (c.kind == kCombo && !c.style) ct.style |= CBS_DROPDOWNLIST;
    ct.hidden = c.hidden;
    t.controls.push_back(ct);
}

void add(DialogTemplate& t, std::initializer_list<Ctl> controls) {
    for (const Ctl& c : controls) add(t, c);
}

// Every template uses 宋体 9 unless a font is given; only nj_set passes its own.
DialogTemplate make(UINT id, const wchar_t* caption, const wchar_t* font = L"宋体", int size = 9) {
    DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.font_name = font;
    t.font_size = size;
    return t;
}

// What the shared block shows on a template.
struct BlockLayout {
    bool hidden = false;             // the whole block is carried but not shown
    bool std_time = true;            // button 1256 "标准时间"
    int start_label = 1091;          // 1249 on the outline templates, whose label changes
    const wchar_t* interval_label = L"计算精度:";
    bool moment_edit = false;        // 1075 at the place of the start edit
};

// Adds the shared place, standard, date and time controls. Their ids are the ones the common
// analysis dialog exchanges, so they must not change, and `hidden` is applied to every control in
// the block.
void add_block(DialogTemplate& t, const BlockLayout& b = {}) {
    const bool h = b.hidden;
    add(t, {{-1, kGroup, L"地点", false, h},
            {1315, kStatic, L"日照标准:", false, h},
            {1244, kCombo, L"", false, h},
            {-1, kStatic, L"当前地点:", false, h},
            {1007, kCombo, L"", false, h},
            {1170, kButton, L"地点选择", false, h},
            {-1, kStatic, L"纬度:", false, h},
            {1027, kEdit, L"", false, h, ES_READONLY},
            {-1, kStatic, L"经度:", false, h},
            {1028, kEdit, L"", false, h, ES_READONLY},
            {-1, kStatic, L"时差:", false, h},
            {1227, kEdit, L"", false, h, ES_READONLY},
            {-1, kGroup, L"时间", false, h},
            {1243, ControlKind::DateTime, L"", false, h},
            {-1, kStatic, L"节气:", false, h},
            {1009, kCombo, L"", false, h},
            {b.start_label, kStatic, L"开始:", false, h},
            {1245, kEdit, L"", false, h}});
    // The moment edit is always hidden, even when the rest of the block is shown.
    if (b.moment_edit) add(t, {1075, kEdit, L"", false, true});
    add(t, {{1095, kStatic, L"结束:", false, h},
            {1246, kEdit, L"", false, h},
            {1190, kStatic, b.interval_label, false, h},
            {1116, kEdit, L"", false, h},
            {1030, ControlKind::Spin, L"", false, h, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS},
            {1120, kStatic, L"分钟", false, h}});
    // The standard-time button is left out completely, not hidden, when the block is hidden.
    if (b.std_time && !h) add(t, {1256, kButton, L"标准时间"});
}

void add_ok_cancel(DialogTemplate& t, const wchar_t* ok = L"确定", const wchar_t* cancel = L"取消") {
    // OK starts its own group, so it is not joined to a radio group added just before it.
    add(t, {{IDOK, kButton, ok, true}, {IDCANCEL, kButton, cancel}});
}

void add_height(DialogTemplate& t, const wchar_t* label = L"计算高度:") {
    // The label has no id (-1), and the edit is always 1180.
    add(t, {{-1, kStatic, label}, {1180, kEdit}});
}

// ---- settings commands ----

DialogTemplate color_table() {
    // Only this template sets its size explicitly.
    DialogTemplate t = make(1149, L"颜色表");
    t.cx = 163;
    t.cy = 162;
    // 1059 is where CDlgColorTable creates its grid, and 1244 is the standard combo the base
    // dialog switches.
    add(t, {{1315, kStatic, L"日照标准:"}, {1244, kCombo}, {1059, kList}, {1305, kButton, L"标 注<"},
            {IDOK, kButton, L"确  定", true}, {IDCANCEL, kButton, L"退  出"}});
    // The rest of the block, hidden, for the base dialog's exchange.
    add(t, {{1009, kCombo, L"", false, true},
            {1007, kCombo, L"", false, true},
            {1027, kEdit, L"", false, true},
            {1028, kEdit, L"", false, true},
            {1170, kButton, L"地点选择", false, true},
            {1227, kEdit, L"", false, true},
            {1243, ControlKind::DateTime, L"", false, true},
            {1245, kEdit, L"", false, true},
            {1246, kEdit, L"", false, true},
            {1116, kEdit, L"", false, true},
            {1030, ControlKind::Spin, L"", false, true},
            {1306, kList, L"", false, true},
            {1307, kButton, L"标  注<", false, true}});
    return t;
}

DialogTemplate nj_set() {
    // Ids 1050–1055 are the ones CNJSetDlg::DoDataExchange reads.
    DialogTemplate t = make(1135, L"南京高级选项", L"MS Shell Dlg", 8);
    add(t, {{-1, kGroup, L"客体范围设置"},
            {-1, kStatic, L"东西端最小范围(m):"},
            {1050, kEdit},
            {-1, kStatic, L"东西端最大范围(m):"},
            {1051, kEdit},
            {-1, kStatic, L"东西范围系数:"},
            {1052, kEdit},
            {-1, kGroup, L"主体范围设置"},
            {-1, kStatic, L"东西端最小范围(m):"},
            {1053, kEdit},
            {-1, kStatic, L"东西端最大范围(m):"},
            {1054, kEdit},
            {-1, kStatic, L"东西范围系数:"},
            {1055, kEdit}});
    add_ok_cancel(t);
    return t;
}

// Used for both the sunlight (1046) and glare (1160) templates, which differ only in id, caption
// and group label. Here 1245 is the unit combo, and 1216–1218 and 1221 are the four precision
// edits.
DialogTemplate precision(UINT id, const wchar_t* caption, const wchar_t* std_group) {
    DialogTemplate t = make(id, caption);
    add(t, {{-1, kStatic, L"绘图单位："},
            {1245, kCombo},
            {-1, kGroup, L"计算精度"},
            {-1, kStatic, L"距离精度:"},
            {1216, kEdit},
            {-1, kStatic, L"角度精度:"},
            {1217, kEdit},
            {-1, kStatic, L"分弧精度:"},
            {1218, kEdit},
            {-1, kStatic, L"窗偏墙外:"},
            {1221, kEdit},
            {-1, kGroup, std_group},
            {-1, kStatic, L"当前标准:"},
            {1244, kCombo},
            {-1, kStatic, L"地点:"},
            {1007, kCombo},
            {4, kButton, L"标注当前设置＜"}});
    add_ok_cancel(t);
    return t;
}

// ---- analysis parameter dialogs ----

DialogTemplate multi_point() {
    DialogTemplate t = make(1039, L"多点分析");
    add_block(t);
    add_height(t);
    // The detailed-output check box is carried hidden.
    add(t, {{-1, kStatic, L"网格大小:"}, {1196, kEdit}, {1360, kCheck, L"输出详细结果", false, true}});
    add_ok_cancel(t);
    return t;
}

// Shared by the 遮挡分析 (1131) and 遮挡范围 (1080) templates.
DialogTemplate client_scope(UINT id, const wchar_t* caption) {
    DialogTemplate t = make(id, caption);
    add_block(t);
    add_height(t);
    add_ok_cancel(t);
    return t;
}

DialogTemplate nj_client_scope() {
    DialogTemplate t = make(1136, L"南京客体范围设置");
    add_block(t);
    add_height(t);
    // The north-end coefficient edit is 1267.
    add(t, {{-1, kStatic, L"北端范围系数:"}, {1267, kEdit}});
    add_ok_cancel(t);
    return t;
}

DialogTemplate nj_shadow_scope() {
    DialogTemplate t = make(1137, L"南京主体范围设置");
    add_block(t);
    // This template has no height field, unlike the client-scope ones.
    add(t, {{-1, kStatic, L"南端范围系数:"}, {1247, kEdit}, {-1, kStatic, L"相邻高层建筑最大高度(m):"}, {1258, kEdit}});
    add_ok_cancel(t);
    return t;
}

// The outline templates relabel the start field with id 1249, name the interval "计算间隔", and carry
// the hidden moment edit 1075.
DialogTemplate outline(UINT id, const wchar_t* caption, bool pole) {
    DialogTemplate t = make(id, caption);
    BlockLayout b;
    b.start_label = 1249;
    b.interval_label = L"计算间隔:";
    b.moment_edit = true;
    add_block(t, b);
    add(t, {1230, kCheck, L"计算多个时刻"});
    add_height(t, pole ? L"受影面高度:" : L"计算高度:");
    if (pole) {
        // 1252 starts the radio group, and the `first` on the 竿高从 static (1254) closes it, so the
        // two drawing-mode radios form a pair.
        add(t, {{1231, kCheck, L"计算多个高度"},
                {1252, kRadio, L"绘制反日影棒图", true},
                {1253, kRadio, L"绘制正日影棒图"},
                {1254, kStatic, L"竿高从", true},
                {1181, kEdit},
                {-1, kStatic, L"到"},
                {1182, kEdit},
                {-1, kStatic, L"间隔"},
                {1183, kEdit}});
    }
    add_ok_cancel(t);
    return t;
}

// Each `first` opens a new radio group, giving three pairs: hours/minutes, plane/facade and
// micro-area/fitting. The grid-size label has `first` so the last pair ends before the grid-size
// edit. The grid size and smoothing controls are never hidden.
void add_time_line_fields(DialogTemplate& t, bool hide_series, const wchar_t* series_label) {
    const bool h = hide_series;
    add_height(t);
    add(t, {{-1, kStatic, series_label, false, h},
            {1016, kEdit, L"", false, h},
            {1237, kRadio, L"小时", true, h},
            {1238, kRadio, L"分钟", false, h},
            {1248, kRadio, L"平面等照时线", true, h},
            {1247, kRadio, L"立面等照时线", false, h},
            {1240, kRadio, L"微区法", true, h},
            {1239, kRadio, L"拟合法", false, h},
            {-1, kStatic, L"网格大小:", true},
            {1196, kEdit},
            {1275, kCheck, L"光滑处理"},
            {1272, kCheck, L"显示数字网格,标注间距(网格数):", false, h},
            {1008, kCombo, L"", false, h}});
}

DialogTemplate time_line() {
    DialogTemplate t = make(1041, L"等照时线");
    add_block(t);
    add_time_line_fields(t, false, L"等照时间序列:");
    add_ok_cancel(t);
    return t;
}

DialogTemplate nj_time_line() {
    DialogTemplate t = make(1138, L"日照控制线");
    add_block(t);
    // The series and method controls are carried hidden, and the cumulative and continuous-hours
    // fields below replace them.
    add_time_line_fields(t, true, L"等照时间序列:");
    add(t, {{1273, kCheck, L"累计日照时数:"},
            {1236, kEdit},
            {1268, kRadio, L"小时", true},
            {1269, kRadio, L"分钟"},
            {1274, kCheck, L"连续日照时数:", true},
            {1182, kEdit},
            {1270, kRadio, L"小时", true},
            {1271, kRadio, L"分钟"}});
    add_ok_cancel(t);
    return t;
}

DialogTemplate decrease() {
    DialogTemplate t = make(1139, L"日照等恶化线");
    add_block(t);
    // Identical to time_line apart from the id, caption and series label.
    add_time_line_fields(t, false, L"等恶化时间序列:");
    add_ok_cancel(t);
    return t;
}

DialogTemplate surface() {
    DialogTemplate t = make(1486, L"坡地日照");
    add_block(t);
    // These controls are added before the height field, so they come first in the control list.
    add(t, {{-1, kStatic, L"等照时间序列:"},
            {1016, kEdit},
            {1237, kRadio, L"小时", true},
            {1238, kRadio, L"分钟"},
            {-1, kStatic, L"网格大小:", true},
            {1196, kEdit}});
    add_height(t);
    add(t, {{1345, kCheck, L"显示网格"},
            {1272, kCheck, L"显示数字"},
            {1348, kCheck, L"手动指定网格输出位置"},
            {1350, kCheck, L"建筑表面分析"}});
    add_ok_cancel(t);
    return t;
}

DialogTemplate valid_sun(UINT id, const wchar_t* caption, bool outline_sun) {
    DialogTemplate t = make(id, caption);
    add_block(t);
    add_height(t);
    const bool h = outline_sun;
    // When outline_sun is true, both radio pairs are hidden, and the deterioration check and
    // alarm-time fields are added after the sample distance.
    add(t, {{1238, kRadio, L"移动客体", true, h},
            {1239, kRadio, L"移动主体", false, h},
            {1241, kRadio, L"窗位置日照", true, h},
            {1242, kRadio, L"采样点日照", false, h},
            {1240, kCheck, L"数字显示", true},
            {1248, kCheck, outline_sun ? L"显示小于1小时的日照时间" : L"显示小于1时间的日照时间"},
            {-1, kStatic, L"采样点距:"},
            {1182, kEdit}});
    if (outline_sun) add(t, {{1247, kCheck, L"恶化分析"}, {-1, kStatic, L"报警时间:"}, {1229, kEdit}, {1121, kStatic, L"小时"}});
    add_ok_cancel(t);
    return t;
}

// ---- window and point table dialogs ----

void add_min_time(DialogTemplate& t, const wchar_t* label) {
    // The minimum-time edit is 1229, followed by its own hours/minutes radio pair.
    add(t, {{-1, kStatic, label}, {1229, kEdit}, {1237, kRadio, L"小时", true}, {1238, kRadio, L"分钟"}});
}

DialogTemplate win_table(UINT id, const wchar_t* caption, bool advance) {
    DialogTemplate t = make(id, caption);
    add_block(t);
    add(t, {{1208, kRadio, L"按层号排序", true}, {1209, kRadio, L"按窗号排序"}});
    add_min_time(t, L"日照窗需要满足的最少日照时间：");
    // 1299 has `first`, which ends the sort-order radio group. 1275 is carried hidden here, while
    // the sun_table and sun_report templates show it.
    add(t, {{1299, kCheck, L"只输出不满足最少日照时间的日照窗", true},
            {1275, kCheck, L"如下层日照窗已满足日照时间要求，则上层窗不再计算输出", false, true}});
    if (advance) {
        // The advanced variant adds only the 1192 list, whereas add_group_lists shows both the
        // 1192 and 1194 lists.
        add(t, {{1200, kGroup, L"主体组设置"},
                {-1, kStatic, L"请将组拖到适当的位置，无用组拖放到表外。"},
                {1192, kList},
                {1151, kButton, L"重新设置"},
                {1235, kCheck, L"取消分组分析"}});
    }
    add_ok_cancel(t);
    return t;
}

void add_group_lists(DialogTemplate& t, bool hidden) {
    const bool h = hidden;
    // All group-list controls are shown or hidden together; sun_table and point_table pass
    // lists_hidden.
    add(t, {{1200, kGroup, L"主体组设置", false, h},
            {-1, kStatic, L"请将组拖放到正确的表中。", false, h},
            {-1, kStatic, L"已建组", false, h},
            {1192, kList, L"", false, h},
            {-1, kStatic, L"拟建组", false, h},
            {1194, kList, L"", false, h},
            {1151, kButton, L"重新设置", false, h}});
}

DialogTemplate sun_table(UINT id, bool lists_hidden) {
    DialogTemplate t = make(id, L"窗报批表");
    add_block(t);
    add(t, {{1208, kRadio, L"层号-户号-窗位", true}, {1209, kRadio, L"窗位-层号-户号"}, {1210, kRadio, L"户号-窗位-层号"}});
    add_min_time(t, L"日照窗需要满足的最少日照时间：");
    // Here 1299 is hidden and 1275 is shown, the reverse of win_table.
    add(t, {{1299, kCheck, L"只输出不满足最少日照时间的日照窗", true, true},
            {1275, kCheck, L"如下层日照窗已满足日照时间要求，则上层窗不再计算输出"},
            {1300, kCheck, L"统计不满足或恶化的窗户数"}});
    add_group_lists(t, lists_hidden);
    add_ok_cancel(t);
    return t;
}

DialogTemplate sun_report() {
    DialogTemplate t = make(1146, L"日照报告");
    add_block(t);
    // The sort radios are carried hidden, so the report has no visible sort choice.
    add(t, {{1208, kRadio, L"层号-户号-窗位", true, true},
            {1209, kRadio, L"窗位-层号-户号", false, true},
            {1210, kRadio, L"户号-窗位-层号", false, true}});
    add_min_time(t, L"日照窗需要满足的最少日照时间：");
    add(t, {{1299, kCheck, L"只输出不满足最少日照时间的日照窗", true, true},
            {1275, kCheck, L"如下层日照窗已满足日照时间要求，则上层窗不再计算输出"},
            {1300, kCheck, L"输出图中已有的分析结果"},
            {1301, kCheck, L"统计不满足或恶化的窗户数"}});
    add_ok_cancel(t);
    return t;
}

DialogTemplate point_table(UINT id, bool lists_hidden) {
    DialogTemplate t = make(id, L"沿线分析");
    add_block(t);
    add(t, {{1208, kRadio, L"层号-户号-编号", true},
            {1209, kRadio, L"编号-层号-户号"},
            {1210, kRadio, L"户号-编号-层号"},
            {1268, kRadio, L"编号-层号"}});
    add_min_time(t, L"日照点需要满足的最少日照时间：");
    // The first check box ends the four-way sort radio group. Its text speaks of points when the
    // group lists are hidden and of windows when they are shown.
    add(t, {{1275, kCheck,
             lists_hidden ? L"如下层分析点已满足日照时间要求，则上层点不再计算输出"
                          : L"如下层日照窗已满足日照时间要求，则上层窗不再计算输出",
             true},
            {1367, kCheck, L"自动分层"},
            {-1, kStatic, L"层高:"},
            {1183, kEdit}});
    add_group_lists(t, lists_hidden);
    add_ok_cancel(t);
    return t;
}

}  // namespace

ui::ResourceModule& insolar::shell::settings_dialog_resources() {
    // The lambda runs once, on the first call, and the module is never deleted, so every later
    // call returns the same templates. Each template id is registered once: the paired builders
    // are called with different ids.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("insolar-settings-dialogs");
        m->add_dialog(color_table());
        m->add_dialog(nj_set());
        m->add_dialog(precision(1046, L"日照设置", L"日照分析标准"));
        m->add_dialog(precision(1160, L"分析设置", L"幕墙光污染分析标准"));
        m->add_dialog(multi_point());
        m->add_dialog(client_scope(1131, L"遮挡分析"));
        m->add_dialog(client_scope(1080, L"遮挡范围"));
        m->add_dialog(nj_client_scope());
        m->add_dialog(nj_shadow_scope());
        m->add_dialog(outline(1040, L"阴影轮廓", /*pole=*/false));
        m->add_dialog(outline(1053, L"日影棒图", /*pole=*/true));
        m->add_dialog(time_line());
        m->add_dialog(nj_time_line());
        m->add_dialog(decrease());
        m->add_dialog(surface());
        m->add_dialog(valid_sun(1042, L"动态日照", /*outline_sun=*/false));
        m->add_dialog(valid_sun(1133, L"线上日照", /*outline_sun=*/true));
        m->add_dialog(win_table(1044, L"窗日照表", /*advance=*/false));
        m->add_dialog(win_table(1047, L"窗日照表(高级分组分析)", /*advance=*/true));
        m->add_dialog(sun_table(1036, /*lists_hidden=*/false));
        m->add_dialog(sun_table(1490, /*lists_hidden=*/true));
        m->add_dialog(sun_report());
        m->add_dialog(point_table(5119, /*lists_hidden=*/false));
        m->add_dialog(point_table(5118, /*lists_hidden=*/true));
        return m;
    }();
    return *module;
}
