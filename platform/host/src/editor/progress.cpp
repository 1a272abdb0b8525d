// The progress meter (a bar on standard error when it is a terminal, nothing in a pipe) and the
// user break: Ctrl-C or Esc at a terminal, or a "@BREAK" line next in a script. Each says
// "*Break*" and leaves the rest to the work's own break handling.
#include "platform/host/aced.h"

#include "editor_internal.h"
#include "platform/mfc/ui/frame.h"
#include "platform/mfc/ui/line_editor.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <csignal>
#include <cwctype>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace platform::host::editor;

namespace {

struct Meter {
    bool active = false;
    std::string label;
    int min = 0, max = 100;
    int shown = -1;   // last percentage drawn
};

Meter& meter() {
    static Meter m;
    return m;
}

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

volatile std::sig_atomic_t g_interrupt = 0;

extern "C" void on_interrupt(int) { g_interrupt = 1; }

}  // namespace

namespace platform::host::editor {
bool break_line(const std::wstring& text, int& count) {
    const std::wstring t = trim(text);
    if (t.size() < 6 || upper(t.substr(0, 6)) != L"@BREAK") return false;
    const std::wstring rest = trim(t.substr(6));
    if (rest.empty()) {
        count = 1;
        return true;
    }
    if (t.size() > 6 && !std::iswspace(t[6])) return false;
    if (rest.size() > 6 || !std::all_of(rest.begin(), rest.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return false;
    count = std::max(1, std::stoi(rest));
    return true;
}

void clear_user_break() { g_interrupt = 0; }

void install_break_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}
}  // namespace platform::host::editor

namespace {
/// Takes the progress bar off the terminal's line so that a message starts a clean line (the work
/// still restores the status bar as it ends).
void clear_meter_line() {
    auto& m = meter();
    if (m.active && m.shown >= 0 && stderr_is_terminal()) {
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(m.label.size()) + 40, "");
        std::fflush(stderr);
    }
}

int report_break() {
    clear_meter_line();
    print_line(L"*Break*");
    return 1;
}
}  // namespace

int acedUsrBrk() {
    auto& reader = ui::current_reader();
    if (reader.is_terminal()) {
        // Ctrl-C and Esc break as a script's "@BREAK" line does.
        if (g_interrupt || ui::LineEditor::escape_pressed()) {
            g_interrupt = 0;
            return report_break();
        }
        return 0;
    }
    if (g_interrupt) {
        g_interrupt = 0;
        return report_break();
    }
    auto next = reader.peek_line();
    int wanted = 0;
    if (!next || !next->is_command() || !break_line(platform::win::widen(next->text), wanted)) return 0;
    // "@BREAK n" lets n - 1 tests of the same line pass: the break comes in a later pass of the work.
    static int seen_line = 0, seen = 0;
    if (seen_line != next->number) seen_line = next->number, seen = 0;
    if (++seen < wanted) return 0;
    seen_line = 0;
    reader.next_line();
    return report_break();
}

int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos) {
    auto& m = meter();
    m.active = true;
    m.label = platform::win::narrow(label ? label : L"");
    m.min = minPos;
    m.max = maxPos > minPos ? maxPos : minPos + 1;
    m.shown = -1;
    acedSetStatusBarProgressMeterPos(minPos);
    return 0;
}

int acedSetStatusBarProgressMeterPos(int pos) {
    auto& m = meter();
    if (!m.active) return -1;
    if (pos < m.min) pos = m.min;
    if (pos > m.max) pos = m.max;
    int pct = static_cast<int>(100.0 * (pos - m.min) / (m.max - m.min));
    if (pct == m.shown || !stderr_is_terminal()) return 0;
    m.shown = pct;
    constexpr int kWidth = 30;
    int filled = pct * kWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '-');
    std::fprintf(stderr, "\r%s [%s] %3d%%", m.label.c_str(), bar.c_str(), pct);
    std::fflush(stderr);
    return 0;
}

void acedRestoreStatusBar() {
    // The main frame's message text goes too: the status bar shows the host's own panes again.
    ui::main_frame_window()->SetMessageText(nullptr);
    auto& m = meter();
    if (m.active && m.shown >= 0 && stderr_is_terminal()) {
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(m.label.size()) + 40, "");
        std::fflush(stderr);
    }
    m.active = false;
}
