#pragma once
// Running cadhost with a plug-in (insolar, paintwork) in a folder of its own, for the end-to-end
// tests: each run has that folder's registry file and config folder and no support folder but the
// config folder, so settings files come and go with the test.
#include "platform/run_command.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace insolar_test {

namespace fs = std::filesystem;

struct HostRun {
    int status = -1;
    std::string out;
};

inline std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

/// An empty folder test-tmp/`group`/`name` under the build tree, with config/cadhost in it.
inline fs::path fresh_dir(const std::string& group, const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / group / name;
    fs::remove_all(p);
    fs::create_directories(p / "config" / "cadhost");
    return p;
}

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

inline HostRun capture(const std::string& cmd) {
    auto r = platform::run_command(cmd);
    return {r.status, r.output};
}

/// cadhost in `dir` with `args` and `script` as its script file; `support` is the installed
/// support folder (none when empty); `shell` runs first in the same shell (limits, traps).
inline HostRun cadhost(const fs::path& dir, const std::string& args, const std::string& script,
                       const fs::path& support = {}, const std::string& shell = "true") {
    write_file(dir / "run.scr", script);
    if (support.empty()) fs::create_directories(dir / "nosupport");
    return capture("cd " + q(dir) + " && " + shell + " && CADHOST_REGISTRY=" + q(dir / "registry.reg") +
                   " XDG_CONFIG_HOME=" + q(dir / "config") + " CADHOST_SUPPORT_DIR=" +
                   q(support.empty() ? dir / "nosupport" : support) + " " CADHOST_PROGRAM " " + args +
                   " --script run.scr </dev/null 2>&1");
}

/// Debian's python3 on `code`, run in `dir`.
inline HostRun python(const fs::path& dir, const std::string& code) {
    write_file(dir / "check.py", code);
    return capture("cd " + q(dir) + " && /usr/bin/python3 check.py 2>&1");
}

inline bool have_ezdxf() {
    static const bool ok = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
    return ok;
}

/// The commands of `group` in a --list-commands listing (lines "GROUP NAME FLAGS"), with their flags.
inline std::map<std::string, int> commands_of(const std::string& listing, const std::string& group) {
    std::map<std::string, int> flags;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string g, name;
        int f = -1;
        if (fields >> g >> name >> f && g == group) flags[name] = f;
    }
    return flags;
}

}  // namespace insolar_test
