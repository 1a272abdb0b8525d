#pragma once
// Runs of cadhost with the insolar plug-in on drawings that ezdxf makes, and the look at the result
// through ezdxf again: the drawing is loaded strictly and audited, and every model-space entity
// comes back as one line of text (see data/dump_drawing.py), so that tests compare plain strings.
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace insolar_test {

namespace fs = std::filesystem;

inline std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

inline bool have_ezdxf() {
    static const bool ok = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
    return ok;
}

inline void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

/// A fresh folder below the build tree for one test, with its own settings folders.
inline fs::path fresh_dir(const std::string& module, const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / module / name;
    fs::remove_all(p);
    fs::create_directories(p / "config" / "cadhost");
    return p;
}

/// Runs `code` with /usr/bin/python3 and ezdxf in `dir`; a failure stops the test.
inline std::string python(const fs::path& dir, const std::string& code) {
    write_text(dir / "fixture.py", "import ezdxf\n" + code);
    auto r = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 fixture.py 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

/// The shell command that runs cadhost on `drawing` (in `dir`) with the plug-in loaded and `script`
/// (written to run.scr), writing out.dxf (any earlier one is removed first). Support
/// files come from `support` (by default the test's own config folder: the drawing brings its blocks);
/// `options` go on cadhost's command line (such as "--plain plain.dxf"). A run that has not ended in
/// ten minutes is stopped.
inline std::string cadhost_command(const fs::path& dir, const std::string& drawing, const std::string& script,
                                   const fs::path& support = {}, const std::string& options = {}) {
    write_text(dir / "run.scr", script);
    fs::remove(dir / "out.dxf");
    return "cd " + quoted(dir) + " && CADHOST_REGISTRY=" + quoted(dir / "registry.reg") +
           " XDG_CONFIG_HOME=" + quoted(dir / "config") + " CADHOST_SUPPORT_DIR=" +
           quoted(support.empty() ? dir / "config" : support) + " timeout 600 " CADHOST_PROGRAM " --load insolar " + drawing +
           " --script run.scr --out out.dxf " + options + " </dev/null 2>&1";
}

/// Runs cadhost_command.
inline platform::CommandResult cadhost(const fs::path& dir, const std::string& drawing, const std::string& script,
                                       const fs::path& support = {}, const std::string& options = {}) {
    return platform::run_command(cadhost_command(dir, drawing, script, support, options));
}

/// As cadhost, with the host's output on a pseudo-terminal (util-linux `script`), as a user at a
/// terminal sees it: the progress meters show, each redraw beginning with "\r", and lines end in
/// "\r\n". Status 127 when `script` is missing.
inline platform::CommandResult cadhost_on_terminal(const fs::path& dir, const std::string& drawing,
                                                   const std::string& script, const fs::path& support = {}) {
    write_text(dir / "run.sh", cadhost_command(dir, drawing, script, support) + "\n");
    return platform::run_command("cd " + quoted(dir) + " && script -qec 'sh run.sh' /dev/null </dev/null 2>&1");
}

/// The model-space entities of `dxf` (in `dir`), one line each, after ezdxf's strict load and
/// audit; the audit's errors, if any, come first as lines beginning "AUDIT". With `geometry`, slabs
/// and lightweight polylines list their vertices too.
inline std::vector<std::string> dump(const fs::path& dir, const std::string& dxf = "out.dxf", bool geometry = false) {
    auto r = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/model/tests/data/dump_drawing.py") +
                                   " " + dxf + (geometry ? " --geometry" : "") + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// The text of samples/`name` in the source tree.
inline std::string read_sample(const std::string& name) {
    std::ifstream in(fs::path(SUITE_SOURCE_DIR) / "samples" / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The lines of `lines` that begin with `prefix`.
inline std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

}  // namespace insolar_test
