#pragma once
// Replacing a user's file as a whole: the new contents go to a temporary file beside the file
// replaced, which takes its place by a rename only when complete. A path that is a symbolic link
// is followed to the file it names, so the link stays a link and the file behind it is replaced;
// the replacement keeps the replaced file's permission bits (and its owner and group where the
// process may set them). A new file gets the mode any new file of the user gets (0666 less the
// umask).
#include "platform/result.h"

#include <string>
#include <string_view>

namespace platform::win {

/// The file a save to `path` replaces or creates: `path` itself, or, when it is a symbolic link,
/// the file at the end of its chain of links (which need not exist yet). Fails for a loop of links.
[[nodiscard]] Result<std::string> save_target(const std::string& path);

class ReplacingFile {
public:
    /// Starts replacing `path` (see save_target): creates the empty temporary file in the
    /// target's folder. Fails, naming `path`, when the target exists and is no regular file or
    /// the temporary file cannot be made.
    [[nodiscard]] static Result<ReplacingFile> begin(const std::string& path);

    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&& other) noexcept;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    /// Removes the temporary file unless commit() succeeded.
    ~ReplacingFile();

    /// The file replaced (a link followed to its end) and the temporary file written meanwhile.
    const std::string& target() const { return target_; }
    const std::string& temp_path() const { return temp_; }
    /// The temporary file, open for writing (-1 after commit or discard).
    int fd() const { return fd_; }

    /// Appends `bytes` to the temporary file; fails naming `path` with the system's reason.
    [[nodiscard]] Result<void> write(std::string_view bytes);
    /// Gives the temporary file the replaced file's mode and owner, writes it to disk, closes it
    /// and renames it over the target. On failure the target is as it was and the temporary file
    /// is gone.
    [[nodiscard]] Result<void> commit();
    /// Closes and removes the temporary file; the target stays as it was.
    void discard();

private:
    ReplacingFile() = default;
    std::string path_;     // as the caller named it, for messages
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool existed_ = false;
    unsigned mode_ = 0;    // permission bits to give the new file
    long long uid_ = -1, gid_ = -1;
};

}  // namespace platform::win
