#pragma once
// The plug-in's life cycle as the host drives it: the answer to the host's messages, the start-up
// that registers the commands and reads the settings, and the shutdown that writes them back and
// removes the commands. The command tables themselves belong to the deliverable, which knows the
// handlers of every subsystem; this module only walks them.
#include "nexcore/commands.h"
#include "platform/host/rxentry.h"

#include <span>

namespace insolar::shell {

/// The command group the plug-in's table commands are registered in.
inline constexpr const wchar_t* kCommandGroup = L"INSOLAR";
/// The command group of the curtain-wall reflection commands, registered after kCommandGroup.
inline constexpr const wchar_t* kReflectCommandGroup = L"INSOLAR_REFLECT";

/// What the start-up needs to know of the plug-in that runs it.
struct SunApplication {
    std::span<const STArxCommandTable> first_table;
    std::span<const STArxCommandTable> second_table;
    /// Any address inside the plug-in: the demand-load entries name the library that holds it.
    const void* module = nullptr;
    /// The curtain-wall reflection commands (group kReflectCommandGroup).
    std::span<const STArxCommandTable> reflect_table;
    /// Run at load after the command tables and settings (the model's classes), and as the last
    /// step of unload; either may be null.
    void (*on_load)() = nullptr;
    void (*on_unload)() = nullptr;
};

/// Answers a host message: 1 runs the start-up, 2 the shutdown, 3 (a drawing opened) reads the
/// config.ini beside the drawing when that is not the copy read at start-up; every other message
/// (a LISP call...) changes nothing. Always returns AcRx::kRetOK: a step that fails says so
/// itself and never stops the sequence.
AcRx::AppRetCode sun_entry_point(const SunApplication& app, AcRx::AppMsgCode msg, void* app_id);

}  // namespace insolar::shell

/// Registers both command tables under "INSOLAR" and then the reflection commands under
/// "INSOLAR_REFLECT", writes the demand-load entries (all of them under the plug-in's entry),
/// reads the registry settings and config.ini and registers the classes.
void InitSunApplication(const insolar::shell::SunApplication& app);
/// Removes both command groups, writes the registry settings and removes the classes.
void UnloadSunApplication();
