#pragma once
// The plug-in's life cycle as the host drives it: the answer to the host's messages, the start-up
// that registers both command tables (demand-load entries for the first only), the LISP functions
// defined in every drawing opened and their dispatch by function code, and the shutdown that
// removes the command group before anything else is taken down. The tables and the steps of the
// other subsystems belong to the deliverable, which knows their handlers; this module walks them.
#include "nexcore/commands.h"
#include "platform/host/rxentry.h"

#include <span>

namespace ui { class ResourceModule; }

namespace paintwork {

/// The command group of both command tables.
inline constexpr const wchar_t* kCommandGroup = L"PAINTWORK";

/// One LISP function: its name and its handler. Its function code is its row's index.
struct LispFunctionRow {
    const wchar_t* name;
    void (*handler)();
};

/// What the start-up and shutdown need to know of the plug-in that runs them.
struct MaterialApplication {
    /// Registered through the kernel, with demand-load entries.
    std::span<const STArxCommandTable> first_table;
    /// Registered directly on the host's command stack, without demand-load entries.
    std::span<const STArxCommandTable> second_table;
    std::span<const LispFunctionRow> lisp_table;
    /// Any address inside the plug-in: the demand-load entries name the library that holds it.
    const void* module = nullptr;
    /// Run in order as the last steps of the start-up.
    std::span<void (*const)()> load_steps;
    /// Run in order after the command group is removed at shutdown.
    std::span<void (*const)()> unload_steps;
};

/// Answers a host message: 1 runs the start-up, 2 the shutdown, 3 (a drawing opened) defines the
/// LISP functions, 5 calls one; every other message changes nothing. Always AcRx::kRetOK: what a
/// step reports it reports itself.
AcRx::AppRetCode material_entry_point(const MaterialApplication& app, AcRx::AppMsgCode msg, void* app_id);

/// The plug-in's own resources (dialog templates, strings, menus), current through
/// TResourceScope while the plug-in is loaded.
ui::ResourceModule& resources();

}  // namespace paintwork

/// Registers the first table through the kernel and the second on the host's command stack, both
/// in "PAINTWORK"; writes the first table's demand-load entries unless the kernel's custom flag
/// has bit 8; then runs the load steps.
void InitMaterialApplication(const paintwork::MaterialApplication& app);
/// Removes the group "PAINTWORK" first, so that no command reaches what the following steps take
/// down, then runs the unload steps in order. The LISP functions are not undefined here: the host
/// removes every function of a plug-in it unloads, so a later call reports an unknown function
/// instead of reaching code that is gone.
void UnloadMaterialApplication(const paintwork::MaterialApplication& app);
/// Defines every LISP function of the table in the current drawing, row i with the code i.
void DefineLispFunctions(const paintwork::MaterialApplication& app);
/// Calls the handler of the LISP function being called (acedGetFunCode). A code outside the
/// table answers RTERROR and runs nothing; after a "C:" function's handler the call returns
/// nothing (acedRetVoid). RTNORM otherwise.
int InvokeLispFunction(const paintwork::MaterialApplication& app);
