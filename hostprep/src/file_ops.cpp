// File reading, writing through a temporary file and rename, and verified copies (POSIX calls).
#include "hostprep/file_ops.h"

#include "platform/strfmt.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostprep {
namespace {

using platform::fail;
using platform::strf;

// Reads errno, so it must be called before any other call can change it.
std::string reason() { return std::strerror(errno); }

// Closes a descriptor on every path out of a function.
struct Fd {
    // -1 means nothing to close; code that closes the descriptor itself sets -1 so it is not
    // closed twice.
    int fd = -1;
    ~Fd() { if (fd >= 0) ::close(fd); }
};

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is repeated; a zero count counts as a failure so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(strf("cannot write %s: %s", path.c_str(), reason().c_str()));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// The file a path finally names: symbolic links are resolved so that replacing the file keeps the
// link. A path that does not exist yet stays as given.
std::string final_target(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath also makes the path absolute and resolves "..", so the temporary file and the
    // rename happen in the link target's directory.
    if (::realpath(path.c_str(), resolved)) return resolved;
    return path;
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file(const std::string& path) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return fail(strf("cannot open %s: %s", path.c_str(), reason().c_str()));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return fail(strf("cannot read %s: %s", path.c_str(), reason().c_str()));
    // Only regular files: a directory or a pipe is refused before reading.
    if (!S_ISREG(st.st_mode)) return fail(strf("%s is not a regular file", path.c_str()));
    std::vector<std::uint8_t> out;
    // The size only reserves space; reading goes on until end of file, so a file that changes
    // meanwhile is read as it is.
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(strf("cannot read %s: %s", path.c_str(), reason().c_str()));
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

Result<void> check_writable(const std::string& path) {
    Fd f{::open(path.c_str(), O_WRONLY | O_CLOEXEC)};
    if (f.fd < 0) return fail(strf("cannot open %s for writing: %s", path.c_str(), reason().c_str()));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return fail(strf("cannot examine %s: %s", path.c_str(), reason().c_str()));
    // Fails when no write bit is set at all, even if the open succeeded.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return fail(strf("%s is read-only", path.c_str()));
    return {};
}

Result<void> replace_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string target = final_target(path);
    // umask can only be read by setting it, so it is set to 0 and put back at once; with umask 022
    // a new file gets 0644, while an existing one keeps its own bits.
    mode_t mode = 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }();
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) mode = st.st_mode & 07777;

    // mkstemp replaces the six X's with a unique suffix beside the target, so the rename stays
    // within one directory and replaces the target in one step.
    std::string temp = target + ".XXXXXX";
    Fd f{::mkstemp(temp.data())};
    if (f.fd < 0)
        return fail(strf("cannot create a temporary file beside %s: %s", target.c_str(), reason().c_str()));
    // Every failure after this point removes the temporary file and leaves the target untouched.
    auto give_up = [&](std::string why) {
        ::unlink(temp.c_str());
        return fail(std::move(why));
    };
    if (auto w = write_all(f.fd, bytes, temp); !w) return give_up(w.error().message);
    if (exists && ::fchown(f.fd, st.st_uid, st.st_gid) != 0) {
        // Only root may give a file away; for anyone else the replacement stays theirs.
    }
    // The data reach the disk before the name points at them.
    if (::fchmod(f.fd, mode) != 0 || ::fsync(f.fd) != 0)
        return give_up(strf("cannot finish %s: %s", temp.c_str(), reason().c_str()));
    if (::close(f.fd) != 0) {
        f.fd = -1;
        return give_up(strf("cannot finish %s: %s", temp.c_str(), reason().c_str()));
    }
    f.fd = -1;
    // On success the temporary name is gone, so nothing needs removing.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return give_up(strf("cannot replace %s: %s", target.c_str(), reason().c_str()));
    return {};
}

Result<void> copy_file_verified(const std::string& from, const std::string& to) {
    auto bytes = read_file(from);
    if (!bytes) return platform::Unexpected(bytes.error());
    if (auto w = replace_file(to, *bytes); !w) return w;
    auto back = read_file(to);
    if (!back) return platform::Unexpected(back.error());
    // The copy is read back and compared byte for byte with what was read from `from`.
    if (*back != *bytes) return fail(strf("the copy %s differs from %s", to.c_str(), from.c_str()));
    return {};
}

bool same_file(const std::string& a, const std::string& b) {
    // Same device and inode; false when either path does not exist, so a backup name not yet
    // created never matches.
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace hostprep
