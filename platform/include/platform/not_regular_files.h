#pragma once
// For tests of what a program does with a name that stands for no regular file: the things a
// file's name may be instead, each made at a given path.
#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace platform::testing {

struct NotRegularFile {
    const char* kind;                                 // a short name, usable in a file name
    bool (*make)(const std::filesystem::path& at);    // false when it could not be made
};

/// A folder, a FIFO, a link to a device and a link to nothing.
inline const std::vector<NotRegularFile>& not_regular_files() {
    namespace fs = std::filesystem;
    static const std::vector<NotRegularFile> kinds = {
        {"folder", [](const fs::path& at) { return fs::create_directory(at); }},
        {"fifo", [](const fs::path& at) { return ::mkfifo(at.c_str(), 0600) == 0; }},
        {"link-to-device",
         [](const fs::path& at) {
             std::error_code ec;
             fs::create_symlink("/dev/zero", at, ec);
             return !ec;
         }},
        {"link-to-nothing",
         [](const fs::path& at) {
             std::error_code ec;
             fs::create_symlink("missing", at, ec);
             return !ec;
         }},
    };
    return kinds;
}

}  // namespace platform::testing
