#pragma once
// The plug-in's own resource table: dialog templates, menus and cursors of the shell's dialogs.
// The plug-in attaches it at load (nexcore::AttachModuleResources), so that a TResourceScope in
// its code finds these templates; tests push it with ui::ResourceScope.
namespace ui { class ResourceModule; }

namespace insolar::shell {

/// The shell's resource table, built on first use with every template below.
ui::ResourceModule& shell_resources();

/// Templates 1043 "地区" (place picker), 1015 "地区数据库" (place database editor) and 1480 "提示".
void add_place_templates(ui::ResourceModule& module);
/// Menus 1012, 1013 and 1014 of the drag list of building groups (its cursors 1045 and 1048 are
/// loaded by id).
void add_drag_list_resources(ui::ResourceModule& module);
/// Templates 1096 and 1134 "高级选项" (advanced options).
void add_option_templates(ui::ResourceModule& module);
/// Templates 1148 "日照分析标准", 1159 "幕墙光污染分析标准" (standards managers) and 1052 "新建标准".
void add_std_manager_templates(ui::ResourceModule& module);
/// Templates 1000 and 1055 "日照设置" (analysis settings).
void add_sun_setup_templates(ui::ResourceModule& module);

}  // namespace insolar::shell
