#pragma once
// Runs a shell command and captures its standard output: for tests and benchmarks that drive our
// programs and their peers (cadhost, ezdxf, dbfread, pefile, shapely).
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace platform {

struct CommandResult {
    int status = -1;     ///< the exit status; -1 when the command could not start or was killed
    std::string output;  ///< what it wrote on standard output (redirect 2>&1 to get both)
};

inline CommandResult run_command(const std::string& command) {
    CommandResult r;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int rc = ::pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

}  // namespace platform
