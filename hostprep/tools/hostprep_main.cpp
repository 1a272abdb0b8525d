// hostprep [EXECUTABLE] [--script FILE]: removes the manifest of a Windows executable after an
// optional backup. The dialogs read the driver's line syntax from the script, else standard input.
// Exit status 0 when the latest "执行优化" removed the manifest or the user called it off (or never
// pressed it); 1 when it failed (a missing file, not an executable, nothing to remove, no write
// access, a failed backup) or the script stopped; 2 for bad arguments.
#include "hostprep/dialogs.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: hostprep [EXECUTABLE] [--script FILE]\n"
    "exit status: 0 the manifest was removed (or the user called it off), 1 the executable was not\n"
    "fixed or the script stopped, 2 bad arguments\n";
constexpr int kNotFixed = 1;   // the script stopped, or the executable could not be fixed
constexpr int kBadArguments = 2;

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> executable, script;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--script" && i + 1 < argc) {
            script = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && !executable) {
            executable = arg;
        } else {
            std::cerr << "hostprep: unexpected argument \"" << arg << "\"\n" << kUsage;
            return kBadArguments;
        }
    }
    std::unique_ptr<ui::ScriptReader> reader;
    if (script) {
        auto opened = ui::ScriptReader::open_file(*script);
        if (!opened) {
            std::cerr << "hostprep: " << opened.error().message << "\n";
            return kBadArguments;
        }
        reader = std::move(*opened);
    } else {
        reader = ui::ScriptReader::standard_input();
    }
    ui::ReaderScope reading(*reader);
    ui::ResourceScope resources(hostprep::hostprep_resources());
    CHostprepDlg dialog(executable.value_or(hostprep::text::kDefaultExecutable));
    dialog.DoModal();
    if (reader->stopped() || dialog.outcome() == hostprep::Outcome::Failed) return kNotFixed;
    return 0;
}
