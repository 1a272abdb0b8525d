// cadhost: the headless CAD host. Opens a DXF drawing (or starts a new one), loads plug-ins, runs
// the commands of a script or the terminal, and writes the drawing, a plain copy and a plot.
// Everything but argument handling lives in platform_host (hostsession.h).
#include "platform/host/hostsession.h"
#include "platform/host/memory_policy.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    platform::host::apply_memory_policy();
    // Past the file-size limit a write fails (EFBIG) instead of ending the process: every save
    // then removes its temporary file, says why, and the run fails with the drawing as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    auto options = platform::host::parse_session_options(args);
    if (!options) {
        std::fprintf(stderr, "cadhost: %s\n%s", options.error().message.c_str(),
                     platform::host::session_usage().c_str());
        return 2;
    }
    // The process's end frees the last drawing at once; under the leak checker it is freed as
    // every other drawing is.
#if !defined(__SANITIZE_ADDRESS__)
    options->process_exit = true;
#endif
    return platform::host::run_cadhost(*options);
}
