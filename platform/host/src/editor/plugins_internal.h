#pragma once
// Plug-in modules as the command stack and LISP functions see them.
#include "platform/host/rxentry.h"
#include "platform/host/dbid.h"
#include "platform/result.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform::host::editor {

/// The module whose entry point or command is running (null: the host).
void* current_module();
/// Makes `module` current for one scope (registrations are tagged with it).
class ModuleScope {
public:
    explicit ModuleScope(void* module);
    ~ModuleScope();
    ModuleScope(const ModuleScope&) = delete;
    ModuleScope& operator=(const ModuleScope&) = delete;

private:
    void* previous_;
};

/// Sends a message to a loaded module's entry point; false when it is not loaded or answered an
/// error.
bool send_plugin_message(void* module, AcRx::AppMsgCode msg);
/// The same for a module loaded under `name`.
bool send_plugin_message(const std::string& name, AcRx::AppMsgCode msg);
/// The dynamic-library handle of a loaded module (null: not loaded).
void* module_library_handle(void* module);
/// Removes the services a module registered (at its unload).
void remove_module_services(void* module);
/// Removes the commands and LISP functions a module registered (after its unload).
void remove_module_registrations(void* module);
/// When a demand-load entry names `command`, loads its plug-in: the result says whether that
/// worked. Nothing when no entry names it (or its demand loading is off).
/// Without such an entry, the installed plug-in that exports the command in its
/// cadhost_demand_commands list (rxentry.h) is loaded: a fresh configuration has no entries yet.
std::optional<Result<void>> demand_load(const std::wstring& command);
/// Loads the plug-in of `application`, named by a drawing's CLASSES section for a class the host
/// does not know: the demand-load entry of that name, else the plug-in file named after it. Does
/// nothing when there is none; a plug-in that fails to load is reported on the command line.
void load_class_application(const std::wstring& application);

/// Besides cadhost_demand_commands (rxentry.h), a plug-in may export
///   extern "C" const wchar_t* const* cadhost_unbuilt_commands();
/// in the same form: the commands of its that are not built yet, which help marks.
/// A plug-in that is not loaded, with the commands that would load it when typed: those of its
/// demand-load entries and, for a plug-in installed beside cadhost or on CADHOST_PLUGIN_PATH that
/// wrote none yet, those it exports for demand loading.
struct DemandPlugin {
    std::string name;                    // the plug-in's name, as for --load
    std::vector<std::wstring> commands;  // sorted, without duplicates
};
/// Every such plug-in, by name. Plug-ins whose demand loading APPUNLOAD turned off are left out.
std::vector<DemandPlugin> demand_loadable_plugins();
/// The upper-case names of commands that loaded and installed plug-ins say are not built yet
/// (their cadhost_unbuilt_commands lists; a LISP function's "C:" taken off).
std::set<std::wstring> unbuilt_command_names();

/// The answer text that stands for an entity in acedCommand arguments.
std::wstring entity_answer(AcDbObjectId id);
/// The entity an answer text stands for, or null.
AcDbObjectId entity_of_answer(const std::wstring& text);

}  // namespace platform::host::editor
