#pragma once
// A search path of the test's own for support files: the user's config folder and the installed
// support folder point into a fresh folder of the build tree, and what was set before comes back.
#include "insolar/reflection/glass_type.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reflection_test {

class SearchPathTest : public ::testing::Test {
protected:
    /// `group`/<test name> under test-tmp (under `base` when given), with config/cadhost and
    /// support folders. A second call points the search path elsewhere; TearDown restores what was
    /// set before the first.
    void point_search_path(const std::string& group, const std::filesystem::path& base = {}) {
        dir_ = (base.empty() ? std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" : base) / group /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "config" / "cadhost");
        std::filesystem::create_directories(dir_ / "support");
        if (saved_.empty()) {
            for (const char* name : {"XDG_CONFIG_HOME", "CADHOST_SUPPORT_DIR"}) {
                const char* value = std::getenv(name);
                saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            }
        }
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("CADHOST_SUPPORT_DIR", (dir_ / "support").c_str(), 1);
    }
    void TearDown() override {
        g_GlassTypeList.Clear();
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
    }

    std::filesystem::path dir_;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace reflection_test
