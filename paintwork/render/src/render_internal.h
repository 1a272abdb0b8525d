#pragma once
// What the texture files share: ANSI paths for the file system, file contents, and the message box.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace paintwork::render {

/// The UTF-8 file-system path of an ANSI (GBK) path; "\\" separates folders as "/" does.
std::string fs_path(const char* ansi);
/// The whole file at the ANSI path, or nothing when it cannot be opened or read.
std::optional<std::vector<unsigned char>> read_file(const char* ansi);
/// Shows `text` (ASCII) in a message box.
void show_message(const std::string& text);

}  // namespace paintwork::render
