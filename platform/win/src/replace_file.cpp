// Replacing a file through a temporary file beside it, keeping its links, mode and owner.
#include "platform/win/replace_file.h"

#include "platform/strfmt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::win {
namespace {

namespace fs = std::filesystem;

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

std::string reason(int err) { return std::strerror(err); }

/// The user's mode for new files: 0666 less the umask.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

Result<std::string> save_target(const std::string& path) {
    fs::path at = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at.string();
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0) return fail(strf("%s: cannot read the link %s: %s", path.c_str(), at.c_str(), reason(errno).c_str()));
        link.resize(static_cast<std::size_t>(n));
        const fs::path next = link;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return fail(strf("%s: %s", path.c_str(), reason(ELOOP).c_str()));
}

Result<ReplacingFile> ReplacingFile::begin(const std::string& path) {
    auto target = save_target(path);
    if (!target) return Unexpected(target.error());
    ReplacingFile f;
    f.path_ = path;
    f.target_ = *target;
    struct stat st {};
    if (::stat(f.target_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            const char* what = S_ISDIR(st.st_mode) ? "a folder" : "not a regular file";
            return fail(path == f.target_ ? strf("%s: cannot replace: it is %s", path.c_str(), what)
                                          : strf("%s: cannot replace %s: it is %s", path.c_str(), f.target_.c_str(), what));
        }
        f.existed_ = true;
        f.mode_ = st.st_mode & 07777;
        f.uid_ = st.st_uid;
        f.gid_ = st.st_gid;
    } else {
        f.mode_ = new_file_mode();
    }
    const fs::path t = f.target_;
    const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
    std::string temp = (folder / ("." + t.filename().string() + ".tmpXXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(strf("%s: cannot create: %s: %s", path.c_str(), temp.c_str(), reason(errno).c_str()));
    f.fd_ = fd;
    f.temp_ = std::move(temp);
    return f;
}

ReplacingFile::ReplacingFile(ReplacingFile&& o) noexcept
    : path_(std::move(o.path_)), target_(std::move(o.target_)), temp_(std::exchange(o.temp_, {})),
      fd_(std::exchange(o.fd_, -1)), existed_(o.existed_), mode_(o.mode_), uid_(o.uid_), gid_(o.gid_) {}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& o) noexcept {
    if (this != &o) {
        discard();
        path_ = std::move(o.path_);
        target_ = std::move(o.target_);
        temp_ = std::exchange(o.temp_, {});
        fd_ = std::exchange(o.fd_, -1);
        existed_ = o.existed_;
        mode_ = o.mode_;
        uid_ = o.uid_;
        gid_ = o.gid_;
    }
    return *this;
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

Result<void> ReplacingFile::write(std::string_view bytes) {
    if (fd_ < 0) return fail(strf("%s: write failed: the file is closed", path_.c_str()));
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(strf("%s: write failed: %s", path_.c_str(), n < 0 ? reason(errno).c_str() : "nothing written"));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> ReplacingFile::commit() {
    if (fd_ < 0) return fail(strf("%s: write failed: the file is closed", path_.c_str()));
    auto give_up = [&](const char* what, int err) -> Result<void> {
        discard();
        return fail(strf("%s: %s: %s", path_.c_str(), what, reason(err).c_str()));
    };
    // The owner first: changing it clears the set-id bits that the mode then puts back. Only the
    // superuser may give a file away, so another owner's file becomes the saver's own.
    if (existed_ && ::fchown(fd_, static_cast<uid_t>(uid_), static_cast<gid_t>(gid_)) != 0)
        (void)::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(gid_));   // the group, where ours
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) return give_up("cannot set the file's mode", errno);
    if (::fsync(fd_) != 0) return give_up("write failed", errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return give_up("write failed", errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return give_up("cannot replace", errno);
    temp_.clear();
    return {};
}

}  // namespace platform::win
