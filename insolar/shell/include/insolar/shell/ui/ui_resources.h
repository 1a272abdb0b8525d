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

}  // namespace insolar::shell
