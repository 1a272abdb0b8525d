#pragma once
// Finding support files (zone.dbf, config.ini, sunSet.dat, block drawings) by name on the search
// path: the drawing's folder, the user's config folder, then the installed support folder.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::win {

/// $XDG_CONFIG_HOME/cadhost, else ~/.config/cadhost.
std::filesystem::path user_config_dir();

/// The installed support folder: $CADHOST_SUPPORT_DIR, else <folder of the program>/../support
/// when it exists, else $SUITE_SOURCE_DIR/support (set for the tests of a build tree). Empty when
/// none of them is a folder, also when $CADHOST_SUPPORT_DIR is set but is not a folder, which is
/// reported once on stderr (the drawing's and the user's folders are still searched).
std::filesystem::path installed_support_dir();

/// The folders searched, in order: `drawing_dir` (when given), the user's config folder and the
/// installed support folder; folders that do not exist are left out.
std::vector<std::filesystem::path> support_search_path(const std::filesystem::path& drawing_dir = {});

/// The first file called `name` on the search path. A name that differs only in letter case
/// matches too, as on Windows ("sunSet.dat" finds "sunset.dat"). A name with a folder part is
/// looked up as given. Only regular files (or links to them) count; when `passed_over` is given,
/// the other things of that name the search went past (folders, FIFOs, devices, links to those or
/// to nothing) are appended to it, so that the caller can say which were left out.
std::optional<std::filesystem::path> find_support_file(std::string_view name, const std::filesystem::path& drawing_dir = {},
                                                       std::vector<std::filesystem::path>* passed_over = nullptr);

}  // namespace platform::win
