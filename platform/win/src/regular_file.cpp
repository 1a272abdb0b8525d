// Opening a file for reading only when it is a regular file.
#include "platform/win/regular_file.h"

#include "platform/strfmt.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::win {
namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO";
    if (S_ISCHR(mode)) return "it is a device";
    if (S_ISBLK(mode)) return "it is a block device";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a regular file";
}

}  // namespace

Result<std::FILE*> open_regular_file(const std::string& path) {
    // Opened without waiting (a FIFO's open would wait for a writer), then judged by what was
    // opened, not by its name, which may be changed meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(strf("%s: cannot open: %s", path.c_str(), std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(strf("%s: cannot open: %s", path.c_str(), std::strerror(err)));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(strf("%s: cannot open: %s", path.c_str(), kind_of(st.st_mode)));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int err = errno;
        ::close(fd);
        return fail(strf("%s: cannot open: %s", path.c_str(), std::strerror(err)));
    }
    return f;
}

}  // namespace platform::win
