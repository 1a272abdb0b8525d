#pragma once
// Test executables built on the spot with the MinGW cross compilers and windres, and the helpers
// that run the peers (pefile under /usr/bin/python3, wrestool) on them.
#include <cstdint>
#include <string>
#include <vector>

namespace hostprep::testing {

/// The two cross toolchains: 32-bit (PE32) and 64-bit (PE32+).
inline const char* const kTriplets[] = {"i686-w64-mingw32", "x86_64-w64-mingw32"};

/// A resource script with a manifest, an icon, a version resource and a string table. The files it
/// names (app.manifest, app.ico) are written beside it by build_executable.
std::string standard_rc();

/// Builds a small console program with the resources of `rc` for `triplet` (once per pair in a
/// run) and returns the path of the built executable. Fails the test when a tool fails.
std::string build_executable(const std::string& triplet, const std::string& rc);

/// A new empty folder for one test.
std::string scratch_dir();

/// Copies `from` to `to`.
void copy(const std::string& from, const std::string& to);

std::vector<std::uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and error together
};
/// Runs `command` through the shell.
CommandResult run(const std::string& command);

/// Whether `program` is on PATH.
bool have_program(const std::string& program);

/// Single-quotes `s` for the shell.
std::string quoted(const std::string& s);

}  // namespace hostprep::testing
