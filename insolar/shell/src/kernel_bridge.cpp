// The kernel services the shell's settings use, over the platform layer.
#include "kernel_bridge.h"

#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"
#include "platform/win/support_files.h"

#include <cmath>
#include <ostream>

namespace insolar::shell::detail {

namespace {
/// The kernel's zero tolerance for hours and lengths.
constexpr double kZeroTolerance = 1e-10;
}  // namespace

std::int32_t whole_part(double v, double tolerance) {
    const double nearest = std::round(v);
    if (std::fabs(v - nearest) <= tolerance) return static_cast<std::int32_t>(nearest);
    return static_cast<std::int32_t>(std::trunc(v));
}

double zero_tolerance() { return kZeroTolerance; }

std::optional<std::filesystem::path> find_file(const wchar_t* name) {
    return platform::win::find_support_file(platform::win::narrow(name));
}

void print_command_line(const CString& text) {
    ui::current_reader().out() << platform::win::narrow(text.str()) << std::flush;
}

void message_box(const CString& text) { AfxMessageBox(text, MB_OK); }

}  // namespace insolar::shell::detail
