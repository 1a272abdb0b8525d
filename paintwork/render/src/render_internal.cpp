// Paths, file contents and message boxes for the texture code.
#include "render_internal.h"

#include "nexcore/acstring.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace paintwork::render {

// A null path is read as empty; the text is widened, each backslash becomes a forward slash, and
// it is narrowed again, so "dir\\tex.png" gives "dir/tex.png".
std::string fs_path(const char* ansi) {
    std::wstring wide = TACString(ansi ? ansi : "").Wide();
    std::replace(wide.begin(), wide.end(), L'\\', L'/');
    return platform::win::narrow(wide);
}

std::optional<std::vector<unsigned char>> read_file(const char* ansi) {
    const std::string path = fs_path(ansi);
    std::error_code ec;
    // A folder, a missing path or a failed status query, which is kept in ec and not thrown, gives
    // nothing before any open is tried.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

void show_message(const std::string& text) { AfxMessageBox(platform::win::widen(text).c_str()); }

}  // namespace paintwork::render
