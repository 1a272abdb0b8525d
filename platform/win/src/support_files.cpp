// The support-file search path.
#include "platform/win/support_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace platform::win {
namespace {

namespace fs = std::filesystem;

bool is_dir(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool same_ignoring_case(const std::string& a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

/// Something is at `p` (a link counts, even one to nothing) that is no regular file.
bool is_no_regular_file(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) && !is_file(p);
}

// `name` inside `dir`, exactly or by a case-insensitive match; names that match but are no
// regular file are added to `passed_over` when given.
std::optional<fs::path> lookup(const fs::path& dir, std::string_view name, std::vector<fs::path>* passed_over) {
    fs::path exact = dir / fs::path(std::string(name));
    if (is_file(exact)) return exact;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!same_ignoring_case(it->path().filename().string(), name)) continue;
        if (is_file(it->path())) return it->path();
        if (passed_over && is_no_regular_file(it->path())) passed_over->push_back(it->path());
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path user_config_dir() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return fs::path(x) / "cadhost";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".config" / "cadhost";
}

std::filesystem::path installed_support_dir() {
    if (const char* d = std::getenv("CADHOST_SUPPORT_DIR"); d && *d) {
        if (is_dir(d)) return fs::path(d);
        // Often a relative setting made for another working folder: say so once. The drawing's
        // folder and the user's config folder are still searched; the setting stands for the
        // installed folder, so that a test or user can leave that folder out on purpose.
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::error_code cwd_error;
            std::fprintf(stderr,
                         "cadhost: CADHOST_SUPPORT_DIR=%s is not a folder (seen from %s): no installed support "
                         "files; leave the variable unset to use those beside the program\n",
                         d, fs::current_path(cwd_error).c_str());
        }
        return {};
    }
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path beside = exe.parent_path().parent_path() / "support";
        if (is_dir(beside)) return beside;
    }
    if (const char* src = std::getenv("SUITE_SOURCE_DIR"); src && *src) {
        fs::path repo = fs::path(src) / "support";
        if (is_dir(repo)) return repo;
    }
    return {};
}

std::vector<std::filesystem::path> support_search_path(const std::filesystem::path& drawing_dir) {
    std::vector<fs::path> dirs;
    for (const fs::path& d : {drawing_dir, user_config_dir(), installed_support_dir()}) {
        if (is_dir(d) && std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
    }
    return dirs;
}

std::optional<std::filesystem::path> find_support_file(std::string_view name, const std::filesystem::path& drawing_dir,
                                                      std::vector<std::filesystem::path>* passed_over) {
    if (name.empty()) return std::nullopt;
    fs::path given{std::string(name)};
    if (given.has_parent_path()) {
        if (is_file(given)) return given;
        return is_dir(given.parent_path()) ? lookup(given.parent_path(), given.filename().string(), passed_over)
                                           : std::nullopt;
    }
    for (const auto& dir : support_search_path(drawing_dir)) {
        if (auto hit = lookup(dir, name, passed_over)) return hit;
    }
    return std::nullopt;
}

}  // namespace platform::win
