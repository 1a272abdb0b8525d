#pragma once
// Helpers for the host's tests: temporary folders, files, and running the ezdxf peer scripts.
#include "platform/host/dbdatabase.h"
#include "platform/run_command.h"
#include "platform/host/dxf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace host_test {

/// A fresh folder under the build tree for one test.
inline std::filesystem::path temp_dir(const std::string& name) {
    std::filesystem::path p = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "host" / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}
inline std::string data_path(const std::string& name) { return std::string(SUITE_TEST_DATA_DIR) + "/" + name; }

/// True when Debian's python3 has ezdxf (the peer all DXF checks use).
inline bool have_ezdxf() {
    static const bool ok = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
    return ok;
}
/// Runs a script of tests/data with /usr/bin/python3; returns its exit status, output in `out`.
inline int run_script(const std::string& script, const std::string& args, std::string* out = nullptr) {
    auto r = platform::run_command("/usr/bin/python3 " + data_path(script) + " " + args + " 2>&1");
    if (out) *out = r.output;
    return r.status;
}
inline std::string q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

#define REQUIRE_EZDXF() \
    if (!host_test::have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)"

}  // namespace host_test
