#pragma once
// The cadhost session: command line options, plug-in loading, the command loop over the current
// answer reader and the exit status. cadhost's main only calls run_cadhost.
#include "platform/host/plot.h"
#include "platform/result.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::host {

struct SessionOptions {
    std::vector<std::string> plugins;   // --load NAME, in order
    std::string drawing;                // DRAWING.dxf (empty: a new drawing in millimetres)
    std::string script;                 // --script FILE (empty: standard input)
    std::string out, plain, plot;       // --out, --plain, --plot
    std::optional<PlotSize> plot_size;  // --plot-size WxH
    /// --plot-window X1,Y1,X2,Y2; without it a view the script panned or zoomed, else the extents.
    std::optional<PlotWindow> plot_window;
    bool list_commands = false;
    bool help = false;
    /// The process ends with the session (the cadhost program): the last drawing is then left to
    /// go with the process instead of being freed object by object.
    bool process_exit = false;
};

/// Parses cadhost's arguments; fails naming the unknown option or the missing value.
[[nodiscard]] Result<SessionOptions> parse_session_options(const std::vector<std::string>& args);
/// The usage text of --help.
std::string session_usage();
/// Runs a whole session; the result is the exit status: 0 success, 1 a failed script, command,
/// load or write, 2 bad arguments.
int run_cadhost(const SessionOptions& options);

/// Loads a plug-in by name (libNAME.so next to the program, then on CADHOST_PLUGIN_PATH) or path
/// and sends it kInitAppMsg and, with a drawing open, kLoadDwgMsg.
[[nodiscard]] Result<void> load_plugin(const std::string& name);
/// Sends kUnloadAppMsg and closes the library; turns its demand loading off for the session.
[[nodiscard]] Result<void> unload_plugin(const std::string& name);
/// Unloads every plug-in, newest first (at exit).
void unload_all_plugins();
/// Records that a file the session was asked to keep could not be saved (a plug-in's settings at
/// unload, say), after the message saying so was printed: the session then exits with status 1.
void report_failed_save();
/// Runs one command line ("LINE", "(myfunc 1)"); fails for an unknown command or a failed run.
[[nodiscard]] Result<void> run_command_line(const std::wstring& text);
/// Runs commands from the current reader until its end (or QUIT). Fails when a command failed or
/// the script was stopped.
[[nodiscard]] Result<void> run_command_loop();
}  // namespace platform::host
