#pragma once
// Where tabhost lets clients read and write files: its own private temporary folder and the folders
// given with --allow-folder. A path is taken only when it is absolute, its folder resolves (symbolic
// links followed) inside a resolved allowed folder, and its last component is a plain name that is
// not a symbolic link; an existing file there must be a regular file with one link, so that a hard
// link cannot bring in a file from elsewhere.
#include "platform/result.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tabhost {

class AllowedFolders {
public:
    /// Makes the private temporary folder, "tabhost-XXXXXX" with mode 0700 in the system's temporary
    /// folder ($TMPDIR, else /tmp); it and what it holds are removed when the last copy of this object
    /// goes. The rest of the system's temporary folder is not allowed. When the folder cannot be made,
    /// temporary() is empty, temporary_error() says why, and only --allow-folder folders are allowed.
    AllowedFolders();
    /// Allows `folder` and everything under it; false (nothing added) when it does not resolve to
    /// an existing folder.
    bool allow(const std::filesystem::path& folder);
    /// The resolved form of `path` when it may be used as said above; else the reason, naming it.
    [[nodiscard]] platform::Result<std::filesystem::path> check_path(const std::wstring& path) const;
    /// The path of `name` in the private temporary folder when `name` is a plain file name (no '/',
    /// not "." or "..", not empty) that is not a symbolic link, nor another kind of file or a file
    /// with more than one link there; else the reason.
    [[nodiscard]] platform::Result<std::filesystem::path> check_temporary_name(const std::wstring& name) const;
    /// The resolved private temporary folder; empty when it could not be made.
    const std::filesystem::path& temporary() const;
    const std::string& temporary_error() const { return temporary_error_; }

private:
    class PrivateFolder;
    std::shared_ptr<PrivateFolder> private_;
    std::string temporary_error_;
    std::vector<std::filesystem::path> folders_;
};

}  // namespace tabhost
