#pragma once
// Where tabhost lets clients read and write files: the temporary folder and the folders given with
// --allow-folder. A path is taken only when it is absolute, its folder resolves (symbolic links
// followed) inside a resolved allowed folder, and its last component is a plain name that is not a
// symbolic link.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tabhost {

class AllowedFolders {
public:
    /// The temporary folder ($TMPDIR, else /tmp) is always allowed.
    AllowedFolders();
    /// Allows `folder` and everything under it; false (nothing added) when it does not resolve to
    /// an existing folder.
    bool allow(const std::filesystem::path& folder);
    /// The resolved form of `path` when it may be used as said above; else nothing.
    std::optional<std::filesystem::path> check_path(const std::wstring& path) const;
    /// The resolved path of `name` in the temporary folder when `name` is a plain file name (no '/',
    /// not "." or "..", not empty) that is not a symbolic link there; else nothing.
    std::optional<std::filesystem::path> check_temporary_name(const std::wstring& name) const;
    /// The resolved temporary folder.
    const std::filesystem::path& temporary() const { return temporary_; }

private:
    std::filesystem::path temporary_;
    std::vector<std::filesystem::path> folders_;
};

}  // namespace tabhost
