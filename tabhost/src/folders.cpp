// The allowed folders of tabhost's file operations.
#include "tabhost/folders.h"

#include "platform/win/codepage.h"

#include <algorithm>

namespace tabhost {

namespace fs = std::filesystem;

namespace {

/// `folder` with symbolic links resolved, when it is an existing folder.
std::optional<fs::path> resolved_folder(const fs::path& folder) {
    std::error_code ec;
    fs::path r = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(r, ec)) return std::nullopt;
    return r;
}

bool is_plain_name(const fs::path& name) {
    std::string n = name.string();
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
}

bool is_link(const fs::path& p) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p, ec));
}

/// True when `inner` is `outer` or lies under it (both resolved).
bool lies_in(const fs::path& inner, const fs::path& outer) {
    auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return o == outer.end();
}

}  // namespace

AllowedFolders::AllowedFolders() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec || tmp.empty()) tmp = "/tmp";
    temporary_ = resolved_folder(tmp).value_or(tmp);
    folders_.push_back(temporary_);
}

bool AllowedFolders::allow(const fs::path& folder) {
    auto r = resolved_folder(folder);
    if (!r) return false;
    folders_.push_back(*r);
    return true;
}

std::optional<fs::path> AllowedFolders::check_path(const std::wstring& path) const {
    fs::path p(platform::win::narrow(path));
    if (!p.is_absolute() || !is_plain_name(p.filename())) return std::nullopt;
    auto folder = resolved_folder(p.parent_path());
    if (!folder) return std::nullopt;
    bool inside = std::any_of(folders_.begin(), folders_.end(), [&](const fs::path& f) { return lies_in(*folder, f); });
    fs::path full = *folder / p.filename();
    if (!inside || is_link(full)) return std::nullopt;
    return full;
}

std::optional<fs::path> AllowedFolders::check_temporary_name(const std::wstring& name) const {
    fs::path n(platform::win::narrow(name));
    if (!is_plain_name(n)) return std::nullopt;
    fs::path full = temporary_ / n;
    if (is_link(full)) return std::nullopt;
    return full;
}

}  // namespace tabhost
