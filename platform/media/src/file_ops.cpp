// POSIX file calls for saving documents, and the save through a temporary file and a rename.
#include "platform/media/file_ops.h"

#include "platform/strfmt.h"
#include "platform/win/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::media {
namespace {

std::string reason() { return std::strerror(errno); }

// Written in pieces of this size, so that a failing write leaves a part-written temporary file.
constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

Result<int> FileOps::create_temp(std::string& path_template) {
    int fd = ::mkostemp(path_template.data(), O_CLOEXEC);
    if (fd < 0) return fail(strf("cannot create a temporary file %s: %s", path_template.c_str(), reason().c_str()));
    // Held while written, so that another save does not take it for one a dead save left.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    // mkstemp makes the file private; a saved document gets the mode any new file of the user has.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    return fd;
}

Result<void> FileOps::write(int fd, std::span<const unsigned char> bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(strf("cannot write %s: %s", path.c_str(), n < 0 ? reason().c_str() : "nothing written"));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Result<void> FileOps::write_at(int fd, std::uint64_t offset, std::span<const unsigned char> bytes,
                              const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(strf("cannot write %s: %s", path.c_str(), n < 0 ? reason().c_str() : "nothing written"));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Result<void> FileOps::sync(int fd, const std::string& path) {
    if (::fsync(fd) != 0) return fail(strf("cannot write %s to disk: %s", path.c_str(), reason().c_str()));
    return {};
}

Result<void> FileOps::close(int fd, const std::string& path) {
    if (::close(fd) != 0) return fail(strf("cannot close %s: %s", path.c_str(), reason().c_str()));
    return {};
}

Result<void> FileOps::rename(const std::string& from, const std::string& to, bool replace) {
    if (replace) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return fail(strf("cannot rename %s to %s: %s", from.c_str(), to.c_str(), reason().c_str()));
        return {};
    }
    // A hard link never replaces: it fails when `to` exists.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return fail(strf("%s already exists", to.c_str()), kFileExists);
        return fail(strf("cannot create %s: %s", to.c_str(), reason().c_str()));
    }
    ::unlink(from.c_str());
    return {};
}

void FileOps::remove(const std::string& path) { ::unlink(path.c_str()); }

FileOps& system_file_ops() {
    static FileOps ops;
    return ops;
}

Result<void> write_file_replacing(const std::string& path, std::span<const unsigned char> bytes, FileOps& ops,
                                  bool replace) {
    namespace fs = std::filesystem;
    // A file replaced through a symbolic link is the one the link names (the link stays), and it
    // keeps its mode and, where permitted, its owner.
    std::string replaced = path;
    if (replace) {
        auto resolved = platform::win::save_target(path);
        if (!resolved) return fail(strf("cannot write %s: %s", path.c_str(), resolved.error().message.c_str()));
        replaced = *resolved;
    }
    struct stat old {};
    const bool existed = replace && ::stat(replaced.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const fs::path target(replaced);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    platform::win::remove_stale_temporaries(replaced);
    std::string temp = (folder / ("." + target.filename().string() + ".tmpXXXXXX")).string();
    auto fd = ops.create_temp(temp);
    if (!fd) return fail(strf("cannot write %s: %s", path.c_str(), fd.error().message.c_str()));
    if (existed) {
        if (::fchown(*fd, old.st_uid, old.st_gid) != 0) (void)::fchown(*fd, static_cast<uid_t>(-1), old.st_gid);
        (void)::fchmod(*fd, old.st_mode & 07777);
    }
    auto give_up = [&](const Error& e, bool open) -> Result<void> {
        if (open) (void)ops.close(*fd, temp);
        ops.remove(temp);
        return fail(e.message.find(path) != std::string::npos ? e.message
                                                             : strf("cannot write %s: %s", path.c_str(), e.message.c_str()),
                    e.code);
    };
    for (std::size_t at = 0; at < bytes.size() || at == 0; at += kChunk) {
        auto piece = bytes.subspan(at, std::min(kChunk, bytes.size() - at));
        if (auto w = ops.write(*fd, piece, temp); !w) return give_up(w.error(), true);
        if (bytes.empty()) break;
    }
    if (auto s = ops.sync(*fd, temp); !s) return give_up(s.error(), true);
    if (auto c = ops.close(*fd, temp); !c) return give_up(c.error(), false);
    if (auto r = ops.rename(temp, replaced, replace); !r) return give_up(r.error(), false);
    return {};
}

}  // namespace platform::media
