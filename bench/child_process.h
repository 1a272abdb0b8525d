#pragma once
// Programs a benchmark starts beside itself (a dbus-daemon, bin/tabhost, clients), their output
// appended to a log file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace bench {

/// Starts `argv` (looked up on PATH) with its standard output and error appended to `log`; the
/// child's process id. A program that cannot be started exits with status 127.
inline pid_t start(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (FILE* f = std::fopen(log.c_str(), "a")) {
            ::dup2(fileno(f), 1);
            ::dup2(fileno(f), 2);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace bench
