// Reading INI settings files into nested dictionaries.
#include "nexcore/wdict.h"

#include "platform/win/codepage.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <sstream>

namespace {

std::wstring trim(std::wstring_view s) {
    // The blanks also include the ideographic space and U+FEFF, so a byte-order mark left on the
    // first line is trimmed away.
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\u3000' || c == L'\uFEFF'; };
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::wstring(s.substr(b, e - b));
}

constexpr size_t kMaxSectionDepth = 32;

// Splits on '/', trims each part and drops empty parts, so " a//b / " gives {a, b} and an empty
// path gives no parts.
std::vector<std::wstring> split_path(const std::wstring& path) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find(L'/', start);
        std::wstring part = trim(std::wstring_view(path).substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
        if (!part.empty()) parts.push_back(part);
        if (slash == std::wstring::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::wstring lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return s;
}

// The text of a settings file: UTF-16LE with its byte-order mark, UTF-8 (mark optional), or GBK
// when the bytes are not valid UTF-8 (files saved by Chinese editors in the ANSI code page).
std::wstring decode_file(const std::string& bytes) {
    // FF FE is the UTF-16LE byte-order mark.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return platform::win::decode_lossy(std::string_view(bytes).substr(2), platform::win::Encoding::Utf16Le);
    std::string_view body = bytes;
    // The UTF-8 byte-order mark is optional and is removed before decoding.
    if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    // Bytes that are not valid UTF-8 are decoded as GBK.
    if (auto text = platform::win::from_utf8(body)) return std::move(*text);
    return platform::win::decode_lossy(body, platform::win::Encoding::Gbk);
}

}  // namespace

void TWDict::Clear() {
    values_.clear();
    children_.clear();
    problems_.clear();
}

// Returns 0 for an empty path or an unreadable file, recording a problem only for the unreadable
// file. Returns 1 once the text is parsed, even if some lines were rejected. Problem messages name
// the file by its last path component.
int TWDict::ReadFile(const wchar_t* path) {
    Clear();
    if (!path || !*path) return 0;
    std::ifstream in(platform::win::narrow(path), std::ios::binary);
    if (!in) {
        problems_.push_back(std::wstring(path) + L": cannot be read");
        return 0;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::wstring name = path;
    size_t slash = name.find_last_of(L"/\\");
    ReadText(decode_file(bytes.str()), slash == std::wstring::npos ? name : name.substr(slash + 1));
    return 1;
}

// Parses line by line. Blank lines and lines starting with ';' or '#' are skipped, and "[a/b]"
// selects nested sections counted from the root. name=value lines go into the current section, and
// each rejected line adds "source:line: reason" to problems_. Keys before any header land in this
// dictionary. A repeated header reopens its section, and a repeated key keeps its last value.
void TWDict::ReadText(const std::wstring& text, const std::wstring& source) {
    Clear();
    TWDict* section = this;
    size_t pos = 0;
    int line_no = 0;
    while (pos < text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = trim(std::wstring_view(text).substr(pos, end - pos));
        // Only '\n' splits lines; a '\r' before it is removed by trim.
        pos = end + 1;
        ++line_no;
        if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
        auto problem = [&](const std::wstring& what) {
            problems_.push_back(source + L":" + std::to_wstring(line_no) + L": " + what);
        };
        if (line[0] == L'[') {
            // After a broken header, section is null, so the following keys are still checked but
            // dropped until a valid header.
            if (line.back() != L']') { problem(L"a section name must end with ']'"); section = nullptr; continue; }
            std::wstring path = trim(std::wstring_view(line).substr(1, line.size() - 2));
            const std::vector<std::wstring> parts = split_path(path);
            const size_t depth = parts.size();
            if (depth == 0) { problem(L"empty section name"); section = nullptr; continue; }
            // Deeper nesting serves no setting and would let a hostile file exhaust the stack.
            if (depth > kMaxSectionDepth) {
                problem(L"sections nest at most " + std::to_wstring(kMaxSectionDepth) + L" levels deep");
                section = nullptr;
                continue;
            }
            // Each header path starts again from the root, not from the previous section.
            section = this;
            for (const auto& part : parts) section = section->find_or_add_child(part);
            continue;
        }
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) { problem(L"expected name=value or [section]: " + line); continue; }
        std::wstring key = trim(std::wstring_view(line).substr(0, eq));
        std::wstring value = trim(std::wstring_view(line).substr(eq + 1));
        if (key.empty()) { problem(L"a key needs a name"); continue; }
        // One pair of surrounding quotes is removed after trimming, so `k = " x "` keeps the value
        // " x " with its spaces.
        if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
        if (!section) continue;   // keys of a broken section header are not guessed into another
        section->values_[key] = value;
    }
}

// Creates an empty child on first use; the map holds it through a unique_ptr.
TWDict* TWDict::find_or_add_child(const std::wstring& name) {
    std::unique_ptr<TWDict>& child = children_[name];
    if (!child) child = std::make_unique<TWDict>();
    return child.get();
}

const TWDict* TWDict::find_child(const std::wstring& name) const {
    auto it = children_.find(name);
    return it == children_.end() ? nullptr : it->second.get();
}

// Walks a '/' path and creates missing levels; a null or empty name returns this dictionary.
TWDict* TWDict::FindOrAddDict(const wchar_t* name) {
    TWDict* dict = this;
    for (const auto& part : split_path(name ? name : L"")) dict = dict->find_or_add_child(part);
    return dict;
}

// Returns nullptr if any level is missing; a null or empty name returns this dictionary.
const TWDict* TWDict::FindDict(const wchar_t* name) const {
    const TWDict* dict = this;
    for (const auto& part : split_path(name ? name : L"")) {
        dict = dict->find_child(part);
        if (!dict) return nullptr;
    }
    return dict;
}

// The key is trimmed as ReadText trims keys, so " width " finds "width".
const wchar_t* TWDict::GetString(const wchar_t* key) const {
    if (!key) return nullptr;
    auto it = values_.find(trim(key));
    return it == values_.end() ? nullptr : it->second.c_str();
}

void TWDict::SetValue(const wchar_t* key, const wchar_t* value) {
    // Empty or null keys are ignored, and a null value is stored as empty.
    if (key && *key) values_[trim(key)] = value ? value : L"";
}

bool TWDict::GetValue(const wchar_t* key, TWCString& value) const {
    const wchar_t* text = GetString(key);
    if (!text) return false;
    value = text;
    return true;
}

// The whole value must parse: "1.5x", an empty value and an overflowing value all return false and
// leave value unchanged.
bool TWDict::GetValue(const wchar_t* key, double& value) const {
    const wchar_t* text = GetString(key);
    if (!text || !*text) return false;
    wchar_t* end = nullptr;
    errno = 0;
    double v = std::wcstod(text, &end);
    if (end == text || *end || errno == ERANGE) return false;
    value = v;
    return true;
}

// Base 10 only, so "0x10" stops at 'x' and fails; a value outside int, such as 3000000000, also
// fails.
bool TWDict::GetValue(const wchar_t* key, int& value) const {
    const wchar_t* text = GetString(key);
    if (!text || !*text) return false;
    wchar_t* end = nullptr;
    errno = 0;
    long long v = std::wcstoll(text, &end, 10);
    if (end == text || *end || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

bool TWDict::GetValue(const wchar_t* key, bool& value) const {
    const wchar_t* text = GetString(key);
    if (!text) return false;
    std::wstring v = lower(text);
    // Accepted words compare case-insensitively and include the Chinese words for yes and no;
    // anything else returns false and leaves value unchanged.
    if (v == L"1" || v == L"true" || v == L"yes" || v == L"on" || v == L"是") { value = true; return true; }
    if (v == L"0" || v == L"false" || v == L"no" || v == L"off" || v == L"否") { value = false; return true; }
    return false;
}
