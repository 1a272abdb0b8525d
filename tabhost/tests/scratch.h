#pragma once
// A fresh folder for a test's files in the build tree (which may itself lie in the system's
// temporary folder), removed by the owner.
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::filesystem::path make_scratch(const char* prefix) {
    std::filesystem::path base = std::filesystem::path(SUITE_BINARY_DIR) / "Testing";
    std::filesystem::create_directories(base);
    std::string tmpl = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}
