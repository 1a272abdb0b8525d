#pragma once
// How tablink reports failures: message boxes with an OK button for programs with a user, or, in
// report mode for programs without one (tabhost), lines on standard error with nothing waiting.
#include "platform/mfc/cstring.h"

class _com_error;

namespace tablink {

enum class ReportMode { MessageBox, StandardError };

/// Process-wide; MessageBox until changed.
void set_report_mode(ReportMode mode);
ReportMode report_mode();

/// Shows `text` as the library shows its messages (a modal OK box, or a line on standard error).
void show_message(const CString& text);

/// The report of a COM error, "Error:\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\t
/// Description = %s\n": its HRESULT in eight lower-case hexadecimal digits, the system's meaning,
/// and the source and description of its error object.
CString format_com_error(const _com_error& error);

}  // namespace tablink
