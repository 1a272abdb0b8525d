#pragma once
// The dialog templates of the shell's dialogs (options, standards manager, analysis settings),
// in one resource module that the plug-in attaches at load.
namespace ui {
class ResourceModule;
}

namespace insolar::shell {

/// The module with every template of the shell's dialogs, built on first use.
ui::ResourceModule& shell_ui_resources();

}  // namespace insolar::shell
