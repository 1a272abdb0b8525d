#pragma once
// The file operations a document save goes through, so that tests can fail any one of them.
#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform::media {

/// Error code of a save that would have replaced an existing file when told not to.
inline constexpr int kFileExists = 17;

/// POSIX file calls behind one interface; every failure names the file and the reason.
class FileOps {
public:
    virtual ~FileOps() = default;
    /// A new file made from `path_template` (ending in "XXXXXX", which is replaced in place),
    /// open for writing, readable as a new file of the user's would be, and locked while open so
    /// that platform::win::remove_stale_temporaries leaves it. Its descriptor.
    [[nodiscard]] virtual Result<int> create_temp(std::string& path_template);
    [[nodiscard]] virtual Result<void> write(int fd, std::span<const unsigned char> bytes, const std::string& path);
    /// Writes `bytes` at `offset` of the file, leaving the file position where it was.
    [[nodiscard]] virtual Result<void> write_at(int fd, std::uint64_t offset, std::span<const unsigned char> bytes,
                                                const std::string& path);
    [[nodiscard]] virtual Result<void> sync(int fd, const std::string& path);
    [[nodiscard]] virtual Result<void> close(int fd, const std::string& path);
    /// Moves `from` to `to`; with `replace` false an existing `to` fails with kFileExists.
    [[nodiscard]] virtual Result<void> rename(const std::string& from, const std::string& to, bool replace);
    /// Removes `path`, quietly.
    virtual void remove(const std::string& path);
};

/// The real calls.
FileOps& system_file_ops();

/// Writes `bytes` to `path` through a temporary file beside it (".NAME.tmpXXXXXX", after those a
/// killed save left are removed), synced and renamed over it only when complete. On failure `path`
/// is as before and the temporary file is removed; the message names `path`.
[[nodiscard]] Result<void> write_file_replacing(const std::string& path, std::span<const unsigned char> bytes,
                                                FileOps& ops = system_file_ops(), bool replace = true);

}  // namespace platform::media
