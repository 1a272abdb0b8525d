#pragma once
// The plug-in's description for its start-up: both command tables, the LISP functions and the
// load and unload steps of its subsystems.
#include "paintwork/library/material_application.h"

namespace paintwork {

/// The first (4 rows) and second (7 rows) command tables, the 11 LISP functions and the steps.
const MaterialApplication& application();
/// The names of the commands and LISP functions whose work is not in this build yet
/// (null-terminated): each runs a stand-in that says so.
const wchar_t* const* unbuilt_commands();

}  // namespace paintwork
