// The allowed folders of tabhost's file operations, and its private temporary folder.
#include "tabhost/folders.h"

#include "platform/win/codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace tabhost {

namespace fs = std::filesystem;
using platform::fail;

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

/// True when `inner` is `outer` or lies under it (both resolved).
bool lies_in(const fs::path& inner, const fs::path& outer) {
    auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return o == outer.end();
}

/// Nothing, or why the last component of `full` may not be read or written: a symbolic link, a
/// kind of file other than a regular file, or a regular file with another name elsewhere.
platform::Result<fs::path> usable_file(fs::path full) {
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0) {
        if (errno == ENOENT) return full;  // a new file
        return fail(full.string() + ": " + std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode)) return fail(full.string() + " is a symbolic link");
    if (!S_ISREG(st.st_mode)) return fail(full.string() + " is not a regular file");
    if (st.st_nlink > 1)
        return fail(full.string() + " has " + std::to_string(st.st_nlink) + " hard links (it may be a file from elsewhere)");
    return full;
}

}  // namespace

/// The private temporary folder, removed with its contents by the last owner.
class AllowedFolders::PrivateFolder {
public:
    explicit PrivateFolder(fs::path path) : path_(std::move(path)) {}
    ~PrivateFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);  // links inside are removed, not followed
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

AllowedFolders::AllowedFolders() {
    std::error_code ec;
    fs::path system = fs::temp_directory_path(ec);
    if (ec || system.empty()) system = "/tmp";
    std::string pattern = (system / "tabhost-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {  // mode 0700: the service's user only
        temporary_error_ = "cannot make a private temporary folder in " + system.string() + ": " + std::strerror(errno);
        return;
    }
    auto resolved = resolved_folder(pattern);
    if (!resolved) {
        ::rmdir(pattern.c_str());
        temporary_error_ = "cannot resolve the private temporary folder " + pattern;
        return;
    }
    private_ = std::make_shared<PrivateFolder>(*resolved);
    folders_.push_back(*resolved);
}

const fs::path& AllowedFolders::temporary() const {
    static const fs::path none;
    return private_ ? private_->path() : none;
}

bool AllowedFolders::allow(const fs::path& folder) {
    auto r = resolved_folder(folder);
    if (!r) return false;
    folders_.push_back(*r);
    return true;
}

platform::Result<fs::path> AllowedFolders::check_path(const std::wstring& path) const {
    fs::path p(platform::win::narrow(path));
    if (!p.is_absolute()) return fail("'" + p.string() + "' is not an absolute path");
    if (!is_plain_name(p.filename())) return fail("'" + p.string() + "' does not end in a file name");
    auto folder = resolved_folder(p.parent_path());
    if (!folder) return fail("the folder of '" + p.string() + "' does not exist");
    bool inside = std::any_of(folders_.begin(), folders_.end(), [&](const fs::path& f) { return lies_in(*folder, f); });
    if (!inside) return fail("'" + p.string() + "' lies outside the allowed folders");
    return usable_file(*folder / p.filename());
}

platform::Result<fs::path> AllowedFolders::check_temporary_name(const std::wstring& name) const {
    fs::path n(platform::win::narrow(name));
    if (!is_plain_name(n)) return fail("'" + n.string() + "' is not a plain file name");
    if (!private_) return fail("there is no temporary folder: " + temporary_error_);
    return usable_file(private_->path() / n);
}

}  // namespace tabhost
