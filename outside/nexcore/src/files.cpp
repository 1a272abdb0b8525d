// Folder listings, the file dialog, temporary files and path parts for ANSI (GBK) callers.
#include "nexcore/files.h"

#include "platform/host/aced.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/win/codepage.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// Wildcard match of `text` against `pattern` ("*", "?"), letters without regard to case.
bool matches(std::wstring_view text, std::wstring_view pattern) {
    // The matcher keeps two cursors, t for the text and p for the pattern; star holds the position
    // of the last "*" seen, and resume holds the text position that star has absorbed up to, so a
    // later mismatch can backtrack there instead of failing.
    size_t t = 0, p = 0, star = std::wstring_view::npos, resume = 0;
    auto same = [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); };
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || (pattern[p] != L'*' && same(pattern[p], text[t])))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = t;
        } else if (star != std::wstring_view::npos) {
            // Backtrack: the last "*" swallows one more character and matching restarts just after
            // it; e.g. "ab.dbf" against "*.dbf" retries from "b", then ".", where it succeeds.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

/// A GBK path as the file system's (UTF-8) path; a backslash separates folders as "/" does.
fs::path to_fs_path(const char* gbk) {
    std::wstring wide = TACString(gbk ? gbk : "").Wide();
    // Backslashes become "/" before narrowing, so GBK callers may use either separator.
    std::replace(wide.begin(), wide.end(), L'\\', L'/');
    return fs::path(platform::win::narrow(wide));
}

/// The GBK form of a file system path; false when GBK cannot hold it.
bool to_gbk_text(const std::string& utf8, TACString& out) {
    // The conversion has two steps, UTF-8 to wide and wide to GBK, and either step can fail on its
    // own.
    auto wide = platform::win::from_utf8(utf8);
    if (!wide) return false;
    auto gbk = platform::win::to_gbk(*wide);
    if (!gbk) return false;
    out = gbk->c_str();
    return true;
}

/// The offset of the last "/" or "\\" of a GBK text, or npos. A double-byte character is stepped
/// over whole: its trail byte may be 0x5C, which is no backslash there.
size_t last_separator(std::string_view s) {
    size_t found = std::string_view::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The range 0x81–0xFE marks a GBK lead byte; a lead byte at the very end has no trail byte
        // to skip and is simply not a separator.
        if (c >= 0x81 && c <= 0xFE && i + 1 < s.size()) ++i;
        else if (c == '/' || c == '\\') found = i;
    }
    return found;
}

}  // namespace

