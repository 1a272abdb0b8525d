// The progress meter (a bar on standard error when it is a terminal, nothing in a pipe) and the
// user break: Ctrl-C at a terminal, or a "@BREAK" line next in a script.
#include "platform/host/aced.h"

#include "editor_internal.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <csignal>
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
void install_break_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}
}  // namespace platform::host::editor

int acedUsrBrk() {
    if (g_interrupt) {
        g_interrupt = 0;
        return 1;
    }
    auto& reader = ui::current_reader();
    if (reader.is_terminal()) return 0;
    auto next = reader.peek_line();
    if (next && next->is_command() && trim(platform::win::widen(next->text)) == L"@BREAK") {
        reader.next_line();
        print_line(L"*Break*");
        return 1;
    }
    return 0;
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
    auto& m = meter();
    if (m.active && m.shown >= 0 && stderr_is_terminal()) {
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(m.label.size()) + 40, "");
        std::fflush(stderr);
    }
    m.active = false;
}
