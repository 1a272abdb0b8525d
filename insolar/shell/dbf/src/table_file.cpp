// POSIX file access for tables and memo files.
#include "table_file.h"

#include "platform/strfmt.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace insolar::shell::dbf {

using platform::fail;
using platform::strf;

// Any descriptor already held is closed first, so a failed open leaves the object closed. The low
// two bits pick the access mode, and the value 3 falls back to read-only. Create truncates unless
// kModeNoTruncate is also set; other flag bits are ignored.
Result<void> TableFile::open(const std::string& path, unsigned flags) {
    close();
    int oflags = O_CLOEXEC;
    switch (flags & 3) {
        case kModeWrite: oflags |= O_WRONLY; break;
        case kModeReadWrite: oflags |= O_RDWR; break;
        default: oflags |= O_RDONLY; break;
    }
    if (flags & kModeCreate) {
        oflags |= O_CREAT;
        if (!(flags & kModeNoTruncate)) oflags |= O_TRUNC;
    }
    int fd = ::open(path.c_str(), oflags, 0666);
    if (fd < 0) return fail(strf("%s: cannot open: %s", path.c_str(), std::strerror(errno)));
    fd_ = fd;
    path_ = path;
    return {};
}

// This can be called repeatedly: it resets fd_ to -1 even when nothing was open.
void TableFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Result<std::size_t> TableFile::read_at(std::uint64_t offset, void* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // pread may return fewer bytes than asked for, so the loop advances the offset by what has
        // been read. An interrupted call is retried.
        ssize_t n = ::pread(fd_, static_cast<char*>(data) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(strf("%s: read at offset %llu failed: %s", path_.c_str(),
                             static_cast<unsigned long long>(offset), std::strerror(errno)));
        }
        // End of file stops the loop early. For example, reading 50 bytes at offset 80 of a
        // 100-byte file returns 20, so callers must check the count.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

Result<void> TableFile::write_at(std::uint64_t offset, const void* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // Short writes are continued from offset + done until every byte is written. The error
        // message reports the starting offset, not where the write stopped.
        ssize_t n = ::pwrite(fd_, static_cast<const char*>(data) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(strf("%s: write of %zu bytes at offset %llu failed: %s", path_.c_str(), size,
                             static_cast<unsigned long long>(offset), std::strerror(errno)));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Result<std::uint64_t> TableFile::size() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return fail(strf("%s: %s", path_.c_str(), std::strerror(errno)));
    return static_cast<std::uint64_t>(st.st_size);
}

Result<void> TableFile::resize(std::uint64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        return fail(strf("%s: cannot set the length to %llu: %s", path_.c_str(),
                         static_cast<unsigned long long>(size), std::strerror(errno)));
    return {};
}

Result<void> TableFile::sync() {
    if (::fsync(fd_) != 0) return fail(strf("%s: %s", path_.c_str(), std::strerror(errno)));
    return {};
}

std::time_t TableFile::created() const {
    struct statx stx;
    // STATX_BTIME is only requested, so stx_mask decides whether the birth time is really present.
    if (::statx(fd_, "", AT_EMPTY_PATH, STATX_BTIME | STATX_CTIME, &stx) == 0)
        return (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_ctime.tv_sec;
    // 0 means statx failed.
    return 0;
}

bool TableFile::lock_byte(std::uint64_t offset, bool lock) {
    struct flock fl {};
    fl.l_type = static_cast<short>(lock ? F_WRLCK : F_UNLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = 1;
    // F_SETLK returns at once instead of waiting. A write lock needs the file to be open for
    // writing.
    return ::fcntl(fd_, F_SETLK, &fl) == 0;
}

}  // namespace insolar::shell::dbf
