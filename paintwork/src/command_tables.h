#pragma once
// The plug-in's description for its start-up: both command tables, the LISP functions and the
// load and unload steps of its subsystems.
#include "paintwork/library/material_application.h"

namespace paintwork {

/// The first (4 rows) and second (7 rows) command tables, the 11 LISP functions and the steps.
const MaterialApplication& application();

}  // namespace paintwork
