#pragma once
// What the platform_win tests share: the names in a folder as one line, to compare whole.
#include <filesystem>
#include <set>
#include <string>

namespace win_test {

/// The names in `dir`, sorted, each followed by a space.
inline std::string listing(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    std::string out;
    for (const auto& n : names) out += n + " ";
    return out;
}

}  // namespace win_test
