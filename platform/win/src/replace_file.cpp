// Replacing a file through a temporary file beside it, keeping its links, mode and owner.
#include "platform/win/replace_file.h"

#include "platform/strfmt.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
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

// Temporary files are ".NAME.tmp" and six letters or digits, as mkstemp makes them.
constexpr std::size_t kRandomLetters = 6;
std::string temp_prefix(const fs::path& target) { return "." + target.filename().string() + ".tmp"; }
fs::path folder_of(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

bool is_temp_name(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kRandomLetters || name.substr(0, prefix.size()) != prefix) return false;
    for (char c : name.substr(prefix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

/// A fresh name ".NAME.tmpXXXXXX" beside `target`.
std::string random_temp_name(const fs::path& target) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRandomLetters] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        const unsigned long long seed = static_cast<unsigned long long>(::getpid()) * 1000003u + ++counter;
        for (std::size_t i = 0; i < kRandomLetters; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 7));
    }
    std::string name = temp_prefix(target);
    for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
    return (folder_of(target) / name).string();
}

/// The name through which the file open as `fd` can be opened again or linked (Linux's /proc).
std::string proc_fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

/// A temporary file without a name in `folder`, or -1 where the file system (or a missing /proc,
/// through which it is linked later) does not allow one.
int open_unnamed(const fs::path& folder) {
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::access(proc_fd_path(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    (void)folder;
    return -1;
#endif
}

}  // namespace

void remove_stale_temporaries(const std::string& target) {
    const fs::path t = target;
    const std::string prefix = temp_prefix(t);
    DIR* dir = ::opendir(folder_of(t).c_str());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (!is_temp_name(e->d_name, prefix)) continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {}, named {};
        // A save in progress holds its temporary file locked; one left by a dead save is free.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            (void)::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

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
    remove_stale_temporaries(f.target_);
    const fs::path t = f.target_;
    f.fd_ = open_unnamed(folder_of(t));
    if (f.fd_ < 0) {
        std::string temp = (folder_of(t) / (temp_prefix(t) + "XXXXXX")).string();
        f.fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
        if (f.fd_ < 0) return fail(strf("%s: cannot create: %s: %s", path.c_str(), temp.c_str(), reason(errno).c_str()));
        f.temp_ = std::move(temp);
    }
    // Held until the rename, so that no other save takes the file for one a dead save left.
    (void)::flock(f.fd_, LOCK_EX | LOCK_NB);
    return f;
}

Result<void> ReplacingFile::replace(const std::string& path, std::string_view bytes) {
    auto f = begin(path);
    if (!f) return Unexpected(f.error());
    if (auto w = f->write(bytes); !w) return w;
    return f->commit();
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
    if (temp_.empty()) {
        // The unnamed file gets a name beside the target (a link cannot replace a file), which
        // the rename then moves over it; the lock keeps other saves from removing it meanwhile.
        for (int tries = 0; temp_.empty(); ++tries) {
            std::string name = random_temp_name(target_);
            if (::linkat(AT_FDCWD, proc_fd_path(fd_).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temp_ = std::move(name);
            else if (errno != EEXIST || tries > 100)
                return give_up("cannot replace", errno);
        }
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return give_up("cannot replace", errno);
    temp_.clear();
    // The data are on disk (fsync above), so closing cannot lose them.
    ::close(std::exchange(fd_, -1));
    return {};
}

Result<void> replace_with_file_made(const std::string& path,
                                   const std::function<Result<void>(const std::string& name)>& make) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = (fs::path(tmpdir && *tmpdir ? tmpdir : "/tmp") / "replace-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return fail(strf("%s: cannot make a private folder %s: %s", path.c_str(), folder.c_str(), reason(errno).c_str()));
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{folder};
    const std::string name = (fs::path(folder) / fs::path(path).filename()).string();
    if (auto made = make(name); !made) return made;
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (!in) return fail(strf("%s: cannot read back %s: %s", path.c_str(), name.c_str(), reason(errno).c_str()));
    std::string bytes;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return fail(strf("%s: cannot read back %s", path.c_str(), name.c_str()));
    return ReplacingFile::replace(path, bytes);
}

}  // namespace platform::win
