#pragma once
// Replacing a user's file as a whole: the new contents go to a temporary file beside the file
// replaced, which takes its place by a rename only when complete. A path that is a symbolic link
// is followed to the file it names, so the link stays a link and the file behind it is replaced;
// the replacement keeps the replaced file's permission bits (and its owner and group where the
// process may set them). A new file gets the mode any new file of the user gets (0666 less the
// umask). Where the file system allows, the temporary file has no name until the commit, so a
// save killed half-way leaves nothing behind; elsewhere it is ".NAME.tmpXXXXXX", locked while in
// use, and the next save of NAME removes those a dead saver left.
#include "platform/result.h"

#include <functional>
#include <string>
#include <string_view>

namespace platform::win {

/// The file a save to `path` replaces or creates: `path` itself, or, when it is a symbolic link,
/// the file at the end of its chain of links (which need not exist yet). Fails for a loop of links.
[[nodiscard]] Result<std::string> save_target(const std::string& path);

/// Removes the temporary files ".NAME.tmpXXXXXX" beside `target` that a save of it killed
/// half-way left: those of this user that no save holds. Quiet about what it cannot remove.
void remove_stale_temporaries(const std::string& target);

class ReplacingFile {
public:
    /// Starts replacing `path` (see save_target): creates the empty temporary file in the
    /// target's folder, after removing those stale saves left there. Fails, naming `path`, when
    /// the target exists and is no regular file or the temporary file cannot be made.
    [[nodiscard]] static Result<ReplacingFile> begin(const std::string& path);

    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&& other) noexcept;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    /// Removes the temporary file unless commit() succeeded.
    ~ReplacingFile();

    /// The file replaced (a link followed to its end).
    const std::string& target() const { return target_; }
    /// The temporary file's name: empty while it has none (until the commit links it).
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

    /// Replaces `path` by `bytes` as a whole (begin, write, commit).
    [[nodiscard]] static Result<void> replace(const std::string& path, std::string_view bytes);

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

/// Replaces `path` (as ReplacingFile does) by a file that `make` writes by its name, for writers
/// that can only write to a name (and may make files of their own beside it): `make` gets a name
/// in a private folder made for the call, and its file's bytes then replace `path`. The folder and
/// all in it are removed before the return. Fails with `make`'s error, or naming `path`.
[[nodiscard]] Result<void> replace_with_file_made(const std::string& path,
                                                  const std::function<Result<void>(const std::string& name)>& make);

}  // namespace platform::win