int VskExport::FindFiles(const char* pattern, TDPtrList<char>& names, int, int) {
    const std::string whole = pattern ? pattern : "";
    // "C:\\data\\*.dbf" splits into the folder "C:\\data\\" and the mask "*.dbf"; a pattern with
    // no separator searches "." with the whole text as the mask.
    const size_t cut = last_separator(whole);
    const std::string folder = cut == std::string::npos ? "." : whole.substr(0, cut + 1);
    const std::wstring mask = TACString(whole.substr(cut == std::string::npos ? 0 : cut + 1)).Wide();
    std::vector<std::string> found;
    std::error_code ec;
    // Any error, including a missing or unreadable folder, ends the walk quietly, so the caller
    // just gets fewer or zero names.
    for (fs::directory_iterator it(to_fs_path(folder.c_str()), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // An entry whose type cannot be read counts as not a regular file and is skipped.
        if (!it->is_regular_file(kind)) continue;
        const std::string name = it->path().filename().string();
        if (matches(platform::win::widen(name), mask)) found.push_back(name);
    }
    // Names are sorted by their UTF-8 bytes before conversion, so the order stays the same across
    // calls.
    std::sort(found.begin(), found.end());
    int added = 0;
    for (const std::string& name : found) {
        TACString gbk;
        // Names that GBK cannot hold are left out and not counted; existing entries in names are
        // kept, so the return value counts only the names appended here.
        if (!to_gbk_text(name, gbk)) continue;
        names.Append(VskExport::StrNew(gbk.c_str()));
        ++added;
    }
    return added;
}

int VskExport::GetFileDia(int mode, const char* ext, const char* title, TACString& path) {
    // "qpf;dbf" lists several extensions: the filter shows them all, the first is the default.
    const std::wstring extensions = TACString(ext ? ext : "").Wide();
    std::wstring extension, patterns;
    // Using "<=" lets the last piece after the final ";" be read; empty pieces such as those from
    // ";;" are skipped.
    for (std::size_t start = 0; start <= extensions.size();) {
        std::size_t end = extensions.find(L';', start);
        if (end == std::wstring::npos) end = extensions.size();
        const std::wstring one = extensions.substr(start, end - start);
        if (!one.empty()) {
            if (extension.empty()) extension = one;
            patterns += (patterns.empty() ? L"*." : L";*.") + one;
        }
        start = end + 1;
    }
    // The MFC filter text pairs a description with a pattern and ends with "||"; "qpf;dbf" gives
    // "*.qpf;*.dbf|*.qpf;*.dbf||".
    const std::wstring filter = patterns.empty() ? L"*.*|*.*||" : patterns + L"|" + patterns + L"||";
    // Mode 0 opens an existing file; any other mode saves and asks before overwriting.
    const bool open = mode == 0;
    CFileDialog dialog(open ? TRUE : FALSE, extension.c_str(), nullptr,
                       open ? OFN_HIDEREADONLY | OFN_FILEMUSTEXIST : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       filter.c_str());
    const std::wstring caption = TACString(title ? title : "").Wide();
    // lpstrTitle points into caption, which stays alive until DoModal returns.
    if (!caption.empty()) dialog.m_ofn.lpstrTitle = caption.c_str();
    // Cancel and dialog errors both come back as RTCAN.
    if (dialog.DoModal() != IDOK) return RTCAN;
    path = TACString(dialog.GetPathName().GetString());
    return RTNORM;
}

int VskExport::GetTempFileNameA(const char* ext, TACString& path) {
    const char* dir = std::getenv("TMPDIR");
    const std::string suffix = platform::win::narrow(TACString(ext ? ext : "").Wide());
    // mkstemps replaces the six X's; ext is appended as given, so ".dat" gives
    // "/tmp/vskXXXXXX.dat" but "dat" gives "vskXXXXXXdat".
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/vsk" + "XXXXXX" + suffix;
    // The suffix length tells mkstemps how many trailing characters to leave after the X's.
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return 0;
    // Only the name is wanted: the empty file stays on disk and reserves the name.
    close(fd);
    TACString gbk;
    if (!to_gbk_text(name, gbk)) {
        // The created file is removed when its name cannot be given back in GBK.
        unlink(name.c_str());
        return 0;
    }
    path = gbk;
    return 1;
}

int VskExport::AsStdPath(const char* path, TACString& folder) {
    std::string text = path ? path : "";
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    size_t first = 0;
    while (first < text.size() && blank(text[first])) ++first;
    text.erase(0, first);
    if (text.empty()) return 0;
    std::error_code ec;
    // A relative path is resolved against the current working directory; whether the folder exists
    // is never checked.
    fs::path full = fs::absolute(to_fs_path(text.c_str()), ec);
    if (ec) return 0;
    // lexically_normal folds "." and ".." as text; "  /data/../tmp " becomes "/tmp/".
    std::string utf8 = full.lexically_normal().string();
    if (utf8.empty() || utf8.back() != '/') utf8 += '/';
    TACString gbk;
    if (!to_gbk_text(utf8, gbk)) return 0;
    folder = gbk;
    return 1;
}

int VskExport::PostCommand(const char* text, bool) {
    if (!text) return RTERROR;
    return acedPostCommand(TACString(text).Wide().c_str());
}

TSplitpathOperator::TSplitpathOperator(const char* path) {
    std::string rest = path ? path : "";
    // Only a letter followed by ":" counts as a drive.
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        drive_ = rest.substr(0, 2).c_str();
        rest.erase(0, 2);
    }
    const size_t cut = last_separator(rest);
    if (cut != std::string::npos) {
        dir_ = rest.substr(0, cut + 1).c_str();
        rest.erase(0, cut + 1);
    }
    // The dot is looked for only after the last separator, so dots in folder names never start the
    // extension; "C:\\d\\map.v1.dbf" gives name "map.v1" and ext ".dbf", and ".profile" gives an
    // empty name.
    const size_t dot = rest.rfind('.');
    if (dot != std::string::npos) {
        ext_ = rest.substr(dot).c_str();
        rest.erase(dot);
    }
    name_ = rest.c_str();
}
