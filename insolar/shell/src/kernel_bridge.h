#pragma once
// What the shell's settings take from the kernel and the host: whole parts with a tolerance, the
// zero tolerance, the support-file search and the message outlets, in the types this module uses.
#include "platform/mfc/afx.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace insolar::shell::detail {

/// The whole part of `v` toward zero, where a value within `tolerance` of a whole number counts as
/// that number (8.999999999 gives 9, -1.9999999 gives -2).
std::int32_t whole_part(double v, double tolerance);

/// The kernel's zero tolerance of plain floating-point comparisons.
double zero_tolerance();

/// The support file `name` on the search path, or nothing.
std::optional<std::filesystem::path> find_file(const wchar_t* name);

/// Prints a line on the command line.
void print_command_line(const CString& text);

/// Shows a message box with an OK button.
void message_box(const CString& text);

/// Tells the host that a settings file could not be saved (its message already shown), so that
/// the run ends with a failure status.
void report_failed_save();

}  // namespace insolar::shell::detail
