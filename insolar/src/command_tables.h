#pragma once
// The plug-in's description for the shell's start-up: both command tables and its loader name.
#include "insolar/shell/sun_application.h"

namespace insolar {

/// The two command tables (16 and 53 rows), the reflection commands (21 rows) and the name the
/// host loads the plug-in by.
const shell::SunApplication& application();

/// The names of the commands whose work is not in this build yet (null-terminated): each runs a
/// stand-in that says so.
const wchar_t* const* unbuilt_commands();

/// The load and unload steps of the model's classes (entry.cpp): the sun cutter class.
void load_model_classes();
void unload_model_classes();

}  // namespace insolar
