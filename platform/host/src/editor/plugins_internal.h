#pragma once
// Plug-in modules as the command stack and LISP functions see them.
#include "platform/host/rxentry.h"
#include "platform/host/dbid.h"
#include "platform/result.h"

#include <optional>
#include <string>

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

/// The answer text that stands for an entity in acedCommand arguments.
std::wstring entity_answer(AcDbObjectId id);
/// The entity an answer text stands for, or null.
AcDbObjectId entity_of_answer(const std::wstring& text);

}  // namespace platform::host::editor
