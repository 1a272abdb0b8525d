// The kernel services the shell's settings use.
#include "kernel_bridge.h"

#include "nexcore/kernel_globals.h"
#include "nexcore/settings.h"
#include "nexcore/text_utils.h"
#include "platform/host/aced.h"
#include "platform/host/hostsession.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/win/codepage.h"

namespace insolar::shell::detail {

// The kernel's TNumeric applies the tolerance, so the rounding rule stated in the header is
// TNumeric's.
std::int32_t whole_part(double v, double tolerance) { return TNumeric(v, tolerance).AsInt(); }

double zero_tolerance() { return VskGeLib::g_fZero; }

std::optional<std::filesystem::path> find_file(const wchar_t* name) {
    std::wstring path;
    // A failed search gives no value rather than an empty path; a found wide path is narrowed with
    // platform::win::narrow before it becomes a filesystem path.
    if (!VskExport::FindFile(name, path)) return std::nullopt;
    return std::filesystem::path(platform::win::narrow(path));
}

void print_command_line(const CString& text) { acutPrintf(L"%s", text.GetString()); }

void message_box(const CString& text) { AfxMessageBox(text, MB_OK); }

void report_failed_save() { platform::host::report_failed_save(); }

}  // namespace insolar::shell::detail
