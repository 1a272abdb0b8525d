#pragma once
// Whole-file reads and safe replacement of a user's file: the new content goes to a temporary file
// beside the target and is renamed over it only when complete.
#include "platform/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hostprep {

/// The whole content of the file at `path`. Fails naming the path and the system's reason.
[[nodiscard]] Result<std::vector<std::uint8_t>> read_file(const std::string& path);

/// Succeeds when the file at `path` may be changed: it opens for writing (without creating or
/// emptying it) and is not marked read-only. The second test matters for root, who may open any
/// file for writing, yet a file without write permission is read-only by its owner's intent.
[[nodiscard]] Result<void> check_writable(const std::string& path);

/// Replaces the file at `path` (following a symbolic link to its target) by `bytes`: a temporary
/// file in the same folder is written, flushed to disk and renamed over the target, which keeps its
/// permissions. On failure the target is untouched and the temporary file removed.
[[nodiscard]] Result<void> replace_file(const std::string& path, std::span<const std::uint8_t> bytes);

/// Copies the file at `from` to `to`, replacing a file of that name, then reads the copy back and
/// compares it with what was read from `from`.
[[nodiscard]] Result<void> copy_file_verified(const std::string& from, const std::string& to);

/// Whether both paths name one existing file (the same device and inode).
[[nodiscard]] bool same_file(const std::string& a, const std::string& b);

}  // namespace hostprep
