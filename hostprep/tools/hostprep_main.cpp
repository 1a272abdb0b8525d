// hostprep [EXECUTABLE] [--script FILE]: removes the manifest of a Windows executable after an
// optional backup. The dialogs read the driver's line syntax from the script or standard input.
#include "hostprep/console_dialogs.h"
#include "hostprep/flow.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kUsage = "usage: hostprep [EXECUTABLE] [--script FILE]\n";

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
            return 2;
        }
    }
    std::ifstream file;
    if (script) {
        file.open(*script);
        if (!file) {
            std::cerr << "hostprep: cannot open the script " << *script << ": " << std::strerror(errno) << "\n";
            return 2;
        }
    }
    hostprep::LineInput input(script ? static_cast<std::istream&>(file) : std::cin,
                              /*interactive=*/!script && ::isatty(STDIN_FILENO));
    hostprep::ConsoleDialogs dialogs(input, std::cout);
    hostprep::PrepFlow flow(dialogs, executable.value_or(hostprep::text::kDefaultExecutable));
    return dialogs.run_main_dialog(flow);
}
