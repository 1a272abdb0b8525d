// Reports of tablink: message boxes or standard error.
#include "tablink/report.h"

#include "platform/com/comutil.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/win/codepage.h"

#include <atomic>
#include <cstdio>

namespace tablink {

namespace {
std::atomic<ReportMode> g_mode{ReportMode::MessageBox};
}

void set_report_mode(ReportMode mode) { g_mode = mode; }
ReportMode report_mode() { return g_mode; }

// In StandardError mode the text is narrowed, given a final line break only when it lacks one ("x"
// becomes "x\n", while "x\n" stays as it is), written and flushed. In any other mode it is shown
// in a modal box with an OK button.
void show_message(const CString& text) {
    if (g_mode == ReportMode::StandardError) {
        std::string line = platform::win::narrow(text.GetString());
        if (line.empty() || line.back() != '\n') line += '\n';
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        return;
    }
    AfxMessageBox(text, MB_OK);
}

// The code goes through std::uint32_t before unsigned long, so a negative HRESULT prints as eight
// hex digits (-1 gives ffffffff) and is not sign-extended.
CString format_com_error(const _com_error& error) {
    CString text;
    text.Format(L"Error:\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\tDescription = %s\n",
                static_cast<unsigned long>(static_cast<std::uint32_t>(error.Error())), error.ErrorMessage(),
                error.Source().c_str(), error.Description().c_str());
    return text;
}

}  // namespace tablink
